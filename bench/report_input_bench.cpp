// The report preview of a large project: the workspace state's composer input
// (fresh descriptive, grouped, reliability and group-comparison lines) plus
// composing the text, on a project of 50,000 rows x 40 columns with 60,000
// coded answers. Set-up (not timed) writes a survey CSV with a fixed seed,
// imports it, assigns roles, stores the package and opens it in the state.
// Selections: total_score grouped by group; a ten-item scale Q1..Q10; measure_1
// by group. Target: under 150 ms per preview.
#include "OrraStudio/state/OrraReportSnapshotBuilder.hpp"
#include "OrraStudio/state/OrraStudioState.hpp"

#include "VantrelCore/import/SpreadsheetImporter.hpp"
#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/ISODate.hpp"
#include "VantrelCore/support/NumberText.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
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
                                  std::nullopt, i % 10 == 0 ? "Checked with the second coder." : "", t0});
    for (int i = 0; i < 500; ++i)
        w.quotes.push_back({id(), {i, "comment"}, "The sessions were helpful, says participant " + integer(i),
                            {w.codes[std::size_t(i % 200)].id}, {w.themes[std::size_t(i % 20)].id}, "", t0});
    return w;
}

struct Project {
    fs::path folder;
    std::unique_ptr<OrraStudioState> state;

    Project() {
        folder = fs::temp_directory_path() / ("report-input-bench-" + integer(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        writeSurvey(folder / "survey.csv");
        vantrel::ImportedDataset dataset = vantrel::SpreadsheetImporter::importData(folder / "survey.csv");
        for (auto& variable : dataset.variables) {
            const std::string& name = variable.name;
            if (name.starts_with("Q")) variable.assignType(VariableKind::psychometricItem);
            else if (name.starts_with("measure_") || name == "total_score") variable.assignType(VariableKind::outcome);
            else if (name.starts_with("city_") || name == "group") variable.assignType(VariableKind::grouping);
            else if (name == "comment" || name == "feedback") variable.assignType(VariableKind::textResponse);
            else variable.assignType(VariableKind::administrative);
        }
        const fs::path url = folder / "Large study.vorra";
        OrraProjectArchive::createEmpty(url, "Large study");
        OrraProjectManifest manifest = OrraProjectArchive::loadManifest(url);
        manifest.design = OrraStudyDesign::convergent;
        OrraProjectArchive::saveManifest(manifest, url);
        OrraProjectDatasetStore::save(dataset, url);
        OrraQuantSettings quant;
        quant.selectedDescriptiveVariableName = "total_score";
        quant.selectedDescriptiveGroupName = "group";
        for (int i = 1; i <= 10; ++i) quant.selectedReliabilityItemNames.push_back("Q" + integer(i));
        quant.constructName = "Engagement";
        quant.selectedOutcomeVariableName = "measure_1";
        quant.selectedGroupVariableName = "group";
        OrraQuantSettingsStore::save(quant, url);
        OrraQualWorkspaceStore::save(makeQualWorkspace(), url);

        state = std::make_unique<OrraStudioState>();
        state->openProject(url);
    }
    ~Project() { fs::remove_all(folder); }
};

Project& project() {
    static Project instance;
    return instance;
}

void reportPreview(benchmark::State& bench) {
    OrraStudioState& state = *project().state;
    std::size_t bytes = 0;
    std::size_t lines = 0;
    for (auto _ : bench) {
        const OrraReportComposerInput input = state.reportComposerInput();
        std::string report = OrraReportComposer::compose(input);
        bytes = report.size();
        lines = input.quantSnapshot.descriptiveLines.size() + input.quantSnapshot.groupComparisonLines.size() +
                (input.quantSnapshot.reliabilityLine ? 1 : 0);
        benchmark::DoNotOptimize(report);
    }
    bench.counters["reportBytes"] = static_cast<double>(bytes);
    bench.counters["quantLines"] = static_cast<double>(lines);
    bench.counters["codedAnswers"] = static_cast<double>(state.qualWorkspaceStorage().applications.size());
}

// The three quantitative parts alone, to see where the time goes.
void reliabilityOnly(benchmark::State& bench) {
    OrraStudioState& state = *project().state;
    for (auto _ : bench) benchmark::DoNotOptimize(state.reliabilityResult());
}
void groupComparisonOnly(benchmark::State& bench) {
    OrraStudioState& state = *project().state;
    for (auto _ : bench) benchmark::DoNotOptimize(state.groupComparisonResult());
}

void descriptiveLinesOnly(benchmark::State& bench) {
    OrraStudioState& state = *project().state;
    const std::optional<std::string> variable("total_score"), group("group");
    for (auto _ : bench)
        benchmark::DoNotOptimize(OrraReportSnapshotBuilder::descriptiveLines(state.dataset(), variable, group));
}

} // namespace

BENCHMARK(reportPreview)->Unit(benchmark::kMillisecond);
BENCHMARK(reliabilityOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(groupComparisonOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(descriptiveLinesOnly)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
