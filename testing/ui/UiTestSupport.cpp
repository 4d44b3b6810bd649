#include "UiTestSupport.hpp"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLayout>

#include <cmath>
#include <cstdlib>

namespace orra::uitest {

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

} // namespace orra::uitest
