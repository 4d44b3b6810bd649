#include "VantrelUI/kit/FocusRing.hpp"

#include "VantrelUI/kit/StudioColor.hpp"

#include <QPainter>

namespace orra {

void paintFocusRing(QPainter& painter, const QPainterPath& shape) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Color::orraStudioIndigo().withAlpha(0.6).light(), 2));
    painter.drawPath(shape);
    painter.restore();
}

void paintFocusRing(QPainter& painter, const QRectF& rect, qreal radius) {
    QPainterPath shape;
    shape.addRoundedRect(rect, radius, radius);
    paintFocusRing(painter, shape);
}

} // namespace orra
