#pragma once

// The joint display screen: a builder (title, group variable, quantitative
// outcome, themes) that asks the state for a new display, and the card of the
// display on screen with its table, the display picker, "Refresh numbers" and
// the summary narrative. The builder's fields and the summary are drafts that
// live as long as the screen; they are filled from the state when the screen
// appears and after a build, a refresh or a pick, never on other changes.

#include "VantrelCore/support/UUID.hpp"

#include <QWidget>

#include <set>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace orra {

class OrraStudioState;
class OrraJointDisplayTableModel;
class OrraJointDisplayTableView;
class StudioButton;
class StudioCard;

class OrraIntegrationJointView : public QWidget {
public:
    explicit OrraIntegrationJointView(OrraStudioState& state, QWidget* parent = nullptr);
    ~OrraIntegrationJointView() override;

    // Fills the drafts from the state (the display on screen decides).
    void syncFromState();
    // Updates every widget in place from the state and the drafts.
    void refresh();

    // The drafts.
    const std::string& titleDraft() const { return title_; }
    const std::string& groupVariableDraft() const { return groupVariable_; }
    const std::string& outcomeVariableDraft() const { return outcomeVariable_; }
    const std::set<vantrel::UUID>& selectedThemeIDs() const { return selectedThemeIDs_; }
    const std::string& summaryDraft() const { return summaryNarrative_; }

    QWidget* page() const;
    StudioCard* builderCard() const;
    QWidget* builderEmptyState() const;
    QLineEdit* titleField() const;
    QComboBox* groupPicker() const;
    QComboBox* outcomePicker() const;
    // The theme toggles in stored order (empty when the workspace has no themes).
    std::vector<QCheckBox*> themeToggles() const;
    StudioButton* generateButton() const;
    // Absent (nullptr) while no display is on screen.
    StudioCard* displayCard() const;
    QComboBox* displayPicker() const;
    OrraJointDisplayTableView* table() const;
    OrraJointDisplayTableModel* tableModel() const;
    QPlainTextEdit* summaryField() const;

private:
    struct Parts;
    void build();
    void refreshBuilder();
    void refreshThemes();
    void refreshDisplay();
    void pickDisplay(int index);
    // The narrative typed for the display shown, stored as "Save narratives"
    // stores it, before another display (or its numbers again) takes the card.
    void storeNarrativeDraft();

    OrraStudioState& state_;
    Parts* parts_ = nullptr;

    std::string title_ = "Joint display";
    std::string groupVariable_;
    std::string outcomeVariable_;
    std::set<vantrel::UUID> selectedThemeIDs_;
    std::string summaryNarrative_;
};

} // namespace orra
