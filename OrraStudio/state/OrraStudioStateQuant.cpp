// The quantitative strand: the variable lists of the pickers, the stored
// selections and how they stay valid, and the two analyses. Every list and
// result is derived from the dataset and the settings on each call.

#include "OrraStudio/state/OrraStudioState.hpp"

#include "OrraStudio/state/QuantVariables.hpp"

namespace orra {

std::vector<vantrel::DataVariable> OrraStudioState::descriptiveNumericVariables() const {
    return QuantVariables::descriptiveNumericVariables(dataset_);
}

std::vector<vantrel::DataVariable> OrraStudioState::groupingVariables() const {
    return QuantVariables::groupingVariables(dataset_);
}

std::vector<vantrel::DataVariable> OrraStudioState::outcomeVariables() const {
    return QuantVariables::outcomeVariables(dataset_);
}

std::vector<vantrel::DataVariable> OrraStudioState::reliabilityCandidates() const {
    return QuantVariables::reliabilityCandidates(dataset_);
}

std::optional<vantrel::DataVariable> OrraStudioState::selectedDescriptiveVariable() const {
    return QuantVariables::selectedDescriptiveVariable(dataset_, quantSettingsStorage_);
}

std::optional<vantrel::DataVariable> OrraStudioState::selectedDescriptiveGroupingVariable() const {
    return QuantVariables::selectedDescriptiveGroupingVariable(dataset_, quantSettingsStorage_);
}

std::optional<vantrel::DataVariable> OrraStudioState::selectedOutcomeVariable() const {
    return QuantVariables::selectedOutcomeVariable(dataset_, quantSettingsStorage_);
}

std::optional<vantrel::DataVariable> OrraStudioState::selectedGroupVariable() const {
    return QuantVariables::selectedGroupVariable(dataset_, quantSettingsStorage_);
}

std::vector<vantrel::DataVariable> OrraStudioState::selectedReliabilityItems() const {
    return QuantVariables::selectedReliabilityItems(dataset_, quantSettingsStorage_);
}

void OrraStudioState::refreshQuantDefaults() {
    // Stored back always; the change signal fires only when something changed.
    setQuantSettingsStorage(QuantVariables::refreshedSettings(dataset_, quantSettingsStorage_));
}

void OrraStudioState::toggleReliabilityItem(const std::string& name) {
    OrraQuantSettings settings = quantSettingsStorage_;
    QuantVariables::toggleReliabilityItem(settings, name);
    setQuantSettingsStorage(std::move(settings));
    setDirty(true);
    persistQuantSettingsIfNeeded();
}

vantrel::ItemMatrix OrraStudioState::reliabilityMatrix(const std::vector<vantrel::DataVariable>& variables) const {
    return QuantVariables::reliabilityMatrix(dataset_, variables);
}

std::optional<vantrel::ReliabilityResult> OrraStudioState::reliabilityResult() const {
    return QuantVariables::reliabilityResult(dataset_, quantSettingsStorage_);
}

std::optional<vantrel::GroupComparisonAnalysisResult> OrraStudioState::groupComparisonResult() const {
    return QuantVariables::groupComparisonResult(dataset_, quantSettingsStorage_);
}

} // namespace orra
