#pragma once

// What a field package must hold, checked before a package is read or written:
// the manifest read as every road reads it, the manifest's format identifier
// and version for a package written, the artifact names that may
// go into it, the size limits, and the MIME types of artifact thumbnails.
// Failures are the shell's sidecarFailed errors.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace orra::FieldPackageManifest {

inline constexpr std::uint64_t kManifestLimit = 26'214'400;   // 25 MB: the manifest text given for writing
inline constexpr std::uint64_t kArtifactLimit = 209'715'200;  // 200 MB: each artifact added to a package
inline constexpr std::uint64_t kPackageLimit = 262'144'000;   // 250 MB: a package written or read, a prepared file
inline constexpr std::uint64_t kThumbnailLimit = 12'582'912;  // 12 MB: largest file given a thumbnail
inline constexpr std::uint64_t kTempCSVLimit = 104'857'600;   // 100 MB: a temporary import CSV

inline constexpr std::string_view kFormat = "vantrel.vorrafield";

// The manifest object of a package being read ("manifest.json" as stored),
// read as every road reads it (vantrel::VorraFieldReader::manifestValue, its
// refusals the sentences every road gives), for the page: a number as the
// double that names exactly the value written, one no double names
// (12345678901234567890123, 1e400) as the text of its digits.
nlohmann::json checkForReading(std::string_view manifestBytes);

// The manifest object of a package about to be written, from the page's
// text: its format and version, and read as every road will read the
// package (VorraFieldArchive::checkWrittenManifest), so that no package is
// written that every road then refuses.
nlohmann::json checkForWriting(std::string_view manifestText);

// The artifact's member name, unchanged, when it names a plain file directly
// inside "artifacts/"; throws otherwise.
std::string sanitizeStoredPath(std::string_view storedPath);

// True for a member name that extraction may write as a file: "artifacts/"
// followed by a plain file name (not "." or "..", no "/", "\" or NUL) that
// holds no "..".
bool isExtractableArtifact(std::string_view memberName);

// "image/png", "image/jpeg", "image/gif", "image/webp", "image/bmp" by the
// last dot-separated piece of the lower-cased name; "" for anything else.
std::string artifactMIME(std::string_view fileName);

} // namespace orra::FieldPackageManifest
