// Opening a large project in the workspace state: a package of 50,000 rows x
// 40 columns (a "dataset.json" of about 37 MB) with 60,000 coded answers in
// its qualitative file. One open reads the manifest and the dataset, loads
// the five areas and repairs them against the dataset and codebook.
// Set-up (not timed) writes a survey CSV with a fixed seed, imports it and
// stores the package. Target: under 1 s per open.

#include "OrraStudio/state/OrraStudioState.hpp"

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

constexpr int kRows = 50'000;
constexpr int kCodedAnswers = 60'000;

// 40 columns: an id, 20 Likert items, 8 decimal measures, 6 short texts, two
// open answers, a date, a group and a score; about 5 % missing markers.
void writeSurvey(const fs::path& path) {
    std::mt19937_64 random(2026);
    auto pick = [&random](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    auto missing = [&random] { return std::uniform_real_distribution<double>(0, 1)(random) < 0.05; };
    const char* shortTexts[] = {"yes", "no", "often", "rarely", "Zürich", "São Paulo"};
    const char* words[] = {"the", "sessions", "were", "helpful", "and", "calm", "but", "timing", "was", "hard"};
    std::normal_distribution<double> normal(50, 12);

    std::string out = "respondent_id";
    for (int i = 1; i <= 20; ++i) out += ",Q" + integer(i);
    for (int i = 1; i <= 8; ++i) out += ",measure_" + integer(i);
    for (int i = 1; i <= 6; ++i) out += ",city_" + integer(i);
    out += ",comment,feedback,start_date,group,total_score\n";
    for (int r = 0; r < kRows; ++r) {
        out += 'R';
        out += integer(r);
        for (int i = 0; i < 20; ++i) {
            out += ',';
            out += missing() ? std::string("NA") : integer(pick(1, 5));
        }
        for (int i = 0; i < 8; ++i) {
            out += ',';
            if (!missing()) out += vantrel::numtext::fixed(normal(random), 2);
        }
        for (int i = 0; i < 6; ++i) {
            out += ',';
            out += shortTexts[pick(0, 5)];
        }
        for (int i = 0; i < 2; ++i) {
            std::string answer;
            for (int w = pick(4, 12); w > 0; --w) answer += std::string(words[pick(0, 9)]) + (w > 1 ? " " : "");
            out += "," + answer;
        }
        out += ",2026-0" + integer(pick(1, 9)) + "-1" + integer(pick(0, 9));
        out += std::string(",") + "ABC"[pick(0, 2)];
        out += "," + integer(pick(20, 100)) + "\n";
    }
    vantrel::Files::writeAtomically(path, out);
}

OrraQualWorkspace codedWorkspace() {
    OrraQualWorkspace workspace;
    workspace.selectedVariableName = "comment";
    for (int i = 0; i < 200; ++i) workspace.codes.push_back({vantrel::UUID::random(), "Code " + integer(i), "", {}});
    for (int t = 0; t < 20; ++t) {
        OrraQualTheme theme{vantrel::UUID::random(), "Theme " + integer(t), "", {}, {}};
        for (int c = 0; c < 10; ++c) theme.codeIDs.push_back(workspace.codes[std::size_t(t * 10 + c)].id);
        workspace.themes.push_back(std::move(theme));
    }
    const char* columns[] = {"comment", "feedback"};
    for (int i = 0; i < kCodedAnswers; ++i) {
        OrraQualCodeApplication application;
        application.id = vantrel::UUID::random();
        application.response = {(i / 2) % kRows, columns[i % 2]};
        application.codeID = workspace.codes[std::size_t(i % 200)].id;
        workspace.applications.push_back(std::move(application));
    }
    return workspace;
}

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
        OrraQualWorkspaceStore::save(codedWorkspace(), url);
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
