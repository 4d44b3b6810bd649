// The stored dataset on its own: "dataset.json" of the large survey the
// workspace-state benchmarks share (50,000 rows x 40 columns with their import
// diagnostics). Encode is the streaming writer into memory, save adds the
// atomic write; decode is the SAX reader over bytes in memory, load adds
// reading the file. Set-up (not timed) writes and imports the survey. The
// counters give the file's size beside the CSV's. decodeEarlier decodes the
// same bytes as a version that decided no decimal mark wrote them (without
// "decimalMark"), whose variables' counts are made again from their columns.

#include "bench/LargeProject.hpp"

#include "VantrelCore/dataset/DatasetJSON.hpp"
#include "VantrelCore/import/SpreadsheetImporter.hpp"
#include "VantrelCore/support/NumberText.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct Survey {
    fs::path folder;
    vantrel::ImportedDataset dataset;
    std::string bytes;
    std::string earlierBytes;

    Survey() {
        folder = fs::temp_directory_path() / ("dataset-json-bench-" + vantrel::numtext::integer(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        bench::writeSurvey(folder / "survey.csv");
        dataset = vantrel::SpreadsheetImporter::importData(folder / "survey.csv");
        bytes = vantrel::DatasetJSON::encode(dataset);
        earlierBytes = bytes;
        // The key and its value, up to the next key.
        if (const std::size_t at = earlierBytes.find("\"decimalMark\""); at != std::string::npos)
            earlierBytes.erase(at, earlierBytes.find('"', earlierBytes.find(',', at)) - at);
        vantrel::DatasetJSON::write(file(), dataset);
    }
    ~Survey() { fs::remove_all(folder); }
    fs::path file() const { return folder / "dataset.json"; }
};

Survey& survey() {
    static Survey instance;
    return instance;
}

void datasetEncode(benchmark::State& state) {
    const Survey& s = survey();
    for (auto _ : state) {
        std::string bytes = vantrel::DatasetJSON::encode(s.dataset);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["bytes"] = static_cast<double>(s.bytes.size());
    state.counters["csv_bytes"] = static_cast<double>(fs::file_size(s.folder / "survey.csv"));
}

void datasetSave(benchmark::State& state) {
    const Survey& s = survey();
    for (auto _ : state) vantrel::DatasetJSON::write(s.file(), s.dataset);
}

void datasetDecode(benchmark::State& state) {
    const Survey& s = survey();
    for (auto _ : state) {
        vantrel::ImportedDataset decoded = vantrel::DatasetJSON::decode(s.bytes);
        benchmark::DoNotOptimize(&decoded.rows);
    }
}

void datasetDecodeEarlier(benchmark::State& state) {
    const Survey& s = survey();
    if (s.earlierBytes == s.bytes) {
        state.SkipWithError("no decimal mark to leave out");
        return;
    }
    for (auto _ : state) {
        vantrel::ImportedDataset decoded = vantrel::DatasetJSON::decode(s.earlierBytes);
        benchmark::DoNotOptimize(&decoded.rows);
    }
}

void datasetLoad(benchmark::State& state) {
    const Survey& s = survey();
    for (auto _ : state) {
        vantrel::ImportedDataset loaded = vantrel::DatasetJSON::read(s.file());
        benchmark::DoNotOptimize(&loaded.rows);
    }
}

} // namespace

BENCHMARK(datasetEncode)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(datasetSave)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(datasetDecode)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(datasetDecodeEarlier)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(datasetLoad)->Unit(benchmark::kMillisecond)->Iterations(10);

BENCHMARK_MAIN();
