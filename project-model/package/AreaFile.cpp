/*
 * Reads and writes the files inside a project package's area folders. A save encodes JSON with
 * two-space indentation and hands the bytes to OrraPackageFolder::write, which puts them in the
 * area folder. A load finds the file by path, and only a missing file counts as absent. copyFile
 * moves raw bytes between packages under the same relative path. moveAside renames an existing
 * file to a stamped, unused name in its area before the caller saves over it.
 */
#include "project-model/package/AreaFile.hpp"

#include "project-model/package/OrraProjectError.hpp"

#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/ISODate.hpp"
#include "VantrelCore/support/JSON.hpp"
#include "VantrelCore/support/JSONDOM.hpp"
#include "VantrelCore/support/NumberText.hpp"

#include <system_error>

namespace orra::AreaFile {

namespace fs = std::filesystem;

std::string encode(const nlohmann::json& value) {
    return value.dump(2);
}

void requirePackage(const fs::path& packageFolder) {
    std::error_code error;
    // A status lookup that fails also reports "not a directory" here, so it gives packageMissing
    // too.
    if (!fs::is_directory(packageFolder, error)) throw OrraProjectError::packageMissing(packageFolder.string());
}

void saveBytes(const OrraPackageFolder& package, AreaFileLocation location, std::string_view bytes) {
    package.write(location.area, location.fileName, bytes);
}

void copyFile(const fs::path& fromPackage, const OrraPackageFolder& toPackage, const fs::path& relative) {
    const std::string bytes = vantrel::Files::readAll(fromPackage / relative);
    // The relative path's parent becomes the area name: "qual/workspace.json" is written as area
    // "qual", file "workspace.json".
    toPackage.write(relative.parent_path().string(), relative.filename().string(), bytes);
}

void save(const OrraPackageFolder& package, AreaFileLocation location, const nlohmann::json& value) {
    saveBytes(package, location, encode(value));
}

bool exists(const fs::path& packageFolder, AreaFileLocation location) {
    std::error_code error;
    return fs::exists(location.in(packageFolder), error);
}

std::optional<std::string> loadBytes(const fs::path& packageFolder, AreaFileLocation location) {
    const fs::path file = location.in(packageFolder);
    std::error_code error;
    const fs::file_status status = fs::status(file, error);
    // Only a missing file is absent; any other status failure reaches readAll, which throws.
    if (status.type() == fs::file_type::not_found) return std::nullopt;
    return vantrel::Files::readAll(file);
}

std::optional<nlohmann::json> load(const fs::path& packageFolder, AreaFileLocation location, std::string_view record) {
    std::optional<std::string> bytes = loadBytes(packageFolder, location);
    if (!bytes) return std::nullopt;
    return vantrel::json::parse(*bytes, record);
}

namespace {

// "20261212T174500Z"
std::string compactStamp(std::chrono::sys_seconds now) {
    std::string stamp;
    // Dropping '-' and ':' turns the ISO text into a compact stamp that is safe in a file name.
    for (char c : vantrel::ISODate::text(now))
        if (c != '-' && c != ':') stamp.push_back(c);
    return stamp;
}

} // namespace

std::optional<fs::path> moveAside(const OrraPackageFolder& package, AreaFileLocation location,
                                  std::chrono::sys_seconds now) {
    // holdsInArea also answers false when the package or area folder cannot be opened.
    if (!package.holdsInArea(location.area, location.fileName)) return std::nullopt;
    const fs::path file(location.fileName);
    const std::string stem = file.stem().string() + ".unreadable-" + compactStamp(now);
    const std::string extension = file.extension().string();
    std::string target = stem + extension;
    // The plain stamped name is tried first, then "-2", "-3" and so on. For "report.json" that
    // gives "report.unreadable-<stamp>.json", then "report.unreadable-<stamp>-2.json".
    // renameInArea returns false only when the name is taken, and throws on any other failure.
    for (int attempt = 2; !package.renameInArea(location.area, location.fileName, target); ++attempt)
        target = stem + "-" + vantrel::numtext::integer(attempt) + extension;
    return package.path() / location.area / target;
}

} // namespace orra::AreaFile
