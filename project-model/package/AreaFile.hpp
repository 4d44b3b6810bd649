#pragma once

// The one convention every area file of a project package follows:
//   save: create the area folder (and any missing parent), encode, write atomically;
//   load: a missing file is absent, any other failure is thrown unchanged.
// Stores stamp their record's updated time themselves before calling save.

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orra {

struct AreaFileLocation {
    std::string_view area;     // "data", "analysis", "qual", "integration", "report"
    std::string_view fileName; // "dataset.json"

    std::filesystem::path in(const std::filesystem::path& packageFolder) const {
        return packageFolder / area / fileName;
    }
};

namespace AreaFile {

// The shared project coding: pretty-printed, keys sorted, one member per line.
// Dates inside the value are already ISO 8601 text (vantrel::ISODate::text).
std::string encode(const nlohmann::json& value);

// Creates the area folder (std::filesystem::filesystem_error unchanged), then
// writes the bytes atomically (vantrel::FileWriteError; the old file stays).
void saveBytes(const std::filesystem::path& packageFolder, AreaFileLocation location, std::string_view bytes);
void save(const std::filesystem::path& packageFolder, AreaFileLocation location, const nlohmann::json& value);

// Absent when the file does not exist; vantrel::FileReadError for a file that
// exists but cannot be read.
std::optional<std::string> loadBytes(const std::filesystem::path& packageFolder, AreaFileLocation location);

// Parses the file with vantrel::json::parse (errors name `record`); absent when
// the file does not exist.
std::optional<nlohmann::json> load(const std::filesystem::path& packageFolder, AreaFileLocation location,
                                   std::string_view record);

bool exists(const std::filesystem::path& packageFolder, AreaFileLocation location);

// Moves a file that could not be read out of the way before anything is saved
// over it: same folder, "<stem>.unreadable-<YYYYMMDDTHHMMSSZ><extension>"
// ("-2", "-3", … appended to the stem when that name is taken). Returns the new
// location, or absent when there was no file. Throws filesystem_error when the
// rename fails, so the caller never overwrites a file it could not keep.
std::optional<std::filesystem::path> moveAside(const std::filesystem::path& packageFolder, AreaFileLocation location,
                                               std::chrono::sys_seconds now);

} // namespace AreaFile
} // namespace orra
