// The quantitative figures the state keeps on their inputs: a repeated call or
// a change elsewhere in the state never reruns an analysis, while every
// change of the dataset, the chosen variables or the options gives figures
// equal to a fresh computation.

#include "QuantFixture.hpp"
#include "StateTestSupport.hpp"

#include "OrraStudio/state/QuantVariables.hpp"

#include "VantrelCore/import/SpreadsheetImporter.hpp"

#include <gtest/gtest.h>

#include <string>

namespace orra {
namespace quant_analysis_cache_tests {

namespace {

using vantrel::VariableKind;

// Looked up first: a role change replaces the variables being walked.
vantrel::UUID variableID(const OrraStudioState& state, std::string_view name) {
    for (const auto& v : state.dataset().variables)
        if (v.name == name) return v.id;
    ADD_FAILURE() << "no variable " << name;
    return {};
}

class QuantAnalysisCache : public testing::StateTest {
protected:
    std::unique_ptr<OrraStudioState> state = makeState();

    // The report fixture (Program and School group Stress and Spread; Q1–Q4 are items).
    void openFixture() {
        const auto url = makePackage("cache", "Cache Study");
        OrraProjectDatasetStore::save(testing::quantFixtureDataset(), url);
        OrraQuantSettings quant;
        quant.selectedDescriptiveVariableName = "Stress";
        quant.selectedDescriptiveGroupName = "School";
        quant.selectedReliabilityItemNames = {"Q1", "Q2", "Q3", "Q4"};
        quant.selectedOutcomeVariableName = "Stress";
        quant.selectedGroupVariableName = "Program";
        OrraQuantSettingsStore::save(quant, url);
        state->openProject(url);
    }

    void edit(const std::function<void(OrraQuantSettings&)>& change) {
        OrraQuantSettings settings = state->quantSettingsStorage();
        change(settings);
        state->commitQuantSettings(settings);
    }

    // The kept results equal what the analyses give on the current state now.
    void expectFresh() {
        auto kept = state->groupComparisonResult();
        auto fresh = QuantVariables::groupComparisonResult(state->dataset(), state->quantSettingsStorage());
        ASSERT_EQ(kept.has_value(), fresh.has_value());
        if (kept) {
            kept->methodFile.timestamp = fresh->methodFile.timestamp; // the clock of each run
            EXPECT_EQ(*kept, *fresh);
        }
        EXPECT_EQ(state->reliabilityResult(),
                  QuantVariables::reliabilityResult(state->dataset(), state->quantSettingsStorage()));
    }

    OrraStudioState::QuantAnalysisRuns runs() const { return state->quantAnalysisRuns(); }
};

TEST_F(QuantAnalysisCache, RepeatedCallsAndUnrelatedChangesRunNothingAgain) {
    openFixture();
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(state->groupComparisonResult());
        ASSERT_TRUE(state->reliabilityResult());
        ASSERT_TRUE(state->descriptiveFigures());
        EXPECT_FALSE(state->groupedDescriptives().empty());
        EXPECT_EQ(state->descriptiveTableRows(80).size(), state->descriptiveNumericVariables().size());
    }
    const auto before = runs();
    EXPECT_EQ(before.groupComparison, 1);
    EXPECT_EQ(before.reliability, 1);
    EXPECT_EQ(before.descriptives, 1);
    EXPECT_EQ(before.grouped, 1);
    EXPECT_EQ(before.table, 1);

    // Keystrokes in the report's author field, and the preview reading the input each time.
    OrraReportWorkspace report = state->reportWorkspaceStorage();
    for (const char* author : {"A", "An", "Ann"}) {
        report.authorLine = author;
        state->setReportWorkspaceStorage(report);
        (void)state->reportComposerInput();
    }
    state->setSelection(OrraStudioScreen::report);
    state->setDirty(true);
    state->refreshQuantDefaults(); // nothing to repair
    (void)state->groupComparisonResult();
    (void)state->reliabilityResult();
    const auto after = runs();
    EXPECT_EQ(after.groupComparison, before.groupComparison);
    EXPECT_EQ(after.reliability, before.reliability);
}

TEST_F(QuantAnalysisCache, TheConstructNameRelabelsWithoutARerun) {
    openFixture();
    ASSERT_TRUE(state->reliabilityResult());
    for (const char* name : {"W", "We", "", "Wellbeing "}) {
        edit([&](OrraQuantSettings& s) { s.constructName = name; });
        const auto result = state->reliabilityResult();
        ASSERT_TRUE(result);
        EXPECT_EQ(result->constructName, name);
    }
    EXPECT_EQ(runs().reliability, 1);
    expectFresh();
}

TEST_F(QuantAnalysisCache, EveryInputChangeGivesFreshFigures) {
    openFixture();
    expectFresh();
    struct Step {
        const char* what;
        std::function<void(OrraStudioState&)> change;
    };
    const Step steps[] = {
        {"outcome", [](OrraStudioState& s) {
             auto q = s.quantSettingsStorage();
             q.selectedOutcomeVariableName = "Spread";
             s.commitQuantSettings(q);
         }},
        {"group", [](OrraStudioState& s) {
             auto q = s.quantSettingsStorage();
             q.selectedGroupVariableName = "School";
             s.commitQuantSettings(q);
         }},
        {"items", [](OrraStudioState& s) { s.toggleReliabilityItem("Q2"); }},
        {"rule", [](OrraStudioState& s) {
             auto q = s.quantSettingsStorage();
             q.reliabilityMissingDataRule = vantrel::ReliabilityMissingDataRule::availableItemMean;
             q.minimumItemCompletion = 0.5;
             s.commitQuantSettings(q);
         }},
        {"role", [](OrraStudioState& s) {
             // Spread leaves the outcomes: the stored choice no longer resolves.
             s.setStrand(OrraVariableStrand::exclude, variableID(s, "Spread"));
         }},
        {"repair", [](OrraStudioState& s) { s.refreshQuantDefaults(); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change(*state);
        expectFresh();
    }
    // The excluded outcome gave no result; the repaired choice gives one again.
    EXPECT_TRUE(state->groupComparisonResult());
}

TEST_F(QuantAnalysisCache, DescriptivesFollowTheDatasetVersion) {
    openFixture();
    const auto stress = state->descriptiveFigures();
    ASSERT_TRUE(stress);
    edit([](OrraQuantSettings& s) { s.selectedDescriptiveVariableName = "Spread"; });
    const auto spread = state->descriptiveFigures();
    ASSERT_TRUE(spread);
    EXPECT_NE(stress->mean, spread->mean);
    const std::size_t rows = state->descriptiveTableRows(80).size();
    // A role change drops Spread from the descriptives: the selection falls back to the
    // first variable, and the figures and the table follow.
    state->setStrand(OrraVariableStrand::exclude, variableID(*state, "Spread"));
    EXPECT_EQ(state->quantSettingsStorage().selectedDescriptiveVariableName, "Stress");
    EXPECT_EQ(state->descriptiveFigures(), stress);
    EXPECT_EQ(state->descriptiveTableRows(80).size(), rows - 1);
    EXPECT_EQ(state->descriptiveTableRows(1).size(), 1u);
}

} // namespace
}  // namespace quant_analysis_cache_tests
} // namespace orra
