// Range checks, blanking, outlier rules and duplicate rows.

#include "VantrelCore/prepare/DataCleaning.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace vantrel {
namespace data_cleaning_tests {

namespace {

using Indices = std::vector<std::int64_t>;
constexpr std::nullopt_t N = std::nullopt;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// fromRawValue matches the raw text exactly, so a different letter case such as "zscore" or "IQR"
// is rejected.
TEST(OutlierMethodRecord, RawValuesAndDisplayNames) {
    EXPECT_EQ(allCases<OutlierMethod>(), (std::array{OutlierMethod::iqr, OutlierMethod::zScore}));
    EXPECT_EQ(rawValue(OutlierMethod::iqr), "iqr");
    EXPECT_EQ(displayName(OutlierMethod::iqr), "Tukey IQR (1.5 x IQR fences)");
    EXPECT_EQ(rawValue(OutlierMethod::zScore), "zScore");
    EXPECT_EQ(displayName(OutlierMethod::zScore), "Z-score (|z| > 3)");
    EXPECT_EQ(fromRawValue<OutlierMethod>("zScore"), OutlierMethod::zScore);
    EXPECT_FALSE(fromRawValue<OutlierMethod>("zscore"));
    EXPECT_FALSE(fromRawValue<OutlierMethod>("IQR"));
}

TEST(DataCleaningRange, ReportTable) {
    struct Case {
        const char* name;
        NumericColumn values;
        std::optional<double> lower, upper;
        OutOfRangeReport expected;
    };
    // As the cases read, an expected report lists the below and above counts, their total, the
    // below and above indices, and the observed minimum and maximum of present values. For
    // example, {1, N, 7, 10} with bounds 2..8 flags index 0 below and index 3 above, and the
    // minimum and maximum still span 1..10. With reversed bounds 5 and 3, the value 4 is counted
    // once, as below.
    const std::vector<Case> cases{
        {"one below, one above", {1, N, 7, 10}, 2, 8, {1, 1, 2, {0}, {3}, 1, 10}},
        {"bounds are inside", {1, 5, 3}, 1, 5, {0, 0, 0, {}, {}, 1, 5}},
        {"no bounds", {4, -2, N, 9}, N, N, {0, 0, 0, {}, {}, -2, 9}},
        {"only missing values", {N, N}, 0, 1, {0, 0, 0, {}, {}, N, N}},
        {"empty", {}, 0, 1, {}},
        {"lower bound above upper: below only", {1, 4, 7}, 5, 3, {2, 1, 3, {0, 1}, {2}, 1, 7}},
        {"only a lower bound", {-1, 0, 1e300}, 0, N, {1, 0, 1, {0}, {}, -1, 1e300}},
        {"NaN counts as missing", {kNaN, 3, kNaN, 12}, 0, 10, {0, 1, 1, {}, {3}, 3, 12}},
        {"infinities are values", {-kInf, 1, kInf}, 0, 10, {1, 1, 2, {0}, {2}, -kInf, kInf}},
        {"first minimum kept on ties", {-0.0, 0.0}, N, N, {0, 0, 0, {}, {}, -0.0, -0.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OutOfRangeReport report = DataCleaning::outOfRange(c.values, c.lower, c.upper);
        EXPECT_EQ(report, c.expected);
        // EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign bit is checked separately to show
        // the first minimum, -0.0, was kept.
        if (report.observedMin) {
            EXPECT_EQ(std::signbit(*report.observedMin), std::signbit(*c.expected.observedMin));
        }
    }
}

TEST(DataCleaningRange, BlankingTable) {
    struct Case {
        NumericColumn values;
        std::optional<double> lower, upper;
        NumericColumn expected;
    };
    // Values outside the inclusive bounds, and NaN, become missing. With reversed bounds 5 and 3,
    // 2 falls below and 7 above, so both go.
    for (const Case& c : {Case{{0, 3, N, 9}, 1, 5, {N, 3, N, N}}, Case{{1, 5}, 1, 5, {1, 5}},
                          Case{{-4, 4}, N, 0, {-4, N}}, Case{{}, 0, 1, {}}, Case{{kNaN, 2}, N, N, {N, 2}},
                          Case{{2, 7}, 5, 3, {N, N}}})
        EXPECT_EQ(DataCleaning::clampToMissing(c.values, c.lower, c.upper), c.expected);
}

// Frozen from cleaning_reference.R (R 4.2: quantile(x, c(.25, .75), type = 7),
// mean, sd); the R script's kNaN entries are NA, missing values here.
struct RuleReference {
    // When applies is false the rule produced no fences, and lower and upper are not compared.
    bool applies;
    double lower, upper;
    Indices flagged;
};
struct OutlierReference {
    const char* name;
    std::vector<double> values;
    RuleReference tukey;
    RuleReference zScore;
};
const std::vector<OutlierReference> kOutlierReferences{
#include "data/prepare/cleaning_reference.inc"
};

TEST(DataCleaningOutliers, AgreeWithR) {
    for (const OutlierReference& r : kOutlierReferences) {
        NumericColumn column;
        // A NaN in the reference values stands for a missing entry and becomes an absent optional
        // before the call.
        for (double v : r.values) column.push_back(std::isnan(v) ? std::nullopt : std::optional<double>(v));
        for (auto [method, expected] : {std::pair{OutlierMethod::iqr, r.tukey}, {OutlierMethod::zScore, r.zScore}}) {
            SCOPED_TRACE(std::string(r.name) + " / " + std::string(rawValue(method)));
            const OutlierReport report = DataCleaning::outliers(column, method);
            EXPECT_EQ(report.method, method);
            EXPECT_EQ(report.flaggedIndices, expected.flagged);
            EXPECT_EQ(report.flaggedCount, static_cast<std::int64_t>(expected.flagged.size()));
            // ASSERT ends this case as soon as fence presence disagrees, so the dereferences below
            // never read an absent fence.
            ASSERT_EQ(report.lowerFence.has_value(), expected.applies);
            ASSERT_EQ(report.upperFence.has_value(), expected.applies);
            if (!expected.applies) continue;
            // R's mean() refines its sum in long double; ours sums in order.
            EXPECT_NEAR(*report.lowerFence, expected.lower, 1e-12 * std::max(1.0, std::fabs(expected.lower)));
            EXPECT_NEAR(*report.upperFence, expected.upper, 1e-12 * std::max(1.0, std::fabs(expected.upper)));
        }
    }
}

TEST(DataCleaningOutliers, EdgeCases) {
    // Empty, one value, and NaN entries (counted as missing, never sorted).
    for (const NumericColumn& values : {NumericColumn{}, NumericColumn{N, N}, NumericColumn{4},
                                        NumericColumn{kNaN, kNaN, kNaN, kNaN, 1}}) {
        for (OutlierMethod method : allCases<OutlierMethod>()) {
            const OutlierReport report = DataCleaning::outliers(values, method);
            // Neither method applies to these columns: the report has no fences and no flags but
            // still names its method.
            EXPECT_EQ(report, (OutlierReport{method, N, N, {}, 0}));
        }
    }
    // NaN among four values: the rule sees three and does not apply.
    EXPECT_FALSE(DataCleaning::outliers({1, kNaN, 2, 100}, OutlierMethod::iqr).lowerFence);
    // The five present values 1, 2, 3, 4 and 100 give type-7 quartiles 2 and 4. The IQR is 2, so
    // the fences are 2 - 3 = -1 and 4 + 3 = 7. Only 100 lies outside, and it is reported by its
    // index 5 in the original column, the NaN included.
    const OutlierReport withNaN = DataCleaning::outliers({kNaN, 1, 2, 3, 4, 100}, OutlierMethod::iqr);
    EXPECT_EQ(withNaN.lowerFence, -1);
    EXPECT_EQ(withNaN.upperFence, 7);
    EXPECT_EQ(withNaN.flaggedIndices, Indices{5});
    // An infinite value: the z-score variance is not a number, so the rule does not apply.
    EXPECT_EQ(DataCleaning::outliers({1, 2, kInf}, OutlierMethod::zScore).flaggedCount, 0);
    EXPECT_FALSE(DataCleaning::outliers({1, 2, kInf}, OutlierMethod::zScore).lowerFence);
}

// Frozen from duplicates_reference.py (pandas 1.5: df.duplicated(keep=False),
// whole rows padded with NaN, key columns after df.fillna("")).
struct DuplicateReference {
    const char* name;
    std::vector<Row> rows;
    // When keys is absent, whole rows are compared; otherwise only the listed column positions are
    // compared.
    std::optional<Indices> keys;
    std::vector<Indices> groups;
};
const std::vector<DuplicateReference> kDuplicateReferences{
#include "data/prepare/duplicates_reference.inc"
};

TEST(DataCleaningDuplicates, AgreeWithPandas) {
    for (const DuplicateReference& r : kDuplicateReferences) {
        SCOPED_TRACE(r.name);
        const DuplicateReport report =
            r.keys ? DataCleaning::duplicateRows(r.rows, *r.keys) : DataCleaning::duplicateRows(r.rows);
        EXPECT_EQ(report.groups, r.groups);
        std::int64_t repeats = 0;
        // Each group adds every row after its first; for example, a group {0, 2, 5} adds 2
        // repeats.
        for (const Indices& group : r.groups) repeats += static_cast<std::int64_t>(group.size()) - 1;
        EXPECT_EQ(report.duplicateGroupCount, static_cast<std::int64_t>(r.groups.size()));
        EXPECT_EQ(report.totalDuplicateRows, repeats);
    }
}

TEST(DataCleaningDuplicates, KeyColumnsOutsideRowsAndNoKeys) {
    const std::vector<Row> rows{{"a", "1"}, {"b", "1"}, {"a"}, {"a", "1", "z"}};
    // An empty key list yields the default, empty report rather than one group holding every row.
    EXPECT_EQ(DataCleaning::duplicateRows(rows, {}), DuplicateReport{});
    // Negative and far positions read as the empty text in every row.
    EXPECT_EQ(DataCleaning::duplicateRows(rows, {-1, 7}), (DuplicateReport{1, 3, {{0, 1, 2, 3}}}));
    // Keys 0 and 2 read ("a", "") for rows 0 and 2, ("b", "") for row 1 and ("a", "z") for row 3,
    // so only rows 0 and 2 match.
    EXPECT_EQ(DataCleaning::duplicateRows(rows, {0, 2}), (DuplicateReport{1, 1, {{0, 2}}}));
    EXPECT_EQ(DataCleaning::duplicateRows({}), DuplicateReport{});
    // Two empty rows are equal as whole rows and form one group.
    EXPECT_EQ(DataCleaning::duplicateRows({{}, {}}), (DuplicateReport{1, 1, {{0, 1}}}));
}

TEST(DataCleaningDuplicates, ManyRowsWithCollidingPrefixes) {
    // Rows that differ only in their last cell, and whole runs of repeats: the
    // groups follow first appearance and hold every repeat in order.
    std::vector<Row> rows;
    // i % 1000 repeats each last cell at i, i + 1000 and i + 2000, which gives 1000 groups of
    // three and 2000 repeats.
    for (int i = 0; i < 3000; ++i) rows.push_back({"same", "prefix", std::to_string(i % 1000)});
    const DuplicateReport report = DataCleaning::duplicateRows(rows);
    ASSERT_EQ(report.duplicateGroupCount, 1000);
    EXPECT_EQ(report.totalDuplicateRows, 2000);
    EXPECT_EQ(report.groups[0], (Indices{0, 1000, 2000}));
    EXPECT_EQ(report.groups[999], (Indices{999, 1999, 2999}));
}

} // namespace
}  // namespace data_cleaning_tests
} // namespace vantrel
