#include "OrraStudio/app/integration/OrraPipelineStepViews.hpp"

#include "OrraStudio/app/common/RowDescription.hpp"

#include "OrraStudio/app/common/AddButton.hpp"
#include "OrraStudio/app/common/SaveConfirmation.hpp"
#include "OrraStudio/app/qual/QualScreenParts.hpp"

#include "VantrelUI/kit/KitText.hpp"
#include "VantrelUI/kit/StudioButtons.hpp"
#include "VantrelUI/kit/TextFieldLook.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace orra::pipeline {

std::string stdText(const QString& text) { return text.toStdString(); }

// ---- header, page, empty card ----

PipelineHeader::PipelineHeader(OrraStudioState& state, const QString& strand, const QString& fixedTitle,
                               bool titleFromStep, QWidget* parent)
    : QWidget(parent), state_(state), fixedTitle_(fixedTitle), titleFromStep_(titleFromStep) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    strand_ = new KitLabel(strand, kitFont(11, QFont::Bold), Color::orraStudioIndigo(), this);
    title_ = new KitLabel(fixedTitle, kitFont(28, QFont::Bold), TextStyle::primary, this);
    markPageTitle(*title_);
    lede_ = new KitLabel(QString(), kitFont(15), TextStyle::secondary, this);
    lede_->setWordWrap(true);
    lede_->setMaximumWidth(ledeWidth);
    for (QWidget* line : {static_cast<QWidget*>(strand_), static_cast<QWidget*>(title_), static_cast<QWidget*>(lede_)})
        column->addWidget(line, 0, Qt::AlignLeft);
    connect(&state_, &OrraStudioState::activePipelineStepIDChanged, this, [this] { refresh(); });
    connect(&state_, &OrraStudioState::manifestChanged, this, [this] { refresh(); });
    refresh();
}

void PipelineHeader::refresh() {
    const auto step = state_.activePipelineStep();
    lede_->setText(step ? qs(step->lede) : QString());
    lede_->setVisible(!lede_->text().isEmpty());
    title_->setText(titleFromStep_ && step ? qs(step->label) : fixedTitle_);
    setup::renameScrolledPage(*this);
}

setup::ScrolledPage pipelineScroll(QWidget* owner) { return setup::makeScrolledPage(owner, 0, 20); }

QString shownTitle(const QString& title) {
    if (title.size() <= maxShownTitle) return title;
    qsizetype cut = maxShownTitle;
    if (title.at(cut - 1).isHighSurrogate()) --cut;
    return title.left(cut) + QChar(0x2026);
}

StudioCard* emptyCard(const QString& title, const QString& message, QWidget* parent) {
    QVBoxLayout* column = nullptr;
    QWidget* content = qual::makeCardContent(column, 0);
    column->addWidget(new KitLabel(message, kitFont(13), TextStyle::secondary, content));
    return new StudioCard(title, QStringLiteral("Start here"), content, parent);
}

// ---- fields ----

QComboBox* addLabelledPicker(QVBoxLayout* into, const QString& label, QWidget* parent) {
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    auto* text = new KitLabel(label, kitFont(13), TextStyle::primary, parent);
    text->setWordWrap(false);
    row->addWidget(text);
    auto* picker = new QComboBox(parent);
    picker->setAccessibleName(label);
    picker->setMinimumWidth(220);
    // The length before the policy: under this policy each of the two
    // recomputes the picker's size.
    picker->setMinimumContentsLength(18);
    picker->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    row->addWidget(picker);
    row->addStretch(1);
    into->addLayout(row);
    return picker;
}

namespace {

// The field under its name. The name shows only while the field holds text
// (an empty field shows it as its placeholder); its room is kept while it is
// hidden, so the first letter typed moves nothing.
KitLabel* addNamedField(QVBoxLayout* into, const QString& name, QWidget* field, QWidget* parent) {
    auto* label = new KitLabel(name, kitFont(12, QFont::DemiBold), TextStyle::secondary, parent);
    label->setObjectName(QStringLiteral("fieldName"));
    label->setWordWrap(false);
    QSizePolicy policy = label->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    label->setSizePolicy(policy);
    field->setAccessibleName(name);
    auto* pair = new QVBoxLayout;
    pair->setContentsMargins(0, 0, 0, 0);
    pair->setSpacing(4);
    pair->addWidget(label);
    pair->addWidget(field);
    into->addLayout(pair);
    return label;
}

} // namespace

GrowingTextField* addTextArea(QVBoxLayout* into, const QString& placeholder, int minimumLines, int maximumLines,
                              QWidget* parent) {
    auto* field = new GrowingTextField(placeholder, minimumLines, maximumLines, parent);
    field->setFont(kitFont(13));
    styleTextField(field);
    KitLabel* name = addNamedField(into, placeholder, field, parent);
    const auto follow = [name, field] { name->setVisible(!field->document()->isEmpty()); };
    // The document's signal, not the field's: texts put in quietly count too.
    QObject::connect(field->document(), &QTextDocument::contentsChanged, name, follow);
    follow();
    return field;
}

QLineEdit* addLineField(QVBoxLayout* into, const QString& placeholder, QWidget* parent) {
    QLineEdit* field = qual::makeTextField(placeholder, kitFont(13), parent);
    KitLabel* name = addNamedField(into, placeholder, field, parent);
    const auto follow = [name, field] { name->setVisible(!field->text().isEmpty()); };
    QObject::connect(field, &QLineEdit::textChanged, name, follow);
    follow();
    return field;
}

std::vector<std::pair<QString, QString>> themeItems(const OrraStudioState& state, const QString& noTheme) {
    std::vector<std::pair<QString, QString>> items{{noTheme, QString()}};
    for (const OrraQualTheme& theme : state.qualWorkspaceStorage().themes)
        items.emplace_back(qs(theme.name), qs(theme.id.text()));
    return items;
}

QString idText(const std::optional<vantrel::UUID>& id) { return id ? qs(id->text()) : QString(); }

QString capitalisedWords(const std::string& text) {
    // Every word's first letter upper case, the rest lower case; the words
    // are upper-cased from the end, since a mapping may change the length.
    QString out = qs(text).toLower();
    std::vector<qsizetype> starts;
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, out);
    for (qsizetype at = 0; at >= 0 && at < out.size(); at = words.toNextBoundary())
        if (words.boundaryReasons() & QTextBoundaryFinder::StartOfItem) starts.push_back(at);
    for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
        const qsizetype length = out.at(*it).isHighSurrogate() && *it + 1 < out.size() ? 2 : 1;
        out.replace(*it, length, out.mid(*it, length).toUpper());
    }
    return out;
}

// ---- row editor ----

StepRowCard::StepRowCard(QWidget* parent) : StudioCard(QString(), QString(), new QWidget, parent) {
    content()->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(content());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    fields_ = new QVBoxLayout;
    fields_->setContentsMargins(0, 0, 0, 0);
    fields_->setSpacing(10);
    column->addLayout(fields_);
}

void StepRowCard::addActions(OrraStudioState& state, std::string record, std::function<void()> save,
                             std::function<void()> remove) {
    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    save_ = new StudioButton(QStringLiteral("Save"), ButtonStyle::borderedProminent, {}, Color::orraStudioIndigo(),
                             content());
    delete_ = new StudioButton(QStringLiteral("Delete"), ButtonStyle::destructive, {}, std::nullopt, content());
    auto* saved = new SaveConfirmation(content());
    actions->addWidget(save_, 0, Qt::AlignVCenter);
    actions->addWidget(delete_, 0, Qt::AlignVCenter);
    actions->addWidget(saved, 0, Qt::AlignVCenter);
    actions->addStretch(1);
    static_cast<QVBoxLayout*>(content()->layout())->addLayout(actions);
    saved->keepDraftOf(content(), state, QStringLiteral("Step record"), save_, std::move(record));
    connect(save_, &QAbstractButton::clicked, this, [save = std::move(save), saved] {
        save();
        saved->confirm();
    });
    connect(delete_, &QAbstractButton::clicked, this, [remove = std::move(remove)] { remove(); });
    describeRowControls(*this, subject_); // the fields and actions made since the heading was set
}

void StepRowCard::setTextWhenShown(GrowingTextField* field, const QString& text) {
    if (isVisible()) {
        field->setTextQuietly(text);
    } else if (!text.isEmpty()) {
        waitingTexts_.emplace_back(field, text);
        field->installEventFilter(this);
    }
}

bool StepRowCard::eventFilter(QObject* watched, QEvent* event) {
    // The user reaching a field before its text went in gets the text first:
    // typing must add to it, not replace it.
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::InputMethod:
    case QEvent::Drop: fillWaitingTexts(); break;
    default: break;
    }
    return StudioCard::eventFilter(watched, event);
}

bool StepRowCard::event(QEvent* event) {
    // Shown, the row is in the page; the page settles its width (its scroll
    // bar comes or goes) in the layout requests already posted, so the texts
    // go in after them.
    if (event->type() == QEvent::Show && !waitingTexts_.empty())
        QMetaObject::invokeMethod(this, [this] { fillWaitingTexts(); }, Qt::QueuedConnection);
    return StudioCard::event(event);
}

void StepRowCard::fillWaitingTexts() {
    for (auto& [field, text] : std::exchange(waitingTexts_, {})) {
        field->removeEventFilter(this);
        field->setTextQuietly(text);
    }
}

void StepRowCard::setHeaderTexts(const QString& title, const QString& tag) {
    titleLabel()->setText(shownTitle(title));
    // Every row has its "Save", "Delete" and fields: each says which record, by the title the card shows.
    subject_ = shownTitle(title);
    describeRowControls(*this, subject_);
    if (tagChip()) {
        tagChip()->setText(tag);
        tagChip()->setVisible(!tag.isEmpty());
    }
}

// ---- list screen ----

StepListScreen::StepListScreen(OrraStudioState& state, QWidget* header, StepListTexts texts, QWidget* parent)
    : QWidget(parent), state_(state) {
    page_ = pipelineScroll(this);
    QWidget* pageColumn = page_.column->parentWidget();
    auto* column = page_.column;
    header_ = header;
    header_->setParent(pageColumn);
    column->addWidget(header_);

    QWidget* content = qual::makeCardContent(addColumn_, 10);
    if (texts.addPlaceholder) {
        // The card's title says what its one field takes.
        addField_ = qual::makeTextField(*texts.addPlaceholder, kitFont(13), content);
        addColumn_->addWidget(addField_);
    }
    addButton_ = new StudioButton(texts.addLabel, ButtonStyle::borderedProminent, "plus", Color::orraStudioIndigo(),
                                  content);
    addColumn_->addWidget(addButton_, 0, Qt::AlignLeft);
    addCard_ = new StudioCard(texts.addTitle, texts.addTag, content, pageColumn);
    column->addWidget(addCard_);
    // The text form adds the typed title; the button form a blank record.
    if (addField_)
        bindAddButton(state_, texts.addTitle, addField_, addButton_,
                      [this](const QString& title) { addRecord(stdText(title)); });
    else connect(addButton_, &QAbstractButton::clicked, this, [this] { addRecord(std::string()); });

    {
        QVBoxLayout* emptyColumn = nullptr;
        QWidget* emptyContent = qual::makeCardContent(emptyColumn, 0);
        emptyColumn->addWidget(new KitLabel(texts.emptyMessage, kitFont(13), TextStyle::secondary, emptyContent));
        emptyCard_ = new StudioCard(texts.emptyTitle, texts.emptyTag, emptyContent, pageColumn);
    }
    column->addWidget(emptyCard_);
    unbuilt_ = new QWidget(pageColumn);
    unbuilt_->hide();
    column->addWidget(unbuilt_);
    rows_.setColumn(column, column->indexOf(emptyCard_) + 1);
    column->addStretch(1);

    idle_ = new QTimer(this);
    idle_->setInterval(0);
    connect(idle_, &QTimer::timeout, this, [this] { buildWhileIdle(); });
    connect(page_.scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { buildInSight(); });
    // Laid out, the rows may fall short of the estimate: more follow then.
    connect(page_.scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { buildInSight(); },
            Qt::QueuedConnection);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { followFocus(now); });
    // The page grows at its foot while rows are built: only what comes into
    // view needs painting, not the whole visible page each time.
    page_.page->setAttribute(Qt::WA_StaticContents);
    pageColumn->setAttribute(Qt::WA_StaticContents);
    page_.page->installEventFilter(this);
    page_.scroll->viewport()->installEventFilter(this);

    connect(&state_, &OrraStudioState::integrationWorkspaceStorageChanged, this, [this] { refresh(); });
    connect(&state_, &OrraStudioState::qualWorkspaceStorageChanged, this, [this] { refresh(); });
    connect(&state_, &OrraStudioState::datasetChanged, this, [this] { refresh(); });
    connect(&state_, &OrraStudioState::activePipelineStepIDChanged, this, [this] { refresh(); });
    connect(&state_, &OrraStudioState::manifestChanged, this, [this] { refresh(); });
}

void StepListScreen::insertCard(QWidget* card) {
    card->setParent(page_.column->parentWidget());
    page_.column->insertWidget(1 + ownCards_, card);
    ++ownCards_;
    rows_.setColumn(page_.column, page_.column->indexOf(emptyCard_) + 1);
}

void StepListScreen::refresh() {
    refreshOwn();
    ids_ = recordIDs();
    recordCount_ = ids_.size();
    emptyCard_->setVisible(ids_.empty());
    // Every row still listed stays, with its draft, however far down its record moved.
    wanted_ = std::min(std::max(wanted_, rows_.reach(ids_)), ids_.size());
    syncRows();
    for (StepRowCard* row : rows_.rows()) row->refresh();
    buildInSight();
}

StepRowCard* StepListScreen::rowAt(std::size_t index) {
    if (index >= ids_.size()) return nullptr;
    buildRows(index + 1);
    return rows_.at(index);
}

void StepListScreen::buildRows(std::size_t count) {
    count = std::min(count, ids_.size());
    if (count <= rows_.size()) return;
    wanted_ = std::max(wanted_, count);
    syncRows();
}

void StepListScreen::syncRows() {
    const std::vector<vantrel::UUID> first(ids_.begin(), ids_.begin() + static_cast<std::ptrdiff_t>(wanted_));
    // Qt lays out the whole page before it shows each new row; the page is
    // laid out once, after the sync, instead. Meanwhile a new row stands
    // where the blank for the unbuilt rows begins, at the page's width.
    QRect place = unbuilt_->isVisible() ? unbuilt_->geometry() : QRect();
    page_.column->setEnabled(false);
    rows_.sync(first, [this, &place](std::size_t index) {
        StepRowCard* row = makeRow(index);
        row->setParent(page_.column->parentWidget());
        if (place.isValid()) {
            place.setHeight(row->sizeHint().height());
            row->setGeometry(place);
            place.translate(0, place.height() + page_.column->spacing());
        }
        return row;
    });
    page_.column->setEnabled(true);
    sizeStandIn();
    if (allRowsBuilt()) idle_->stop();
    else if (painted_ && !idle_->isActive()) idle_->start();
}

void StepListScreen::buildInSight() {
    if (allRowsBuilt()) return;
    if (rows_.empty()) buildRows(1);
    int screen = page_.scroll->viewport()->height();
    if (!page_.scroll->isVisible()) {
        const QScreen* display = QGuiApplication::primaryScreen();
        screen = display ? display->availableGeometry().height() : 1000;
    }
    // The end of the page in view is the end of the list.
    const QScrollBar* bar = page_.scroll->verticalScrollBar();
    if (bar->maximum() > 0 && bar->value() == bar->maximum()) return buildRows(ids_.size());
    // The rows a screenful shows, and those of the screenful after it.
    const int reach = bar->value() + 2 * screen;
    const int height = averageRowHeight();
    // Once laid out, the blank tells where the unbuilt rows begin.
    const bool placed = unbuilt_->isVisible() && unbuilt_->y() > 0;
    const int start = placed ? unbuilt_->y() : rows_.at(0)->y() + static_cast<int>(rows_.size()) * height;
    if (reach <= start) return;
    buildRows(rows_.size() + static_cast<std::size_t>((reach - start + height - 1) / height));
}

void StepListScreen::buildWhileIdle() {
    // A few rows at a time, so typing and scrolling stay prompt meanwhile.
    constexpr qint64 sliceMs = 8;
    QElapsedTimer slice;
    slice.start();
    do buildRows(rows_.size() + 2);
    while (!allRowsBuilt() && slice.elapsed() < sliceMs);
}

void StepListScreen::followFocus(QWidget* focused) {
    // Focus in one of the last rows built: the rows after it come now, so
    // the next Tab lands in the next record's row.
    if (!focused || allRowsBuilt() || !page_.page->isAncestorOf(focused)) return;
    const std::size_t built = rows_.size();
    for (std::size_t i = built > 2 ? built - 2 : 0; i < built; ++i)
        if (rows_.at(i)->isAncestorOf(focused)) return buildRows(built + 2);
}

int StepListScreen::averageRowHeight() const {
    // Of the first rows: records of one list are much alike.
    const std::size_t sampled = std::min<std::size_t>(rows_.size(), 8);
    int total = 0;
    for (std::size_t i = 0; i < sampled; ++i) total += rows_.at(i)->sizeHint().height();
    const int spacing = page_.column->spacing();
    return std::max(1, sampled ? total / static_cast<int>(sampled) + spacing : 200);
}

void StepListScreen::sizeStandIn() {
    const std::size_t missing = ids_.size() - rows_.size();
    if (missing == 0) {
        unbuilt_->hide();
        return;
    }
    const qint64 height = static_cast<qint64>(missing) * averageRowHeight() - page_.column->spacing();
    unbuilt_->setFixedHeight(static_cast<int>(std::clamp<qint64>(height, 0, QWIDGETSIZE_MAX)));
    unbuilt_->show();
}

bool StepListScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == page_.page && event->type() == QEvent::Paint && !painted_) {
        // The rest of the rows wait until the first screenful has been drawn.
        painted_ = true;
        if (!allRowsBuilt()) idle_->start();
    } else if (watched == page_.scroll->viewport() && event->type() == QEvent::Resize) {
        QMetaObject::invokeMethod(this, [this] { buildInSight(); }, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace orra::pipeline
