#include "OrraStudio/app/qual/OrraQualCodingView.hpp"

#include "OrraStudio/app/common/CardDraft.hpp"
#include "OrraStudio/app/common/SaveConfirmation.hpp"
#include "OrraStudio/app/qual/FlowLayout.hpp"
#include "OrraStudio/app/qual/OrraQualResponseListModel.hpp"
#include "OrraStudio/app/qual/QualAISuggestionCard.hpp"
#include "OrraStudio/app/qual/QualScreenParts.hpp"
#include "OrraStudio/state/OrraStudioState.hpp"

#include "VantrelUI/kit/GrowingTextField.hpp"
#include "VantrelUI/kit/KitText.hpp"
#include "VantrelUI/kit/OrraSwitch.hpp"
#include "VantrelUI/kit/StudioButtons.hpp"
#include "VantrelUI/kit/TextFieldLook.hpp"
#include "VantrelUI/kit/StudioComponents.hpp"
#include "VantrelUI/kit/StudioDesign.hpp"

#include "VantrelCore/support/NumberText.hpp"
#include "VantrelCore/support/Text.hpp"

#include <QComboBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace orra {

namespace {

const QString kAssistOffText =
    QStringLiteral("AI assist is off for this project. Turn on \u201CAI assist for this project\u201D above to get code "
                   "suggestions.");

// A widget filled with a colour token, as the two columns are.
class FilledWidget : public QWidget {
public:
    FilledWidget(const StudioColor& fill, QWidget* parent = nullptr) : QWidget(parent), fill_(fill) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), fill_.resolved(*this));
    }

private:
    StudioColor fill_;
};

// A 1-point rule in the line colour, across or down.
class Rule : public QWidget {
public:
    explicit Rule(Qt::Orientation orientation, QWidget* parent = nullptr) : QWidget(parent) {
        if (orientation == Qt::Horizontal) {
            setFixedHeight(1);
            setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        } else {
            setFixedWidth(1);
            setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The line token is a translucent black or white: drawn over the
        // opaque page so both columns meet on a visible edge.
        const bool dark = isDarkAppearance(palette());
        painter.fillRect(rect(), dark ? QColor(56, 56, 60) : QColor(210, 213, 220));
    }
};

QWidget* box(QLayout* layout) {
    auto* widget = new QWidget;
    widget->setLayout(layout);
    return widget;
}

} // namespace

struct OrraQualCodingView::Parts {
    // Left column.
    QWidget* controls = nullptr; // picker, filter, count
    QComboBox* picker = nullptr;
    std::vector<std::string> pickerNames;
    qual::SegmentedPicker* filter = nullptr;
    KitLabel* count = nullptr;
    KitLabel* noVariables = nullptr;
    QListView* list = nullptr;
    OrraQualResponseListModel* model = nullptr;
    bool syncingSelection = false;

    // Coding pane.
    QScrollArea* scroll = nullptr;
    QWidget* pane = nullptr;
    KitLabel* noSelection = nullptr;
    QWidget* response = nullptr;
    WorkspaceHeader* header = nullptr;
    KitLabel* fullText = nullptr;
    OrraSwitch* assistSwitch = nullptr;
    OrraSwitch* cloudSwitch = nullptr;
    QWidget* assistOn = nullptr;
    StudioButton* suggest = nullptr;
    KitLabel* aiStatus = nullptr; // the state's AI status text, under the button
    QVBoxLayout* cardsColumn = nullptr;
    std::vector<QualAISuggestionCard*> cards;
    KitLabel* assistOff = nullptr;
    StudioCard* codesCard = nullptr;
    QWidget* chipsBox = nullptr;
    FlowLayout* flow = nullptr;
    std::vector<qual::CodeChip*> chips; // codebook order
    std::vector<vantrel::UUID> chipIDs;
    EmptyStateView* emptyCodebook = nullptr;
    GrowingTextField* quote = nullptr;
    QWidget* quoteCard = nullptr;
    SaveConfirmation* quoteSaved = nullptr;
    std::optional<OrraQualResponseRef> quoteSavedFor; // the answer the confirmation speaks of
    // The excerpts typed and not saved, each with its answer, in the order begun; none blank.
    std::vector<std::pair<OrraQualResponseRef, QString>> quoteDrafts;
};

OrraQualCodingView::OrraQualCodingView(OrraStudioState& state, QWidget* parent)
    : QWidget(parent), state_(state), parts_(new Parts) {
    auto& p = *parts_;
    auto* page = new QHBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    // ---- response column ----
    auto* column = new FilledWidget(Color::studioSidebar(), this);
    column->setObjectName(QStringLiteral("responseColumn"));
    column->setFixedWidth(280);
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);
    {
        auto* head = new QVBoxLayout;
        head->setContentsMargins(14, 14, 14, 14);
        head->setSpacing(10);
        head->addWidget(new KitLabel(title(), kitFont(15, QFont::Bold), TextStyle::primary));
        // Saved quotes outlive their answers, so the bank is reachable from here
        // whatever is selected; the active step stays.
        auto* openQuotes = new StudioButton(QStringLiteral("Open Quote Bank"), ButtonStyle::bordered, "quote.bubble");
        openQuotes->setObjectName(QStringLiteral("openQuoteBank"));
        connect(openQuotes, &QAbstractButton::clicked, this,
                [this] { state_.setSelection(OrraStudioScreen::qualQuotes); });
        head->addWidget(openQuotes, 0, Qt::AlignLeft);

        auto* controls = new QVBoxLayout;
        controls->setContentsMargins(0, 0, 0, 0);
        controls->setSpacing(10);
        p.picker = new QComboBox;
        p.picker->setObjectName(QStringLiteral("variablePicker"));
        p.picker->setAccessibleName(QStringLiteral("Field"));
        p.picker->setProperty(kDraftSelectionProperty, true);
        p.picker->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        p.picker->setMinimumContentsLength(8);
        controls->addWidget(p.picker);

        auto* filterRow = new QHBoxLayout;
        filterRow->setSpacing(8);
        filterRow->addWidget(new KitLabel(QStringLiteral("Filter"), kitFont(12), TextStyle::primary));
        QStringList labels;
        for (CodingFilter filter : vantrel::allCases<CodingFilter>()) labels << qs(std::string(label(filter)));
        p.filter = new qual::SegmentedPicker(labels);
        p.filter->setObjectName(QStringLiteral("codingFilter"));
        filterRow->addWidget(p.filter, 1);
        controls->addLayout(filterRow);

        p.count = new KitLabel(QStringLiteral("0 of 0 coded"), kitFont(11, QFont::DemiBold), Color::orraStudioIndigo());
        p.count->setObjectName(QStringLiteral("codingCount"));
        controls->addWidget(p.count);
        p.controls = box(controls);
        head->addWidget(p.controls);

        p.noVariables = new KitLabel(QStringLiteral("Assign Qualitative text roles in Variable Roles."), kitFont(12),
                                     TextStyle::secondary);
        head->addWidget(p.noVariables);
        columnLayout->addLayout(head);
    }
    columnLayout->addWidget(new Rule(Qt::Horizontal, column));
    p.model = new OrraQualResponseListModel(state_, this);
    p.list = new QListView(column);
    p.list->setObjectName(QStringLiteral("responseList"));
    p.list->setAccessibleName(QStringLiteral("Responses"));
    p.list->setProperty(kDraftSelectionProperty, true);
    p.list->setModel(p.model);
    p.list->setItemDelegate(new OrraQualResponseDelegate(p.list));
    p.list->setFrameShape(QFrame::NoFrame);
    p.list->setUniformItemSizes(true);
    p.list->setSelectionMode(QAbstractItemView::SingleSelection);
    p.list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    p.list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    p.list->setMouseTracking(true);
    p.list->viewport()->setAutoFillBackground(false);
    p.list->setAutoFillBackground(false);
    p.list->setStyleSheet(QStringLiteral("QListView { background: transparent; outline: none; }"));
    p.list->setContentsMargins(0, 6, 0, 6);
    styleScrollIndicators(p.list);
    columnLayout->addWidget(p.list, 1);
    page->addWidget(column);
    page->addWidget(new Rule(Qt::Vertical, this));

    // ---- coding pane ----
    auto* paneHolder = new FilledWidget(Color::studioBackground(), this);
    auto* holderLayout = new QVBoxLayout(paneHolder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    p.scroll = new QScrollArea(paneHolder);
    p.scroll->setAccessibleName(QStringLiteral("Coding pane"));
    p.scroll->setWidgetResizable(true);
    p.scroll->setFrameShape(QFrame::NoFrame);
    p.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    p.scroll->viewport()->setAutoFillBackground(false);
    styleScrollIndicators(p.scroll);
    holderLayout->addWidget(p.scroll);
    page->addWidget(paneHolder, 1);

    p.pane = new QWidget;
    p.pane->setObjectName(QStringLiteral("codingPane"));
    p.pane->setAutoFillBackground(false);
    auto* paneColumn = new QVBoxLayout(p.pane);
    paneColumn->setContentsMargins(32, 32, 32, 32);
    paneColumn->setSpacing(16);
    p.scroll->setWidget(p.pane);

    p.noSelection = new KitLabel(QStringLiteral("Select a response to begin manual coding."), kitFont(15),
                                 TextStyle::secondary, p.pane);
    p.noSelection->setContentsMargins(32, 32, 32, 32);
    paneColumn->addWidget(p.noSelection);

    p.response = new QWidget(p.pane);
    auto* responseColumn = new QVBoxLayout(p.response);
    responseColumn->setContentsMargins(0, 0, 0, 0);
    responseColumn->setSpacing(16);
    paneColumn->addWidget(p.response);
    paneColumn->addStretch(1);

    p.header = new WorkspaceHeader(QStringLiteral("Response"), QString(), QString(), p.response);
    responseColumn->addWidget(p.header);

    p.fullText = new KitLabel(QString(), kitFont(14), TextStyle::primary);
    p.fullText->setObjectName(QStringLiteral("fullText"));
    p.fullText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    p.fullText->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    responseColumn->addWidget(new StudioCard(QStringLiteral("Full text"), QStringLiteral("Read and code"), p.fullText));

    // AI assist.
    {
        auto* content = new QWidget;
        content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        auto* stack = new QVBoxLayout(content);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(12);
        // The project's own switches: whether answers may be sent for
        // suggestions at all, and whether a stored key sends them to the cloud.
        auto* switches = new QVBoxLayout;
        switches->setContentsMargins(0, 0, 0, 0);
        switches->setSpacing(8);
        p.assistSwitch = new OrraSwitch(QStringLiteral("AI assist for this project"), content);
        p.assistSwitch->setObjectName(QStringLiteral("assistEnabledSwitch"));
        switches->addWidget(p.assistSwitch, 0, Qt::AlignLeft);
        p.cloudSwitch = new OrraSwitch(QStringLiteral("Use the cloud service when a key is set"), content);
        p.cloudSwitch->setObjectName(QStringLiteral("preferCloudSwitch"));
        switches->addWidget(p.cloudSwitch, 0, Qt::AlignLeft);
        stack->addLayout(switches);
        p.assistOn = new QWidget(content);
        auto* on = new QVBoxLayout(p.assistOn);
        on->setContentsMargins(0, 0, 0, 0);
        on->setSpacing(6);
        p.suggest = new StudioButton(QStringLiteral("Suggest codes"), ButtonStyle::bordered, "sparkles");
        p.suggest->setObjectName(QStringLiteral("suggestCodes"));
        on->addWidget(p.suggest, 0, Qt::AlignLeft);
        // What the last suggestion came to, also when it found nothing or failed.
        p.aiStatus = new KitLabel(QString(), kitFont(12), TextStyle::secondary, p.assistOn);
        p.aiStatus->setObjectName(QStringLiteral("aiStatusLine"));
        p.aiStatus->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        on->addWidget(p.aiStatus);
        p.cardsColumn = new QVBoxLayout;
        p.cardsColumn->setContentsMargins(0, 0, 0, 0);
        p.cardsColumn->setSpacing(0);
        on->addLayout(p.cardsColumn);
        stack->addWidget(p.assistOn);
        p.assistOff = new KitLabel(kAssistOffText, kitFont(13), TextStyle::secondary, content);
        stack->addWidget(p.assistOff);
        responseColumn->addWidget(new StudioCard(QStringLiteral("AI assist"), QStringLiteral("Optional"), content));
    }

    // Apply codes.
    {
        auto* content = new QWidget;
        content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        auto* stack = new QVBoxLayout(content);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(0);
        p.chipsBox = new QWidget(content);
        p.chipsBox->setObjectName(QStringLiteral("codeChips"));
        p.flow = new FlowLayout(8, p.chipsBox);
        stack->addWidget(p.chipsBox);
        auto* open = new StudioButton(QStringLiteral("Open Codebook"), ButtonStyle::borderedProminent, "book",
                                      Color::orraStudioIndigo());
        connect(open, &QAbstractButton::clicked, this, [this] { state_.setSelection(OrraStudioScreen::qualCodebook); });
        p.emptyCodebook = new EmptyStateView("book", QStringLiteral("Codebook is empty"),
                                             QStringLiteral("Add codes in the Codebook screen before coding responses."),
                                             SystemColor::orange(), open, content);
        stack->addWidget(p.emptyCodebook);
        p.codesCard = new StudioCard(QStringLiteral("Apply codes"), QStringLiteral("0 in codebook"), content);
        responseColumn->addWidget(p.codesCard);
    }

    // Save quote.
    {
        auto* content = new QWidget;
        content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        auto* stack = new QVBoxLayout(content);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(10);
        p.quote = new GrowingTextField(QStringLiteral("Quote excerpt (defaults to full response)"), 3, 6, content);
        styleTextField(p.quote);
        p.quote->setObjectName(QStringLiteral("quoteExcerpt"));
        stack->addWidget(p.quote);
        auto* add = new StudioButton(QStringLiteral("Add to quote bank"), ButtonStyle::bordered, "quote.bubble");
        connect(add, &QAbstractButton::clicked, this, &OrraQualCodingView::saveQuote);
        p.quoteSaved = new SaveConfirmation(content);
        stack->addLayout(p.quoteSaved->rowWith(add));
        p.quoteCard = content;
        // The drafts are stored each for its own answer, not with the button
        // (which takes the answer shown); one whose answer new data replaces is let go.
        listCardDraft(content, state_,
                      {.editor = QStringLiteral("Quote excerpt"),
                       .hasDraft = [this] { return !parts_->quoteDrafts.empty(); },
                       .commit = [this] { storeQuoteDrafts(); },
                       .onAnswers =
                           [this] {
                               std::vector<std::pair<OrraQualResponseRef, std::string>> drafts;
                               for (const auto& [response, text] : parts_->quoteDrafts)
                                   drafts.emplace_back(response, text.toStdString());
                               return drafts;
                           },
                       .letGo = [this](const OrraQualResponseRef& answer) { letGoOfQuoteDraft(answer); }});
        p.quoteSaved->bringIntoViewOnFocus(add);
        connect(p.quote, &QPlainTextEdit::textChanged, this, [this] {
            auto& parts = *parts_;
            if (!selected_) return;
            const QString text = parts.quote->toPlainText();
            auto& drafts = parts.quoteDrafts;
            const auto found = std::ranges::find(drafts, *selected_, &std::pair<OrraQualResponseRef, QString>::first);
            const bool blank = vantrel::text::trimmedView(text.toStdString()).empty();
            if (blank) {
                if (found != drafts.end()) drafts.erase(found); // an emptied excerpt is no draft
            } else if (found != drafts.end()) {
                found->second = text;
            } else {
                drafts.emplace_back(*selected_, text);
            }
            parts.quoteSaved->showDraftOf(parts.quoteCard, !blank);
        });
        responseColumn->addWidget(new StudioCard(QStringLiteral("Save quote"), QStringLiteral("Quote bank"), content));
    }

    // ---- user actions ----
    connect(p.picker, &QComboBox::activated, this, [this](int index) {
        auto& parts = *parts_;
        if (index < 0 || index >= static_cast<int>(parts.pickerNames.size())) return;
        const std::string name = parts.pickerNames[static_cast<std::size_t>(index)];
        if (state_.qualWorkspaceStorage().selectedVariableName.value_or(std::string()) == name) return;
        selected_.reset();
        state_.setSelectedQualVariableName(name);
        refresh();
    });
    connect(p.filter, &qual::SegmentedPicker::segmentClicked, this, [this](int index) {
        const auto cases = vantrel::allCases<CodingFilter>();
        if (index < 0 || index >= static_cast<int>(cases.size())) return;
        // The view moves the selection to a neighbour when the selected row
        // leaves; the screen's selection stays where it was.
        parts_->syncingSelection = true;
        parts_->model->setFilter(cases[static_cast<std::size_t>(index)]);
        parts_->syncingSelection = false;
        syncListSelection();
    });
    connect(p.list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        auto& parts = *parts_;
        if (parts.syncingSelection) return;
        const auto rows = parts.list->selectionModel()->selectedRows();
        // A row that leaves the list (a filter, a chip) takes its selection
        // along; the pane keeps showing the answer.
        if (rows.isEmpty()) return;
        if (const auto response = parts.model->responseAt(rows.first().row())) {
            if (selected_ != response) {
                selected_ = response;
                refreshPane();
            }
        }
    });
    connect(p.suggest, &QAbstractButton::clicked, this, [this] {
        if (selected_) state_.suggestForResponse(*selected_);
    });
    connect(p.assistSwitch, &QAbstractButton::clicked, this, [this](bool on) {
        OrraQualAIProjectSettings settings = state_.qualAIProjectSettingsStorage();
        settings.assistEnabled = on;
        state_.setQualAIProjectSettings(settings);
    });
    connect(p.cloudSwitch, &QAbstractButton::clicked, this, [this](bool on) {
        OrraQualAIProjectSettings settings = state_.qualAIProjectSettingsStorage();
        settings.preferCloudWhenAvailable = on;
        state_.setQualAIProjectSettings(settings);
    });

    // The filter's rows, made on a worker.
    connect(p.model, &OrraQualResponseListModel::rowsMade, this, [this] { refreshList(); });

    // ---- state changes ----
    connect(&state_, &OrraStudioState::qualWorkspaceStorageChanged, this, &OrraQualCodingView::refresh);
    connect(&state_, &OrraStudioState::datasetChanged, this, &OrraQualCodingView::refresh);
    connect(&state_, &OrraStudioState::qualAISuggestionsStorageChanged, this, &OrraQualCodingView::refreshAI);
    connect(&state_, &OrraStudioState::qualAIProjectSettingsStorageChanged, this, &OrraQualCodingView::refreshAI);
    connect(&state_, &OrraStudioState::isQualAIWorkingChanged, this, &OrraQualCodingView::refreshAI);
    connect(&state_, &OrraStudioState::qualAIStatusMessageChanged, this, &OrraQualCodingView::refreshAI);
    refresh();
}

QString OrraQualCodingView::title() { return QStringLiteral("Coding"); }

QString OrraQualCodingView::purpose() {
    return QStringLiteral("Read the open-ended answers one at a time and apply the codes of your codebook by hand.");
}

OrraQualCodingView::~OrraQualCodingView() { delete parts_; }

void OrraQualCodingView::appear() {
    state_.refreshQualDefaults();
    refresh();
    if (!selected_) {
        if (const auto first = parts_->model->responseAt(0)) selectResponse(first);
    }
}

CodingFilter OrraQualCodingView::filter() const { return parts_->model->filter(); }

void OrraQualCodingView::selectResponse(const std::optional<OrraQualResponseRef>& response) {
    selected_ = response;
    syncListSelection();
    refreshPane();
}

QListView* OrraQualCodingView::responseList() const { return parts_->list; }
OrraQualResponseListModel* OrraQualCodingView::responseModel() const { return parts_->model; }
QComboBox* OrraQualCodingView::variablePicker() const { return parts_->picker; }
qual::SegmentedPicker* OrraQualCodingView::filterPicker() const { return parts_->filter; }
KitLabel* OrraQualCodingView::countLabel() const { return parts_->count; }
GrowingTextField* OrraQualCodingView::quoteField() const { return parts_->quote; }
KitLabel* OrraQualCodingView::aiStatusLabel() const { return parts_->aiStatus; }
QAbstractButton* OrraQualCodingView::suggestButton() const { return parts_->suggest; }
QAbstractButton* OrraQualCodingView::assistSwitch() const { return parts_->assistSwitch; }
QAbstractButton* OrraQualCodingView::cloudSwitch() const { return parts_->cloudSwitch; }
std::vector<qual::CodeChip*> OrraQualCodingView::chips() const { return parts_->chips; }
std::vector<QualAISuggestionCard*> OrraQualCodingView::suggestionCards() const { return parts_->cards; }
QWidget* OrraQualCodingView::pane() const { return parts_->pane; }

void OrraQualCodingView::refresh() {
    answersReady_ = state_.qualAnswersOrStart([view = QPointer(this)] {
        if (!view) return;
        view->refresh();
        if (!view->selected_) {
            if (const auto first = view->parts_->model->responseAt(0)) view->selectResponse(first);
        }
    });
    refreshVariables();
    refreshList();
    refreshPane();
}

void OrraQualCodingView::refreshVariables() {
    auto& p = *parts_;
    const auto variables = state_.qualTextVariables();
    std::vector<std::string> names;
    names.reserve(variables.size());
    for (const auto& variable : variables) names.push_back(variable.name);
    const QSignalBlocker quiet(p.picker);
    if (names != p.pickerNames) {
        p.picker->clear();
        for (const auto& name : names) p.picker->addItem(qs(name), qs(name));
        p.pickerNames = names;
    }
    // A stored name that matches no entry shows no entry.
    const auto& stored = state_.qualWorkspaceStorage().selectedVariableName;
    int current = -1;
    for (std::size_t i = 0; stored && i < names.size(); ++i) {
        if (names[i] == *stored) {
            current = static_cast<int>(i);
            break;
        }
    }
    p.picker->setCurrentIndex(current);
    p.controls->setVisible(!names.empty());
    p.noVariables->setVisible(names.empty());
    if (!answersReady_) {
        p.count->setText(QStringLiteral("Reading the answers\u2026"));
        return;
    }
    const auto progress = state_.qualCodingProgress();
    p.count->setText(integerText(progress.coded) + QStringLiteral(" of ") + integerText(progress.total) + QStringLiteral(" coded"));
}

void OrraQualCodingView::refreshList() {
    parts_->syncingSelection = true;
    parts_->model->refresh();
    parts_->syncingSelection = false;
    syncListSelection();
}

void OrraQualCodingView::syncListSelection() {
    auto& p = *parts_;
    const int row = selected_ ? p.model->rowOf(*selected_) : -1;
    auto* selection = p.list->selectionModel();
    const auto current = selection->selectedRows();
    if (row < 0 && current.isEmpty()) return;
    if (row >= 0 && current.size() == 1 && current.first().row() == row) return;
    p.syncingSelection = true;
    if (row < 0) {
        selection->clearSelection();
    } else {
        p.model->holdThrough(row);
        const QModelIndex index = p.model->index(row);
        selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        p.list->scrollTo(index);
    }
    p.syncingSelection = false;
}

void OrraQualCodingView::refreshPane() {
    auto& p = *parts_;
    p.noSelection->setVisible(!selected_);
    p.response->setVisible(selected_.has_value());
    if (!selected_) return;
    const auto& response = *selected_;
    showQuoteDraft();
    p.header->titleLabel()->setText(QStringLiteral("Case ") + integerText(response.rowIndex + 1));
    p.header->subtitleLabel()->setText(qs(response.variableName));
    const QString text = qs(state_.qualResponseText(response));
    if (p.fullText->text() != text) p.fullText->setText(text);
    refreshAI();
    refreshChips();
}

void OrraQualCodingView::refreshChips() {
    auto& p = *parts_;
    const auto& codes = state_.qualWorkspaceStorage().codes;
    p.codesCard->tagChip()->setText(integerText(static_cast<std::int64_t>(codes.size())) + QStringLiteral(" in codebook"));
    p.chipsBox->setVisible(!codes.empty());
    p.emptyCodebook->setVisible(codes.empty());

    // Keep the chip of every code that stays; make chips for new codes only.
    std::vector<vantrel::UUID> ids;
    ids.reserve(codes.size());
    for (const auto& code : codes) ids.push_back(code.id);
    if (ids != p.chipIDs) {
        std::map<vantrel::UUID, qual::CodeChip*> byID;
        for (std::size_t i = 0; i < p.chipIDs.size(); ++i) byID.emplace(p.chipIDs[i], p.chips[i]);
        std::vector<qual::CodeChip*> next;
        next.reserve(codes.size());
        for (const auto& code : codes) {
            const auto found = byID.find(code.id);
            if (found != byID.end() && found->second) {
                next.push_back(found->second);
                found->second = nullptr; // a repeated id gets its own chip
                continue;
            }
            auto* chip = new qual::CodeChip(qs(code.name), p.chipsBox);
            const vantrel::UUID id = code.id;
            connect(chip, &QAbstractButton::clicked, this, [this, id] {
                if (selected_) state_.toggleCode(id, *selected_);
            });
            p.flow->addWidget(chip);
            next.push_back(chip);
        }
        for (auto& [id, chip] : byID) {
            if (!chip) continue;
            p.flow->removeWidget(chip);
            chip->hide();
            chip->deleteLater();
        }
        for (std::size_t i = 0; i < next.size(); ++i) p.flow->moveWidget(next[i], static_cast<int>(i));
        p.chips = std::move(next);
        p.chipIDs = std::move(ids);
    }
    for (std::size_t i = 0; i < codes.size(); ++i) {
        p.chips[i]->setName(qs(codes[i].name));
        p.chips[i]->setApplied(selected_ && state_.isCodeApplied(codes[i].id, *selected_));
    }
}

void OrraQualCodingView::refreshAI() {
    auto& p = *parts_;
    const OrraQualAIProjectSettings& settings = state_.qualAIProjectSettingsStorage();
    p.assistSwitch->setChecked(settings.assistEnabled);
    p.cloudSwitch->setChecked(settings.preferCloudWhenAvailable);
    p.cloudSwitch->setEnabled(settings.assistEnabled);
    if (!selected_) return;
    const bool assist = settings.assistEnabled;
    p.assistOn->setVisible(assist);
    p.assistOff->setVisible(!assist);
    const bool working = state_.isQualAIWorking();
    p.suggest->setText(working ? QStringLiteral("Suggesting\u2026") : QStringLiteral("Suggest codes"));
    p.suggest->setEnabled(!working);
    // The status speaks of one answer: shown only while that answer is on screen.
    const auto& status = state_.qualAIStatusMessage();
    const auto& about = state_.qualAIStatusResponse();
    const bool shown = status && !status->empty() && (!about || about == selected_);
    p.aiStatus->setText(shown ? qs(*status) : QString());
    p.aiStatus->setVisible(shown);

    // One card per pending suggestion of the answer, keyed by its id.
    const auto pending = assist ? state_.pendingSuggestions(*selected_) : std::vector<OrraQualAISuggestion>{};
    std::vector<QualAISuggestionCard*> next;
    std::vector<QualAISuggestionCard*> old = p.cards;
    for (const auto& suggestion : pending) {
        QualAISuggestionCard* kept = nullptr;
        for (auto*& card : old) {
            if (card && card->suggestion().id == suggestion.id) {
                kept = card;
                card = nullptr;
                break;
            }
        }
        if (!kept) kept = new QualAISuggestionCard(state_, suggestion, false, p.assistOn);
        next.push_back(kept);
    }
    // A card may be going away from inside its own button's click: later.
    for (auto* card : old) {
        if (!card) continue;
        p.cardsColumn->removeWidget(card);
        card->hide();
        card->deleteLater();
    }
    for (std::size_t i = 0; i < next.size(); ++i) {
        p.cardsColumn->removeWidget(next[i]);
        p.cardsColumn->insertWidget(static_cast<int>(i), next[i]);
        next[i]->refresh();
        next[i]->show();
    }
    p.cards = std::move(next);
}

void OrraQualCodingView::showQuoteDraft() {
    auto& p = *parts_;
    if (!selected_) return;
    const auto& drafts = p.quoteDrafts;
    const auto found = std::ranges::find(drafts, *selected_, &std::pair<OrraQualResponseRef, QString>::first);
    // A blank excerpt typed on another answer is none: the field shows this answer's.
    p.quote->setTextQuietly(found != drafts.end() ? found->second : QString());
    // "Unsaved changes" for this answer's draft; a confirmation only where it speaks of this answer.
    if (found != drafts.end()) p.quoteSaved->showDraftOf(p.quoteCard, true);
    else if (p.quoteSavedFor != selected_ || p.quoteSaved->hasDraft()) p.quoteSaved->showDraftOf(p.quoteCard, false);
}

void OrraQualCodingView::storeQuoteDrafts() {
    auto& p = *parts_;
    const bool shownHadDraft =
        selected_ && std::ranges::find(p.quoteDrafts, *selected_, &std::pair<OrraQualResponseRef, QString>::first) !=
                         p.quoteDrafts.end();
    for (const auto& [response, text] : std::exchange(p.quoteDrafts, {}))
        state_.saveQuote(response, text.toStdString());
    p.quote->setTextQuietly(QString());
    if (!shownHadDraft) {
        p.quoteSaved->showDraftOf(p.quoteCard, false);
        return;
    }
    const auto count = static_cast<std::int64_t>(state_.qualWorkspaceStorage().quotes.size());
    p.quoteSavedFor = selected_;
    p.quoteSaved->confirm(QStringLiteral("Added to the quote bank (") + integerText(count) +
                          (count == 1 ? QStringLiteral(" quote).") : QStringLiteral(" quotes).")));
}

void OrraQualCodingView::letGoOfQuoteDraft(const OrraQualResponseRef& answer) {
    if (std::erase_if(parts_->quoteDrafts, [&](const auto& draft) { return draft.first == answer; }) == 0) return;
    if (selected_ == answer) showQuoteDraft();
}

void OrraQualCodingView::saveQuote() {
    auto& p = *parts_;
    if (!selected_) return;
    // The draft of the answer shown, else nothing (then the state takes the whole answer).
    QString draft;
    if (const auto found = std::ranges::find(p.quoteDrafts, *selected_, &std::pair<OrraQualResponseRef, QString>::first);
        found != p.quoteDrafts.end()) {
        draft = found->second;
        p.quoteDrafts.erase(found);
    } else {
        draft = p.quote->toPlainText(); // blank: saves nothing, and says so
    }
    const bool saved = state_.saveQuote(*selected_, draft.toStdString());
    p.quote->setTextQuietly(QString());
    // Said at once, with the bank's new size: the bank itself is on another screen.
    const auto count = static_cast<std::int64_t>(state_.qualWorkspaceStorage().quotes.size());
    p.quoteSavedFor = selected_;
    p.quoteSaved->confirm(saved ? QStringLiteral("Added to the quote bank (") + integerText(count) +
                                      (count == 1 ? QStringLiteral(" quote).") : QStringLiteral(" quotes)."))
                                : QStringLiteral("Nothing saved: the excerpt is blank."));
}

} // namespace orra
