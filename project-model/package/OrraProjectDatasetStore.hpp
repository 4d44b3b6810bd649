#pragma once

// The project's dataset in its package ("data/dataset.json"), stored by the
// area-file convention with the engine's streaming dataset coding.

#include "project-model/package/AreaFile.hpp"

#include "VantrelCore/dataset/DatasetJSON.hpp"
#include "VantrelCore/dataset/ImportedDataset.hpp"

#include "project-model/package/OrraPackageFolder.hpp"

#include <chrono>
#include <filesystem>
#include <optional>

namespace orra::OrraProjectDatasetStore {

inline constexpr AreaFileLocation kLocation{"data", "dataset.json"};

// Creates the package and "data" folders as needed and writes the dataset
// atomically. Folder and write failures are thrown unchanged
// (std::filesystem::filesystem_error, vantrel::FileWriteError).
void save(const vantrel::ImportedDataset& dataset, const OrraPackageFolder& in);
// The same from the dataset's members (see vantrel::DatasetJSON::DatasetParts).
void save(const vantrel::DatasetJSON::DatasetParts& dataset, const OrraPackageFolder& in);

// Absent when the package holds no dataset file. A file that cannot be read
// gives vantrel::FileReadError, one that cannot be decoded
// vantrel::DatasetDecodingError; a missing "importMetadata" is rebuilt.
std::optional<vantrel::ImportedDataset> load(const std::filesystem::path& from);

// Whether the dataset file exists; reads nothing.
bool hasDataset(const std::filesystem::path& in);

// Moves a dataset file that could not be decoded out of the way before
// anything is saved over it (AreaFile::moveAside); absent when there is none.
std::optional<std::filesystem::path> moveAside(const OrraPackageFolder& in, std::chrono::sys_seconds now);

} // namespace orra::OrraProjectDatasetStore
