#pragma once

// Scores a set of items per case: their sum, mean or count of valid responses
// under a completion rule, as numbers or as cell texts.

#include "VantrelCore/dataset/VariableKind.hpp"
#include "VantrelCore/prepare/NumericColumn.hpp"
#include "VantrelCore/support/Enumeration.hpp"

#include <string>
#include <vector>

namespace vantrel {

enum class ComputedVariableMethod { sum, mean, validCount };

template <> struct EnumTable<ComputedVariableMethod> {
    static constexpr EnumCase<ComputedVariableMethod> cases[] = {
        {ComputedVariableMethod::sum, "sum", "Sum score"},
        {ComputedVariableMethod::mean, "mean", "Mean score"},
        {ComputedVariableMethod::validCount, "valid_count", "Valid response count"},
    };
};

// The role proposed for the new variable: outcome for scores, status for counts.
VariableKind resultRole(ComputedVariableMethod method);

namespace ComputedVariableBuilder {

// One entry per row (a row holds one case's items). An empty row is missing.
// validCount: the present items. sum and mean: the completion is clamped into
// [0, 1] (NaN counts as 0) and required = ⌈completion × items⌉ present items;
// below 1 required, a row needs one present item.
NumericColumn numericValues(const std::vector<NumericColumn>& matrix, ComputedVariableMethod method,
                            double minimumCompletion);

// The same as cell texts: DerivedValueFormatter's text, empty for a missing
// or non-finite result.
std::vector<std::string> textValues(const std::vector<NumericColumn>& matrix, ComputedVariableMethod method,
                                    double minimumCompletion);

} // namespace ComputedVariableBuilder
} // namespace vantrel
