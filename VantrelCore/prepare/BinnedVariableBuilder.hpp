#pragma once

// Turns a numeric column into group labels, by equal-width intervals or by
// quantile groups.

#include "VantrelCore/prepare/NumericColumn.hpp"
#include "VantrelCore/support/Enumeration.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace vantrel {

enum class BinningMethod { equalWidth, quantile };

template <> struct EnumTable<BinningMethod> {
    static constexpr EnumCase<BinningMethod> cases[] = {
        {BinningMethod::equalWidth, "equal_width", "Equal-width groups"},
        {BinningMethod::quantile, "quantile", "Quantile groups"},
    };
};

namespace BinnedVariableBuilder {

// One label per value, in input order; missing and non-finite values get the
// empty text. The requested count is clamped into [2, 10].
// equalWidth: k intervals of equal width between the smallest and largest
// finite value, labelled "<lower> to <upper>" (a single "<value>" when they are
// equal). quantile: the finite values sorted (equal values by position) and
// cut into min(n, k) consecutive runs whose sizes differ by at most one,
// labelled "Q<b>: <smallest> to <largest>". Numbers by DerivedValueFormatter.
std::vector<std::string> textValues(const NumericColumn& values, BinningMethod method, std::int64_t binCount);

} // namespace BinnedVariableBuilder
} // namespace vantrel
