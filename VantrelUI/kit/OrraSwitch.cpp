/*
 * Draws a checkable button as a rounded track with a white round knob, followed by the button's
 * text. When the button is checked the knob sits at the right end of the track, and when it is not
 * it sits at the left end. sizeHint and paintEvent both work from trackWidth, trackHeight and gap,
 * with a 2-pixel margin before the track, so a change to one must be matched in the other.
 */
#include "VantrelUI/kit/OrraSwitch.hpp"

#include "VantrelUI/kit/FocusRing.hpp"
#include "VantrelUI/kit/KitText.hpp"
#include "VantrelUI/kit/StudioColor.hpp"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace orra {

OrraSwitch::OrraSwitch(const QString& text, QWidget* parent) : QAbstractButton(parent) {
    setLiteralButtonText(*this, text);
    setCheckable(true);
    setFont(kitFont(13));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusRingShape(*this, 6);
}

void OrraSwitch::setLabel(const QString& text) {
    if (text == this->text()) return;
    setLiteralButtonText(*this, text);
    // The size hint depends on the text width, so the layout must be told that it changed.
    updateGeometry();
    update();
}

QSize OrraSwitch::sizeHint() const {
    const QFontMetrics metrics(font());
    const int textWidth = text().isEmpty() ? 0 : gap + metrics.horizontalAdvance(text());
    // With no text the hint is 2 + 30 + 2 = 34 wide, and the height is the larger of the 22-pixel
    // track area and the font's line height.
    return QSize(2 + trackWidth + textWidth + 2, std::max(trackHeight + 4, metrics.height()));
}

void OrraSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = isDarkAppearance(palette());
    const QRectF track(2, (height() - trackHeight) / 2.0, trackWidth, trackHeight);

    QColor fill = isChecked() ? Color::orraStudioIndigo().resolved(dark)
                              : SystemColor::gray().withAlpha(0.35).resolved(dark);
    if (!isEnabled()) fill.setAlphaF(fill.alphaF() * 0.45f);
    QPainterPath shape;
    shape.addRoundedRect(track, trackHeight / 2.0, trackHeight / 2.0);
    painter.fillPath(shape, fill);

    const qreal knob = trackHeight - 4;
    // The knob is 14 across with a 2-pixel inset. The track spans x 2 to 32, so the knob sits at x
    // 4 when off and at 32 - 2 - 14 = 16 when on.
    const qreal knobX = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    const QRectF knobRect(knobX, track.top() + 2, knob, knob);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 40));
    painter.drawEllipse(knobRect.translated(0, 0.75));
    painter.setBrush(QColor(Qt::white));
    painter.drawEllipse(knobRect);

    if (text().isEmpty()) return;
    QColor ink = foreground(TextStyle::primary, dark);
    if (!isEnabled()) ink = foreground(TextStyle::tertiary, dark);
    painter.setPen(ink);
    painter.setFont(font());
    // The text starts at 32 + 8 = 40, matching the 2 + 30 + 8 that sizeHint reserves before the
    // text.
    const QRect textRect(static_cast<int>(track.right()) + gap, 0, width() - static_cast<int>(track.right()) - gap,
                         height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text());
}

} // namespace orra
