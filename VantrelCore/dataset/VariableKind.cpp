#include "VantrelCore/dataset/VariableKind.hpp"

namespace vantrel {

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
