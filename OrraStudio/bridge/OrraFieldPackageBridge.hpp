#pragma once

// Field packages for the web page: reads a package's manifest, writes a
// package from the page's manifest text and artifact files, unpacks its
// artifacts into the bridge's private temporary folder with thumbnails,
// prepares a picked artifact, lists a folder and stages CSV text. Failures
// are sidecarFailed errors; file-system and JSON failures keep their texts.

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace orra::OrraFieldPackageBridge {

struct ArtifactSource {
    std::string storedPath; // the member name, "artifacts/<name>"
    std::string sourcePath; // the file to copy in
};

// The packages are read through their central directory, read once, and
// every member read is checked against its CRC-32: a damaged package fails
// with the archive reader's sentence naming the member.
nlohmann::json readManifest(const std::filesystem::path& path);
void writeFieldLabPackage(const std::filesystem::path& path, std::string_view manifestJSON,
                          const std::vector<ArtifactSource>& artifacts);
// [{"stored_path", "temp_path", "size", "thumb"}], in archive order, for the
// members that are plain file names inside "artifacts/" (others are passed
// over). A failure leaves no extracted file behind.
nlohmann::json extractArtifacts(const std::filesystem::path& path);
// {"size", "thumb"}.
nlohmann::json prepareArtifact(const std::filesystem::path& path);
// The full paths of the folder's visible files, sorted; a file whose path
// is not UTF-8 text (which the page would read as another name) is left out
// and named in notText.
struct FolderFiles {
    std::vector<std::string> files;
    std::vector<std::filesystem::path> notText;
};
FolderFiles listFolderFiles(const std::filesystem::path& path);
std::filesystem::path writeTempCSV(std::string_view name, std::string_view contents);

// "data:<MIME>;base64,<bytes>" for an image of 1 to 12,582,912 bytes whose
// name has a known image extension; "" otherwise.
std::string thumbnail(std::string_view fileName, std::string_view bytes);

} // namespace orra::OrraFieldPackageBridge
