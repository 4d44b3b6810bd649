#pragma once

// The one convention every area file of a project package follows:
//   save: create the area folder inside the package folder, encode, write atomically;
//   load: a missing file is absent, any other failure is thrown unchanged.
// A save never creates the package folder itself: a package moved or deleted
// while it was open is not rebuilt at its old place.
// Stores stamp their record's updated time themselves (with the time the
// caller gives) before calling save.

#include "project-model/package/OrraPackageFolder.hpp"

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

// Creates the area folder inside the package folder, then writes the bytes
// atomically through both folders' descriptors (OrraPackageFolder::write;
// vantrel::FileWriteError, the old file stays). A package folder that is not
// there gives OrraProjectError::packageMissing, and nothing is created; one
// replaced by another folder gives packageReplaced, and nothing goes into that.
void saveBytes(const OrraPackageFolder& package, AreaFileLocation location, std::string_view bytes);
void save(const OrraPackageFolder& package, AreaFileLocation location, const nlohmann::json& value);

// Absent when the file does not exist; vantrel::FileReadError for a file that
// exists but cannot be read.
std::optional<std::string> loadBytes(const std::filesystem::path& packageFolder, AreaFileLocation location);

// Parses the file with vantrel::json::parse (errors name `record`); absent when
// the file does not exist.
std::optional<nlohmann::json> load(const std::filesystem::path& packageFolder, AreaFileLocation location,
                                   std::string_view record);

bool exists(const std::filesystem::path& packageFolder, AreaFileLocation location);

// Throws OrraProjectError::packageMissing when the package folder is not there.
void requirePackage(const std::filesystem::path& packageFolder);

// Copies the file at `relative` (a path inside the package, such as
// "qual/workspace.json") from one package to the same place in another, as
// its bytes stand, creating its folder there; read failures
// (vantrel::FileReadError) and write failures are thrown.
void copyFile(const std::filesystem::path& fromPackage, const OrraPackageFolder& toPackage,
              const std::filesystem::path& relative);

// Moves a file that could not be read out of the way before anything is saved
// over it: same folder, "<stem>.unreadable-<YYYYMMDDTHHMMSSZ><extension>"
// ("-2", "-3", … appended to the stem when that name is taken). Returns the new
// location, or absent when there was no file. The rename goes through the
// area folder's descriptor and never replaces a file. Throws
// vantrel::FileWriteError when the rename fails (an area folder that is a
// link, for one), so the caller never overwrites a file it could not keep.
std::optional<std::filesystem::path> moveAside(const OrraPackageFolder& package, AreaFileLocation location,
                                               std::chrono::sys_seconds now);

} // namespace AreaFile
} // namespace orra
