#include "OrraStudio/app/quant/OrraQuantDescriptivesScreen.hpp"

#include "OrraStudio/app/PickerSync.hpp"
#include "OrraStudio/app/quant/QuantScreenParts.hpp"
#include "OrraStudio/app/common/SetupScreenParts.hpp"
#include "OrraStudio/state/OrraStudioState.hpp"

#include "VantrelCore/stats/DescriptiveStatistics.hpp"
#include "VantrelFormat/OrraStatFormat.hpp"
#include "VantrelUI/kit/KitText.hpp"
#include "VantrelUI/kit/StudioButtons.hpp"
#include "VantrelUI/kit/StudioComponents.hpp"
#include "VantrelUI/kit/StudioDesign.hpp"

#include <QComboBox>
#include <QPointer>
#include <QVBoxLayout>

namespace orra {

namespace {

QString number(std::optional<double> value) { return qs(OrraStatFormat::number(value, 2)); }

} // namespace

struct OrraQuantDescriptivesScreen::Parts {
    setup::ScrolledPage page;
    QWidget* pickers = nullptr;
    QComboBox* variable = nullptr;
    QWidget* groupRow = nullptr;
    QComboBox* group = nullptr;
    EmptyStateView* empty = nullptr;
    KitLabel* unread = nullptr;
    QWidget* busy = nullptr;
    QWidget* results = nullptr;
    quant::TileGrid* tiles = nullptr;
    StudioCard* intervalCard = nullptr;
    KitLabel* interval = nullptr;
    StudioCard* groupedCard = nullptr;
    quant::TextRowsView* grouped = nullptr;
    StudioCard* tableCard = nullptr;
    KitLabel* tableEmpty = nullptr;
    quant::TextRowsView* table = nullptr;
};

OrraQuantDescriptivesScreen::OrraQuantDescriptivesScreen(OrraStudioState& state, QWidget* parent)
    : QWidget(parent), state_(state), parts_(new Parts) {
    auto& p = *parts_;
    p.page = setup::makeScrolledPage(this, 0, 20);
    QWidget* pageColumn = p.page.column->parentWidget();
    auto* column = p.page.column;

    column->addWidget(new WorkspaceHeader(QStringLiteral("Quantitative"), QStringLiteral("Descriptive statistics"),
                                          QStringLiteral("Native summaries from VantrelCore. Assign quant roles before running."),
                                          pageColumn));

    // Setup: the two pickers, or the way to the roles.
    {
        const auto setup = quant::makeSetupPickers(QStringLiteral("Variable"), QStringLiteral("Group by (optional)"));
        QWidget* content = setup.content;
        QVBoxLayout* stack = setup.stack;
        p.pickers = setup.pickers;
        p.variable = setup.first.picker;
        p.variable->setObjectName(QStringLiteral("descriptiveVariablePicker"));
        p.groupRow = setup.second.row;
        p.group = setup.second.picker;
        p.group->setObjectName(QStringLiteral("descriptiveGroupPicker"));

        auto* open = new StudioButton(QStringLiteral("Open Variable Roles"), ButtonStyle::borderedProminent, "map",
                                      Color::orraStudioIndigo());
        connect(open, &QAbstractButton::clicked, this, [this] { state_.setSelection(OrraStudioScreen::variableRoles); });
        p.empty = new EmptyStateView("sum", QStringLiteral("No quant variables for descriptives"),
                                     QStringLiteral("Mark variables as Quantitative outcome or item in Variable Roles."),
                                     SystemColor::orange(), open, content);
        stack->addWidget(p.empty);
        p.unread = quant::makeUnreadNumbersLine(content);
        stack->addWidget(p.unread);
        column->addWidget(new StudioCard(QStringLiteral("Setup"), QStringLiteral("Variable"), content, pageColumn));
    }

    // A large dataset is summarised on a worker: this line shows meanwhile.
    p.busy = quant::makeBusyLine(QStringLiteral("Calculating descriptives\u2026"), QStringLiteral("descriptivesBusy"), pageColumn);
    column->addWidget(p.busy);

    // Results of the selected variable.
    p.results = new QWidget(pageColumn);
    {
        auto* stack = new QVBoxLayout(p.results);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(20);
        p.tiles = new quant::TileGrid({{QStringLiteral("Valid n"), QStringLiteral("Non-missing"), "number"},
                                       {QStringLiteral("Mean"), QString(), "sum"},
                                       {QStringLiteral("Median"), QStringLiteral("Middle value"), "align.horizontal.center"},
                                       {QStringLiteral("SD"), QStringLiteral("Sample SD"), "plus.forwardslash.minus"},
                                       {QStringLiteral("Min"), QStringLiteral("Observed low"), "arrow.down"},
                                       {QStringLiteral("Max"), QStringLiteral("Observed high"), "arrow.up"},
                                       {QStringLiteral("Missing"), QStringLiteral("Blank cells"), "questionmark.square"},
                                       {QStringLiteral("Skewness"), QStringLiteral("Shape check"), "waveform.path"}},
                                      p.results);
        stack->addWidget(p.tiles);
        p.interval = new KitLabel(QString(), kitFont(14, QFont::DemiBold), TextStyle::primary);
        p.intervalCard = new StudioCard(QStringLiteral("95% CI for mean"), QStringLiteral("Student t"), p.interval, p.results);
        stack->addWidget(p.intervalCard);
        p.grouped = new quant::TextRowsView({{QString(), 140, Qt::AlignLeft},
                                             {QString(), 50, Qt::AlignHCenter, false, true},
                                             {QString(), -1, Qt::AlignLeft},
                                             {QString(), 0, Qt::AlignLeft}},
                                            28, false, false);
        p.grouped->setObjectName(QStringLiteral("groupedRows"));
        p.groupedCard = new StudioCard(QStringLiteral("By"), QStringLiteral("Grouped descriptives"), p.grouped, p.results);
        stack->addWidget(p.groupedCard);
    }
    column->addWidget(p.results);

    // Every included variable.
    {
        auto* content = new QWidget;
        auto* stack = new QVBoxLayout(content);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(0);
        p.tableEmpty = new KitLabel(QStringLiteral("No variables included yet."), kitFont(13), TextStyle::secondary, content);
        stack->addWidget(p.tableEmpty);
        p.table = new quant::TextRowsView({{QString(), 150, Qt::AlignLeft, true},
                                           {QString(), 44, Qt::AlignHCenter, false, true},
                                           {QString(), -1, Qt::AlignLeft},
                                           {QString(), 0, Qt::AlignLeft}},
                                          28, true, false, content);
        p.table->setObjectName(QStringLiteral("allDescriptivesRows"));
        stack->addWidget(p.table);
        p.tableCard = new StudioCard(QStringLiteral("All quant descriptives"), QStringLiteral("0 fields"), content, pageColumn);
        column->addWidget(p.tableCard);
    }
    column->addStretch(1);

    connect(p.variable, &QComboBox::activated, this, [this](int index) {
        OrraQuantSettings settings = state_.quantSettingsStorage();
        const QString value = parts_->variable->itemData(index).toString();
        settings.selectedDescriptiveVariableName =
            value.isEmpty() ? std::nullopt : std::optional<std::string>(value.toStdString());
        state_.commitQuantSettings(std::move(settings));
    });
    connect(p.group, &QComboBox::activated, this, [this](int index) {
        OrraQuantSettings settings = state_.quantSettingsStorage();
        const QString value = parts_->group->itemData(index).toString();
        settings.selectedDescriptiveGroupName =
            value.isEmpty() ? std::nullopt : std::optional<std::string>(value.toStdString());
        state_.commitQuantSettings(std::move(settings));
    });
    connect(&state_, &OrraStudioState::datasetChanged, this, &OrraQuantDescriptivesScreen::refresh);
    connect(&state_, &OrraStudioState::quantSettingsStorageChanged, this, &OrraQuantDescriptivesScreen::refresh);
    appear();
}

namespace {

// What a row's n leaves out: " (+2 infinite, left out)", " (+1 not a number, left out)".
QString leftOutNote(const OrraStudioState::DescriptiveRow& row) {
    vantrel::NotNumbers notNumbers;
    notNumbers.count = row.notNumberN;
    return qs(vantrel::DescriptiveStatistics::infiniteValuesNote(row.infiniteN) + notNumbers.note());
}

// What the valid n leaves out, in sentences: ±∞ and the cells that are not numbers.
QString leftOutSentences(const OrraStudioState::DescriptiveFigures& figures) {
    return qs(vantrel::DescriptiveStatistics::leftOutSentences(figures.infiniteN, figures.notNumbers));
}

} // namespace

OrraQuantDescriptivesScreen::~OrraQuantDescriptivesScreen() { delete parts_; }

QWidget* OrraQuantDescriptivesScreen::page() const { return parts_->page.page; }
QComboBox* OrraQuantDescriptivesScreen::variablePicker() const { return parts_->variable; }
QComboBox* OrraQuantDescriptivesScreen::groupPicker() const { return parts_->group; }
QWidget* OrraQuantDescriptivesScreen::busyIndicator() const { return parts_->busy; }
quant::TileGrid* OrraQuantDescriptivesScreen::tiles() const { return parts_->tiles; }
StudioCard* OrraQuantDescriptivesScreen::intervalCard() const { return parts_->intervalCard; }
StudioCard* OrraQuantDescriptivesScreen::groupedCard() const { return parts_->groupedCard; }
StudioCard* OrraQuantDescriptivesScreen::tableCard() const { return parts_->tableCard; }
quant::TextRowsView* OrraQuantDescriptivesScreen::groupedRows() const { return parts_->grouped; }
quant::TextRowsView* OrraQuantDescriptivesScreen::tableRows() const { return parts_->table; }
QString OrraQuantDescriptivesScreen::intervalText() const { return parts_->interval->text(); }

void OrraQuantDescriptivesScreen::appear() {
    state_.refreshQuantDefaults();
    refresh();
}

void OrraQuantDescriptivesScreen::refresh() {
    auto& p = *parts_;
    const auto variables = state_.descriptiveNumericVariables();
    const auto groupings = state_.groupingVariables();
    const OrraQuantSettings& settings = state_.quantSettingsStorage();

    p.pickers->setVisible(!variables.empty());
    p.empty->setVisible(variables.empty());
    std::vector<std::pair<QString, QString>> items;
    for (const auto& variable : variables) items.emplace_back(qs(variable.name), qs(variable.name));
    syncPicker(p.variable, items, qs(settings.selectedDescriptiveVariableName.value_or("")));
    p.groupRow->setVisible(!groupings.empty());
    items = {{QStringLiteral("None"), QString()}};
    for (const auto& variable : groupings) items.emplace_back(qs(variable.name), qs(variable.name));
    syncPicker(p.group, items, qs(settings.selectedDescriptiveGroupName.value_or("")));
    quant::setUnreadNumbersLine(p.unread, state_.unreadColumnsSentence(NumberColumnReader::descriptives));

    const auto descriptives = state_.descriptivesOrStart(kTableRowLimit, [screen = QPointer(this)] {
        if (screen) screen->refresh();
    });
    p.busy->setVisible(!descriptives && !variables.empty());
    const auto selected = state_.selectedDescriptiveVariable();
    const auto figures = descriptives ? descriptives->figures : std::nullopt;
    p.results->setVisible(selected && figures);
    if (selected && figures) {
        const std::optional<double> values[8] = {std::nullopt,       figures->mean,    figures->median,
                                                 figures->standardDeviation, figures->minimum, figures->maximum,
                                                 std::nullopt,       figures->skewness};
        for (int i = 0; i < 8; ++i) p.tiles->setValue(i, number(values[i]));
        p.tiles->setValue(0, integerText(figures->validN));
        // Infinite values and cells that are not numbers are in no figure:
        // the tile under the count names them.
        const QString leftOut = leftOutSentences(*figures);
        p.tiles->setDetail(0, leftOut.isEmpty() ? QStringLiteral("Non-missing") : leftOut);
        p.tiles->setValue(6, integerText(selected->missingCount));
        p.tiles->setDetail(1, qs(selected->name));
        const bool hasInterval = figures->confidenceIntervalLower && figures->confidenceIntervalUpper;
        p.interval->setText(hasInterval ? number(figures->confidenceIntervalLower) + QStringLiteral(" to ") +
                                              number(figures->confidenceIntervalUpper)
                                        : QStringLiteral("Not enough valid values for a confidence interval."));
        p.interval->setFont(hasInterval ? kitFont(14, QFont::DemiBold) : kitFont(13));
        p.interval->setTextStyle(hasInterval ? TextStyle::primary : TextStyle::secondary);

        const auto grouping = state_.selectedDescriptiveGroupingVariable();
        p.groupedCard->setVisible(grouping.has_value());
        if (grouping) {
            p.groupedCard->titleLabel()->setText(QStringLiteral("By ") + qs(grouping->name));
            std::vector<QStringList> rows;
            for (const auto& row : descriptives->grouped)
                rows.push_back({qs(row.label), QStringLiteral("n=") + integerText(row.n) + leftOutNote(row),
                                QStringLiteral("M=") + number(row.mean),
                                QStringLiteral("SD=") + number(row.standardDeviation)});
            p.grouped->setRows(std::move(rows));
        }
    }

    p.tableCard->tagChip()->setText(countText(static_cast<std::int64_t>(variables.size()), "field", "fields"));
    p.tableEmpty->setVisible(variables.empty());
    p.table->setVisible(!variables.empty());
    std::vector<QStringList> rows;
    if (descriptives)
        for (const auto& row : descriptives->table)
            rows.push_back({qs(row.label), QStringLiteral("n ") + integerText(row.n) + leftOutNote(row),
                            QStringLiteral("M ") + number(row.mean), QStringLiteral("SD ") + number(row.standardDeviation)});
    p.table->setRows(std::move(rows));
}

} // namespace orra
