// The dataset record: variable kinds, missing-value markers, variables and the
// column accessors.

#include "VantrelCore/dataset/DataVariable.hpp"
#include "VantrelCore/dataset/ImportedDataset.hpp"
#include "VantrelCore/dataset/MissingValue.hpp"
#include "VantrelCore/dataset/VariableKind.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace vantrel {
namespace dataset_record_tests {

namespace {

// ---- VariableKind ------------------------------------------------------------

TEST(DatasetRecordVariableKind, RawValuesDisplayNamesAndOrder) {
    struct Case {
        VariableKind kind;
        const char* raw;
        const char* display;
    };
    using enum VariableKind;
    const Case cases[] = {
        {demographicBackground, "demographic_background", "Demographic/background"},
        {status, "status", "Status"},
        {psychometricItem, "psychometric_item", "Psychometric item"},
        {testItem, "test_item", "Test item"},
        {rubricItem, "rubric_item", "Rubric item"},
        {outcome, "outcome", "Outcome"},
        {grouping, "grouping", "Grouping"},
        {textResponse, "text_response", "Text response"},
        {administrative, "administrative", "Administrative"},
        {exclude, "exclude", "Ignore"},
    };
    auto all = allCases<VariableKind>();
    ASSERT_EQ(all.size(), std::size(cases));
    for (std::size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(cases[i].raw);
        EXPECT_EQ(all[i], cases[i].kind);
        EXPECT_EQ(rawValue(cases[i].kind), cases[i].raw);
        EXPECT_EQ(displayName(cases[i].kind), cases[i].display);
        EXPECT_EQ(fromRawValue<VariableKind>(cases[i].raw), cases[i].kind);
    }
    for (const char* unknown : {"item", "", "Status", "exclude ", "Ignore"})
        EXPECT_EQ(fromRawValue<VariableKind>(unknown), std::nullopt) << unknown;
}

TEST(DatasetRecordVariableKind, DerivedFlags) {
    struct Case {
        VariableKind kind;
        bool reliability, descriptives, ignored, dependent, grouping;
    };
    using enum VariableKind;
    const Case cases[] = {
        {demographicBackground, false, true, false, false, true},
        {status, false, true, false, true, true},
        {psychometricItem, true, true, false, true, true},
        {testItem, true, true, false, true, true},
        {rubricItem, true, true, false, true, true},
        {outcome, false, true, false, true, false},
        {grouping, false, true, false, false, true},
        {textResponse, false, true, false, false, false},
        {administrative, false, false, true, false, false},
        {exclude, false, false, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.kind)));
        EXPECT_EQ(isReliabilityEligible(c.kind), c.reliability);
        EXPECT_EQ(includedInDescriptivesByDefault(c.kind), c.descriptives);
        EXPECT_EQ(isIgnoredForAnalysis(c.kind), c.ignored);
        EXPECT_EQ(canServeAsDependentVariable(c.kind), c.dependent);
        EXPECT_EQ(canServeAsIndependentGroupingVariable(c.kind), c.grouping);
    }
}

// ---- MissingValue --------------------------------------------------------------

struct MissingCase {
    const char* cell;
    bool missing;
    std::optional<std::string> normalized;
    std::optional<std::string> display;
};

const MissingCase kMissingCases[] = {
    {"", true, "", "(blank)"},
    {"   ", true, "", "(blank)"},
    {"\t", true, "", "(blank)"},
    {"\r\n", true, "", "(blank)"},
    {"\u00A0\u3000", true, "", "(blank)"}, // Unicode white space counts as blank
    {"NA", true, "na", "na"},
    {" N/A ", true, "n/a", "n/a"},
    {"NULL", true, "null", "null"},
    {"NaN", true, "nan", "nan"},
    {"#N/A", true, "#n/a", "#n/a"},
    {" Not Applicable ", true, "not applicable", "not applicable"},
    {"\u2028no response\u0085", true, "no response", "no response"},
    {"--", true, "--", "--"},
    {" Blank ", true, "blank", "blank"},
    {"MISSING", true, "missing", "missing"},
    {"Nil", true, "nil", "nil"},
    {"N.A.", true, "n.a.", "n.a."},
    {".", true, ".", "."},
    {"n a", false, std::nullopt, std::nullopt},
    {"N.A", false, std::nullopt, std::nullopt},
    {"-1", false, std::nullopt, std::nullopt},
    {"0", false, std::nullopt, std::nullopt},
    {"none", false, std::nullopt, std::nullopt},
    {"?", false, std::nullopt, std::nullopt},
    {"x", false, std::nullopt, std::nullopt},
    {"-nan", false, std::nullopt, std::nullopt},
    {"not applicable, really", false, std::nullopt, std::nullopt},
    {"NA\u0301", false, std::nullopt, std::nullopt}, // a combining mark makes it another text
};

void expectMissingTable() {
    for (const auto& c : kMissingCases) {
        SCOPED_TRACE(std::string("cell '") + c.cell + "'");
        EXPECT_EQ(MissingValue::isMissing(c.cell), c.missing);
        EXPECT_EQ(MissingValue::normalizedMarker(c.cell), c.normalized);
        EXPECT_EQ(MissingValue::displayMarker(c.cell), c.display);
    }
}

TEST(DatasetRecordMissingValue, MarkerTable) { expectMissingTable(); }

TEST(DatasetRecordMissingValue, SameUnderGermanLocale) {
    const char* previous = std::setlocale(LC_ALL, nullptr);
    std::string saved = previous ? previous : "C";
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "the de_DE.UTF-8 locale must be installed";
    expectMissingTable();
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(DatasetRecordMissingValue, KnownMarkersAndDisplayOrder) {
    EXPECT_EQ(MissingValue::knownMarkers().size(), 17u);
    const std::vector<std::string> expected = {
        "#n/a", "(blank)", "-",           "--",           ".",              "blank",         "missing",
        "n.a.", "n/a",     "na",          "nan",          "nil",            "no response",   "not answered",
        "not applicable",  "not available", "null"};
    EXPECT_EQ(MissingValue::displayMarkers(), expected);
}

// ---- DataVariable ----------------------------------------------------------------

TEST(DatasetRecordDataVariable, MakeDerivesAbsentFlags) {
    struct Case {
        const char* what;
        VariableKind inferred;
        std::optional<VariableKind> assigned;
        std::optional<bool> reliability;
        std::optional<bool> descriptives;
        VariableKind expectedAssigned;
        bool expectedReliability;
        bool expectedDescriptives;
    };
    using enum VariableKind;
    const Case cases[] = {
        {"outcome cannot be a reliability item", outcome, std::nullopt, true, std::nullopt, outcome, false, true},
        {"test item defaults", testItem, std::nullopt, std::nullopt, std::nullopt, testItem, true, true},
        {"administrative is left out of descriptives", administrative, std::nullopt, std::nullopt, std::nullopt,
         administrative, false, false},
        {"exclude is left out of descriptives", exclude, std::nullopt, std::nullopt, std::nullopt, exclude, false,
         false},
        {"given flags are kept", psychometricItem, std::nullopt, false, false, psychometricItem, false, false},
        {"assigned kind rules the flags", status, rubricItem, std::nullopt, std::nullopt, rubricItem, true, true},
        {"given descriptives flag overrides the default", administrative, std::nullopt, std::nullopt, true,
         administrative, false, true},
        {"eligibility follows the assigned kind, not the inferred", psychometricItem, grouping, true, std::nullopt,
         grouping, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DataVariable::Fields fields;
        fields.name = "v";
        fields.inferredType = c.inferred;
        fields.assignedType = c.assigned;
        fields.includeInReliability = c.reliability;
        fields.includeInDescriptives = c.descriptives;
        DataVariable v = DataVariable::make(fields);
        EXPECT_EQ(v.inferredType, c.inferred);
        EXPECT_EQ(v.assignedType, c.expectedAssigned);
        EXPECT_EQ(v.includeInReliability, c.expectedReliability);
        EXPECT_EQ(v.includeInDescriptives, c.expectedDescriptives);
    }
}

TEST(DatasetRecordDataVariable, AssignTypeResetsBothFlags) {
    DataVariable::Fields fields;
    fields.inferredType = VariableKind::psychometricItem;
    fields.includeInReliability = false;
    fields.includeInDescriptives = false;
    DataVariable v = DataVariable::make(fields);
    v.assignType(VariableKind::testItem);
    EXPECT_EQ(v.assignedType, VariableKind::testItem);
    EXPECT_TRUE(v.includeInReliability);
    EXPECT_TRUE(v.includeInDescriptives);
    v.assignType(VariableKind::exclude);
    EXPECT_FALSE(v.includeInReliability);
    EXPECT_FALSE(v.includeInDescriptives);
    EXPECT_EQ(v.inferredType, VariableKind::psychometricItem);
}

TEST(DatasetRecordDataVariable, MaximumGroupingLevelCount) {
    const std::pair<std::int64_t, std::int64_t> cases[] = {{0, 12},   {23, 12}, {24, 12}, {25, 12},
                                                           {59, 29},  {60, 30}, {1000, 30}};
    for (auto [rows, expected] : cases)
        EXPECT_EQ(DataVariable::maximumGroupingLevelCount(rows), expected) << rows << " rows";
}

TEST(DatasetRecordDataVariable, SelectionCandidates) {
    auto variable = [](VariableKind kind, std::int64_t present, std::int64_t unique, bool numeric) {
        DataVariable::Fields f;
        f.inferredType = kind;
        f.nonMissingCount = present;
        f.uniqueCount = unique;
        if (numeric) {
            f.numericSummary = NumericSummary{1, 5, 3};
            f.numberLikeCount = present;
        }
        return DataVariable::make(f);
    };
    using enum VariableKind;
    // Outcome: a number column, at least one cell, a dependent kind.
    EXPECT_TRUE(variable(outcome, 10, 5, true).isOutcomeSelectionCandidate());
    EXPECT_FALSE(variable(outcome, 10, 5, false).isOutcomeSelectionCandidate());
    DataVariable oneNumber = variable(outcome, 10, 5, true); // one "3" among nine texts
    oneNumber.numberLikeCount = 1;
    EXPECT_FALSE(oneNumber.isOutcomeSelectionCandidate());
    EXPECT_FALSE(variable(outcome, 0, 0, true).isOutcomeSelectionCandidate());
    EXPECT_FALSE(variable(grouping, 10, 5, true).isOutcomeSelectionCandidate());

    // Grouping: 2 .. maximumGroupingLevelCount distinct values.
    EXPECT_TRUE(variable(grouping, 10, 2, false).isGroupingSelectionCandidate(10));
    EXPECT_FALSE(variable(grouping, 10, 1, false).isGroupingSelectionCandidate(10));
    EXPECT_TRUE(variable(grouping, 10, 12, false).isGroupingSelectionCandidate(10));
    EXPECT_FALSE(variable(grouping, 10, 13, false).isGroupingSelectionCandidate(10));
    EXPECT_TRUE(variable(status, 60, 30, true).isGroupingSelectionCandidate(60));
    EXPECT_FALSE(variable(status, 60, 31, true).isGroupingSelectionCandidate(60));
    EXPECT_FALSE(variable(outcome, 10, 3, true).isGroupingSelectionCandidate(10));
    EXPECT_FALSE(variable(grouping, 0, 2, false).isGroupingSelectionCandidate(10));
}

TEST(DatasetRecordDataVariable, ScaleRangeDisplayText) {
    struct Case {
        std::optional<double> minimum, maximum;
        const char* text;
    };
    const Case cases[] = {
        {1, 7, "1-7"},           {1, 5, "1-5"},         {std::nullopt, 10, "up to 10"}, {0, std::nullopt, "0+"},
        {std::nullopt, std::nullopt, "Not set"},        {0.5, 4.5, "0.50-4.50"},       {-2, 2.25, "-2-2.25"},
    };
    for (const auto& c : cases) EXPECT_EQ((ScaleRange{c.minimum, c.maximum}.displayText()), c.text);
}

// ---- ImportedDataset accessors ------------------------------------------------------

TEST(DatasetRecordImportedDataset, ValuesTakeTheFirstMatchingHeaderAndPadShortRows) {
    ImportedDataset d;
    d.headers = {"a", "b", "a"};
    d.rows = {{"1", "2", "3"}};
    EXPECT_EQ(d.values("a"), (std::vector<std::string>{"1"}));
    EXPECT_TRUE(d.values("c").empty());

    ImportedDataset shortRows;
    shortRows.headers = {"x", "y"};
    shortRows.rows = {{"1"}, {"2", " 3 "}};
    EXPECT_EQ(shortRows.values("y"), (std::vector<std::string>{"", " 3 "}));
    EXPECT_EQ(shortRows.numericValues("y"), (std::vector<std::optional<double>>{std::nullopt, 3.0}));
    EXPECT_EQ(shortRows.rowCount(), 2u);
    EXPECT_EQ(shortRows.columnCount(), 2u);

    ImportedDataset noRows;
    noRows.headers = {"x"};
    EXPECT_TRUE(noRows.values("x").empty());
    EXPECT_TRUE(noRows.numericValues("x").empty());
}

TEST(DatasetRecordImportedDataset, HeaderLookupIsCanonical) {
    ImportedDataset d;
    d.headers = {"caf\u00E9"};
    d.rows = {{"1"}};
    EXPECT_EQ(d.values("cafe\u0301"), (std::vector<std::string>{"1"}));
    EXPECT_TRUE(d.values("Caf\u00E9").empty()); // case still matters
}

void expectNumericCellTable() {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* cell;
        std::optional<double> value;
    };
    const Case cases[] = {
        {" 4 ", 4.0},      {"+4", 4.0},           {"4.0", 4.0},        {"4e0", 4.0},
        {"0x4", 4.0},      {".5", 0.5},           {"5.", 5.0},         {"0x1A", 26.0},
        {"0x1.8p1", 3.0},  {"2.5E-2", 0.025},     {"inf", inf},        {"-INF", -inf},
        {"Infinity", inf}, {"1e999", inf},        {"\u00A04\u2028", 4.0},
        {"4,0", std::nullopt},    {"4%", std::nullopt},     {"1 000", std::nullopt}, {"1,000", std::nullopt},
        {"NaN", std::nullopt},    {"-nan", std::nullopt},   {"nan(1)", std::nullopt}, {"four", std::nullopt},
        {"", std::nullopt},       {"N/A", std::nullopt},    {"5 kg", std::nullopt},   {"0x", std::nullopt},
        {"-", std::nullopt},      {".", std::nullopt},
    };
    ImportedDataset d;
    d.headers = {"v"};
    for (const auto& c : cases) d.rows.push_back({c.cell});
    auto numbers = d.numericValues("v");
    ASSERT_EQ(numbers.size(), std::size(cases));
    for (std::size_t i = 0; i < numbers.size(); ++i)
        EXPECT_EQ(numbers[i], cases[i].value) << "cell '" << cases[i].cell << "'";
}

TEST(DatasetRecordImportedDataset, NumericCellTable) { expectNumericCellTable(); }

TEST(DatasetRecordImportedDataset, NumericCellTableUnderGermanLocale) {
    const char* previous = std::setlocale(LC_ALL, nullptr);
    std::string saved = previous ? previous : "C";
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "the de_DE.UTF-8 locale must be installed";
    expectNumericCellTable(); // "4,0" stays text and ".5" a number, whatever the process locale
    std::setlocale(LC_ALL, saved.c_str());
}

} // namespace
}  // namespace dataset_record_tests
} // namespace vantrel
