// The comparison's defaults on the files where they once compared a variable
// with itself ("q1 by q1: H(4) = 39.000, ... ε² = 1.000."), through the
// workspace state: a new import by each writer and road, a role change, older
// stored settings read back, and the report they end in. The files are in
// data/quant/defaults, made by make-default-files.R and .py there.

#include "StateTestSupport.hpp"

#include "project-model/quant/OrraQuantSettings.hpp"
#include "project-model/report/OrraReportComposer.hpp"

#include "VantrelCore/import/SpreadsheetImporter.hpp"
#include "testing/TestData.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

namespace comparison_defaults_tests {
namespace fs = std::filesystem;
using namespace orra;
using namespace orra::testing;

namespace {

fs::path defaultsFile(const std::string& name) { return stateTestData() / "quant" / "defaults" / name; }

// The report's line comparing some variable of the dataset with itself, if any.
std::optional<std::string> selfComparison(const std::string& report, const vantrel::ImportedDataset& dataset) {
    for (const std::string& name : dataset.headers)
        if (const auto at = report.find("  " + name + " by " + name + ":"); at != std::string::npos)
            return report.substr(at, report.find('\n', at) - at);
    return std::nullopt;
}

class ComparisonDefaults : public StateTest {
protected:
    std::unique_ptr<OrraStudioState> state = makeState();

    // A project whose design reports the comparison, with the file imported.
    void importInto(const fs::path& file) {
        state->openProject(makePackage(file.filename().string(), "Study"));
        state->setStudyDesign(OrraStudyDesign::convergent);
        state->importData(file);
        ASSERT_TRUE(waitForImport(*state));
        ASSERT_EQ(state->importError(), std::nullopt);
        state->refreshQuantDefaults(); // as the comparison screen does when it appears
    }

    std::string report() const { return OrraReportComposer::compose(state->reportComposerInput()); }

    const vantrel::DataVariable& variable(const std::string& name) const {
        for (const auto& v : state->dataset().variables)
            if (v.name == name) return v;
        throw std::runtime_error("no variable " + name);
    }
};

struct ImportCase {
    const char* file;
    const char* outcome;
    std::optional<std::string> group; // the first grouping variable other than the outcome, or none
};

// Items only, as Python's csv, R's write.csv and openpyxl write them; one
// column that is the only outcome and the only grouping candidate, alone (R),
// beside a note (tab-separated, and in a sheet) and beside names (";", as
// Excel writes in German).
const ImportCase kImports[] = {
    {"scale-items.csv", "q1", "q2"},      {"bfi-agreeableness.csv", "A1", "A2"},
    {"scale-items.xlsx", "q1", "q2"},     {"single-x.csv", "x", std::nullopt},
    {"x.tsv", "x", std::nullopt},         {"x.xlsx", "x", std::nullopt},
    {"stunden.csv", "stunden", std::nullopt},
};

TEST_F(ComparisonDefaults, ANewImportComparesNoVariableWithItselfOnTheScreenOrInTheReport) {
    for (const ImportCase& c : kImports) {
        SCOPED_TRACE(c.file);
        state = makeState();
        importInto(defaultsFile(c.file));
        const OrraQuantSettings& settings = state->quantSettingsStorage();
        EXPECT_EQ(settings.selectedOutcomeVariableName, c.outcome);
        EXPECT_EQ(settings.selectedGroupVariableName, c.group);
        const std::string text = report();
        EXPECT_EQ(selfComparison(text, state->dataset()), std::nullopt);
        if (c.group)
            EXPECT_NE(text.find("  " + std::string(c.outcome) + " by " + *c.group + ": "), std::string::npos) << text;
        else
            EXPECT_EQ(text.find("Group comparisons:"), std::string::npos) << text;
    }
}

// A role change that takes the group away, then the outcome: each default
// passes over the other selection.
TEST_F(ComparisonDefaults, ARoleChangeRepairsTheGroupBesideTheOutcome) {
    importInto(defaultsFile("scale-items.csv"));
    state->setStrand(OrraVariableStrand::exclude, variable("q2").id);
    EXPECT_EQ(state->quantSettingsStorage().selectedOutcomeVariableName, "q1");
    EXPECT_EQ(state->quantSettingsStorage().selectedGroupVariableName, "q3");
    state->setStrand(OrraVariableStrand::exclude, variable("q1").id);
    EXPECT_EQ(state->quantSettingsStorage().selectedOutcomeVariableName, "q4");
    EXPECT_EQ(state->quantSettingsStorage().selectedGroupVariableName, "q3");
    EXPECT_EQ(selfComparison(report(), state->dataset()), std::nullopt);
}

// Settings an older version stored with its defaults (no "chosen" flag, q1 by
// q1) are repaired when the project opens; the same pair picked by the
// researcher stands, and the report says why it states no comparison.
TEST_F(ComparisonDefaults, OlderStoredSettingsAreRepairedAndAPickedPairIsNotReported) {
    const fs::path package = makePackage("Older", "Older");
    OrraProjectDatasetStore::save(vantrel::SpreadsheetImporter::importData(defaultsFile("scale-items.csv")), package);
    const auto store = [&](const std::string& chosen) {
        fs::create_directories(package / "analysis");
        std::ofstream(package / "analysis" / "quant-settings.json")
            << R"({"constructName": "Scale", )" << chosen
            << R"("minimumItemCompletion": 0.8, "reliabilityMissingDataRule": "listwise deletion", )"
               R"("scaleScoreMethod": "mean", "selectedGroupVariableName": "q1", "selectedOutcomeVariableName": "q1", )"
               R"("selectedReliabilityItemNames": []})";
    };

    store("");
    state->openProject(package);
    state->setStudyDesign(OrraStudyDesign::convergent);
    EXPECT_EQ(state->quantSettingsStorage().selectedOutcomeVariableName, "q1");
    EXPECT_EQ(state->quantSettingsStorage().selectedGroupVariableName, "q2");
    EXPECT_EQ(selfComparison(report(), state->dataset()), std::nullopt);

    store(R"("groupComparisonChosen": true, )");
    state = makeState();
    state->openProject(package);
    EXPECT_EQ(state->quantSettingsStorage().selectedGroupVariableName, "q1");
    ASSERT_TRUE(state->groupComparisonResult()) << "the screen still shows the pair picked";
    const std::string text = report();
    EXPECT_NE(text.find("Group comparisons:\n  q1 by q1: no comparison is reported, because q1 is both the outcome "
                        "and the grouping variable.\n\n"),
              std::string::npos)
        << text;
}

} // namespace
} // namespace comparison_defaults_tests
