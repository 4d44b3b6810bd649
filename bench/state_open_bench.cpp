// Opening a large project in the workspace state: a package of 50,000 rows x
// 40 columns (a "dataset.json" of about 37 MB) with 60,000 coded answers in
// its qualitative file. One open reads the manifest and the dataset, loads
// the five areas and repairs them against the dataset and codebook.
// Set-up (not timed) writes a survey CSV with a fixed seed, imports it and
// stores the package. Target: under 1 s per open.

#include "OrraStudio/state/OrraStudioState.hpp"

#include "project-model/package/OrraProjectArchive.hpp"
#include "project-model/package/OrraProjectDatasetStore.hpp"
#include "project-model/qual/OrraQualWorkspaceStore.hpp"

#include "bench/LargeProject.hpp"

#include "VantrelCore/import/SpreadsheetImporter.hpp"
#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/NumberText.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <unistd.h>

namespace {

using namespace orra;
namespace fs = std::filesystem;
using vantrel::numtext::integer;


using bench::kRows;
using bench::makeQualWorkspace;
using bench::writeSurvey;

struct Package {
    fs::path folder;
    fs::path url;

    Package() {
        folder = fs::temp_directory_path() / ("state-open-bench-" + integer(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        writeSurvey(folder / "survey.csv");
        const vantrel::ImportedDataset dataset = vantrel::SpreadsheetImporter::importData(folder / "survey.csv");
        url = folder / "Large study.vorra";
        OrraProjectArchive::createEmpty(url, "Large study");
        OrraProjectDatasetStore::save(dataset, url);
        OrraQualWorkspaceStore::save(makeQualWorkspace(), url);
        // The other areas as a saved project holds them.
        OrraStudioState state;
        state.openProject(url);
        state.saveProject();
    }
    ~Package() { fs::remove_all(folder); }
};

Package& package() {
    static Package instance;
    return instance;
}

void openLargeProject(benchmark::State& bench) {
    Package& p = package();
    OrraStudioState state;
    for (auto _ : bench) state.openProject(p.url);
    bench.counters["datasetBytes"] = static_cast<double>(fs::file_size(p.url / "data" / "dataset.json"));
    bench.counters["codedAnswers"] = static_cast<double>(state.qualWorkspaceStorage().applications.size());
    bench.counters["rows"] = static_cast<double>(state.dataset().rowCount());
}

} // namespace

BENCHMARK(openLargeProject)->Unit(benchmark::kMillisecond)->MinTime(3);

BENCHMARK_MAIN();
