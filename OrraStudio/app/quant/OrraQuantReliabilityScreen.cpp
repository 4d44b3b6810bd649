#include "OrraStudio/app/quant/OrraQuantReliabilityScreen.hpp"

#include "OrraStudio/app/quant/OrraReliabilityItemsModel.hpp"
#include "OrraStudio/app/quant/QuantScreenParts.hpp"
#include "OrraStudio/app/common/SetupScreenParts.hpp"
#include "OrraStudio/state/OrraStudioState.hpp"

#include "VantrelFormat/OrraStatFormat.hpp"
#include "VantrelUI/kit/FocusRing.hpp"
#include "VantrelUI/kit/KitText.hpp"
#include "VantrelUI/kit/LineField.hpp"
#include "VantrelUI/kit/StudioButtons.hpp"
#include "VantrelUI/kit/StudioComponents.hpp"
#include "VantrelUI/kit/StudioDesign.hpp"

#include <QComboBox>
#include <QHBoxLayout>
#include <QStyledItemDelegate>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace orra {

namespace {

QString number3(std::optional<double> value) { return qs(OrraStatFormat::number(value, 3)); }

QString ruleText(vantrel::ReliabilityMissingDataRule rule) {
    switch (rule) {
    case vantrel::ReliabilityMissingDataRule::listwiseDeletion: return QStringLiteral("Listwise deletion");
    case vantrel::ReliabilityMissingDataRule::availableItemMean: return QStringLiteral("Available-item mean");
    case vantrel::ReliabilityMissingDataRule::excludeIfMissingMoreThanThreshold: return QStringLiteral("Missing threshold");
    }
    return {};
}

QString methodText(vantrel::ScaleScoreMethod method) {
    return method == vantrel::ScaleScoreMethod::mean ? QStringLiteral("Mean score") : QStringLiteral("Sum score");
}

constexpr int kItemRowHeight = 24;
constexpr int kItemListMaximumHeight = 360;

// Rows of one height for the item toggles. The row Space ticks (the
// keyboard's current one) wears the focus ring, as the Data Map's current
// cell does, in place of the style's faint dotted frame.
class ItemRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), kItemRowHeight};
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem plain(option);
        plain.state &= ~QStyle::State_HasFocus;
        QStyledItemDelegate::paint(painter, plain, index);
        if (option.state & QStyle::State_HasFocus)
            paintFocusRing(*painter, QRectF(option.rect.adjusted(1, 1, -1, -1)), 6, isDarkAppearance(option.palette));
    }
};

} // namespace

struct OrraQuantReliabilityScreen::Parts {
    setup::ScrolledPage page;
    StudioCard* setupCard = nullptr;
    QLineEdit* construct = nullptr;
    QComboBox* rule = nullptr;
    QComboBox* method = nullptr;
    QWidget* itemsBox = nullptr;
    QListView* items = nullptr;
    OrraReliabilityItemsModel* itemsModel = nullptr;
    KitLabel* unread = nullptr;
    KitLabel* noCandidates = nullptr;
    StudioCard* selectItems = nullptr;
    QWidget* busy = nullptr;
    QWidget* results = nullptr;
    quant::TileGrid* tiles = nullptr;
    quant::EvidenceList* interpretation = nullptr;
    quant::TextRowsView* itemRows = nullptr;
};

OrraQuantReliabilityScreen::OrraQuantReliabilityScreen(OrraStudioState& state, QWidget* parent)
    : QWidget(parent), state_(state), parts_(new Parts) {
    auto& p = *parts_;
    p.page = setup::makeScrolledPage(this, 0, 20);
    QWidget* pageColumn = p.page.column->parentWidget();
    auto* column = p.page.column;

    column->addWidget(new WorkspaceHeader(QStringLiteral("Quantitative"), QStringLiteral("Reliability & scales"),
                                          QStringLiteral("Cronbach's alpha and item diagnostics via VantrelCore."),
                                          pageColumn));

    {
        auto* content = new QWidget;
        auto* stack = new QVBoxLayout(content);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(10);
        {
            auto* row = new QWidget(content);
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(10);
            auto* title = new KitLabel(QStringLiteral("Construct name"), kitFont(13), TextStyle::primary, row);
            title->setMinimumWidth(150);
            line->addWidget(title);
            p.construct = makeLineField(QStringLiteral("Construct name"), row);
            p.construct->setAccessibleName(QStringLiteral("Construct name"));
            p.construct->setObjectName(QStringLiteral("constructName"));
            p.construct->setFixedWidth(260);
            line->addWidget(p.construct);
            line->addStretch(1);
            stack->addWidget(row);
        }
        const auto ruleRow = quant::makePickerRow(QStringLiteral("Missing data"), content);
        p.rule = ruleRow.picker;
        p.rule->setObjectName(QStringLiteral("missingRulePicker"));
        for (auto rule : vantrel::allCases<vantrel::ReliabilityMissingDataRule>())
            p.rule->addItem(ruleText(rule), qs(vantrel::rawValue(rule)));
        stack->addWidget(ruleRow.row);
        const auto methodRow = quant::makePickerRow(QStringLiteral("Scale score"), content);
        p.method = methodRow.picker;
        p.method->setObjectName(QStringLiteral("scoreMethodPicker"));
        for (auto method : vantrel::allCases<vantrel::ScaleScoreMethod>())
            p.method->addItem(methodText(method), qs(vantrel::rawValue(method)));
        stack->addWidget(methodRow.row);

        p.itemsBox = new QWidget(content);
        auto* items = new QVBoxLayout(p.itemsBox);
        items->setContentsMargins(0, 4, 0, 0);
        items->setSpacing(6);
        const QString itemsTitle = QStringLiteral("Items");
        items->addWidget(new KitLabel(itemsTitle, kitFont(12, QFont::DemiBold), TextStyle::secondary, p.itemsBox));
        p.itemsModel = new OrraReliabilityItemsModel(state_, this);
        p.items = new QListView(p.itemsBox);
        p.items->setObjectName(QStringLiteral("reliabilityItems"));
        p.items->setAccessibleName(itemsTitle);
        p.items->setModel(p.itemsModel);
        p.items->setFrameShape(QFrame::NoFrame);
        p.items->setSelectionMode(QAbstractItemView::NoSelection);
        p.items->setUniformItemSizes(true);
        p.items->setSpacing(0);
        p.items->setItemDelegate(new ItemRowDelegate(p.items));
        styleScrollIndicators(p.items);
        items->addWidget(p.items);
        stack->addWidget(p.itemsBox);
        p.noCandidates = quant::messageLabel(
            QStringLiteral("No numeric scale candidates found. Import data and assign quant item roles."), content);
        stack->addWidget(p.noCandidates);
        p.unread = quant::makeUnreadNumbersLine(content);
        stack->addWidget(p.unread);
        p.setupCard = new StudioCard(QStringLiteral("Scale setup"), QStringLiteral("0 items"), content, pageColumn);
        column->addWidget(p.setupCard);
    }

    {
        auto* roles = new StudioButton(QStringLiteral("Variable Roles"), ButtonStyle::bordered, "map");
        connect(roles, &QAbstractButton::clicked, this, [this] { state_.setSelection(OrraStudioScreen::variableRoles); });
        auto* empty = new EmptyStateView("chart.line.uptrend.xyaxis", QStringLiteral("Pick at least two scale items"),
                                         QStringLiteral("Check quant items below or in Variable Roles."),
                                         SystemColor::orange(), roles);
        p.selectItems = new StudioCard(QStringLiteral("Select items"), QStringLiteral("Need \u2265 2"), empty, pageColumn);
        column->addWidget(p.selectItems);
    }

    p.busy = quant::makeBusyLine(QStringLiteral("Calculating reliability\u2026"), QStringLiteral("reliabilityBusy"),
                                 pageColumn);
    column->addWidget(p.busy);

    p.results = new QWidget(pageColumn);
    {
        auto* stack = new QVBoxLayout(p.results);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(16);
        p.tiles = new quant::TileGrid({{QStringLiteral("Cronbach \u03B1"), QString(), "checkmark.seal"},
                                       {QStringLiteral("Cases used"), QStringLiteral("After missing rule"), "person.2"},
                                       {QStringLiteral("Items"), QStringLiteral("In scale"), "list.bullet"},
                                       {QStringLiteral("Avg r"), QStringLiteral("Inter-item"), "link"}},
                                      p.results);
        stack->addWidget(p.tiles);
        p.interpretation = new quant::EvidenceList;
        stack->addWidget(new StudioCard(QStringLiteral("Interpretation"), QStringLiteral("Read carefully"),
                                        p.interpretation, p.results));
        p.itemRows = new quant::TextRowsView({{QStringLiteral("Item"), 140, Qt::AlignLeft},
                                              {QStringLiteral("Mean"), 70, Qt::AlignRight},
                                              {QStringLiteral("SD"), 70, Qt::AlignRight},
                                              {QStringLiteral("r(item-total)"), 90, Qt::AlignRight},
                                              {QStringLiteral("\u03B1 if deleted"), 90, Qt::AlignRight},
                                              {QString(), 0, Qt::AlignLeft}},
                                             28, true, true);
        p.itemRows->setObjectName(QStringLiteral("itemStatisticsRows"));
        stack->addWidget(new StudioCard(QStringLiteral("Item statistics"), QStringLiteral("Diagnostics"), p.itemRows,
                                        p.results));
    }
    column->addWidget(p.results);
    column->addStretch(1);

    connect(p.construct, &QLineEdit::textEdited, this, [this](const QString& text) {
        OrraQuantSettings settings = state_.quantSettingsStorage();
        settings.constructName = text.toStdString();
        state_.commitQuantSettings(std::move(settings));
    });
    connect(p.rule, &QComboBox::activated, this, [this](int index) {
        const auto rule = vantrel::fromRawValue<vantrel::ReliabilityMissingDataRule>(
            parts_->rule->itemData(index).toString().toStdString());
        if (!rule) return;
        OrraQuantSettings settings = state_.quantSettingsStorage();
        settings.reliabilityMissingDataRule = *rule;
        state_.commitQuantSettings(std::move(settings));
    });
    connect(p.method, &QComboBox::activated, this, [this](int index) {
        const auto method =
            vantrel::fromRawValue<vantrel::ScaleScoreMethod>(parts_->method->itemData(index).toString().toStdString());
        if (!method) return;
        OrraQuantSettings settings = state_.quantSettingsStorage();
        settings.scaleScoreMethod = *method;
        state_.commitQuantSettings(std::move(settings));
    });
    connect(&state_, &OrraStudioState::datasetChanged, this, &OrraQuantReliabilityScreen::refresh);
    connect(&state_, &OrraStudioState::quantSettingsStorageChanged, this, &OrraQuantReliabilityScreen::refresh);
    appear();
}

OrraQuantReliabilityScreen::~OrraQuantReliabilityScreen() { delete parts_; }

QWidget* OrraQuantReliabilityScreen::page() const { return parts_->page.page; }
QLineEdit* OrraQuantReliabilityScreen::constructField() const { return parts_->construct; }
QComboBox* OrraQuantReliabilityScreen::missingRulePicker() const { return parts_->rule; }
QComboBox* OrraQuantReliabilityScreen::scoreMethodPicker() const { return parts_->method; }
QListView* OrraQuantReliabilityScreen::itemList() const { return parts_->items; }
OrraReliabilityItemsModel* OrraQuantReliabilityScreen::itemsModel() const { return parts_->itemsModel; }
StudioCard* OrraQuantReliabilityScreen::setupCard() const { return parts_->setupCard; }
StudioCard* OrraQuantReliabilityScreen::selectItemsCard() const { return parts_->selectItems; }
QWidget* OrraQuantReliabilityScreen::results() const { return parts_->results; }
QWidget* OrraQuantReliabilityScreen::busyIndicator() const { return parts_->busy; }
quant::TileGrid* OrraQuantReliabilityScreen::tiles() const { return parts_->tiles; }
quant::EvidenceList* OrraQuantReliabilityScreen::interpretation() const { return parts_->interpretation; }
quant::TextRowsView* OrraQuantReliabilityScreen::itemRows() const { return parts_->itemRows; }

void OrraQuantReliabilityScreen::appear() {
    state_.refreshQuantDefaults();
    refresh();
}

void OrraQuantReliabilityScreen::refresh() {
    auto& p = *parts_;
    const OrraQuantSettings& settings = state_.quantSettingsStorage();
    // The field keeps the user's cursor: it is only written when the stored text differs.
    if (p.construct->text().toStdString() != settings.constructName) {
        const QSignalBlocker blocker(p.construct);
        p.construct->setText(qs(settings.constructName));
    }
    {
        const QSignalBlocker blockRule(p.rule);
        p.rule->setCurrentIndex(p.rule->findData(qs(vantrel::rawValue(settings.reliabilityMissingDataRule))));
        const QSignalBlocker blockMethod(p.method);
        p.method->setCurrentIndex(p.method->findData(qs(vantrel::rawValue(settings.scaleScoreMethod))));
    }

    p.itemsModel->refresh();
    const int candidates = p.itemsModel->rowCount();
    p.itemsBox->setVisible(candidates > 0);
    p.noCandidates->setVisible(candidates == 0);
    quant::setUnreadNumbersLine(p.unread, state_.unreadColumnsSentence(NumberColumnReader::reliability));
    p.items->setFixedHeight(std::min(kItemListMaximumHeight, candidates * kItemRowHeight + 2));
    p.setupCard->tagChip()->setText(
        countText(static_cast<std::int64_t>(state_.selectedReliabilityItems().size()), "item", "items"));

    // Many items or rows are analysed on a worker: the screen shows at once, its figures when they come.
    const auto ready = state_.reliabilityResultOrStart([screen = QPointer(this)] {
        if (screen) screen->refresh();
    });
    p.busy->setVisible(!ready);
    const std::shared_ptr<const vantrel::ReliabilityResult> result = ready.value_or(nullptr);
    p.selectItems->setVisible(ready && !result);
    p.results->setVisible(result != nullptr);
    if (!result) return;

    p.tiles->setValue(0, number3(result->alpha));
    p.tiles->setDetail(0, qs(result->constructName));
    p.tiles->setValue(1, integerText(result->casesUsed));
    p.tiles->setValue(2, integerText(static_cast<std::int64_t>(result->itemNames.size())));
    p.tiles->setValue(3, number3(result->averageInterItemCorrelation));

    std::vector<quant::EvidenceItem> lines;
    lines.push_back({"quote.opening", QStringLiteral("Summary"), qs(result->interpretation)});
    lines.push_back({"arrow.forward.circle", QStringLiteral("Next step"), qs(result->recommendedAction)});
    for (const auto& warning : result->warnings)
        lines.push_back({"exclamationmark.triangle", QStringLiteral("Caution"), qs(warning), true});
    p.interpretation->setLines(lines);

    std::vector<QStringList> rows;
    for (const auto& item : result->itemStatistics)
        rows.push_back({qs(item.itemName), number3(item.mean), number3(item.standardDeviation),
                        number3(item.correctedItemTotalCorrelation), number3(item.alphaIfDeleted)});
    p.itemRows->setRows(std::move(rows));
}

} // namespace orra
