// The rows' names through the workspace: every file of the engine's
// row-name table (VantrelCore/tests/data/row-names, R's and pandas' readings
// frozen by its make_fixtures scripts) opened in a project and taken through
// every bulk role action of the Data Map, ending in the report: the
// identifier stays one, Data Quality counts R's variables, and no default
// selection or report line describes the rows' names. The researcher can
// still give them another role, and the import note then says so.

#include "StateTestSupport.hpp"

#include "OrraStudio/state/VariableRoles.hpp"

#include "VantrelCore/import/CSVImporter.hpp"
#include "VantrelCore/import/RowNames.hpp"
#include "VantrelCore/import/SpreadsheetImporter.hpp"
#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/Text.hpp"
#include "project-model/report/OrraReportComposer.hpp"
#include "testing/TestData.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace row_names_state_tests {
using namespace orra;
using namespace orra::testing;
using vantrel::DataVariable;
using vantrel::VariableKind;

namespace {

class RowNamesStateTest : public OpenStudyTest {
protected:
    // The names of the variables Data Quality reads.
    std::vector<std::string> dataQualityNames() {
        const auto summary = state->missingSummary();
        if (!summary) return {"(no summary)"};
        std::vector<std::string> names;
        for (const auto& variable : summary->perVariable) names.push_back(variable.name);
        return names;
    }

    // Every line of the report's quantitative results and every default
    // selection that would describe the column `name`.
    std::vector<std::string> linesAbout(const std::string& name) {
        std::vector<std::string> found;
        const OrraQuantSettings& q = state->quantSettingsStorage();
        for (const auto* selected : {&q.selectedDescriptiveVariableName, &q.selectedDescriptiveGroupName,
                                     &q.selectedOutcomeVariableName, &q.selectedGroupVariableName})
            if (*selected == name) found.push_back("selected: " + name);
        for (const std::string& item : q.selectedReliabilityItemNames)
            if (item == name) found.push_back("reliability item: " + name);
        const OrraReportComposerInput input = state->reportComposerInput();
        std::vector<std::string> lines = input.quantSnapshot.descriptiveLines;
        lines.insert(lines.end(), input.quantSnapshot.groupComparisonLines.begin(),
                     input.quantSnapshot.groupComparisonLines.end());
        if (input.quantSnapshot.reliabilityLine) lines.push_back(*input.quantSnapshot.reliabilityLine);
        for (const std::string& line : lines) {
            const std::string_view text = vantrel::text::trimmedView(line);
            if (text.starts_with(name + ":") || text.starts_with(name + " by ") || text.starts_with(name + " = ") ||
                line.find(" by " + name + ":") != std::string::npos)
                found.push_back(line);
        }
        // The exported text is the composed one.
        const std::string report = OrraReportComposer::compose(input);
        if (report.find("\n  " + name + ": M = ") != std::string::npos) found.push_back("report: " + name);
        return found;
    }
};

// The Data Map's bulk actions, and the roles a project opens with.
struct Action {
    const char* what;
    std::function<void(OrraStudioState&)> run;
};
const Action kActions[] = {
    {"opened", [](OrraStudioState&) {}},
    {"Numeric \u2192 Quant items",
     [](OrraStudioState& s) { s.applyStrandToNumericVariables(OrraVariableStrand::quantItem); }},
    {"Text \u2192 Qual", [](OrraStudioState& s) { s.applyStrandToTextVariables(OrraVariableStrand::qualText); }},
    {"Apply inferred roles", [](OrraStudioState& s) { s.applyInferredStrands(); }},
};

TEST_F(RowNamesStateTest, NoBulkActionOrDefaultMakesTheRowsNamesAFigure) {
    const nlohmann::json table = nlohmann::json::parse(
        vantrel::Files::readAll(engineTestData() / "row-names" / "expected.json"));
    int opened = 0;
    for (const auto& [file, entry] : table.items()) {
        SCOPED_TRACE(file + ": " + entry["writer"].get<std::string>());
        const auto url = makePackage("Study " + std::to_string(++opened), "Study");
        OrraProjectDatasetStore::save(vantrel::SpreadsheetImporter::importData(engineTestData() / file), url);
        state = makeState();
        state->openProject(url);
        const auto k = entry["rowNames"].get<std::size_t>();
        // R's numbers, less the ids the frame holds as data: Data Quality's variables.
        const auto ids = entry["ids"].get<std::vector<std::string>>();
        std::vector<std::string> numbers;
        for (std::string name : entry["r"]["numeric"].get<std::vector<std::string>>()) {
            if (std::find(ids.begin(), ids.end(), name) != ids.end()) continue;
            numbers.push_back(name.empty() ? "Column " + std::to_string(k + 1) : name);
        }
        for (const Action& action : kActions) {
            SCOPED_TRACE(action.what);
            action.run(*state);
            for (std::size_t i = 0; i < k; ++i) {
                const DataVariable& names = state->dataset().variables[i];
                EXPECT_EQ(names.assignedType, VariableKind::administrative) << names.name;
                EXPECT_EQ(linesAbout(names.name), std::vector<std::string>{});
            }
            EXPECT_EQ(dataQualityNames(), numbers);
        }
    }
}

// Columns the classifier reads as identifiers by their names hold numbers
// as data: "Numeric → Quant items" leaves them identifiers, and Data Quality
// counts the measures alone.
TEST_F(RowNamesStateTest, NumericIdsStayIdentifiersUnderTheNumericAction) {
    openStudy(vantrel::CSVImporter::importCSV(
        "ids.csv", "id,participant_id,StudentID,score,q1\n1,101,5001,12,3\n2,102,5002,15,4\n3,103,5003,9,2\n"
                   "4,104,5004,14,5\n5,105,5005,11,3\n6,106,5006,13,4\n"));
    state->applyStrandToNumericVariables(OrraVariableStrand::quantItem);
    for (const DataVariable& variable : state->dataset().variables)
        EXPECT_EQ(variable.assignedType == VariableKind::administrative, variable.name != "score" && variable.name != "q1")
            << variable.name;
    EXPECT_EQ(dataQualityNames(), (std::vector<std::string>{"score", "q1"}));
}

// R's names "1978.1", … read as the identifier: the researcher makes them an
// outcome by hand; they are then summarised and offered like any column of
// numbers, and the note says so; made an identifier again, the note reads as
// the import wrote it.
TEST_F(RowNamesStateTest, ARoleGivenByHandOffersTheRowsNamesAndTheNoteSaysSo) {
    openStudy(vantrel::SpreadsheetImporter::importData(engineTestData() / "row-names" / "r-write-csv-gssvocab.csv"));
    const DataVariable names = state->dataset().variables.front();
    ASSERT_EQ(names.name, "Column 1");
    const std::string offered = vantrel::RowNames::noteTail("Column 1");
    const auto notes = [&] { return VariableRoles::importNotes(state->dataset()); };
    const auto says = [&](const std::string& tail) {
        const auto all = notes();
        return std::any_of(all.begin(), all.end(), [&](const std::string& note) { return note.ends_with(tail); });
    };
    ASSERT_TRUE(says(offered));
    const auto offeredAsOutcome = [&] {
        const std::vector<DataVariable> listed = state->outcomeVariables();
        return std::any_of(listed.begin(), listed.end(), [](const DataVariable& v) { return v.name == "Column 1"; });
    };
    EXPECT_FALSE(offeredAsOutcome());

    for (const OrraVariableStrand role : {OrraVariableStrand::quantOutcome, OrraVariableStrand::demographic}) {
        SCOPED_TRACE(label(role));
        state->setStrand(role, names.id);
        const DataVariable& now = state->dataset().variables.front();
        ASSERT_TRUE(now.numericSummary.has_value());
        EXPECT_DOUBLE_EQ(now.numericSummary->minimum, 1978.1);
        EXPECT_DOUBLE_EQ(now.numericSummary->maximum, 1978.8);
        EXPECT_TRUE(says(vantrel::RowNames::noteTailGivenRole("Column 1", label(role))));
        EXPECT_FALSE(says(offered));
        const auto dataQuality = dataQualityNames();
        EXPECT_EQ(std::count(dataQuality.begin(), dataQuality.end(), "Column 1"), 1);
    }
    state->setStrand(OrraVariableStrand::quantOutcome, names.id);
    EXPECT_TRUE(offeredAsOutcome());

    state->applyInferredStrands();
    EXPECT_EQ(state->dataset().variables.front().assignedType, VariableKind::administrative);
    EXPECT_TRUE(says(offered));
    EXPECT_EQ(notes(), state->dataset().importMetadata.notes);
}

} // namespace
} // namespace row_names_state_tests
