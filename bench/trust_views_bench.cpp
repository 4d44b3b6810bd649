// The trustworthiness screen's two derived views on a large project: 50,000
// rows with three text variables ("comment", "feedback", "city_1"), 200
// codes, 20 themes, 60,000 coded answers and 2,000 quotes. qualAuditTrail
// gathers and sorts one event per record (member checks aside: none here);
// qualCodingCoverage counts the answers of the text variables and those that
// carry an application. Target: both together under 50 ms. auditTrailHead is
// what the screen reads: the first 40 events and the count. Set-up (not timed)
// also writes the answer keys and the application keys as CSV files for
// trust-coverage-pandas.py, which times pandas' isin + nunique on them.
#include "OrraStudio/state/OrraStudioState.hpp"

#include "project-model/package/OrraProjectArchive.hpp"
#include "project-model/package/OrraProjectDatasetStore.hpp"
#include "project-model/qual/OrraQualWorkspaceStore.hpp"

#include "bench/LargeProject.hpp"

#include "VantrelCore/import/SpreadsheetImporter.hpp"
#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/NumberText.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {

using namespace orra;
namespace fs = std::filesystem;
using vantrel::numtext::integer;

constexpr const char* kTextColumns[] = {"comment", "feedback", "city_1"};

struct Project {
    fs::path folder;
    std::unique_ptr<OrraStudioState> state;

    Project() {
        folder = fs::temp_directory_path() / ("trust-views-bench-" + integer(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        bench::writeSurvey(folder / "survey.csv");
        vantrel::ImportedDataset dataset = vantrel::SpreadsheetImporter::importData(folder / "survey.csv");
        for (auto& variable : dataset.variables) {
            bool text = false;
            for (const char* name : kTextColumns) text = text || variable.name == name;
            if (text) variable.assignedType = vantrel::VariableKind::textResponse;
            else if (variable.assignedType == vantrel::VariableKind::textResponse)
                variable.assignedType = vantrel::VariableKind::administrative;
        }
        OrraQualWorkspace workspace = bench::makeQualWorkspace();
        const auto model = workspace.quotes.front();
        for (int i = static_cast<int>(workspace.quotes.size()); i < 2'000; ++i) {
            auto quote = model;
            quote.id = vantrel::UUID::random();
            quote.response.rowIndex = i * 17 % bench::kRows;
            quote.text += " #" + integer(i);
            workspace.quotes.push_back(std::move(quote));
        }
        const fs::path url = folder / "Trust study.vorra";
        OrraProjectArchive::createEmpty(url, "Trust study");
        OrraProjectDatasetStore::save(dataset, url);
        OrraQualWorkspaceStore::save(workspace, url);
        state = std::make_unique<OrraStudioState>();
        state->openProject(url);
        if (state->qualTextVariables().size() != 3 || state->qualWorkspaceStorage().quotes.size() != 2'000) std::abort();
        writeKeys();
    }
    ~Project() { fs::remove_all(folder); }

    // The tables pandas gets: every answer's key, every application's key.
    void writeKeys() const {
        std::string answers = "key\n";
        for (const char* name : kTextColumns) {
            for (const auto& response : state->qualResponses(name)) answers += "\"" + response.key() + "\"\n";
        }
        std::string applications = "key\n";
        for (const auto& application : state->qualWorkspaceStorage().applications) {
            applications += "\"" + application.response.key() + "\"\n";
        }
        const fs::path out = std::getenv("TRUST_BENCH_KEYS") ? fs::path(std::getenv("TRUST_BENCH_KEYS")) : folder;
        vantrel::Files::writeAtomically(out / "answers.csv", answers);
        vantrel::Files::writeAtomically(out / "applications.csv", applications);
    }
};

Project& project() {
    static Project instance;
    return instance;
}

void auditTrail(benchmark::State& bench) {
    Project& p = project();
    std::size_t events = 0;
    for (auto _ : bench) {
        const auto trail = p.state->qualAuditTrail();
        events = trail.size();
        benchmark::DoNotOptimize(trail.data());
    }
    bench.counters["events"] = static_cast<double>(events);
}

// What the screen reads for its audit card: the first 40 events and the count.
void auditTrailHead(benchmark::State& bench) {
    Project& p = project();
    std::size_t events = 0;
    for (auto _ : bench) {
        const auto head = p.state->qualAuditTrailHead(40);
        events = head.total;
        benchmark::DoNotOptimize(head.events.data());
    }
    bench.counters["events"] = static_cast<double>(events);
}

void codingCoverage(benchmark::State& bench) {
    Project& p = project();
    OrraStudioState::QualCodingCoverage coverage;
    for (auto _ : bench) {
        coverage = p.state->qualCodingCoverage();
        benchmark::DoNotOptimize(coverage);
    }
    bench.counters["coded"] = static_cast<double>(coverage.coded);
    bench.counters["total"] = static_cast<double>(coverage.total);
}

// What the screen reads when it opens on the audit trail and then shows the coverage.
void auditTrailAndCoverage(benchmark::State& bench) {
    Project& p = project();
    for (auto _ : bench) {
        benchmark::DoNotOptimize(p.state->qualAuditTrail().size());
        benchmark::DoNotOptimize(p.state->qualCodingCoverage());
    }
}

BENCHMARK(auditTrail)->Unit(benchmark::kMillisecond);
BENCHMARK(auditTrailHead)->Unit(benchmark::kMillisecond);
BENCHMARK(codingCoverage)->Unit(benchmark::kMillisecond);
BENCHMARK(auditTrailAndCoverage)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
