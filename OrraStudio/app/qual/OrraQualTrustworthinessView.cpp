/*
 * Builds the trustworthiness screen. A segmented picker over the Section cases shows one of four
 * widgets kept in p.sections in Section order: audit trail, member checking log, coding coverage
 * and credibility notes. refresh recomputes only the section on show. It runs on each section
 * switch and on every storage or dataset change, while pipeline-step and manifest changes rewrite
 * only the header. Each member check gets a MemberCheckEditor keyed by its id, holding its own
 * copy of the check. Credibility notes live in notes_, loaded from storage by appear() and written
 * back only by "Save credibility notes".
 */
#include "OrraStudio/app/qual/OrraQualTrustworthinessView.hpp"

#include "OrraStudio/app/common/RowDescription.hpp"

#include "OrraStudio/app/PickerSync.hpp"
#include "OrraStudio/app/common/AddButton.hpp"
#include "OrraStudio/app/common/KeyedRows.hpp"
#include "OrraStudio/app/common/SaveConfirmation.hpp"
#include "OrraStudio/app/common/SetupScreenParts.hpp"
#include "OrraStudio/app/qual/QualScreenParts.hpp"
#include "OrraStudio/state/OrraStudioState.hpp"

#include "VantrelUI/kit/GrowingTextField.hpp"
#include "VantrelUI/kit/KitText.hpp"
#include "VantrelUI/kit/StudioButtons.hpp"
#include "VantrelUI/kit/TextFieldLook.hpp"
#include "VantrelUI/kit/StudioComponents.hpp"
#include "VantrelUI/kit/StudioDesign.hpp"

#include "VantrelCore/support/LocaleDate.hpp"
#include "VantrelCore/support/NumberText.hpp"

#include <QPointer>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orra {

namespace {


// Secondary 13-point text, shared by the screen's explanatory lines and empty-state messages.
KitLabel* note(const QString& text, QWidget* parent = nullptr) {
    return new KitLabel(text, kitFont(13), TextStyle::secondary, parent);
}

// One event of the audit trail: its time, then the event over its detail.
class AuditRow : public setup::HairlineRow {
public:
    // The time sits in a fixed 120-pixel monospace column, so event texts line up across rows.
    AuditRow() {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 6, 0, 6);
        row->setSpacing(12);
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setPixelSize(11);
        when_ = new KitLabel(QString(), mono, TextStyle::secondary, this);
        when_->setFixedWidth(120);
        row->addWidget(when_, 0, Qt::AlignTop);
        auto* text = new QVBoxLayout;
        text->setSpacing(2);
        event_ = new KitLabel(QString(), kitFont(13, QFont::DemiBold), TextStyle::primary, this);
        detail_ = new KitLabel(QString(), kitFont(12), TextStyle::secondary, this);
        // Only the detail line can be selected with mouse or keyboard.
        detail_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        text->addWidget(event_);
        text->addWidget(detail_);
        row->addLayout(text, 1);
    }
    void setEvent(const OrraQualAuditEvent& event) {
        // A stored day text, when present, is shown instead of the event's time formatted as a
        // medium date with a short time.
        when_->setText(event.dayText ? qs(*event.dayText) : qs(vantrel::LocaleDate::mediumDateShortTime(event.when)));
        event_->setText(qs(event.event));
        detail_->setText(qs(event.detail));
    }
    // Returned in the order time, event, detail, which is how auditRows() reports each shown row.
    std::vector<QString> texts() const { return {when_->text(), event_->text(), detail_->text()}; }

private:
    KitLabel* when_;
    KitLabel* event_;
    KitLabel* detail_;
};

// A figure over its label.
struct Metric {
    QWidget* box = nullptr;
    KitLabel* value = nullptr;
};

// The figure starts as "0" and never wraps, so a long count stays on one line above its label.
Metric makeMetric(const QString& label) {
    Metric metric;
    metric.box = new QWidget;
    auto* column = new QVBoxLayout(metric.box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    QFont rounded = kitFont(22, QFont::Bold);
    metric.value = new KitLabel(QStringLiteral("0"), rounded, TextStyle::primary);
    metric.value->setWordWrap(false);
    column->addWidget(metric.value);
    column->addWidget(new KitLabel(label, kitFont(11), TextStyle::secondary));
    return metric;
}

// A notes field that grows from 3 to 8 lines, styled like the other text fields.
GrowingTextField* notesField(const QString& placeholder, QWidget* parent) {
    auto* field = new GrowingTextField(placeholder, 3, 8, parent);
    styleTextField(field);
    return field;
}

} // namespace

// ---- member check editor ----

MemberCheckEditor::MemberCheckEditor(OrraStudioState& state, const OrraQualMemberCheck& check, QWidget* parent)
    : QWidget(parent), state_(state), draft_(check) {
    // draft_ is this editor's own copy of the check. Edits change only draft_ until Save sends it
    // to the state.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(8);
    finding_ = qual::makeTextField(QStringLiteral("Finding"), kitFont(13), this);
    finding_->setObjectName(QStringLiteral("memberFinding"));
    finding_->setText(qs(draft_.finding));
    column->addWidget(finding_);

    auto* outcomeRow = new QHBoxLayout;
    outcomeRow->setSpacing(8);
    outcomeRow->addWidget(new KitLabel(QStringLiteral("Outcome"), kitFont(13), TextStyle::primary, this));
    outcome_ = new QComboBox(this);
    outcome_->setObjectName(QStringLiteral("memberOutcome"));
    outcome_->setAccessibleName(QStringLiteral("Outcome"));
    std::vector<std::pair<QString, QString>> choices;
    // Each choice's label and stored value are the same text.
    for (const char* choice : {"Confirmed", "Revised", "Mixed"}) choices.emplace_back(choice, choice);
    // A stored outcome outside the three shows none and stays until one is picked.
    syncPicker(outcome_, choices, qs(draft_.outcome));
    outcomeRow->addWidget(outcome_);
    outcomeRow->addStretch(1);
    column->addLayout(outcomeRow);

    feedback_ = new GrowingTextField(QStringLiteral("Participant feedback"), 2, 4, this);
    styleTextField(feedback_);
    feedback_->setObjectName(QStringLiteral("memberFeedback"));
    feedback_->setTextQuietly(qs(draft_.feedback));
    column->addWidget(feedback_);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    save_ = new StudioButton(QStringLiteral("Save"), ButtonStyle::borderedProminent, {}, Color::orraStudioIndigo(), this);
    delete_ = new StudioButton(QStringLiteral("Delete"), ButtonStyle::destructive, {}, std::nullopt, this);
    auto* saved = new SaveConfirmation(this);
    actions->addWidget(save_);
    actions->addWidget(delete_);
    actions->addWidget(saved, 0, Qt::AlignVCenter);
    actions->addStretch(1);
    column->addLayout(actions);
    // Keyed by "Member check" and the check's id. No field callback is given, unlike the theme
    // card's.
    saved->keepDraftOf(this, state_, QStringLiteral("Member check"), save_, draft_.id.text());

    // textEdited fires only on user edits, so the setText above leaves the draft as copied.
    connect(finding_, &QLineEdit::textEdited, this, [this](const QString& text) { draft_.finding = text.toStdString(); });
    connect(outcome_, &QComboBox::activated, this,
            [this](int index) { draft_.outcome = (outcome_->itemData(index).toString()).toStdString(); });
    connect(feedback_, &QPlainTextEdit::textChanged, this, [this] { draft_.feedback = feedback_->toPlainText().toStdString(); });
    connect(save_, &QAbstractButton::clicked, this, [this, saved] {
        // Sends the whole draft, including the id and any fields this editor does not show.
        state_.updateMemberCheck(draft_);
        // Relabels the row's controls with the finding just saved.
        describeRowControls(*this, namedSubject(QStringLiteral("Member check"), qs(draft_.finding)));
        saved->confirm();
    });
    connect(delete_, &QAbstractButton::clicked, this, [this] { state_.deleteMemberCheck(draft_.id); });
    // Each row's controls say which check they act on: its finding as stored.
    describeRowControls(*this, namedSubject(QStringLiteral("Member check"), qs(draft_.finding)));
}

// Draws a one-pixel line along the bottom edge as a separator between log rows, in the line colour
// resolved for this widget.
void MemberCheckEditor::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(QRect(0, height() - 1, width(), 1), Color::studioLine().resolved(*this));
}

// ---- screen ----

struct OrraQualTrustworthinessView::Parts {
    setup::ScrolledPage page;
    WorkspaceHeader* header = nullptr;
    qual::SegmentedPicker* picker = nullptr;
    // The index into this vector is the Section value, which showSection relies on, so the
    // sections must be pushed in Section order.
    std::vector<QWidget*> sections; // in Section order

    StudioCard* auditCard = nullptr;
    KitLabel* auditEmpty = nullptr;
    std::vector<AuditRow*> auditRows;

    QLineEdit* newFinding = nullptr;
    StudioButton* addToLog = nullptr;
    StudioCard* logCard = nullptr;
    KitLabel* logEmpty = nullptr;
    QVBoxLayout* logColumn = nullptr;
    KeyedRows<MemberCheckEditor, vantrel::UUID> editors{nullptr};

    // metrics[0] and [1] need the answers to be kept, while [2] and [3] are counted from storage.
    std::vector<KitLabel*> metrics; // coded/total, percent, codes, themes
    StudioButton* goToCoding = nullptr;

    GrowingTextField* reflexivity = nullptr;
    GrowingTextField* limitations = nullptr;
    GrowingTextField* negativeCases = nullptr;
    StudioButton* saveNotes = nullptr;
    SaveConfirmation* notesSaved = nullptr;
};

OrraQualTrustworthinessView::OrraQualTrustworthinessView(OrraStudioState& state, QWidget* parent)
    : QWidget(parent), state_(state), parts_(new Parts) {
    auto& p = *parts_;
    p.page = setup::makeScrolledPage(this, 0, 20);
    QWidget* pageColumn = p.page.column->parentWidget();
    auto* column = p.page.column;

    // Title and subtitle start empty: refreshHeader fills both from the active pipeline step or
    // falls back.
    p.header = new WorkspaceHeader(QStringLiteral("QUAL \u00B7 TRUSTWORTHINESS"), QString(), QString(), pageColumn);
    p.header->layout()->setSpacing(8);
    column->addWidget(p.header);

    QStringList labels;
    // One picker label per Section case, from its raw value, in the order allCases gives.
    for (Section section : vantrel::allCases<Section>()) labels << qs(std::string(rawValue(section)));
    p.picker = new qual::SegmentedPicker(labels, pageColumn);
    p.picker->setObjectName(QStringLiteral("trustSection"));
    p.picker->setAccessibleName(QStringLiteral("Section"));
    p.picker->setMaximumWidth(640);
    column->addWidget(p.picker);

    // Audit trail.
    {
        QVBoxLayout* stack = nullptr;
        QWidget* content = qual::makeCardContent(stack, 0);
        stack->addWidget(note(QStringLiteral(
            "Built from codes, themes, coding decisions, quotes, and member checks in this project.")));
        p.auditEmpty = note(QStringLiteral("No qualitative activity recorded yet. Define codes and apply them in Coding."));
        p.auditEmpty->setContentsMargins(0, 12, 0, 12);
        stack->addWidget(p.auditEmpty);
        // The rows are made once and hidden, and refreshAudit fills and shows as many as the trail
        // head holds. If kAuditRows were 50 and the trail held 250 events, the tag would say 250
        // events while 50 rows show.
        for (std::size_t i = 0; i < kAuditRows; ++i) {
            auto* row = new AuditRow;
            row->hide();
            stack->addWidget(row);
            p.auditRows.push_back(row);
        }
        p.auditCard = new StudioCard(QStringLiteral("Audit trail"), QStringLiteral("0 events"), content, pageColumn);
        p.sections.push_back(p.auditCard);
    }

    // Member checking.
    {
        // The member section is one widget holding two cards, so showSection can toggle it like
        // the others.
        auto* holder = new QWidget(pageColumn);
        auto* cards = new QVBoxLayout(holder);
        cards->setContentsMargins(0, 0, 0, 0);
        cards->setSpacing(16);

        QVBoxLayout* stack = nullptr;
        QWidget* content = qual::makeCardContent(stack, 10);
        p.newFinding = qual::makeTextField(QStringLiteral("Finding or theme checked"), kitFont(13), content);
        p.newFinding->setObjectName(QStringLiteral("newFinding"));
        stack->addWidget(p.newFinding);
        p.addToLog = new StudioButton(QStringLiteral("Add to log"), ButtonStyle::borderedProminent, "plus",
                                      Color::orraStudioIndigo(), content);
        stack->addWidget(p.addToLog, 0, Qt::AlignLeft);
        cards->addWidget(new StudioCard(QStringLiteral("Record a member check"), QStringLiteral("Participant confirmation"),
                                        content, holder));

        // stack is reset to the new content's layout, so the log's parts go into the second card.
        QWidget* logContent = qual::makeCardContent(stack, 0);
        p.logEmpty = note(QStringLiteral("No member checks recorded yet."), logContent);
        stack->addWidget(p.logEmpty);
        p.logColumn = new QVBoxLayout;
        p.logColumn->setContentsMargins(0, 0, 0, 0);
        p.logColumn->setSpacing(0);
        stack->addLayout(p.logColumn);
        // Replaces the layout-less placeholder now that the log column exists.
        p.editors = KeyedRows<MemberCheckEditor, vantrel::UUID>(p.logColumn);
        p.logCard = new StudioCard(QStringLiteral("Member checking log"), QStringLiteral("0"), logContent, holder);
        cards->addWidget(p.logCard);
        p.sections.push_back(holder);
    }

    // Coding coverage.
    {
        QVBoxLayout* stack = nullptr;
        QWidget* content = qual::makeCardContent(stack, 10);
        stack->addWidget(note(QStringLiteral("Inter-coder kappa requires a second coder in a future release. For now, "
                                             "track how completely open-ended responses are coded.")));
        auto* metrics = new QHBoxLayout;
        metrics->setContentsMargins(0, 8, 0, 0);
        metrics->setSpacing(20);
        // The label order fixes the meaning of each index in p.metrics.
        for (const char* label : {"Responses coded", "Coverage", "Codes", "Themes"}) {
            const Metric metric = makeMetric(QString::fromUtf8(label));
            metrics->addWidget(metric.box, 0, Qt::AlignVCenter);
            p.metrics.push_back(metric.value);
        }
        metrics->addStretch(1);
        stack->addLayout(metrics);
        p.goToCoding = new StudioButton(QStringLiteral("Go to Coding"), ButtonStyle::bordered, "highlighter",
                                        std::nullopt, content);
        stack->addWidget(p.goToCoding, 0, Qt::AlignLeft);
        p.sections.push_back(
            new StudioCard(QStringLiteral("Coding coverage"), QStringLiteral("Single-coder v6"), content, pageColumn));
    }

    // Credibility notes.
    {
        QVBoxLayout* stack = nullptr;
        QWidget* content = qual::makeCardContent(stack, 10);
        p.reflexivity = notesField(QStringLiteral("Reflexivity \u2014 how your position shaped interpretation"), content);
        p.limitations = notesField(QStringLiteral("Limitations \u2014 what the qualitative evidence cannot claim"), content);
        p.negativeCases = notesField(QStringLiteral("Negative cases \u2014 dissenting or thin evidence"), content);
        for (auto* field : {p.reflexivity, p.limitations, p.negativeCases}) stack->addWidget(field);
        p.saveNotes = new StudioButton(QStringLiteral("Save credibility notes"), ButtonStyle::borderedProminent, {},
                                       Color::orraStudioIndigo(), content);
        p.notesSaved = new SaveConfirmation(content);
        stack->addLayout(p.notesSaved->rowWith(p.saveNotes));
        // Kept under "Credibility notes" with no record id, since the project has one set of
        // notes.
        p.notesSaved->keepDraftOf(content, state_, QStringLiteral("Credibility notes"), p.saveNotes);
        p.sections.push_back(new StudioCard(QStringLiteral("Credibility documentation"), QStringLiteral("For your report"),
                                            content, pageColumn));
    }
    // All four sections are added. showSection at the end of the constructor hides all but one.
    for (auto* section : p.sections) column->addWidget(section);
    column->addStretch(1);

    // An index outside the Section cases is ignored.
    connect(p.picker, &qual::SegmentedPicker::segmentClicked, this, [this](int index) {
        const auto cases = vantrel::allCases<Section>();
        if (index >= 0 && index < static_cast<int>(cases.size())) showSection(cases[static_cast<std::size_t>(index)]);
    });
    bindAddButton(state_, QStringLiteral("New member check"), p.newFinding, p.addToLog,
                  [this](const QString& finding) { state_.addMemberCheck(finding.toStdString()); });
    connect(p.goToCoding, &QAbstractButton::clicked, this, [this] { qual::openCoding(state_); });
    // notes_ follows each field's text on every change, so Save sends what the fields show.
    connect(p.reflexivity, &QPlainTextEdit::textChanged, this,
            [this] { notes_.reflexivityNotes = parts_->reflexivity->toPlainText().toStdString(); });
    connect(p.limitations, &QPlainTextEdit::textChanged, this,
            [this] { notes_.limitationsNotes = parts_->limitations->toPlainText().toStdString(); });
    connect(p.negativeCases, &QPlainTextEdit::textChanged, this,
            [this] { notes_.negativeCaseNotes = parts_->negativeCases->toPlainText().toStdString(); });
    // Writes all three notes in one call, then confirms the save.
    connect(p.saveNotes, &QAbstractButton::clicked, this, [this] {
        state_.saveCredibilityNotes(notes_);
        parts_->notesSaved->confirm();
    });

    // Storage and dataset changes refresh the section on show, while step and manifest changes
    // touch only the header.
    connect(&state_, &OrraStudioState::qualWorkspaceStorageChanged, this, [this] { refresh(); });
    connect(&state_, &OrraStudioState::datasetChanged, this, [this] { refresh(); });
    connect(&state_, &OrraStudioState::activePipelineStepIDChanged, this, [this] { refreshHeader(); });
    connect(&state_, &OrraStudioState::manifestChanged, this, [this] { refreshHeader(); });
    // Starts on the audit trail. showSection also runs the first refresh.
    showSection(Section::audit);
}

OrraQualTrustworthinessView::~OrraQualTrustworthinessView() { delete parts_; }

// Reloads notes_ from storage, so edits never saved are replaced by the stored notes each time the
// screen appears.
void OrraQualTrustworthinessView::appear() {
    notes_ = state_.qualWorkspaceStorage().trustworthiness;
    parts_->reflexivity->setTextQuietly(qs(notes_.reflexivityNotes));
    parts_->limitations->setTextQuietly(qs(notes_.limitationsNotes));
    parts_->negativeCases->setTextQuietly(qs(notes_.negativeCaseNotes));
    refresh();
}

// Keeps the picker, the visible section and section_ in step, then computes the newly shown
// section.
void OrraQualTrustworthinessView::showSection(Section section) {
    section_ = section;
    auto& p = *parts_;
    p.picker->setCurrentIndex(static_cast<int>(section));
    for (std::size_t i = 0; i < p.sections.size(); ++i) p.sections[i]->setVisible(i == static_cast<std::size_t>(section));
    refresh();
}

void OrraQualTrustworthinessView::refresh() {
    refreshHeader();
    // Only the section on show is computed: the trail and the coverage read
    // every coded answer.
    switch (section_) {
    case Section::audit: refreshAudit(); break;
    case Section::member: refreshMembers(); break;
    case Section::coverage: refreshCoverage(); break;
    // Nothing to compute: the notes are loaded by appear() and kept in notes_ by the field
    // handlers.
    case Section::credibility: break;
    }
}

void OrraQualTrustworthinessView::refreshHeader() {
    // With no active step, fixed trustworthiness texts are shown instead.
    const auto step = state_.activePipelineStep();
    parts_->header->titleLabel()->setText(step ? qs(step->label) : QStringLiteral("Trustworthiness"));
    parts_->header->subtitleLabel()->setText(step ? qs(step->lede)
                                                  : QStringLiteral("Document the credibility of the qualitative work."));
}

void OrraQualTrustworthinessView::refreshAudit() {
    auto& p = *parts_;
    // Asks the state for no more events than there are rows. head.total still counts the whole
    // trail.
    const auto head = state_.qualAuditTrailHead(p.auditRows.size());
    const auto& trail = head.events;
    p.auditCard->tagChip()->setText(countText(static_cast<std::int64_t>(head.total), "event", "events"));
    p.auditEmpty->setVisible(head.total == 0);
    // Rows past the events returned are hidden. Their old texts stay but are not shown or
    // reported.
    for (std::size_t i = 0; i < p.auditRows.size(); ++i) {
        if (i < trail.size()) p.auditRows[i]->setEvent(trail[i]);
        p.auditRows[i]->setVisible(i < trail.size());
    }
}

void OrraQualTrustworthinessView::refreshMembers() {
    auto& p = *parts_;
    const auto& checks = state_.qualWorkspaceStorage().trustworthiness.memberChecks;
    // The log's tag is the bare count of checks, with no unit.
    p.logCard->tagChip()->setText(integerText(static_cast<std::int64_t>(checks.size())));
    p.logEmpty->setVisible(checks.empty());
    std::vector<vantrel::UUID> ids;
    ids.reserve(checks.size());
    for (const auto& check : checks) ids.push_back(check.id);
    // Makes editors only for check ids not already shown, so open editors keep their drafts, and
    // orders them as stored.
    p.editors.sync(ids, [&](std::size_t i) { return new MemberCheckEditor(state_, checks[i]); });
}

void OrraQualTrustworthinessView::refreshCoverage() {
    auto& p = *parts_;
    const auto& workspace = state_.qualWorkspaceStorage();
    // Counted once the state keeps the answers (a large table's are read on a worker).
    if (state_.qualAnswersOrStart([view = QPointer(this)] {
            if (view) view->refreshCoverage();
        })) {
        const auto coverage = state_.qualCodingCoverage();
        // Example: 30 coded of 120 answers shows "30/120". The percent comes from the state as it
        // stands.
        p.metrics[0]->setText(integerText(coverage.coded) + QStringLiteral("/") + integerText(coverage.total));
        p.metrics[1]->setText(integerText(coverage.percent) + QStringLiteral("%"));
    } else {
        // An ellipsis marks the two answer-based figures while the answers are still being read.
        p.metrics[0]->setText(QStringLiteral("\u2026"));
        p.metrics[1]->setText(QStringLiteral("\u2026"));
    }
    // Code and theme counts come straight from storage, so they show even while the answers are
    // pending.
    p.metrics[2]->setText(integerText(static_cast<std::int64_t>(workspace.codes.size())));
    p.metrics[3]->setText(integerText(static_cast<std::int64_t>(workspace.themes.size())));
}

QWidget* OrraQualTrustworthinessView::page() const { return parts_->page.page; }
WorkspaceHeader* OrraQualTrustworthinessView::header() const { return parts_->header; }
qual::SegmentedPicker* OrraQualTrustworthinessView::sectionPicker() const { return parts_->picker; }
StudioCard* OrraQualTrustworthinessView::auditCard() const { return parts_->auditCard; }
KitLabel* OrraQualTrustworthinessView::auditEmptyText() const { return parts_->auditEmpty; }
// Reports only the rows on show, each as its time, event and detail texts.
std::vector<std::vector<QString>> OrraQualTrustworthinessView::auditRows() const {
    std::vector<std::vector<QString>> rows;
    for (auto* row : parts_->auditRows) {
        if (!row->isHidden()) rows.push_back(row->texts());
    }
    return rows;
}
QLineEdit* OrraQualTrustworthinessView::newFindingField() const { return parts_->newFinding; }
StudioButton* OrraQualTrustworthinessView::addToLogButton() const { return parts_->addToLog; }
StudioCard* OrraQualTrustworthinessView::memberLogCard() const { return parts_->logCard; }
KitLabel* OrraQualTrustworthinessView::memberEmptyText() const { return parts_->logEmpty; }
const std::vector<MemberCheckEditor*>& OrraQualTrustworthinessView::memberEditors() const {
    return parts_->editors.rows();
}
// Returns the four figures as shown, in metric order, including any ellipsis.
std::vector<QString> OrraQualTrustworthinessView::coverageValues() const {
    std::vector<QString> values;
    for (auto* metric : parts_->metrics) values.push_back(metric->text());
    return values;
}
StudioButton* OrraQualTrustworthinessView::goToCodingButton() const { return parts_->goToCoding; }
GrowingTextField* OrraQualTrustworthinessView::reflexivityField() const { return parts_->reflexivity; }
GrowingTextField* OrraQualTrustworthinessView::limitationsField() const { return parts_->limitations; }
GrowingTextField* OrraQualTrustworthinessView::negativeCasesField() const { return parts_->negativeCases; }
StudioButton* OrraQualTrustworthinessView::saveNotesButton() const { return parts_->saveNotes; }

} // namespace orra
