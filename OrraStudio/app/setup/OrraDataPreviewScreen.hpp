#pragma once

// "Preview data": the imported dataset's rows, read-only, with the variable
// names as column headers and the row numbers down the side. The table asks
// its model only for the cells in view, and holds the rows a page at a time
// (a table view keeps an entry per row it holds): a survey of millions of
// rows shows at once, and its next rows come as the table is scrolled to the
// end of those held. A button returns to the screen of the active step, the
// page the preview was opened from.

#include <QAbstractTableModel>
#include <QWidget>

class QAbstractButton;
class QTableView;

namespace orra {

class OrraStudioState;
class KitLabel;
class StudioCard;

// The state's dataset as a table: one row per dataset row, one column per
// header; a cell past the end of a short row is empty. Holds the first
// kPageRows rows, and a page more at each fetchMore(), up to the last.
// Follows the dataset through the state's change signal (back to one page).
class OrraDataPreviewModel : public QAbstractTableModel {
    Q_OBJECT

public:
    static constexpr int kPageRows = 1'000;

    explicit OrraDataPreviewModel(OrraStudioState& state, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    // The dataset's rows, as many as a model row counts.
    int datasetRows() const;
    OrraStudioState& state_;
    int held_ = 0;
};

class OrraDataPreviewScreen : public QWidget {
    Q_OBJECT

public:
    explicit OrraDataPreviewScreen(OrraStudioState& state, QWidget* parent = nullptr);

    void refresh();

    QTableView* table() const { return table_; }
    QAbstractButton* backButton() const { return back_; }
    StudioCard* tableCard() const { return card_; }

private:
    void refreshBackButton();

    OrraStudioState& state_;
    OrraDataPreviewModel* model_ = nullptr;
    QAbstractButton* back_ = nullptr;
    KitLabel* noData_ = nullptr;
    StudioCard* card_ = nullptr;
    QTableView* table_ = nullptr;
};

} // namespace orra
