#pragma once

// Symbol names as the screens write them ("square.and.arrow.down") mapped to
// the bundled icon set. VantrelUI/icons/symbols.txt is the one mapping; the
// build packs exactly the icons it names into the kit's Qt resource. An
// unmapped name draws nothing.

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QString>

#include <string>
#include <string_view>
#include <vector>

namespace orra::symbols {

// The resource path of the symbol's icon; empty when the name is not mapped.
QString resourcePath(std::string_view name);
bool contains(std::string_view name);
// Every mapped name, sorted.
std::vector<std::string> allNames();

// The symbol drawn in a square of pixelSize logical pixels, in one colour
// (its alpha included), with a stroke that follows the font weight. A null
// pixmap for an unmapped name or a size below 1. Main thread only (the
// drawn images are cached).
QPixmap pixmap(std::string_view name, int pixelSize, QFont::Weight weight, const QColor& colour,
               qreal devicePixelRatio = 1.0);

// The square a symbol takes beside text of the given pixel size.
int boxForFontSize(int fontPixelSize);

} // namespace orra::symbols
