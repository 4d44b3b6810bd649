/*
 * Assembles the shared shapes from KitLabel and SymbolView children in box layouts, keeping
 * pointers to the labels so callers can change their text later. Only SymbolBadge and MetricTile
 * paint anything themselves. MetricTile places its contents on a child widget given
 * Appearance::surfacePalette, while painting its own white rounded shape. markPageTitle and
 * isPageTitle share a dynamic property on the label. EmptyStateView reparents the caller's actions
 * widget, so that widget is destroyed with the view.
 */
#include "VantrelUI/kit/StudioComponents.hpp"

#include "VantrelUI/icons/SymbolImage.hpp"
#include "VantrelUI/kit/Appearance.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace orra {

namespace {

// The square badge behind a tile's symbol: the accent at 0.12 on a rounded square.
class SymbolBadge : public QWidget {
public:
    SymbolBadge(const std::string& symbol, const StudioColor& accent, QWidget* parent)
        : QWidget(parent), accent_(accent) {
        // The badge is a fixed 30-pixel square, and the SymbolView is placed at its origin on top
        // of the painted square.
        setFixedSize(30, 30);
        const int glyph = symbols::boxForFontSize(15);
        auto* view = new SymbolView(symbol, 30, glyph, QFont::DemiBold, accent, this);
        view->move(0, 0);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath square;
        square.addRoundedRect(QRectF(rect()), 7, 7);
        // Resolved on each paint so the tint follows the appearance. withAlpha multiplies, so an
        // accent already at 0.5 alpha ends at 0.06.
        painter.fillPath(square, accent_.withAlpha(0.12).resolved(*this));
    }

private:
    StudioColor accent_;
};

// Symbol and text side by side, both in the tint: the standard label.
QWidget* symbolLabel(const std::string& symbol, const QString& text, int pixelSize, const StudioColor& tint,
                     KitLabel** labelOut, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(7);
    const int glyph = symbols::boxForFontSize(pixelSize);
    // Top-aligned so the symbol stays beside the first line when the label is taller than the
    // symbol.
    layout->addWidget(new SymbolView(symbol, glyph, glyph, QFont::DemiBold, tint, row), 0, Qt::AlignTop);
    auto* label = new KitLabel(text, kitFont(pixelSize, QFont::DemiBold), tint, row);
    layout->addWidget(label, 1);
    *labelOut = label;
    return row;
}

} // namespace

namespace {
const char* const kPageTitle = "orraPageTitle";
} // namespace

void markPageTitle(QLabel& title) { title.setProperty(kPageTitle, true); }

// A widget that was never marked has no such property, which converts to false.
bool isPageTitle(const QWidget& widget) { return widget.property(kPageTitle).toBool(); }

WorkspaceHeader::WorkspaceHeader(const QString& eyebrow, const QString& title, const QString& subtitle, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    // Only the initial text is upper-cased; text set later through eyebrowLabel is shown as given.
    eyebrow_ = new KitLabel(eyebrow.toUpper(), kitFont(11, QFont::Bold), Color::orraStudioIndigo(), this);
    title_ = new KitLabel(title, kitFont(28, QFont::Bold), TextStyle::primary, this);
    subtitle_ = new KitLabel(subtitle, kitFont(15), TextStyle::secondary, this);
    subtitle_->setMaximumWidth(subtitleWidth);
    markPageTitle(*title_);
    column->addWidget(eyebrow_);
    column->addWidget(title_);
    // Left alignment keeps the subtitle at its own width, at most 640, rather than stretching it.
    column->addWidget(subtitle_, 0, Qt::AlignLeft);
}

MetricTile::MetricTile(const QString& title, const QString& value, const QString& detail, const std::string& symbol,
                       const StudioColor& accent, QWidget* parent)
    : QWidget(parent) {
    // The contents sit on the white tile in both appearances: light surface palette.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* surface = new QWidget(this);
    surface->setPalette(Appearance::surfacePalette());
    outer->addWidget(surface);

    auto* column = new QVBoxLayout(surface);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(8);
    column->addWidget(new SymbolBadge(symbol, accent, surface), 0, Qt::AlignLeft);
    value_ = new KitLabel(value, kitDigitsFont(24, QFont::Bold), TextStyle::primary, surface);
    title_ = new KitLabel(title, kitFont(12, QFont::DemiBold), TextStyle::primary, surface);
    detail_ = new KitLabel(detail, kitFont(12), TextStyle::secondary, surface);
    column->addWidget(value_);
    column->addWidget(title_);
    column->addWidget(detail_);
    // Expanding horizontally lets tiles in one row share the width.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void MetricTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 8, 8);
    // The tile fills with the fixed white surface. Its outline below resolves studioLine against
    // the tile's own palette, not the surface child's, so the outline follows the page's
    // appearance.
    painter.fillPath(shape, Color::surface().resolved(*this));
    QPainterPath outline;
    // Inset by half a pixel with radius 7.5 so the stroke lies inside the fill's 8-pixel radius.
    outline.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7.5, 7.5);
    painter.setPen(QPen(Color::studioLine().resolved(*this), 1));
    painter.drawPath(outline);
}

EvidenceLine::EvidenceLine(const std::string& symbol, const QString& title, const QString& detail, const StudioColor& tint,
                           QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    // The symbol column is 22 wide and as tall as the title's first line.
    const int glyph = symbols::boxForFontSize(14);
    symbol_ = new SymbolView(symbol, 22, glyph, QFont::DemiBold, tint, this);
    title_ = new KitLabel(title, kitFont(13, QFont::DemiBold), TextStyle::primary, this);
    // Made at least as tall as the glyph box and one title line, so the top-aligned symbol is
    // never shorter than the title's first line.
    symbol_->setFixedHeight(std::max(glyph, title_->fontMetrics().height()));
    row->addWidget(symbol_, 0, Qt::AlignTop);

    // Created without a parent; addLayout below puts it under row.
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    detail_ = new KitLabel(detail, kitFont(12), TextStyle::secondary, this);
    column->addWidget(title_);
    column->addWidget(detail_);
    row->addLayout(column, 1);
}

EmptyStateView::EmptyStateView(const std::string& symbol, const QString& title, const QString& detail,
                               const StudioColor& tint, QWidget* actions, QWidget* parent)
    : QWidget(parent), actions_(actions) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(symbolLabel(symbol, title, 14, tint, &title_, this));
    detail_ = new KitLabel(detail, kitFont(13), TextStyle::secondary, this);
    column->addWidget(detail_);
    if (actions_) {
        // Reparented so the view owns the actions and deletes them along with itself.
        actions_->setParent(this);
        column->addWidget(actions_, 0, Qt::AlignLeft);
    }
}

} // namespace orra
