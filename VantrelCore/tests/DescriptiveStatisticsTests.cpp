/*
 * Checks the descriptive statistics: the elementary functions on plain lists of doubles, and the
 * summary that turns one column of optional numbers into a DescriptiveSummary. The elementary
 * functions are compared with the reference table, and the summary is compared with the reference
 * table and with those same functions. Further tests cover how the summary counts missing, NaN and
 * infinite entries, the readiness issues and method record it attaches, and frequency tables of
 * text. The rest check that parallel and sequential summaries agree, that equality and hashing
 * hold, and that JSON round-trips with strict reading. The seeded randomColumn helper feeds the
 * parallel, hash and JSON tests.
 */
#include "VantrelCore/stats/DescriptiveStatistics.hpp"

#include "VantrelCore/support/ThreadPool.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace vantrel {
namespace descriptive_statistics_tests {

namespace {

using DS = DescriptiveStatistics;
using enum AnalysisReadinessStatus;
using Column = std::vector<std::optional<double>>;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::nullopt_t NA = std::nullopt;

// These readiness messages are compared character for character, so any change to the library's
// wording must be repeated here.
const std::string kOneValue = "Only one valid value is available; spread and confidence intervals cannot be estimated.";
const std::string kBelow30 = "Valid N is below 30; treat descriptive shape checks as exploratory.";
const std::string kNoValues = "No non-missing numeric values are available.";

// The tolerance is 1e-10 relative to the expected value, with a floor of 1, so expectations near
// zero get an absolute 1e-10. For example, -999999.67 allows about 1e-4. The ASSERT leaves only
// this helper, so the caller's later checks still run.
void expectNear(const std::optional<double>& actual, double expected, const char* what) {
    ASSERT_TRUE(actual.has_value()) << what;
    EXPECT_NEAR(*actual, expected, 1e-10 * std::max(1.0, std::fabs(expected))) << what;
}

// A single check over the OR of every spread field, so it passes only when all of them are
// nullopt, but a failure does not say which field was set. Mean, median, extremes and modes are
// left out, so the one-value case can use it while its mean is present.
void expectAllSpreadAbsent(const DescriptiveSummary& s) {
    EXPECT_FALSE(s.variance || s.standardDeviation || s.standardError || s.firstQuartile || s.thirdQuartile ||
                 s.interquartileRange || s.skewness || s.confidenceIntervalLower || s.confidenceIntervalUpper);
}

// Values from R 4.2 (tests/data/stats/descriptives_reference.R):
// mean(x), sd(x), t.test(x)$conf.int, t.test(x, conf.level = 0.90)$conf.int,
// psych::describe(x, type = 2)$skew, median(x).
struct Reference {
    const char* name;
    std::vector<double> x;
    // Each bound pair holds the lower and upper limits of the mean's interval at that level. The
    // skew field is the bias-adjusted sample skewness.
    double mean, sd, lower95, upper95, lower90, upper90, skew, median;
};

// A function-local static, built on first call and shared by the two reference tests that follow.
const std::vector<Reference>& references() {
    static const std::vector<Reference> table = {
        {"small", {4.2, 7.9, 1.3}, 4.4666666666666668, 3.3080709383768263, -3.7510371045005089, 12.684370437833843,
         -1.1102594815943856, 10.04359281492772, 0.36039198561471053, 4.2},
        {"ten", {2.5, 3.1, 4.7, 1.2, 8.9, 5.5, 3.3, 2.2, 7.1, 6.0}, 4.45, 2.4259018941416408, 2.7146143268184608,
         6.1853856731815391, 3.0437502606050351, 5.8562497393949648, 0.53033206454264348, 4.0},
        {"skewed",
         {0.12, 0.5, 0.51, 0.9, 1.1, 1.3, 1.35, 1.8, 2.2, 2.9, 3.4, 4.1, 5.8, 7.7, 12.4, 19.0,
          0.07, 0.33, 0.81, 1.05, 1.6, 2.45, 3.05, 0.95, 26.3, 0.66, 1.15, 0.44, 2.75, 9.9, 1.7},
         3.8158064516129033, 5.8594065536784798, 1.666558776058239, 5.9650541271675674, 2.0296422186934095,
         5.6019706845323967, 2.7099333318295074, 1.6},
        {"negative",
         {-1e6 + 0.25, -1e6 + 1.5, -1e6 + 0.75, -1e6 + 2.0, -1e6 + 0.5, -1e6 - 3.0},
         -999999.66666666663, 1.7583135859870578, -1000001.51190361, -999997.82142972341, -1000001.1131258493,
         -999998.22020748409, -1.6965993226481257, -999999.375},
    };
    return table;
}

TEST(DescriptiveStatistics, ElementaryFunctionsMatchR) {
    for (const Reference& r : references()) {
        SCOPED_TRACE(r.name);
        // n is used to derive the figures without a reference column of their own. The population
        // variance is sd²·(n−1)/n, so for "small" it is 3.3081²·2/3 ≈ 7.295. The standard error is
        // sd/√n.
        const double n = static_cast<double>(r.x.size());
        expectNear(DS::mean(r.x), r.mean, "mean");
        expectNear(DS::median(r.x), r.median, "median");
        expectNear(DS::standardDeviation(r.x, true), r.sd, "sd");
        expectNear(DS::variance(r.x, true), r.sd * r.sd, "variance");
        expectNear(DS::variance(r.x, false), r.sd * r.sd * (n - 1) / n, "population variance");
        expectNear(DS::standardError(r.x), r.sd / std::sqrt(n), "standard error");
        expectNear(DS::skewness(r.x), r.skew, "skewness");
        const auto ci95 = DS::confidenceIntervalForMean(r.x, 0.95);
        ASSERT_TRUE(ci95.has_value());
        // The interval bounds use a purely relative tolerance with no floor, so a bound of exactly
        // zero would demand exact equality.
        EXPECT_NEAR(ci95->lower, r.lower95, 1e-9 * std::fabs(r.lower95));
        EXPECT_NEAR(ci95->upper, r.upper95, 1e-9 * std::fabs(r.upper95));
        const auto ci90 = DS::confidenceIntervalForMean(r.x, 0.90);
        ASSERT_TRUE(ci90.has_value());
        EXPECT_NEAR(ci90->lower, r.lower90, 1e-9 * std::fabs(r.lower90));
        EXPECT_NEAR(ci90->upper, r.upper90, 1e-9 * std::fabs(r.upper90));
    }
}

TEST(DescriptiveStatistics, SummaryMatchesRAndTheElementaryFunctions) {
    for (const Reference& r : references()) {
        SCOPED_TRACE(r.name);
        Column column(r.x.begin(), r.x.end());
        // Inserting one nullopt at position 1 must raise only totalN and missingN. Every figure
        // below has to match the unpadded reference.
        column.insert(column.begin() + 1, NA); // a missing entry changes nothing but the counts
        const DescriptiveSummary s = DS::summary(column, "score", 0.95);
        EXPECT_EQ(s.totalN, static_cast<std::int64_t>(r.x.size() + 1));
        EXPECT_EQ(s.validN, static_cast<std::int64_t>(r.x.size()));
        EXPECT_EQ(s.missingN, 1);
        expectNear(s.mean, r.mean, "mean");
        expectNear(s.median, r.median, "median");
        expectNear(s.standardDeviation, r.sd, "sd");
        expectNear(s.variance, r.sd * r.sd, "variance");
        expectNear(s.standardError, r.sd / std::sqrt(static_cast<double>(r.x.size())), "se");
        expectNear(s.skewness, r.skew, "skewness");
        ASSERT_TRUE(s.confidenceIntervalLower && s.confidenceIntervalUpper);
        EXPECT_NEAR(*s.confidenceIntervalLower, r.lower95, 1e-9 * std::fabs(r.lower95));
        EXPECT_NEAR(*s.confidenceIntervalUpper, r.upper95, 1e-9 * std::fabs(r.upper95));
        const auto q = DS::quartiles(r.x);
        ASSERT_TRUE(q.has_value());
        // Quartiles, modes and extremes are compared with EXPECT_EQ against the elementary
        // functions, so the summary must reproduce them bit for bit, not just nearly.
        EXPECT_EQ(s.firstQuartile, q->q1);
        EXPECT_EQ(s.thirdQuartile, q->q3);
        EXPECT_EQ(s.interquartileRange, q->q3 - q->q1);
        EXPECT_EQ(s.modes, DS::mode(r.x));
        EXPECT_EQ(s.minimum, *std::min_element(r.x.begin(), r.x.end()));
        EXPECT_EQ(s.maximum, *std::max_element(r.x.begin(), r.x.end()));
    }
}

TEST(DescriptiveStatistics, QuartilesMedianAndModeRules) {
    struct Case {
        std::vector<double> x;
        std::optional<double> median;
        std::optional<DS::Quartiles> quartiles;
        std::optional<std::vector<double>> modes;
    };
    // Quartiles are medians of the lower and upper halves, with the median left out of both when n
    // is odd. So 1..5 gives 1.5 and 4.5, and the ten-value list splits into 1.2…3.3 and 4.7…8.9,
    // giving 2.5 and 6.0. A single value has a median but no quartiles. Modes are absent when
    // every value occurs once, otherwise they are all tied values in ascending order.
    const Case cases[] = {
        {{}, std::nullopt, std::nullopt, std::nullopt},
        {{7}, 7.0, std::nullopt, std::nullopt},
        {{9, 7}, 8.0, DS::Quartiles{7, 9}, std::nullopt},
        {{4, 2, 3, 1}, 2.5, DS::Quartiles{1.5, 3.5}, std::nullopt},
        {{5, 1, 4, 2, 3}, 3.0, DS::Quartiles{1.5, 4.5}, std::nullopt},
        {{2.5, 3.1, 4.7, 1.2, 8.9, 5.5, 3.3, 2.2, 7.1, 6.0}, 4.0, DS::Quartiles{2.5, 6.0}, std::nullopt},
        {{3, 1, 3, 1, 2}, 2.0, DS::Quartiles{1, 3}, std::vector<double>{1, 3}},
        {{1, 1, 2, 2, 3}, 2.0, DS::Quartiles{1, 2.5}, std::vector<double>{1, 2}},
        {{2, 2, 2}, 2.0, DS::Quartiles{2, 2}, std::vector<double>{2}},
        {{5, -1, 5, -1, -1, 0.5}, 0.5 * (-1 + 0.5), DS::Quartiles{-1, 5}, std::vector<double>{-1}},
        {{0.0, -0.0, 1}, 0.0, DS::Quartiles{0, 1}, std::vector<double>{-0.0}}, // 0 and -0 are equal
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.x));
        EXPECT_EQ(DS::median(c.x), c.median);
        EXPECT_EQ(DS::quartiles(c.x), c.quartiles);
        EXPECT_EQ(DS::mode(c.x), c.modes);
        // Summaries are only taken of non-empty lists here, because the empty-column summary has
        // its own test below.
        if (!c.x.empty()) {
            const DescriptiveSummary s = DS::summary(c.x, std::nullopt, 0.95);
            EXPECT_EQ(s.median, c.median);
            EXPECT_EQ(s.modes, c.modes);
            // The summary's quartile fields must be absent exactly when quartiles returns none,
            // and otherwise equal its q1 and q3.
            EXPECT_EQ(s.firstQuartile, c.quartiles ? std::optional(c.quartiles->q1) : std::nullopt);
            EXPECT_EQ(s.thirdQuartile, c.quartiles ? std::optional(c.quartiles->q3) : std::nullopt);
        }
    }
}

TEST(DescriptiveStatistics, ThresholdsOfTheElementaryFunctions) {
    const std::vector<double> one{3}, two{5, 5}, constant{2, 2, 2};
    // With one value the population variance is 0, but every n − 1 figure is undefined. The empty
    // list gives nothing at all, not even a mean.
    EXPECT_EQ(DS::variance(one, false), 0.0);
    EXPECT_FALSE(DS::variance(one, true));
    EXPECT_FALSE(DS::standardDeviation(one, true));
    EXPECT_FALSE(DS::standardError(one));
    EXPECT_FALSE(DS::confidenceIntervalForMean(one, 0.95));
    EXPECT_FALSE(DS::variance({}, false));
    EXPECT_FALSE(DS::mean({}));
    EXPECT_FALSE(DS::skewness(two)); // n < 3
    EXPECT_FALSE(DS::skewness(constant)); // standard deviation 0
    // Two equal values have a standard error of 0, so the interval collapses onto the mean.
    EXPECT_EQ(DS::confidenceIntervalForMean(two, 0.95), (DS::MeanInterval{5, 5}));
    // Only levels strictly between 0 and 1 give an interval. NaN fails that test as well.
    for (double level : {0.0, 1.0, -0.5, 1.5, kNaN})
        EXPECT_FALSE(DS::confidenceIntervalForMean(std::vector<double>{1, 2, 3}, level)) << level;
}

TEST(DescriptiveStatistics, SummaryEdgeCases) {
    {
        SCOPED_TRACE("only missing entries");
        const DescriptiveSummary s = DS::summary(Column{NA, NA, NA}, "x", 0.95);
        EXPECT_EQ(s.validN, 0);
        EXPECT_EQ(s.missingN, 3);
        EXPECT_FALSE(s.mean || s.median || s.minimum || s.maximum || s.modes);
        expectAllSpreadAbsent(s);
        EXPECT_EQ(s.readiness.status, blocked);
        // The issue about the value count comes first and the missing-entries sentence second. The
        // status follows the worst issue.
        EXPECT_EQ(s.readiness.issues, (std::vector<AnalysisReadinessIssue>{
                                          {blocked, kNoValues}, {caution, "3 values were excluded as missing."}}));
    }
    {
        SCOPED_TRACE("empty column");
        const DescriptiveSummary s = DS::summary(Column{}, std::nullopt, 0.95);
        EXPECT_EQ(s.totalN, 0);
        EXPECT_FALSE(s.mean || s.modes);
        // With no missing entries, the missing-entries sentence is left out entirely.
        EXPECT_EQ(s.readiness.issues, (std::vector<AnalysisReadinessIssue>{{blocked, kNoValues}}));
    }
    {
        SCOPED_TRACE("one value among three entries");
        const DescriptiveSummary s = DS::summary(Column{NA, 4.0, NA}, std::nullopt, 0.95);
        EXPECT_EQ(s.mean, 4.0);
        EXPECT_EQ(s.median, 4.0);
        EXPECT_EQ(s.minimum, 4.0);
        EXPECT_EQ(s.maximum, 4.0);
        // A single value occurs only once, so there is no mode even though the centre and extremes
        // exist.
        EXPECT_FALSE(s.modes);
        expectAllSpreadAbsent(s);
        EXPECT_EQ(s.readiness.status, caution);
        EXPECT_EQ(s.readiness.issues, (std::vector<AnalysisReadinessIssue>{
                                          {caution, kOneValue}, {caution, "2 values were excluded as missing."}}));
    }
    {
        SCOPED_TRACE("two equal values");
        const DescriptiveSummary s = DS::summary(std::vector<double>{5, 5}, std::nullopt, 0.95);
        EXPECT_EQ(s.variance, 0.0);
        EXPECT_EQ(s.standardDeviation, 0.0);
        // Skewness is still absent because n is below 3, while the zero variance itself is
        // reported.
        EXPECT_FALSE(s.skewness);
        EXPECT_EQ(s.modes, std::vector<double>{5});
        EXPECT_EQ(s.firstQuartile, 5.0);
        EXPECT_EQ(s.thirdQuartile, 5.0);
        EXPECT_EQ(s.confidenceIntervalLower, 5.0);
        EXPECT_EQ(s.confidenceIntervalUpper, 5.0);
    }
    {
        SCOPED_TRACE("constant values");
        const DescriptiveSummary s = DS::summary(std::vector<double>{2, 2, 2}, std::nullopt, 0.95);
        EXPECT_FALSE(s.skewness);
        // Three constant values reach n = 3, but the zero standard deviation still leaves skewness
        // out.
        EXPECT_EQ(s.modes, std::vector<double>{2});
    }
}

// A critical value far above 100: t.test(c(1, 3), conf.level = 0.999)$conf.int
// in R 4.2 is -634.6192487687897 to 638.6192487687897 (qt(0.9995, 1) = 636.619...).
TEST(DescriptiveStatistics, IntervalWithALargeCriticalValue) {
    const std::vector<double> x{1, 3};
    // For 1 and 3 the mean is 2, sd is √2 and se is √2/√2 = 1. The bounds are therefore 2 ±
    // qt(0.9995, 1), which checks that a critical value above 600 is computed without being
    // capped.
    const auto interval = DS::confidenceIntervalForMean(x, 0.999);
    ASSERT_TRUE(interval.has_value());
    EXPECT_NEAR(interval->lower, -634.6192487687897, 1e-9);
    EXPECT_NEAR(interval->upper, 638.6192487687897, 1e-9);
    // The summary at the same level must give the same bounds. They are dereferenced unchecked,
    // since the function call above already proved they exist.
    const DescriptiveSummary s = DS::summary(x, std::nullopt, 0.999);
    EXPECT_NEAR(*s.confidenceIntervalLower, -634.6192487687897, 1e-9);
    EXPECT_NEAR(*s.confidenceIntervalUpper, 638.6192487687897, 1e-9);
}

TEST(DescriptiveStatistics, InvalidLevelsDropOnlyTheInterval) {
    for (double level : {1.0, 0.0, -0.2, 1.7}) {
        // An invalid level removes only the interval. The standard error stays, and the method
        // record stores the level exactly as given, invalid or not.
        const DescriptiveSummary s = DS::summary(std::vector<double>{1, 2, 3, 4}, "v", level);
        EXPECT_FALSE(s.confidenceIntervalLower || s.confidenceIntervalUpper) << level;
        EXPECT_TRUE(s.standardError.has_value());
        EXPECT_EQ(s.methodMetadata.confidenceLevel, level);
    }
}

TEST(DescriptiveStatistics, ReadinessTextsByValidCount) {
    struct Case {
        int present, missing;
        AnalysisReadinessStatus status;
        std::vector<AnalysisReadinessIssue> issues;
    };
    // Thirty valid values is the threshold for ready. From 2 to 29 values the cautionary shape
    // note appears, and any missing entry adds its own caution even at 30.
    const std::vector<Case> cases = {
        {0, 0, blocked, {{blocked, kNoValues}}},
        {1, 0, caution, {{caution, kOneValue}}},
        {2, 0, caution, {{caution, kBelow30}}},
        {29, 0, caution, {{caution, kBelow30}}},
        {30, 0, ready, {}},
        {30, 1, caution, {{caution, "1 values were excluded as missing."}}},
        {29, 12, caution, {{caution, kBelow30}, {caution, "12 values were excluded as missing."}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.present << " present, " << c.missing << " missing");
        Column column;
        // The values cycle through 0..6, so columns longer than seven have ties.
        for (int i = 0; i < c.present; ++i) column.push_back(static_cast<double>(i % 7));
        // Each nullopt goes in at i % (current size + 1), which never passes the end, so the
        // insert is valid. This spreads the missing entries over the front, middle and end as the
        // column grows.
        for (int i = 0; i < c.missing; ++i) column.insert(column.begin() + (i % (column.size() + 1)), NA);
        const DescriptiveSummary s = DS::summary(column, "item", 0.95);
        EXPECT_EQ(s.readiness.status, c.status);
        EXPECT_EQ(s.readiness.issues, c.issues);
        // The minimum-requirement text is the same for every count.
        EXPECT_EQ(s.readiness.minimumRequired, "at least one numeric value; at least two for spread estimates");
        EXPECT_EQ(s.readiness.totalRows, c.present + c.missing);
        EXPECT_EQ(s.readiness.validCases, c.present);
        // A single-column summary has no groups, so usableGroups stays unset.
        EXPECT_FALSE(s.readiness.usableGroups.has_value());
    }
}

TEST(DescriptiveStatistics, MethodRecord) {
    const DescriptiveSummary named = DS::summary(std::vector<double>{1, 2}, "age", 0.9);
    EXPECT_EQ(named.methodMetadata, (DescriptiveMethodMetadata{"age", "available-case deletion",
                                                               "sample variance with n - 1 denominator", 0.9,
                                                               "Student t confidence interval for the mean",
                                                               "Vantrel native 0.1.0"}));
    EXPECT_EQ(named.variableName, "age");
    // Without a name, variableName is also absent from the method record, not stored as an empty
    // string.
    EXPECT_FALSE(DS::summary(std::vector<double>{1, 2}, std::nullopt, 0.9).methodMetadata.variableName);
}

TEST(DescriptiveStatistics, FrequencyTableCountsTextsAsPassedAndSkipsMarkers) {
    const std::vector<std::string> texts{"b", "a", "b", " NA", "", "a "};
    // Only "b" repeats, so it leads. The tie between "a" and "a " is ordered by text, because
    // counted texts keep their spaces while " NA" and "" are skipped as markers.
    EXPECT_EQ(DS::frequencyTable(texts),
              (std::vector<DS::FrequencyEntry>{{"b", 2}, {"a", 1}, {"a ", 1}}));
    const std::vector<std::string> cased{"A", "a", " A", "A", "N/A", "\tn/a\n"};
    // Case and surrounding whitespace count when grouping texts ("A", "a", " A" stay apart), and
    // ties sort bytewise, so the space puts " A" before "a". Marker detection, by contrast,
    // ignores case and trims whitespace, as "\tn/a\n" shows.
    EXPECT_EQ(DS::frequencyTable(cased), (std::vector<DS::FrequencyEntry>{{"A", 2}, {" A", 1}, {"a", 1}}));
    EXPECT_TRUE(DS::frequencyTable(std::vector<std::string>{}).empty());
    EXPECT_TRUE(DS::frequencyTable(std::vector<std::string>{"NA", " ", "."}).empty());
}

// NaN: elementary functions give NaN for every statistic (never a value from
// part of the list, whatever the NaN's position), modes ignore it, and the
// summary counts it as missing.
TEST(DescriptiveStatistics, NaNValues) {
    // The NaN sits at the front, in the middle, at the end, and twice, so any function that only
    // sees part of the list would show up.
    const std::vector<std::vector<double>> lists = {
        {kNaN, 1, 2, 3, 3}, {1, 2, kNaN, 3, 3}, {1, 2, 3, 3, kNaN}, {3, kNaN, 1, kNaN, 3, 2}};
    for (const auto& x : lists) {
        SCOPED_TRACE(testing::PrintToString(x));
        // Each elementary function must return a value that is NaN, not nullopt.
        for (auto value : {DS::mean(x), DS::median(x), DS::variance(x, true), DS::variance(x, false),
                           DS::standardDeviation(x, true), DS::standardError(x), DS::skewness(x)}) {
            ASSERT_TRUE(value.has_value());
            EXPECT_TRUE(std::isnan(*value));
        }
        const auto q = DS::quartiles(x);
        ASSERT_TRUE(q.has_value());
        EXPECT_TRUE(std::isnan(q->q1) && std::isnan(q->q3));
        const auto ci = DS::confidenceIntervalForMean(x, 0.95);
        ASSERT_TRUE(ci.has_value());
        EXPECT_TRUE(std::isnan(ci->lower) && std::isnan(ci->upper));
        // The mode skips NaN, so 3, which occurs twice, is the only mode.
        EXPECT_EQ(DS::mode(x), std::vector<double>{3});

        const DescriptiveSummary withNaN = DS::summary(x, "v", 0.95);
        std::vector<double> numbers;
        for (double v : x)
            if (!std::isnan(v)) numbers.push_back(v);
        // The expected summary is the NaN-free list's summary with the counts and total rows
        // patched. The missing-entries sentence is appended last, so every other field, issue
        // order included, must match exactly.
        DescriptiveSummary expected = DS::summary(numbers, "v", 0.95);
        const std::int64_t nanCount = static_cast<std::int64_t>(x.size() - numbers.size());
        EXPECT_EQ(withNaN.missingN, nanCount);
        EXPECT_EQ(withNaN.totalN, static_cast<std::int64_t>(x.size()));
        expected.totalN = withNaN.totalN;
        expected.missingN = nanCount;
        expected.readiness.totalRows = withNaN.totalN;
        expected.readiness.issues.push_back(
            {caution, std::to_string(nanCount) + " values were excluded as missing."});
        EXPECT_EQ(withNaN, expected);
    }
    // NaN never equals itself, so two NaNs do not form a tie. The 1 occurs once, which leaves no
    // mode.
    EXPECT_EQ(DS::mode(std::vector<double>{kNaN, kNaN, 1}), std::nullopt); // NaN equals nothing
    // Negated NaN is still NaN, so the only values are NaN, and the column is blocked like an
    // empty one.
    const DescriptiveSummary onlyNaN = DS::summary(Column{kNaN, -kNaN, NA}, std::nullopt, 0.95);
    EXPECT_EQ(onlyNaN.validN, 0);
    EXPECT_EQ(onlyNaN.readiness.status, blocked);
}

// Normal values, a tenth of them whole (so ties occur) and a tenth missing.
Column randomColumn(std::mt19937_64& rng, std::size_t rows) {
    std::normal_distribution<double> normal(50, 12);
    std::uniform_int_distribution<int> pick(0, 9);
    // Cells start as nullopt, so a pick of 0 leaves one missing. A pick of 1 rounds a normal draw,
    // which makes ties likely, and every other pick keeps the raw draw.
    Column column(rows);
    for (auto& cell : column) {
        const int p = pick(rng);
        if (p == 0) continue; // missing
        cell = p == 1 ? std::round(normal(rng)) : normal(rng);
    }
    return column;
}

TEST(DescriptiveStatistics, SummariesKeepColumnOrderAndNames) {
    // The second column has only a missing entry, and the third has a tie and a gap, so the result
    // has to line up with the right names and not just the right count.
    const std::vector<Column> columns = {{1.0, 2.0, 3.0}, {NA}, {10.0, 10.0, NA, 40.0}};
    const auto result = DS::summaries(columns, std::vector<std::optional<std::string>>{"a", std::nullopt, "c"}, 0.95);
    ASSERT_EQ(result.size(), 3u);
    EXPECT_EQ(result[0], DS::summary(columns[0], "a", 0.95));
    EXPECT_EQ(result[1], DS::summary(columns[1], std::nullopt, 0.95));
    EXPECT_EQ(result[2], DS::summary(columns[2], "c", 0.95));

    // No name list: every summary unnamed.
    for (const auto& s : DS::summaries(columns, std::nullopt, 0.95)) EXPECT_FALSE(s.variableName);
    // A shorter name list names the first columns and leaves the rest unnamed.
    const auto shortNames = DS::summaries(columns, std::vector<std::optional<std::string>>{"only"}, 0.95);
    ASSERT_EQ(shortNames.size(), 3u);
    EXPECT_EQ(shortNames[0].variableName, "only");
    EXPECT_FALSE(shortNames[1].variableName || shortNames[2].variableName);
    EXPECT_EQ(shortNames[2].validN, 3);
    // An empty name list behaves like no list at all.
    const auto noNames = DS::summaries(columns, std::vector<std::optional<std::string>>{}, 0.95);
    EXPECT_FALSE(noNames[0].variableName);
    // A longer list is read only as far as the columns go.
    EXPECT_EQ(DS::summaries({{1.0}}, std::vector<std::optional<std::string>>{"x", "y"}, 0.95).size(), 1u);
    EXPECT_TRUE(DS::summaries({}, std::nullopt, 0.95).empty());
}

// Runs under the tsan build too: the parallel columns must not share state.
TEST(DescriptiveStatistics, ParallelSummariesEqualTheSequentialResult) {
    // A fixed seed makes the 200 columns identical on every run.
    std::mt19937_64 rng(20261212);
    std::vector<Column> columns;
    std::vector<std::optional<std::string>> names;
    for (int i = 0; i < 200; ++i) {
        // Sizes run from 0, for column 0, to 36·41 + 4 = 1480 rows, so empty, short and long
        // columns are all mixed.
        columns.push_back(randomColumn(rng, static_cast<std::size_t>(i % 37) * 41 + (i % 5)));
        // Every ninth column is unnamed, starting with the first.
        names.push_back(i % 9 == 0 ? std::nullopt : std::optional("v" + std::to_string(i)));
    }
    const auto parallel = DS::summaries(columns, names, 0.95);
    std::vector<DescriptiveSummary> sequential;
    {
        // The ScopedSequential object exists only for the second summaries call, and its scope
        // ends before the results are compared.
        ThreadPool::ScopedSequential sequentialRun;
        sequential = DS::summaries(columns, names, 0.95);
    }
    ASSERT_EQ(parallel.size(), 200u);
    EXPECT_EQ(parallel, sequential);
    // Each parallel result must also equal the single-column summary with the same name.
    for (std::size_t i = 0; i < columns.size(); ++i) EXPECT_EQ(parallel[i], DS::summary(columns[i], names[i], 0.95));
}

TEST(DescriptiveStatistics, EqualityAndHash) {
    std::mt19937_64 rng(7);
    Column column = randomColumn(rng, 50);
    // Three copies of 42 give a value that repeats, so modes is set and removing it changes the
    // summary.
    column.insert(column.end(), {42.0, 42.0, 42.0});
    const DescriptiveSummary base = DS::summary(column, "x", 0.95);
    ASSERT_TRUE(base.modes.has_value());
    const std::hash<DescriptiveSummary> hash;
    DescriptiveSummary copy = base;
    EXPECT_EQ(copy, base);
    EXPECT_EQ(hash(copy), hash(base));
    copy.modes = std::nullopt;
    EXPECT_NE(copy, base);
    copy = base;
    copy.methodMetadata.confidenceLevel = 0.9;
    EXPECT_NE(copy, base);
    // Skewness 0 and -0 must compare equal and also hash equally, or equal summaries could land in
    // different hash buckets.
    DescriptiveSummary zero = base, negativeZero = base;
    zero.skewness = 0.0;
    negativeZero.skewness = -0.0;
    EXPECT_EQ(zero, negativeZero);
    EXPECT_EQ(hash(zero), hash(negativeZero));
}

// The text is parsed under a context label, then read through json::Value. Any decoding failure
// surfaces as json::JSONDecodingError.
DescriptiveSummary readSummary(std::string_view text) {
    const nlohmann::json dom = json::parse(text, "descriptive summary");
    return readDescriptiveSummary(json::Value(dom, "descriptive summary"));
}

TEST(DescriptiveStatistics, JSONRoundTripAndStrictReading) {
    std::mt19937_64 rng(11);
    Column column = randomColumn(rng, 40);
    column.insert(column.end(), {42.0, 42.0, 42.0});
    const DescriptiveSummary full = DS::summary(column, "item 1", 0.95);
    ASSERT_TRUE(full.modes.has_value());
    EXPECT_EQ(readSummary(toJSON(full).dump()), full);

    const DescriptiveSummary empty = DS::summary(Column{NA}, std::nullopt, 0.95);
    const auto written = toJSON(empty);
    // Counts and readiness come first in the written object. Unset optionals are left out rather
    // than written as null.
    EXPECT_TRUE(written.dump().starts_with(R"({"totalN":1,"validN":0,"missingN":1,"readiness":{)")) << written.dump();
    EXPECT_FALSE(written.contains("mean") || written.contains("modes") || written.contains("variableName"));
    EXPECT_FALSE(written["methodMetadata"].contains("variableName"));
    EXPECT_EQ(readSummary(written.dump()), empty);

    // Key order of the method record; infinite values use the non-finite names.
    DescriptiveSummary infinite = full;
    infinite.maximum = std::numeric_limits<double>::infinity();
    const auto infiniteJSON = toJSON(infinite);
    // An infinite value is written as the string "Infinity" and must read back as the same double.
    EXPECT_EQ(infiniteJSON["maximum"], "Infinity");
    EXPECT_EQ(readSummary(infiniteJSON.dump()), infinite);
    EXPECT_EQ(toJSON(full.methodMetadata).dump(),
              R"({"variableName":"item 1","missingDataRule":"available-case deletion",)"
              R"("varianceMethod":"sample variance with n - 1 denominator","confidenceLevel":0.95,)"
              R"("intervalMethod":"Student t confidence interval for the mean","engineVersion":"Vantrel native 0.1.0"})");

    // Removing any required top-level key must make reading throw. The optional variableName is
    // not on the list.
    for (const char* key : {"totalN", "validN", "missingN", "readiness", "methodMetadata"}) {
        auto broken = nlohmann::json::parse(toJSON(full).dump());
        broken.erase(key);
        EXPECT_THROW(readSummary(broken.dump()), json::JSONDecodingError) << key;
    }
    for (const char* key : {"missingDataRule", "varianceMethod", "confidenceLevel", "intervalMethod", "engineVersion"}) {
        auto broken = nlohmann::json::parse(toJSON(full).dump());
        broken["methodMetadata"].erase(key);
        EXPECT_THROW(readSummary(broken.dump()), json::JSONDecodingError) << key;
    }
    // An explicit null is read as an unset optional, while a value of the wrong type throws.
    auto nulls = nlohmann::json::parse(toJSON(full).dump());
    nulls["mean"] = nullptr;
    nulls["modes"] = nullptr;
    const DescriptiveSummary read = readSummary(nulls.dump());
    EXPECT_FALSE(read.mean || read.modes);
    auto wrongType = nlohmann::json::parse(toJSON(full).dump());
    wrongType["modes"] = "1";
    EXPECT_THROW(readSummary(wrongType.dump()), json::JSONDecodingError);
}

// The elementary functions follow the arithmetic; the summary leaves ±∞ out
// of every figure and of the valid n, counts them on their own and names
// them, as the group comparison does (R: mean(c(1, 2, 3)) = 2, sd = 1).
TEST(DescriptiveStatistics, SummaryCountsInfinitiesOutAndNamesThem) {
    const double inf = std::numeric_limits<double>::infinity();
    // The NaN counts as missing, and the two infinities form infiniteN. Only 1, 2 and 3 remain,
    // giving mean 2 and sd 1.
    const std::vector<double> values{1, inf, 2, -inf, 3, std::nan("")};
    // The median of the raw list still takes part in the arithmetic: sorted, the list is -∞, 1, 2,
    // 3, ∞, and its middle value is 2.
    EXPECT_EQ(DS::median(std::vector<double>{1, inf, 2, -inf, 3}), 2.0);
    const DescriptiveSummary s = DS::summary(values, std::nullopt, 0.95);
    EXPECT_EQ(s.totalN, 6);
    EXPECT_EQ(s.validN, 3);
    EXPECT_EQ(s.infiniteN, 2);
    EXPECT_EQ(s.missingN, 1);
    EXPECT_EQ(s.mean, 2.0);
    EXPECT_EQ(s.standardDeviation, 1.0);
    EXPECT_EQ(s.minimum, 1.0);
    EXPECT_EQ(s.maximum, 3.0);
    const auto& issues = s.readiness.issues;
    EXPECT_TRUE(std::any_of(issues.begin(), issues.end(), [](const auto& issue) {
        return issue.message == "2 infinite values were left out.";
    }));
    // One infinity takes the singular sentence, and zero gives an empty string, so no issue is
    // written.
    EXPECT_EQ(DS::infiniteValuesSentence(1), "1 infinite value was left out.");
    EXPECT_EQ(DS::infiniteValuesSentence(0), "");
    // Only infinities: nothing to figure, every one named.
    const DescriptiveSummary none = DS::summary(Column{inf, -inf, NA}, std::nullopt, 0.95);
    EXPECT_EQ(none.validN, 0);
    EXPECT_EQ(none.infiniteN, 2);
    EXPECT_EQ(none.missingN, 1);
    EXPECT_FALSE(none.mean.has_value());
    // The JSON round trip carries infiniteN, which is also written as a plain number.
    EXPECT_EQ(readSummary(toJSON(s).dump()), s);
    EXPECT_EQ(toJSON(s)["infiniteN"], 2);
}

} // namespace
}  // namespace descriptive_statistics_tests
} // namespace vantrel
