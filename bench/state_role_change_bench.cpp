// One role change in the data map of a large project: the workspace state's
// setStrand on a project of 50,000 rows x 40 columns (a "dataset.json" of
// about 37 MB) with 60,000 coded answers. Each change re-validates the
// quantitative and qualitative selections and rewrites "dataset.json" before
// it returns, so the time per call is the time until the screen can update.
// Set-up (not timed) writes a survey CSV with a fixed seed, imports it, stores
// the package and opens it in the state. Target: under 300 ms per change.
#include "OrraStudio/state/OrraStudioState.hpp"

#include "VantrelCore/dataset/DatasetJSON.hpp"
#include "VantrelCore/import/SpreadsheetImporter.hpp"
#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/ISODate.hpp"
#include "VantrelCore/support/NumberText.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <unistd.h>

namespace {

using namespace orra;
namespace fs = std::filesystem;
using vantrel::numtext::integer;
using vantrel::VariableKind;

constexpr int kRows = 50'000;

// 40 columns: an id, 20 Likert items, 8 decimal measures, 6 short texts, two
// open answers, a date, a group and a score; about 5 % missing markers.
void writeSurvey(const fs::path& path) {
    std::mt19937_64 random(42);
    auto chance = [&random] { return std::uniform_real_distribution<double>(0, 1)(random); };
    auto pick = [&random](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    const char* markers[] = {"", "NA", "n/a", "-", "missing"};
    const char* shortTexts[] = {"yes", "no", "maybe", "often", "rarely", "Montréal", "Zürich", "São Paulo"};
    const char* words[] = {"the", "sessions", "were", "helpful", "and", "calm", "but", "timing", "was", "hard"};
    auto cell = [&](std::string value) { return chance() < 0.05 ? std::string(markers[pick(0, 4)]) : value; };

    std::string out = "respondent_id";
    for (int i = 1; i <= 20; ++i) out += ",Q" + integer(i);
    for (int i = 1; i <= 8; ++i) out += ",measure_" + integer(i);
    for (int i = 1; i <= 6; ++i) out += ",city_" + integer(i);
    out += ",comment,feedback,start_date,group,total_score\n";
    std::normal_distribution<double> normal(50, 12);
    for (int r = 0; r < kRows; ++r) {
        out += "R" + integer(r);
        const int trait = pick(1, 5);
        for (int i = 0; i < 20; ++i) out += "," + cell(integer(std::clamp(trait + pick(-1, 1), 1, 5)));
        for (int i = 0; i < 8; ++i) out += "," + cell(vantrel::numtext::fixed(normal(random), 2));
        for (int i = 0; i < 6; ++i) out += "," + cell(shortTexts[pick(0, 7)]);
        for (int i = 0; i < 2; ++i) {
            std::string answer;
            for (int w = pick(4, 12); w > 0; --w) answer += std::string(words[pick(0, 9)]) + (w > 1 ? " " : "");
            out += "," + cell(answer);
        }
        out += ",2026-0" + integer(pick(1, 9)) + "-1" + integer(pick(0, 9));
        out += std::string(",") + "ABC"[pick(0, 2)];
        out += "," + integer(pick(20, 100)) + "\n";
    }
    vantrel::Files::writeAtomically(path, out);
}

OrraQualWorkspace makeQualWorkspace() {
    std::mt19937_64 random(7);
    auto id = [&random] {
        vantrel::UUID u;
        for (auto& b : u.bytes) b = static_cast<std::uint8_t>(random());
        return u;
    };
    const auto t0 = *vantrel::ISODate::parse("2026-03-05T14:30:00Z");
    OrraQualWorkspace w;
    w.selectedVariableName = "comment";
    for (int i = 0; i < 200; ++i) w.codes.push_back({id(), "Code " + integer(i), "A definition.", t0});
    for (int t = 0; t < 20; ++t) {
        OrraQualTheme theme{id(), "Theme " + integer(t), "A memo about the theme.", {}, t0};
        for (int c = 0; c < 10; ++c) theme.codeIDs.push_back(w.codes[std::size_t(t * 10 + c)].id);
        w.themes.push_back(std::move(theme));
    }
    const char* variables[] = {"comment", "feedback"};
    for (int i = 0; i < 60'000; ++i)
        w.applications.push_back({id(), {i % kRows, variables[i % 2]}, w.codes[std::size_t(i % 200)].id,
                                  std::nullopt, "", t0});
    return w;
}

struct Project {
    fs::path folder;
    fs::path url;
    std::unique_ptr<OrraStudioState> state;

    Project() {
        folder = fs::temp_directory_path() / ("role-change-bench-" + integer(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        writeSurvey(folder / "survey.csv");
        vantrel::ImportedDataset dataset = vantrel::SpreadsheetImporter::importData(folder / "survey.csv");
        applyAnalysisStrands(dataset.variables);
        url = folder / "Large study.vorra";
        OrraProjectArchive::createEmpty(url, "Large study");
        OrraProjectDatasetStore::save(dataset, url);
        OrraQualWorkspaceStore::save(makeQualWorkspace(), url);

        state = std::make_unique<OrraStudioState>();
        state->openProject(url);
    }
    ~Project() { fs::remove_all(folder); }

    const vantrel::DataVariable& variable(std::string_view name) const {
        for (const auto& v : state->dataset().variables)
            if (v.name == name) return v;
        std::abort();
    }
};

Project& project() {
    static Project instance;
    return instance;
}

// The whole operation: role table, selections, dataset file.
void roleChange(benchmark::State& bench) {
    Project& p = project();
    const vantrel::UUID id = p.variable("measure_1").id;
    bool outcome = false;
    for (auto _ : bench) {
        outcome = !outcome;
        p.state->setStrand(outcome ? OrraVariableStrand::quantOutcome : OrraVariableStrand::quantItem, id);
    }
    bench.counters["datasetBytes"] = static_cast<double>(fs::file_size(p.url / "data" / "dataset.json"));
    bench.counters["codedAnswers"] = static_cast<double>(p.state->qualWorkspaceStorage().applications.size());
}

// The dataset file write alone, to see where the time goes.
void datasetWriteOnly(benchmark::State& bench) {
    Project& p = project();
    for (auto _ : bench) OrraProjectDatasetStore::save(p.state->dataset(), p.url);
}

// Everything but the write: a role change with no project open.
void roleChangeInMemory(benchmark::State& bench) {
    Project& p = project();
    static OrraStudioState loose;
    static bool adopted = false;
    if (!adopted) {
        loose.importData(p.folder / "survey.csv");
        adopted = true;
    }
    vantrel::UUID id;
    for (const auto& v : loose.dataset().variables)
        if (v.name == "measure_1") id = v.id;
    bool outcome = false;
    for (auto _ : bench) {
        outcome = !outcome;
        loose.setStrand(outcome ? OrraVariableStrand::quantOutcome : OrraVariableStrand::quantItem, id);
    }
}

} // namespace

BENCHMARK(roleChange)->Unit(benchmark::kMillisecond);
BENCHMARK(datasetWriteOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(roleChangeInMemory)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
