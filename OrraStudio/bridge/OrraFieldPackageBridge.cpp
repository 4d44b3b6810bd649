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

// The package file, open; only its headers and the members asked for are read.
vantrel::Files::RegularFileReader openPackage(const fs::path& path) {
    vantrel::Files::RegularFileReader package(path);
    if (package.size() > kPackageLimit) fail("Zarav Adazer packages are limited to 250 MB for desktop import.");
    return package;
}

[[noreturn]] void artifactTooLarge(const ArtifactSource& artifact) {
    fail("Artifact " + artifact.sourcePath + " is larger than 200 MB.");
}

[[noreturn]] void packageTooLarge() { fail("Field package is larger than the 250 MB desktop limit."); }

} // namespace

std::string thumbnail(std::string_view fileName, std::string_view bytes) {
    const std::string mime = artifactMIME(fileName);
    if (mime.empty() || bytes.empty() || bytes.size() > kThumbnailLimit) return "";
    return "data:" + mime + ";base64," + vantrel::base64::encode(bytes);
}

json readManifest(const fs::path& path) {
    return checkForReading(OrraStoredZip::entry("manifest.json", openPackage(path)));
}

void writeFieldLabPackage(const fs::path& path, std::string_view manifestJSON,
                          const std::vector<ArtifactSource>& artifacts) {
    checkForWriting(manifestJSON);
    std::vector<OrraStoredZip::Member> members{{"manifest.json", manifestJSON}};
    std::vector<const ArtifactSource*> sources{nullptr}; // each member's artifact
    std::set<std::string> names;
    std::uint64_t total = manifestJSON.size();
    for (const ArtifactSource& artifact : artifacts) {
        std::string name = sanitizeStoredPath(artifact.storedPath);
        if (!names.insert(name).second) continue; // the first artifact of a name wins
        // The sizes the files report refuse a package before anything is
        // written; the write counts again what it reads (a file may grow).
        const std::uint64_t size = vantrel::Files::regularFileSize(artifact.sourcePath);
        if (size > kArtifactLimit) artifactTooLarge(artifact);
        total += size;
        if (total > kPackageLimit) packageTooLarge();
        members.push_back({std::move(name), {}, artifact.sourcePath});
        sources.push_back(&artifact);
    }
    // Each artifact goes from its file into the package a block at a time.
    std::vector<std::uint64_t> read(members.size(), 0);
    std::uint64_t written = manifestJSON.size();
    OrraStoredZip::write(path, members, [&](std::size_t member, std::uint64_t bytes) {
        if (bytes > kArtifactLimit) artifactTooLarge(*sources[member]);
        written += bytes - read[member];
        read[member] = bytes;
        if (written > kPackageLimit) packageTooLarge();
    });
}

json extractArtifacts(const fs::path& path) {
    const vantrel::Files::RegularFileReader package = openPackage(path);
    const std::vector<OrraStoredZip::LocatedMember> members = OrraStoredZip::entries(package);
    using namespace std::chrono;
    const auto nanoseconds = duration_cast<std::chrono::nanoseconds>(system_clock::now().time_since_epoch()).count();
    const fs::path folder = BridgeTempFolder::path() / ("vantrel_field_artifacts_" + std::to_string(nanoseconds));
    json extracted = json::array();
    for (const OrraStoredZip::LocatedMember& member : members) {
        if (!isExtractableArtifact(member.name)) continue;
        const std::string rest = member.name.substr(std::string_view("artifacts/").size());
        fs::create_directories(folder);
        const fs::path file = folder / rest;
        std::string thumb;
        if (member.size <= kThumbnailLimit && !artifactMIME(rest).empty()) {
            // Small enough for a thumbnail: read once, for the file and the thumbnail.
            const std::string bytes = OrraStoredZip::bytes(package, member);
            BridgeTempFolder::writeFile(file, bytes);
            thumb = thumbnail(rest, bytes);
        } else {
            BridgeTempFolder::writeFile(file, [&](int fd) { OrraStoredZip::copy(package, member, fd, file); });
        }
        extracted.push_back(
            {{"stored_path", member.name}, {"temp_path", file.string()}, {"size", member.size}, {"thumb", thumb}});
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
