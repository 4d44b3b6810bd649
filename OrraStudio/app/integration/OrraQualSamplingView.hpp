#pragma once

// The qualitative sampling plan: strategy, who to sample, the rationale and
// the findings selected for follow-up that the plan links to. One draft of the
// plan, loaded from the state by appear() and stored whole by "Save sampling
// plan"; the finding toggles follow the stored findings on every change.

#include "OrraStudio/app/integration/OrraPipelineStepViews.hpp"

namespace orra {

class SaveConfirmation;

class OrraQualSamplingView : public QWidget {
public:
    explicit OrraQualSamplingView(OrraStudioState& state, QWidget* parent = nullptr);

    // Copies the stored plan into the draft and the fields; writes nothing.
    void appear();
    const OrraQualSamplingPlan& draft() const { return plan_; }

    pipeline::PipelineHeader* header() const { return header_; }
    QComboBox* strategyPicker() const { return strategy_; }
    GrowingTextField* targetCasesField() const { return targetCases_; }
    GrowingTextField* rationaleField() const { return rationale_; }
    // Absent (hidden) while no finding is stored.
    QWidget* linkedSection() const { return linkedSection_; }
    std::vector<OrraSwitch*> findingToggles() const { return toggles_.rows(); }
    StudioButton* saveButton() const { return save_; }

private:
    void refreshFindings();
    void setLinked(const vantrel::UUID& id, bool on);

    OrraStudioState& state_;
    OrraQualSamplingPlan plan_;
    pipeline::PipelineHeader* header_ = nullptr;
    QComboBox* strategy_ = nullptr;
    GrowingTextField* targetCases_ = nullptr;
    GrowingTextField* rationale_ = nullptr;
    QWidget* linkedSection_ = nullptr;
    KeyedRows<OrraSwitch, vantrel::UUID> toggles_;
    StudioButton* save_ = nullptr;
    SaveConfirmation* saved_ = nullptr;
};

} // namespace orra
