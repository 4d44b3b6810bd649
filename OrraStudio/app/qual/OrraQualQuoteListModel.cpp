#include "OrraStudio/app/qual/OrraQualQuoteListModel.hpp"

#include "OrraStudio/state/OrraStudioState.hpp"

#include "VantrelUI/kit/KitText.hpp"
#include "VantrelCore/support/UUIDHash.hpp"

#include <QFontMetrics>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace orra {

// ---- layout ----

QFont QuoteRowLayout::caseFont() { return kitFont(12, QFont::Bold); }
QFont QuoteRowLayout::variableFont() { return kitFont(11); }
QFont QuoteRowLayout::removeFont() { return kitFont(11); }
QFont QuoteRowLayout::quoteFont(const QString& text) { return italicWhereLegible(kitFont(14), text); }
QFont QuoteRowLayout::chipFont() { return kitFont(10, QFont::DemiBold); }
QFont QuoteRowLayout::memoFont() { return kitFont(12); }

int QuoteRowLayout::textHeight(const QString& text, const QFont& font, int width) {
    // The wrapping of a word-wrapped label: at word boundaries, or anywhere in
    // a word longer than the line; explicit line breaks kept.
    QString laid = text;
    laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laid, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal height = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(1, width));
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return static_cast<int>(std::ceil(height));
}

QuoteRowLayout QuoteRowLayout::compute(const QuoteRowContent& content, int width, QSize removeSize) {
    constexpr int padding = 12;
    constexpr int spacing = 8;
    constexpr int headGap = 8;
    QuoteRowLayout layout;
    width = std::max(width, 1);
    int y = padding;

    // Case, variable, then Remove at the trailing edge, vertically centred.
    const QFontMetrics caseMetrics(caseFont());
    const QFontMetrics variableMetrics(variableFont());
    const int headHeight = std::max({caseMetrics.height(), variableMetrics.height(), removeSize.height()});
    const int caseWidth = caseMetrics.horizontalAdvance(content.caseLabel) + 1;
    layout.caseRect = QRect(0, y + (headHeight - caseMetrics.height()) / 2, caseWidth, caseMetrics.height());
    layout.removeRect = QRect(width - removeSize.width(), y + (headHeight - removeSize.height()) / 2,
                              removeSize.width(), removeSize.height());
    const int variableLeft = caseWidth + headGap;
    const int variableWidth = std::max(0, layout.removeRect.left() - headGap - variableLeft);
    layout.variableRect =
        QRect(variableLeft, y + (headHeight - variableMetrics.height()) / 2, variableWidth, variableMetrics.height());
    y += headHeight + spacing;

    const int quoteHeight = textHeight(quoted(content.text), quoteFont(content.text), width);
    layout.quoteRect = QRect(0, y, width, quoteHeight);
    y += quoteHeight;

    if (!content.codeLabels.isEmpty() || !content.themeLabels.isEmpty()) {
        y += spacing;
        // A row of chips, 6 apart, wrapping onto further lines when they do not fit.
        const QFontMetrics chipMetrics(chipFont());
        const QMargins pad = chipPadding();
        const int chipHeight = chipMetrics.height() + pad.top() + pad.bottom();
        int x = 0;
        for (const QStringList* labels : {&content.codeLabels, &content.themeLabels}) {
            for (const QString& label : *labels) {
                const int chipWidth = chipMetrics.horizontalAdvance(label) + pad.left() + pad.right();
                if (x > 0 && x + chipWidth > width) {
                    x = 0;
                    y += chipHeight + 6;
                }
                layout.chipRects.emplace_back(x, y, chipWidth, chipHeight);
                x += chipWidth + 6;
            }
        }
        y += chipHeight;
    }

    if (!content.memo.isEmpty()) {
        y += spacing;
        const int memoHeight = textHeight(content.memo, memoFont(), width);
        layout.memoRect = QRect(0, y, width, memoHeight);
        y += memoHeight;
    }
    layout.height = y + padding;
    return layout;
}

// ---- model ----

OrraQualQuoteListModel::OrraQualQuoteListModel(OrraStudioState& state, QObject* parent)
    : QAbstractListModel(parent), state_(state) {
    rows_ = computeRows();
}

std::vector<QuoteRowContent> OrraQualQuoteListModel::computeRows() const {
    const auto& workspace = state_.qualWorkspaceStorage();
    // Names by id, the first record of an id winning as code(by:) and theme(by:) find it.
    std::unordered_map<vantrel::UUID, QString, vantrel::UUIDHash> codeNames;
    for (const auto& code : workspace.codes) codeNames.try_emplace(code.id, qs(code.name));
    std::unordered_map<vantrel::UUID, QString, vantrel::UUIDHash> themeNames;
    for (const auto& theme : workspace.themes) themeNames.try_emplace(theme.id, qs(theme.name));

    std::vector<const OrraQualQuote*> order;
    order.reserve(workspace.quotes.size());
    for (const auto& quote : workspace.quotes) order.push_back(&quote);
    std::ranges::stable_sort(order, std::ranges::greater{}, [](const OrraQualQuote* quote) { return quote->createdAt; });

    std::vector<QuoteRowContent> rows;
    rows.reserve(order.size());
    for (const OrraQualQuote* quote : order) {
        QuoteRowContent row;
        row.id = quote->id;
        row.caseLabel = qs(caseLabel(quote->response.rowIndex));
        row.variableName = qs(quote->response.variableName);
        row.text = qs(quote->text);
        for (const auto& id : quote->codeIDs) {
            if (const auto found = codeNames.find(id); found != codeNames.end()) row.codeLabels << found->second;
        }
        for (const auto& id : quote->themeIDs) {
            if (const auto found = themeNames.find(id); found != themeNames.end()) row.themeLabels << found->second;
        }
        row.memo = qs(quote->memo);
        rows.push_back(std::move(row));
    }
    return rows;
}

void OrraQualQuoteListModel::refresh() {
    std::vector<QuoteRowContent> next = computeRows();
    if (next == rows_) return;
    // Rows that only went away: remove them one by one, last first.
    const auto sameRow = [](const QuoteRowContent& a, const QuoteRowContent& b) { return a == b; };
    std::vector<int> removed;
    std::size_t j = 0;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (j < next.size() && sameRow(rows_[i], next[j])) ++j;
        else removed.push_back(static_cast<int>(i));
    }
    if (j == next.size() && !removed.empty()) {
        for (auto it = removed.rbegin(); it != removed.rend(); ++it) {
            beginRemoveRows({}, *it, *it);
            rows_.erase(rows_.begin() + *it);
            endRemoveRows();
        }
        return;
    }
    beginResetModel();
    rows_ = std::move(next);
    endResetModel();
}

const QuoteRowContent* OrraQualQuoteListModel::content(int row) const {
    if (row < 0 || row >= static_cast<int>(rows_.size())) return nullptr;
    return &rows_[static_cast<std::size_t>(row)];
}

int OrraQualQuoteListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant OrraQualQuoteListModel::data(const QModelIndex& index, int role) const {
    const QuoteRowContent* row = content(index.row());
    if (!index.isValid() || row == nullptr) return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return row->caseLabel + QLatin1Char(' ') + row->text;
    if (role == Qt::UserRole) return qs(row->id.text());
    return {};
}

} // namespace orra
