#include "OrraStudio/app/qual/FlowLayout.hpp"

#include <QWidget>

#include <algorithm>

namespace orra {

FlowLayout::FlowLayout(int spacing, QWidget* parent) : QLayout(parent), spacing_(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

QSize FlowLayout::measure(const std::vector<QSize>& sizes, std::optional<int> width, int spacing) {
    const int available = width.value_or(kDefaultWidth);
    int x = 0;
    int y = 0;
    int rowHeight = 0;
    for (const QSize& size : sizes) {
        if (x > 0 && x + size.width() > available) {
            y += rowHeight + spacing;
            rowHeight = std::max(size.height(), 0);
            x = 0;
        } else {
            rowHeight = std::max(rowHeight, size.height());
        }
        x += size.width() + spacing;
    }
    return {available, y + rowHeight};
}

std::vector<QRect> FlowLayout::place(const std::vector<QSize>& sizes, const QRect& bounds, int spacing) {
    std::vector<QRect> placed;
    placed.reserve(sizes.size());
    // Right edges compare as left + width, not QRect's inclusive right().
    const int maxX = bounds.x() + bounds.width();
    int x = bounds.x();
    int y = bounds.y();
    int rowHeight = 0;
    for (const QSize& size : sizes) {
        if (x + size.width() > maxX && x > bounds.x()) {
            x = bounds.x();
            y += rowHeight + spacing;
            rowHeight = 0;
        }
        placed.emplace_back(QPoint(x, y), size);
        rowHeight = std::max(rowHeight, size.height());
        x += size.width() + spacing;
    }
    return placed;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }

int FlowLayout::count() const { return static_cast<int>(items_.size()); }

QLayoutItem* FlowLayout::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= items_.size()) return nullptr;
    QLayoutItem* item = items_.takeAt(index);
    invalidate();
    return item;
}

void FlowLayout::moveWidget(QWidget* widget, int index) {
    const int from = indexOf(widget);
    if (from < 0 || from == index || index < 0 || index >= items_.size()) return;
    items_.move(from, index);
    invalidate();
}

std::vector<QSize> FlowLayout::idealSizes() const {
    std::vector<QSize> sizes;
    sizes.reserve(static_cast<std::size_t>(items_.size()));
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) continue; // hidden widgets take no place
        sizes.push_back(item->sizeHint());
    }
    return sizes;
}

int FlowLayout::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    return measure(idealSizes(), width - m.left() - m.right(), spacing_).height() + m.top() + m.bottom();
}

QSize FlowLayout::sizeHint() const {
    const QMargins m = contentsMargins();
    const QSize inner = measure(idealSizes(), std::nullopt, spacing_);
    return inner.grownBy(m);
}

QSize FlowLayout::minimumSize() const {
    // Small on purpose: the layout takes the width it is given, and an item
    // wider than that overflows instead of widening the card.
    const QMargins m = contentsMargins();
    return {m.left() + m.right(), m.top() + m.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const QRect bounds = contentsRect();
    std::vector<QLayoutItem*> shown;
    for (QLayoutItem* item : items_) {
        if (!item->isEmpty()) shown.push_back(item);
    }
    const auto rects = place(idealSizes(), bounds, spacing_);
    for (std::size_t i = 0; i < shown.size(); ++i) shown[i]->setGeometry(rects[i]);
}

} // namespace orra
