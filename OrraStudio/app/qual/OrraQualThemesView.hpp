#pragma once

// Themes: an add card (name, memo) and one editor card per theme in stored
// order. A card keeps its own drafts (name, memo, the set of linked codes)
// from when it first showed; its title follows the name draft ("Theme" when
// empty) and its tag counts the draft set. Toggles list the codebook in its
// order. Cards are kept by theme id, so adding or deleting a theme leaves the
// other cards' drafts alone; every change goes through the state. No two
// themes share a name: the add card and a card's "Save theme" refuse a name
// another theme has, and what they then hold is kept with the project, a
// card's by its theme.

#include "OrraStudio/app/common/KeyedRows.hpp"

#include "VantrelCore/support/UUID.hpp"

#include <QWidget>

#include <set>
#include <string>
#include <vector>

class QCheckBox;
class QLineEdit;

namespace orra {

class SaveConfirmation;

class OrraStudioState;
class StudioButton;
class StudioCard;
class GrowingTextField;
class KitLabel;
struct OrraQualTheme;

class ThemeEditorCard : public QWidget {
public:
    ThemeEditorCard(OrraStudioState& state, const OrraQualTheme& theme, QWidget* parent = nullptr);

    const vantrel::UUID& themeID() const { return themeID_; }
    StudioCard* card() const { return card_; }
    QLineEdit* nameField() const { return name_; }
    GrowingTextField* memoField() const { return memo_; }
    // One toggle per code, in codebook order.
    const std::vector<QCheckBox*>& toggles() const { return toggles_.rows(); }
    KitLabel* noCodesHint() const { return noCodes_; }
    StudioButton* saveButton() const { return save_; }
    StudioButton* deleteButton() const { return delete_; }
    // "Another theme has this name.", shown while the name draft is another theme's.
    KitLabel* takenNameHint() const { return taken_; }

    // Follows the codebook (names, order), keeping the toggle of every code
    // that stays: a codebook change costs the codes it changes; the drafts stay.
    void refreshCodes();

private:
    void updateHeader();
    void describeControls();
    // "Save theme" refuses a name another theme has: disabled, the hint shown.
    void refreshTakenName();
    OrraStudioState& state_;
    vantrel::UUID themeID_;
    std::set<vantrel::UUID> selected_;
    StudioCard* card_ = nullptr;
    QLineEdit* name_ = nullptr;
    KitLabel* taken_ = nullptr;
    GrowingTextField* memo_ = nullptr;
    QWidget* linked_ = nullptr;
    KitLabel* noCodes_ = nullptr;
    KeyedRows<QCheckBox, vantrel::UUID> toggles_;
    std::vector<vantrel::UUID> toggleIDs_;
    std::vector<std::string> toggleNames_;
    StudioButton* save_ = nullptr;
    StudioButton* delete_ = nullptr;
    SaveConfirmation* saved_ = nullptr;
};

class OrraQualThemesView : public QWidget {
public:
    explicit OrraQualThemesView(OrraStudioState& state, QWidget* parent = nullptr);
    ~OrraQualThemesView() override;

    void refresh();

    QWidget* page() const;
    QLineEdit* newThemeNameField() const;
    GrowingTextField* newThemeMemoField() const;
    StudioButton* addButton() const;
    StudioCard* noThemesCard() const;
    // The cards in stored order.
    const std::vector<ThemeEditorCard*>& cards() const;

private:
    struct Parts;
    OrraStudioState& state_;
    Parts* parts_ = nullptr;
};

} // namespace orra
