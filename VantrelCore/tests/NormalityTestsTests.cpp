#include "VantrelCore/stats/NormalityTests.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

// Reference numbers: R 4.2 with nortest 1.0-4, script
// tests/data/stats/normality_reference.R (shapiro.test, lillie.test, qnorm, and
// the Lilliefors p-value of our method written out as lillie_p).

namespace vantrel {
namespace normality_tests_tests {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
using Method = NormalityTestResult::Method;

enum class Shape { literal, irwinHall, product, uniform };

struct NormalityReference {
    std::string name;
    Shape shape;
    double seed;
    int n;
    std::vector<double> values; // a literal sample
    double w, pW, d, pLilliefors, pNortest;
};

#include "data/stats/normality_reference.inc"

// The reference script's Park-Miller generator and sample shapes, operation
// for operation, so the doubles are the same as R's.
std::vector<double> parkMiller(double seed, int count) {
    std::vector<double> out;
    double s = seed;
    for (int k = 0; k < count; ++k) {
        s = std::fmod(16807 * s, 2147483647.0);
        out.push_back(s / 2147483647.0);
    }
    return out;
}

std::vector<double> sample(const NormalityReference& r) {
    std::vector<double> x;
    switch (r.shape) {
    case Shape::literal: return r.values;
    case Shape::irwinHall: {
        const std::vector<double> u = parkMiller(r.seed, 4 * r.n);
        for (int i = 0; i < r.n; ++i) x.push_back(u[4 * i] + u[4 * i + 1] + u[4 * i + 2] + u[4 * i + 3] - 2);
        return x;
    }
    case Shape::product: {
        const std::vector<double> u = parkMiller(r.seed, 2 * r.n);
        for (int i = 0; i < r.n; ++i) x.push_back(10 * u[2 * i] * u[2 * i + 1]);
        return x;
    }
    case Shape::uniform:
        for (double u : parkMiller(r.seed, r.n)) x.push_back(100 * u);
        return x;
    }
    return x;
}

std::vector<std::string> messages(const AnalysisReadiness& readiness) {
    std::vector<std::string> out;
    for (const auto& issue : readiness.issues) {
        EXPECT_EQ(issue.status, AnalysisReadinessStatus::caution);
        out.push_back(issue.message);
    }
    return out;
}

const std::string kAssumptionNote =
    "Normality is an assumption check, not a goal. A non-significant result does not prove the data are normal.";
const std::string kSignificantNote = "p is below 0.05, so the data depart from normality at this sample size. "
                                     "Consider whether the departure is large enough to matter for your analysis.";
std::string lowPowerNote(int n) {
    return "With N at " + std::to_string(n) +
           ", the test has low power to detect non-normality. Read the result as exploratory.";
}
std::string overSensitiveNote(int n) {
    return "With N at " + std::to_string(n) +
           ", this test is over-sensitive and may flag trivial departures from normality. Pair it with a "
           "histogram, Q-Q plot, and skewness or kurtosis.";
}

std::vector<double> evenlySpread(int n) {
    std::vector<double> x;
    for (int i = 0; i < n; ++i) x.push_back(std::sin(0.7 * i) + 0.01 * i);
    return x;
}

TEST(NormalityTestsShapiroWilk, MatchesR) {
    for (const NormalityReference& r : kNormalityReference) {
        const std::vector<double> x = sample(r);
        ASSERT_EQ(static_cast<int>(x.size()), r.n) << r.name;
        const auto result = NormalityTests::shapiroWilk(x);
        ASSERT_TRUE(result.has_value()) << r.name;
        EXPECT_EQ(result->method, Method::shapiroWilk);
        EXPECT_EQ(result->n, r.n) << r.name;
        EXPECT_NEAR(result->statistic, r.w, 1e-12) << r.name;
        // R takes 1 - W from its own formula; the log of it magnifies the
        // difference, and far below 1e-16 our 1 - Phi gives 0 (R: 2.5e-49).
        EXPECT_NEAR(result->pValue, r.pW, 1e-10) << r.name;
    }
}

TEST(NormalityTestsLilliefors, MatchesNortestStatisticAndOwnPValue) {
    for (const NormalityReference& r : kNormalityReference) {
        const auto result = NormalityTests::lillieforsKS(sample(r));
        if (r.n < 4) {
            EXPECT_FALSE(result.has_value()) << r.name;
            continue;
        }
        ASSERT_TRUE(result.has_value()) << r.name;
        EXPECT_EQ(result->method, Method::lillieforsKS);
        EXPECT_EQ(result->n, r.n) << r.name;
        EXPECT_NEAR(result->statistic, r.d, 1e-12) << r.name;
        EXPECT_NEAR(result->pValue, r.pLilliefors, 1e-12) << r.name;
        // nortest uses 0.85 and Dallal-Wilkinson below p = 0.1; the two stay
        // within 0.01 of each other (n = 4: nortest refuses).
        if (!std::isnan(r.pNortest)) {
            EXPECT_NEAR(result->pValue, r.pNortest, 0.01) << r.name;
        }
    }
}

TEST(NormalityTestsLilliefors, PValueFollowsTheModifiedStatisticAcrossEveryBoundary) {
    for (const auto& [d, n, p] : kLillieforsPValueReference)
        EXPECT_NEAR(NormalityTests::detail::lillieforsPValue(d, static_cast<std::int64_t>(n)), p, 1e-12)
            << "D " << d << ", n " << n;
    EXPECT_EQ(NormalityTests::detail::lillieforsPValue(0, 10), 1);
    EXPECT_EQ(NormalityTests::detail::lillieforsPValue(kNaN, 10), 1);
}

TEST(NormalityTests, CasesOfTheMethod) {
    const auto three = NormalityTests::report(std::vector<double>{1, 2, 3});
    ASSERT_TRUE(three.shapiroWilk.has_value());
    EXPECT_EQ(three.shapiroWilk->statistic, 1.0);
    EXPECT_NEAR(three.shapiroWilk->pValue, 1.0, 1e-15);
    EXPECT_FALSE(three.lillieforsKS.has_value());

    const auto ten = NormalityTests::report(std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    ASSERT_TRUE(ten.shapiroWilk && ten.lillieforsKS);
    EXPECT_NEAR(ten.shapiroWilk->statistic, 0.9702, 5e-5);
    EXPECT_NEAR(ten.shapiroWilk->pValue, 0.892, 5e-4);
    EXPECT_NEAR(ten.lillieforsKS->statistic, 0.0955, 5e-5);
    EXPECT_NEAR(ten.lillieforsKS->pValue, 0.998, 5e-4);
    for (const NormalityTestResult& result : {*ten.shapiroWilk, *ten.lillieforsKS})
        EXPECT_EQ(messages(result.readiness), (std::vector<std::string>{kAssumptionNote, lowPowerNote(10)}));

    const auto ties = NormalityTests::shapiroWilk(std::vector<double>{1, 1, 1, 2});
    ASSERT_TRUE(ties.has_value());
    EXPECT_NEAR(ties->statistic, 0.6298, 5e-5);
    EXPECT_NEAR(ties->pValue, 0.0012, 5e-5);
    EXPECT_EQ(messages(ties->readiness),
              (std::vector<std::string>{kAssumptionNote, lowPowerNote(4), kSignificantNote}));
}

TEST(NormalityTests, NoResultWithoutEnoughSpreadOrValues) {
    struct Case {
        std::string name;
        std::vector<double> values;
        bool shapiroWilk, lilliefors;
    };
    const std::vector<Case> cases = {
        {"empty", {}, false, false},
        {"one value", {4}, false, false},
        {"two values", {4, 5}, false, false},
        {"three values", {4, 5, 7}, true, false},
        {"five equal values", {2.5, 2.5, 2.5, 2.5, 2.5}, false, false},
        // Six times 0.1 has a mean of 0.09999999999999999 and a standard
        // deviation of 1.5e-17: no spread, yet D would come out near 0.82.
        {"equal values whose mean does not round back", {0.1, 0.1, 0.1, 0.1, 0.1, 0.1}, false, false},
        {"only non-finite values", {kNaN, kInf, -kInf, kNaN}, false, false},
        {"three finite among non-finite", {kNaN, 1, kInf, 2, 4}, true, false},
    };
    for (const Case& c : cases) {
        const NormalityReport report = NormalityTests::report(c.values);
        EXPECT_EQ(report.shapiroWilk.has_value(), c.shapiroWilk) << c.name;
        EXPECT_EQ(report.lillieforsKS.has_value(), c.lilliefors) << c.name;
    }
}

TEST(NormalityTests, NonFiniteAndMissingEntriesAreDroppedAndNotCounted) {
    const std::vector<double> clean = {3.1, 2.4, 5.9, 4.4, 3.8, 2.2, 6.1, 4.0};
    const std::vector<double> noisy = {kNaN, 3.1, 2.4, kInf, 5.9, 4.4, -kInf, 3.8, 2.2, 6.1, kNaN, 4.0};
    const NormalityReport expected = NormalityTests::report(clean);
    ASSERT_TRUE(expected.shapiroWilk && expected.lillieforsKS);
    // The same figures; the infinite values left out are named.
    const NormalityReport report = NormalityTests::report(noisy);
    for (const auto& [got, want] : {std::pair{*report.shapiroWilk, *expected.shapiroWilk},
                                    std::pair{*report.lillieforsKS, *expected.lillieforsKS}}) {
        EXPECT_EQ(got.statistic, want.statistic);
        EXPECT_EQ(got.pValue, want.pValue);
        EXPECT_EQ(got.n, want.n);
        EXPECT_EQ(got.readiness.issues.back().message, "2 infinite values were left out.");
    }
    EXPECT_EQ(expected.shapiroWilk->n, 8);
    EXPECT_EQ(expected.shapiroWilk->readiness.totalRows, 8);
    EXPECT_EQ(expected.lillieforsKS->readiness.validCases, 8);

    const std::vector<std::optional<double>> withMissing = {std::nullopt, 3.1, 2.4, 5.9, std::nullopt, 4.4,
                                                            3.8,          2.2, 6.1, 4.0, std::nullopt};
    EXPECT_EQ(NormalityTests::report(withMissing), expected);
}

TEST(NormalityTests, SizeLimitsAndReadinessThresholds) {
    // Shapiro-Wilk stops at 5000 finite values; Lilliefors goes on.
    const NormalityReport large = NormalityTests::report(evenlySpread(5001));
    EXPECT_FALSE(large.shapiroWilk.has_value());
    ASSERT_TRUE(large.lillieforsKS.has_value());
    EXPECT_EQ(messages(large.lillieforsKS->readiness)[1], overSensitiveNote(5001));
    std::vector<double> withNaN = evenlySpread(5000);
    withNaN.push_back(kNaN);
    EXPECT_TRUE(NormalityTests::shapiroWilk(withNaN).has_value());

    struct Case {
        int n;
        bool overSensitive, lowPower;
    };
    for (const Case& c : {Case{19, false, true}, Case{20, false, false}, Case{299, false, false},
                          Case{300, true, false}}) {
        const NormalityReport report = NormalityTests::report(evenlySpread(c.n));
        ASSERT_TRUE(report.shapiroWilk && report.lillieforsKS) << c.n;
        for (const NormalityTestResult& result : {*report.shapiroWilk, *report.lillieforsKS}) {
            const std::vector<std::string> notes = messages(result.readiness);
            EXPECT_EQ(result.readiness.status, AnalysisReadinessStatus::caution);
            EXPECT_EQ(notes.front(), kAssumptionNote);
            EXPECT_EQ(std::count(notes.begin(), notes.end(), overSensitiveNote(c.n)), c.overSensitive ? 1 : 0)
                << c.n;
            EXPECT_EQ(std::count(notes.begin(), notes.end(), lowPowerNote(c.n)), c.lowPower ? 1 : 0) << c.n;
        }
    }
}

TEST(NormalityTests, ReadinessRecord) {
    using NormalityTests::detail::makeReadiness;
    const AnalysisReadiness below = makeReadiness(Method::shapiroWilk, std::nextafter(0.05, 0.0), 12);
    EXPECT_EQ(below.status, AnalysisReadinessStatus::caution);
    EXPECT_EQ(below.minimumRequired, "at least 3 values (Shapiro-Wilk supports n 3 to 5000)");
    EXPECT_EQ(below.totalRows, 12);
    EXPECT_EQ(below.validCases, 12);
    EXPECT_FALSE(below.usableGroups.has_value());
    EXPECT_EQ(messages(below), (std::vector<std::string>{kAssumptionNote, lowPowerNote(12), kSignificantNote}));

    const AnalysisReadiness at = makeReadiness(Method::lillieforsKS, 0.05, 300);
    EXPECT_EQ(at.minimumRequired, "at least 4 values");
    EXPECT_EQ(at.status, AnalysisReadinessStatus::caution);
    EXPECT_EQ(messages(at), (std::vector<std::string>{kAssumptionNote, overSensitiveNote(300)}));
}

TEST(NormalityTests, ExtremeMagnitudesGiveTheResultsOfOrdinaryOnes) {
    const std::vector<double> base = {-13, 4, 22, 9, 75, 33, -2, 18};
    const NormalityReport expected = NormalityTests::report(base);
    ASSERT_TRUE(expected.shapiroWilk && expected.lillieforsKS);
    const auto scaledBy = [&](double scale) {
        std::vector<double> scaled;
        for (double x : base) scaled.push_back(x * scale);
        return NormalityTests::report(scaled);
    };
    // Powers of two scale exactly, down to subnormal values (multiples of the
    // smallest double) and up to near the largest.
    for (double scale : {std::ldexp(1.0, -1074), std::ldexp(1.0, 1015)}) {
        const NormalityReport report = scaledBy(scale);
        ASSERT_TRUE(report.shapiroWilk && report.lillieforsKS) << scale;
        EXPECT_EQ(report.shapiroWilk->statistic, expected.shapiroWilk->statistic) << scale;
        EXPECT_EQ(report.lillieforsKS->statistic, expected.lillieforsKS->statistic) << scale;
    }
    for (double scale : {1e300, 1e-300}) {
        const NormalityReport report = scaledBy(scale);
        ASSERT_TRUE(report.shapiroWilk && report.lillieforsKS) << scale;
        EXPECT_NEAR(report.shapiroWilk->statistic, expected.shapiroWilk->statistic, 1e-12) << scale;
        EXPECT_NEAR(report.lillieforsKS->statistic, expected.lillieforsKS->statistic, 1e-12) << scale;
    }
    // The whole double range at once: differences overflow without scaling.
    const NormalityReport wide = NormalityTests::report(std::vector<double>{-1.7e308, -1e308, 0, 2e307, 1.7e308});
    ASSERT_TRUE(wide.shapiroWilk && wide.lillieforsKS);
    EXPECT_TRUE(std::isfinite(wide.shapiroWilk->statistic) && wide.shapiroWilk->statistic <= 1);
    EXPECT_TRUE(std::isfinite(wide.lillieforsKS->statistic));
}

TEST(NormalityTestsInverseNormal, MatchesQnorm) {
    for (const auto& [p, q] : kQnormReference) {
        const double x = NormalityTests::inverseStandardNormalCDF(p);
        // Near 0.5, (1 + erf) / 2 - p cancels to an ulp of 1/2.
        const double tolerance = std::abs(q) >= 0.01 ? 2e-14 * std::abs(q) : 2e-16;
        EXPECT_NEAR(x, q, tolerance) << "p = " << p;
    }
}

TEST(NormalityTestsInverseNormal, TailsKeepFullPrecision) {
    // Phi(x) - p taken as (1 + erf) / 2 - p cancels here: 3e-6 off at 1e-12,
    // -9.19 in place of -9.26 at 1e-20 (R qnorm values).
    EXPECT_NEAR(NormalityTests::inverseStandardNormalCDF(1e-12), -7.0344838253011321, 2e-14 * 7.04);
    EXPECT_NEAR(NormalityTests::inverseStandardNormalCDF(1e-20), -9.2623400897984052, 2e-14 * 9.27);
    EXPECT_NEAR(NormalityTests::inverseStandardNormalCDF(1 - 1e-12), 7.0344869100478356, 2e-14 * 7.04);
}

TEST(NormalityTestsInverseNormal, SpecialArguments) {
    EXPECT_EQ(NormalityTests::inverseStandardNormalCDF(0.5), 0.0);
    EXPECT_NEAR(NormalityTests::inverseStandardNormalCDF(0.975), 1.959964, 1e-6);
    EXPECT_EQ(NormalityTests::inverseStandardNormalCDF(0), -kInf);
    EXPECT_EQ(NormalityTests::inverseStandardNormalCDF(-0.5), -kInf);
    EXPECT_EQ(NormalityTests::inverseStandardNormalCDF(1), kInf);
    EXPECT_EQ(NormalityTests::inverseStandardNormalCDF(2), kInf);
    EXPECT_TRUE(std::isnan(NormalityTests::inverseStandardNormalCDF(kNaN)));
    // Below 1e-300 the first approximation stands (qnorm: -37.7 and -38.5).
    EXPECT_NEAR(NormalityTests::inverseStandardNormalCDF(1e-310), -37.66, 0.01);
    EXPECT_NEAR(NormalityTests::inverseStandardNormalCDF(5e-324), -38.47, 0.01);
}

TEST(NormalityTests, MethodTexts) {
    EXPECT_EQ(rawValue(Method::shapiroWilk), "shapiroWilk");
    EXPECT_EQ(displayName(Method::shapiroWilk), "Shapiro-Wilk");
    EXPECT_EQ(rawValue(Method::lillieforsKS), "lillieforsKS");
    EXPECT_EQ(displayName(Method::lillieforsKS), "Kolmogorov-Smirnov (Lilliefors)");
    EXPECT_EQ(fromRawValue<Method>("lillieforsKS"), Method::lillieforsKS);
    EXPECT_EQ(fromRawValue<Method>("ShapiroWilk"), std::nullopt);
    EXPECT_EQ(fromRawValue<Method>("Shapiro-Wilk"), std::nullopt);
}

} // namespace
}  // namespace normality_tests_tests
} // namespace vantrel
