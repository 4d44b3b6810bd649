#pragma once

// What the mixed-methods step screens share: the page, the step header (its
// title and lede follow the active step), the "Start here" card of an empty
// list, labelled pickers and text fields, and the list-editing piece: an add
// card and one row editor card per record, kept by the record's id, each
// holding a draft of its record with "Save" and "Delete". A screen supplies
// only its texts, its fields and the state's operations.

#include "OrraStudio/app/PickerSync.hpp"
#include "OrraStudio/app/common/KeyedRows.hpp"
#include "OrraStudio/app/common/SetupScreenParts.hpp"
#include "OrraStudio/state/OrraStudioState.hpp"

#include "VantrelUI/kit/GrowingTextField.hpp"
#include "VantrelUI/kit/KitText.hpp"
#include "VantrelUI/kit/OrraSwitch.hpp"
#include "VantrelUI/kit/StudioDesign.hpp"

#include "VantrelCore/support/UUID.hpp"

#include <QComboBox>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QLineEdit;
class QTimer;

namespace orra {

class StudioButton;

namespace pipeline {

std::string stdText(const QString& text);

// Strand line (11 bold, indigo), title (28 bold) and lede (15, secondary,
// wrapping at 620). The lede is the active step's, "" when the step is not in
// the design's list; a step-derived title falls back to its fixed text.
class PipelineHeader : public QWidget {
public:
    static constexpr int ledeWidth = 620;
    PipelineHeader(OrraStudioState& state, const QString& strand, const QString& fixedTitle, bool titleFromStep,
                   QWidget* parent = nullptr);

    KitLabel* strandLabel() const { return strand_; }
    KitLabel* titleLabel() const { return title_; }
    KitLabel* ledeLabel() const { return lede_; }
    void refresh();

private:
    OrraStudioState& state_;
    QString fixedTitle_;
    bool titleFromStep_;
    KitLabel* strand_;
    KitLabel* title_;
    KitLabel* lede_;
};

// The scrolled page of a step screen: full width, padding 32, 20 between items.
setup::ScrolledPage pipelineScroll(QWidget* owner);

// A title as a card or a toggle shows it: texts longer than a screen could
// show (a hand-edited file may hold any length) end after their first
// characters in "…"; the record keeps the whole text.
inline constexpr qsizetype maxShownTitle = 300;
QString shownTitle(const QString& title);

// A card with the tag "Start here" whose content is the message.
StudioCard* emptyCard(const QString& title, const QString& message, QWidget* parent = nullptr);

// "Label  [picker]" on one line, added to into; the picker's accessible name is the label.
QComboBox* addLabelledPicker(QVBoxLayout* into, const QString& label, QWidget* parent);
// A growing text field in the screens' look. The placeholder names the
// field, and once the field holds text the name shows above it.
GrowingTextField* addTextArea(QVBoxLayout* into, const QString& placeholder, int minimumLines, int maximumLines,
                              QWidget* parent);
// A single-line field in the screens' look, named the same way.
QLineEdit* addLineField(QVBoxLayout* into, const QString& placeholder, QWidget* parent);

// Picker items of the qualitative themes in stored order, after the entry
// for no theme (value ""); values are the themes' ids.
std::vector<std::pair<QString, QString>> themeItems(const OrraStudioState& state, const QString& noTheme);
QString idText(const std::optional<vantrel::UUID>& id);

// One row editor: a card whose title and tag follow its draft, the screen's
// fields, then "Save" and "Delete".
class StepRowCard : public StudioCard {
public:
    StepRowCard(QWidget* parent = nullptr);

    QVBoxLayout* fields() const { return fields_; }
    StudioButton* saveButton() const { return save_; }
    StudioButton* deleteButton() const { return delete_; }
    // Re-reads what the fields offer (theme choices) from the state; the draft stays.
    virtual void refresh() {}

protected:
    // Adds the "Save" and "Delete" row under the fields; the row's draft is
    // listed with the state's drafts.
    void addActions(OrraStudioState& state, std::string record, std::function<void()> save,
                    std::function<void()> remove);
    void setHeaderTexts(const QString& title, const QString& tag);
    // The field's text goes in quietly when the row first shows: by then the
    // field has its width in the page, so a long text is laid out once, not
    // first at a new field's narrow width as well. The draft holds the text
    // meanwhile.
    void setTextWhenShown(GrowingTextField* field, const QString& text);
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillWaitingTexts();
    std::vector<std::pair<GrowingTextField*, QString>> waitingTexts_;
    QString subject_; // what the row's controls are described by: the title the card shows
    QVBoxLayout* fields_ = nullptr;
    StudioButton* save_ = nullptr;
    StudioButton* delete_ = nullptr;
};

// A row editor over a draft copy of one record. The binders connect a field
// to a member of the draft; edits reach only the draft until "Save".
template <typename Record>
class StepRecordRow : public StepRowCard {
public:
    using Heading = std::function<std::pair<QString, QString>(const Record&)>; // title, tag

    StepRecordRow(OrraStudioState& state, const Record& record, Heading heading, QWidget* parent = nullptr)
        : StepRowCard(parent), state_(state), draft_(record), heading_(std::move(heading)) {
        updateHeading();
    }

    const Record& draft() const { return draft_; }

    GrowingTextField* bindText(const QString& placeholder, int minimumLines, int maximumLines,
                               std::string Record::*member);
    // A picker over fixed (text, value) items; a stored value among none of
    // them shows no selection and stays in the draft until the user picks.
    QComboBox* bindChoice(const QString& label, std::vector<std::pair<QString, QString>> items,
                          std::string Record::*member);
    QComboBox* bindChoice(const QString& label, std::vector<std::pair<QString, QString>> items,
                          std::function<QString(const Record&)> get, std::function<void(Record&, const QString&)> set);
    // A line of text made from the draft, redrawn on every edit.
    KitLabel* bindLine(std::function<QString(const Record&)> text, const QFont& font, TextStyle style);
    // The theme picker: noTheme first (no theme), then the current themes.
    QComboBox* bindTheme(const QString& label, const QString& noTheme, std::optional<vantrel::UUID> Record::*member);
    OrraSwitch* bindSwitch(const QString& label, bool Record::*member);
    // Save sends the whole draft; Delete the draft's id.
    void finish(std::function<void(const Record&)> save, std::function<void(const vantrel::UUID&)> remove) {
        addActions(state_, draft_.id.text(), [this, save = std::move(save)] { save(draft_); },
                   [this, remove = std::move(remove)] { remove(draft_.id); });
    }

    void refresh() override {
        for (const auto& sync : themePickers_) sync();
    }

private:
    void updateHeading() {
        const auto [title, tag] = heading_(draft_);
        setHeaderTexts(title, tag);
        for (const auto& follow : followers_) follow();
    }

    OrraStudioState& state_;
    Record draft_;
    Heading heading_;
    std::vector<std::function<void()>> themePickers_;
    std::vector<std::function<void()>> followers_;
};

// The frame of a list screen: the header, the screen's own cards, the add
// card, then the "Start here" card or the rows.
struct StepListTexts {
    QString addTitle;
    QString addTag;
    std::optional<QString> addPlaceholder; // the text form; the button form without it
    QString addLabel;
    QString emptyTitle;
    QString emptyMessage;
    QString emptyTag = QStringLiteral("Start here");
};

// The rows of a long list are built as they come into sight: at first those
// a screenful (and one more) can show, then the rest a few at a time while
// the application is idle, at once as far as the user scrolls, and ahead of
// the keyboard focus, so Tab always finds the next record's row. Until built,
// a record is the state's alone (unchanged, saved as it is) and a blank of
// about its height stands in for its row.
class StepListScreen : public QWidget {
public:
    // header is taken over; it goes first.
    StepListScreen(OrraStudioState& state, QWidget* header, StepListTexts texts, QWidget* parent = nullptr);

    QWidget* header() const { return header_; }
    StudioCard* addCard() const { return addCard_; }
    QLineEdit* addField() const { return addField_; } // nullptr in the button form
    StudioButton* addButton() const { return addButton_; }
    StudioCard* emptyStateCard() const { return emptyCard_; }
    // The rows built so far, in stored order: the first records' rows.
    std::vector<StepRowCard*> rows() const { return rows_.rows(); }
    // The row of the record at index in stored order, built (with those
    // before it) if it was not; nullptr past the end.
    StepRowCard* rowAt(std::size_t index);
    bool allRowsBuilt() const { return rows_.size() == recordCount_; }

    // Brings the screen in line with the state; the rows keep their drafts.
    void refresh();

protected:
    // The add card's column, for what a screen adds above its button.
    QVBoxLayout* addColumn() const { return addColumn_; }
    // Cards of the screen's own between the header and the add card.
    void insertCard(QWidget* card);
    // The add operation with the draft as typed ("" in the button form).
    virtual void addRecord(const std::string& text) = 0;
    // The ids of the records in stored order, and a new row for one of them.
    virtual std::vector<vantrel::UUID> recordIDs() const = 0;
    virtual StepRowCard* makeRow(std::size_t index) = 0;
    // What the screen updates besides its rows.
    virtual void refreshOwn() {}

    bool eventFilter(QObject* watched, QEvent* event) override;

    OrraStudioState& state_;

private:
    // Rows for the first count records (never fewer than are built).
    void buildRows(std::size_t count);
    // Rows for the first wanted_ records, matched to the state's list.
    void syncRows();
    // Builds what the viewport and a screenful below it would show.
    void buildInSight();
    void buildWhileIdle();
    void followFocus(QWidget* focused);
    int averageRowHeight() const;
    void sizeStandIn();

    setup::ScrolledPage page_;
    QWidget* header_ = nullptr;
    StudioCard* addCard_ = nullptr;
    QVBoxLayout* addColumn_ = nullptr;
    QLineEdit* addField_ = nullptr;
    StudioButton* addButton_ = nullptr;
    StudioCard* emptyCard_ = nullptr;
    QWidget* unbuilt_ = nullptr; // stands in for the rows not yet built
    QTimer* idle_ = nullptr;
    int ownCards_ = 0;
    std::vector<vantrel::UUID> ids_;
    std::size_t recordCount_ = 0;
    std::size_t wanted_ = 0;
    bool painted_ = false;
    KeyedRows<StepRowCard, vantrel::UUID> rows_;
};

// A list screen over one list of the integration workspace.
template <typename Record>
class StepRecordListScreen : public StepListScreen {
public:
    using List = std::vector<Record> OrraIntegrationWorkspace::*;
    StepRecordListScreen(OrraStudioState& state, QWidget* header, StepListTexts texts, List list,
                         QWidget* parent = nullptr)
        : StepListScreen(state, header, std::move(texts), parent), list_(list) {}

protected:
    const std::vector<Record>& records() const;
    std::vector<vantrel::UUID> recordIDs() const override {
        std::vector<vantrel::UUID> ids;
        ids.reserve(records().size());
        for (const Record& record : records()) ids.push_back(record.id);
        return ids;
    }
    StepRowCard* makeRow(std::size_t index) override { return makeRecordRow(records().at(index)); }
    virtual StepRowCard* makeRecordRow(const Record& record) = 0;

private:
    List list_;
};

// A title capitalised word by word: "TENSION" -> "Tension".
QString capitalisedWords(const std::string& text);

// ---- the binders ----

template <typename Record>
GrowingTextField* StepRecordRow<Record>::bindText(const QString& placeholder, int minimumLines, int maximumLines,
                                                  std::string Record::*member) {
    GrowingTextField* field = addTextArea(fields(), placeholder, minimumLines, maximumLines, content());
    setTextWhenShown(field, qs(draft_.*member));
    QObject::connect(field, &QPlainTextEdit::textChanged, this, [this, field, member] {
        draft_.*member = stdText(field->toPlainText());
        updateHeading();
    });
    return field;
}

template <typename Record>
QComboBox* StepRecordRow<Record>::bindChoice(const QString& label, std::vector<std::pair<QString, QString>> items,
                                            std::function<QString(const Record&)> get,
                                            std::function<void(Record&, const QString&)> set) {
    QComboBox* picker = addLabelledPicker(fields(), label, content());
    syncPicker(picker, items, get(draft_));
    QObject::connect(picker, &QComboBox::currentIndexChanged, this, [this, picker, set = std::move(set)](int index) {
        if (index < 0) return;
        set(draft_, picker->itemData(index).toString());
        updateHeading();
    });
    return picker;
}

template <typename Record>
QComboBox* StepRecordRow<Record>::bindChoice(const QString& label, std::vector<std::pair<QString, QString>> items,
                                            std::string Record::*member) {
    return bindChoice(
        label, std::move(items), [member](const Record& record) { return qs(record.*member); },
        [member](Record& record, const QString& value) { record.*member = stdText(value); });
}

template <typename Record>
KitLabel* StepRecordRow<Record>::bindLine(std::function<QString(const Record&)> text, const QFont& font,
                                          TextStyle style) {
    auto* line = new KitLabel(text(draft_), font, style, content());
    fields()->addWidget(line);
    followers_.push_back([this, line, text = std::move(text)] { line->setText(text(draft_)); });
    return line;
}

template <typename Record>
QComboBox* StepRecordRow<Record>::bindTheme(const QString& label, const QString& noTheme,
                                           std::optional<vantrel::UUID> Record::*member) {
    QComboBox* picker = addLabelledPicker(fields(), label, content());
    auto sync = [this, picker, noTheme, member] { syncPicker(picker, themeItems(state_, noTheme), idText(draft_.*member)); };
    sync();
    themePickers_.push_back(sync);
    QObject::connect(picker, &QComboBox::currentIndexChanged, this, [this, picker, member](int index) {
        if (index < 0) return;
        const std::string value = stdText(picker->itemData(index).toString());
        draft_.*member = value.empty() ? std::nullopt : vantrel::UUID::fromText(value);
        updateHeading();
    });
    return picker;
}

template <typename Record>
OrraSwitch* StepRecordRow<Record>::bindSwitch(const QString& label, bool Record::*member) {
    auto* toggle = new OrraSwitch(label, content());
    toggle->setChecked(draft_.*member);
    fields()->addWidget(toggle, 0, Qt::AlignLeft);
    QObject::connect(toggle, &QAbstractButton::toggled, this, [this, member](bool on) {
        draft_.*member = on;
        updateHeading();
    });
    return toggle;
}

template <typename Record>
const std::vector<Record>& StepRecordListScreen<Record>::records() const {
    return state_.integrationWorkspaceStorage().*list_;
}

} // namespace pipeline
} // namespace orra
