/*
 * Builds the Data Map screen as a scrolled page: a header, an import card shown only while the
 * dataset has no headers, and a body holding the readiness summary, the quick-assign buttons with
 * search and filter, the variables table and a footer. Buttons call the state directly. Search and
 * filter edits go to the roles model and then to refresh. The state's dataset, active-step and
 * manifest signals all call refresh, which rereads the state, re-queries the model, fills the
 * counts and resizes the table to its rows.
 */
#include "OrraStudio/app/setup/OrraDataMapScreen.hpp"

#include "OrraStudio/app/setup/OrraVariableRolesModel.hpp"
#include "OrraStudio/app/common/SetupScreenParts.hpp"
#include "OrraStudio/state/OrraStudioState.hpp"

#include "VantrelUI/kit/KitText.hpp"
#include "VantrelUI/kit/StudioButtons.hpp"
#include "VantrelUI/kit/StudioComponents.hpp"
#include "VantrelUI/kit/StudioDesign.hpp"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace orra {


namespace {

// Used both as the header's title and as the variables table's accessible name.
const QString kDataMapTitle = QStringLiteral("Variable Roles");
// Shown as the header subtitle only when the state has no active pipeline step; refresh otherwise
// shows the step's own lede.
const QString kDataMapLede = QStringLiteral(
    "Assign quant vs qual strands before analysis. Roles persist in your project and drive every downstream step.");

// A thin track with the assigned share filled in indigo.
class ReadinessBar : public QWidget {
public:
    explicit ReadinessBar(QWidget* parent) : QWidget(parent) {
        setFixedHeight(6);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // Out-of-range input is clamped, so 1.4 draws a full bar and a negative value draws only the
    // track.
    void setFraction(double fraction) {
        fraction_ = std::clamp(fraction, 0.0, 1.0);
        update();
    }
    double fraction() const { return fraction_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The fill's width is the track's width times the fraction: on a 200-point track, 0.25
        // fills the left 50 points.
        const QRectF track(rect());
        QPainterPath back;
        back.addRoundedRect(track, 3, 3);
        painter.fillPath(back, Color::studioLine().light());
        // At zero only the track is painted, so no empty rounded rectangle is drawn.
        if (fraction_ <= 0) return;
        QPainterPath fill;
        fill.addRoundedRect(QRectF(0, 0, track.width() * fraction_, track.height()), 3, 3);
        painter.fillPath(fill, Color::orraStudioIndigo().light());
    }

private:
    double fraction_ = 0;
};

// One count over its role title, on the role's colour at 8 % opacity.
class RoleTile : public QWidget {
public:
    RoleTile(const QString& title, const StudioColor& tint, QWidget* parent) : QWidget(parent), tint_(tint) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(10, 10, 10, 10);
        column->setSpacing(4);
        // Starts at "0"; the screen's refresh writes the real count through this public pointer.
        count = new KitLabel(QStringLiteral("0"), kitFont(20, QFont::Bold), TextStyle::primary, this);
        column->addWidget(count);
        column->addWidget(new KitLabel(title, kitFont(11, QFont::DemiBold), tint, this));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    KitLabel* count = nullptr;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 8, 8);
        // The tint is resolved against this tile before painting, and the rounded shape uses an
        // 8-point radius.
        painter.fillPath(shape, tint_.withAlpha(0.08).resolved(*this));
    }

private:
    StudioColor tint_;
};

// Each column with the 10 points between cells. Sample takes the width that
// is left (170 where there is room); when not even its smallest width is left
// the table scrolls sideways inside its card, never the page.
constexpr int kColumnWidths[] = {190, 230, 140, 170, 70};
// The header's minimum section size, so no column, including the stretching Sample column, is made
// narrower than this.
constexpr int kSmallestColumnWidth = 70;

// The Inferred column is wide enough for every role's badge whole, whatever
// the font makes of the longest ("Demographic / grouping").
int inferredColumnWidth() {
    // Measures each strand label's badge through the delegate and adds 10 for the gap; the fixed
    // Inferred width wins when larger. A 152-point badge gives 162, and a 100-point one keeps 140.
    int widest = 0;
    for (OrraVariableStrand role : vantrel::allCases<OrraVariableStrand>())
        widest = std::max(widest, OrraVariableRolesDelegate::badgeWidth(qs(label(role))));
    return std::max(kColumnWidths[OrraVariableRolesModel::inferredColumn], widest + 10);
}

// The variables table as the keyboard uses it: Tab enters and leaves it (no
// Tab between cells), the arrows move the current cell, and Space, Return or
// F2 open the row's role picker with its list shown. A click on a Strand cell
// opens the picker too.
class RolesTable : public QTableView {
public:
    RolesTable() {
        setFocusPolicy(Qt::StrongFocus);
        // Tab moves focus out of the table instead of stepping between cells.
        setTabKeyNavigation(false);
        // Only the explicit triggers below open a picker: moving the current
        // cell with the arrows never does.
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        // QAbstractItemView::edit(index) ignores the edit triggers, so this click still opens the
        // Strand picker while NoEditTriggers is set.
        connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
            if (index.column() == OrraVariableRolesModel::strandColumn) edit(index);
        });
    }

protected:
    // The table shows every row; the page scrolls so that the current cell,
    // and the picker opened on it, are in view after every move.
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override {
        // The base call runs first so the new current index is set. The cell's rectangle, in
        // viewport coordinates, is then handed to the page so it scrolls the cell into view.
        QTableView::currentChanged(current, previous);
        if (current.isValid()) setup::scrollIntoPage(*viewport(), visualRect(current));
    }
    void focusInEvent(QFocusEvent* event) override {
        // Tabbing in lands on the role of the first row in view.
        const bool tabbed = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
        // Only when focus arrives by Tab or Backtab, no cell is current yet, and rows exist.
        // rowAt(0) is -1 when no row is at the top edge, so max picks row 0 then.
        if (tabbed && !currentIndex().isValid() && model() && model()->rowCount() > 0)
            setCurrentIndex(model()->index(std::max(0, rowAt(0)), OrraVariableRolesModel::strandColumn));
        // The base handler runs after the current cell is set, so focus is drawn on that cell.
        QTableView::focusInEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override {
        const int key = event->key();
        // The keypad Enter counts as Return.
        const bool opens = key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_F2;
        // Ignored while an editor is already open and when Ctrl, Alt or Meta is held, so those
        // combinations reach the base handler.
        if (opens && currentIndex().isValid() && state() != EditingState &&
            !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            // Whatever column the current cell is in, the picker opens on the Strand cell of the
            // same row.
            const QModelIndex role = currentIndex().siblingAtColumn(OrraVariableRolesModel::strandColumn);
            setCurrentIndex(role);
            // edit returns true only when an editor was opened; if that editor is a combo box, its
            // list is shown straight away.
            if (edit(role, AllEditTriggers, event)) {
                if (auto* picker = qobject_cast<QComboBox*>(indexWidget(role))) picker->showPopup();
            }
            // Accepted here so the base handler does not also act on the key.
            event->accept();
            return;
        }
        QTableView::keyPressEvent(event);
    }
};

} // namespace

// Holds the widgets refresh updates. The five tiles are in the fixed order Quant, Qual, Groups,
// IDs, Excluded, which must match the counts array in refresh.
struct OrraDataMapScreen::Parts {
    setup::ScrolledPage page;
    WorkspaceHeader* header = nullptr;
    StudioCard* importCard = nullptr;
    QWidget* body = nullptr;
    StudioCard* readinessCard = nullptr;
    ReadinessBar* bar = nullptr;
    RoleTile* tiles[5] = {};
    QLineEdit* search = nullptr;
    QComboBox* filter = nullptr;
    StudioCard* variablesCard = nullptr;
    QTableView* table = nullptr;
    OrraVariableRolesModel* model = nullptr;
    OrraVariableRolesDelegate* delegate = nullptr;
};

OrraDataMapScreen::OrraDataMapScreen(OrraStudioState& state, QWidget* parent)
    : QWidget(parent), state_(state), parts_(new Parts) {
    auto& p = *parts_;
    p.page = setup::makeScrolledPage(this, 980, 20);
    // The widget that owns the page's column layout; the header, import card and body are parented
    // to it.
    QWidget* pageColumn = p.page.column->parentWidget();
    auto* column = p.page.column;

    p.header = new WorkspaceHeader(QStringLiteral("SETUP \u00B7 DATA MAP"), kDataMapTitle, kDataMapLede,
                                   pageColumn);
    column->addWidget(p.header);

    auto* importButton = new StudioButton(QStringLiteral("Import data\u2026"), ButtonStyle::borderedProminent,
                                          "square.and.arrow.down", Color::orraStudioIndigo());
    connect(importButton, &QAbstractButton::clicked, this, [this] { state_.importData(); });
    // refresh shows this card only while the dataset has no headers and hides the body at the same
    // time.
    p.importCard = new StudioCard(QStringLiteral("Import first"), QStringLiteral("Required"), importButton, pageColumn);
    column->addWidget(p.importCard);

    // Hidden as one unit while there is no data, taking readiness, quick assign, table and footer
    // with it.
    p.body = new QWidget(pageColumn);
    auto* body = new QVBoxLayout(p.body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(20);
    column->addWidget(p.body);

    // Role readiness.
    {
        auto* content = new QWidget;
        auto* stack = new QVBoxLayout(content);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(12);
        p.bar = new ReadinessBar(content);
        stack->addWidget(p.bar);
        auto* grid = new QGridLayout;
        grid->setHorizontalSpacing(10);
        grid->setVerticalSpacing(10);
        // Title and colour per tile; the order is the one refresh fills with counts.
        const std::pair<QString, StudioColor> tiles[5] = {
            {QStringLiteral("Quant"), SystemColor::blue()},
            {QStringLiteral("Qual"), SystemColor::purple()},
            {QStringLiteral("Groups"), SystemColor::green()},
            {QStringLiteral("IDs"), strandColour(OrraVariableStrand::identifier)},
            {QStringLiteral("Excluded"), SystemColor::orange()},
        };
        for (int i = 0; i < 5; ++i) {
            p.tiles[i] = new RoleTile(tiles[i].first, tiles[i].second, content);
            // Gives each tile a findable name, such as "roleTileQuant".
            p.tiles[i]->setObjectName(QStringLiteral("roleTile") + tiles[i].first);
            grid->addWidget(p.tiles[i], 0, i);
            // Equal stretch makes the five tiles share the row's width evenly.
            grid->setColumnStretch(i, 1);
        }
        stack->addLayout(grid);
        // "0/0 assigned" is only the starting text; refresh replaces it once data exists.
        p.readinessCard = new StudioCard(QStringLiteral("Role readiness"), QStringLiteral("0/0 assigned"), content, p.body);
        body->addWidget(p.readinessCard);
    }

    // Quick assign.
    {
        auto* content = new QWidget;
        auto* stack = new QVBoxLayout(content);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(12);
        auto* bulk = new QHBoxLayout;
        bulk->setSpacing(8);
        auto* inferred = new StudioButton(QStringLiteral("Apply inferred roles"), ButtonStyle::bordered);
        auto* textToQual = new StudioButton(QStringLiteral("Text \u2192 Qual"), ButtonStyle::bordered);
        auto* numericToQuant = new StudioButton(QStringLiteral("Numeric \u2192 Quant items"), ButtonStyle::bordered);
        // The bulk actions change roles through the state; nothing here refreshes the screen
        // itself.
        connect(inferred, &QAbstractButton::clicked, this, [this] { state_.applyInferredStrands(); });
        connect(textToQual, &QAbstractButton::clicked, this,
                [this] { state_.applyStrandToTextVariables(OrraVariableStrand::qualText); });
        connect(numericToQuant, &QAbstractButton::clicked, this,
                [this] { state_.applyStrandToNumericVariables(OrraVariableStrand::quantItem); });
        for (auto* button : {inferred, textToQual, numericToQuant}) bulk->addWidget(button);
        bulk->addStretch(1);
        stack->addLayout(bulk);

        auto* find = new QHBoxLayout;
        find->setSpacing(8);
        p.search = new QLineEdit(content);
        p.search->setPlaceholderText(QStringLiteral("Search variables"));
        p.search->setAccessibleName(p.search->placeholderText());
        p.search->setClearButtonEnabled(true);
        p.search->setObjectName(QStringLiteral("variableSearch"));
        find->addWidget(p.search, 1);
        auto* filterBox = new QWidget(content);
        filterBox->setFixedWidth(220);
        auto* filterRow = new QHBoxLayout(filterBox);
        filterRow->setContentsMargins(0, 0, 0, 0);
        filterRow->setSpacing(6);
        filterRow->addWidget(new KitLabel(QStringLiteral("Filter"), kitFont(13), TextStyle::primary, filterBox));
        p.filter = new QComboBox(filterBox);
        p.filter->setObjectName(QStringLiteral("strandFilter"));
        p.filter->setAccessibleName(QStringLiteral("Filter"));
        // The first entry carries an empty raw value, each later one a strand's raw value under
        // its label; the activated handler converts that raw value back to a strand.
        p.filter->addItem(QStringLiteral("All strands"), QString());
        for (OrraVariableStrand role : vantrel::allCases<OrraVariableStrand>()) {
            p.filter->addItem(qs(label(role)), qs(rawValue(role)));
        }
        filterRow->addWidget(p.filter, 1);
        find->addWidget(filterBox);
        stack->addLayout(find);
        body->addWidget(new StudioCard(QStringLiteral("Quick assign"), QStringLiteral("Bulk"), content, p.body));
    }

    // Variables table.
    {
        p.model = new OrraVariableRolesModel(state_, this);
        p.delegate = new OrraVariableRolesDelegate(this);
        // Row clicks and keys follow RolesTable's rules, not the plain QTableView ones.
        p.table = new RolesTable;
        p.table->setObjectName(QStringLiteral("variablesTable"));
        // A screen reader names the table after the screen's heading.
        p.table->setAccessibleName(kDataMapTitle);
        p.table->setModel(p.model);
        p.table->setItemDelegate(p.delegate);
        p.table->setShowGrid(false);
        p.table->setFrameShape(QFrame::NoFrame);
        // No selection is drawn; the keyboard works only through the current cell.
        p.table->setSelectionMode(QAbstractItemView::NoSelection);
        p.table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        p.table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        p.table->verticalHeader()->hide();
        p.table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        // Every row is 46 points tall; refresh uses the same 46 to size the table, so the two must
        // change together.
        p.table->verticalHeader()->setDefaultSectionSize(46);
        p.table->setWordWrap(false);
        auto* head = p.table->horizontalHeader();
        head->setSectionResizeMode(QHeaderView::Fixed);
        head->setHighlightSections(false);
        head->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        head->setFont(kitFont(10, QFont::Bold));
        head->setFixedHeight(28);
        head->setStretchLastSection(false);
        head->setMinimumSectionSize(kSmallestColumnWidth);
        // Fixed widths first, then the Inferred column widened to fit its badges, then Sample set
        // to take what is left.
        for (int i = 0; i < 5; ++i) p.table->setColumnWidth(i, kColumnWidths[i]);
        p.table->setColumnWidth(OrraVariableRolesModel::inferredColumn, inferredColumnWidth());
        head->setSectionResizeMode(OrraVariableRolesModel::sampleColumn, QHeaderView::Stretch);
        // Header sections take the page background and the tertiary text colour, both written as
        // ARGB hex into the style sheet.
        head->setStyleSheet(QStringLiteral("QHeaderView::section { background: %1; color: %2; border: none;"
                                           " padding-left: 0px; }")
                                .arg(Color::studioBackground().light().name(QColor::HexArgb),
                                     foreground(TextStyle::tertiary, false).name(QColor::HexArgb)));
        styleScrollIndicators(p.table);
        // "0 shown" is replaced by the visible row count on refresh.
        p.variablesCard = new StudioCard(QStringLiteral("Variables"), QStringLiteral("0 shown"), p.table, p.body);
        body->addWidget(p.variablesCard);
    }

    // Footer.
    {
        auto* footer = new QHBoxLayout;
        footer->setSpacing(10);
        auto* preview = new StudioButton(QStringLiteral("Preview data"), ButtonStyle::bordered, "tablecells");
        auto* next = new StudioButton(QStringLiteral("Continue to Data Quality \u2192"), ButtonStyle::borderedProminent,
                                      "arrow.right", Color::orraStudioIndigo());
        // Preview only changes the selected screen; Continue moves the pipeline to the Data
        // Quality step.
        connect(preview, &QAbstractButton::clicked, this, [this] { state_.setSelection(OrraStudioScreen::dataPreview); });
        connect(next, &QAbstractButton::clicked, this,
                [this] { state_.goToPipelineStep(OrraPipelineStepID::dataQuality); });
        footer->addWidget(preview);
        footer->addStretch(1);
        footer->addWidget(next);
        body->addLayout(footer);
    }
    // Keeps the content at the top when the page is taller than it.
    column->addStretch(1);

    // textEdited fires only on user edits, so changing the field's text from code does not
    // re-filter the model.
    connect(p.search, &QLineEdit::textEdited, this, [this](const QString& text) {
        parts_->model->setSearchText(text);
        refresh();
    });
    // activated fires only on a user choice; the item's raw value is turned back into a strand
    // filter before the model is refreshed.
    connect(p.filter, &QComboBox::activated, this, [this](int index) {
        const auto raw = parts_->filter->itemData(index).toString().toStdString();
        parts_->model->setFilterStrand(vantrel::fromRawValue<OrraVariableStrand>(raw));
        refresh();
    });
    connect(&state_, &OrraStudioState::datasetChanged, this, &OrraDataMapScreen::refresh);
    connect(&state_, &OrraStudioState::activePipelineStepIDChanged, this, &OrraDataMapScreen::refresh);
    connect(&state_, &OrraStudioState::manifestChanged, this, &OrraDataMapScreen::refresh);
    // Fills the header, counts and table once at construction, before any state signal arrives.
    refresh();
}

// Frees the Parts record allocated in the constructor.
OrraDataMapScreen::~OrraDataMapScreen() { delete parts_; }

QWidget* OrraDataMapScreen::page() const { return parts_->page.page; }
QTableView* OrraDataMapScreen::table() const { return parts_->table; }
OrraVariableRolesModel* OrraDataMapScreen::model() const { return parts_->model; }
QLineEdit* OrraDataMapScreen::searchField() const { return parts_->search; }
QComboBox* OrraDataMapScreen::filterPicker() const { return parts_->filter; }

void OrraDataMapScreen::refresh() {
    auto& p = *parts_;
    const auto step = state_.activePipelineStep();
    // The active step's lede replaces the default one when a step is active.
    p.header->subtitleLabel()->setText(step ? qs(step->lede) : kDataMapLede);

    // "Has data" means the dataset has at least one header; a dataset with headers and no rows
    // still shows the body.
    const bool hasData = !state_.dataset().headers.empty();
    p.importCard->setVisible(!hasData);
    p.body->setVisible(hasData);
    // A large table's sample values are made on a worker: the rows show at
    // once, their samples when they come.
    if (hasData)
        state_.sampleValuesOrStart([screen = QPointer(this)] {
            if (screen) screen->refresh();
        });

    // Keep the table where the user scrolled it when rows come and go, and the
    // keyboard's current cell on the same line (the last one when rows left).
    const int scrolled = p.table->verticalScrollBar()->value();
    const QModelIndex current = p.table->currentIndex();
    p.model->refresh();
    if (current.isValid() && !p.table->currentIndex().isValid() && p.model->rowCount() > 0)
        p.table->setCurrentIndex(p.model->index(std::min(current.row(), p.model->rowCount() - 1), current.column()));
    // Without data, the counts and table sizing are skipped, since the body is hidden anyway.
    if (!hasData) return;

    const auto summary = state_.variableRoleSummary();
    // Only quant, text and grouping count as assigned; identifiers and excluded variables do not.
    const std::int64_t assigned = summary.quant + summary.text + summary.grouping;
    p.readinessCard->tagChip()->setText(integerText(assigned) + QLatin1Char('/') + integerText(summary.total) +
                                        QStringLiteral(" assigned"));
    // The zero-total guard avoids dividing by zero: 6 assigned of 8 gives 0.75, and 0 of 0 gives
    // an empty bar.
    p.bar->setFraction(summary.total >= 1 ? static_cast<double>(assigned) / static_cast<double>(summary.total) : 0.0);
    const std::int64_t counts[5] = {summary.quant, summary.text, summary.grouping, summary.identifier, summary.excluded};
    for (int i = 0; i < 5; ++i) p.tiles[i]->count->setText(integerText(counts[i]));

    const int rows = p.model->rowCount();
    p.variablesCard->tagChip()->setText(integerText(rows) + QStringLiteral(" shown"));
    // The table is as tall as its rows, up to 460; beyond that it scrolls inside the card.
    const int wanted = p.table->horizontalHeader()->height() + rows * 46 + 2 +
                       (p.table->horizontalScrollBar()->isVisible() ? p.table->horizontalScrollBar()->height() : 0);
    p.table->setFixedHeight(std::min(460, wanted));
    // Restores the scroll value saved before the model refresh, after the height change.
    p.table->verticalScrollBar()->setValue(scrolled);
}

} // namespace orra
