#include "VantrelCore/dataset/VariableKind.hpp"

namespace vantrel {
namespace {

struct KindInfo {
    VariableKind kind;
    std::string_view raw;
    std::string_view display;
};

constexpr KindInfo kKinds[] = {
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

const KindInfo& info(VariableKind kind) { return kKinds[static_cast<int>(kind)]; }

} // namespace

std::string_view rawValue(VariableKind kind) { return info(kind).raw; }
std::string_view displayName(VariableKind kind) { return info(kind).display; }

template <> std::optional<VariableKind> fromRawValue<VariableKind>(std::string_view text) {
    for (const auto& k : kKinds)
        if (k.raw == text) return k.kind;
    return std::nullopt;
}

bool isReliabilityEligible(VariableKind kind) {
    using enum VariableKind;
    return kind == psychometricItem || kind == testItem || kind == rubricItem;
}

bool includedInDescriptivesByDefault(VariableKind kind) { return !isIgnoredForAnalysis(kind); }

bool isIgnoredForAnalysis(VariableKind kind) {
    return kind == VariableKind::administrative || kind == VariableKind::exclude;
}

bool canServeAsDependentVariable(VariableKind kind) {
    using enum VariableKind;
    return kind == status || kind == psychometricItem || kind == testItem || kind == rubricItem || kind == outcome;
}

bool canServeAsIndependentGroupingVariable(VariableKind kind) {
    using enum VariableKind;
    return kind == demographicBackground || kind == status || kind == psychometricItem || kind == testItem ||
           kind == rubricItem || kind == grouping;
}

} // namespace vantrel
