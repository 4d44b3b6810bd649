#include "OrraStudio/app/qual/OrraQualResponseListModel.hpp"

#include "VantrelUI/kit/FocusRing.hpp"

#include "OrraStudio/state/OrraStudioState.hpp"

#include "VantrelUI/kit/KitText.hpp"
#include "VantrelUI/kit/StudioColor.hpp"

#include <QPainter>
#include <QPointer>
#include <QWidget>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>

namespace orra {

namespace {

QString caseText(std::int64_t rowIndex) { return QString::fromStdString(caseLabel(rowIndex)); }

constexpr int kPadX = 14;
constexpr int kPadY = 9;
constexpr int kInset = 6; // the selection capsule's inset from the row's sides

} // namespace

OrraQualResponseListModel::OrraQualResponseListModel(OrraStudioState& state, QObject* parent)
    : QAbstractListModel(parent), state_(state) {}

void OrraQualResponseListModel::setFilter(CodingFilter filter) {
    if (filter == filter_) return;
    filter_ = filter;
    codingRevision_.reset();
    refresh();
}

OrraQualResponseListModel::Listing OrraQualResponseListModel::computeRows() {
    const auto variable = state_.selectedQualVariable();
    const auto none = std::make_shared<const std::vector<std::int64_t>>();
    // Listed once the state keeps the answers (a large table's are read on a worker).
    if (!variable || !state_.qualAnswersOrStart({})) {
        answersValid_ = false;
        return {none, none, true};
    }
    Rows answers = answers_;
    if (!answersValid_ || variable_ != variable->name || answersVersion_ != state_.datasetVersion()) {
        answers = state_.qualAnswerRows(variable->name);
        if (!answers) answers = none;
        variable_ = variable->name;
        answersVersion_ = state_.datasetVersion();
        answersValid_ = true;
    }
    if (filter_ == CodingFilter::all) return {std::move(answers), none, true};
    Rows filtered = state_.qualFilteredAnswerRowsOrStart(variable_, filter_ == CodingFilter::coded,
                                                         [model = QPointer(this)] {
                                                             if (model) emit model->rowsMade();
                                                         });
    if (!filtered) return {std::move(answers), none, false, true};
    return {std::move(answers), std::move(filtered), false};
}

void OrraQualResponseListModel::take(Listing listing) {
    answers_ = std::move(listing.answers);
    filtered_ = std::move(listing.filtered);
    ownFiltered_.reset();
    listedAll_ = listing.all;
}

std::vector<std::int64_t>& OrraQualResponseListModel::filteredForEdit() {
    if (!ownFiltered_) {
        ownFiltered_ = std::make_shared<std::vector<std::int64_t>>(*filtered_);
        filtered_ = ownFiltered_;
    }
    return *ownFiltered_;
}

template <typename Move> void OrraQualResponseListModel::insertRow(int position, Move move) {
    // A row past those held comes with its page; one at the end of a list held whole is held.
    const bool told = position < held_ || held_ == static_cast<int>(listedRows().size());
    if (told) beginInsertRows({}, position, position);
    move();
    if (told) {
        ++held_;
        endInsertRows();
    }
}

template <typename Move> void OrraQualResponseListModel::removeRow(int position, Move move) {
    const bool told = position < held_;
    if (told) beginRemoveRows({}, position, position);
    move();
    if (told) {
        --held_;
        endRemoveRows();
    }
}

void OrraQualResponseListModel::refresh() {
    const std::uint64_t versionBefore = answersVersion_;
    const std::string variableBefore = variable_;
    const bool sameSource = [&] {
        if (!answersValid_) return false;
        const auto variable = state_.selectedQualVariable();
        return variable && variable_ == variable->name && answersVersion_ == state_.datasetVersion();
    }();
    if (sameSource && followCodingChanges()) return;

    const std::uint64_t revision = state_.qualCodingRevision();
    // What is listed now, held until the new listing is taken.
    const Rows answersBefore = answers_;
    const Rows filteredBefore = filtered_;
    const bool allBefore = listedAll_;
    const std::vector<std::int64_t>& before = listedRows();
    Listing next = computeRows();
    // Rows still being made are read anew at the next refresh.
    if (next.pending) codingRevision_.reset();
    else codingRevision_ = revision;
    const bool sourceKept = answersVersion_ == versionBefore && variable_ == variableBefore;
    const std::vector<std::int64_t>& nextRows = next.rows();
    const bool same = (next.all && allBefore && next.answers == answersBefore) ||
                      (!next.all && !allBefore && next.filtered == filteredBefore) || nextRows == before;
    if (sourceKept && same) {
        take(std::move(next));
        return;
    }

    // One row more or less: move only that row.
    if (sourceKept && nextRows.size() + 1 == before.size()) {
        std::size_t at = 0;
        while (at < nextRows.size() && nextRows[at] == before[at]) ++at;
        if (std::equal(nextRows.begin() + static_cast<std::ptrdiff_t>(at), nextRows.end(),
                       before.begin() + static_cast<std::ptrdiff_t>(at) + 1)) {
            removeRow(static_cast<int>(at), [&] { take(std::move(next)); });
            return;
        }
    }
    if (sourceKept && nextRows.size() == before.size() + 1) {
        std::size_t at = 0;
        while (at < before.size() && nextRows[at] == before[at]) ++at;
        if (std::equal(before.begin() + static_cast<std::ptrdiff_t>(at), before.end(),
                       nextRows.begin() + static_cast<std::ptrdiff_t>(at) + 1)) {
            insertRow(static_cast<int>(at), [&] { take(std::move(next)); });
            return;
        }
    }
    beginResetModel();
    take(std::move(next));
    held_ = std::min(static_cast<int>(listedRows().size()), kPageRows);
    endResetModel();
}

bool OrraQualResponseListModel::followCodingChanges() {
    if (!codingRevision_) return false;
    const std::uint64_t revision = state_.qualCodingRevision();
    if (revision == *codingRevision_) return true;
    const auto changed = state_.qualCodingChangesSince(*codingRevision_);
    if (!changed) return false;
    codingRevision_ = revision;
    // Under "All" every answer stays listed whatever its codes.
    if (listedAll_) return true;
    const bool wantCoded = filter_ == CodingFilter::coded;
    for (const auto& response : *changed) {
        if (response.variableName != variable_) continue;
        const bool listed =
            std::ranges::binary_search(*answers_, response.rowIndex) && state_.hasApplications(response) == wantCoded;
        // Rows keep row order: the answer goes where its row number puts it.
        const auto at = std::ranges::lower_bound(*filtered_, response.rowIndex);
        const bool shown = at != filtered_->end() && *at == response.rowIndex;
        if (listed == shown) continue;
        const int position = static_cast<int>(at - filtered_->begin());
        if (listed) {
            insertRow(position, [&] {
                auto& rows = filteredForEdit();
                rows.insert(rows.begin() + position, response.rowIndex);
            });
        } else {
            removeRow(position, [&] {
                auto& rows = filteredForEdit();
                rows.erase(rows.begin() + position);
            });
        }
    }
    return true;
}

int OrraQualResponseListModel::rowOf(const OrraQualResponseRef& response) const {
    if (response.variableName != variable_) return -1;
    const auto& rows = listedRows();
    const auto found = std::ranges::lower_bound(rows, response.rowIndex);
    return found != rows.end() && *found == response.rowIndex ? static_cast<int>(found - rows.begin()) : -1;
}

std::optional<OrraQualResponseRef> OrraQualResponseListModel::responseAt(int row) const {
    const auto& rows = listedRows();
    if (row < 0 || row >= static_cast<int>(rows.size())) return std::nullopt;
    return OrraQualResponseRef{rows[static_cast<std::size_t>(row)], variable_};
}

void OrraQualResponseListModel::holdThrough(int row) {
    const int listed = static_cast<int>(listedRows().size());
    if (row < held_ || row >= listed) return;
    // Whole pages, as the view would have fetched them scrolling there.
    const int through = std::min(listed, (row / kPageRows + 1) * kPageRows);
    beginInsertRows({}, held_, through - 1);
    held_ = through;
    endInsertRows();
}

int OrraQualResponseListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : held_; }

bool OrraQualResponseListModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && held_ < static_cast<int>(listedRows().size());
}

void OrraQualResponseListModel::fetchMore(const QModelIndex& parent) {
    if (canFetchMore(parent)) holdThrough(held_);
}

QVariant OrraQualResponseListModel::data(const QModelIndex& index, int role) const {
    const auto response = responseAt(index.row());
    if (!index.isValid() || !response) return {};
    switch (role) {
    case Qt::DisplayRole: return caseText(response->rowIndex);
    case TextRole: return QString::fromStdString(state_.qualResponseText(*response));
    case KeyRole: return QString::fromStdString(response->key());
    default: return {};
    }
}

// ---- delegate ----

QSize OrraQualResponseDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    const QFontMetrics title(kitFont(12, QFont::DemiBold));
    const QFontMetrics body(kitFont(11));
    return {option.rect.width(), kPadY + title.height() + 4 + 2 * body.lineSpacing() + kPadY};
}

void OrraQualResponseDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The list's own palette is see-through (it lies on the sidebar): the
    // window's palette tells the appearance.
    const bool dark = isDarkAppearance(option.widget ? option.widget->window()->palette() : option.palette);
    const QRect row = option.rect;
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    if (selected || option.state.testFlag(QStyle::State_MouseOver)) {
        QPainterPath capsule;
        capsule.addRoundedRect(QRectF(row.adjusted(kInset, 2, -kInset, -2)), 7, 7);
        const QColor fill = selected ? Color::orraStudioIndigo().withAlpha(dark ? 0.34 : 0.14).resolved(dark)
                                     : QColor(dark ? QColor(255, 255, 255, 12) : QColor(0, 0, 0, 10));
        painter->fillPath(capsule, fill);
        // The answer the code chips act on stands out from its neighbours at
        // 3:1 or more, in both appearances and wherever the keyboard is: the
        // soft fill alone differs from the sidebar by little more than 1:1.
        if (selected) paintFocusRing(*painter, QRectF(row.adjusted(kInset, 2, -kInset, -2)), 7, dark);
    }

    const QFont titleFont = kitFont(12, QFont::DemiBold);
    const QFont bodyFont = kitFont(11);
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics bodyMetrics(bodyFont);
    const int left = row.left() + kPadX;
    const int width = row.width() - 2 * kPadX;
    int y = row.top() + kPadY;

    painter->setFont(titleFont);
    painter->setPen(foreground(TextStyle::primary, dark));
    painter->drawText(QRect(left, y, width, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      index.data(Qt::DisplayRole).toString());
    y += titleMetrics.height() + 4;

    // At most two wrapped lines; the second ends in an ellipsis when more follows.
    QString text = index.data(OrraQualResponseListModel::TextRole).toString();
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    painter->setFont(bodyFont);
    painter->setPen(foreground(TextStyle::secondary, dark));
    QTextLayout layout(text, bodyFont);
    QTextOption wrap;
    wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(wrap);
    layout.beginLayout();
    int shown = 0;
    while (shown < 2) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        const int start = line.textStart();
        const int length = line.textLength();
        QString piece = text.mid(start, length);
        piece.replace(QChar::LineSeparator, QLatin1Char(' '));
        if (shown == 1 && start + length < text.size()) {
            piece = bodyMetrics.elidedText(text.mid(start).replace(QChar::LineSeparator, QLatin1Char(' ')),
                                           Qt::ElideRight, width);
        }
        painter->drawText(QRect(left, y, width, bodyMetrics.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter,
                          piece.trimmed());
        y += bodyMetrics.lineSpacing();
        ++shown;
    }
    layout.endLayout();
    painter->restore();
}

} // namespace orra
