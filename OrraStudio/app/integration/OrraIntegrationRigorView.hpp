#pragma once

// Rigor and narrative: the checklist, one row per stored item with its own
// completion and notes drafts and "Save item" (the card's tag counts stored
// completions), and the integration narrative, loaded by appear() and stored
// exactly as typed by "Save narrative".

#include "OrraStudio/app/common/KeyedRows.hpp"

#include <QWidget>

#include <string>

class QLineEdit;

namespace orra {

class GrowingTextField;
class OrraStudioState;
class OrraSwitch;
class StudioButton;
class StudioCard;
struct OrraRigorChecklistItem;

class RigorRow : public QWidget {
public:
    RigorRow(OrraStudioState& state, const OrraRigorChecklistItem& item, QWidget* parent = nullptr);

    OrraSwitch* completeToggle() const { return complete_; }
    QLineEdit* notesField() const { return notes_; }
    StudioButton* saveButton() const { return save_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    OrraSwitch* complete_ = nullptr;
    QLineEdit* notes_ = nullptr;
    StudioButton* save_ = nullptr;
};

class OrraIntegrationRigorView : public QWidget {
public:
    explicit OrraIntegrationRigorView(OrraStudioState& state, QWidget* parent = nullptr);

    // Copies the stored narrative into its field; writes nothing.
    void appear();
    void refresh();

    StudioCard* checklistCard() const { return checklist_; }
    std::vector<RigorRow*> rows() const { return rows_.rows(); }
    GrowingTextField* narrativeField() const { return narrative_; }
    StudioButton* saveNarrativeButton() const { return saveNarrative_; }

private:
    OrraStudioState& state_;
    StudioCard* checklist_ = nullptr;
    KeyedRows<RigorRow, std::string> rows_;
    GrowingTextField* narrative_ = nullptr;
    StudioButton* saveNarrative_ = nullptr;
};

} // namespace orra
