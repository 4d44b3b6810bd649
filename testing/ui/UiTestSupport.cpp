#include "UiTestSupport.hpp"

#include "VantrelUI/kit/ComboBoxAccessibility.hpp"
#include "VantrelUI/kit/KeyboardAccess.hpp"
#include "VantrelUI/kit/ViewportAccessibility.hpp"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLayout>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleFactory>
#include <QTest>
#include <QThreadPool>
#include <QWindow>

// The switch of the platform's accessibility has no public form.
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <qpa/qwindowsysteminterface.h>

#include <gtest/gtest.h>

#include <cxxabi.h>

#include <algorithm>

#include <cmath>
#include <cstdlib>
#include <typeinfo>

namespace orra::uitest {

void prepareApplication() {
    // The toolkit splits large fills and image conversions over the shared
    // pool and waits for the pieces; one pool thread draws the same pixels
    // without waking a thread per piece, which cost the UI tests a third of
    // their CPU time.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    installComboBoxAccessibility();
    installViewportAccessibility();
    installKeyboardAccess();
    QFont font(QFontDatabase::hasFamily(QStringLiteral("Inter")) ? QStringLiteral("Inter") : QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    font.setHintingPreference(QFont::PreferNoHinting);
    QApplication::setFont(font);
    Appearance([] { return false; }).apply(AppearanceSetting::light);
}

AppearanceGuard::AppearanceGuard(bool dark) : appearance_([] { return false; }) {
    appearance_.apply(dark ? AppearanceSetting::dark : AppearanceSetting::light);
    QApplication::processEvents();
}

AppearanceGuard::~AppearanceGuard() {
    appearance_.apply(AppearanceSetting::light);
    QApplication::processEvents();
}

QByteArray offscreenConfiguration() {
    struct Screen {
        const char* name;
        int width;
        int height;
        int dpi;
    };
    const Screen screens[] = {{"primary", 2560, 1600, 96},
                              {"1366x768@1", 1366, 768, 96},
                              {"1366x768@1.25", 1366, 768, 120},
                              {"1366x768@1.5", 1366, 768, 144},
                              {"1920x1080@1.5", 1920, 1080, 144}};
    QJsonArray list;
    int x = 0;
    for (const Screen& screen : screens) {
        list.append(QJsonObject{{"name", screen.name},
                                {"x", x},
                                {"y", 0},
                                {"width", screen.width},
                                {"height", screen.height},
                                {"logicalDpi", screen.dpi},
                                {"logicalBaseDpi", 96},
                                {"dpr", 1.0}});
        x += screen.width;
    }
    return QJsonDocument(QJsonObject{{"screens", list}}).toJson(QJsonDocument::Compact);
}

QScreen* offscreenScreen(const QString& name) {
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->name() == name) return screen;
    }
    return nullptr;
}

void settle(QWidget& widget, QSize size) {
    widget.resize(size);
    if (widget.layout()) widget.layout()->activate();
    widget.show();
    QApplication::processEvents();
    if (widget.layout()) widget.layout()->activate();
    QApplication::processEvents();
}

bool showActive(QWidget& window, QSize size) {
    window.resize(size);
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window, orra::testing::kWaitLimitMilliseconds);
}

void turnWheel(QWidget& widget, QPoint at, int notches) {
    // One notch is 120 eighths of a degree. An event sent to the widget
    // directly would not be passed on to its parents: only one from the
    // window system is.
    QWindow* window = widget.window()->windowHandle();
    if (!window || !window->isVisible()) {
        ADD_FAILURE() << "the wheel turned over a window not shown";
        return;
    }
    const QPoint global = widget.mapToGlobal(at);
    QWindowSystemInterface::handleWheelEvent(window, window->mapFromGlobal(global), global, QPoint(),
                                             QPoint(0, 120 * notches));
    QWindowSystemInterface::flushWindowSystemEvents();
    QApplication::processEvents();
}

std::vector<QWidget*> wheelControls(QWidget& root) {
    std::vector<QWidget*> found;
    for (auto* widget : root.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(root.window())) continue;
        const auto* area = qobject_cast<QPlainTextEdit*>(widget);
        if (qobject_cast<QComboBox*>(widget) || qobject_cast<QAbstractSpinBox*>(widget) ||
            (qobject_cast<QAbstractSlider*>(widget) && !qobject_cast<QScrollBar*>(widget)) || (area && !area->isReadOnly()))
            found.push_back(widget);
    }
    return found;
}

QString shownValue(QWidget* control) {
    if (auto* picker = qobject_cast<QComboBox*>(control))
        return QString::number(picker->currentIndex()) + QLatin1Char(' ') + picker->currentText();
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(control)) return spin->text();
    if (auto* slider = qobject_cast<QAbstractSlider*>(control)) return QString::number(slider->value());
    if (auto* area = qobject_cast<QPlainTextEdit*>(control)) return area->toPlainText();
    return {};
}

QScrollArea* pageAround(QWidget* widget) {
    for (QWidget* up = widget->parentWidget(); up; up = up->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(up); area && area->widget() && area->widget()->isAncestorOf(widget))
            return area;
    return nullptr;
}

std::string typeName(const QWidget& widget) {
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(widget).name(), nullptr, nullptr, &status);
    std::string result = status == 0 && name ? name : typeid(widget).name();
    std::free(name);
    return result;
}

QImage grabAndSave(QWidget& widget, const QString& name) {
    QImage image = widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    return image;
}

QColor pixel(const QImage& image, QPoint at) { return image.pixelColor(at); }

bool near(const QColor& actual, const QColor& expected, int tolerance) {
    return std::abs(actual.red() - expected.red()) <= tolerance &&
           std::abs(actual.green() - expected.green()) <= tolerance &&
           std::abs(actual.blue() - expected.blue()) <= tolerance;
}

QColor over(const QColor& top, const QColor& bottom) {
    const double a = top.alphaF();
    auto mix = [a](int t, int b) { return static_cast<int>(std::lround(t * a + b * (1 - a))); };
    return QColor(mix(top.red(), bottom.red()), mix(top.green(), bottom.green()), mix(top.blue(), bottom.blue()));
}

namespace {

double luminance(const QColor& colour) {
    auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

bool unchanged(const QColor& a, const QColor& b) { return near(a, b, 8); }

} // namespace

double contrast(const QColor& a, const QColor& b) {
    const double x = luminance(a);
    const double y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

FocusLook measureFocus(const QImage& unfocused, const QImage& focused, const QRect& control) {
    FocusLook look;
    const QRect area = unfocused.rect() & focused.rect();
    look.perimeter = 2 * (control.width() + control.height());
    std::vector<double> surroundings;
    // Along each side, the positions where an indicator pixel lies within 4 pixels of it.
    std::vector<bool> top(control.width()), bottom(control.width()), left(control.height()), right(control.height());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor now = focused.pixelColor(x, y);
            if (contrast(now, unfocused.pixelColor(x, y)) < 3) continue;
            ++look.strongPixels;
            const int along = x - control.left();
            const int down = y - control.top();
            if (along >= 0 && along < control.width()) {
                if (std::abs(y - control.top()) <= 4) top[static_cast<std::size_t>(along)] = true;
                if (std::abs(y - control.bottom()) <= 4) bottom[static_cast<std::size_t>(along)] = true;
            }
            if (down >= 0 && down < control.height()) {
                if (std::abs(x - control.left()) <= 4) left[static_cast<std::size_t>(down)] = true;
                if (std::abs(x - control.right()) <= 4) right[static_cast<std::size_t>(down)] = true;
            }
            // The best contrast against the unchanged pixels next to it, outside or inside.
            double best = 0;
            for (int dy = -2; dy <= 2; ++dy) {
                for (int dx = -2; dx <= 2; ++dx) {
                    const QPoint at(x + dx, y + dy);
                    if (!area.contains(at) || !unchanged(focused.pixelColor(at), unfocused.pixelColor(at))) continue;
                    best = std::max(best, contrast(now, focused.pixelColor(at)));
                }
            }
            if (best > 0) surroundings.push_back(best);
        }
    }
    auto half = [](const std::vector<bool>& marks) {
        return 2 * std::count(marks.begin(), marks.end(), true) >= static_cast<std::ptrdiff_t>(marks.size());
    };
    const std::pair<const char*, const std::vector<bool>*> sides[] = {
        {"top", &top}, {"right", &right}, {"bottom", &bottom}, {"left", &left}};
    for (const auto& [name, marks] : sides) {
        if (half(*marks)) ++look.sidesShown;
        else look.sidesMissing += std::string(look.sidesMissing.empty() ? "" : " ") + name;
    }
    if (!surroundings.empty()) {
        std::nth_element(surroundings.begin(), surroundings.begin() + surroundings.size() / 2, surroundings.end());
        look.againstSurroundings = surroundings[surroundings.size() / 2];
    }
    return look;
}

QRect shownRect(const QWidget& widget, const QWidget& top) {
    QRect shown(widget.mapTo(&top, QPoint(0, 0)), widget.size());
    for (const QWidget* holder = widget.parentWidget(); holder; holder = holder->parentWidget()) {
        shown &= QRect(holder->mapTo(&top, QPoint(0, 0)), holder->size());
        if (holder == &top) break;
    }
    return shown;
}

std::vector<QWidget*> tabWalk(QWidget& window, const std::function<void(QWidget*)>& atStop, QString* trap, int limit,
                              const std::function<void(QWidget*)>& pressTab) {
    const auto press = [&](QWidget* target) {
        if (pressTab) return pressTab(target);
        QTest::keyClick(target, Qt::Key_Tab);
        QApplication::processEvents();
    };
    std::vector<QWidget*> stops;
    QWidget* start = QApplication::focusWidget();
    press(start ? start : &window);
    QWidget* last = nullptr;
    int stayed = 0;
    for (int presses = 0; presses < limit; ++presses) {
        QWidget* now = QApplication::focusWidget();
        if (!now) break;
        if (now == last) {
            if (++stayed >= 3) {
                if (trap) *trap = QString::fromUtf8(now->metaObject()->className()) + QLatin1Char(' ') + now->objectName();
                break;
            }
        } else {
            stayed = 0;
            if (!stops.empty() && now == stops.front()) break;
            if (std::find(stops.begin(), stops.end(), now) == stops.end()) {
                stops.push_back(now);
                if (atStop) atStop(now);
                now = QApplication::focusWidget();
                if (!now) break;
            }
        }
        last = now;
        press(now);
    }
    return stops;
}

namespace {
FocusEvents* activeRecorder = nullptr;
} // namespace

FocusEvents::FocusEvents() {
    activeRecorder = this;
    QAccessible::installUpdateHandler(&FocusEvents::record);
    QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(true);
}

FocusEvents::~FocusEvents() {
    QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(false);
    QAccessible::installUpdateHandler(nullptr);
    activeRecorder = nullptr;
}

void FocusEvents::record(QAccessibleEvent* event) {
    if (!activeRecorder || event->type() != QAccessible::Focus) return;
    QAccessibleInterface* node = event->accessibleInterface();
    if (!node) return;
    activeRecorder->nodes_.push_back({node->text(QAccessible::Name), node->text(QAccessible::Description), node->object()});
}

} // namespace orra::uitest
