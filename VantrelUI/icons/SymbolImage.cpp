/*
 * Finds bundled SVG symbols under :/orra/symbols/ and draws them into pixmaps. The SVG text is
 * edited first: its stroke width follows the font weight and currentColor becomes the requested
 * colour. It is then rendered at device resolution. Every entry point that touches the resource
 * registers it first, and only once. Drawn pixmaps go into a static cache keyed by path, size,
 * weight, colour with alpha, and pixel ratio.
 */
#include "VantrelUI/icons/SymbolImage.hpp"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

// Outside any namespace, as Qt's resource macro requires.
static void initSymbolResources() { Q_INIT_RESOURCE(orra_symbols); }

namespace orra::symbols {

namespace {

const QString kPrefix = QStringLiteral(":/orra/symbols/");

void ensureResources() {
    // A function-local static runs the registration on the first call only.
    static const bool once = (initSymbolResources(), true);
    (void)once;
}

QString nameText(std::string_view name) {
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

// The icon set draws with a stroke of 2 on a 24 grid; heavier weights thicken it.
QByteArray strokeWidthFor(QFont::Weight weight) {
    // Light and lighter give 1.5, Normal and Medium 2, DemiBold 2.25, and Bold and heavier 2.5.
    if (weight <= QFont::Light) return "1.5";
    if (weight < QFont::DemiBold) return "2";
    if (weight < QFont::Bold) return "2.25";
    return "2.5";
}

} // namespace

QString resourcePath(std::string_view name) {
    ensureResources();
    // Names are plain dotted words; anything else cannot name a resource file.
    if (name.empty() || name.find('/') != std::string_view::npos) return {};
    const QString path = kPrefix + nameText(name) + QStringLiteral(".svg");
    return QFile::exists(path) ? path : QString();
}

bool contains(std::string_view name) { return !resourcePath(name).isEmpty(); }

std::vector<std::string> allNames() {
    ensureResources();
    std::vector<std::string> names;
    const QStringList files = QDir(kPrefix).entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name);
    // chopped(4) drops the ".svg" suffix, leaving the symbol name.
    for (const QString& file : files) names.push_back(file.chopped(4).toStdString());
    // Sorts by std::string byte order, whatever order the directory listing used.
    std::sort(names.begin(), names.end());
    return names;
}

// For example, 13 px text gives 13 * 1.2 = 15.6, which rounds to a 16 px box.
int boxForFontSize(int fontPixelSize) { return static_cast<int>(std::lround(fontPixelSize * 1.2)); }

QPixmap pixmap(std::string_view name, int pixelSize, QFont::Weight weight, const QColor& colour, qreal devicePixelRatio) {
    if (pixelSize < 1) return {};
    const QString path = resourcePath(name);
    if (path.isEmpty()) return {};

    const QString key = path + QLatin1Char('|') + QString::number(pixelSize) + QLatin1Char('|') +
                        QString::number(static_cast<int>(weight)) + QLatin1Char('|') +
                        QString::number(colour.rgba(), 16) + QLatin1Char('|') + QString::number(devicePixelRatio);
    // Static and shared by every call; entries are never removed.
    static QHash<QString, QPixmap> cache;
    if (auto it = cache.constFind(key); it != cache.constEnd()) return *it;

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QByteArray svg = file.readAll();
    // Only the exact attribute text stroke-width="2" is rewritten; other widths stay as drawn.
    svg.replace("stroke-width=\"2\"", "stroke-width=\"" + strokeWidthFor(weight) + "\"");
    // The hex name carries no alpha; the alpha is applied as painter opacity below.
    svg.replace("currentColor", colour.name(QColor::HexRgb).toLatin1());

    QSvgRenderer renderer(svg);
    if (!renderer.isValid()) return {};
    // For example, 16 logical pixels at a ratio of 1.5 give a 24-pixel image; max keeps it at
    // least 1 pixel.
    const int device = std::max(1, static_cast<int>(std::lround(pixelSize * devicePixelRatio)));
    QPixmap image(device, device);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(colour.alphaF());
        renderer.render(&painter, QRectF(0, 0, device, device));
    }
    // Lets the pixmap draw at pixelSize logical pixels on a high-density screen.
    image.setDevicePixelRatio(devicePixelRatio);
    cache.insert(key, image);
    return image;
}

} // namespace orra::symbols
