#include "OrraStudio/app/integration/OrraEvidenceStrengthView.hpp"

#include "OrraStudio/app/common/SaveConfirmation.hpp"
#include "OrraStudio/app/qual/QualScreenParts.hpp"

#include "VantrelUI/kit/KitText.hpp"
#include "VantrelUI/kit/StudioButtons.hpp"

#include "VantrelCore/support/NumberText.hpp"

#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>

namespace orra {

using pipeline::stdText;

OrraEvidenceStrengthView::OrraEvidenceStrengthView(OrraStudioState& state, QWidget* parent)
    : QWidget(parent), state_(state) {
    const setup::ScrolledPage page = pipeline::pipelineScroll(this);
    QWidget* pageColumn = page.column->parentWidget();
    header_ = new pipeline::PipelineHeader(state_, QStringLiteral("MIXED"), QStringLiteral("Evidence Strength"), false,
                                           pageColumn);
    page.column->addWidget(header_);

    QVBoxLayout* column = nullptr;
    QWidget* content = qual::makeCardContent(column, 10);
    auto* gauge = new QVBoxLayout;
    gauge->setSpacing(8);
    rating_ = new KitLabel(QString(), kitFont(14, QFont::DemiBold), TextStyle::primary, content);
    rating_->setWordWrap(false);
    gauge->addWidget(rating_);
    slider_ = new QSlider(Qt::Horizontal, content);
    slider_->setRange(1, 5);
    slider_->setSingleStep(1);
    slider_->setPageStep(1);
    slider_->setTickPosition(QSlider::TicksBelow);
    slider_->setTickInterval(1);
    slider_->setAccessibleName(QStringLiteral("Overall strength"));
    QPalette tint = slider_->palette();
    tint.setColor(QPalette::Highlight, Color::orraStudioIndigo().resolved(*slider_));
    slider_->setPalette(tint);
    gauge->addWidget(slider_);
    column->addLayout(gauge);

    quant_ = pipeline::addTextArea(column, QStringLiteral("Quant strand strength"), 2, 4, content);
    qual_ = pipeline::addTextArea(column, QStringLiteral("Qual strand strength"), 2, 4, content);
    integration_ = pipeline::addTextArea(column, QStringLiteral("Integration strength"), 2, 4, content);
    limitations_ = pipeline::addTextArea(column, QStringLiteral("Limitations to acknowledge"), 3, 8, content);
    save_ = new StudioButton(QStringLiteral("Save strength review"), ButtonStyle::borderedProminent, {},
                             Color::orraStudioIndigo(), content);
    auto* saved = new SaveConfirmation(content);
    column->addLayout(saved->rowWith(save_));
    saved->keepDraftOf(content, state_, QStringLiteral("Strength review"), save_);
    page.column->addWidget(
        new StudioCard(QStringLiteral("Strength gauge"), QStringLiteral("Before reporting"), content, pageColumn));
    page.column->addStretch(1);

    connect(slider_, &QSlider::valueChanged, this, [this](int value) {
        review_.overallRating = value;
        showRating();
    });
    const std::pair<GrowingTextField*, std::string OrraEvidenceStrengthReview::*> texts[] = {
        {quant_, &OrraEvidenceStrengthReview::quantStrength},
        {qual_, &OrraEvidenceStrengthReview::qualStrength},
        {integration_, &OrraEvidenceStrengthReview::integrationStrength},
        {limitations_, &OrraEvidenceStrengthReview::limitations},
    };
    for (const auto& [field, member] : texts) {
        connect(field, &QPlainTextEdit::textChanged, this,
                [this, field = field, member = member] { review_.*member = stdText(field->toPlainText()); });
    }
    connect(save_, &QAbstractButton::clicked, this, [this, saved] {
        state_.updateEvidenceStrength(review_);
        saved->confirm();
    });
    showDraft();
}

void OrraEvidenceStrengthView::showRating() {
    rating_->setText(QStringLiteral("Overall strength: ") + qs(vantrel::numtext::integer(review_.overallRating)) +
                     QStringLiteral("/5"));
}

void OrraEvidenceStrengthView::appear() {
    review_ = state_.integrationWorkspaceStorage().evidenceStrength;
    showDraft();
}

void OrraEvidenceStrengthView::showDraft() {
    {
        // The slider clamps what it shows; the draft keeps the stored rating.
        const QSignalBlocker blocker(slider_);
        slider_->setValue(static_cast<int>(std::clamp<std::int64_t>(review_.overallRating, 1, 5)));
    }
    showRating();
    quant_->setTextQuietly(qs(review_.quantStrength));
    qual_->setTextQuietly(qs(review_.qualStrength));
    integration_->setTextQuietly(qs(review_.integrationStrength));
    limitations_->setTextQuietly(qs(review_.limitations));
}

} // namespace orra
