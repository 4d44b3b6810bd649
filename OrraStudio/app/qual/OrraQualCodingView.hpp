#pragma once

// Manual coding: the open-ended answers of one text variable on the left (a
// variable picker, the All/Uncoded/Coded filter, the coded count and the
// answer list), and the selected answer on the right: its full text, the AI
// assist card with the AI status text and its pending suggestions, one chip
// per code that applies
// or removes the code, and the quote saving. Every change goes through the
// state; the screen keeps only the selected answer, the filter and the quote
// drafts, and updates its widgets in place when the state changes.
//
// A quote excerpt belongs to the answer it was typed on: each answer keeps
// its own draft, shown again when the answer is, and "Add to quote bank"
// saves the draft of the answer shown. Every road out of the screen stores
// each draft as a quote of its own answer, whatever answer or field is shown
// then; a blank excerpt is no draft. Before new data replaces the dataset,
// the excerpts whose answers it keeps are stored and the others let go, as
// the user agreed: none is stored on the row's new answer.

#include "OrraStudio/app/qual/CodingFilter.hpp"

#include "project-model/qual/OrraQualResponseRef.hpp"

#include "VantrelCore/support/UUID.hpp"

#include <QWidget>

#include <map>
#include <optional>
#include <vector>

class QAbstractButton;
class QComboBox;
class QListView;
class QScrollArea;

namespace orra {

class OrraStudioState;
class OrraQualResponseListModel;
class QualAISuggestionCard;
class KitLabel;
class GrowingTextField;
namespace qual {
class CodeChip;
class SegmentedPicker;
} // namespace qual

class OrraQualCodingView : public QWidget {
    Q_OBJECT

public:
    explicit OrraQualCodingView(OrraStudioState& state, QWidget* parent = nullptr);
    ~OrraQualCodingView() override;

    // The screen's name, which heads its response column, and what it is for;
    // the inspector describes the screen with them.
    static QString title();
    static QString purpose();

    // Each time the screen is shown: re-validates the qualitative defaults and
    // selects the first listed answer when none is selected.
    void appear();
    void refresh();

    const std::optional<OrraQualResponseRef>& selectedResponse() const { return selected_; }
    CodingFilter filter() const;
    // Selects an answer as a click on its row would (also one not listed).
    void selectResponse(const std::optional<OrraQualResponseRef>& response);

    QListView* responseList() const;
    OrraQualResponseListModel* responseModel() const;
    QComboBox* variablePicker() const;
    qual::SegmentedPicker* filterPicker() const;
    KitLabel* countLabel() const;
    GrowingTextField* quoteField() const;
    QAbstractButton* suggestButton() const;
    // "AI assist for this project" and "Use the cloud service when a key is set".
    QAbstractButton* assistSwitch() const;
    QAbstractButton* cloudSwitch() const;
    // The AI status text under "Suggest codes" (hidden while there is none).
    KitLabel* aiStatusLabel() const;
    // The chips in codebook order.
    std::vector<qual::CodeChip*> chips() const;
    std::vector<QualAISuggestionCard*> suggestionCards() const;
    // The coding pane's scrolled content (for a whole-page grab).
    QWidget* pane() const;

private:
    void refreshVariables();
    void refreshList();
    void refreshPane();
    void refreshAI();
    void refreshChips();
    void syncListSelection();
    void saveQuote();
    // Every answer's excerpt draft, stored as its own answer's quote (a road out).
    void storeQuoteDrafts();
    // The field and its line show the draft of the answer shown.
    void showQuoteDraft();
    // The excerpt typed on that answer goes unstored (new data replaced the answer).
    void letGoOfQuoteDraft(const OrraQualResponseRef& answer);

    struct Parts;
    OrraStudioState& state_;
    Parts* parts_ = nullptr;
    std::optional<OrraQualResponseRef> selected_;
    // The answers of the text variables are kept by the state (a large
    // table's are read on a worker; until then the list is empty).
    bool answersReady_ = false;
};

} // namespace orra
