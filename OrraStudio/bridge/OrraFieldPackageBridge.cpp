#include "OrraStudio/bridge/OrraFieldPackageBridge.hpp"

#include "OrraStudio/bridge/BridgeTempFolder.hpp"
#include "OrraStudio/bridge/OrraBridgeSupport.hpp"
#include "OrraStudio/bridge/core/FieldPackageManifest.hpp"
#include "OrraStudio/bridge/core/OrraStoredZip.hpp"
#include "OrraStudio/bridge/core/OrraV6ShellError.hpp"

#include "VantrelCore/support/Base64.hpp"
#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/RegularFile.hpp"

#include <algorithm>
#include <chrono>
#include <set>
#include <system_error>

namespace orra::OrraFieldPackageBridge {

namespace fs = std::filesystem;
using namespace FieldPackageManifest;
using nlohmann::json;

namespace {

[[noreturn]] void fail(const std::string& message) { throw OrraV6ShellError::sidecarFailed(message); }

vantrel::Files::FileBytes readPackage(const fs::path& path) {
    return vantrel::Files::readRegularFileBytes(path, kPackageLimit, [] {
        fail("Zarav Adazer packages are limited to 250 MB for desktop import.");
    });
}

} // namespace

std::string thumbnail(std::string_view fileName, std::string_view bytes) {
    const std::string mime = artifactMIME(fileName);
    if (mime.empty() || bytes.empty() || bytes.size() > kThumbnailLimit) return "";
    return "data:" + mime + ";base64," + vantrel::base64::encode(bytes);
}

json readManifest(const fs::path& path) {
    const vantrel::Files::FileBytes package = readPackage(path);
    return checkForReading(OrraStoredZip::entry("manifest.json", package.view()));
}

void writeFieldLabPackage(const fs::path& path, std::string_view manifestJSON,
                          const std::vector<ArtifactSource>& artifacts) {
    checkForWriting(manifestJSON);
    // The artifacts' bytes stay in `contents` while the archive is built.
    std::vector<vantrel::Files::FileBytes> contents;
    contents.reserve(artifacts.size());
    std::vector<OrraStoredZip::Member> members{{"manifest.json", manifestJSON}};
    std::set<std::string> names;
    std::uint64_t total = manifestJSON.size();
    for (const ArtifactSource& artifact : artifacts) {
        std::string name = sanitizeStoredPath(artifact.storedPath);
        if (!names.insert(name).second) continue; // the first artifact of a name wins
        contents.push_back(vantrel::Files::readRegularFileBytes(artifact.sourcePath, kArtifactLimit, [&] {
            fail("Artifact " + artifact.sourcePath + " is larger than 200 MB.");
        }));
        total += contents.back().size();
        if (total > kPackageLimit) fail("Field package is larger than the 250 MB desktop limit.");
        members.push_back({std::move(name), contents.back().view()});
    }
    OrraStoredZip::write(path, members);
}

json extractArtifacts(const fs::path& path) {
    const vantrel::Files::FileBytes package = readPackage(path);
    const std::vector<OrraStoredZip::StoredMember> members = OrraStoredZip::entries(package.view());
    using namespace std::chrono;
    const auto nanoseconds = duration_cast<std::chrono::nanoseconds>(system_clock::now().time_since_epoch()).count();
    const fs::path folder = BridgeTempFolder::path() / ("vantrel_field_artifacts_" + std::to_string(nanoseconds));
    json extracted = json::array();
    for (const OrraStoredZip::StoredMember& member : members) {
        if (!isExtractableArtifact(member.name)) continue;
        const std::string rest = member.name.substr(std::string_view("artifacts/").size());
        fs::create_directories(folder);
        const fs::path file = folder / rest;
        BridgeTempFolder::writeFile(file, member.bytes);
        extracted.push_back({{"stored_path", member.name},
                             {"temp_path", file.string()},
                             {"size", member.bytes.size()},
                             {"thumb", thumbnail(rest, member.bytes)}});
    }
    return extracted;
}

json prepareArtifact(const fs::path& path) {
    const std::uint64_t size = vantrel::Files::regularFileSize(path);
    if (size > kPackageLimit) fail("Artifacts are limited to 250 MB.");
    std::string thumb;
    const std::string name = path.filename().string();
    if (!artifactMIME(name).empty() && size >= 1 && size <= kThumbnailLimit) {
        try {
            thumb = thumbnail(name, vantrel::Files::readRegularFile(path, kThumbnailLimit, [] { throw std::exception(); }));
        } catch (const std::exception&) {
            thumb.clear(); // a read failure leaves no thumbnail
        }
    }
    return {{"size", size}, {"thumb", thumb}};
}

std::vector<std::string> listFolderFiles(const fs::path& path) {
    std::vector<std::string> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(path)) {
        if (entry.path().filename().string().starts_with('.')) continue;
        std::error_code error;
        if (!entry.exists(error) || entry.is_directory(error)) continue;
        files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

fs::path writeTempCSV(std::string_view name, std::string_view contents) {
    if (contents.size() > kTempCSVLimit) fail("Temporary import CSV is larger than 100 MB.");
    return OrraBridgeSupport::writeTempCSV(name, contents);
}

} // namespace orra::OrraFieldPackageBridge
