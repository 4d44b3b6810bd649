#pragma once

// Convergence notes: an add card for a note's title and one editor per note
// (type with its detail line, linked theme, the evidence of each strand and
// the integrated claim), kept by the note's id with its draft.

#include "OrraStudio/app/integration/OrraPipelineStepViews.hpp"

namespace orra {

class OrraIntegrationConvergenceView : public pipeline::StepRecordListScreen<OrraConvergenceNote> {
public:
    explicit OrraIntegrationConvergenceView(OrraStudioState& state, QWidget* parent = nullptr);

protected:
    void addRecord(const std::string& text) override;
    pipeline::StepRowCard* makeRecordRow(const OrraConvergenceNote& record) override;
};

} // namespace orra
