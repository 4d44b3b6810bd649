// Computed scores, group labels and the text of a derived number.

#include "VantrelCore/prepare/BinnedVariableBuilder.hpp"
#include "VantrelCore/prepare/ComputedVariableBuilder.hpp"
#include "VantrelCore/prepare/DerivedValueFormatter.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace vantrel {
namespace derived_variable_tests {

namespace {

using Strings = std::vector<std::string>;
constexpr std::nullopt_t N = std::nullopt;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kMax = std::numeric_limits<double>::max();

TEST(DerivedVariableRecords, EnumerationTables) {
    EXPECT_EQ(allCases<ComputedVariableMethod>(),
              (std::array{ComputedVariableMethod::sum, ComputedVariableMethod::mean, ComputedVariableMethod::validCount}));
    EXPECT_EQ(rawValue(ComputedVariableMethod::validCount), "valid_count");
    EXPECT_EQ(displayName(ComputedVariableMethod::validCount), "Valid response count");
    EXPECT_EQ(displayName(ComputedVariableMethod::sum), "Sum score");
    EXPECT_EQ(resultRole(ComputedVariableMethod::sum), VariableKind::outcome);
    EXPECT_EQ(resultRole(ComputedVariableMethod::mean), VariableKind::outcome);
    EXPECT_EQ(resultRole(ComputedVariableMethod::validCount), VariableKind::status);
    EXPECT_EQ(rawValue(BinningMethod::equalWidth), "equal_width");
    EXPECT_EQ(displayName(BinningMethod::quantile), "Quantile groups");
    EXPECT_FALSE(fromRawValue<ComputedVariableMethod>("validCount"));
    EXPECT_FALSE(fromRawValue<BinningMethod>("equalWidth"));
}

TEST(ComputedVariable, CompletionRuleClampedAndRoundedUp) {
    const std::vector<NumericColumn> matrix{{1, 2, N, 4}, {N, N, N, 5}, {1, N, N, N, 2}, {N, N}, {}};
    struct Case {
        ComputedVariableMethod method;
        double completion;
        NumericColumn expected;
    };
    using enum ComputedVariableMethod;
    for (const Case& c : {
             Case{mean, 0.5, {7.0 / 3, N, N, N, N}},     // ⌈2⌉ = 2 of four; ⌈2.5⌉ = 3 of five
             Case{sum, 0.5, {7, N, N, N, N}},
             Case{validCount, 0.5, {3, 1, 2, 0, N}},       // an empty row is missing for every method
             Case{sum, 0, {7, 5, 3, N, N}},                // a row without values is missing, not 0
             Case{sum, -2, {7, 5, 3, N, N}},
             Case{sum, 0.2, {7, 5, 3, N, N}},              // ⌈0.8⌉ = 1, ⌈1.0⌉ = 1
             Case{mean, 1.0, {N, N, N, N, N}},
             Case{mean, 9.0, {N, N, N, N, N}},             // clamped to 1
             Case{sum, 0.75, {7, N, N, N, N}},
             Case{mean, kNaN, {7.0 / 3, 5, 1.5, N, N}},   // NaN counts as 0: never 0 ÷ 0
             Case{validCount, kNaN, {3, 1, 2, 0, N}},
         }) {
        SCOPED_TRACE(std::string(rawValue(c.method)) + " at " + std::to_string(c.completion));
        EXPECT_EQ(ComputedVariableBuilder::numericValues(matrix, c.method, c.completion), c.expected);
    }
    EXPECT_TRUE(ComputedVariableBuilder::numericValues({}, ComputedVariableMethod::sum, 0.5).empty());
}

TEST(ComputedVariable, TextValues) {
    EXPECT_EQ(ComputedVariableBuilder::textValues({{2.3333333}, {7}, {N}}, ComputedVariableMethod::mean, 0.5),
              (Strings{"2.3333", "7", ""}));
    EXPECT_EQ(ComputedVariableBuilder::textValues({{kMax, kMax}, {kNaN, 1}, {-0.0}}, ComputedVariableMethod::sum, 0),
              (Strings{"", "", "0"}));
}

// Frozen from derived_reference.py: Python's "%.4f" % x with the two strips,
// str(int(x)) for integral values, "" for the others.
struct TextReference {
    double value;
    const char* text;
};
const std::vector<TextReference> kTextReferences{
#include "data/prepare/derived_text_reference.inc"
};

void expectTextReferences() {
    for (const TextReference& r : kTextReferences) EXPECT_EQ(DerivedValueFormatter::text(r.value), r.text) << r.value;
}

TEST(DerivedValueFormatter, AgreesWithPython) { expectTextReferences(); }

TEST(DerivedValueFormatter, IgnoresTheProcessLocale) {
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "the de_DE.UTF-8 locale is not installed (locales-all)";
    ASSERT_EQ(std::strtod("4,5", nullptr), 4.5); // the decimal comma is really in force
    expectTextReferences();
    std::setlocale(LC_ALL, "C");
}

// Frozen from derived_reference.py (numpy: np.argsort(kind="stable"),
// np.arange(n) * g // n; equal width as the plain arithmetic).
struct BinReference {
    const char* name;
    NumericColumn values;
    BinningMethod method;
    std::int64_t binCount;
    Strings labels;
};
const std::vector<BinReference> kBinReferences{
#include "data/prepare/bins_reference.inc"
};

TEST(BinnedVariable, AgreesWithPythonAndNumpy) {
    for (const BinReference& r : kBinReferences) {
        SCOPED_TRACE(std::string(r.name) + " / " + std::string(rawValue(r.method)));
        EXPECT_EQ(BinnedVariableBuilder::textValues(r.values, r.method, r.binCount), r.labels);
    }
}

TEST(BinnedVariable, PartExamples) {
    using enum BinningMethod;
    EXPECT_EQ(BinnedVariableBuilder::textValues({0, 1, 0.5}, equalWidth, 3),
              (Strings{"0 to 0.3333", "0.6667 to 1", "0.3333 to 0.6667"}));
    EXPECT_EQ(BinnedVariableBuilder::textValues({10, 20, 30, 40, N}, quantile, 2),
              (Strings{"Q1: 10 to 20", "Q1: 10 to 20", "Q2: 30 to 40", "Q2: 30 to 40", ""}));
    EXPECT_EQ(BinnedVariableBuilder::textValues({5}, quantile, 4), Strings{"Q1: 5 to 5"});
    for (BinningMethod method : allCases<BinningMethod>()) {
        EXPECT_TRUE(BinnedVariableBuilder::textValues({}, method, 3).empty());
        EXPECT_EQ(BinnedVariableBuilder::textValues({N, kNaN, kInf}, method, 3), (Strings{"", "", ""}));
    }
    // A single finite value: its text for every present value, a non-finite one included.
    EXPECT_EQ(BinnedVariableBuilder::textValues({2.5, kInf, N}, equalWidth, 4), (Strings{"2.5", "2.5", ""}));
}

TEST(BinnedVariable, RangesBeyondTheDoubles) {
    // hi - lo overflows: the width is hi/k - lo/k and every edge stays finite.
    const Strings labels = BinnedVariableBuilder::textValues({-kMax, kMax, 0, kMax / 2}, BinningMethod::equalWidth, 2);
    const std::string max = DerivedValueFormatter::text(kMax);
    EXPECT_EQ(labels, (Strings{"-" + max + " to 0", "0 to " + max, "0 to " + max, "0 to " + max}));
    // Ten groups of 0.2 x max each: 0.65 x max lies in 0.6 to 0.8 x max, -0.65 x max in -0.8 to -0.6 x max.
    const Strings tenths = BinnedVariableBuilder::textValues({-kMax, kMax, kMax * 0.65, -kMax * 0.65},
                                                             BinningMethod::equalWidth, 10);
    EXPECT_EQ(tenths[2].substr(0, 4), "1078");
    EXPECT_NE(tenths[2].find(" to 1438"), std::string::npos) << tenths[2];
    EXPECT_EQ(tenths[3].substr(0, 5), "-1438");
    EXPECT_NE(tenths[3].find(" to -1078"), std::string::npos) << tenths[3];
    // A width that underflows to 0: values still fall into the first or the last group.
    const Strings tiny = BinnedVariableBuilder::textValues({0, 5e-324}, BinningMethod::equalWidth, 2);
    EXPECT_EQ(tiny, (Strings{"0 to 0", "0 to 0"}));
}

} // namespace
}  // namespace derived_variable_tests
} // namespace vantrel
