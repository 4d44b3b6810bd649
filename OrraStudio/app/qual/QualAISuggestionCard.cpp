/*
 * Builds the card for one AI suggestion. It shows a header row with an optional case number, a
 * capsule source badge and the confidence, then the suggested and proposed code lines, the hint,
 * the rationale, and Accept and Dismiss. The button handlers capture the state plus copies of the
 * suggestion's id and response, and call OrraStudioState directly. refresh() resolves the
 * suggested code ids against the state's codebook again; the constructor calls it last, once
 * suggested_ exists.
 */
#include "OrraStudio/app/qual/QualAISuggestionCard.hpp"

#include "OrraStudio/state/OrraStudioState.hpp"

#include "VantrelFormat/OrraStatFormat.hpp"
#include "VantrelUI/kit/KitText.hpp"
#include "VantrelUI/kit/StudioButtons.hpp"
#include "VantrelUI/kit/StudioComponents.hpp"

#include "VantrelCore/support/NumberText.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace orra {

namespace {

// The source badge: bold text on soft indigo, in a capsule.
class SourceBadge : public KitLabel {
public:
    // The badge never wraps and keeps a fixed size, so the capsule hugs the text plus its 8 by 3
    // margins.
    SourceBadge(const QString& text, QWidget* parent) : KitLabel(text, kitFont(10, QFont::Bold), TextStyle::primary, parent) {
        setWordWrap(false);
        setContentsMargins(8, 3, 8, 3);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    // The capsule's painter lives in its own scope so that it ends before KitLabel::paintEvent
    // opens its own painter on the same widget to draw the text over the fill.
    void paintEvent(QPaintEvent* event) override {
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            QPainterPath capsule;
            const QRectF r = rect();
            // A corner radius of half the height gives the capsule round ends.
            capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
            painter.fillPath(capsule, Color::orraStudioIndigoSoft().resolved(*this));
        }
        KitLabel::paintEvent(event);
    }
};

QString joined(const QStringList& parts) { return parts.join(QStringLiteral(", ")); }

} // namespace

// The confidence is a fraction scaled to percent with zero decimals, so 0.42 becomes "42%
// confidence".
QString QualAISuggestionCard::confidenceText(double confidence) {
    return qs(OrraStatFormat::number(confidence * 100.0, 0)) + QStringLiteral("% confidence");
}

// An empty raw value is returned as it is; otherwise "LOCAL" or "local" both become "Local".
QString QualAISuggestionCard::sourceText(OrraAISuggestionSource source) {
    const QString raw = qs(std::string(rawValue(source)));
    if (raw.isEmpty()) return raw;
    return raw.left(1).toUpper() + raw.mid(1).toLower();
}

QualAISuggestionCard::QualAISuggestionCard(OrraStudioState& state, OrraQualAISuggestion suggestion, bool showCase,
                                           QWidget* parent)
    : QWidget(parent), state_(state), suggestion_(std::move(suggestion)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 10, 0, 10);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    if (showCase) {
        // rowIndex is shown plus one, so rowIndex 0 reads "Case 1".
        caseLabel_ = new KitLabel(QStringLiteral("Case ") + qs(vantrel::numtext::integer(suggestion_.response.rowIndex + 1)),
                                  kitFont(12, QFont::Bold), TextStyle::primary, this);
        caseLabel_->setWordWrap(false);
        header->addWidget(caseLabel_, 0, Qt::AlignVCenter);
    }
    badge_ = new SourceBadge(sourceText(suggestion_.source), this);
    badge_->setObjectName(QStringLiteral("suggestionSource"));
    header->addWidget(badge_, 0, Qt::AlignVCenter);
    confidence_ = new KitLabel(confidenceText(suggestion_.confidence), kitFont(10), TextStyle::secondary, this);
    confidence_->setWordWrap(false);
    header->addWidget(confidence_, 0, Qt::AlignVCenter);
    header->addStretch(1);
    column->addLayout(header);

    // Left blank here; refresh() at the end of the constructor fills it and may hide it.
    suggested_ = new KitLabel(QString(), kitFont(12, QFont::DemiBold), TextStyle::primary, this);
    column->addWidget(suggested_);
    QStringList proposedNames;
    for (const auto& name : suggestion_.proposedCodeNames) proposedNames << qs(name);
    proposed_ = new KitLabel(QStringLiteral("Proposed new: ") + joined(proposedNames), kitFont(12), TextStyle::secondary, this);
    // The proposed line only shows when the suggestion names at least one new code.
    proposed_->setVisible(!proposedNames.isEmpty());
    column->addWidget(proposed_);

    hint_ = new EvidenceLine("lightbulb", QStringLiteral("Hint"), qs(suggestion_.semanticHint), Color::orraStudioIndigo(), this);
    column->addWidget(hint_);
    rationale_ = new KitLabel(qs(suggestion_.rationale), kitFont(12), TextStyle::secondary, this);
    column->addWidget(rationale_);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    accept_ = new StudioButton(QStringLiteral("Accept"), ButtonStyle::borderedProminent, {}, Color::orraStudioIndigo(), this);
    dismiss_ = new StudioButton(QStringLiteral("Dismiss"), ButtonStyle::bordered, {}, std::nullopt, this);
    buttons->addWidget(accept_);
    buttons->addWidget(dismiss_);
    buttons->addStretch(1);
    column->addLayout(buttons);

    // The lambdas copy the id and flag rather than reading the card. addProposed tells
    // acceptSuggestion to include proposed names only when there are some.
    const vantrel::UUID id = suggestion_.id;
    const bool addProposed = !suggestion_.proposedCodeNames.empty();
    connect(accept_, &QAbstractButton::clicked, &state_, [&state = state_, id, addProposed] {
        state.acceptSuggestion(id, addProposed);
    });
    connect(dismiss_, &QAbstractButton::clicked, &state_, [&state = state_, id, response = suggestion_.response] {
        state.updateSuggestionStatus(id, OrraAISuggestionStatus::dismissed);
        // The suggestion's response is passed along with the status message.
        state.setQualAIStatusMessage(std::string("Suggestion dismissed. Human coding unchanged."), response);
    });
    refresh();
}

// Ids the codebook no longer resolves are skipped, and the rest keep the suggestion's order.
QStringList QualAISuggestionCard::codeLabels() const {
    QStringList labels;
    for (const auto& id : suggestion_.suggestedCodeIDs) {
        if (const auto code = state_.code(id)) labels << qs(code->name);
    }
    return labels;
}

void QualAISuggestionCard::refresh() {
    const QStringList labels = codeLabels();
    suggested_->setText(QStringLiteral("Suggested: ") + joined(labels));
    suggested_->setVisible(!labels.isEmpty());
}

// Only a one-pixel separator along the bottom edge is drawn; the card has no fill of its own.
void QualAISuggestionCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(QRect(0, height() - 1, width(), 1), Color::studioLine().resolved(*this));
}

} // namespace orra
