#include "project-model/integration/OrraJointDisplayBuilder.hpp"

#include "VantrelCore/support/Text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace joint_display_builder_tests {
using namespace orra;
using vantrel::UUID;

namespace {

constexpr std::optional<double> none = std::nullopt;

std::vector<OrraJointDisplayRow> build(const std::vector<std::string>& groupValues,
                                       const std::vector<std::optional<double>>& outcomes,
                                       const std::vector<std::string>& labels = {}) {
    return OrraJointDisplayBuilder::buildRows(labels, groupValues, outcomes, {}, {}, {});
}

std::vector<std::string> labelsOf(const std::vector<OrraJointDisplayRow>& rows) {
    std::vector<std::string> labels;
    for (const auto& row : rows) labels.push_back(row.groupLabel);
    return labels;
}

void expectClose(std::optional<double> actual, std::optional<double> expected, const std::string& where) {
    ASSERT_EQ(actual.has_value(), expected.has_value()) << where;
    if (expected) EXPECT_NEAR(*actual, *expected, 1e-12 * std::max(1.0, std::fabs(*expected))) << where;
}

OrraQualCodeApplication applied(std::int64_t row, const UUID& code, std::string variable = "Q1") {
    OrraQualCodeApplication application;
    application.id = UUID::random();
    application.response = {row, std::move(variable)};
    application.codeID = code;
    return application;
}

OrraQualTheme theme(const UUID& id, std::vector<UUID> codes) {
    OrraQualTheme t;
    t.id = id;
    t.name = "theme";
    t.codeIDs = std::move(codes);
    return t;
}

} // namespace

// Trimming, missing markers and case-sensitive keys, on the small table the
// builder's contract is written around.
TEST(JointDisplayBuilderTest, GroupsTrimmedValuesAndDropsMissingMarkers) {
    const auto rows = build({"A", " A ", "a", "", "NA", "B"}, {1, 3, 5, 7, 9, none});
    // "A" and "a" are two groups, listed as the data first shows them.
    ASSERT_EQ(labelsOf(rows), (std::vector<std::string>{"A", "a", "B"}));
    expectClose(rows[0].quantMean, 2.0, "A mean");
    expectClose(rows[0].quantSD, std::sqrt(2.0), "A sd");
    EXPECT_EQ(rows[0].quantN, 2);
    expectClose(rows[1].quantMean, 5.0, "a mean");
    EXPECT_FALSE(rows[1].quantSD);
    EXPECT_EQ(rows[1].quantN, 1);
    EXPECT_FALSE(rows[2].quantMean);
    EXPECT_FALSE(rows[2].quantSD);
    EXPECT_EQ(rows[2].quantN, 0);
    EXPECT_TRUE(rows[0].narrative.empty());
}

// Mean, sample SD and count against pandas, frozen from
// tests/data/integration/joint_display_reference.py:
//   df.groupby("group")["outcome"].agg(["mean", "std", "count"])
// The fixture's groups are listed alphabetically with case aside ("10" < "2" <
// "9" < "alpha" < "Café" < "empty" < "solo" < "Zeta", where code points would
// put "Zeta" before "alpha"); it mixes a precomposed and a decomposed "Café",
// padded values, markers of several spellings and a group without any outcome.
TEST(JointDisplayBuilderTest, SummariesMatchPandasGroupBy) {
    const std::vector<std::pair<std::string, std::optional<double>>> cases{
        {"10", 4.2},     {" 2", 3.9},          {"9", 5.5},       {"10 ", 6.1},       {"Caf\u00e9", 2.25},
        {"Cafe\u0301", 2.75}, {"N/A", 7.0},   {"2", none},      {"Zeta", 1.0},      {"alpha", 8.125},
        {"10", 7.3},     {"\tnull\n", 3.0},    {"2", 4.4},       {"9", none},        {"-", 9.0},
        {"alpha", 8.5},  {"alpha", 9.75},      {"solo", -0.3},   {"empty", none},    {"10", -2.6},
    };
    std::vector<std::string> groups;
    std::vector<std::optional<double>> outcomes;
    for (const auto& [group, outcome] : cases) {
        groups.push_back(group);
        outcomes.push_back(outcome);
    }
    struct Expected {
        std::string label;
        std::optional<double> mean, sd;
        std::int64_t n;
    };
    const std::vector<Expected> pandas{
        {"10", 3.75, 4.421538193886829, 4},
        {"2", 4.15, 0.3535533905932739, 2},
        {"9", 5.5, none, 1},
        {"alpha", 8.791666666666666, 0.8508574106942559, 3},
        {"Caf\u00e9", 2.5, 0.3535533905932738, 2},
        {"empty", none, none, 0},
        {"solo", -0.3, none, 1},
        {"Zeta", 1.0, none, 1},
    };
    const auto rows = build(groups, outcomes);
    ASSERT_EQ(rows.size(), pandas.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The merged "Café" group keeps the spelling it was first seen in.
        EXPECT_TRUE(vantrel::text::canonicallyEqual(rows[i].groupLabel, pandas[i].label)) << i;
        expectClose(rows[i].quantMean, pandas[i].mean, pandas[i].label + " mean");
        expectClose(rows[i].quantSD, pandas[i].sd, pandas[i].label + " sd");
        EXPECT_EQ(rows[i].quantN, pandas[i].n) << pandas[i].label;
    }
}

TEST(JointDisplayBuilderTest, OnlyRowsPresentInBothListsTakePart) {
    // Six group values, four outcomes: rows 4 and 5 are in no group and count for no theme.
    const UUID code = UUID::random(), themeID = UUID::random();
    const std::vector<OrraQualTheme> themes{theme(themeID, {code})};
    const std::vector<OrraQualCodeApplication> applications{applied(4, code), applied(5, code), applied(0, code)};
    const std::vector<std::string> groups{"A", "A", "A", "A", "A", "B"};
    const std::vector<std::optional<double>> outcomes{1, 2, 3, 4};
    const std::vector<UUID> themeIDs{themeID};
    const auto rows = OrraJointDisplayBuilder::buildRows({}, groups, outcomes, themeIDs, themes, applications);
    ASSERT_EQ(labelsOf(rows), std::vector<std::string>{"A"});
    EXPECT_EQ(rows[0].quantN, 4);
    EXPECT_EQ(rows[0].themeCounts.at(themeID), 1);

    EXPECT_TRUE(build({"A", "B", "C"}, {}).empty()); // an outcome column the dataset lacks
}

TEST(JointDisplayBuilderTest, GivenLabelsFixTheRowsAndTheirOrder) {
    const UUID code = UUID::random(), themeID = UUID::random();
    const std::vector<OrraQualTheme> themes{theme(themeID, {code})};
    const std::vector<OrraQualCodeApplication> applications{applied(0, code), applied(1, code)};
    const std::vector<std::string> groups{"B", "A", "B"};
    const std::vector<std::optional<double>> outcomes{2, 5, 4};
    const std::vector<UUID> themeIDs{themeID};
    // Labels are looked up untrimmed; duplicates give duplicate rows.
    const std::vector<std::string> labels{"C", "B", " B", "B"};
    const auto rows = OrraJointDisplayBuilder::buildRows(labels, groups, outcomes, themeIDs, themes, applications);
    ASSERT_EQ(labelsOf(rows), labels);
    EXPECT_EQ(rows[0].quantN, 0);
    EXPECT_FALSE(rows[0].quantMean);
    EXPECT_EQ(rows[0].themeCounts, (std::map<UUID, std::int64_t>{{themeID, 0}}));
    expectClose(rows[1].quantMean, 3.0, "B mean");
    EXPECT_EQ(rows[1].themeCounts.at(themeID), 1);
    EXPECT_EQ(rows[2].quantN, 0);
    EXPECT_EQ(rows[3].quantN, 2);
    EXPECT_NE(rows[1].id, rows[3].id);
}

// Theme counts are counts of cases: several matching codings of one case
// count once; only the row index links a coding to its case.
TEST(JointDisplayBuilderTest, ThemeCountsCountEachCaseOnce) {
    const UUID c1 = UUID::random(), c2 = UUID::random(), c3 = UUID::random(), shared = UUID::random();
    const UUID tA = UUID::random(), tB = UUID::random(), tEmpty = UUID::random(), tUnknown = UUID::random();
    const std::vector<OrraQualTheme> themes{theme(tA, {c1, c2, shared}), theme(tB, {c3, shared}), theme(tEmpty, {})};
    const std::vector<OrraQualCodeApplication> applications{
        applied(0, c1), applied(0, c2),                  // one case, two codes of theme A
        applied(1, c1, "Q1"), applied(1, c1, "Q2"),      // one case, two answers
        applied(2, c3),                                  // theme B only
        applied(3, shared),                              // a code of both themes
        applied(4, c1),                                  // case without a group
        applied(-1, c1), applied(99, c1),                // no such case
    };
    const std::vector<std::string> groups{"g", "g", "g", "h", "NA", "h"};
    const std::vector<std::optional<double>> outcomes{none, none, 1, 2, 3, 4}; // counts ignore the outcome
    const std::vector<UUID> themeIDs{tA, tB, tA, tEmpty, tUnknown};
    const auto rows = OrraJointDisplayBuilder::buildRows({}, groups, outcomes, themeIDs, themes, applications);
    ASSERT_EQ(labelsOf(rows), (std::vector<std::string>{"g", "h"}));
    using Counts = std::map<UUID, std::int64_t>;
    EXPECT_EQ(rows[0].themeCounts, (Counts{{tA, 2}, {tB, 1}, {tEmpty, 0}, {tUnknown, 0}}));
    EXPECT_EQ(rows[1].themeCounts, (Counts{{tA, 1}, {tB, 1}, {tEmpty, 0}, {tUnknown, 0}}));
    EXPECT_EQ(rows[0].quantN, 1); // a theme count may exceed n
}

// An outcome read as a number column: each row keeps its group's cells that
// are neither numbers nor missing, named by the group's own first texts, as
// it keeps its ±∞; the rows without a group count for no row.
TEST(JointDisplayBuilderTest, CellsThatAreNotNumbersAreKeptPerGroupByTheirOwnTexts) {
    const std::vector<std::string> groups{"A", "A", "A", "A", "B", "B", "B", "B", "", "C", "C"};
    const std::vector<std::string> cells{"7", "8", "refused", "8", "5", "k.A.", "6", "k.A.", "oops", "NA", "Inf"};
    const vantrel::NumberColumn outcome = vantrel::NumberColumn::of(cells);
    struct Case {
        std::vector<std::string> labels;
        std::vector<std::string> shown;
        std::vector<std::optional<OrraJointNotNumbers>> notNumbers;
        std::vector<std::int64_t> n;
    };
    const Case cases[] = {
        {{}, {"A", "B", "C"}, {OrraJointNotNumbers{1, {"refused"}}, OrraJointNotNumbers{2, {"k.A."}}, std::nullopt},
         {3, 2, 0}},
        {{"B", "Z"}, {"B", "Z"}, {OrraJointNotNumbers{2, {"k.A."}}, std::nullopt}, {2, 0}},
    };
    for (const Case& c : cases) {
        const auto rows = OrraJointDisplayBuilder::buildRows(c.labels, groups, outcome, {}, {}, {});
        ASSERT_EQ(labelsOf(rows), c.shown);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE(rows[i].groupLabel);
            EXPECT_EQ(rows[i].quantNotNumbers, c.notNumbers[i]);
            EXPECT_EQ(rows[i].quantN, c.n[i]);
        }
        if (c.labels.empty()) {
            // R: mean(c(7, 8, 8)), sd(c(7, 8, 8)); C's "Inf" is left out as infinite, "NA" is missing.
            expectClose(rows[0].quantMean, 23.0 / 3.0, "A mean");
            expectClose(rows[0].quantSD, std::sqrt(1.0 / 3.0), "A sd");
            EXPECT_EQ(rows[2].quantInfiniteN, 1);
        }
    }
}

// An outcome cell "inf" reads as an infinite number; it must not turn a row
// into one whose mean or SD cannot be stored.
TEST(JointDisplayBuilderTest, NonFiniteOutcomesAndOverflowLeaveNoNonFiniteFigure) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    const auto rows = build({"a", "a", "a", "a", "a", "big", "big", "wide", "wide"},
                            {1, inf, 3, -inf, nan, 1e308, 1e308, 1e300, -1e300});
    ASSERT_EQ(labelsOf(rows), (std::vector<std::string>{"a", "big", "wide"}));
    expectClose(rows[0].quantMean, 2.0, "a mean");
    expectClose(rows[0].quantSD, std::sqrt(2.0), "a sd");
    EXPECT_EQ(rows[0].quantN, 2);
    // The two infinite values are counted, so the display and the report can
    // name them; NaN is no value at all, as a missing cell.
    EXPECT_EQ(rows[0].quantInfiniteN, 2);
    EXPECT_EQ(rows[1].quantInfiniteN, std::nullopt);
    // Two equal values near the largest double: their sum would overflow, but
    // the mean is the value itself and the SD 0 (R: mean and sd of
    // c(1e308, 1e308) are 1e308 and 0).
    expectClose(rows[1].quantMean, 1e308, "big mean");
    expectClose(rows[1].quantSD, 0.0, "big sd");
    EXPECT_EQ(rows[1].quantN, 2);
    // The mean is fine, the squared deviations overflow.
    expectClose(rows[2].quantMean, 0.0, "wide mean");
    EXPECT_FALSE(rows[2].quantSD);
}

TEST(JointDisplayBuilderTest, EveryCallGivesNewRowIds) {
    const auto first = build({"x"}, {1});
    const auto second = build({"x"}, {1});
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_NE(first[0].id, second[0].id);
    EXPECT_FALSE(first[0] == second[0]);
}
}  // namespace joint_display_builder_tests
