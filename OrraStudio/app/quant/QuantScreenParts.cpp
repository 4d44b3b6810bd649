#include "OrraStudio/app/quant/QuantScreenParts.hpp"

#include "VantrelFormat/OrraStatFormat.hpp"
#include "VantrelUI/kit/KitText.hpp"

#include "VantrelCore/support/Text.hpp"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QProgressBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace orra::quant {

QString pText(double p) { return qs(OrraStatFormat::pValue(p)); }

PickerRow makePickerRow(const QString& label, QWidget* parent) {
    PickerRow result;
    result.row = new QWidget(parent);
    auto* layout = new QHBoxLayout(result.row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto* text = new KitLabel(label, kitFont(13), TextStyle::primary, result.row);
    text->setMinimumWidth(150);
    layout->addWidget(text);
    result.picker = new QComboBox(result.row);
    result.picker->setAccessibleName(label);
    result.picker->setMinimumWidth(260);
    result.picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    layout->addWidget(result.picker);
    layout->addStretch(1);
    return result;
}

SetupPickers makeSetupPickers(const QString& first, const QString& second) {
    SetupPickers result;
    result.content = new QWidget;
    result.stack = new QVBoxLayout(result.content);
    result.stack->setContentsMargins(0, 0, 0, 0);
    result.stack->setSpacing(10);
    result.pickers = new QWidget(result.content);
    auto* rows = new QVBoxLayout(result.pickers);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(10);
    result.first = makePickerRow(first, result.pickers);
    rows->addWidget(result.first.row);
    result.second = makePickerRow(second, result.pickers);
    rows->addWidget(result.second.row);
    result.stack->addWidget(result.pickers);
    return result;
}

TileGrid::TileGrid(const std::vector<TileText>& tiles, QWidget* parent) : QWidget(parent) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(12);
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        auto* tile = new MetricTile(tiles[i].title, QStringLiteral("\u2014"), tiles[i].detail, tiles[i].symbol,
                                    Color::orraStudioIndigo(), this);
        tile->setMinimumWidth(10);
        tiles_.push_back(tile);
        grid->addWidget(tile, static_cast<int>(i / 4), static_cast<int>(i % 4));
    }
    for (int c = 0; c < 4; ++c) grid->setColumnStretch(c, 1);
}

void TileGrid::setValue(int index, const QString& value) { tile(index)->valueLabel()->setText(value); }
void TileGrid::setTitle(int index, const QString& title) { tile(index)->titleLabel()->setText(title); }
void TileGrid::setDetail(int index, const QString& detail) { tile(index)->detailLabel()->setText(detail); }

std::vector<std::array<QString, 3>> TileGrid::texts() const {
    std::vector<std::array<QString, 3>> result;
    for (auto* tile : tiles_)
        result.push_back({tile->titleLabel()->text(), tile->valueLabel()->text(), tile->detailLabel()->text()});
    return result;
}

TextRowsModel::TextRowsModel(std::vector<Column> columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)) {}

void TextRowsModel::setRows(std::vector<QStringList> rows) {
    // Each cell on one line (a label may hold a line break): one row of the
    // table never reads as two. The isolates set around labels stay.
    for (QStringList& row : rows)
        for (QString& cell : row) {
            const QByteArray bytes = cell.toUtf8();
            const std::string_view text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
            const std::string line = vantrel::text::withoutControls(text, {.directionControls = true});
            if (line.size() != text.size()) cell = qs(line);
        }
    if (rows == rows_) return;
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int TextRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TextRowsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant TextRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
    const Column& column = columns_[static_cast<std::size_t>(index.column())];
    switch (role) {
    case Qt::DisplayRole: {
        const QStringList& row = rows_[static_cast<std::size_t>(index.row())];
        return index.column() < row.size() ? row[index.column()] : QString();
    }
    case Qt::TextAlignmentRole: return QVariant::fromValue(column.alignment | Qt::AlignVCenter);
    case Qt::FontRole: return kitDigitsFont(12, column.semibold ? QFont::DemiBold : QFont::Normal);
    default: return {};
    }
}

QVariant TextRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    const Column& column = columns_[static_cast<std::size_t>(section)];
    if (role == Qt::DisplayRole) return column.header.toUpper();
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(column.alignment | Qt::AlignVCenter);
    return {};
}

namespace {

// Plain text in the palette's text colour, a hairline under the row when asked.
class RowDelegate : public QStyledItemDelegate {
public:
    RowDelegate(bool hairlines, QObject* parent) : QStyledItemDelegate(parent), hairlines_(hairlines) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        painter->save();
        const auto* view = qobject_cast<const QWidget*>(option.widget);
        painter->setFont(index.data(Qt::FontRole).value<QFont>());
        painter->setPen(option.palette.color(QPalette::WindowText));
        const auto alignment = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
        const QRect text = option.rect.adjusted(alignment & Qt::AlignRight ? 0 : 2, 0, alignment & Qt::AlignRight ? -6 : 0, 0);
        const QString shown = painter->fontMetrics().elidedText(index.data().toString(), Qt::ElideRight, text.width());
        painter->drawText(text, static_cast<int>(alignment), shown);
        if (hairlines_ && view)
            painter->fillRect(QRect(option.rect.left(), option.rect.bottom(), option.rect.width(), 1),
                              Color::studioLine().resolved(option.palette));
        painter->restore();
    }

private:
    bool hairlines_;
};

} // namespace

TextRowsView::TextRowsView(std::vector<TextRowsModel::Column> columns, int rowHeight, bool hairlines, bool header,
                           QWidget* parent)
    : QTableView(parent), model_(new TextRowsModel(columns, this)), rowHeight_(rowHeight) {
    setModel(model_);
    setItemDelegate(new RowDelegate(hairlines, this));
    setShowGrid(false);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWordWrap(false);
    // Nothing filled: the rows lie on the card's white. No style sheet either:
    // one fixes the view's palette as it is when the sheet is applied, and in
    // the dark appearance the rows would keep its light text on the white card
    // instead of taking the card's light-surface palette.
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(rowHeight);
    auto* head = horizontalHeader();
    head->setVisible(header);
    head->setSectionResizeMode(QHeaderView::Fixed);
    head->setHighlightSections(false);
    head->setFont(kitFont(10, QFont::Bold));
    head->setFixedHeight(24);
    head->setStretchLastSection(true);
    head->setStyleSheet(QStringLiteral("QHeaderView { background: transparent; }"
                                       " QHeaderView::section { background: transparent; color: %1; border: none;"
                                       " padding-left: 2px; padding-right: 6px; }")
                            .arg(foreground(TextStyle::tertiary, false).name(QColor::HexArgb)));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    fitColumns();
    fitHeight();
}

void TextRowsView::setRows(std::vector<QStringList> rows) {
    model_->setRows(std::move(rows));
    fitColumns();
    fitHeight();
}

void TextRowsView::fitColumns() {
    const auto& columns = model_->columns();
    int total = 0;
    for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
        const auto& column = columns[static_cast<std::size_t>(i)];
        int width = column.width > 0 ? column.width : 120;
        if (column.width < 0 || column.widensToFit) {
            const QFontMetrics metrics(kitDigitsFont(12, column.semibold ? QFont::DemiBold : QFont::Normal));
            width = column.width < 0 ? 40 : column.width;
            for (const QStringList& row : model_->rows())
                if (i < row.size()) width = std::max(width, metrics.horizontalAdvance(row[i]) + 16);
        }
        setColumnWidth(i, width);
        total += width;
    }
    setMinimumWidth(total);
}

void TextRowsView::fitHeight() {
    const int head = horizontalHeader()->isVisibleTo(this) ? horizontalHeader()->height() : 0;
    setFixedHeight(head + model_->rowCount() * rowHeight_);
}

EvidenceList::EvidenceList(QWidget* parent) : QWidget(parent), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(12);
}

void EvidenceList::setLines(const std::vector<EvidenceItem>& lines) {
    if (lines == lines_) return;
    lines_ = lines;
    while (QLayoutItem* item = layout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const EvidenceItem& line : lines_)
        layout_->addWidget(new EvidenceLine(line.symbol, line.title, line.detail,
                                            line.caution ? SystemColor::orange() : Color::orraStudioIndigo(), this));
}

KitLabel* messageLabel(const QString& text, QWidget* parent) {
    auto* label = new KitLabel(text, kitFont(13), TextStyle::secondary, parent);
    label->setWordWrap(true);
    return label;
}

QWidget* makeBusyLine(const QString& text, const QString& objectName, QWidget* parent) {
    auto* busy = new QWidget(parent);
    auto* row = new QHBoxLayout(busy);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto* bar = new QProgressBar(busy);
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(120, 6);
    row->addWidget(bar);
    row->addWidget(new KitLabel(text, kitFont(13), TextStyle::secondary, busy));
    row->addStretch(1);
    busy->setObjectName(objectName);
    busy->hide();
    return busy;
}

KitLabel* makeUnreadNumbersLine(QWidget* parent) {
    KitLabel* line = messageLabel(QString(), parent);
    line->setObjectName(QStringLiteral("unreadNumbers"));
    line->hide();
    return line;
}

void setUnreadNumbersLine(KitLabel* line, const std::string& sentence) {
    line->setText(qs(sentence));
    line->setVisible(!sentence.empty());
}

} // namespace orra::quant
