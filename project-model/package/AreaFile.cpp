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
    if (!fs::is_directory(packageFolder, error)) throw OrraProjectError::packageMissing(packageFolder.string());
}

namespace {

// Makes the file's folder inside the package (only that level: never the
// package folder or anything above it) and writes the bytes.
void writeInPackage(const fs::path& packageFolder, const fs::path& file, std::string_view bytes) {
    requirePackage(packageFolder);
    try {
        fs::create_directory(file.parent_path());
        vantrel::Files::writeAtomically(file, bytes);
    } catch (const std::exception&) {
        // The package went away while it was written: say so, not the write's detail.
        requirePackage(packageFolder);
        throw;
    }
}

} // namespace

void saveBytes(const fs::path& packageFolder, AreaFileLocation location, std::string_view bytes) {
    writeInPackage(packageFolder, location.in(packageFolder), bytes);
}

void copyFile(const fs::path& fromPackage, const fs::path& toPackage, const fs::path& relative) {
    const std::string bytes = vantrel::Files::readAll(fromPackage / relative);
    writeInPackage(toPackage, toPackage / relative, bytes);
}

void save(const fs::path& packageFolder, AreaFileLocation location, const nlohmann::json& value) {
    saveBytes(packageFolder, location, encode(value));
}

bool exists(const fs::path& packageFolder, AreaFileLocation location) {
    std::error_code error;
    return fs::exists(location.in(packageFolder), error);
}

std::optional<std::string> loadBytes(const fs::path& packageFolder, AreaFileLocation location) {
    const fs::path file = location.in(packageFolder);
    std::error_code error;
    const fs::file_status status = fs::status(file, error);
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
    for (char c : vantrel::ISODate::text(now))
        if (c != '-' && c != ':') stamp.push_back(c);
    return stamp;
}

} // namespace

std::optional<fs::path> moveAside(const fs::path& packageFolder, AreaFileLocation location, std::chrono::sys_seconds now) {
    const fs::path file = location.in(packageFolder);
    std::error_code error;
    if (!fs::exists(fs::symlink_status(file, error))) return std::nullopt;
    const std::string stem = file.stem().string() + ".unreadable-" + compactStamp(now);
    const std::string extension = file.extension().string();
    fs::path target = file.parent_path() / (stem + extension);
    for (int attempt = 2; fs::exists(fs::symlink_status(target, error)); ++attempt)
        target = file.parent_path() / (stem + "-" + vantrel::numtext::integer(attempt) + extension);
    fs::rename(file, target);
    return target;
}

} // namespace orra::AreaFile
