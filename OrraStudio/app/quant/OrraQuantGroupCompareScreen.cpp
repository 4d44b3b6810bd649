#include "OrraStudio/app/quant/OrraQuantGroupCompareScreen.hpp"

#include "OrraStudio/app/PickerSync.hpp"
#include "OrraStudio/app/quant/QuantScreenParts.hpp"
#include "OrraStudio/app/common/SetupScreenParts.hpp"
#include "OrraStudio/state/OrraStudioState.hpp"
#include "OrraStudio/state/QuantVariables.hpp"

#include "VantrelCore/stats/DescriptiveStatistics.hpp"
#include "VantrelCore/stats/GroupComparisonEngine.hpp"
#include "VantrelCore/stats/GroupComparisonRecords.hpp"
#include "VantrelCore/support/Text.hpp"
#include "VantrelFormat/OrraStatFormat.hpp"
#include "VantrelUI/kit/KitText.hpp"
#include "VantrelUI/kit/StudioButtons.hpp"
#include "VantrelUI/kit/StudioComponents.hpp"
#include "VantrelUI/kit/StudioDesign.hpp"

#include <QComboBox>
#include <QPointer>
#include <QVBoxLayout>

namespace orra {

std::pair<QString, QString> OrraQuantGroupCompareScreen::effectSizeTile(const vantrel::GroupComparisonAnalysisResult& result) {
    const vantrel::GroupComparisonEngine::ShownEffectSize shown = vantrel::GroupComparisonEngine::shownEffectSize(result);
    return {qs(shown.symbol), qs(OrraStatFormat::number(shown.value, 3))};
}

struct OrraQuantGroupCompareScreen::Parts {
    setup::ScrolledPage page;
    QWidget* pickers = nullptr;
    QComboBox* outcome = nullptr;
    QComboBox* group = nullptr;
    EmptyStateView* empty = nullptr;
    KitLabel* unread = nullptr;
    StudioCard* notReady = nullptr;
    QWidget* busy = nullptr;
    QWidget* results = nullptr;
    quant::TileGrid* tiles = nullptr;
    StudioCard* groupsCard = nullptr;
    quant::TextRowsView* groups = nullptr;
    quant::EvidenceList* interpretation = nullptr;
    StudioCard* postHocCard = nullptr;
    quant::TextRowsView* postHoc = nullptr;
};

OrraQuantGroupCompareScreen::OrraQuantGroupCompareScreen(OrraStudioState& state, QWidget* parent)
    : QWidget(parent), state_(state), parts_(new Parts) {
    auto& p = *parts_;
    p.page = setup::makeScrolledPage(this, 0, 20);
    QWidget* pageColumn = p.page.column->parentWidget();
    auto* column = p.page.column;

    column->addWidget(new WorkspaceHeader(
        QStringLiteral("Quantitative"), QStringLiteral("Group comparison"),
        QStringLiteral("One-way ANOVA with assumption checks and post-hoc tests from VantrelCore."), pageColumn));

    {
        const auto setup = quant::makeSetupPickers(QStringLiteral("Outcome"), QStringLiteral("Group"));
        QWidget* content = setup.content;
        QVBoxLayout* stack = setup.stack;
        p.pickers = setup.pickers;
        p.outcome = setup.first.picker;
        p.outcome->setObjectName(QStringLiteral("outcomePicker"));
        p.group = setup.second.picker;
        p.group->setObjectName(QStringLiteral("groupPicker"));

        auto* roles = new StudioButton(QStringLiteral("Variable Roles"), ButtonStyle::borderedProminent, "map",
                                       Color::orraStudioIndigo());
        connect(roles, &QAbstractButton::clicked, this, [this] { state_.setSelection(OrraStudioScreen::variableRoles); });
        p.empty = new EmptyStateView(
            "person.3", QStringLiteral("Assign outcome and grouping variables"),
            QStringLiteral("Outcomes need numeric quant roles. Groups need demographic or grouping roles with 2\u201330 levels."),
            SystemColor::orange(), roles, content);
        stack->addWidget(p.empty);
        p.unread = quant::makeUnreadNumbersLine(content);
        stack->addWidget(p.unread);
        column->addWidget(new StudioCard(QStringLiteral("Setup"), QStringLiteral("Outcome \u00D7 group"), content, pageColumn));
    }

    p.notReady = new StudioCard(
        QStringLiteral("Not ready"), QStringLiteral("Check roles"),
        quant::messageLabel(QStringLiteral("Need at least two groups with two valid outcome values each. Review variable "
                                           "roles and missing data.")),
        pageColumn);
    column->addWidget(p.notReady);

    // A large dataset is compared on a worker: this line shows meanwhile.
    p.busy = quant::makeBusyLine(QStringLiteral("Comparing groups\u2026"), QStringLiteral("comparisonBusy"), pageColumn);
    column->addWidget(p.busy);

    p.results = new QWidget(pageColumn);
    {
        auto* stack = new QVBoxLayout(p.results);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(16);
        p.tiles = new quant::TileGrid({{QStringLiteral("F"), QString(), "function"},
                                       {QStringLiteral("p"), QStringLiteral("Omnibus"), "percent"},
                                       {QStringLiteral("\u03B7\u00B2"), QStringLiteral("Effect size"), "chart.bar"},
                                       {QStringLiteral("N"), QString(), "person.2"}},
                                      p.results);
        stack->addWidget(p.tiles);
        p.groups = new quant::TextRowsView({{QString(), 140, Qt::AlignLeft},
                                            {QString(), 50, Qt::AlignHCenter, false, true},
                                            {QString(), -1, Qt::AlignLeft},
                                            {QString(), 0, Qt::AlignLeft}},
                                           28, false, false);
        p.groups->setObjectName(QStringLiteral("groupDescriptiveRows"));
        p.groupsCard = new StudioCard(QStringLiteral("Group descriptives"), QString(), p.groups, p.results);
        stack->addWidget(p.groupsCard);
        p.interpretation = new quant::EvidenceList;
        stack->addWidget(new StudioCard(QStringLiteral("Interpretation"), QStringLiteral("Evidence"), p.interpretation,
                                        p.results));
        // A pair that could not be tested shows "—" and why.
        p.postHoc = new quant::TextRowsView(
            {{QString(), 200, Qt::AlignLeft}, {QString(), -1, Qt::AlignLeft}, {QString(), 0, Qt::AlignLeft}}, 26, false,
            false);
        p.postHoc->setObjectName(QStringLiteral("postHocRows"));
        p.postHocCard = new StudioCard(QStringLiteral("Post-hoc pairs"), QString(), p.postHoc, p.results);
        stack->addWidget(p.postHocCard);
    }
    column->addWidget(p.results);
    column->addStretch(1);

    const auto picked = [](QComboBox* picker, int index) {
        const QString value = picker->itemData(index).toString();
        return value.isEmpty() ? std::nullopt : std::optional<std::string>(value.toStdString());
    };
    // An outcome picked moves a group that is the same variable to the default
    // group; the group picker may pick the outcome itself.
    connect(p.outcome, &QComboBox::activated, this, [this, picked](int index) {
        state_.commitQuantSettings(QuantVariables::withOutcomePicked(state_.dataset(), state_.quantSettingsStorage(),
                                                                     picked(parts_->outcome, index)));
    });
    connect(p.group, &QComboBox::activated, this, [this, picked](int index) {
        OrraQuantSettings settings = state_.quantSettingsStorage();
        settings.selectedGroupVariableName = picked(parts_->group, index);
        settings.groupComparisonChosen = true;
        state_.commitQuantSettings(std::move(settings));
    });
    connect(&state_, &OrraStudioState::datasetChanged, this, &OrraQuantGroupCompareScreen::refresh);
    connect(&state_, &OrraStudioState::quantSettingsStorageChanged, this, &OrraQuantGroupCompareScreen::refresh);
    appear();
}

OrraQuantGroupCompareScreen::~OrraQuantGroupCompareScreen() { delete parts_; }

QWidget* OrraQuantGroupCompareScreen::page() const { return parts_->page.page; }
QComboBox* OrraQuantGroupCompareScreen::outcomePicker() const { return parts_->outcome; }
QComboBox* OrraQuantGroupCompareScreen::groupPicker() const { return parts_->group; }
quant::TileGrid* OrraQuantGroupCompareScreen::tiles() const { return parts_->tiles; }
StudioCard* OrraQuantGroupCompareScreen::notReadyCard() const { return parts_->notReady; }
QWidget* OrraQuantGroupCompareScreen::results() const { return parts_->results; }
QWidget* OrraQuantGroupCompareScreen::busyIndicator() const { return parts_->busy; }
quant::TextRowsView* OrraQuantGroupCompareScreen::groupRows() const { return parts_->groups; }
quant::EvidenceList* OrraQuantGroupCompareScreen::interpretation() const { return parts_->interpretation; }
StudioCard* OrraQuantGroupCompareScreen::postHocCard() const { return parts_->postHocCard; }
quant::TextRowsView* OrraQuantGroupCompareScreen::postHocRows() const { return parts_->postHoc; }

void OrraQuantGroupCompareScreen::appear() {
    state_.refreshQuantDefaults();
    refresh();
}

void OrraQuantGroupCompareScreen::refresh() {
    auto& p = *parts_;
    const auto outcomes = state_.outcomeVariables();
    const auto groupings = state_.groupingVariables();
    const OrraQuantSettings& settings = state_.quantSettingsStorage();
    const bool canChoose = !outcomes.empty() && !groupings.empty();
    p.pickers->setVisible(canChoose);
    p.empty->setVisible(!canChoose);
    std::vector<std::pair<QString, QString>> items;
    for (const auto& variable : outcomes) items.emplace_back(qs(variable.name), qs(variable.name));
    syncPicker(p.outcome, items, qs(settings.selectedOutcomeVariableName.value_or("")));
    items.clear();
    for (const auto& variable : groupings) items.emplace_back(qs(variable.name), qs(variable.name));
    syncPicker(p.group, items, qs(settings.selectedGroupVariableName.value_or("")));
    quant::setUnreadNumbersLine(p.unread, state_.unreadColumnsSentence(NumberColumnReader::groupComparison));

    const auto ready = state_.groupComparisonResultOrStart([screen = QPointer(this)] {
        if (screen) screen->refresh();
    });
    p.busy->setVisible(!ready);
    const std::shared_ptr<const vantrel::GroupComparisonAnalysisResult> result = ready.value_or(nullptr);
    p.results->setVisible(result != nullptr);
    p.notReady->setVisible(ready && !result && state_.selectedOutcomeVariable() && state_.selectedGroupVariable());
    if (!result) return;

    const vantrel::ANOVAResult& anova = result->selectedANOVA;
    p.tiles->setValue(0, qs(OrraStatFormat::number(anova.f, 3)));
    p.tiles->setDetail(0, qs(vantrel::displayName(result->selectedVariant)));
    p.tiles->setValue(1, quant::pText(anova.pValue));
    const auto [effectTitle, effectValue] = effectSizeTile(*result);
    p.tiles->setTitle(2, effectTitle);
    p.tiles->setValue(2, effectValue);
    // The groups the shown test compared and their values: Welch's leaves those without variation out.
    const auto tested = vantrel::GroupComparisonEngine::comparedGroups(anova, result->groupSummaries);
    std::int64_t testedN = 0;
    for (const vantrel::GroupSummary* group : tested) testedN += group->n;
    p.tiles->setValue(3, integerText(testedN));
    p.tiles->setDetail(3, countText(static_cast<std::int64_t>(tested.size()), "group", "groups"));

    p.groupsCard->tagChip()->setText(qs(result->groupName));
    std::vector<QStringList> rows;
    for (const auto& group : result->groupSummaries) {
        const auto mean = vantrel::DescriptiveStatistics::mean(group.validValues);
        const auto sd = vantrel::DescriptiveStatistics::standardDeviation(group.validValues, true);
        rows.push_back({qs(group.groupLabel), QStringLiteral("n=") + integerText(group.n),
                        QStringLiteral("M=") + qs(OrraStatFormat::number(mean, 2)),
                        QStringLiteral("SD=") + qs(OrraStatFormat::number(sd, 2))});
    }
    p.groups->setRows(std::move(rows));

    std::vector<quant::EvidenceItem> lines;
    lines.push_back({"quote.opening", QStringLiteral("Summary"), qs(result->interpretation.summary)});
    if (!result->interpretation.testChoiceReason.empty())
        lines.push_back({"info.circle", QStringLiteral("Test choice"), qs(result->interpretation.testChoiceReason)});
    for (const auto& warning : result->warnings)
        lines.push_back({"exclamationmark.triangle", qs(vantrel::displayName(warning.level)), qs(warning.message), true});
    p.interpretation->setLines(lines);

    p.postHocCard->setVisible(!result->pairwiseComparisons.empty());
    p.postHocCard->tagChip()->setText(qs(vantrel::displayName(result->postHocMethod)));
    rows.clear();
    for (const auto& pair : result->pairwiseComparisons) {
        if (static_cast<int>(rows.size()) == kPostHocRowLimit) break;
        // Each label isolated: one cannot turn the other around.
        rows.push_back({qs(vantrel::text::isolated(pair.groupA)) + QStringLiteral(" vs ") +
                            qs(vantrel::text::isolated(pair.groupB)),
                        quant::pText(pair.adjustedPValue),
                        qs(pair.untestedReason.value_or(std::string()))});
    }
    p.postHoc->setRows(std::move(rows));
}

} // namespace orra
