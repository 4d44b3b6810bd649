#pragma once

// The codebook: an add card (name, optional definition) and one editor row per
// code in stored order, each with its own name and definition drafts, "Save",
// "Delete" and its use count over every coded answer of the workspace. Rows
// are kept by code id, so a row keeps what the user typed while other codes
// come and go; every change goes through the state. No two codes share a
// name: the add card and a row's "Save" refuse a name another code has, and
// what they then hold is kept with the project, the row's by its code.

#include "VantrelCore/support/UUID.hpp"

#include <QWidget>

#include <vector>

class QLineEdit;
class QVBoxLayout;

namespace orra {

class OrraStudioState;
class StudioCard;
class KitLabel;
class StudioButton;
class GrowingTextField;

// The editor of one code.
class CodebookRow : public QWidget {
public:
    CodebookRow(OrraStudioState& state, const vantrel::UUID& codeID, const QString& name, const QString& definition,
                QWidget* parent = nullptr);

    const vantrel::UUID& codeID() const { return codeID_; }
    QLineEdit* nameField() const { return name_; }
    GrowingTextField* definitionField() const { return definition_; }
    KitLabel* usesLabel() const { return uses_; }
    StudioButton* saveButton() const { return save_; }
    StudioButton* deleteButton() const { return delete_; }
    // "Another code has this name.", shown while the name draft is another code's.
    KitLabel* takenNameHint() const { return taken_; }
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // "Save" refuses a name another code has: disabled, the hint shown.
    void refreshTakenName();

    OrraStudioState& state_;
    vantrel::UUID codeID_;
    QLineEdit* name_ = nullptr;
    KitLabel* taken_ = nullptr;
    GrowingTextField* definition_ = nullptr;
    StudioButton* save_ = nullptr;
    StudioButton* delete_ = nullptr;
    KitLabel* uses_ = nullptr;
};

class OrraQualCodebookView : public QWidget {
public:
    explicit OrraQualCodebookView(OrraStudioState& state, QWidget* parent = nullptr);
    ~OrraQualCodebookView() override;

    void refresh();

    QWidget* page() const;
    QLineEdit* newCodeNameField() const;
    GrowingTextField* newCodeDefinitionField() const;
    StudioButton* addButton() const;
    StudioCard* codesCard() const;
    KitLabel* emptyHint() const;
    // The rows in codebook order.
    const std::vector<CodebookRow*>& rows() const;

private:
    struct Parts;
    OrraStudioState& state_;
    Parts* parts_ = nullptr;
};

} // namespace orra
