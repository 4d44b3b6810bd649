#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace vantrel {

// The research role of a column.
enum class VariableKind {
    demographicBackground,
    status,
    psychometricItem,
    testItem,
    rubricItem,
    outcome,
    grouping,
    textResponse,
    administrative,
    exclude,
};

std::string_view rawValue(VariableKind kind);
std::string_view displayName(VariableKind kind);

template <typename E> std::optional<E> fromRawValue(std::string_view text);
template <> std::optional<VariableKind> fromRawValue<VariableKind>(std::string_view text);

template <typename E> constexpr auto allCases();
template <> constexpr auto allCases<VariableKind>() {
    using enum VariableKind;
    return std::array{demographicBackground, status, psychometricItem, testItem, rubricItem,
                      outcome,               grouping, textResponse,   administrative, exclude};
}

bool isReliabilityEligible(VariableKind kind);
bool includedInDescriptivesByDefault(VariableKind kind);
bool isIgnoredForAnalysis(VariableKind kind);
bool canServeAsDependentVariable(VariableKind kind);
bool canServeAsIndependentGroupingVariable(VariableKind kind);

} // namespace vantrel
