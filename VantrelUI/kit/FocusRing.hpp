#pragma once

// The one look of keyboard focus on the kit's painted controls: a 2-point
// indigo outline at 60 % opacity along the control's own shape, the same in
// both appearances (the accent reads on white cards and on the dark page).

#include <QPainterPath>

class QPainter;

namespace orra {

void paintFocusRing(QPainter& painter, const QPainterPath& shape);
// The same along a rounded rectangle.
void paintFocusRing(QPainter& painter, const QRectF& rect, qreal radius);

} // namespace orra
