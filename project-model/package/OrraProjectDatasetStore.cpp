#include "project-model/package/OrraProjectDatasetStore.hpp"

#include "VantrelCore/dataset/DatasetJSON.hpp"

namespace orra::OrraProjectDatasetStore {

void save(const vantrel::ImportedDataset& dataset, const OrraPackageFolder& in) {
    AreaFile::saveBytes(in, kLocation, vantrel::DatasetJSON::encode(dataset));
}

void save(const vantrel::DatasetJSON::DatasetParts& dataset, const OrraPackageFolder& in) {
    AreaFile::saveBytes(in, kLocation, vantrel::DatasetJSON::encode(dataset));
}

std::optional<vantrel::ImportedDataset> load(const std::filesystem::path& from) {
    std::optional<std::string> bytes = AreaFile::loadBytes(from, kLocation);
    if (!bytes) return std::nullopt;
    return vantrel::DatasetJSON::decode(*bytes);
}

bool hasDataset(const std::filesystem::path& in) { return AreaFile::exists(in, kLocation); }

std::optional<std::filesystem::path> moveAside(const OrraPackageFolder& in, std::chrono::sys_seconds now) {
    return AreaFile::moveAside(in, kLocation, now);
}

} // namespace orra::OrraProjectDatasetStore
