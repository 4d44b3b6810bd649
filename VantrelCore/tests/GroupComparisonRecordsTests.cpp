/*
 * Checks the record types used in group comparison. The warning-level and post-hoc-method
 * enumerations must list their cases in a fixed order and convert to and from exact raw texts,
 * display names and hashes. GroupSummary must build its counts and statistics from a list of
 * optional values: absent and NaN entries count as missing, and infinite ones are counted apart.
 * The tests also cover the identifiers of result rows, the totals of the aggregate result and its
 * field-by-field equality. Each test builds its own inputs and shares no state.
 */
#include "VantrelCore/stats/GroupComparisonRecords.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace group_comparison_records_tests {
using namespace vantrel;

TEST(GroupComparisonRecords, EnumerationsRoundTripTheirRawValues) {
    const std::vector<std::pair<std::string, std::string>> levels = {
        {"info", "Info"}, {"caution", "Caution"}, {"serious", "Serious"}};
    // The loop pairs cases with table rows by index, so allCases must return the cases in exactly
    // this order. The hash of a case must equal the hash of its raw text.
    const auto levelCases = allCases<WarningLevel>();
    ASSERT_EQ(levelCases.size(), levels.size());
    for (std::size_t i = 0; i < levels.size(); ++i) {
        EXPECT_EQ(rawValue(levelCases[i]), levels[i].first);
        EXPECT_EQ(displayName(levelCases[i]), levels[i].second);
        EXPECT_EQ(fromRawValue<WarningLevel>(levels[i].first), levelCases[i]);
        EXPECT_EQ(std::hash<WarningLevel>{}(levelCases[i]), std::hash<std::string_view>{}(levels[i].first));
    }

    const std::vector<std::pair<std::string, std::string>> methods = {
        {"tukey_hsd", "Tukey HSD"},
        {"games_howell", "Games-Howell"},
        {"holm_pairwise_t", "Holm pairwise t-tests"},
        {"bonferroni_pairwise_t", "Bonferroni pairwise t-tests"},
        {"dunn", "Dunn test"}};
    const auto methodCases = allCases<PostHocMethod>();
    ASSERT_EQ(methodCases.size(), methods.size());
    for (std::size_t i = 0; i < methods.size(); ++i) {
        EXPECT_EQ(rawValue(methodCases[i]), methods[i].first);
        EXPECT_EQ(displayName(methodCases[i]), methods[i].second);
        EXPECT_EQ(fromRawValue<PostHocMethod>(methods[i].first), methodCases[i]);
        // Every post-hoc method is required to report that exact p values are implemented.
        EXPECT_TRUE(exactPValuesImplemented(methodCases[i]));
        EXPECT_EQ(std::hash<PostHocMethod>{}(methodCases[i]), std::hash<std::string_view>{}(methods[i].first));
    }

    // Exactly the raw texts: no case folding, no trimming, no display names.
    for (const char* text : {"Info", "INFO", " info", "info ", "", "Tukey HSD", "Dunn", "dunn "}) {
        EXPECT_FALSE(fromRawValue<WarningLevel>(text)) << text;
        EXPECT_FALSE(fromRawValue<PostHocMethod>(text)) << text;
    }
}

TEST(GroupComparisonRecords, GroupSummaryFromOptionalValues) {
    // R: x <- c(1, 2, 3, 4); mean(x); median(x); sd(x); sd(x)/2; t.test(x)$conf.int
    const std::vector<std::optional<double>> values = {1.0, std::nullopt, 3.0, 2.0, std::nullopt, 4.0};
    // Worked example: the valid values 1, 3, 2, 4 give n 4, and the two absent entries make the
    // total 6. The mean is 2.5 and the variance is (2.25+0.25+0.25+2.25)/3 = 5/3. The standard
    // error is sd/2 because sqrt(4) is 2. The interval is 2.5 ± 3.182·0.6455, using the 0.975 t
    // quantile on 3 degrees of freedom.
    const GroupSummary s("North", values);
    EXPECT_EQ(s.id(), "North");
    EXPECT_EQ(s.n, 4);
    EXPECT_EQ(s.missingN, 2);
    EXPECT_EQ(s.totalN(), 6);
    EXPECT_DOUBLE_EQ(s.missingRate(), 2.0 / 6.0);
    EXPECT_EQ(s.validValues, (std::vector<double>{1, 3, 2, 4})); // row order
    EXPECT_DOUBLE_EQ(*s.mean, 2.5);
    EXPECT_DOUBLE_EQ(*s.median, 2.5);
    EXPECT_NEAR(*s.standardDeviation, 1.2909944487358056, 1e-14);
    EXPECT_NEAR(*s.variance, 5.0 / 3.0, 1e-14);
    EXPECT_NEAR(*s.standardError, 0.6454972243679028, 1e-14);
    EXPECT_EQ(*s.minimum, 1.0);
    EXPECT_EQ(*s.maximum, 4.0);
    EXPECT_NEAR(*s.confidenceIntervalLower, 0.44573974323947, 1e-10);
    EXPECT_NEAR(*s.confidenceIntervalUpper, 4.55426025676053, 1e-10);
    // Four valid values are enough for isValid. The next test shows that none or one is not.
    EXPECT_TRUE(s.isValid());
    EXPECT_EQ(s.namedGroup(), (NamedNumericGroup{"North", {1, 3, 2, 4}}));
}

TEST(GroupComparisonRecords, GroupSummaryOfTinyAndNonFiniteGroups) {
    const GroupSummary empty("E", std::vector<std::optional<double>>{});
    EXPECT_EQ(empty.totalN(), 0);
    EXPECT_EQ(empty.missingRate(), 0.0);
    // With no values, every optional figure stays empty and the missing rate is 0 rather than the
    // NaN that 0/0 would give.
    EXPECT_FALSE(empty.mean || empty.minimum || empty.standardDeviation || empty.confidenceIntervalLower);
    EXPECT_FALSE(empty.isValid());

    // One value: location figures only. Infinite and NaN entries enter no
    // figure, so they cannot turn the figures into NaN; NaN is missing (R's
    // NA), an infinite value is left out and counted apart.
    const double inf = std::numeric_limits<double>::infinity();
    // Trace: inf and -inf go to infiniteN (2), NaN goes to missingN (1), and only 7 is valid. The
    // total is 4, the missing rate 1/4, and the left-out rate (1+2)/4 = 0.75.
    const std::vector<std::optional<double>> values = {inf, 7.0, std::numeric_limits<double>::quiet_NaN(), -inf};
    const GroupSummary one("One", values);
    EXPECT_EQ(one.n, 1);
    EXPECT_EQ(one.missingN, 1);
    EXPECT_EQ(one.infiniteN, 2);
    EXPECT_EQ(one.totalN(), 4);
    EXPECT_DOUBLE_EQ(one.missingRate(), 0.25);
    EXPECT_DOUBLE_EQ(one.leftOutRate(), 0.75);
    EXPECT_EQ(*one.mean, 7.0);
    EXPECT_EQ(*one.minimum, 7.0);
    EXPECT_FALSE(one.standardDeviation || one.variance || one.standardError || one.confidenceIntervalUpper);
    EXPECT_FALSE(one.isValid());
}

TEST(GroupComparisonRecords, GroupSummaryCountsCellsThatAreNotNumbersApartFromTheMissing) {
    // Of the three absent entries, the caller knows two are cells that are not numbers.
    const std::vector<std::optional<double>> values = {1.0, std::nullopt, 2.0, std::nullopt, std::nullopt, 4.0};
    // The third argument says how many of the absent entries are cells that are not numbers. Of
    // the three nullopt entries, two go to notNumberN and one stays missing. The left-out rate
    // (1+2)/6 = 0.5 counts both kinds, while the missing rate counts only the one.
    const GroupSummary s("G", values, 2);
    EXPECT_EQ(s.n, 3);
    EXPECT_EQ(s.missingN, 1);
    EXPECT_EQ(s.notNumberN, 2);
    EXPECT_EQ(s.totalN(), 6);
    EXPECT_DOUBLE_EQ(s.missingRate(), 1.0 / 6.0);
    EXPECT_DOUBLE_EQ(s.leftOutRate(), 0.5);
}

TEST(GroupComparisonRecords, IdentifiersAndTotals) {
    PairwiseComparisonResult row;
    row.groupA = "Group 1";
    row.groupB = "Group-2";
    row.method = PostHocMethod::bonferroniPairwiseT;
    // The identifier joins groupA, groupB and the method's raw text with hyphens, even when the
    // group names already contain hyphens or spaces.
    EXPECT_EQ(row.id(), "Group 1-Group-2-bonferroni_pairwise_t");
    EXPECT_EQ((AssumptionWarning{WarningLevel::serious, "Very small groups."}).id(), "serious-Very small groups.");
    // A homogeneity result's identifier is its test name alone.
    EXPECT_EQ((HomogeneityTestResult{"Brown-Forsythe", 1, 2, 3, 0.4, "", WarningLevel::info}).id(), "Brown-Forsythe");

    GroupComparisonAnalysisResult result;
    EXPECT_EQ(result.validN(), 0);
    result.groupSummaries.emplace_back("A", std::vector<std::optional<double>>{1.0, 2.0, std::nullopt});
    result.groupSummaries.emplace_back("B", std::vector<std::optional<double>>{3.0, 4.0, 5.0});
    // validN sums n over the summaries: 2 from A, whose third entry is missing, plus 3 from B.
    EXPECT_EQ(result.validN(), 5);

    // Equality is field by field, optionals included.
    GroupComparisonAnalysisResult other = result;
    EXPECT_EQ(other, result);
    // Clearing a single optional bound on the copy is enough to make the two results unequal.
    other.groupSummaries[1].confidenceIntervalLower.reset();
    EXPECT_NE(other, result);
}
}  // namespace group_comparison_records_tests
