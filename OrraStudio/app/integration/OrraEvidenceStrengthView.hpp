#pragma once

// The evidence strength review: the overall rating on a five-stop slider and
// the appraisals of each strand, of the integration and of the limitations.
// One draft, loaded from the state by appear() and stored whole by "Save
// strength review". A stored rating outside 1 to 5 shows as stored until the
// knob moves.

#include "OrraStudio/app/integration/OrraPipelineStepViews.hpp"

class QSlider;

namespace orra {

class OrraEvidenceStrengthView : public QWidget {
public:
    explicit OrraEvidenceStrengthView(OrraStudioState& state, QWidget* parent = nullptr);

    // Copies the stored review into the draft and the fields; writes nothing.
    void appear();
    const OrraEvidenceStrengthReview& draft() const { return review_; }

    pipeline::PipelineHeader* header() const { return header_; }
    KitLabel* ratingLabel() const { return rating_; }
    QSlider* ratingSlider() const { return slider_; }
    GrowingTextField* quantField() const { return quant_; }
    GrowingTextField* qualField() const { return qual_; }
    GrowingTextField* integrationField() const { return integration_; }
    GrowingTextField* limitationsField() const { return limitations_; }
    StudioButton* saveButton() const { return save_; }

private:
    void showRating();
    void showDraft();

    OrraStudioState& state_;
    OrraEvidenceStrengthReview review_;
    pipeline::PipelineHeader* header_ = nullptr;
    KitLabel* rating_ = nullptr;
    QSlider* slider_ = nullptr;
    GrowingTextField* quant_ = nullptr;
    GrowingTextField* qual_ = nullptr;
    GrowingTextField* integration_ = nullptr;
    GrowingTextField* limitations_ = nullptr;
    StudioButton* save_ = nullptr;
};

} // namespace orra
