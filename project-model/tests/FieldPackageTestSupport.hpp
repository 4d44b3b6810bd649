#pragma once

// What the field package tests share: a scratch folder, a package's manifest
// and entries read back without the package reader.

#include "project-model/field/OrraZipArchive.hpp"
#include "project-model/field/VorraFieldArchive.hpp"

#include "VantrelCore/import/ZipArchiveReader.hpp"
#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/UUID.hpp"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

namespace orra::fieldtest {

class ScratchFolder {
public:
    ScratchFolder()
        : path_(std::filesystem::temp_directory_path() / ("orra-field-" + vantrel::UUID::random().text())) {
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// An entry's bytes, read by the engine's ZIP reader; absent when there is no such entry.
inline std::optional<std::string> entryOf(const std::string& package, const std::string& name) {
    vantrel::ZipArchiveReader::Directory directory(package);
    const vantrel::ZipArchiveReader::Entry* entry = directory.find(name);
    return entry ? std::optional<std::string>(directory.data(*entry)) : std::nullopt;
}

inline nlohmann::json manifestOf(const std::string& package) {
    const std::optional<std::string> bytes = entryOf(package, "manifest.json");
    return bytes ? nlohmann::json::parse(*bytes) : nlohmann::json();
}

// A package of the given manifest and extra entries, as another writer might make it.
inline std::string packageOf(const nlohmann::json& manifest, std::vector<std::pair<std::string, std::string>> media = {}) {
    const std::string manifestBytes = manifest.dump();
    std::vector<OrraZipArchive::Entry> entries = {{"manifest.json", manifestBytes}};
    for (const auto& [name, data] : media) entries.push_back({name, data});
    return *OrraZipArchive::packStored(entries);
}

} // namespace orra::fieldtest
