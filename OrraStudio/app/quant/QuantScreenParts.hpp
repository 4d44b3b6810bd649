#pragma once

// Parts the three quantitative screens share: a picker row, a grid of metric
// tiles whose texts change in place, a compact table of text rows
// (model/view, as tall as its rows), a card of evidence lines rebuilt only
// when its lines change, and the p-value text.

#include "VantrelUI/kit/KitText.hpp"
#include "VantrelUI/kit/StudioColor.hpp"
#include "VantrelUI/kit/StudioComponents.hpp"

#include <QAbstractTableModel>
#include <QStringList>
#include <QTableView>
#include <QWidget>

#include <array>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QVBoxLayout;

namespace orra::quant {

// The p value as the one formatter writes it ("< .001***", "0.012*"); "—"
// for a p that is not finite.
QString pText(double p);

// A label over nothing: "Label  [picker]" on one line.
struct PickerRow {
    QWidget* row = nullptr;
    QComboBox* picker = nullptr;
};
PickerRow makePickerRow(const QString& label, QWidget* parent);

// A setup card's content: two picker rows in `pickers`, stacked in `content`
// (10 apart), where the screen adds its empty state below them.
struct SetupPickers {
    QWidget* content = nullptr;
    QVBoxLayout* stack = nullptr;
    QWidget* pickers = nullptr;
    PickerRow first;
    PickerRow second;
};
SetupPickers makeSetupPickers(const QString& first, const QString& second);

struct TileText {
    QString title;
    QString detail;
    std::string symbol;
};
// Four equal columns, 12 points apart both ways.
class TileGrid : public QWidget {
public:
    TileGrid(const std::vector<TileText>& tiles, QWidget* parent = nullptr);
    MetricTile* tile(int index) const { return tiles_.at(static_cast<std::size_t>(index)); }
    int count() const { return static_cast<int>(tiles_.size()); }
    void setValue(int index, const QString& value);
    void setTitle(int index, const QString& title);
    void setDetail(int index, const QString& detail);
    // Title, value, detail of every tile.
    std::vector<std::array<QString, 3>> texts() const;

private:
    std::vector<MetricTile*> tiles_;
};

// Rows of cell texts.
class TextRowsModel : public QAbstractTableModel {
public:
    struct Column {
        QString header;
        int width = 0;  // 0: takes the rest; -1: as wide as its widest text
        Qt::Alignment alignment = Qt::AlignLeft;
        bool semibold = false;
        // A width above 0 that grows to the widest text: a count is never cut.
        bool widensToFit = false;
    };
    TextRowsModel(std::vector<Column> columns, QObject* parent = nullptr);

    // Resets only when the rows differ.
    void setRows(std::vector<QStringList> rows);
    const std::vector<QStringList>& rows() const { return rows_; }
    const std::vector<Column>& columns() const { return columns_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<Column> columns_;
    std::vector<QStringList> rows_;
};

// A table without frame or grid, as tall as its rows (the page scrolls, not
// the table), 12-point text; optionally a hairline under each row and an
// upper-cased 10-point header.
class TextRowsView : public QTableView {
public:
    TextRowsView(std::vector<TextRowsModel::Column> columns, int rowHeight, bool hairlines, bool header,
                 QWidget* parent = nullptr);
    TextRowsModel* rowsModel() const { return model_; }
    void setRows(std::vector<QStringList> rows);

private:
    void fitColumns();
    void fitHeight();
    TextRowsModel* model_;
    int rowHeight_;
};

// The lines of an interpretation card, rebuilt only when they change.
struct EvidenceItem {
    std::string symbol;
    QString title;
    QString detail;
    bool caution = false; // orange instead of indigo
    bool operator==(const EvidenceItem&) const = default;
};
class EvidenceList : public QWidget {
public:
    explicit EvidenceList(QWidget* parent = nullptr);
    void setLines(const std::vector<EvidenceItem>& lines);
    const std::vector<EvidenceItem>& lines() const { return lines_; }

private:
    QVBoxLayout* layout_;
    std::vector<EvidenceItem> lines_;
};

// A secondary-style wrapped message at 13 points.
KitLabel* messageLabel(const QString& text, QWidget* parent = nullptr);

// The line a screen shows while its analysis runs on a worker: a moving bar
// and the text; hidden until shown.
QWidget* makeBusyLine(const QString& text, const QString& objectName, QWidget* parent);

// The line naming the columns of numbers no figure reads, where a screen
// would show their figures (unreadColumnsSentence: how they are written and
// how to re-save the file): a wrapped message, named "unreadNumbers", shown
// only while it has words.
KitLabel* makeUnreadNumbersLine(QWidget* parent);
void setUnreadNumbersLine(KitLabel* line, const std::string& sentence);

} // namespace orra::quant
