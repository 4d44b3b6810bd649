#include "OrraStudio/state/OrraStudioScreen.hpp"

namespace orra {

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
