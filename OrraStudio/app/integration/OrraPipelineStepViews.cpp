#include "OrraStudio/app/integration/OrraPipelineStepViews.hpp"

#include "OrraStudio/app/qual/QualScreenParts.hpp"

#include "VantrelUI/kit/KitText.hpp"
#include "VantrelUI/kit/StudioButtons.hpp"
#include "VantrelUI/kit/TextFieldLook.hpp"

#include "VantrelCore/support/Text.hpp"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QTextBoundaryFinder>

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

GrowingTextField* addTextArea(QVBoxLayout* into, const QString& placeholder, int minimumLines, int maximumLines,
                              QWidget* parent) {
    auto* field = new GrowingTextField(placeholder, minimumLines, maximumLines, parent);
    field->setFont(kitFont(13));
    styleTextField(field);
    into->addWidget(field);
    return field;
}

QLineEdit* addLineField(QVBoxLayout* into, const QString& placeholder, QWidget* parent) {
    QLineEdit* field = qual::makeTextField(placeholder, kitFont(13), parent);
    into->addWidget(field);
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

void StepRowCard::addActions(std::function<void()> save, std::function<void()> remove) {
    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    save_ = new StudioButton(QStringLiteral("Save"), ButtonStyle::borderedProminent, {}, Color::orraStudioIndigo(),
                             content());
    delete_ = new StudioButton(QStringLiteral("Delete"), ButtonStyle::destructive, {}, std::nullopt, content());
    actions->addWidget(save_, 0, Qt::AlignVCenter);
    actions->addWidget(delete_, 0, Qt::AlignVCenter);
    actions->addStretch(1);
    static_cast<QVBoxLayout*>(content()->layout())->addLayout(actions);
    connect(save_, &QAbstractButton::clicked, this, [save = std::move(save)] { save(); });
    connect(delete_, &QAbstractButton::clicked, this, [remove = std::move(remove)] { remove(); });
}

void StepRowCard::setHeaderTexts(const QString& title, const QString& tag) {
    titleLabel()->setText(shownTitle(title));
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
        addField_ = addLineField(addColumn_, *texts.addPlaceholder, content);
        connect(addField_, &QLineEdit::textChanged, this, [this] { updateAddEnabled(); });
    }
    addButton_ = new StudioButton(texts.addLabel, ButtonStyle::borderedProminent, "plus", Color::orraStudioIndigo(),
                                  content);
    addColumn_->addWidget(addButton_, 0, Qt::AlignLeft);
    addCard_ = new StudioCard(texts.addTitle, texts.addTag, content, pageColumn);
    column->addWidget(addCard_);
    connect(addButton_, &QAbstractButton::clicked, this, [this] { add(); });

    {
        QVBoxLayout* emptyColumn = nullptr;
        QWidget* emptyContent = qual::makeCardContent(emptyColumn, 0);
        emptyColumn->addWidget(new KitLabel(texts.emptyMessage, kitFont(13), TextStyle::secondary, emptyContent));
        emptyCard_ = new StudioCard(texts.emptyTitle, texts.emptyTag, emptyContent, pageColumn);
    }
    column->addWidget(emptyCard_);
    rows_.setColumn(column, column->indexOf(emptyCard_) + 1);
    column->addStretch(1);

    connect(&state_, &OrraStudioState::integrationWorkspaceStorageChanged, this, [this] { refresh(); });
    connect(&state_, &OrraStudioState::qualWorkspaceStorageChanged, this, [this] { refresh(); });
    connect(&state_, &OrraStudioState::datasetChanged, this, [this] { refresh(); });
    connect(&state_, &OrraStudioState::activePipelineStepIDChanged, this, [this] { refresh(); });
    connect(&state_, &OrraStudioState::manifestChanged, this, [this] { refresh(); });
    updateAddEnabled();
}

void StepListScreen::insertCard(QWidget* card) {
    card->setParent(page_.column->parentWidget());
    page_.column->insertWidget(1 + ownCards_, card);
    ++ownCards_;
    rows_.setColumn(page_.column, page_.column->indexOf(emptyCard_) + 1);
}

void StepListScreen::refresh() {
    refreshOwn();
    const std::vector<vantrel::UUID> ids = recordIDs();
    emptyCard_->setVisible(ids.empty());
    rows_.sync(ids, [this](std::size_t index) {
        StepRowCard* row = makeRow(index);
        row->setParent(page_.column->parentWidget());
        return row;
    });
    for (StepRowCard* row : rows_.rows()) row->refresh();
}

void StepListScreen::updateAddEnabled() {
    if (addField_) addButton_->setEnabled(!vantrel::text::trimmedView(stdText(addField_->text())).empty());
}

void StepListScreen::add() {
    const std::string text = addField_ ? stdText(addField_->text()) : std::string();
    if (addField_) addField_->clear();
    addRecord(text);
}

} // namespace orra::pipeline
