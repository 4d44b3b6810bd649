#pragma once

#include "VantrelCore/support/Enumeration.hpp"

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

template <> struct EnumTable<VariableKind> {
    static constexpr EnumCase<VariableKind> cases[] = {
        {VariableKind::demographicBackground, "demographic_background", "Demographic/background"},
        {VariableKind::status, "status", "Status"},
        {VariableKind::psychometricItem, "psychometric_item", "Psychometric item"},
        {VariableKind::testItem, "test_item", "Test item"},
        {VariableKind::rubricItem, "rubric_item", "Rubric item"},
        {VariableKind::outcome, "outcome", "Outcome"},
        {VariableKind::grouping, "grouping", "Grouping"},
        {VariableKind::textResponse, "text_response", "Text response"},
        {VariableKind::administrative, "administrative", "Administrative"},
        {VariableKind::exclude, "exclude", "Ignore"},
    };
};

bool isReliabilityEligible(VariableKind kind);
bool includedInDescriptivesByDefault(VariableKind kind);
bool isIgnoredForAnalysis(VariableKind kind);
bool canServeAsDependentVariable(VariableKind kind);
bool canServeAsIndependentGroupingVariable(VariableKind kind);

} // namespace vantrel
