#include "OrraStudio/app/shell/OrraPipelineResizeHandle.hpp"

#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace orra {

int OrraPipelineResizeHandle::draggedWidth(int start, int translation, int lo, int hi, bool trailing) {
    const int raw = trailing ? start - translation : start + translation;
    return std::min(std::max(raw, lo), hi);
}

OrraPipelineResizeHandle::OrraPipelineResizeHandle(std::function<int()> width, std::function<void(int)> setWidth,
                                                   int lo, int hi, bool trailing, QWidget* parent)
    : QWidget(parent), width_(std::move(width)), setWidth_(std::move(setWidth)), lo_(lo), hi_(hi),
      trailing_(trailing) {
    // Transparent: the divider under it draws the hairline.
    setFixedWidth(kStripWidth);
    // Qt keeps the cursor per widget, which pairs the push on entry with the pop on exit.
    setCursor(Qt::SizeHorCursor);
    setAttribute(Qt::WA_Hover);
}

void OrraPipelineResizeHandle::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    press_ = event->globalPosition();
    dragging_ = false;
    event->accept();
}

void OrraPipelineResizeHandle::mouseMoveEvent(QMouseEvent* event) {
    if (!press_) return QWidget::mouseMoveEvent(event);
    const QPointF travel = event->globalPosition() - *press_;
    if (!dragging_) {
        // The gesture starts once the pointer is 10 points from the press, in any direction.
        if (std::hypot(travel.x(), travel.y()) < kMinimumDragDistance) return;
        dragging_ = true;
    }
    const int translation = qRound(travel.x());
    if (!dragStart_) dragStart_ = width_();
    setWidth_(draggedWidth(*dragStart_, translation, lo_, hi_, trailing_));
    event->accept();
}

void OrraPipelineResizeHandle::mouseReleaseEvent(QMouseEvent* event) {
    press_.reset();
    dragging_ = false;
    dragStart_.reset();
    event->accept();
}

} // namespace orra
