#pragma once

// The table of one joint display: GROUP, N, MEAN, SD, then one column per
// theme shown. The cells are the numbers stored in the display (they change
// only when the display is recomputed); the theme headers are the themes'
// current names. Every cell is leading-aligned text.

#include "project-model/integration/OrraJointDisplay.hpp"

#include "VantrelCore/support/UUID.hpp"

#include <QAbstractTableModel>
#include <QStringList>
#include <QTableView>

#include <utility>
#include <vector>

namespace orra {

class OrraJointDisplayTableModel : public QAbstractTableModel {
public:
    using ThemeColumn = std::pair<vantrel::UUID, QString>; // id, current name

    explicit OrraJointDisplayTableModel(QObject* parent = nullptr);

    // Takes the display's rows and the themes to show, in order; resets only
    // when a header or a cell text changed.
    void setDisplay(const OrraJointDisplay& display, const std::vector<ThemeColumn>& themes);
    void clear();

    // The header texts as written (before upper-casing) and the cell texts.
    const QStringList& headers() const { return headers_; }
    const std::vector<QStringList>& cells() const { return cells_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    void replace(QStringList headers, std::vector<QStringList> cells);
    QStringList headers_;
    std::vector<QStringList> cells_;
};

// The view of the table: no frame, grid or selection; every column as wide as
// its widest cell plus 12 points; as tall as its rows up to 320 points, then
// it scrolls, and it scrolls sideways when the columns are wider than the card.
class OrraJointDisplayTableView : public QTableView {
public:
    static constexpr int maximumHeight = 320;
    static constexpr int rowHeight = 24;    // 12-point text and 8 points between rows
    static constexpr int columnSpacing = 12;

    explicit OrraJointDisplayTableView(QWidget* parent = nullptr);
    OrraJointDisplayTableModel* tableModel() const { return model_; }
    // Sizes the columns to their texts and the height to the rows.
    void fit();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    OrraJointDisplayTableModel* model_;
};

} // namespace orra
