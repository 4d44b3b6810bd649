#pragma once

// Helpers of the UI tests: find controls by their exact text, switch the
// appearance, sample pixels, and save screenshots into the build folder.
// Waits go through testing/Waiting.hpp (one generous limit, no cost when fast).

#include "VantrelUI/kit/Appearance.hpp"
#include "testing/Waiting.hpp"

#include <QAbstractButton>
#include <QByteArray>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QString>
#include <QWidget>

#include <functional>
#include <string>
#include <ostream>
#include <vector>

class QAccessibleEvent;
class QScrollArea;

namespace orra::uitest {

// The first widget of type T under root whose text is exactly text.
template <typename T>
T* findByText(QWidget* root, const QString& text) {
    for (T* widget : root->findChildren<T*>()) {
        if (widget->text() == text) return widget;
    }
    return nullptr;
}

// What the harness's mains do once the application exists, as the
// application does: the Fusion style, pickers named by their labels for
// screen readers, the keyboard conventions (the focus ring, Return on
// buttons, squeezed controls out of the Tab chain), a fixed font (Inter from
// the fonts-inter package, DejaVu Sans where it is missing) and the kit's
// light appearance.
void prepareApplication();

// The offscreen platform's screens: the primary one (2560 × 1600 at scale 1,
// where every window opens) and, to its right, the screens a window is checked
// against by name: "1366x768@1", "1366x768@1.25", "1366x768@1.5" (a laptop at
// 100, 125 and 150 %) and "1920x1080@1.5". A scale is the desktop's font DPI
// over 96, as X11 desktops set it. The harness's main hands this to Qt.
QByteArray offscreenConfiguration();
// The screen of that name, or nullptr.
QScreen* offscreenScreen(const QString& name);

// Sets the application's appearance for the life of the guard; light again after.
class AppearanceGuard {
public:
    explicit AppearanceGuard(bool dark);
    ~AppearanceGuard();

private:
    Appearance appearance_;
};

// Lays the widget out at the size and processes pending events.
void settle(QWidget& widget, QSize size);
// Shows the window at the size, activates it and waits until it is the
// active window; false when it never becomes so.
[[nodiscard]] bool showActive(QWidget& window, QSize size);
// Turns the mouse wheel by `notches` (positive: away from the user, which
// scrolls up) with the pointer at `at` in the widget, as the window system
// hands a real wheel to the window: the widget under the pointer gets it
// first, and a widget that does not take it passes it on to its parents. The
// widget's window must be shown. Returns once every widget has seen it.
void turnWheel(QWidget& widget, QPoint at, int notches);
// The controls under root a wheel turn may pass over, in the order root
// holds them, those its window shows: pickers, spin boxes, sliders (not
// scroll bars) and text areas that take typing.
std::vector<QWidget*> wheelControls(QWidget& root);
// What such a control shows: its choice (index and text), value or text.
QString shownValue(QWidget* control);
// The page the widget is on: the nearest scroll area whose page holds it.
QScrollArea* pageAround(QWidget* widget);
// The widget's class as C++ names it ("orra::StudioButton"), for failure messages.
std::string typeName(const QWidget& widget);
// The widget drawn into an image at scale 1, and saved as <name>.png in
// screenshots/ beside the test binary.
QImage grabAndSave(QWidget& widget, const QString& name);
// The colour of a pixel of a grab, in the widget's coordinates.
QColor pixel(const QImage& image, QPoint at);
// True when the colours differ by at most tolerance in each channel.
bool near(const QColor& actual, const QColor& expected, int tolerance = 2);
// A colour drawn over another at an opacity, as the screen shows it.
QColor over(const QColor& top, const QColor& bottom);
// The contrast ratio of two colours by their relative luminance (WCAG 2):
// 1 for the same colour, 21 for black on white.
double contrast(const QColor& a, const QColor& b);

// What keyboard focus shows around a control, from two grabs of the same
// area with the control unfocused and focused, and the control's rectangle
// in them. The indicator is the pixels whose focused colour stands at least
// 3:1 against their unfocused one.
struct FocusLook {
    int strongPixels = 0;         // pixels at least 3:1 against their unfocused colour
    int perimeter = 0;            // the length of the control's outline
    int sidesShown = 0;           // sides of the control along which such pixels run (0 to 4)
    std::string sidesMissing;     // those along which they do not: "top", "right", "bottom", "left"
    double againstSurroundings = 0; // their contrast against the unchanged pixels just outside and inside them (median)
    // As much indicator as a 1-pixel line all round, on every side, at least 3:1 against what surrounds it.
    bool isVisible() const { return strongPixels >= perimeter && sidesShown == 4 && againstSurroundings >= 3; }
};
FocusLook measureFocus(const QImage& unfocused, const QImage& focused, const QRect& control);
// The part of the widget that its ancestors leave in view, in the top widget's coordinates.
QRect shownRect(const QWidget& widget, const QWidget& top);
// Presses Tab from the window's first Tab stop until the focus comes back
// round, calling atStop at each widget the focus stops at for the first time
// (with the focus on it, scrolled into view) and returning them in order. A
// widget that keeps the focus through Tab ends the walk and is named in trap.
// pressTab presses Tab on the focused widget and returns once the key has
// reached it (by default at once: QTest's key click and the events it posts).
std::vector<QWidget*> tabWalk(QWidget& window, const std::function<void(QWidget*)>& atStop = {}, QString* trap = nullptr,
                              int limit = 400, const std::function<void(QWidget*)>& pressTab = {});

// What a screen reader is told while the recorder lives: the platform's
// accessibility is switched on (the offscreen platform keeps it off, and Qt
// sends no accessibility event then), and the node of every Focus event is
// kept as the event resolves it. Off again after.
class FocusEvents {
public:
    struct Node {
        QString name;
        QString description;
        QObject* object = nullptr; // the widget behind the node
    };
    FocusEvents();
    ~FocusEvents();
    FocusEvents(const FocusEvents&) = delete;
    FocusEvents& operator=(const FocusEvents&) = delete;
    const std::vector<Node>& nodes() const { return nodes_; }
    void clear() { nodes_.clear(); }

private:
    static void record(QAccessibleEvent* event);
    std::vector<Node> nodes_;
};

} // namespace orra::uitest

// Failures print Qt text as text, not as a list of UTF-16 code units.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
