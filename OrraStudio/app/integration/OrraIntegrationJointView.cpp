#include "OrraStudio/app/integration/OrraIntegrationJointView.hpp"

#include "OrraStudio/app/PickerSync.hpp"
#include "OrraStudio/app/integration/OrraJointDisplayTableModel.hpp"
#include "OrraStudio/app/qual/QualScreenParts.hpp"
#include "OrraStudio/app/quant/QuantScreenParts.hpp"
#include "OrraStudio/app/common/CardDraft.hpp"
#include "OrraStudio/app/common/SaveConfirmation.hpp"
#include "OrraStudio/app/common/SetupScreenParts.hpp"
#include "OrraStudio/state/OrraStudioState.hpp"

#include "VantrelUI/kit/GrowingTextField.hpp"
#include "VantrelUI/kit/KitText.hpp"
#include "VantrelUI/kit/LineField.hpp"
#include "VantrelUI/kit/StudioButtons.hpp"
#include "VantrelUI/kit/TextFieldLook.hpp"
#include "VantrelUI/kit/StudioComponents.hpp"
#include "VantrelUI/kit/StudioDesign.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace orra {

namespace {

// The builder's name in the state's drafts.
const QString kBuilderEditor = QStringLiteral("Build display");

std::vector<std::pair<QString, QString>> variableItems(const std::vector<vantrel::DataVariable>& variables) {
    std::vector<std::pair<QString, QString>> items{{QStringLiteral("Select\u2026"), QString()}};
    for (const auto& variable : variables) items.emplace_back(qs(variable.name), qs(variable.name));
    return items;
}

// "Label  [picker]" on one line, the label at 13 points.
QComboBox* addPickerRow(QVBoxLayout* into, const QString& label, const QString& objectName, QWidget* parent) {
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    auto* text = new KitLabel(label, kitFont(13), TextStyle::primary, parent);
    text->setFixedWidth(120);
    row->addWidget(text);
    auto* picker = new QComboBox(parent);
    picker->setObjectName(objectName);
    picker->setAccessibleName(label);
    picker->setMinimumWidth(260);
    picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    row->addWidget(picker);
    row->addStretch(1);
    into->addLayout(row);
    return picker;
}

} // namespace

struct OrraIntegrationJointView::Parts {
    setup::ScrolledPage page;
    StudioCard* builderCard = nullptr;
    EmptyStateView* empty = nullptr;
    KitLabel* unread = nullptr;
    QWidget* form = nullptr;
    QLineEdit* title = nullptr;
    QComboBox* group = nullptr;
    QComboBox* outcome = nullptr;
    QWidget* themeBox = nullptr;
    QVBoxLayout* themeList = nullptr;
    KitLabel* noThemes = nullptr;
    struct ThemeToggle {
        vantrel::UUID id;
        QString name;
        QCheckBox* box = nullptr;
    };
    std::vector<ThemeToggle> themeToggles;
    StudioButton* generate = nullptr;
    SaveConfirmation* builderLine = nullptr;

    StudioCard* displayCard = nullptr;
    KitLabel* outcomeLine = nullptr;
    QComboBox* displays = nullptr;
    OrraJointDisplayTableView* table = nullptr;
    GrowingTextField* summary = nullptr;
    StudioButton* saveNarratives = nullptr;
    SaveConfirmation* narrativesSaved = nullptr;
};

OrraIntegrationJointView::OrraIntegrationJointView(OrraStudioState& state, QWidget* parent)
    : QWidget(parent), state_(state), parts_(new Parts) {
    build();
    connect(&state_, &OrraStudioState::datasetChanged, this, &OrraIntegrationJointView::refresh);
    connect(&state_, &OrraStudioState::qualWorkspaceStorageChanged, this, &OrraIntegrationJointView::refresh);
    connect(&state_, &OrraStudioState::integrationWorkspaceStorageChanged, this, &OrraIntegrationJointView::refresh);
    syncFromState();
    takeHeldBuilder();
}

OrraIntegrationJointView::~OrraIntegrationJointView() { delete parts_; }

void OrraIntegrationJointView::build() {
    auto& p = *parts_;
    p.page = setup::makeScrolledPage(this, 0, 20);
    QWidget* pageColumn = p.page.column->parentWidget();
    auto* column = p.page.column;

    column->addWidget(new WorkspaceHeader(
        QStringLiteral("Integration"), QStringLiteral("Joint displays"),
        QStringLiteral("Side-by-side quant summaries and qual theme counts by group \u2014 same cases, linked by row."),
        pageColumn));

    // The builder.
    {
        auto* content = new QWidget;
        auto* stack = new QVBoxLayout(content);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(0);

        auto* roles = new StudioButton(QStringLiteral("Variable Roles"), ButtonStyle::borderedProminent, "map",
                                       Color::orraStudioIndigo());
        connect(roles, &QAbstractButton::clicked, this, [this] { state_.setSelection(OrraStudioScreen::variableRoles); });
        p.empty = new EmptyStateView("tablecells", QStringLiteral("Need grouping and outcome variables"),
                                     QStringLiteral("Assign demographic/grouping and quant outcome roles, then return here."),
                                     SystemColor::orange(), roles, content);
        stack->addWidget(p.empty);

        p.form = new QWidget(content);
        auto* form = new QVBoxLayout(p.form);
        form->setContentsMargins(0, 0, 0, 0);
        form->setSpacing(12);
        p.title = makeLineField(QStringLiteral("Display title"), p.form);
        p.title->setObjectName(QStringLiteral("displayTitleField"));
        p.title->setFont(kitFont(13));
        styleTextField(p.title);
        form->addWidget(p.title);
        p.group = addPickerRow(form, QStringLiteral("Group variable"), QStringLiteral("groupVariablePicker"), p.form);
        p.outcome = addPickerRow(form, QStringLiteral("Quant outcome"), QStringLiteral("outcomeVariablePicker"), p.form);

        p.themeBox = new QWidget(p.form);
        p.themeList = new QVBoxLayout(p.themeBox);
        p.themeList->setContentsMargins(0, 4, 0, 4);
        p.themeList->setSpacing(6);
        p.themeList->addWidget(new KitLabel(QStringLiteral("Qual themes"), kitFont(12, QFont::DemiBold),
                                            TextStyle::secondary, p.themeBox));
        form->addWidget(p.themeBox);
        p.noThemes = new KitLabel(QStringLiteral("Add themes in the Qualitative section to include qual columns."),
                                  kitFont(12), TextStyle::secondary, p.form);
        p.noThemes->setWordWrap(true);
        form->addWidget(p.noThemes);

        auto* actions = new QHBoxLayout;
        p.generate = new StudioButton(QStringLiteral("Generate joint display"), ButtonStyle::borderedProminent, "plus",
                                      Color::orraStudioIndigo());
        actions->addWidget(p.generate);
        p.builderLine = new SaveConfirmation(p.form);
        actions->addWidget(p.builderLine, 0, Qt::AlignVCenter);
        actions->addStretch(1);
        form->addLayout(actions);
        stack->addWidget(p.form);
        p.unread = quant::makeUnreadNumbersLine(content);
        stack->addWidget(p.unread);

        p.builderCard = new StudioCard(QStringLiteral("Build display"), QStringLiteral("Quant \u00D7 qual"), content,
                                       pageColumn);
        column->addWidget(p.builderCard);
    }

    // The display on screen.
    {
        auto* content = new QWidget;
        auto* stack = new QVBoxLayout(content);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(12);

        auto* bar = new QHBoxLayout;
        bar->setSpacing(10);
        p.outcomeLine = new KitLabel(QString(), kitFont(12), TextStyle::secondary, content);
        bar->addWidget(p.outcomeLine);
        bar->addStretch(1);
        auto* refresh = new StudioButton(QStringLiteral("Refresh numbers"), ButtonStyle::bordered);
        connect(refresh, &QAbstractButton::clicked, this, [this] {
            storeNarrativeDraft(); // the numbers come again with the stored narrative
            if (const auto shown = state_.selectedJointDisplay()) state_.regenerateJointDisplay(shown->id);
            syncFromState();
        });
        bar->addWidget(refresh);
        p.displays = new QComboBox(content);
        p.displays->setObjectName(QStringLiteral("displayPicker"));
        p.displays->setAccessibleName(QStringLiteral("Display"));
        p.displays->setProperty(kDraftSelectionProperty, true);
        p.displays->setMinimumWidth(200);
        p.displays->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        connect(p.displays, &QComboBox::activated, this, &OrraIntegrationJointView::pickDisplay);
        bar->addWidget(p.displays);
        stack->addLayout(bar);

        auto* tableBox = new QWidget(content);
        auto* tableLayout = new QVBoxLayout(tableBox);
        tableLayout->setContentsMargins(0, 8, 0, 8);
        p.table = new OrraJointDisplayTableView(tableBox);
        p.table->setObjectName(QStringLiteral("jointTable"));
        tableLayout->addWidget(p.table);
        stack->addWidget(tableBox);

        p.summary = new GrowingTextField(QStringLiteral("Summary narrative"), 3, 8, content);
        styleTextField(p.summary);
        p.summary->setObjectName(QStringLiteral("summaryNarrativeField"));
        connect(p.summary, &QPlainTextEdit::textChanged, this,
                [this] { summaryNarrative_ = parts_->summary->toPlainText().toStdString(); });
        stack->addWidget(p.summary);

        auto* actions = new QHBoxLayout;
        auto* save = p.saveNarratives = new StudioButton(QStringLiteral("Save narratives"), ButtonStyle::bordered);
        auto* saved = p.narrativesSaved = new SaveConfirmation(content);
        connect(save, &QAbstractButton::clicked, this, [this, saved] {
            if (narrativeFor_) {
                state_.updateJointDisplayNarratives(*narrativeFor_, summaryNarrative_, {});
                saved->confirm();
            }
        });
        actions->addWidget(save);
        actions->addWidget(saved, 0, Qt::AlignVCenter);
        actions->addStretch(1);
        stack->addLayout(actions);
        saved->keepDraftOf(p.summary, state_, QStringLiteral("Joint display narratives"), save);

        p.displayCard = new StudioCard(QStringLiteral(" "), QStringLiteral(" "), content, pageColumn);
        column->addWidget(p.displayCard);
    }
    column->addStretch(1);

    connect(p.title, &QLineEdit::textEdited, this, [this](const QString& text) {
        title_ = text.toStdString();
        markBuilderEdited();
    });
    connect(p.group, &QComboBox::activated, this, [this](int index) {
        groupVariable_ = parts_->group->itemData(index).toString().toStdString();
        markBuilderEdited();
        refreshBuilder();
    });
    connect(p.outcome, &QComboBox::activated, this, [this](int index) {
        outcomeVariable_ = parts_->outcome->itemData(index).toString().toStdString();
        markBuilderEdited();
        refreshBuilder();
    });
    connect(p.generate, &QAbstractButton::clicked, this, [this] {
        storeNarrativeDraft(); // the new display takes the card
        const std::vector<vantrel::UUID> themes(selectedThemeIDs_.begin(), selectedThemeIDs_.end());
        state_.buildJointDisplay(title_, groupVariable_, outcomeVariable_, themes);
        builderEdited_ = false;
        parts_->builderLine->showDraftOf(parts_->form, false);
        syncFromState();
    });

    // The builder's fields are a draft no road stores (only "Generate joint
    // display" makes a display of them): held with the project instead.
    listCardDraft(p.form, state_,
                  {.editor = kBuilderEditor,
                   .hasDraft = [this] { return builderEdited_; },
                   .held = [this]() -> std::optional<DraftEditors::Fields> {
                       if (!builderEdited_) return std::nullopt;
                       std::string themes;
                       for (const vantrel::UUID& id : selectedThemeIDs_) themes += (themes.empty() ? "" : ",") + id.text();
                       return DraftEditors::Fields{{"title", title_},
                                                   {"group", groupVariable_},
                                                   {"outcome", outcomeVariable_},
                                                   {"themes", themes}};
                   }});
}

void OrraIntegrationJointView::markBuilderEdited() {
    builderEdited_ = builderFields() != builderUnedited_;
    parts_->builderLine->showDraftOf(parts_->form, builderEdited_);
}

void OrraIntegrationJointView::takeHeldBuilder() {
    const DraftEditors::Fields* held = state_.drafts().heldBy({kBuilderEditor.toStdString(), {}});
    if (!held) return;
    const auto field = [held](const char* key) {
        const auto found = held->find(key);
        return found == held->end() ? std::string() : found->second;
    };
    title_ = field("title");
    groupVariable_ = field("group");
    outcomeVariable_ = field("outcome");
    selectedThemeIDs_.clear();
    for (const QString& text : QString::fromStdString(field("themes")).split(QChar(','), Qt::SkipEmptyParts))
        if (const auto id = vantrel::UUID::fromText(text.toStdString())) selectedThemeIDs_.insert(*id);
    markBuilderEdited();
    refresh();
}

QWidget* OrraIntegrationJointView::page() const { return parts_->page.page; }
StudioCard* OrraIntegrationJointView::builderCard() const { return parts_->builderCard; }
QWidget* OrraIntegrationJointView::builderEmptyState() const { return parts_->empty; }
QLineEdit* OrraIntegrationJointView::titleField() const { return parts_->title; }
QComboBox* OrraIntegrationJointView::groupPicker() const { return parts_->group; }
QComboBox* OrraIntegrationJointView::outcomePicker() const { return parts_->outcome; }
StudioButton* OrraIntegrationJointView::generateButton() const { return parts_->generate; }
QComboBox* OrraIntegrationJointView::displayPicker() const { return parts_->displays; }
OrraJointDisplayTableView* OrraIntegrationJointView::table() const { return parts_->table; }
OrraJointDisplayTableModel* OrraIntegrationJointView::tableModel() const { return parts_->table->tableModel(); }
QPlainTextEdit* OrraIntegrationJointView::summaryField() const { return parts_->summary; }

StudioCard* OrraIntegrationJointView::displayCard() const {
    return parts_->displayCard->isVisibleTo(parts_->page.page) ? parts_->displayCard : nullptr;
}

std::vector<QCheckBox*> OrraIntegrationJointView::themeToggles() const {
    std::vector<QCheckBox*> toggles;
    for (const auto& entry : parts_->themeToggles) toggles.push_back(entry.box);
    return toggles;
}

void OrraIntegrationJointView::syncFromState() {
    // The first candidates, but never one variable for both: a default display
    // does not group a variable by itself.
    const auto firstBesides = [](const std::vector<vantrel::DataVariable>& candidates, const std::string& besides) {
        for (const auto& candidate : candidates)
            if (candidate.name != besides) return candidate.name;
        return std::string();
    };
    if (outcomeVariable_.empty()) outcomeVariable_ = firstBesides(state_.outcomeVariables(), groupVariable_);
    if (groupVariable_.empty()) groupVariable_ = firstBesides(state_.groupingVariables(), outcomeVariable_);
    const auto shown = state_.selectedJointDisplay();
    summaryNarrative_ = shown ? shown->summaryNarrative : std::string();
    narrativeFor_ = shown ? std::optional(shown->id) : std::nullopt;
    parts_->summary->setProperty(kDraftRecordProperty, narrativeFor_ ? qs(narrativeFor_->text()) : QString());
    // The builder follows the display shown until the user edits it.
    if (shown)
        builderUnedited_ = {shown->title, shown->groupVariableName, shown->outcomeVariableName,
                            std::set<vantrel::UUID>(shown->qualThemeIDs.begin(), shown->qualThemeIDs.end())};
    else if (!builderEdited_)
        builderUnedited_ = builderFields();
    if (!builderEdited_) {
        title_ = builderUnedited_.title;
        groupVariable_ = builderUnedited_.group;
        outcomeVariable_ = builderUnedited_.outcome;
        selectedThemeIDs_ = builderUnedited_.themes;
    }
    refresh();
}

void OrraIntegrationJointView::refresh() {
    refreshBuilder();
    refreshThemes();
    refreshDisplay();
}

void OrraIntegrationJointView::refreshBuilder() {
    auto& p = *parts_;
    const auto groupings = state_.groupingVariables();
    const auto outcomes = state_.outcomeVariables();
    const bool ready = !groupings.empty() && !outcomes.empty();
    p.empty->setVisible(!ready);
    p.form->setVisible(ready);

    if (p.title->text().toStdString() != title_) {
        const QSignalBlocker quiet(p.title);
        p.title->setText(qs(title_));
    }
    syncPicker(p.group, variableItems(groupings), qs(groupVariable_));
    syncPicker(p.outcome, variableItems(outcomes), qs(outcomeVariable_));
    quant::setUnreadNumbersLine(p.unread, state_.unreadColumnsSentence(NumberColumnReader::jointDisplay));
    p.generate->setEnabled(!groupVariable_.empty() && !outcomeVariable_.empty());
}

void OrraIntegrationJointView::refreshThemes() {
    auto& p = *parts_;
    const auto& themes = state_.qualWorkspaceStorage().themes;

    // Rebuilt only when the themes (ids or names) changed; a toggle's state
    // always follows the draft.
    bool same = themes.size() == p.themeToggles.size();
    for (std::size_t i = 0; same && i < themes.size(); ++i)
        same = p.themeToggles[i].id == themes[i].id && p.themeToggles[i].name == qs(themes[i].name);
    if (!same) {
        for (auto& entry : p.themeToggles) delete entry.box;
        p.themeToggles.clear();
        for (const OrraQualTheme& theme : themes) {
            // A button reads "&" as a shortcut mark; a name shows as written.
            QString name = qs(theme.name);
            auto* toggle = new QCheckBox(literalMnemonicText(name), p.themeBox);
            toggle->setFont(kitFont(12));
            const vantrel::UUID id = theme.id;
            connect(toggle, &QAbstractButton::clicked, this, [this, id](bool on) {
                if (on)
                    selectedThemeIDs_.insert(id);
                else
                    selectedThemeIDs_.erase(id);
                markBuilderEdited();
            });
            p.themeList->addWidget(toggle);
            p.themeToggles.push_back({id, std::move(name), toggle});
        }
    }
    for (auto& entry : p.themeToggles) {
        const QSignalBlocker quiet(entry.box);
        entry.box->setChecked(selectedThemeIDs_.contains(entry.id));
    }
    p.themeBox->setVisible(!themes.empty());
    p.noThemes->setVisible(themes.empty());
}

void OrraIntegrationJointView::refreshDisplay() {
    auto& p = *parts_;
    const auto shown = state_.selectedJointDisplay();
    p.displayCard->setVisible(shown.has_value());
    if (!shown) {
        p.table->tableModel()->clear();
        return;
    }
    p.displayCard->titleLabel()->setText(qs(shown->title));
    if (p.displayCard->tagChip()) p.displayCard->tagChip()->setText(qs(shown->groupVariableName));
    p.outcomeLine->setText(QStringLiteral("Outcome: ") + qs(shown->outcomeVariableName));

    const OrraIntegrationWorkspace& workspace = state_.integrationWorkspaceStorage();
    std::vector<std::pair<QString, QString>> items;
    for (const OrraJointDisplay& display : workspace.jointDisplays)
        items.emplace_back(qs(display.title), qs(display.id.text()));
    // Without a selected id the picker shows no entry.
    syncPicker(p.displays, items,
               workspace.selectedJointDisplayID ? qs(workspace.selectedJointDisplayID->text()) : QString());

    // The themes of the display that still exist, in the workspace's order,
    // under their current names.
    std::vector<OrraJointDisplayTableModel::ThemeColumn> themes;
    for (const OrraQualTheme& theme : state_.qualWorkspaceStorage().themes) {
        if (std::ranges::find(shown->qualThemeIDs, theme.id) != shown->qualThemeIDs.end())
            themes.emplace_back(theme.id, qs(theme.name));
    }
    p.table->tableModel()->setDisplay(*shown, themes);
    p.table->fit();

    p.summary->setTextQuietly(qs(summaryNarrative_));
}

void OrraIntegrationJointView::pickDisplay(int index) {
    if (index < 0) return;
    const auto picked = vantrel::UUID::fromText(parts_->displays->itemData(index).toString().toStdString());
    if (!picked) return;
    storeNarrativeDraft(); // typed for the display shown until now
    OrraIntegrationWorkspace workspace = state_.integrationWorkspaceStorage();
    workspace.selectedJointDisplayID = *picked;
    state_.setIntegrationWorkspaceStorage(std::move(workspace));
    state_.setDirty(true);
    state_.persistIntegrationWorkspaceIfNeeded();
    syncFromState();
}

void OrraIntegrationJointView::storeNarrativeDraft() {
    if (parts_->narrativesSaved->hasDraft()) parts_->saveNarratives->click();
}

} // namespace orra
