#pragma once

// The quote bank: every saved quote, newest first, with its case, variable,
// codes, themes and memo, and "Remove". Thousands of quotes stay quick: the
// list is a model and view whose visible rows (and only those) are live row
// widgets, so the text stays selectable and "Remove" is a real button. With no
// quotes an empty state offers "Go to Coding", which keeps the active step.

#include "OrraStudio/app/qual/OrraQualQuoteListModel.hpp"

#include <QHash>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>
#include <QWidget>

#include <vector>

class QListView;

namespace orra {

class OrraStudioState;
class StudioButton;
class StudioCard;
class EmptyStateView;
class KitLabel;
namespace setup {
class Capsule;
}

// One quote as the list shows it; laid out by QuoteRowLayout.
class QuoteRow : public QWidget {
public:
    QuoteRow(OrraStudioState& state, const QuoteRowContent& content, QWidget* parent = nullptr);

    const vantrel::UUID& quoteID() const { return content_.id; }
    KitLabel* caseLabel() const { return case_; }
    KitLabel* variableLabel() const { return variable_; }
    KitLabel* quoteLabel() const { return quote_; }
    KitLabel* memoLabel() const { return memo_; }
    StudioButton* removeButton() const { return remove_; }
    // Code chips first, then theme chips.
    const std::vector<setup::Capsule*>& chips() const { return chips_; }

    // The size of the "Remove" button every row lays out with.
    static QSize removeSize();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QuoteRowContent content_;
    KitLabel* case_ = nullptr;
    KitLabel* variable_ = nullptr;
    KitLabel* quote_ = nullptr;
    KitLabel* memo_ = nullptr;
    StudioButton* remove_ = nullptr;
    std::vector<setup::Capsule*> chips_;
};

// Sizes rows by QuoteRowLayout (kept per quote and width) and makes the
// QuoteRow widgets the view keeps open on its visible rows.
class OrraQualQuoteDelegate : public QStyledItemDelegate {
public:
    explicit OrraQualQuoteDelegate(OrraStudioState& state, QObject* parent = nullptr);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    void clearHeights() { heights_.clear(); }

private:
    OrraStudioState& state_;
    mutable QHash<QString, int> heights_; // "<id>@<width>"
};

class OrraQualQuotesView : public QWidget {
public:
    explicit OrraQualQuotesView(OrraStudioState& state, QWidget* parent = nullptr);

    // The header's title and subtitle; the inspector describes the screen with them.
    static QString title();
    static QString subtitle();

    void refresh();

    StudioCard* quotesCard() const { return card_; }
    EmptyStateView* emptyState() const { return empty_; }
    QListView* list() const { return list_; }
    OrraQualQuoteListModel* model() const { return model_; }
    // The live rows, top to bottom.
    std::vector<QuoteRow*> visibleRows() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Opens a row widget on every row in sight and closes the others.
    void syncRows();
    OrraStudioState& state_;
    StudioCard* card_ = nullptr;
    EmptyStateView* empty_ = nullptr;
    QListView* list_ = nullptr;
    OrraQualQuoteListModel* model_ = nullptr;
    OrraQualQuoteDelegate* delegate_ = nullptr;
    std::vector<QPersistentModelIndex> openRows_;
};

} // namespace orra
