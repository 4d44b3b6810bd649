/*
 * Shows the linked dataset read-only. A table model serves cell text straight from the state's
 * dataset, holding rows in pages of kPageRows that Qt's fetchMore extends as the view scrolls. The
 * screen stacks a back button, a header, a "no dataset" label and a card with the table. A dataset
 * change resets the model and calls refresh, which sets the card's title and counts and measures
 * column widths. A step change only renames the back button.
 */
#include "OrraStudio/app/setup/OrraDataPreviewScreen.hpp"

#include "OrraStudio/state/OrraStudioState.hpp"

#include "VantrelUI/kit/KitText.hpp"
#include "VantrelUI/kit/StudioButtons.hpp"
#include "VantrelUI/kit/StudioComponents.hpp"
#include "VantrelUI/kit/StudioDesign.hpp"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace orra {

namespace {

// Columns are as wide as their name and the first rows' cells need, within limits;
// the rest of a long cell is elided and shown whole in its tooltip. At most
// about 20,000 cells are measured, however wide the dataset.
// The screen's heading, and the table's name for a screen reader.
const QString kPreviewTitle = QStringLiteral("Preview data");
constexpr int kSampledRows = 50;
constexpr int kSampledCells = 20000;
constexpr int kNarrowestColumn = 72;
constexpr int kWidestColumn = 260;
constexpr int kRowHeight = 26;

// A cell on one line: line breaks read as spaces.
QString oneLine(std::string_view text) {
    // Only the display text is flattened; data returns the tooltip text unchanged, so the tooltip
    // keeps the cell's line breaks.
    QString line = qs(text);
    for (QChar& c : line)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    return line;
}

} // namespace

OrraDataPreviewModel::OrraDataPreviewModel(OrraStudioState& state, QObject* parent)
    : QAbstractTableModel(parent), state_(state), held_(std::min(datasetRows(), kPageRows)) {
    connect(&state_, &OrraStudioState::datasetChanged, this, [this] {
        // The reset brackets the change of held_, so views drop every row and column they knew
        // before asking again.
        beginResetModel();
        held_ = std::min(datasetRows(), kPageRows);
        endResetModel();
    });
}

int OrraDataPreviewModel::datasetRows() const {
    // Qt counts rows in int, so a larger size_t count is clamped to INT_MAX.
    return static_cast<int>(std::min<std::size_t>(state_.dataset().rowCount(), INT_MAX));
}

// A flat table: any valid parent has no child rows.
int OrraDataPreviewModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : held_; }

bool OrraDataPreviewModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && held_ < datasetRows();
}

void OrraDataPreviewModel::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent)) return;
    // Adds the smaller of the rows not yet held and one page, announced as rows held_ through
    // held_ + more - 1.
    const int more = std::min(datasetRows() - held_, kPageRows);
    beginInsertRows({}, held_, held_ + more - 1);
    held_ += more;
    endInsertRows();
}

int OrraDataPreviewModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return static_cast<int>(std::min<std::size_t>(state_.dataset().columnCount(), INT_MAX));
}

QVariant OrraDataPreviewModel::data(const QModelIndex& index, int role) const {
    // Only display and tooltip text are served; every other role gets an empty variant.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole)) return {};
    const auto& rows = state_.dataset().rows;
    const auto row = static_cast<std::size_t>(index.row());
    const auto column = static_cast<std::size_t>(index.column());
    // An index past the dataset's rows or columns gets an empty variant.
    if (row >= rows.size() || column >= state_.dataset().columnCount()) return {};
    const vantrel::RowView cells = rows[row];
    // A row with fewer cells than the dataset has columns shows its missing cells as empty text.
    if (column >= cells.size()) return QString();
    const std::string_view text = cells[column].view();
    return role == Qt::DisplayRole ? oneLine(text) : qs(text);
}

QVariant OrraDataPreviewModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || section < 0) return {};
    // Vertical header labels count rows from 1.
    if (orientation == Qt::Vertical) return integerText(section + 1);
    const auto& headers = state_.dataset().headers;
    if (static_cast<std::size_t>(section) >= headers.size()) return {};
    return oneLine(headers[static_cast<std::size_t>(section)]);
}

OrraDataPreviewScreen::OrraDataPreviewScreen(OrraStudioState& state, QWidget* parent)
    : QWidget(parent), state_(state) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 24, 32, 24);
    column->setSpacing(16);

    auto* top = new QHBoxLayout;
    auto* back = new StudioButton(QString(), ButtonStyle::bordered, "chevron.left");
    back->setObjectName(QStringLiteral("previewBack"));
    connect(back, &QAbstractButton::clicked, this,
            [this] { state_.setSelection(OrraStudioState::screen(state_.activePipelineStepID())); });
    back_ = back;
    top->addWidget(back);
    top->addStretch(1);
    column->addLayout(top);

    column->addWidget(new WorkspaceHeader(QStringLiteral("SETUP \u00B7 DATA PREVIEW"), kPreviewTitle,
                                          QStringLiteral("The imported rows as they are, read-only. Roles are set in "
                                                         "the Data Map."),
                                          this));

    noData_ = new KitLabel(QStringLiteral("No dataset linked to this project yet."), kitFont(14), TextStyle::secondary, this);
    column->addWidget(noData_);

    model_ = new OrraDataPreviewModel(state_, this);
    table_ = new QTableView;
    table_->setObjectName(QStringLiteral("previewTable"));
    table_->setAccessibleName(kPreviewTitle);
    table_->setModel(model_);
    table_->setFrameShape(QFrame::NoFrame);
    // Cells can be selected and copied but never edited.
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab enters and leaves the table; the arrows move between its cells.
    table_->setTabKeyNavigation(false);
    table_->setSelectionMode(QAbstractItemView::ContiguousSelection);
    table_->setSelectionBehavior(QAbstractItemView::SelectItems);
    table_->setWordWrap(false);
    table_->setTextElideMode(Qt::ElideRight);
    table_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table_->setFont(kitFont(12));
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setDefaultSectionSize(kRowHeight);
    table_->verticalHeader()->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
    table_->verticalHeader()->setFont(kitDigitsFont(11));
    auto* head = table_->horizontalHeader();
    // After refresh sizes the columns, the user can drag them wider or narrower.
    head->setSectionResizeMode(QHeaderView::Interactive);
    head->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    head->setFont(kitFont(11, QFont::Bold));
    head->setHighlightSections(false);
    head->setStretchLastSection(false);
    styleScrollIndicators(table_);
    card_ = new StudioCard(QStringLiteral("Rows"), QString(), table_, this);
    // The card fills the table's height and takes all spare vertical room through its stretch
    // factor of 1.
    card_->setContentFillsHeight();
    column->addWidget(card_, 1);

    connect(&state_, &OrraStudioState::datasetChanged, this, [this] { refresh(); });
    // A step change renames the way back and leaves the table as it is.
    connect(&state_, &OrraStudioState::activePipelineStepIDChanged, this, [this] { refreshBackButton(); });
    refresh();
}

void OrraDataPreviewScreen::refreshBackButton() {
    setLiteralButtonText(*back_, QStringLiteral("Back to ") + qs(label(state_.activePipelineStepID())));
}

void OrraDataPreviewScreen::refresh() {
    // Also renames the back button, since a dataset change may come with a different active step.
    refreshBackButton();
    const auto& dataset = state_.dataset();
    const bool hasData = !dataset.headers.empty();
    noData_->setVisible(!hasData);
    card_->setVisible(hasData);
    if (!hasData) return;
    card_->titleLabel()->setText(qs(dataset.name));
    card_->tagChip()->setText(countText(static_cast<std::int64_t>(dataset.rowCount()), "row", "rows") +
                              QStringLiteral(" \u00B7 ") +
                              countText(static_cast<std::int64_t>(dataset.columnCount()), "column", "columns"));
    const QFontMetrics cellMetrics(table_->font());
    const QFontMetrics headMetrics(table_->horizontalHeader()->font());
    const int columns = model_->columnCount();
    // Rows measured are the least of 50, the rows held, and 20,000 divided by the column count;
    // 800 columns gives 25 rows. max guards against dividing by zero columns.
    const int sampled = std::min({kSampledRows, model_->rowCount(), kSampledCells / std::max(columns, 1)});
    for (int c = 0; c < columns; ++c) {
        // Width is the widest of the header and the sampled cells plus 24 of padding, clamped to
        // 72 to 260: a widest text of 30 gives 72, and one of 400 gives 260.
        int width = headMetrics.horizontalAdvance(model_->headerData(c, Qt::Horizontal).toString());
        for (int r = 0; r < sampled; ++r)
            width = std::max(width, cellMetrics.horizontalAdvance(model_->index(r, c).data().toString()));
        table_->setColumnWidth(c, std::clamp(width + 24, kNarrowestColumn, kWidestColumn));
    }
}

} // namespace orra
