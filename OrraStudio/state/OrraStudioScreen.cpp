#include "OrraStudio/state/OrraStudioScreen.hpp"

namespace orra {

std::string_view rawValue(OrraStudioScreen screen) {
    using enum OrraStudioScreen;
    switch (screen) {
    case start: return "start";
    case overview: return "overview";
    case dataPreview: return "dataPreview";
    case variableRoles: return "variableRoles";
    case dataQuality: return "dataQuality";
    case quantDescriptives: return "quantDescriptives";
    case quantReliability: return "quantReliability";
    case quantGroups: return "quantGroups";
    case qualCodebook: return "qualCodebook";
    case qualCoding: return "qualCoding";
    case qualThemes: return "qualThemes";
    case qualQuotes: return "qualQuotes";
    case qualTrustworthiness: return "qualTrustworthiness";
    case qualAIAssist: return "qualAIAssist";
    case integration: return "integration";
    case integrationJoint: return "integrationJoint";
    case integrationConvergence: return "integrationConvergence";
    case integrationRigor: return "integrationRigor";
    case report: return "report";
    case identifyResults: return "identifyResults";
    case qualSampling: return "qualSampling";
    case quantToQualMap: return "quantToQualMap";
    case qualToQuant: return "qualToQuant";
    case mergeCompare: return "mergeCompare";
    case contextualLens: return "contextualLens";
    case metaInferences: return "metaInferences";
    case evidenceStrength: return "evidenceStrength";
    case fieldBuilder: return "fieldBuilder";
    case pipelinePlaceholder: return "pipelinePlaceholder";
    }
    return "start";
}

OrraStudioScreen screenForStep(OrraPipelineStepID step) {
    using S = OrraStudioScreen;
    using enum OrraPipelineStepID;
    switch (step) {
    case start: return S::start;
    case overview: return S::overview;
    case dataMap: return S::variableRoles;
    case dataQuality: return S::dataQuality;
    case quantDescriptives: return S::quantDescriptives;
    case quantInferential: return S::quantGroups;
    case identifyResultsToExplain: return S::identifyResults;
    case qualSampling: return S::qualSampling;
    case qualThemes: return S::qualThemes;
    case codebookEvidence: return S::qualCodebook;
    case themeByGroup: return S::qualCoding;
    case trustworthiness: return S::qualTrustworthiness;
    case quantToQualMap: return S::quantToQualMap;
    case qualToQuant: return S::qualToQuant;
    case buildMeasures: return S::quantReliability;
    case mergeCompare: return S::mergeCompare;
    case jointDisplays: return S::integrationJoint;
    case contextualLens: return S::contextualLens;
    case convergence: return S::integrationConvergence;
    case metaInferences: return S::metaInferences;
    case integratedInterpretation: return S::integration;
    case evidenceStrength: return S::evidenceStrength;
    case rigorDashboard: return S::integrationRigor;
    case report: return S::report;
    }
    return S::start;
}

} // namespace orra

template <> std::optional<orra::OrraStudioScreen> vantrel::fromRawValue<orra::OrraStudioScreen>(std::string_view text) {
    for (auto screen : vantrel::allCases<orra::OrraStudioScreen>()) {
        if (orra::rawValue(screen) == text) return screen;
    }
    return std::nullopt;
}
