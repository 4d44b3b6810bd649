// Composing the plain-text report of a large project: 20 joint displays of
// four groups, 200 convergence notes, 1,000 quotes, 200 codes in 20 themes,
// every section enabled. Measured twice: with the most quotes the settings
// screen allows (20), and with every quote printed, as an edited report file
// asking for 1,000 would have it.
#include "project-model/report/OrraReportComposer.hpp"

#include "VantrelCore/support/ISODate.hpp"
#include "VantrelCore/support/NumberText.hpp"

#include <benchmark/benchmark.h>

#include <random>

namespace {

using namespace orra;
using vantrel::numtext::integer;

OrraReportComposerInput makeInput() {
    std::mt19937_64 random(7);
    auto id = [&random] {
        vantrel::UUID u;
        for (auto& b : u.bytes) b = static_cast<std::uint8_t>(random());
        return u;
    };
    const auto t0 = *vantrel::ISODate::parse("2026-03-05T14:30:00Z");

    OrraReportComposerInput input;
    input.title = "Teacher Wellbeing Study";
    input.designLabel = "Explanatory Sequential";
    input.authorLine = "A research team";
    input.customIntroduction = "This report summarises both strands of the study.";
    input.rowCount = 2000;
    input.variableCount = 60;
    input.quantSnapshot.descriptiveLines = {"Stress: M = 3.42, SD = 0.81, n = 118.",
                                            "  School = North: M = 3.61, SD = 0.77, n = 60.",
                                            "  School = South: M = 3.22, SD = 0.81, n = 58."};
    input.quantSnapshot.reliabilityLine = "Reliability for Stress (6 items): α = 0.874.";
    input.quantSnapshot.groupComparisonLines = {"Stress by School: F(1, 116) = 7.112, p = 0.009**, η² = 0.058."};

    OrraQualWorkspace& qual = input.qualWorkspace;
    for (int i = 0; i < 200; ++i) qual.codes.push_back({id(), "Code " + integer(i), "A definition.", t0});
    for (int t = 0; t < 20; ++t) {
        OrraQualTheme theme{id(), "Theme " + integer(t), "  A memo about the theme.\n", {}, t0};
        for (int c = 0; c < 10; ++c) theme.codeIDs.push_back(qual.codes[std::size_t(t * 10 + c)].id);
        qual.themes.push_back(std::move(theme));
    }
    for (int i = 0; i < 1000; ++i)
        qual.quotes.push_back({id(), {i, "Q5"},
                               "  There is never enough time to finish what we start, says participant " + integer(i) + ". ",
                               {qual.codes[std::size_t(i % 200)].id}, {qual.themes[std::size_t(i % 20)].id},
                               i % 3 == 0 ? "Participant " + integer(i) : "", t0});

    OrraIntegrationWorkspace& integration = input.integrationWorkspace;
    integration.integrationNarrative = "The strands agree on the direction of the difference.";
    for (int d = 0; d < 20; ++d) {
        OrraJointDisplay display;
        display.id = id();
        display.title = "Display " + integer(d);
        display.groupVariableName = "School";
        display.outcomeVariableName = "Stress";
        for (int r = 0; r < 4; ++r) {
            OrraJointDisplayRow row;
            row.id = id();
            row.groupLabel = "Group " + integer(r);
            row.quantMean = 3.0 + 0.137 * r + 0.01 * d;
            row.quantSD = 0.8 + 0.011 * r;
            row.quantN = 50 + r;
            row.narrative = r % 2 == 0 ? " Time pressure dominates. " : "";
            display.rows.push_back(std::move(row));
        }
        display.summaryNarrative = "Groups differ little.";
        integration.jointDisplays.push_back(std::move(display));
    }
    for (int n = 0; n < 200; ++n) {
        OrraConvergenceNote note;
        note.id = id();
        note.title = "Note " + integer(n);
        note.convergenceType = static_cast<OrraConvergenceType>(n % 5);
        note.quantEvidence = "Higher stress in the North.";
        note.qualEvidence = n % 2 == 0 ? "Teachers describe marking at night." : "";
        note.metaInference = "Workload drives the difference.";
        integration.convergenceNotes.push_back(std::move(note));
    }

    input.reportWorkspace = OrraReportWorkspace("A research team", "", OrraReportWorkspace::defaultSections(), 20, t0);
    return input;
}

void composeReport(benchmark::State& state) {
    OrraReportComposerInput input = makeInput();
    input.reportWorkspace.maxQuotes = state.range(0);
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string report = OrraReportComposer::compose(input);
        bytes = report.size();
        benchmark::DoNotOptimize(report);
    }
    state.counters["reportBytes"] = static_cast<double>(bytes);
}

} // namespace

BENCHMARK(composeReport)->Arg(20)->Arg(1000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
