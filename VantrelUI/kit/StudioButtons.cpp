/*
 * Paints each ButtonStyle by hand on a QPushButton. The constructor sets the font weight, cursor
 * and focus-ring radius for the style. tintColour and textColour resolve colours from the widget's
 * current palette on every call, and padding gives the per-style margins. sizeHint and paintEvent
 * measure the content the same way: the text advance, plus an optional symbol box, plus a gap only
 * when both are present. That way the painted content is centred in exactly the space the hint
 * asked for.
 */
#include "VantrelUI/kit/StudioButtons.hpp"

#include "VantrelUI/icons/SymbolImage.hpp"
#include "VantrelUI/kit/FocusRing.hpp"
#include "VantrelUI/kit/KitText.hpp"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace orra {

namespace {

constexpr int kGap = 6;
constexpr qreal kRadius = 6;

// Multiplies the existing alpha rather than replacing it: scaled by 0.4, an opaque tint ends at
// 0.4 and a half-transparent one at 0.2.
QColor scaled(QColor colour, double opacity) {
    colour.setAlphaF(static_cast<float>(colour.alphaF() * opacity));
    return colour;
}

} // namespace

StudioButton::StudioButton(const QString& text, ButtonStyle style, const std::string& symbol,
                           const std::optional<StudioColor>& tint, QWidget* parent)
    : QPushButton(text, parent), style_(style), symbol_(symbol), tint_(tint) {
    const bool strong = style == ButtonStyle::borderedProminent || style == ButtonStyle::link;
    setFont(kitFont(13, strong ? QFont::DemiBold : QFont::Normal));
    setCursor(style == ButtonStyle::link ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Keeps a focused button from becoming a dialog's default button, which Return would trigger.
    setAutoDefault(false);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusRingShape(*this, style == ButtonStyle::link ? 2 : kRadius);
}

// Precedence is an explicit tint first, then red for destructive, then the indigo accent.
QColor StudioButton::tintColour() const {
    if (tint_) return tint_->resolved(*this);
    if (style_ == ButtonStyle::destructive) return SystemColor::red().resolved(*this);
    return Color::orraStudioIndigo().resolved(*this);
}

QColor StudioButton::textColour() const {
    // Disabled buttons other than prominent take the tertiary text colour. Prominent keeps white,
    // made only slightly translucent below, because it sits on a filled tint.
    if (!isEnabled() && style_ != ButtonStyle::borderedProminent) return foreground(TextStyle::tertiary, palette());
    switch (style_) {
    case ButtonStyle::borderedProminent: return isEnabled() ? QColor(Qt::white) : QColor(255, 255, 255, 200);
    case ButtonStyle::link:
    case ButtonStyle::destructive: return tintColour();
    case ButtonStyle::bordered:
    case ButtonStyle::plain:
    case ButtonStyle::borderless: break;
    }
    return foreground(TextStyle::primary, palette());
}

QMargins StudioButton::padding() const {
    switch (style_) {
    case ButtonStyle::link: return {0, 2, 0, 2};
    case ButtonStyle::plain:
    case ButtonStyle::borderless: return {6, 4, 6, 4};
    case ButtonStyle::bordered:
    case ButtonStyle::destructive:
    case ButtonStyle::borderedProminent: break;
    }
    // The bordered styles: a label 50 pixels wide needs 50 + 13 + 13 = 76 pixels, and the line
    // height plus 12.
    return {13, 6, 13, 6};
}

QSize StudioButton::sizeHint() const {
    const QFontMetrics metrics(font());
    // pixelSize is not positive for a font sized in points, and the symbol box is then sized for
    // 13.
    const int glyph = symbols::boxForFontSize(font().pixelSize() > 0 ? font().pixelSize() : 13);
    int width = metrics.horizontalAdvance(text());
    // The gap is added only when there is both a symbol and text.
    if (!symbol_.empty()) width += glyph + (text().isEmpty() ? 0 : kGap);
    const int height = std::max(metrics.height(), symbol_.empty() ? 0 : glyph);
    const QMargins pad = padding();
    return QSize(width + pad.left() + pad.right(), height + pad.top() + pad.bottom());
}

void StudioButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = isDarkAppearance(palette());
    const bool hovered = isEnabled() && underMouse();
    const bool pressed = isDown();
    // Inset by half a pixel so the 1-pixel outline stroke falls on whole pixels instead of
    // straddling two.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(frame, kRadius, kRadius);

    switch (style_) {
    case ButtonStyle::borderedProminent: {
        QColor fill = tintColour();
        // Disabled takes precedence over pressed and hovered, and the fill fades to 0.4 of its
        // alpha.
        if (!isEnabled()) fill = scaled(fill, 0.4);
        else if (pressed) fill = fill.darker(115);
        else if (hovered) fill = fill.lighter(108);
        painter.fillPath(shape, fill);
        break;
    }
    case ButtonStyle::bordered:
    case ButtonStyle::destructive: {
        QColor face = dark ? QColor(58, 58, 63) : QColor(255, 255, 255);
        if (pressed) face = dark ? face.lighter(130) : QColor(236, 236, 240);
        else if (hovered) face = dark ? face.lighter(115) : QColor(246, 246, 248);
        painter.fillPath(shape, face);
        painter.setPen(QPen(dark ? QColor(255, 255, 255, 36) : QColor(0, 0, 0, 38), 1));
        painter.drawPath(shape);
        break;
    }
    case ButtonStyle::plain:
    case ButtonStyle::borderless:
        // Plain and borderless show no face at rest, only a grey wash on hover (alpha 26) or press
        // (alpha 46).
        if (pressed || hovered) painter.fillPath(shape, QColor(127, 127, 127, pressed ? 46 : 26));
        break;
    case ButtonStyle::link: break;
    }

    const QColor ink = textColour();
    const QMargins pad = padding();
    const QRect content = rect().marginsRemoved(pad);
    const QFontMetrics metrics(font());
    const int glyph = symbols::boxForFontSize(font().pixelSize() > 0 ? font().pixelSize() : 13);
    const int textWidth = metrics.horizontalAdvance(text());
    int used = textWidth + (symbol_.empty() ? 0 : glyph + (text().isEmpty() ? 0 : kGap));
    // Centres the content: with a content area 100 wide and 60 used, drawing starts 20 in. Content
    // wider than the area starts at its left edge.
    int x = content.left() + std::max(0, (content.width() - used) / 2);
    if (!symbol_.empty()) {
        const QPixmap image = symbols::pixmap(symbol_, glyph, QFont::DemiBold, ink, devicePixelRatioF());
        painter.drawPixmap(QPoint(x, content.top() + (content.height() - glyph) / 2), image);
        x += glyph + kGap;
    }
    painter.setPen(ink);
    QFont face = font();
    face.setUnderline(style_ == ButtonStyle::link && hovered);
    painter.setFont(face);
    painter.drawText(QRect(x, content.top(), content.right() - x + 1, content.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     text());
}

} // namespace orra
