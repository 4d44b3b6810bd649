#pragma once

// The engine's folder package (".vantrel"): a manifest, folders for the
// dataset, analyses, method files and reports, and three JSON lists.

#include "VantrelCore/files/VantrelProjectManifest.hpp"

#include <array>
#include <filesystem>
#include <string_view>

namespace vantrel::VantrelPackageLayout {

inline constexpr std::string_view packageExtension = "vantrel";

// The entries of a complete package, in this order; folders without a slash.
inline constexpr std::array<std::string_view, 8> requiredEntries{
    "project.json", "dataset",  "variable_map.json", "construct_map.json",
    "analyses",     "method_files", "reports",       "audit_log.json"};

// Creates a new, empty package at the location (used as given: no extension
// is added): the folder and any missing parents, the four folders, the
// manifest as "project.json" and the two bytes "[]" in each of the three lists.
// Existing folders are accepted, but a location that already holds any of the
// four files is refused before anything is written (FileWriteError naming the
// file, "File exists"), and each file is created exclusively, so no work in the
// folder is ever overwritten. Folders are created with std::filesystem
// (filesystem_error on failure), files by Files::createExclusively
// (FileWriteError). Nothing made before a failure is removed.
void createFolderPackage(const std::filesystem::path& at, const VantrelProjectManifest& manifest);

} // namespace vantrel::VantrelPackageLayout
