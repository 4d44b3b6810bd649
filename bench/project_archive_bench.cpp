// Encoding and decoding a project archive of the survey named by
// VANTREL_BENCH_ARCHIVE_CSV (bench/run-prepare-bench makes a 50,000-row one).
// VANTREL_BENCH_ARCHIVE_OUT, when set, receives the encoded archive, which
// bench/python-json-archive.py times in Python's json module.
#include "VantrelCore/VantrelCore.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <optional>

namespace {

// Returns null when VANTREL_BENCH_ARCHIVE_CSV was unset at the first call; the static optional
// keeps that outcome for every later call.
const vantrel::ProjectArchive* archive(benchmark::State& state) {
    static const std::optional<vantrel::ProjectArchive> built = []() -> std::optional<vantrel::ProjectArchive> {
        const char* path = std::getenv("VANTREL_BENCH_ARCHIVE_CSV");
        if (!path) return std::nullopt;
        const vantrel::ImportedDataset dataset = vantrel::CSVImporter::importCSV(path);
        std::set<std::string> reverse, unreliable;
        // Header indices 0, 3, 6, ... are marked reverse-coded.
        for (std::size_t i = 0; i < dataset.headers.size(); i += 3) reverse.insert(dataset.headers[i]);
        // Indices 0, 7, 14, ... are marked unreliable, so headers 0, 21, 42, ... carry both marks.
        for (std::size_t i = 0; i < dataset.headers.size(); i += 7) unreliable.insert(dataset.headers[i]);
        // The current time cut to whole seconds is passed as both time arguments.
        const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
        vantrel::ProjectArchive a = vantrel::ProjectArchive::make(
            dataset, {"reverse-coded Q1", "recoded group"}, {{"theme", "dark"}}, reverse, unreliable, now, now);
        // The optional copy for the Python script is encoded and written once, at build time,
        // outside any timed loop.
        if (const char* out = std::getenv("VANTREL_BENCH_ARCHIVE_OUT"))
            vantrel::Files::writeAtomically(out, vantrel::ProjectArchive::encode(a));
        return a;
    }();
    // The skip is reported on each benchmark's own state, since each calls this function.
    if (!built) state.SkipWithError("set VANTREL_BENCH_ARCHIVE_CSV to a CSV file");
    return built ? &*built : nullptr;
}

void BM_ArchiveEncode(benchmark::State& state) {
    const vantrel::ProjectArchive* a = archive(state);
    if (!a) return;
    // Holds the size of the last encoding; as MB it is divided by 1e6, so 12,345,678 bytes shows
    // as 12.35.
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string encoded = vantrel::ProjectArchive::encode(*a);
        bytes = encoded.size();
        benchmark::DoNotOptimize(encoded.data());
    }
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_ArchiveEncode)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ArchiveDecode(benchmark::State& state) {
    const vantrel::ProjectArchive* a = archive(state);
    if (!a) return;
    // Encoded once before the loop, so only decoding is timed.
    const std::string encoded = vantrel::ProjectArchive::encode(*a);
    for (auto _ : state) {
        vantrel::ProjectArchive decoded = vantrel::ProjectArchive::decode(encoded);
        // The address of the decoded rows keeps the decode from being optimized away.
        benchmark::DoNotOptimize(&decoded.rows);
    }
}
BENCHMARK(BM_ArchiveDecode)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
