#include "UiTestSupport.hpp"

#include <QApplication>
#include <QDir>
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
