/*
 * Turns one joint display into a read-only table. setDisplay formats each group row into strings
 * (group, n, mean, SD, then one count per theme column), and replace() swaps them in with a model
 * reset only when something changed. The view owns its model and paints cells with a plain
 * delegate. fit() sizes every column to its widest text and the whole view to its rows, capped at
 * maximumHeight. fit() runs at construction and on every resize.
 */
#include "OrraStudio/app/integration/OrraJointDisplayTableModel.hpp"

#include "VantrelCore/stats/DescriptiveStatistics.hpp"
#include "VantrelCore/support/NumberText.hpp"
#include "VantrelFormat/OrraStatFormat.hpp"
#include "VantrelUI/kit/KitText.hpp"
#include "VantrelUI/kit/StudioColor.hpp"

#include <QFontMetrics>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>

namespace orra {
namespace {

// Column 0 holds the group name in semibold; the other columns are figures in the digits font.
// fit() measures with the same fonts, so the widths match what is painted.
QFont cellFont(int column) {
    return column == 0 ? kitFont(12, QFont::DemiBold) : kitDigitsFont(12);
}
QFont headerFont() { return kitFont(10, QFont::Bold); }

// Leading-aligned text in the palette's text colour, centred in its row.
class CellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Draws only the display text, in the cell's font role, left-aligned and vertically centred in
    // the palette's WindowText colour. No selection, focus or background is painted. save and
    // restore keep the font and pen from carrying over to the next cell.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        painter->save();
        painter->setFont(index.data(Qt::FontRole).value<QFont>());
        painter->setPen(option.palette.color(QPalette::WindowText));
        painter->drawText(option.rect, Qt::AlignLeft | Qt::AlignVCenter, index.data().toString());
        painter->restore();
    }
};

} // namespace

OrraJointDisplayTableModel::OrraJointDisplayTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void OrraJointDisplayTableModel::setDisplay(const OrraJointDisplay& display, const std::vector<ThemeColumn>& themes) {
    // Four fixed columns, then one per theme, headed by the theme's name in the order given.
    QStringList headers{QStringLiteral("Group"), QStringLiteral("n"), QStringLiteral("Mean"), QStringLiteral("SD")};
    for (const auto& theme : themes) headers << theme.second;

    std::vector<QStringList> cells;
    cells.reserve(display.rows.size());
    for (const OrraJointDisplayRow& row : display.rows) {
        // The n names the values its figures leave out, as the Descriptives rows do.
        const QString n = qs(vantrel::numtext::integer(row.quantN) +
                             vantrel::DescriptiveStatistics::infiniteValuesNote(row.quantInfiniteN.value_or(0)) +
                             row.notNumbers().note());
        QStringList line{qs(row.groupLabel), n,
                         qs(OrraStatFormat::number(row.quantMean, 2)),
                         qs(OrraStatFormat::number(row.quantSD, 2))};
        for (const auto& theme : themes) {
            // A theme with no entry for this group shows 0, so every row has a cell in every theme
            // column.
            const auto count = row.themeCounts.find(theme.first);
            line << qs(vantrel::numtext::integer(count == row.themeCounts.end() ? 0 : count->second));
        }
        cells.push_back(std::move(line));
    }
    replace(std::move(headers), std::move(cells));
}

void OrraJointDisplayTableModel::clear() { replace({}, {}); }

void OrraJointDisplayTableModel::replace(QStringList headers, std::vector<QStringList> cells) {
    // Equal headers and cells leave the model untouched, so a repeated refresh causes no reset in
    // the view.
    if (headers == headers_ && cells == cells_) return;
    beginResetModel();
    headers_ = std::move(headers);
    cells_ = std::move(cells);
    endResetModel();
}

int OrraJointDisplayTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(cells_.size());
}

int OrraJointDisplayTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(headers_.size());
}

QVariant OrraJointDisplayTableModel::data(const QModelIndex& index, int role) const {
    // Indexes outside the current rows or columns return nothing.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
    switch (role) {
    case Qt::DisplayRole: {
        const QStringList& row = cells_[static_cast<std::size_t>(index.row())];
        // A row shorter than the headers shows blank cells instead of reading past its end.
        return index.column() < row.size() ? row[index.column()] : QString();
    }
    case Qt::FontRole: return cellFont(index.column());
    case Qt::TextAlignmentRole: return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    default: return {};
    }
}

QVariant OrraJointDisplayTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    // Headers are shown upper-cased while the stored text keeps its case: "Mean" shows as "MEAN".
    if (role == Qt::DisplayRole) return headers_[section].toUpper();
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    if (role == Qt::FontRole) return headerFont();
    return {};
}

OrraJointDisplayTableView::OrraJointDisplayTableView(QWidget* parent)
    : QTableView(parent), model_(new OrraJointDisplayTableModel(this)) {
    setModel(model_);
    setItemDelegate(new CellDelegate(this));
    setShowGrid(false);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setWordWrap(false);
    // Nothing filled: the rows lie on the card's white. No style sheet either:
    // one fixes the view's palette as it is when the sheet is applied, and in
    // the dark appearance the rows would keep its light text on the white card
    // instead of taking the card's light-surface palette.
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setViewportMargins(0, 0, 0, 0);
    verticalHeader()->hide();
    // Every row is exactly rowHeight tall, which is what fit() relies on when it computes the
    // view's height.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(rowHeight);
    auto* head = horizontalHeader();
    head->setSectionResizeMode(QHeaderView::Fixed);
    head->setHighlightSections(false);
    head->setSectionsClickable(false);
    head->setFont(headerFont());
    head->setFixedHeight(26);
    head->setStretchLastSection(false);
    head->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The card is white in both appearances: the header takes the light
    // tertiary text over a hairline.
    head->setStyleSheet(QStringLiteral("QHeaderView { background: transparent; border: none;"
                                       " border-bottom: 1px solid %2; }"
                                       "QHeaderView::section { background: transparent; color: %1; border: none;"
                                       " padding: 0px; }")
                            .arg(foreground(TextStyle::tertiary, false).name(QColor::HexArgb),
                                 Color::studioLine().light().name(QColor::HexArgb)));
    styleScrollIndicators(this);
    // Nothing drawn where the two scroll bars meet.
    auto* corner = new QWidget(this);
    corner->setAutoFillBackground(false);
    setCornerWidget(corner);
    // The width follows the layout; the height is set only by fit().
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    fit();
}

void OrraJointDisplayTableView::fit() {
    const int columns = model_->columnCount();
    const QFontMetrics header(headerFont());
    int total = 0;
    for (int column = 0; column < columns; ++column) {
        // A column's width is the widest of its upper-cased header and its cells, each measured in
        // the font it is drawn in. Every column except the last then gets columnSpacing added; the
        // last gets 4.
        int width = header.horizontalAdvance(model_->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
        const QFontMetrics cells(cellFont(column));
        for (const QStringList& row : model_->cells())
            if (column < row.size()) width = std::max(width, cells.horizontalAdvance(row[column]));
        // The last column needs no spacing after it, but keeps a little room.
        width += column + 1 < columns ? columnSpacing : 4;
        setColumnWidth(column, width);
        total += width;
    }
    // The header, the rows and room for a sideways bar.
    const int rowsHeight = horizontalHeader()->height() + model_->rowCount() * rowHeight + 2;
    // Room for a sideways bar is added only when the columns are wider than the viewport and the
    // viewport has a width. Before the first layout the width is 0, so no bar is counted.
    const bool sideways = total > viewport()->width() && viewport()->width() > 0;
    const int bar = sideways ? horizontalScrollBar()->sizeHint().height() : 0;
    // The height is capped at maximumHeight; rows beyond it are reached with the vertical bar.
    setFixedHeight(std::min(maximumHeight, rowsHeight + bar));
}

void OrraJointDisplayTableView::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    // The need for the sideways bar depends on the viewport width, so the sizes are worked out
    // again after every resize.
    fit();
}

} // namespace orra
