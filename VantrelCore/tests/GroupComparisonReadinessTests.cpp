// Grouping, ordering, readiness gate, screening flags and assumption warnings
// of the one-way group comparison.
#include "VantrelCore/stats/GroupComparisonReadiness.hpp"
#include "VantrelCore/dataset/RowGroups.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace group_comparison_readiness_tests {
using namespace vantrel;
namespace GCE = vantrel::GroupComparisonEngine;

namespace {

using Cells = std::vector<std::optional<double>>;
using Status = AnalysisReadinessStatus;
// The infinity and NaN cells feed the filters: cases below expect infinities to be counted as left
// out and NaN to be counted as a missing cell.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Flattens summaries to their labels in order, so a whole group ordering can be checked with one
// comparison.
std::vector<std::string> labelsOf(const std::vector<GroupSummary>& summaries) {
    std::vector<std::string> labels;
    for (const auto& s : summaries) labels.push_back(s.groupLabel);
    return labels;
}

// Keeps the readiness issues in the order they were raised, because the cases assert that order as
// well as the wording.
std::vector<std::string> messages(const AnalysisReadiness& r) {
    std::vector<std::string> out;
    for (const auto& issue : r.issues) out.push_back(issue.message);
    return out;
}

// Prefixes each message with the raw text of its level and ": ", giving strings like "caution:
// ...", so one comparison fixes both level and wording.
std::vector<std::string> messages(const std::vector<AssumptionWarning>& warnings) {
    std::vector<std::string> out;
    for (const auto& w : warnings) out.push_back(std::string(rawValue(w.level)) + ": " + w.message);
    return out;
}

// A summary with only the fields the flags read.
GroupSummary sized(std::string label, std::int64_t n, std::int64_t missing = 0,
                   std::optional<double> variance = std::nullopt) {
    // The variance is left empty by default, and varianceRatio skips a group without one, as group
    // D shows in the boundary cases.
    GroupSummary s;
    s.groupLabel = std::move(label);
    s.n = n;
    s.missingN = missing;
    s.variance = variance;
    return s;
}

// Group column and outcome column of `count` rows of one label, outcomes
// first + 0, first + 1, ... (distinct, so no ordinal flag).
void addRows(std::vector<std::string>& groups, Cells& outcomes, const std::string& label, int count,
             double first = 0.0) {
    // Consecutive values have a sample variance of count(count+1)/12 whatever first is, so two
    // groups of equal count always have equal spread.
    for (int i = 0; i < count; ++i) {
        groups.push_back(label);
        outcomes.push_back(first + i);
    }
}

} // namespace

// Trimming merges " A", "A " and "\tA\n" into "A", but "a" stays apart because case is kept. The
// group is named by its trimmed text, so it shows as "A" though first met as " A".
TEST(GroupComparisonReadiness, GroupsByTrimmedTextKeepingCase) {
    const std::vector<std::string> groups = {" A", "a", "A ", "\tA\n", " na ", "", "N/A", "B", "a"};
    const Cells outcomes = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const auto grouping = GCE::groupOutcomes(groups, outcomes);

    // pairedRows counts all nine rows, including the three whose group value reads as missing.
    EXPECT_EQ(grouping.pairedRows, 9);
    EXPECT_FALSE(grouping.columnLengthsDiffer);
    // " na ", "" and "N/A" belong to no group even though their outcomes exist.
    EXPECT_EQ(grouping.missingGroupRows, 3);
    // "A" first appears before "a", so it keeps the first place of the tie.
    ASSERT_EQ(labelsOf(grouping.summaries), (std::vector<std::string>{"A", "a", "B"}));
    // Rows 0, 2 and 3 are the three spacings of "A". validSummaries then drops B, which has only
    // one value.
    EXPECT_EQ(grouping.summaries[0].validValues, (std::vector<double>{1, 3, 4}));
    EXPECT_EQ(grouping.summaries[1].validValues, (std::vector<double>{2, 9}));
    EXPECT_EQ(grouping.summaries[2].validValues, (std::vector<double>{8}));
    EXPECT_EQ(labelsOf(grouping.validSummaries()), (std::vector<std::string>{"A", "a"}));
}

// Canonical equality joins composed and decomposed spellings but not case, so the upper-case
// spelling forms its own group.
TEST(GroupComparisonReadiness, CanonicallyEqualLabelsAreOneGroupNamedAsFirstMet) {
    // Composed and decomposed (e + U+0301) spellings of one label, each met first once.
    const std::vector<std::string> groups = {"Montr\u00E9al", "Que\u0301bec ", "Montre\u0301al", " Qu\u00E9bec",
                                             "MONTR\u00C9AL"};
    const Cells outcomes = {1, 2, 3, 4, 5};
    const auto grouping = GCE::groupOutcomes(groups, outcomes);
    // The ordering ignores case, and its tie is broken by first appearance: the composed Montréal
    // from row 0 comes before the upper-case one from row 4. Québec keeps the decomposed spelling
    // of row 1, trimmed of its trailing space.
    ASSERT_EQ(labelsOf(grouping.summaries),
              (std::vector<std::string>{"Montr\u00E9al", "MONTR\u00C9AL", "Que\u0301bec"}));
    // Rows 0 and 2 differ only in composition, so they pool to {1, 3}.
    EXPECT_EQ(grouping.summaries[0].validValues, (std::vector<double>{1, 3}));
    EXPECT_EQ(grouping.summaries[1].validValues, (std::vector<double>{5}));
    EXPECT_EQ(grouping.summaries[2].validValues, (std::vector<double>{2, 4}));
}

// displayOrder returns indices into the first-appearance list, not the labels themselves.
TEST(GroupComparisonReadiness, LabelOrderIsCaseInsensitiveWithFirstAppearanceTieBreak) {
    struct Case {
        std::vector<std::string> firstAppearance;
        std::vector<std::string> expected;
    };
    // "Group 10" sorts before "group 2" because text is compared character by character, not as
    // numbers. "Émile" sorts among the e's, ahead of "eve" (m before v), rather than after "Zeta".
    // An empty list gives an empty order.
    const Case cases[] = {
        {{"cherry", "Banana", "apple"}, {"apple", "Banana", "cherry"}},
        {{"a", "B", "A", "b"}, {"a", "A", "B", "b"}},
        {{"A", "b", "a", "B"}, {"A", "a", "b", "B"}},
        {{"Group 10", "group 2", "Group 1"}, {"Group 1", "Group 10", "group 2"}},
        {{"Zeta", "Émile", "eve"}, {"Émile", "eve", "Zeta"}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        const auto order = vantrel::RowGroups::displayOrder(c.firstAppearance);
        std::vector<std::string> sorted;
        for (std::size_t i : order) sorted.push_back(c.firstAppearance[i]);
        EXPECT_EQ(sorted, c.expected);

        // The same rule through the grouping, with the labels met in that order.
        std::vector<std::string> groups = c.firstAppearance;
        // Each label gets a single row with outcome 1.0, so every label becomes a group and the
        // summaries alone carry the order.
        Cells outcomes(groups.size(), 1.0);
        EXPECT_EQ(labelsOf(GCE::groupOutcomes(groups, outcomes).summaries), c.expected);
    }
}

// The three groups cover zero, one and two present values, and each also has a missing cell.
TEST(GroupComparisonReadiness, GroupSummaryFiguresForEmptyAndSingleValueGroups) {
    const std::vector<std::string> groups = {"Empty", "Empty", "One", "One", "Two", "Two", "Two"};
    const Cells outcomes = {std::nullopt, std::nullopt, 5.0, std::nullopt, 2.0, std::nullopt, 4.0};
    const auto grouping = GCE::groupOutcomes(groups, outcomes);
    ASSERT_EQ(labelsOf(grouping.summaries), (std::vector<std::string>{"Empty", "One", "Two"}));

    const GroupSummary& empty = grouping.summaries[0];
    EXPECT_EQ(empty.n, 0);
    EXPECT_EQ(empty.missingN, 2);
    // With no values, every statistic stays empty rather than being computed from zero.
    EXPECT_FALSE(empty.mean || empty.median || empty.standardDeviation || empty.variance || empty.standardError ||
                 empty.minimum || empty.maximum || empty.confidenceIntervalLower || empty.confidenceIntervalUpper);

    const GroupSummary& one = grouping.summaries[1];
    EXPECT_EQ(one.n, 1);
    EXPECT_EQ(one.missingN, 1);
    EXPECT_EQ(one.mean, 5.0);
    EXPECT_EQ(one.median, 5.0);
    EXPECT_EQ(one.minimum, 5.0);
    EXPECT_EQ(one.maximum, 5.0);
    // One value fixes the centre and the range, but spread, standard error and interval need at
    // least two values.
    EXPECT_FALSE(one.standardDeviation || one.variance || one.standardError || one.confidenceIntervalLower ||
                 one.confidenceIntervalUpper);

    // [2, 4]: mean 3, sd sqrt(2), se 1, 95% interval 3 -/+ 12.7062047361747 (qt(0.975, 1) in R).
    const GroupSummary& two = grouping.summaries[2];
    EXPECT_EQ(two.n, 2);
    EXPECT_EQ(two.missingN, 1);
    // A variance of 2 shows the n − 1 divisor: the deviations ±1 square to 2, and 2/1 = 2, whereas
    // dividing by n would give 1.
    EXPECT_DOUBLE_EQ(*two.variance, 2.0);
    EXPECT_DOUBLE_EQ(*two.standardError, 1.0);
    // The interval is mean ± t·se with n − 1 = 1 degree of freedom and se 1. The reference
    // quantile is given to 13 decimals, so a 1e-9 tolerance is used.
    EXPECT_NEAR(*two.confidenceIntervalLower, 3.0 - 12.7062047361747, 1e-9);
    EXPECT_NEAR(*two.confidenceIntervalUpper, 3.0 + 12.7062047361747, 1e-9);
}

TEST(GroupComparisonReadiness, InfiniteOutcomesAreLeftOutWithACaution) {
    // "inf" is a number to the dataset; here it must not reach a statistic.
    std::vector<std::string> groups;
    Cells outcomes;
    // A holds 0..14 and B holds 3..17, all finite, so each group starts with 15 valid values.
    addRows(groups, outcomes, "A", 15);
    addRows(groups, outcomes, "B", 15, 3.0);
    // Paired row by row: A gets +inf and an empty cell, B gets −inf and NaN, and the missing group
    // "na" gets +inf.
    groups.insert(groups.end(), {"A", "B", "B", "na", "A"});
    outcomes.insert(outcomes.end(), {kInf, -kInf, kNaN, kInf, std::nullopt});

    const auto grouping = GCE::groupOutcomes(groups, outcomes);
    // The infinity of the missing-group row is not counted: that row is gone anyway.
    EXPECT_EQ(grouping.infiniteOutcomeRows, 2);
    ASSERT_EQ(grouping.summaries.size(), 2u);
    // An n of 15 shows the infinite value is excluded from the count as well as from the sums.
    EXPECT_EQ(grouping.summaries[0].n, 15);
    // Infinite values are left out, not missing: NaN and an empty cell are.
    EXPECT_EQ(grouping.summaries[0].missingN, 1);
    EXPECT_EQ(grouping.summaries[0].infiniteN, 1);
    EXPECT_EQ(grouping.summaries[1].missingN, 1);
    EXPECT_EQ(grouping.summaries[1].infiniteN, 1);
    // A finite mean and variance prove the infinities never reached the arithmetic.
    EXPECT_TRUE(std::isfinite(*grouping.summaries[0].mean));
    EXPECT_TRUE(std::isfinite(*grouping.summaries[1].variance));

    // The column-taking overload gives status caution, not blocked, because missing groups and
    // infinities are cautions. validCases is 15 + 15 = 30, so no small-N caution appears.
    const auto r = GCE::readiness("y", "g", groups, outcomes);
    EXPECT_EQ(r.status, Status::caution);
    EXPECT_EQ(messages(r), (std::vector<std::string>{
                               "1 rows have missing group values and will be excluded.",
                               "2 rows have infinite outcome values and were left out.",
                           }));
    EXPECT_EQ(r.validCases, 30);
}

// "Missing" is said only of missing cells: rows left out as infinite or as
// cells that are not numbers make their own caution when they, and not the
// missing cells, are imbalanced across the groups.
TEST(GroupComparisonReadiness, TheImbalanceCautionNamesOnlyMissingCellsMissing) {
    // Each case pairs A's ten outcomes with the one imbalance sentence expected, or none.
    struct Case {
        const char* name;
        Cells a;                          // A's ten outcomes (B's ten are all present)
        std::vector<std::size_t> notNumbers; // rows of A whose cell is not a number
        std::optional<std::string> caution;
    };
    const std::optional<double> none;
    // A's three gaps give a rate of 3/10 = 0.3 against B's 0, well past the 0.1 spread that raises
    // a flag. When the gaps are marked as not numbers, they count as left out rather than missing.
    const Case cases[] = {
        {"three missing", {none, none, none, 4, 5, 6, 7, 8, 9, 10}, {}, "Missing outcome data are imbalanced across groups."},
        {"three not numbers", {none, none, none, 4, 5, 6, 7, 8, 9, 10}, {0, 1, 2},
         "Outcome cells left out are imbalanced across groups."},
        {"two infinite", {kInf, -kInf, 3, 4, 5, 6, 7, 8, 9, 10}, {}, "Outcome cells left out are imbalanced across groups."},
        // Missing cells that are imbalanced by themselves are said so, once.
        {"three missing, three not numbers", {none, none, none, none, none, none, 7, 8, 9, 10}, {3, 4, 5},
         "Missing outcome data are imbalanced across groups."},
        {"none left out", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> groups(10, "A");
        Cells outcomes = c.a;
        addRows(groups, outcomes, "B", 10);
        // The third argument lists row indices whose cells are not numbers. Those rows go to
        // notNumberN instead of missingN.
        const auto grouping = GCE::groupOutcomes(groups, outcomes, c.notNumbers);
        std::int64_t notNumbers = 0;
        // The sum equals the number of listed rows, so each listed row is counted in exactly one
        // group.
        for (const GroupSummary& s : grouping.summaries) notNumbers += s.notNumberN;
        EXPECT_EQ(notNumbers, static_cast<std::int64_t>(c.notNumbers.size()));
        const auto issues = messages(GCE::readiness(grouping));
        // Arguments are: no missing-group rows, the infinite count from the grouping, no
        // variance-test result, and all three flags false. Only warnings drawn from the summaries
        // and counts can then appear.
        const auto warnings = messages(GCE::assumptionWarnings(grouping.summaries, grouping.validSummaries(), 0,
                                                               grouping.infiniteOutcomeRows, std::nullopt, false,
                                                               false, false));
        // Each sentence must appear exactly once in both the readiness issues and the warnings
        // when expected, and never otherwise, so the two sentences never appear together.
        for (const std::string_view sentence :
             {"Missing outcome data are imbalanced across groups.", "Outcome cells left out are imbalanced across groups."}) {
            const bool expected = c.caution == sentence;
            EXPECT_EQ(std::count(issues.begin(), issues.end(), sentence), expected ? 1 : 0) << sentence;
            EXPECT_EQ(std::count(warnings.begin(), warnings.end(), "caution: " + std::string(sentence)), expected ? 1 : 0)
                << sentence;
        }
    }
}

TEST(GroupComparisonReadiness, ReadinessRecords) {
    struct Case {
        const char* name;
        std::vector<std::string> groups;
        Cells outcomes;
        Status status;
        std::int64_t totalRows;
        std::int64_t validCases;
        std::int64_t usableGroups;
        std::vector<std::string> issues;
    };
    std::vector<Case> cases;

    // With no rows, both blocking issues appear, and nothing else.
    cases.push_back({"empty columns", {}, {}, Status::blocked, 0, 0, 0,
                     {"No paired outcome/group rows are available.",
                      "ANOVA needs at least two groups with two or more valid outcome values."}});

    // Only the three paired rows count toward totalRows. A gets {1, 2} and B gets {3}, leaving one
    // usable group, which blocks. The blocking issue is listed after the length note but before
    // the per-group exclusion.
    cases.push_back({"group column longer; one usable group", {"A", "A", "B", "B", "B"}, {1, 2, 3}, Status::blocked,
                     3, 2, 1,
                     {"Outcome and group columns have different row counts; extra rows were ignored.",
                      "ANOVA needs at least two groups with two or more valid outcome values.",
                      "B has fewer than two valid outcome values and will be excluded.",
                      "Total valid N is below 30; treat omnibus and post-hoc results as exploratory."}});

    // "" and "NA" both read as missing groups, so no group exists at all and validCases is 0.
    cases.push_back({"only missing groups", {"", "NA"}, {1, 2}, Status::blocked, 2, 0, 0,
                     {"ANOVA needs at least two groups with two or more valid outcome values.",
                      "2 rows have missing group values and will be excluded."}});

    {
        Case c{"one-value group excluded, small N", {}, {}, Status::caution, 0, 4, 2,
               {"Solo has fewer than two valid outcome values and will be excluded.",
                "Total valid N is below 30; treat omnibus and post-hoc results as exploratory.",
                "1 rows have missing group values and will be excluded."}};
        // "n/a" is the missing group. B gets {1, 3}, a gets {2, 5} and Solo gets {9}, so
        // validCases is 4 and there are two usable groups. This gives caution, not blocked.
        c.groups = {"B", "Solo", "a", "B", "n/a", "a"};
        c.outcomes = {1, 9, 2, 3, 4, 5};
        // The rows are added after construction, so totalRows is set here rather than in the
        // initializer.
        c.totalRows = 6;
        cases.push_back(c);
    }
    {
        // 15 + 14 = 29 sits just below the small-N threshold.
        Case c{"29 valid cases", {}, {}, Status::caution, 29, 29, 2,
               {"Total valid N is below 30; treat omnibus and post-hoc results as exploratory."}};
        addRows(c.groups, c.outcomes, "A", 15);
        addRows(c.groups, c.outcomes, "B", 14);
        cases.push_back(c);
    }
    {
        // Exactly 30 valid cases raise nothing, so the small-N caution requires N < 30.
        Case c{"30 valid cases", {}, {}, Status::ready, 30, 30, 2, {}};
        addRows(c.groups, c.outcomes, "A", 15);
        addRows(c.groups, c.outcomes, "B", 15);
        cases.push_back(c);
    }
    {
        // Every caution, in the order they are raised: B holds one value,
        // C is 1.5 times A's size, misses 4 of 35 and holds one infinite
        // value, its spread is 9 times A's.
        Case c{"every caution", {}, {}, Status::caution, 0, 70, 3,
               {"Outcome and group columns have different row counts; extra rows were ignored.",
                "B has fewer than two valid outcome values and will be excluded.",
                "3 rows have missing group values and will be excluded.",
                "1 row has an infinite outcome value and was left out.",
                "Missing outcome data are imbalanced across groups.", "Group sizes are uneven.",
                "The largest group variance is more than four times the smallest group variance."}};
        // A holds 0..19 and D holds 1..20, both with sample variance 20·21/12 = 35.
        addRows(c.groups, c.outcomes, "A", 20);
        addRows(c.groups, c.outcomes, "D", 20, 1.0);
        for (int i = 0; i < 30; ++i) {
            c.groups.push_back("C");
            // C holds 0, 3, ..., 87. Its variance is 9·(30·31/12) = 697.5, about 19.9 times A's
            // and far above 4. Its 30 values against A's 20 give exactly the 1.5 size ratio that
            // flags.
            c.outcomes.push_back(3.0 * i);
        }
        c.groups.insert(c.groups.end(), {"B", "C", "C", "C", "C", "C", " NULL", "-", "."});
        c.outcomes.insert(c.outcomes.end(),
                          {1.0, kInf, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 1.0, 1.0, 1.0});
        // totalRows is taken before the extra row, so it equals the 79 paired rows. validCases is
        // 20 + 20 + 30 = 70, with B's single value excluded.
        c.totalRows = static_cast<std::int64_t>(c.outcomes.size());
        // The group column ends one row longer, which alone raises the different-row-count
        // caution.
        c.groups.push_back("A"); // no outcome: beyond the paired rows
        cases.push_back(c);
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = GCE::readiness("Outcome", "Group", c.groups, c.outcomes);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.minimumRequired, "at least two groups with at least two valid outcome values each");
        EXPECT_EQ(r.totalRows, c.totalRows);
        EXPECT_EQ(r.validCases, c.validCases);
        EXPECT_EQ(r.usableGroups, std::optional<std::int64_t>(c.usableGroups));
        EXPECT_EQ(messages(r), c.issues);
        for (const auto& issue : r.issues) {
            // Only these two sentences carry blocked status on the issue itself; every other issue
            // is a caution.
            const bool blocking = issue.message.starts_with("No paired") || issue.message.starts_with("ANOVA needs");
            EXPECT_EQ(issue.status, blocking ? Status::blocked : Status::caution) << issue.message;
        }
    }
}

TEST(GroupComparisonReadiness, ScreeningFlagBoundaries) {
    using S = std::vector<GroupSummary>;
    // Missing rates spread by 0.1 or more.
    EXPECT_TRUE(GCE::missingDataImbalance(S{sized("A", 9, 1), sized("B", 20, 0)}));
    EXPECT_FALSE(GCE::missingDataImbalance(S{sized("A", 10, 1), sized("B", 20, 0)}));
    // A group with no rows and no missing cells raises no flag, and neither does an empty list.
    EXPECT_FALSE(GCE::missingDataImbalance(S{sized("A", 0, 0), sized("B", 5, 0)}));
    EXPECT_FALSE(GCE::missingDataImbalance(S{}));
    // Largest / smallest n of the groups with n > 0 is at least 1.5.
    EXPECT_TRUE(GCE::unevenGroupSizes(S{sized("A", 10), sized("B", 15)}));
    EXPECT_FALSE(GCE::unevenGroupSizes(S{sized("A", 10), sized("B", 14)}));
    EXPECT_FALSE(GCE::unevenGroupSizes(S{sized("A", 0), sized("B", 14)}));
    EXPECT_FALSE(GCE::unevenGroupSizes(S{}));
    // Positive variances only; 1 without any.
    EXPECT_DOUBLE_EQ(GCE::varianceRatio(S{sized("A", 2, 0, 2.0), sized("B", 2, 0, 8.0)}), 4.0);
    // C's zero, D's empty and E's NaN variances are skipped, leaving 4.01/1.
    EXPECT_DOUBLE_EQ(GCE::varianceRatio(S{sized("A", 2, 0, 1.0), sized("B", 2, 0, 4.01), sized("C", 2, 0, 0.0),
                                          sized("D", 1), sized("E", 2, 0, kNaN)}),
                     4.01);
    // When no positive variance remains, the ratio falls back to 1, which never exceeds the
    // caution threshold.
    EXPECT_DOUBLE_EQ(GCE::varianceRatio(S{sized("A", 2, 0, 0.0)}), 1.0);
    EXPECT_DOUBLE_EQ(GCE::varianceRatio(S{}), 1.0);
}

TEST(GroupComparisonReadiness, VarianceRatioOfExactlyFourRaisesNoCaution) {
    // A alternates 0 and 2, B alternates 0 and 4: B's variance is exactly
    // four times A's (both computed without rounding).
    std::vector<std::string> groups;
    Cells outcomes;
    // A has mean 1 with every deviation ±1, giving variance 30/29. B has mean 2 with deviations
    // ±2, giving variance 120/29. The ratio is exactly 4.
    for (int i = 0; i < 30; ++i) {
        groups.push_back("A");
        outcomes.push_back(i % 2 == 0 ? 0.0 : 2.0);
        groups.push_back("B");
        outcomes.push_back(i % 2 == 0 ? 0.0 : 4.0);
    }
    // Ready shows that the variance caution needs strictly more than four times.
    EXPECT_EQ(GCE::readiness("y", "g", groups, outcomes).status, Status::ready);
    // The last pushed value is B's, so this lifts B's variance just past four times A's. Sizes
    // stay equal, so only the variance sentence appears.
    outcomes.back() = 4.01;
    EXPECT_EQ(messages(GCE::readiness("y", "g", groups, outcomes)),
              (std::vector<std::string>{
                  "The largest group variance is more than four times the smallest group variance."}));
}

TEST(GroupComparisonReadiness, IQRFlag) {
    struct Case {
        std::vector<double> values;
        bool flagged;
    };
    // Quartiles are medians of the lower and upper halves. For {-100, 1..7}: Q1 is 1.5, Q3 is 5.5
    // and IQR is 4, so the lower fence is 1.5 − 6 = −4.5. For odd n = 9: the halves {1..4} and {6,
    // 7, 8, 100} give 2.5 and 7.5, so the upper fence is 7.5 + 7.5 = 15. For the constant-heavy
    // case, IQR 0 gives no flag even with 100 present.
    const Case cases[] = {
        {{1, 2, 3, 4, 5, 6, 7, 100}, true},     // Q1 2.5, Q3 6.5, upper fence 12.5
        {{1, 2, 3, 4, 5, 6, 7, 12.5}, false},   // on the fence is not beyond it
        {{-100, 1, 2, 3, 4, 5, 6, 7}, true},    // below the lower fence
        {{1, 2, 3, 4, 5, 6, 7, 8, 100}, true},  // odd n: the middle value is in neither half
        {{1, 2, 100}, false},                   // fewer than 4 values
        {{5, 5, 5, 5, 5, 100}, false},          // IQR 0
        {{}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(GCE::hasIQRFlag(c.values), c.flagged) << c.values.back();
}

TEST(GroupComparisonReadiness, OrdinalOrSkewFlag) {
    // GroupSummary is built here from a label and raw cells, so the flag sees real values, not
    // just sizes.
    auto summary = [](std::vector<double> values) {
        Cells cells(values.begin(), values.end());
        return GroupSummary("G", cells);
    };
    const GroupSummary eightDistinct = summary({1, 2, 3, 4, 5, 6, 7, 8});
    // Eleven ratings take only five distinct values. Their halves' medians are 2 and 4, giving
    // fences −1 and 7, so no value lies outside and the flag comes from the values alone.
    const GroupSummary ratings = summary({1, 2, 2, 3, 3, 3, 4, 5, 5, 4, 3});
    const GroupSummary twoValues = summary({1, 1});
    const GroupSummary constant = summary({4, 4, 4, 4, 4, 4, 4, 4, 4});

    EXPECT_FALSE(GCE::ordinalOrSkewFlag(std::vector<GroupSummary>{eightDistinct}));
    // One flagged group is enough to set the flag for the whole list.
    EXPECT_TRUE(GCE::ordinalOrSkewFlag(std::vector<GroupSummary>{eightDistinct, ratings}));
    EXPECT_TRUE(GCE::ordinalOrSkewFlag(std::vector<GroupSummary>{constant}));  // one distinct value
    // Both groups stay unflagged here: the two-value group is skipped despite its single distinct
    // value, and the other has eight distinct values.
    EXPECT_FALSE(GCE::ordinalOrSkewFlag(std::vector<GroupSummary>{twoValues, eightDistinct}));  // n < 3 skipped
    // Symmetric outliers (skewness 0) with 12 distinct values: the IQR flag alone.
    EXPECT_TRUE(GCE::ordinalOrSkewFlag(
        std::vector<GroupSummary>{summary({-100, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 111})}));
    EXPECT_FALSE(GCE::ordinalOrSkewFlag(std::vector<GroupSummary>{}));
}

TEST(GroupComparisonReadiness, AssumptionWarnings) {
    const HomogeneityTestResult brownForsythe{"Brown-Forsythe", 5.0, 2, 40, 0.01, "", WarningLevel::caution};
    // The valid groups A and C total 25 values, which raises the small-N caution. 15/10 = 1.5
    // makes sizes uneven. A misses 2 of 12 while D misses 3 of 3. C's variance is 5 times A's.
    const std::vector<GroupSummary> all = {sized("A", 10, 2, 1.0), sized("b", 1), sized("C", 15, 0, 5.0),
                                           sized("D", 0, 3)};
    const std::vector<GroupSummary> valid = {all[0], all[2]};

    // The three flags are all true. The variance warning is serious and takes the name of the
    // passed result, even though that result carries the caution level. The per-group warnings
    // come first, in the order of all.
    EXPECT_EQ(messages(GCE::assumptionWarnings(all, valid, 1, 2, brownForsythe, true, true, true)),
              (std::vector<std::string>{
                  "serious: b has fewer than two valid outcome values.",
                  "serious: D has fewer than two valid outcome values.",
                  "caution: Total valid N is below 30; treat results as exploratory.",
                  "caution: Group sizes are uneven.",
                  "caution: 1 rows were excluded because the group value was missing.",
                  "caution: 2 rows have infinite outcome values and were left out.",
                  "caution: Missing outcome data are imbalanced across groups.",
                  "caution: The largest group variance is more than four times the smallest group variance.",
                  "serious: Brown-Forsythe test flags unequal variances.",
                  "caution: Skew or outlier patterns suggest reviewing Kruskal-Wallis as a sensitivity analysis.",
                  "info: A p-value is available, but assumption warnings should be reported with the result.",
              }));

    const std::vector<GroupSummary> clean = {sized("A", 20, 0, 1.0), sized("B", 20, 0, 2.0)};
    // With the first flag false, the passed result raises nothing. When no other warning exists,
    // the info line is left out too.
    EXPECT_TRUE(GCE::assumptionWarnings(clean, clean, 0, 0, brownForsythe, false, false, false).empty());
    // With the first flag true and no result, the warning falls back to the generic name.
    EXPECT_EQ(messages(GCE::assumptionWarnings(clean, clean, 0, 0, std::nullopt, true, false, false)),
              (std::vector<std::string>{
                  "serious: Variance test flags unequal variances.",
                  "info: A p-value is available, but assumption warnings should be reported with the result.",
              }));
    // No valid group: the small-N caution includes a total of 0.
    EXPECT_EQ(messages(GCE::assumptionWarnings({}, {}, 0, 0, std::nullopt, false, false, false)),
              (std::vector<std::string>{
                  "serious: Fewer than two valid groups are available.",
                  "caution: Total valid N is below 30; treat results as exploratory.",
                  "info: A p-value is available, but assumption warnings should be reported with the result.",
              }));
}
}  // namespace group_comparison_readiness_tests
