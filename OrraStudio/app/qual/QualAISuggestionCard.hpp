#pragma once

// One pending AI code suggestion for one answer: the source badge and the
// confidence, the suggested codes that still exist, proposed new code names,
// the hint and the rationale, then Accept and Dismiss. Accepting applies the
// codes as the researcher's own; dismissing leaves the coding as it was.
// The card reads the codebook when it is built and again on refresh().

#include "project-model/ai/OrraQualAISuggestion.hpp"

#include <QWidget>

class QAbstractButton;

namespace orra {

class OrraStudioState;
class KitLabel;
class EvidenceLine;

class QualAISuggestionCard : public QWidget {
public:
    QualAISuggestionCard(OrraStudioState& state, OrraQualAISuggestion suggestion, bool showCase,
                         QWidget* parent = nullptr);

    const OrraQualAISuggestion& suggestion() const { return suggestion_; }
    // The names of the suggested codes the codebook still has, in order.
    QStringList codeLabels() const;
    // "42% confidence".
    static QString confidenceText(double confidence);
    // The source's raw value with its first letter upper case: "Local", "Cloud".
    static QString sourceText(OrraAISuggestionSource source);

    void refresh();

    KitLabel* caseLabel() const { return caseLabel_; }
    KitLabel* badge() const { return badge_; }
    KitLabel* confidenceLabel() const { return confidence_; }
    KitLabel* suggestedLabel() const { return suggested_; }
    KitLabel* proposedLabel() const { return proposed_; }
    EvidenceLine* hintLine() const { return hint_; }
    KitLabel* rationaleLabel() const { return rationale_; }
    QAbstractButton* acceptButton() const { return accept_; }
    QAbstractButton* dismissButton() const { return dismiss_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    OrraStudioState& state_;
    OrraQualAISuggestion suggestion_;
    KitLabel* caseLabel_ = nullptr;
    KitLabel* badge_ = nullptr;
    KitLabel* confidence_ = nullptr;
    KitLabel* suggested_ = nullptr;
    KitLabel* proposed_ = nullptr;
    EvidenceLine* hint_ = nullptr;
    KitLabel* rationale_ = nullptr;
    QAbstractButton* accept_ = nullptr;
    QAbstractButton* dismiss_ = nullptr;
};

} // namespace orra
