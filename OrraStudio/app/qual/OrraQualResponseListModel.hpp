#pragma once

// The coding screen's answer list: the non-blank, non-missing answers of the
// selected text variable in dataset row order, kept to those the filter lets
// through. A row shows "Case <row+1>" and the answer's text. A refresh after a
// chip click looks only at the answers whose coding changed (the state names
// them) and removes or inserts their rows, so the view keeps its scroll
// position and selection and no refresh reads every answer; a new variable or
// dataset resets it. The filter's pass over the answers is the state's
// (qualFilteredAnswerRowsOrStart: on a worker for many answers; the list is
// empty until it is made, then rowsMade()). The view holds the rows listed a
// page at a time (a list view lays out every row it holds): the first
// kPageRows, a page more at each fetchMore(), so that a show, a data change
// or a filter costs the same for any number of answers.

#include "OrraStudio/app/qual/CodingFilter.hpp"

#include "project-model/qual/OrraQualResponseRef.hpp"

#include <QAbstractListModel>
#include <QStyledItemDelegate>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orra {

class OrraStudioState;

class OrraQualResponseListModel : public QAbstractListModel {
    Q_OBJECT

public:
    // The answer's text as stored (Qt::DisplayRole is "Case <n>").
    static constexpr int TextRole = Qt::UserRole + 1;
    // The answer's key "<rowIndex>|<variableName>".
    static constexpr int KeyRole = Qt::UserRole + 2;

    static constexpr int kPageRows = 1'000;

    explicit OrraQualResponseListModel(OrraStudioState& state, QObject* parent = nullptr);

    CodingFilter filter() const { return filter_; }
    void setFilter(CodingFilter filter);

    // Recomputes the rows from the state; the selected variable's answers
    // must be kept (OrraStudioState::qualAnswersOrStart): until then the list is empty.
    void refresh();

    // The rows of the answers listed, in row order.
    const std::vector<std::int64_t>& listedRows() const { return listedAll_ ? *answers_ : *filtered_; }
    // The row of a response, or -1 when it is not listed (it may lie past
    // the rows the view holds: holdThrough()).
    int rowOf(const OrraQualResponseRef& response) const;
    std::optional<OrraQualResponseRef> responseAt(int row) const;
    // The view holds the listed rows up to `row` (one listed).
    void holdThrough(int row);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

signals:
    // The filter's rows, made on a worker, came: refresh() takes them.
    void rowsMade();

private:
    using Rows = std::shared_ptr<const std::vector<std::int64_t>>;
    // The answers of the selected variable and the rows the filter lets
    // through (kept by the state and shared with it: nothing is copied until
    // a coding change moves a row).
    struct Listing {
        Rows answers;
        Rows filtered;
        bool all = true; // every answer listed
        bool pending = false; // the filter's rows are being made
        const std::vector<std::int64_t>& rows() const { return all ? *answers : *filtered; }
    };
    Listing computeRows();
    void take(Listing listing);
    // Moves only the rows of the answers whose coding changed; false when the
    // rows must be read anew.
    bool followCodingChanges();
    OrraStudioState& state_;
    CodingFilter filter_ = CodingFilter::all;
    std::string variable_;
    // The filtered rows for an edit: a copy of its own once shared.
    std::vector<std::int64_t>& filteredForEdit();
    // Moves the listed row at `position` in (or out); the view is told when it holds that row.
    template <typename Move> void insertRow(int position, Move move);
    template <typename Move> void removeRow(int position, Move move);
    Rows answers_ = std::make_shared<const std::vector<std::int64_t>>();
    Rows filtered_ = std::make_shared<const std::vector<std::int64_t>>();
    std::shared_ptr<std::vector<std::int64_t>> ownFiltered_; // filtered_ when it is this model's own
    bool listedAll_ = true;
    // The listed rows the view holds (rowCount).
    int held_ = 0;
    std::uint64_t answersVersion_ = 0;
    bool answersValid_ = false;
    // The state's coding revision the rows were made for; absent when they
    // must be read anew (at first, and after a change of filter).
    std::optional<std::uint64_t> codingRevision_;
};

// Paints a row: "Case <n>" over at most two lines of the answer, on the
// sidebar; the selected row on a soft indigo capsule.
class OrraQualResponseDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace orra
