/*
 * Tests the symbol resource set. The tests check that its names match the mapping file in the
 * source tree, and that every entry is a valid SVG which renders tinted. They also check that the
 * names the screens use exist, that unknown names or zero size give a null pixmap, and that weight
 * changes stroke thickness. inkedPixels is the shared measure: it counts the opaque pixels of a
 * rendered pixmap and reports whether all of them match a colour.
 */
#include "VantrelUI/icons/SymbolImage.hpp"

#include "project-model/field/OrraFieldScreen.hpp"
#include "testing/TestData.hpp"

#include <gtest/gtest.h>

#include <QFile>
#include <QSvgRenderer>

#include <fstream>
#include <sstream>

namespace orra {
namespace symbol_tests {

namespace {

// The alpha-weighted share of pixels of the drawn symbol in the colour asked for.
int inkedPixels(const QPixmap& pixmap, const QColor& colour, bool* allInColour) {
    // Converted to ARGB32 so pixelColor reads every pixmap in one format. Pixels under alpha 128
    // are skipped, so soft antialiased edges neither count nor break the colour check; each
    // remaining pixel must match every channel within 3. The result is a plain count. A pixmap
    // with no such pixel returns 0 with allInColour left true.
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    int inked = 0;
    *allInColour = true;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() < 128) continue;
            ++inked;
            if (std::abs(c.red() - colour.red()) > 3 || std::abs(c.green() - colour.green()) > 3 ||
                std::abs(c.blue() - colour.blue()) > 3) {
                *allInColour = false;
            }
        }
    }
    return inked;
}

TEST(Symbols, EveryMappedNameDrawsAnIcon) {
    // The mapping file is the one the build packed; read it independently.
    std::ifstream map(orra::testing::sourceRoot() / "VantrelUI" / "icons" / "symbols.txt");
    ASSERT_TRUE(map.good());
    std::vector<std::string> mapped;
    for (std::string line; std::getline(map, line);) {
        // Blank lines and lines starting with # are skipped. Only the first whitespace-separated
        // word of a line is the name, so anything after it is ignored.
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string name;
        words >> name;
        if (!name.empty()) mapped.push_back(name);
    }
    ASSERT_FALSE(mapped.empty());
    // Sorted before the vector comparison, so the test expects allNames in sorted order.
    std::sort(mapped.begin(), mapped.end());
    EXPECT_EQ(symbols::allNames(), mapped) << "the resource holds exactly the mapped names";

    const QColor indigo(89, 84, 246);
    for (const std::string& name : mapped) {
        // Each failure reports the symbol name. An ASSERT inside the loop ends the whole test at
        // the first broken symbol.
        SCOPED_TRACE(name);
        QFile file(symbols::resourcePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(QSvgRenderer(file.readAll()).isValid());
        bool inColour = false;
        const QPixmap image = symbols::pixmap(name, 24, QFont::DemiBold, indigo);
        ASSERT_FALSE(image.isNull());
        // More than 10 opaque pixels at 24 pixels and DemiBold weight, all in indigo.
        EXPECT_GT(inkedPixels(image, indigo, &inColour), 10);
        EXPECT_TRUE(inColour) << "tinted in the colour asked for";
    }
}

TEST(Symbols, TheNamesTheScreensPassAreMapped) {
    // Names the native screens, their tiles, pills and buttons pass.
    const char* used[] = {
        "house", "plus.rectangle", "folder", "square.and.arrow.down", "circle.grid.cross", "ipad",
        "mappin.and.ellipse", "chart.bar.fill", "text.bubble", "arrow.triangle.merge", "tablecells.badge.ellipsis",
        "square.grid.3x3", "doc.badge.arrow.down", "doc.text", "magnifyingglass", "waveform.path.ecg",
        "exclamationmark.triangle.fill", "sidebar.right", "checkmark", "chevron.left", "chevron.right", "sum",
        "person.3", "arrow.triangle.2.circlepath", "tablecells", "arrow.right", "number", "align.horizontal.center",
        "plus.forwardslash.minus", "arrow.down", "arrow.up", "questionmark.square", "waveform.path", "function",
        "percent", "chart.bar", "person.2", "checkmark.seal", "list.bullet", "link", "quote.opening", "info.circle",
        "exclamationmark.triangle", "arrow.forward.circle", "chart.line.uptrend.xyaxis", "text.quote",
        "checkmark.shield", "arrow.triangle.branch", "sparkles", "book", "quote.bubble", "highlighter", "plus",
        "lightbulb", "trash", "checkmark.circle.fill", "rectangle.split.2x1", "doc.richtext", "rectangle.grid.2x2",
        "plus.square",
    };
    for (const char* name : used) EXPECT_TRUE(symbols::contains(name)) << name;
    // Beyond the fixed list, every field screen's symbol must also resolve.
    for (OrraFieldScreen screen : vantrel::allCases<OrraFieldScreen>()) {
        EXPECT_TRUE(symbols::contains(symbolName(screen))) << symbolName(screen);
    }
}

TEST(Symbols, UnknownNamesDrawNothing) {
    // Covers the empty name, a missing name, path-like names, a trailing slash and a name
    // differing only in case.
    for (std::string_view name : {"", "no.such.symbol", "../LICENSE", "LICENSE", "house/", "House"}) {
        SCOPED_TRACE(std::string(name));
        EXPECT_FALSE(symbols::contains(name));
        EXPECT_TRUE(symbols::pixmap(name, 16, QFont::Normal, Qt::black).isNull());
    }
    // A known name still yields a null pixmap at size 0.
    EXPECT_TRUE(symbols::pixmap("house", 0, QFont::Normal, Qt::black).isNull());
}

TEST(Symbols, HeavierWeightsDrawThickerStrokes) {
    bool inColour = false;
    // Same symbol, size and colour; only the weight differs, and the colour result is ignored.
    const int light = inkedPixels(symbols::pixmap("house", 48, QFont::Light, Qt::black), Qt::black, &inColour);
    const int bold = inkedPixels(symbols::pixmap("house", 48, QFont::Bold, Qt::black), Qt::black, &inColour);
    EXPECT_GT(bold, light);
}

} // namespace
}  // namespace symbol_tests
} // namespace orra
