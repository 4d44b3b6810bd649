// Role inference for one column: each rule, its boundaries and its one warning.

#include "VantrelCore/import/VariableClassifier.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace vantrel {
namespace variable_classifier_tests {

namespace {

using Strings = std::vector<std::string>;

// Expected warning texts are compared exactly. kNone, an empty string, means the variable must
// carry no warning at all.
const std::string kExclude = "Ignored fields are excluded until manually assigned another role.";
const std::string kAdministrative = "Administrative fields are excluded from reliability evidence.";
const std::string kTextResponse = "Text response fields are excluded from reliability unless recoded as items.";
const std::string kDemographic = "Background variables are not psychometric items by default.";
const std::string kGrouping = "Grouping/status variables are excluded from reliability unless reclassified.";
const std::string kLikert = "Likert-like numeric range detected; confirm the item belongs to a construct.";
const std::string kCategoryCodes = "Numeric category codes detected; assign Grouping, Outcome, or Item before analysis.";
const std::string kUnnamedNumeric =
    "Numeric field was not named as an outcome or item; assign a research role before analysis.";
const std::string kFreeForm = "Free-form fields are excluded from reliability unless recoded as items.";
const std::string kNone;

// n cells cycling through the whole numbers first, first + 1, ..., last.
Strings wholeNumbers(int first, int last, int n) {
    Strings cells;
    // The values cycle with period last - first + 1. For example, (1, 5, 7) gives 1, 2, 3, 4, 5,
    // 1, 2. This needs last >= first.
    for (int i = 0; i < n; ++i) cells.push_back(std::to_string(first + i % (last - first + 1)));
    return cells;
}

// Each value appears exactly once, so the number of distinct values equals the number of cells.
Strings wholeNumbers(int first, int last) { return wholeNumbers(first, last, last - first + 1); }

// first, first + 0.5, ..., last.
Strings halves(int first, int last) {
    // Yields 2 * (last - first) + 1 cells. For example, halves(1, 3) gives "1", "1.5", "2", "2.5",
    // "3". Only non-negative bounds are used, so the integer division is never applied to a
    // negative number.
    Strings cells;
    for (int twice = 2 * first; twice <= 2 * last; ++twice)
        cells.push_back(twice % 2 ? std::to_string(twice / 2) + ".5" : std::to_string(twice / 2));
    return cells;
}

// n non-numeric cells with exactly k distinct texts (k <= n).
Strings distinctTexts(int k, int n) {
    Strings cells;
    // Texts are "v0" to "v(k-1)" repeated in turn. A k of zero would divide by zero.
    for (int i = 0; i < n; ++i) cells.push_back("v" + std::to_string(i % k));
    return cells;
}

// a is taken by value, so the caller's vector is never changed.
Strings concat(Strings a, const Strings& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::string repeated(const std::string& piece, int times) {
    std::string s;
    for (int i = 0; i < times; ++i) s += piece;
    return s;
}

// Nine of these make 18 code points, so lengths at the long-text limits show whether the
// classifier counts characters, code points or bytes.
const std::string kDecomposedE = "e\u0301"; // one character, two code points, three bytes

// what labels the trace, name and cells are the classifier's input, and kind and warning are the
// expected result.
struct Case {
    std::string what;
    std::string name;
    Strings cells;
    VariableKind kind;
    std::string warning;
};

std::vector<Case> cases() {
    using enum VariableKind;
    // Thirty cells of 1 to 5, six times each. On their own they would be read as a Likert item, so
    // they show a name rule overriding the cell contents.
    const Strings likertCells = wholeNumbers(1, 5, 30);
    // The rules are tried in order and the first match decides. Many cases pair two rules to pin
    // down which one wins, or sit just on either side of a numeric boundary.
    std::vector<Case> list = {
        // Nothing present: r = 0, K = 0, T = 2.
        {"all missing", "field_x", {"", "NA", " ", "null"}, grouping, kNone},

        // Rule 1: ignore words and prefixes win over everything.
        {"ignore prefix", "ignore_me", likertCells, exclude, kExclude},
        {"ignore word", "Skip", likertCells, exclude, kExclude},
        {"ignore before administrative", "skip_id", likertCells, exclude, kExclude},
        {"exclude prefix before outcome", "exclude_total_score", likertCells, exclude, kExclude},
        {"ignore word after a case split", "unusedScore", likertCells, exclude, kExclude},

        // Rule 2: administrative words and id forms.
        {"ends with _id", "participant_id", likertCells, administrative, kAdministrative},
        {"equals id", "ID", likertCells, administrative, kAdministrative},
        {"begins with id_", "id_code", likertCells, administrative, kAdministrative},
        {"id from a case split", "StudentID", likertCells, administrative, kAdministrative},
        {"time before text response", "response_time", distinctTexts(2, 10), administrative, kAdministrative},
        {"name word", "FirstName", distinctTexts(2, 10), administrative, kAdministrative},
        {"id inside a word is no id", "idea", distinctTexts(2, 10), grouping, kNone},

        // Rule 3: text-response words when the column is not one of numbers
        // (more than half of its present cells written as numbers).
        {"text word, short text", "open_response", distinctTexts(2, 10), textResponse, kTextResponse},
        {"text word before demographic", "age_comment", distinctTexts(2, 10), textResponse, kTextResponse},
        {"text word, numeric codes fall through", "Comments", wholeNumbers(1, 3, 30), status, kCategoryCodes},
        {"text word, one number among text", "Comments", concat(distinctTexts(9, 9), {"10"}), textResponse,
         kTextResponse},
        {"text word, numbers with one long text", "notes", concat(wholeNumbers(1, 3, 9), {std::string(500, 'x')}),
         status, kUnnamedNumeric},
        {"text word, numbers with one long text, before demographic", "age_notes",
         concat(wholeNumbers(1, 3, 9), {std::string(500, 'x')}), demographicBackground, kDemographic},

        // Rule 4: demographic words.
        {"demographic with a Likert look", "Age", likertCells, demographicBackground, kDemographic},
        {"demographic before grouping", "gender_group", distinctTexts(2, 10), demographicBackground, kDemographic},
        {"split at a non-ASCII dash", "age\u2014group", distinctTexts(2, 10), demographicBackground, kDemographic},
        {"a non-ASCII letter stays in the word", "age\u00E9", likertCells, status, kCategoryCodes},

        // Rule 5: outcome words on columns of numbers: a few texts leave them numbers.
        {"outcome at 90% numbers", "total_score", concat(wholeNumbers(1, 9), {"x"}), outcome, kNone},
        {"outcome at 80% numbers", "total_score", concat(wholeNumbers(1, 8), {"refused", "refused"}), outcome,
         kNone},
        {"outcome at 6 of 11 numbers", "total_score", concat(wholeNumbers(1, 6), {"a", "b", "c", "d", "e"}),
         outcome, kNone},
        {"no outcome at half numbers", "total_score", concat(wholeNumbers(1, 5), {"a", "b", "c", "d", "e"}),
         textResponse, kFreeForm},
        {"outcome in decimal commas", "total_score", {"2,5", "3,75", "4,25", "1,5", "12", "n/a"}, outcome, kNone},
        {"outcome before grouping", "class_score", likertCells, outcome, kNone},
        {"outcome word after a case split", "Q1Total", likertCells, outcome, kNone},
        {"outcome before long text", "total_score", concat(wholeNumbers(1, 3, 9), {std::string(500, 'x')}),
         outcome, kNone},

        // Rule 6: grouping words.
        {"grouping word on text", "class_score", distinctTexts(2, 10), grouping, kGrouping},
        {"grouping word on numbers", "group", likertCells, grouping, kGrouping},
        {"grouping word after a case split", "studyArm", distinctTexts(5, 10), grouping, kGrouping},

        // Rule 7: long text without a name rule, in a column of text.
        {"long text by name-less column", "field", concat(distinctTexts(3, 9), {std::string(500, 'x')}),
         textResponse, kTextResponse},
        {"long text among numbers is one text of them", "field",
         concat(wholeNumbers(1, 3, 9), {std::string(500, 'x')}), status, kUnnamedNumeric},

        // Rule 8: numeric columns.
        {"Likert item", "Q7", likertCells, psychometricItem, kLikert},
        {"Likert item 2 to 6", "Q7", wholeNumbers(2, 6, 30), psychometricItem, kLikert},
        {"0 to 10 ignores the distinct count", "q3", wholeNumbers(0, 10), psychometricItem, kLikert},
        {"1 to 7", "q3", wholeNumbers(1, 7, 30), psychometricItem, kLikert},
        {"width 10 with 11 distinct values", "q3", wholeNumbers(2, 12, 33), psychometricItem, kLikert},
        {"width 11 is no Likert range", "q3", wholeNumbers(2, 13, 36), status, kCategoryCodes},
        {"0 to 100 is no Likert range", "Q7", wholeNumbers(0, 100), status, kUnnamedNumeric},
        {"halves inside whole bounds", "q5", {"1", "1.5", "2", "2.5", "3", "3.5", "4", "4.5", "5", "5.5", "6"},
         psychometricItem, kLikert},
        {"0 to 10 in halves (21 distinct)", "q3", halves(0, 10), psychometricItem, kLikert},
        {"1 to 7 in halves (13 distinct)", "q3", halves(1, 7), psychometricItem, kLikert},
        {"1 to 5 in halves and quarters (12 distinct)", "q3", concat(halves(1, 5), {"1.25", "1.75", "2.25"}),
         psychometricItem, kLikert},
        {"2 to 8 in halves (13 distinct)", "q3", halves(2, 8), status, kUnnamedNumeric},
        {"12 distinct values inside whole bounds", "q5",
         {"1", "1.25", "1.5", "2", "2.5", "3", "3.5", "4", "4.5", "5", "5.5", "6"}, status, kUnnamedNumeric},
        {"bounds not whole", "q5", {"0.5", "1", "2", "3", "4", "5"}, status, kUnnamedNumeric},
        {"item pattern item_4b", "item_4b", likertCells, psychometricItem, kLikert},
        {"item pattern i-7", "i-7", likertCells, psychometricItem, kLikert},
        {"short word and number sat3", "sat3", likertCells, psychometricItem, kLikert},
        {"short word and number anx_10", "anx_10", likertCells, psychometricItem, kLikert},
        {"seven letters is no item name", "abcdefg1", likertCells, status, kCategoryCodes},
        {"item word", "Survey_A", likertCells, psychometricItem, kLikert},
        {"item word after a case split", "moodItem", likertCells, psychometricItem, kLikert},
        {"q token", "q_3", likertCells, psychometricItem, kLikert},
        {"item name matched trimmed", " Q7 ", likertCells, psychometricItem, kLikert},
        {"no item name", "wellbeing", likertCells, status, kCategoryCodes},
        {"fractions are no codes", "field", {"1.5", "2.5", "1.5", "2.5", "1.5", "2.5"}, status, kUnnamedNumeric},
        {"decimal commas are no codes", "field", {"1,5", "2,5", "1,5", "2,5", "3", "2"}, status, kUnnamedNumeric},
        {"a number among text codes leaves them text", "field", concat(distinctTexts(2, 9), {"7"}), grouping, kNone},

        // Long text: mean of at least 45 characters or a cell of at least 90.
        {"mean exactly 45", "field", {std::string(40, 'x'), std::string(50, 'x')}, textResponse, kTextResponse},
        {"mean 44.5", "field", {std::string(40, 'x'), std::string(49, 'x')}, grouping, kNone},
        {"longest 89", "field", concat({std::string(89, 'x')}, Strings(5, "a")), grouping, kNone},
        {"longest 90", "field", concat({std::string(90, 'x')}, Strings(5, "a")), textResponse, kTextResponse},
        {"longest 89 characters in 267 bytes", "field", concat({repeated(kDecomposedE, 89)}, Strings(5, "a")),
         grouping, kNone},
        {"longest 90 decomposed characters", "field", concat({repeated(kDecomposedE, 90)}, Strings(5, "a")),
         textResponse, kTextResponse},
        {"mean exactly 45 decomposed characters", "field", {repeated(kDecomposedE, 45), repeated(kDecomposedE, 45)},
         textResponse, kTextResponse},
        {"mean 44 decomposed characters", "field", {repeated(kDecomposedE, 44), repeated(kDecomposedE, 44) + "!"},
         grouping, kNone},
    };

    // Rule 9 and the code threshold T (2 below 6 cells, n / 3 up to 59, 20 from 60).
    struct Threshold {
        // The code threshold T for a column of n cells.
        int n, t;
    };
    // For example, T is 2 at n = 5 and n = 6, 9 / 3 = 3 at n = 9, 59 / 3 = 19 at n = 59 and a
    // fixed 20 at n = 60. The boundaries are checked on both sides.
    for (Threshold th : {Threshold{5, 2}, {6, 2}, {9, 3}, {59, 19}, {60, 20}}) {
        const std::string at = " at n = " + std::to_string(th.n);
        // At K = T distinct texts the column is grouping with no warning, and one more makes it
        // free-form text. Numeric codes stay status in both cases, but only K = T counts as
        // category codes; T + 1 falls to the unnamed-numeric warning.
        list.push_back({"K = T texts" + at, "field", distinctTexts(th.t, th.n), grouping, kNone});
        list.push_back({"K = T + 1 texts" + at, "field", distinctTexts(th.t + 1, th.n), textResponse, kFreeForm});
        list.push_back({"K = T codes" + at, "field", wholeNumbers(1, th.t, th.n), status, kCategoryCodes});
        list.push_back({"K = T + 1 codes" + at, "field", wholeNumbers(1, th.t + 1, th.n), status, kUnnamedNumeric});
    }
    return list;
}

TEST(VariableClassifierRules, KindAndWarningTable) {
    // Apart from kind and warning, every case must keep the same rules: assigned equals inferred,
    // the inclusion flags follow from the kind, and every cell counts as either missing or
    // present.
    for (const auto& c : cases()) {
        SCOPED_TRACE(c.what + " (" + c.name + ")");
        DataVariable v = VariableClassifier::classify(c.name, c.cells);
        EXPECT_EQ(rawValue(v.inferredType), rawValue(c.kind));
        EXPECT_EQ(v.assignedType, v.inferredType);
        // The streamed message is evaluated only when the expectation fails, so front() is reached
        // only with a non-empty list.
        if (c.warning.empty())
            EXPECT_TRUE(v.warnings.empty()) << v.warnings.front();
        else
            EXPECT_EQ(v.warnings, Strings{c.warning});
        // Only items count toward reliability. Descriptives include every kind except
        // administrative and exclude.
        EXPECT_EQ(v.includeInReliability, c.kind == VariableKind::psychometricItem);
        EXPECT_EQ(v.includeInDescriptives,
                  c.kind != VariableKind::administrative && c.kind != VariableKind::exclude);
        EXPECT_EQ(v.missingCount + v.nonMissingCount, static_cast<std::int64_t>(c.cells.size()));
    }
}

TEST(VariableClassifierFields, LikertItemRecord) {
    // The name keeps its spaces, but matching uses " Q7 " trimmed. "NA" and "" are missing, which
    // gives 2. " 5 " is read as 5, so there are 5 distinct values. The mean is (1 + 2 + 3 + 4 + 5
    // + 5) / 6 = 20 / 6.
    DataVariable v = VariableClassifier::classify(" Q7 ", {"1", "2", "NA", "3", "4", "5", " 5 ", ""});
    EXPECT_EQ(v.name, " Q7 ");
    EXPECT_EQ(v.inferredType, VariableKind::psychometricItem);
    // Classification never sets a label or a construct. Both stay empty until assigned.
    EXPECT_FALSE(v.label);
    EXPECT_FALSE(v.assignedConstruct);
    EXPECT_EQ(v.missingCount, 2);
    EXPECT_EQ(v.nonMissingCount, 6);
    EXPECT_EQ(v.uniqueCount, 5);
    EXPECT_EQ(v.scaleRange, (ScaleRange{1, 5}));
    EXPECT_EQ(v.numericSummary, (NumericSummary{1, 5, 20.0 / 6}));
    // Samples are the first four present cells in column order, as written.
    EXPECT_EQ(v.sampleValues, (std::vector<SharedText>{"1", "2", "3", "4"}));
    EXPECT_TRUE(v.includeInReliability);
}

TEST(VariableClassifierFields, AllMissingColumn) {
    // "n/a" and a lone space also count as missing. A column with no present cell is grouping and
    // has no summary, scale or samples.
    DataVariable v = VariableClassifier::classify("field_x", {"", "NA", "n/a", " "});
    EXPECT_EQ(v.inferredType, VariableKind::grouping);
    EXPECT_EQ(v.missingCount, 4);
    EXPECT_EQ(v.nonMissingCount, 0);
    EXPECT_EQ(v.uniqueCount, 0);
    EXPECT_FALSE(v.numericSummary);
    EXPECT_FALSE(v.scaleRange);
    EXPECT_TRUE(v.sampleValues.empty());

    // With no cells at all, the kind is still grouping and both counts are zero.
    DataVariable empty = VariableClassifier::classify("field_x", Strings{});
    EXPECT_EQ(empty.inferredType, VariableKind::grouping);
    EXPECT_EQ(empty.missingCount, 0);
}

TEST(VariableClassifierFields, OneNumberAmongTextHasASummaryButNoScale) {
    Strings cells = distinctTexts(9, 9);
    // One number among ten cells is enough for a numeric summary (minimum, maximum and mean all
    // 7). With only a tenth of the cells numeric, the column is not one of numbers, so it has no
    // scale.
    cells.insert(cells.begin() + 4, "7");
    DataVariable v = VariableClassifier::classify("field", cells);
    EXPECT_EQ(v.numericSummary, (NumericSummary{7, 7, 7}));
    EXPECT_FALSE(v.scaleRange);
    EXPECT_EQ(v.inferredType, VariableKind::textResponse);
}

TEST(VariableClassifierFields, SamplesAndDistinctValues) {
    DataVariable v = VariableClassifier::classify("answer", {" a", "NA", "b", "c", "d", "e"});
    // Samples keep the leading space and skip the missing cell.
    EXPECT_EQ(v.sampleValues, (std::vector<SharedText>{" a", "b", "c", "d"}));
    // Distinct values are compared after trimming and ignoring case, so the three spellings of yes
    // count once, plus "No", for 2.
    EXPECT_EQ(VariableClassifier::classify("answer", {"Yes", " yes", "YES", "No"}).uniqueCount, 2);
    // The precomposed and the decomposed accented forms, in different case, count as one value.
    // Comparison therefore normalises Unicode as well as folding case.
    EXPECT_EQ(VariableClassifier::classify("answer", {"caf\u00E9", "CAFE\u0301"}).uniqueCount, 1);
}

TEST(VariableClassifierFields, ScanOverloadGivesTheSameVariable) {
    const Strings cells = {"1", "2", "x", "", "4"};
    DataVariable fromValues = VariableClassifier::classify("q1", cells);
    // The overload that takes pre-scanned cells must give the same variable as the one that takes
    // raw values.
    DataVariable fromScan = VariableClassifier::classify("q1", scanCells(cells));
    EXPECT_NE(fromValues.id, fromScan.id); // each classification gets a new id
    // Ids differ on every call, so the id is copied across before the whole records are compared.
    fromScan.id = fromValues.id;
    EXPECT_EQ(fromScan, fromValues);
}

TEST(VariableClassifierFields, ConcurrentFirstUseGivesEqualResults) {
    const Strings cells = wholeNumbers(1, 5, 40);
    // The vector is sized up front so each thread writes only its own slot. join gives the main
    // thread the writes before it reads them.
    std::vector<DataVariable> results(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&, i] { results[i] = VariableClassifier::classify("Q7", cells); });
    for (auto& t : threads) t.join();
    for (auto& v : results) {
        // Each result takes the first result's id so that the rest of the record can be compared.
        v.id = results[0].id;
        EXPECT_EQ(v, results[0]);
    }
    EXPECT_EQ(results[0].inferredType, VariableKind::psychometricItem);
}

} // namespace
}  // namespace variable_classifier_tests
} // namespace vantrel
