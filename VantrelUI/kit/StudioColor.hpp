#pragma once

// The named colours of every native screen. A fixed token is one colour in
// both appearances; an appearance token holds a light and a dark variant and
// picks one each time it is drawn, from the palette in effect for the widget
// that draws it (Appearance sets the application's palette, and Qt repaints
// every widget when it changes).

#include <QColor>
#include <QPalette>

class QWidget;

namespace orra {

// True when the palette is a dark appearance: its window colour is darker than
// mid-grey. Every other palette, including one that is neither of the kit's,
// counts as light.
bool isDarkAppearance(const QPalette& palette);

class StudioColor {
public:
    // A fixed colour, the same in both appearances.
    StudioColor(const QColor& both) : light_(both), dark_(both) {} // NOLINT: implicit on purpose
    StudioColor(const QColor& light, const QColor& dark) : light_(light), dark_(dark) {}

    const QColor& light() const { return light_; }
    const QColor& dark() const { return dark_; }
    bool isFixed() const { return light_ == dark_; }

    QColor resolved(bool dark) const { return dark ? dark_ : light_; }
    QColor resolved(const QPalette& palette) const { return resolved(isDarkAppearance(palette)); }
    QColor resolved(const QWidget& widget) const;

    // The same colour at an opacity (both variants), as the tinted fills use.
    StudioColor withAlpha(double opacity) const;

    friend bool operator==(const StudioColor&, const StudioColor&) = default;

private:
    QColor light_;
    QColor dark_;
};

// The tokens. Each is created once, on first use; later calls return the same
// instance.
struct Color {
    static const StudioColor& orraStudioIndigo();
    static const StudioColor& orraStudioIndigoSoft();
    static const StudioColor& vantrelBlue();
    static const StudioColor& vantrelBlueSoft();
    static const StudioColor& vantrelOrange();
    static const StudioColor& studioBackground();
    static const StudioColor& studioSidebar();
    static const StudioColor& studioLine();

    // The plain white of card and tile surfaces, in both appearances.
    static const StudioColor& surface();
    // The keyboard focus ring's outer band (its inner band is the surface's
    // white), the same in both appearances.
    static const StudioColor& focusRing();
};

// The desktop's standard tints that the screens name ("the system orange
// colour"), with the usual light and dark variants.
struct SystemColor {
    static const StudioColor& red();
    static const StudioColor& orange();
    static const StudioColor& green();
    static const StudioColor& blue();
    static const StudioColor& purple();
    static const StudioColor& gray();
};

// Text colours: primary is the default text colour, secondary and tertiary
// the quieter styles, one table per appearance.
enum class TextStyle { primary, secondary, tertiary };
QColor foreground(TextStyle style, bool dark);
inline QColor foreground(TextStyle style, const QPalette& palette) {
    return foreground(style, isDarkAppearance(palette));
}

} // namespace orra
