/*
 * Defines the colour tokens and how they resolve. isDarkAppearance classifies a palette by the
 * lightness of its window colour, and StudioColor picks its light or dark variant from that
 * result. Each token is a function-local static built on its first call and shared afterwards.
 * Single-colour tokens rely on the implicit QColor constructor, so both of their variants are
 * equal.
 */
#include "VantrelUI/kit/StudioColor.hpp"

#include <QWidget>

namespace orra {

// Lightness 127 counts as dark, and 128 and above as light.
bool isDarkAppearance(const QPalette& palette) { return palette.color(QPalette::Window).lightness() < 128; }

QColor StudioColor::resolved(const QWidget& widget) const { return resolved(widget.palette()); }

// Scales each variant's own alpha: the light studioLine, black at 0.08, becomes 0.04 at
// withAlpha(0.5).
StudioColor StudioColor::withAlpha(double opacity) const {
    QColor l = light_;
    QColor d = dark_;
    l.setAlphaF(static_cast<float>(l.alphaF() * opacity));
    d.setAlphaF(static_cast<float>(d.alphaF() * opacity));
    return StudioColor(l, d);
}

namespace {

QColor rgb(int r, int g, int b) { return QColor(r, g, b); }

// Unlike withAlpha, this sets the alpha outright and ignores the colour's previous alpha.
QColor withOpacity(QColor colour, double opacity) {
    colour.setAlphaF(static_cast<float>(opacity));
    return colour;
}

} // namespace

const StudioColor& Color::orraStudioIndigo() {
    static const StudioColor token(rgb(89, 84, 246));
    return token;
}
const StudioColor& Color::orraStudioIndigoSoft() {
    static const StudioColor token(rgb(237, 236, 255));
    return token;
}
const StudioColor& Color::vantrelBlue() {
    static const StudioColor token(rgb(10, 111, 232));
    return token;
}
const StudioColor& Color::vantrelBlueSoft() {
    static const StudioColor token(rgb(238, 243, 250));
    return token;
}
const StudioColor& Color::vantrelOrange() {
    static const StudioColor token(rgb(226, 78, 42));
    return token;
}
const StudioColor& Color::studioBackground() {
    // With two arguments, the light variant comes first and the dark second.
    static const StudioColor token(rgb(237, 239, 243), rgb(17, 17, 19));
    return token;
}
const StudioColor& Color::studioSidebar() {
    static const StudioColor token(rgb(224, 228, 235), rgb(27, 27, 29));
    return token;
}
const StudioColor& Color::studioLine() {
    static const StudioColor token(withOpacity(Qt::black, 0.08), withOpacity(Qt::white, 0.12));
    return token;
}
const StudioColor& Color::surface() {
    static const StudioColor token(rgb(255, 255, 255));
    return token;
}

const StudioColor& Color::focusRing() {
    static const StudioColor token(rgb(55, 48, 163));
    return token;
}

const StudioColor& SystemColor::red() {
    static const StudioColor token(rgb(255, 59, 48), rgb(255, 69, 58));
    return token;
}
const StudioColor& SystemColor::orange() {
    static const StudioColor token(rgb(255, 149, 0), rgb(255, 159, 10));
    return token;
}
const StudioColor& SystemColor::green() {
    static const StudioColor token(rgb(52, 199, 89), rgb(48, 209, 88));
    return token;
}
const StudioColor& SystemColor::blue() {
    static const StudioColor token(rgb(0, 122, 255), rgb(10, 132, 255));
    return token;
}
const StudioColor& SystemColor::purple() {
    static const StudioColor token(rgb(175, 82, 222), rgb(191, 90, 242));
    return token;
}
const StudioColor& SystemColor::gray() {
    static const StudioColor token(rgb(142, 142, 147), rgb(152, 152, 157));
    return token;
}

QColor foreground(TextStyle style, bool dark) {
    switch (style) {
    case TextStyle::primary: return dark ? QColor(236, 236, 241) : QColor(29, 29, 31);
    // Secondary and tertiary differ only in alpha, 153 and 77 of 255, which is about 0.6 and 0.3.
    case TextStyle::secondary: return dark ? QColor(235, 235, 245, 153) : QColor(60, 60, 67, 153);
    case TextStyle::tertiary: return dark ? QColor(235, 235, 245, 77) : QColor(60, 60, 67, 77);
    }
    // Reached only for a value outside the enumerators, and it matches primary.
    return dark ? QColor(236, 236, 241) : QColor(29, 29, 31);
}

} // namespace orra
