#pragma once

// The joint display screen: a builder (title, group variable, quantitative
// outcome, themes) that asks the state for a new display, and the card of the
// display on screen with its table, the display picker, "Refresh numbers" and
// the summary narrative. The builder's fields and the summary are drafts;
// the builder follows the display shown (when the screen appears and after a
// build, a refresh or a pick) until the user edits it. An edited builder says
// "Unsaved changes" until it generates a display: no road generates one, so
// the state holds it with the project and the screen made again shows it.

#include "VantrelCore/support/UUID.hpp"

#include <QWidget>

#include <optional>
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
    // The display the summary draft was taken from and is typed for: its Save stores it there.
    std::optional<vantrel::UUID> narrativeFor_;
    bool builderEdited_ = false; // the builder's fields are the user's, not the display's
    // The builder's fields, as the user edits them and as they stand un-edited.
    struct BuilderFields {
        std::string title, group, outcome;
        std::set<vantrel::UUID> themes;
        bool operator==(const BuilderFields&) const = default;
    };
    BuilderFields builderFields() const { return {title_, groupVariable_, outcomeVariable_, selectedThemeIDs_}; }
    // What the builder shows un-edited: the display shown, else its first choices.
    BuilderFields builderUnedited_;
    // The user edited the builder's fields: a draft while they differ from
    // what it shows un-edited (an edit undone again is none).
    void markBuilderEdited();
    // The builder as the state held it when the screen was last left, if it did.
    void takeHeldBuilder();
};

} // namespace orra
