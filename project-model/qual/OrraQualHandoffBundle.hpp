#pragma once

// The layout of a Narrix hand-off bundle (a folder, ".vqual-handoff" by
// convention; the ending is neither required nor checked) and the readers of
// its JSON files. Stateless: any number of bundles may be read at once.

#include "project-model/qual/OrraQualHandoffRecords.hpp"

#include <array>
#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace orra::OrraQualHandoffBundle {

// Paths relative to the bundle folder, as the format writes them.
inline constexpr std::string_view kManifestPath = "handoff/manifest.json";
inline constexpr std::string_view kDatasetPath = "handoff/dataset.csv";
inline constexpr std::string_view kVariableMapPath = "handoff/variable-map.json";
inline constexpr std::string_view kWorkspacePath = "qual/workspace.json";
// All four must exist; an import tests them in this order.
inline constexpr std::array<std::string_view, 4> kRequiredFiles = {kManifestPath, kDatasetPath, kVariableMapPath,
                                                                   kWorkspacePath};

// The record names of decoding errors, which name the file too: "The Narrix
// handoff manifest (handoff/manifest.json) could not be read: the key
// "codesExported" is missing."
inline constexpr std::string_view kManifestRecord = "Narrix handoff manifest (handoff/manifest.json)";
inline constexpr std::string_view kWorkspaceRecord = "Narrix handoff workspace (qual/workspace.json)";
inline constexpr std::string_view kVariableMapRecord = "Narrix handoff variable map (handoff/variable-map.json)";

// Arrays and objects nested deeper than this are refused (a sound file nests four deep).
inline constexpr std::size_t kMaximumNestingDepth = 64;

// Column name → the column's member texts, of which only "role" is read.
using VariableMap = std::map<std::string, std::map<std::string, std::string>>;

// Strict record reading (see OrraQualHandoffRecords.hpp); text that is not
// JSON, or not an object at the top, throws vantrel::json::JSONDecodingError.
OrraQualHandoffManifest decodeManifest(std::string_view bytes);
NarrixHandoffWorkspace decodeWorkspace(std::string_view bytes);

// General JSON with an object or an array at the top. It is used as the map
// when it is an object whose every member is an object of texts; any other
// shape (an array, one number or null anywhere) gives the empty map. Text that
// is not JSON, an empty file and a bare scalar throw JSONDecodingError.
VariableMap decodeVariableMap(std::string_view bytes);

// The location of the file at `relativePath` in the bundle. Only a regular
// file (or a link to one) is read: a folder, a pipe or a device planted under
// the name could fail late, block or never end, so anything else throws
// vantrel::FileReadError naming the file.
std::filesystem::path regularFile(const std::filesystem::path& bundle, std::string_view relativePath);

// The whole regular file; vantrel::FileReadError as above or when it cannot be read.
std::string readFile(const std::filesystem::path& bundle, std::string_view relativePath);

} // namespace orra::OrraQualHandoffBundle
