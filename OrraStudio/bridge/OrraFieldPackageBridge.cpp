#include "OrraStudio/bridge/OrraFieldPackageBridge.hpp"

#include "OrraStudio/bridge/BridgeTempFolder.hpp"
#include "OrraStudio/bridge/OrraBridgeSupport.hpp"
#include "OrraStudio/bridge/core/FieldPackageManifest.hpp"
#include "OrraStudio/bridge/core/OrraStoredZip.hpp"
#include "OrraStudio/bridge/core/OrraV6ShellError.hpp"

#include "VantrelCore/import/VorraFieldReader.hpp"
#include "VantrelCore/import/ZipArchiveReader.hpp"
#include "VantrelCore/support/Base64.hpp"
#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/Text.hpp"
#include "VantrelCore/support/RegularFile.hpp"
#include "project-model/field/VorraFieldArchive.hpp"

#include <algorithm>
#include <chrono>
#include <optional>
#include <set>
#include <span>
#include <system_error>

namespace orra::OrraFieldPackageBridge {

namespace fs = std::filesystem;
using namespace FieldPackageManifest;
using nlohmann::json;

namespace {

// Bytes kept free in an extracted file's name for the "-<number>" a second
// member of the same name takes.
constexpr std::size_t kNumberRoom = 12;

[[noreturn]] void fail(const std::string& message) { throw OrraV6ShellError::sidecarFailed(message); }

using Zip = vantrel::ZipArchiveReader;

// The package file, open, with its central directory read once; only the
// members asked for are read after it, each checked against its CRC-32.
class Package {
public:
    explicit Package(const fs::path& path) : file_(path) {
        if (file_.size() > kPackageLimit) fail("Zarav Adazer packages are limited to 250 MB for desktop import.");
        try {
            directory_.emplace(file_);
        } catch (const Zip::ZipError& error) {
            if (error.errorCase() != Zip::ZipError::Case::notAZipFile) fail(error.what());
            // No end record: a package that begins like one was cut short;
            // anything else holds no members.
            char start[4] = {};
            if (file_.readAt(0, start, 4) == 4 && std::string_view(start, 4) == std::string_view("PK\x03\x04", 4))
                fail("The Zarav Adazer package ended before a file entry was complete.");
        }
    }

    // Absent for a file that is no archive.
    Zip::Directory* directory() { return directory_ ? &*directory_ : nullptr; }
    std::uint64_t size() const { return file_.size(); }

private:
    vantrel::Files::RegularFileReader file_;
    std::optional<Zip::Directory> directory_;
};

// What the archive reader finds wrong with a member is the shell's error.
template <typename Read> auto reading(Read&& read) {
    try {
        return read();
    } catch (const Zip::ZipError& error) {
        fail(error.what());
    }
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
    // Read as every road reads a package: the same member, limit and
    // refusals (vantrel::VorraFieldReader), whatever the package's size.
    std::string manifest;
    try {
        const vantrel::Files::RegularFileReader file(path);
        Zip::Directory directory(file);
        manifest = vantrel::VorraFieldReader::manifestBytes(directory);
    } catch (const Zip::ZipError& error) {
        fail(vantrel::FieldPackageRefusal::of(error).what());
    } catch (const vantrel::FieldPackageRefusal& refusal) {
        fail(refusal.what());
    }
    return checkForReading(manifest);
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
    Package package(path);
    json extracted = json::array();
    Zip::Directory* directory = package.directory();
    if (!directory) return extracted;
    using namespace std::chrono;
    const auto nanoseconds = duration_cast<std::chrono::nanoseconds>(system_clock::now().time_since_epoch()).count();
    const fs::path folder = BridgeTempFolder::path() / ("vantrel_field_artifacts_" + std::to_string(nanoseconds));
    // Members that are no plain file name are passed over; a damaged member
    // fails the whole extraction, and nothing of it is left behind. Two
    // members of one name go to two files: the later one's name is numbered.
    const auto extractable = [](const Zip::Entry& member) {
        return !member.nameReplaced && isExtractableArtifact(member.name);
    };
    // The member's name as a file name the disk takes, with room left for the
    // number a second member of that name gets.
    const auto restOf = [](const Zip::Entry& member) {
        return vantrel::Files::proposedName(member.name.substr(std::string_view("artifacts/").size()), "artifact",
                                            vantrel::Files::kFileNameBytes - kNumberRoom);
    };
    std::set<std::string, std::less<>> wantedNames;
    for (const Zip::Entry& member : directory->entries())
        if (extractable(member)) wantedNames.insert(restOf(member));
    std::set<std::string, std::less<>> fileNames;
    try {
        Zip::ReadBudget budget(package.size());
        for (const Zip::Entry& member : directory->entries()) {
            if (!extractable(member)) continue;
            reading([&] { budget.charge(member); });
            const std::string rest = restOf(member);
            const auto size = static_cast<std::uint64_t>(member.method == 0 ? member.compressedSize : member.uncompressedSize);
            // Small enough for a thumbnail: its bytes are kept as they are written.
            const bool thumbnailed = size <= kThumbnailLimit && !artifactMIME(rest).empty();
            std::string kept;
            fs::create_directories(folder);
            const fs::path file = folder / VorraFieldArchive::uniqueName(rest, fileNames, wantedNames);
            BridgeTempFolder::writeFile(file, [&](int fd) {
                reading([&] {
                    directory->read(member, [&](std::string_view piece) {
                        vantrel::Files::writeAll(fd, file, std::span<const std::string_view>(&piece, 1));
                        if (thumbnailed) kept += piece;
                        return true;
                    });
                });
            });
            extracted.push_back({{"stored_path", member.name},
                                 {"temp_path", file.string()},
                                 {"size", size},
                                 {"thumb", thumbnailed ? thumbnail(rest, kept) : ""}});
        }
    } catch (...) {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        throw;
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

FolderFiles listFolderFiles(const fs::path& path) {
    FolderFiles found;
    std::vector<std::string>& files = found.files;
    std::error_code failure;
    // The system's reason in a sentence, not the library's "filesystem error: directory iterator cannot open...".
    const auto refuse = [&] {
        const fs::path name = path.filename().empty() ? path.parent_path().filename() : path.filename();
        throw vantrel::FileReadError("The folder \"" + (name.empty() ? path : name).string() +
                                     "\" could not be read: " + failure.message() + ".");
    };
    fs::directory_iterator entries(path, failure);
    if (failure) refuse();
    for (const fs::directory_iterator end; entries != end; entries.increment(failure)) {
        if (failure) refuse();
        const fs::directory_entry& entry = *entries;
        if (entry.path().filename().string().starts_with('.')) continue;
        std::error_code error;
        if (!entry.exists(error) || entry.is_directory(error)) continue;
        if (vantrel::text::isValidUTF8(entry.path().native()))
            files.push_back(entry.path().string());
        else
            found.notText.push_back(entry.path());
    }
    if (failure) refuse();
    std::sort(files.begin(), files.end());
    std::sort(found.notText.begin(), found.notText.end());
    return found;
}

fs::path writeTempCSV(std::string_view name, std::string_view contents) {
    if (contents.size() > kTempCSVLimit) fail("Temporary import CSV is larger than 100 MB.");
    return OrraBridgeSupport::writeTempCSV(name, contents);
}

} // namespace orra::OrraFieldPackageBridge
