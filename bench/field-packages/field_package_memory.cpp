// The memory and time one road's reading of a field package takes, beside
// what the manifest's memory count (VorraFieldReader::manifestMemory) says of
// it: for field_package_memory.py, which runs each road in a process of its
// own on packages of every manifest shape and sets the count's factors from
// what it prints. Run by hand (not in CI): see docs/benchmarks.md.
//
//   field_package_memory ROAD PACKAGE
//
// ROAD: "count" (the count and the budget only: nothing parsed), "tablet" (the
// dataset import), "studio" (Open package), "bridge" (the page's manifest
// read), "draft" (the study kept as the draft and read back at the next start:
// measured from the draft's reading on). One JSON line: the package's and
// manifest's sizes, the count, the budget, the road's peak resident memory
// above what the process held before it (kB, VmHWM) and its processor time,
// or the sentence it refused with.

#include "OrraStudio/bridge/OrraFieldPackageBridge.hpp"
#include "OrraStudio/bridge/core/OrraV6ShellError.hpp"

#include "project-model/field/OrraFieldWorkspaceStore.hpp"
#include "project-model/field/VorraFieldArchive.hpp"
#include "project-model/settings/InMemorySettingsStore.hpp"

#include "VantrelCore/import/StatPackageImporter.hpp"
#include "VantrelCore/import/VorraFieldReader.hpp"
#include "VantrelCore/support/Files.hpp"

#include "ProcessMeasures.hpp"

#include <nlohmann/json.hpp>

#include <iostream>
#include <string>

using orra::bench::processorSeconds;
using orra::bench::resetPeak;
using orra::bench::statusKilobytes;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: field_package_memory count|tablet|studio|bridge|draft PACKAGE\n";
        return 2;
    }
    const std::string road = argv[1];
    const std::filesystem::path path = argv[2];
    nlohmann::json line = {{"road", road}, {"package", std::filesystem::file_size(path)}};
    {
        const std::string bytes = vantrel::Files::readAll(path);
        vantrel::ZipArchiveReader::Directory package(bytes);
        const vantrel::ZipArchiveReader::Entry& manifest = vantrel::VorraFieldReader::manifestEntry(package);
        const std::string text = package.data(manifest);
        line["manifest"] = text.size();
        line["count"] = vantrel::VorraFieldReader::manifestMemory(vantrel::VorraFieldReader::withoutByteOrderMark(text));
        line["budget"] = vantrel::VorraFieldReader::manifestMemoryBudget(bytes.size());
    }
    std::optional<orra::OrraFieldWorkspace> study;
    orra::InMemorySettingsStore settings;
    if (road == "draft") {
        study = orra::VorraFieldArchive::readPackage(path);
        if (!orra::OrraFieldWorkspaceStore::saveDraft(settings, *study)) {
            std::cerr << "the draft was not stored\n";
            return 1;
        }
        study.reset();
    }
    resetPeak();
    const long before = statusKilobytes("VmRSS:");
    const double start = processorSeconds();
    try {
        if (road == "tablet") {
            const vantrel::ImportedDataset dataset = vantrel::StatPackageImporter::importVorraField(path);
            line["rows"] = dataset.rowCount();
        } else if (road == "studio") {
            study = orra::VorraFieldArchive::readPackage(path);
            line["cases"] = study->cases.size();
        } else if (road == "bridge") {
            const nlohmann::json manifest = orra::OrraFieldPackageBridge::readManifest(path);
            line["read"] = manifest.is_object();
        } else if (road == "draft") {
            study = orra::OrraFieldWorkspaceStore::loadDraft(settings);
            line["cases"] = study->cases.size();
        } else if (road != "count") {
            std::cerr << "unknown road " << road << "\n";
            return 2;
        }
    } catch (const orra::OrraV6ShellError& error) {
        line["refused"] = error.message();
    } catch (const std::exception& error) {
        line["refused"] = error.what();
    }
    line["seconds"] = processorSeconds() - start;
    line["peakKB"] = statusKilobytes("VmHWM:") - before;
    std::cout << line.dump() << '\n';
    return 0;
}
