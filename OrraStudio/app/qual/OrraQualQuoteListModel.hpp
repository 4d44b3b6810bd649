#pragma once

// The quote bank's list: every saved quote, newest first (equal times in
// stored order), with what its row shows resolved from the workspace now:
// "Case <n>", the variable, the text, the current names of its codes and
// themes (ids that name nothing give no chip) and the memo. QuoteRowLayout
// places a row's parts for a width; the screen's delegate sizes rows by it and
// its row widget lays itself out by it, so a row's height never depends on
// having a widget.

#include "VantrelCore/support/UUID.hpp"

#include <QAbstractListModel>
#include <QFont>
#include <QRect>
#include <QStringList>

#include <vector>

namespace orra {

class OrraStudioState;

struct QuoteRowContent {
    vantrel::UUID id;
    QString caseLabel;
    QString variableName;
    QString text; // as stored, without the quotation marks
    QStringList codeLabels;
    QStringList themeLabels;
    QString memo;
    bool operator==(const QuoteRowContent&) const = default;
};

// Where each part of a row goes at a width (row coordinates).
struct QuoteRowLayout {
    static QFont caseFont();
    static QFont variableFont();
    static QFont removeFont();
    // The quote's text in italics where the italic faces draw all of it.
    static QFont quoteFont(const QString& text);
    static QFont chipFont();
    static QFont memoFont();
    static QMargins chipPadding() { return {8, 4, 8, 4}; }
    // The quote as shown: between straight double quotation marks.
    static QString quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }
    // Height of wrapped plain text at a width, as a selectable label draws it.
    static int textHeight(const QString& text, const QFont& font, int width);

    QRect caseRect;
    QRect variableRect;
    QRect removeRect;
    QRect quoteRect;
    std::vector<QRect> chipRects; // codes, then themes
    QRect memoRect;               // empty without a memo
    int height = 0;

    static QuoteRowLayout compute(const QuoteRowContent& content, int width, QSize removeSize);
};

class OrraQualQuoteListModel : public QAbstractListModel {
public:
    explicit OrraQualQuoteListModel(OrraStudioState& state, QObject* parent = nullptr);

    // Recomputes the rows; a removal removes only its rows, so the view keeps
    // its place.
    void refresh();

    const std::vector<QuoteRowContent>& rows() const { return rows_; }
    const QuoteRowContent* content(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<QuoteRowContent> computeRows() const;
    OrraStudioState& state_;
    std::vector<QuoteRowContent> rows_;
};

} // namespace orra
