#pragma once

// Normality checks of one numeric column: Shapiro-Wilk by Royston's 1995
// approximation and the Kolmogorov-Smirnov test with estimated mean and
// standard deviation (Lilliefors), each with a cautionary readiness record;
// and the engine's standard normal quantile function.
//
// Both tests drop infinite and not-a-number values first and count only what
// remains. Pure functions over constant tables: any thread may call them.

#include "VantrelCore/stats/AnalysisReadiness.hpp"
#include "VantrelCore/support/Enumeration.hpp"

#include <cstdint>
#include <optional>
#include <span>

namespace vantrel {

struct NormalityTestResult {
    // Raw values "shapiroWilk", "lillieforsKS".
    enum class Method { shapiroWilk, lillieforsKS };

    Method method = Method::shapiroWilk;
    double statistic = 0; // W or D
    double pValue = 0;
    std::int64_t n = 0;   // finite values used
    AnalysisReadiness readiness;

    bool operator==(const NormalityTestResult&) const = default;
};

template <> struct EnumTable<NormalityTestResult::Method> {
    static constexpr EnumCase<NormalityTestResult::Method> cases[] = {
        {NormalityTestResult::Method::shapiroWilk, "shapiroWilk", "Shapiro-Wilk"},
        {NormalityTestResult::Method::lillieforsKS, "lillieforsKS", "Kolmogorov-Smirnov (Lilliefors)"},
    };
};

struct NormalityReport {
    std::optional<NormalityTestResult> shapiroWilk;
    std::optional<NormalityTestResult> lillieforsKS;

    bool operator==(const NormalityReport&) const = default;
};

namespace NormalityTests {

// Absent below 3 or above 5000 finite values, or when they are all equal.
std::optional<NormalityTestResult> shapiroWilk(std::span<const double> values);

// Absent below 4 finite values, or when they are all equal.
std::optional<NormalityTestResult> lillieforsKS(std::span<const double> values);

// Both tests on the same values, each present or absent on its own.
NormalityReport report(std::span<const double> values);
// Missing entries dropped first.
NormalityReport report(std::span<const std::optional<double>> values);

// The standard normal quantile: Acklam's rational approximation with one
// Halley refinement, accurate to rounding on [1e-300, 1 - 1e-15]. p <= 0
// gives -infinity, p >= 1 +infinity, NaN gives NaN.
double inverseStandardNormalCDF(double p) noexcept;

// Steps behind the tests, declared for the tests; not part of the interface.
namespace detail {
// p of W for n finite values (Royston), clamped into [0, 1].
double shapiroWilkPValue(std::int64_t n, double w) noexcept;
// p of D for n finite values from the modified statistic K, clamped into [0, 1].
double lillieforsPValue(double d, std::int64_t n) noexcept;
// The caution every computed result carries, with its notes.
AnalysisReadiness makeReadiness(NormalityTestResult::Method method, double p, std::int64_t n);
} // namespace detail

} // namespace NormalityTests

} // namespace vantrel
