// The rows' names through the workspace: every file of the engine's
// row-name table (VantrelCore/tests/data/row-names, R's and pandas' readings
// frozen by its make_fixtures scripts) opened in a project and taken through
// every bulk role action of the Data Map, ending in the report: the
// identifier stays one, Data Quality counts R's variables, and no default
// selection or report line describes the rows' names. The researcher can
// still give them another role, and the import note then says so.

#include "StateTestSupport.hpp"

#include "OrraStudio/state/NumberColumnReaders.hpp"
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
#include <random>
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
        // R's numbers, less the ids the frame holds as data: Data Quality's
        // variables, or the columns it names as numbers no figure reads
        // (written with decimal commas).
        const auto ids = entry["ids"].get<std::vector<std::string>>();
        std::vector<std::string> numbers, unread;
        for (std::string name : entry["r"]["numeric"].get<std::vector<std::string>>()) {
            if (std::find(ids.begin(), ids.end(), name) != ids.end()) continue;
            if (name.empty()) name = "Column " + std::to_string(k + 1);
            const auto column = state->dataset().columnIndex(name);
            ASSERT_TRUE(column.has_value()) << name;
            (state->dataset().variables[*column].numbersUnread ? unread : numbers).push_back(name);
        }
        const auto unreadNames = [&] {
            std::vector<std::string> names;
            for (const DataVariable* variable : unreadColumns(NumberColumnReader::dataQuality, state->dataset()))
                names.push_back(variable->name);
            return names;
        };
        for (const Action& action : kActions) {
            SCOPED_TRACE(action.what);
            action.run(*state);
            for (std::size_t i = 0; i < k; ++i) {
                const DataVariable& names = state->dataset().variables[i];
                EXPECT_EQ(names.assignedType, VariableKind::administrative) << names.name;
                EXPECT_EQ(linesAbout(names.name), std::vector<std::string>{});
            }
            EXPECT_EQ(dataQualityNames(), numbers);
            EXPECT_EQ(unreadNames(), unread);
        }
        // The exported report states nothing of them either.
        const auto exported = root / ("report " + std::to_string(opened) + ".txt");
        state->exportReport(exported);
        state->flushAreaWrites();
        const std::string report = vantrel::Files::readAll(exported);
        EXPECT_NE(report.find("QUANTITATIVE RESULTS"), std::string::npos);
        for (std::size_t i = 0; i < k; ++i) {
            const std::string& name = state->dataset().variables[i].name;
            EXPECT_EQ(report.find("\n  " + name + ": "), std::string::npos) << report;
            EXPECT_EQ(report.find(" by " + name + ": "), std::string::npos) << report;
            EXPECT_EQ(report.find("\n  " + name + " by "), std::string::npos) << report;
        }
    }
}

// Seeded sequences of ordinary work on files of the table: bulk actions and
// roles picked by hand, at random. A bulk action never takes the rows' names
// out of the identifier role; while they are the identifier no figure, list
// or report line reads them and the note says they are offered to no
// analysis; once the researcher gives them a role that takes figures, Data
// Quality reads them and the note names that role.
TEST_F(RowNamesStateTest, SequencesOfOrdinaryWorkKeepTheNoteTrueToTheRole) {
    const char* const files[] = {"r-write-csv-bootstrap.csv", "pandas-concat-to-csv-semicolon.csv",
                                 "pandas-rewrites-r-bootstrap.xlsx", "pandas-filter-to-stata.dta"};
    std::mt19937 random(124);
    int opened = 0;
    for (const char* file : files) {
        SCOPED_TRACE(file);
        const auto url = makePackage("Walk " + std::to_string(++opened), "Walk");
        OrraProjectDatasetStore::save(
            vantrel::SpreadsheetImporter::importData(engineTestData() / "row-names" / file), url);
        state = makeState();
        state->openProject(url);
        const DataVariable names = state->dataset().variables.front();
        ASSERT_EQ(names.assignedType, VariableKind::administrative);
        const auto roles = vantrel::allCases<OrraVariableStrand>();
        for (int step = 0; step < 40; ++step) {
            const bool identifierBefore =
                state->dataset().variables.front().assignedType == VariableKind::administrative;
            std::string did;
            const int action = std::uniform_int_distribution<int>(0, 4)(random);
            if (action < 3) {
                did = kActions[action + 1].what;
                kActions[action + 1].run(*state);
            } else {
                const auto& variables = state->dataset().variables;
                const DataVariable picked =
                    variables[std::uniform_int_distribution<std::size_t>(0, variables.size() - 1)(random)];
                const OrraVariableStrand role = roles[std::uniform_int_distribution<std::size_t>(0, roles.size() - 1)(random)];
                did = picked.name + " as " + std::string(label(role));
                state->setStrand(role, picked.id);
            }
            SCOPED_TRACE("step " + std::to_string(step) + ": " + did);
            const DataVariable& now = state->dataset().variables.front();
            const bool identifier = now.assignedType == VariableKind::administrative;
            if (identifierBefore && did.find(" as ") == std::string::npos) {
                EXPECT_TRUE(identifier);
            }
            const std::vector<std::string> notes = VariableRoles::importNotes(state->dataset());
            const bool offered = std::any_of(notes.begin(), notes.end(), [&](const std::string& note) {
                return note.ends_with(vantrel::RowNames::noteTail(now.name));
            });
            EXPECT_EQ(offered, identifier);
            const auto read = dataQualityNames();
            const bool figures = !vantrel::isIgnoredForAnalysis(now.assignedType) && now.holdsNumbers();
            EXPECT_EQ(std::count(read.begin(), read.end(), now.name), figures ? 1 : 0);
            if (figures) {
                EXPECT_TRUE(now.numericSummary.has_value());
            }
            if (identifier) {
                EXPECT_EQ(linesAbout(now.name), std::vector<std::string>{});
            }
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

    // Excluded by hand, then taken by "Numeric → Quant items" as every column
    // of numbers that is no identifier: an item summarised like the others.
    state->setStrand(OrraVariableStrand::exclude, names.id);
    state->applyStrandToNumericVariables(OrraVariableStrand::quantItem);
    EXPECT_EQ(state->dataset().variables.front().assignedType, VariableKind::psychometricItem);
    EXPECT_TRUE(state->dataset().variables.front().numericSummary.has_value());
    EXPECT_TRUE(says(vantrel::RowNames::noteTailGivenRole("Column 1", "Quantitative item")));
}

} // namespace
} // namespace row_names_state_tests
