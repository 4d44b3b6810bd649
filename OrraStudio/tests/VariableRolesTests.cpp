#include "OrraStudio/state/VariableRoles.hpp"

#include "VantrelCore/support/UUID.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orra {
namespace variable_roles_tests {

namespace {

using ::testing::ElementsAre;
using vantrel::DataVariable;
using vantrel::ImportedDataset;
using vantrel::VariableKind;
using namespace VariableRoles;

DataVariable variable(std::string name, VariableKind inferred, VariableKind assigned, bool numeric,
                      bool reliability = false, bool descriptives = true) {
    DataVariable v = DataVariable::make({.id = vantrel::UUID::random(), .name = std::move(name), .inferredType = inferred});
    v.assignedType = assigned;
    if (numeric) {
        v.numericSummary = vantrel::NumericSummary{1, 5, 3};
        v.nonMissingCount = v.numberLikeCount = 10;
    }
    v.includeInReliability = reliability;
    v.includeInDescriptives = descriptives;
    return v;
}

struct Fields {
    VariableKind assigned;
    bool reliability;
    bool descriptives;
    bool operator==(const Fields&) const = default;
};

std::vector<Fields> fields(const std::vector<DataVariable>& variables) {
    std::vector<Fields> result;
    for (const auto& v : variables) result.push_back({v.assignedType, v.includeInReliability, v.includeInDescriptives});
    return result;
}

// One variable per interesting shape: inferred kind, current assigned kind,
// numeric summary, and flags that disagree with the role table.
std::vector<DataVariable> mixedVariables() {
    using K = VariableKind;
    return {
        variable("statusNum", K::status, K::status, true, false, false),
        variable("statusText", K::status, K::status, false, true, true),
        variable("test", K::testItem, K::rubricItem, true, false, false),
        variable("outcome", K::outcome, K::outcome, true, true, false),
        variable("group", K::grouping, K::grouping, false, true, true),
        variable("comment", K::textResponse, K::textResponse, false, false, true),
        variable("commentNowOutcome", K::textResponse, K::outcome, true),
        variable("id", K::administrative, K::administrative, true),
        variable("dropped", K::exclude, K::exclude, false),
        variable("droppedNumbers", K::status, K::exclude, true),
        variable("commentNowId", K::textResponse, K::administrative, false),
    };
}

TEST(VariableRoleRules, BulkRulesRewriteEveryVariableFromTheRoleTable) {
    using K = VariableKind;
    const Fields outcome{K::outcome, false, true}, item{K::psychometricItem, true, true}, text{K::textResponse, false, false},
        background{K::demographicBackground, false, false}, admin{K::administrative, false, false},
        excluded{K::exclude, false, false};

    struct Case {
        const char* name;
        StrandRule rule;
        std::vector<Fields> expected;
    };
    const Case cases[] = {
        {"inferred", inferredRule,
         {item, background, item, outcome, background, text, text, admin, excluded, item, text}},
        {"text variables to exclude", textVariablesRule(OrraVariableStrand::exclude),
         {background, background, item, outcome, background, excluded, excluded, admin, excluded, excluded, excluded}},
        // An identifier stays one, its numbers labels; an excluded column of numbers is taken.
        {"numeric variables to outcome", numericVariablesRule(OrraVariableStrand::quantOutcome),
         {outcome, background, outcome, outcome, background, text, outcome, admin, excluded, outcome, admin}},
    };
    for (const Case& c : cases) {
        std::vector<DataVariable> variables = mixedVariables();
        applyStrandRule(variables, c.rule);
        EXPECT_EQ(fields(variables), c.expected) << c.name;
        for (std::size_t i = 0; i < variables.size(); ++i)
            EXPECT_EQ(variables[i].inferredType, mixedVariables()[i].inferredType) << c.name << ": inferred kind kept";
    }
}

TEST(VariableRoleRules, SummaryCountsByAssignedKind) {
    using K = VariableKind;
    std::vector<DataVariable> variables;
    for (K kind : vantrel::allCases<K>()) variables.push_back(variable("v", kind, kind, false));
    variables.push_back(variable("t2", K::textResponse, K::textResponse, false));

    EXPECT_EQ(roleSummary(variables), (RoleCounts{.quant = 4, .text = 2, .grouping = 3, .identifier = 1,
                                                           .excluded = 1, .total = 11}));
    EXPECT_EQ(qualVariableCount(variables), 2);
    EXPECT_EQ(roleSummary({}), RoleCounts{});
    EXPECT_EQ(qualVariableCount({}), 0);
}

TEST(VariableSampleValue, FirstCharactersCountsGraphemeClusters) {
    const std::string combining = "e\xCC\x81";              // e + COMBINING ACUTE: one character
    const std::string flag = "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA"; // regional indicators D E: one flag
    const std::string family = "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7"; // woman ZWJ girl

    std::string many;
    for (int i = 0; i < 60; ++i) many += combining;
    std::string expected;
    for (int i = 0; i < 48; ++i) expected += combining;
    EXPECT_EQ(firstCharacters(many, 48), expected);

    std::string flags;
    for (int i = 0; i < 3; ++i) flags += flag;
    EXPECT_EQ(firstCharacters(flags, 2), flag + flag);
    EXPECT_EQ(firstCharacters("ab" + family + "c", 3), "ab" + family);
    EXPECT_EQ(firstCharacters("short", 48), "short");
    EXPECT_EQ(firstCharacters("abc", 0), "");
}

TEST(VariableSampleValue, SkipsBlankAndMissingCellsAndCuts) {
    const std::string sixty(60, 'x');
    std::string accents, accents48; // "é" is two bytes: the cut counts characters
    for (int i = 0; i < 60; ++i) accents += "\xC3\xA9";
    for (int i = 0; i < 48; ++i) accents48 += "\xC3\xA9";
    struct Case {
        const char* name;
        std::vector<std::string> column;
        std::string expected;
    };
    const Case cases[] = {
        {"markers in any case and spacing", {"", "   ", "\n", "NA", " n/a ", "N/A", "  yes  ", "no"}, "yes"},
        {"cut to 48 characters", {"na", sixty}, std::string(48, 'x')},
        {"cut of a trimmed non-ASCII cell", {" " + accents + " "}, accents48},
        {"nothing usable", {"", " NA ", "null"}, "\u2014"},
        {"no rows", {}, "\u2014"},
    };
    for (const Case& c : cases) {
        ImportedDataset dataset;
        dataset.headers = {"first", "col"};
        DataVariable col = variable("col", VariableKind::textResponse, VariableKind::textResponse, false);
        dataset.variables = {variable("first", VariableKind::status, VariableKind::status, false), col};
        for (const auto& cell : c.column) dataset.rows.push_back({"ignored", cell});
        EXPECT_EQ(sampleValues(dataset).at(1), c.expected) << c.name;
    }

    // Rows shorter than the column.
    ImportedDataset dataset;
    dataset.headers = {"dup", "dup"};
    dataset.rows = {{}, {"", "second"}, {"first", "second"}};
    EXPECT_EQ(sampleValues(dataset), (std::vector<std::string>{"first", "second"}));
}

TEST(VariableMissingSummary, CoversOnlyAnalysedNumericVariables) {
    using K = VariableKind;
    ImportedDataset dataset;
    dataset.headers = {"id", "q1", "comment", "q2", "dropped"};
    dataset.variables = {variable("id", K::administrative, K::administrative, true),
                         variable("q1", K::psychometricItem, K::psychometricItem, true),
                         variable("comment", K::textResponse, K::textResponse, false),
                         variable("q2", K::outcome, K::outcome, true),
                         variable("dropped", K::exclude, K::exclude, true)};
    dataset.rows = {{"1", "3", "ok", "NA", ""}, {"2", "", "fine", "4", ""}, {"", "2", "", "5", ""}, {"4", "1"}};

    const vantrel::MissingDataSummary summary = missingSummary(dataset, missingSummaryNames(dataset));
    EXPECT_EQ(summary.nRows, 4);
    EXPECT_EQ(summary.nVariables, 2);
    EXPECT_EQ(summary.totalCells, 8);
    EXPECT_EQ(summary.missingCells, 3); // q1 row 2; q2 rows 1 and 4
    EXPECT_EQ(summary.completeCases, 1);
    ASSERT_EQ(summary.perVariable.size(), 2u);
    EXPECT_EQ(summary.perVariable[0].name, "q1");
    EXPECT_EQ(summary.perVariable[0].missingCount, 1);
    EXPECT_EQ(summary.perVariable[1].name, "q2");
    EXPECT_EQ(summary.perVariable[1].missingCount, 2);

    EXPECT_EQ(missingSummary(ImportedDataset{}, {}), vantrel::MissingDataSummary{});
}

TEST(ImportTexts, StatusMessageAndProjectLocation) {
    EXPECT_EQ(importedStatusMessage("survey.csv", 1234, 7), "Imported survey.csv: 1234 rows, 7 variables.");
    EXPECT_EQ(importedStatusMessage("one.csv", 1, 1), "Imported one.csv: 1 row, 1 variable.");
    EXPECT_EQ(importedStatusMessage("empty.csv", 0, 0), "Imported empty.csv: 0 rows, 0 variables.");

    struct Case {
        const char* chosen;
        const char* location;
        const char* title;
    };
    const Case cases[] = {
        {"/tmp/Study.vorra", "/tmp/Study.vorra", "Study"},
        {"/tmp/Study.VORRA", "/tmp/Study.VORRA", "Study"},
        {"/tmp/Study", "/tmp/Study.vorra", "Study"},
        {"/tmp/Study.txt", "/tmp/Study.txt.vorra", "Study.txt"},
        {"/tmp/My study 2.vorra/", "/tmp/My study 2.vorra", "My study 2"},
    };
    for (const Case& c : cases) {
        const std::filesystem::path location = projectLocationForImport(c.chosen);
        EXPECT_EQ(location, std::filesystem::path(c.location)) << c.chosen;
        EXPECT_EQ(projectTitleForLocation(location), c.title) << c.chosen;
    }
}

} // namespace
}  // namespace variable_roles_tests
} // namespace orra
