/*
 * Scores each case's items. numericValues clamps the completion once and runs score on every row,
 * textValues formats those numbers as cell texts, and resultRole picks the variable kind from the
 * method alone.
 */
#include "VantrelCore/prepare/ComputedVariableBuilder.hpp"

#include "VantrelCore/prepare/DerivedValueFormatter.hpp"

#include <algorithm>
#include <cmath>

namespace vantrel {

VariableKind resultRole(ComputedVariableMethod method) {
    return method == ComputedVariableMethod::validCount ? VariableKind::status : VariableKind::outcome;
}

namespace ComputedVariableBuilder {
namespace {

std::optional<double> score(const NumericColumn& row, ComputedVariableMethod method, double completion) {
    if (row.empty()) return std::nullopt;
    std::size_t k = 0;
    double sum = 0;
    for (const auto& item : row) {
        if (!item) continue;
        sum += *item;
        ++k;
    }
    // validCount returns before the completion test, so a row whose items are all missing scores 0
    // rather than missing; only an empty row is missing here.
    if (method == ComputedVariableMethod::validCount) return static_cast<double>(k);
    // With completion 0.5 and 5 items, required = ⌈2.5⌉ = 3, so a row with 2 present items is
    // missing. At completion 0, required is 0 and the k == 0 test still leaves an all-missing row
    // missing instead of a sum of 0.
    const double required = std::ceil(completion * static_cast<double>(row.size()));
    if (required < 1 ? k == 0 : static_cast<double>(k) < required) return std::nullopt;
    return method == ComputedVariableMethod::sum ? sum : sum / static_cast<double>(k);
}

} // namespace

NumericColumn numericValues(const std::vector<NumericColumn>& matrix, ComputedVariableMethod method,
                            double minimumCompletion) {
    // A NaN completion would otherwise let an all-missing row through as 0.
    const double completion = std::isnan(minimumCompletion) ? 0.0 : std::clamp(minimumCompletion, 0.0, 1.0);
    NumericColumn result;
    result.reserve(matrix.size());
    for (const auto& row : matrix) result.push_back(score(row, method, completion));
    return result;
}

std::vector<std::string> textValues(const std::vector<NumericColumn>& matrix, ComputedVariableMethod method,
                                    double minimumCompletion) {
    std::vector<std::string> texts;
    texts.reserve(matrix.size());
    for (const auto& value : numericValues(matrix, method, minimumCompletion))
        texts.push_back(value ? DerivedValueFormatter::text(*value) : std::string());
    return texts;
}

} // namespace ComputedVariableBuilder
} // namespace vantrel
