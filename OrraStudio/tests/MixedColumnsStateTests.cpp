// Columns whose cells are mixed, read by the one rule that makes a column a
// column of numbers, on every list the workspace offers them: the pickers,
// the reliability candidates, Data Quality's columns, the bulk role action
// and the coding screen's fields, whatever strand the researcher gives them.

#include "StateTestSupport.hpp"

#include "VantrelCore/import/CSVImporter.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace mixed_columns_state_tests {
using namespace orra;
using namespace orra::testing;
using vantrel::DataVariable;
using vantrel::VariableKind;

namespace {

// Every role's column, mixed one way or the other: an identifier, texts with a
// number (gender, condition, comments) and numbers with texts (two items, a score).
const char* const kSurvey = "participant_id,gender,condition,comments,q1,q2,total_score\n"
                            "P01,female,control,fine,4,3,18\n"
                            "P02,2,mindfulness,10,5,refused,21\n"
                            "P03,male,1,good,3,4,refused\n"
                            "P04,female,control,so so,refused,2,15\n"
                            "P05,male,mindfulness,great,4,4,19\n"
                            "P06,non-binary,control,too short,2,3,refused\n"
                            "P07,female,mindfulness,helpful,5,5,23\n"
                            "P08,male,control,ok,3,3,16\n";
const std::vector<std::string> kNumbers = {"q1", "q2", "total_score"};

bool isNumbers(const std::string& name) { return std::find(kNumbers.begin(), kNumbers.end(), name) != kNumbers.end(); }

bool lists(const std::vector<DataVariable>& variables, const std::string& name) {
    return std::any_of(variables.begin(), variables.end(), [&](const DataVariable& v) { return v.name == name; });
}

class MixedColumnsStateTest : public OpenStudyTest {};

// Each column under each strand (the Data Map's own list): the cells decide
// whether it is a column of numbers, the strand only whether figures are drawn.
TEST_F(MixedColumnsStateTest, EveryStrandKeepsAColumnOnTheListsItsCellsCallFor) {
    openStudy(vantrel::CSVImporter::importCSV("survey.csv", kSurvey));
    const std::vector<DataVariable> columns = state->dataset().variables;
    for (const DataVariable& column : columns) {
        for (const OrraVariableStrand strand : vantrel::allCases<OrraVariableStrand>()) {
            SCOPED_TRACE(column.name + " as " + std::string(label(strand)));
            state->setStrand(strand, column.id);
            const bool figures = strand != OrraVariableStrand::identifier && strand != OrraVariableStrand::exclude;
            const bool quant = strand == OrraVariableStrand::quantItem || strand == OrraVariableStrand::quantOutcome;
            const bool numbers = isNumbers(column.name) && figures;
            EXPECT_EQ(lists(state->numericVariables(), column.name), numbers);
            EXPECT_EQ(lists(state->descriptiveNumericVariables(), column.name), numbers && quant);
            EXPECT_EQ(lists(state->outcomeVariables(), column.name), numbers && quant);
            EXPECT_EQ(lists(state->reliabilityCandidates(), column.name),
                      numbers || strand == OrraVariableStrand::quantItem);
            const auto summary = state->missingSummary();
            ASSERT_TRUE(summary);
            const bool counted = std::any_of(summary->perVariable.begin(), summary->perVariable.end(),
                                             [&](const auto& variable) { return variable.name == column.name; });
            EXPECT_EQ(counted, numbers) << "Data Quality";
        }
        state->applyInferredStrands();
    }
}

// "Numeric → Quant items" makes items of the columns of numbers only: the
// comments with one "10", the genders with one "2", stay what they were.
TEST_F(MixedColumnsStateTest, TheBulkNumericActionTakesTheColumnsOfNumbersOnly) {
    openStudy(vantrel::CSVImporter::importCSV("survey.csv", kSurvey));
    state->applyStrandToNumericVariables(OrraVariableStrand::quantItem);
    for (const DataVariable& variable : state->dataset().variables) {
        SCOPED_TRACE(variable.name);
        EXPECT_EQ(variable.assignedType == VariableKind::psychometricItem, isNumbers(variable.name));
    }
    EXPECT_TRUE(lists(state->qualTextVariables(), "comments"));
    EXPECT_EQ(state->qualWorkspaceStorage().selectedVariableName, "comments");
}

// A write.csv2 file: the weights written with decimal commas are a column of
// numbers (one no figure reads, so on no list of numbers either), never an
// open answer, so the coding screen opens on the comments.
// A project stored before, whose weights were given the text role, opens on
// the comments too.
TEST_F(MixedColumnsStateTest, TheCodingScreenOpensOnAColumnOfText) {
    const std::string csv2 = "\"\";\"gewicht\";\"kommentar\"\n\"1\";1,0082;\"gut\"\n\"2\";2,5;\"zu kurz\"\n"
                             "\"3\";0,75;\"hilfreich\"\n\"4\";1,25;\"sehr gut\"\n\"5\";3,125;\"zu lang\"\n"
                             "\"6\";2,75;\"gut\"\n\"7\";1,5;\"schwierig\"\n\"8\";0,5;\"klar\"\n";
    vantrel::ImportedDataset dataset = vantrel::CSVImporter::importCSV("write-csv2.csv", csv2);
    openStudy(dataset);
    EXPECT_EQ(state->qualWorkspaceStorage().selectedVariableName, "kommentar");
    EXPECT_FALSE(lists(state->qualTextVariables(), "gewicht"));
    EXPECT_FALSE(lists(state->numericVariables(), "gewicht"));
    EXPECT_TRUE(state->dataset().variables[1].isUnreadNumberColumn());

    dataset.variables[1].inferredType = VariableKind::textResponse;
    dataset.variables[1].assignType(VariableKind::textResponse);
    const auto stored = makePackage("Stored", "Stored");
    OrraProjectDatasetStore::save(dataset, stored);
    auto earlier = makeState();
    earlier->openProject(stored);
    EXPECT_TRUE(lists(earlier->qualTextVariables(), "gewicht"));
    EXPECT_EQ(earlier->qualWorkspaceStorage().selectedVariableName, "kommentar");
}

// A joint display names its outcome by name, and a stored one keeps naming
// it: built or built again on a column no figure reads (its decimals written
// with commas), it has no row of figures from the column's whole numbers, as
// for a column that is gone, and no screen's list offers the column.
TEST_F(MixedColumnsStateTest, AJointDisplayOfAColumnNoFigureReadsShowsNoFigure) {
    const vantrel::ImportedDataset dataset = vantrel::CSVImporter::importCSV(
        "write-csv2.csv", "gruppe;gewicht\nA;61,5\nA;72\nB;80,5\nB;58\nA;66\nB;70\nA;64,5\nB;59\n");
    // A display stored with rows of the whole numbers, as an earlier version built them.
    package = makePackage("Study", "Study");
    OrraProjectDatasetStore::save(dataset, package);
    OrraIntegrationWorkspace workspace = OrraIntegrationWorkspace::makeDefault();
    OrraJointDisplay earlier;
    earlier.id = vantrel::UUID::random();
    earlier.title = "Gewicht";
    earlier.groupVariableName = "gruppe";
    earlier.outcomeVariableName = "gewicht";
    OrraJointDisplayRow row;
    row.groupLabel = "A";
    row.quantMean = 69.0;
    row.quantN = 2;
    earlier.rows = {row};
    workspace.jointDisplays = {earlier};
    OrraIntegrationWorkspaceStore::save(workspace, package);
    state = makeState();
    state->openProject(package);

    ASSERT_TRUE(state->dataset().variables[1].isUnreadNumberColumn());
    EXPECT_FALSE(lists(state->outcomeVariables(), "gewicht"));
    state->regenerateJointDisplay(earlier.id);
    ASSERT_EQ(state->integrationWorkspaceStorage().jointDisplays.size(), 1u);
    EXPECT_TRUE(state->integrationWorkspaceStorage().jointDisplays.front().rows.empty());
    state->buildJointDisplay("Gewicht", "gruppe", "gewicht", {});
    ASSERT_EQ(state->integrationWorkspaceStorage().jointDisplays.size(), 2u);
    for (const OrraJointDisplay& display : state->integrationWorkspaceStorage().jointDisplays)
        EXPECT_TRUE(display.rows.empty()) << display.title;
}

} // namespace
} // namespace mixed_columns_state_tests
