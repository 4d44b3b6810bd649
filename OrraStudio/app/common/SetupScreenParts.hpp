#pragma once

// Small shapes the screens of every area share: the scrolled page column, a white
// outlined card, a row with a hairline along its bottom, a tinted capsule, and
// the text of counts and percentages.

#include "VantrelUI/kit/KitText.hpp"
#include "VantrelUI/kit/StudioColor.hpp"

#include <QWidget>

#include <cstdint>
#include <string>

class QScrollArea;
class QVBoxLayout;

namespace orra::setup {

// A vertical scroll area filling owner, holding a page whose column is at most
// maxWidth wide (0: no limit), padded 32, centred in the available width.
struct ScrolledPage {
    QScrollArea* scroll = nullptr;
    QWidget* page = nullptr;     // the scroll area's inner widget
    QVBoxLayout* column = nullptr;
};
ScrolledPage makeScrolledPage(QWidget* owner, int maxWidth, int spacing);
// A page's scroll area that can scroll is a Tab stop (the arrows scroll it):
// a screen reader names it by the heading of the page it holds (its first
// page title, see markPageTitle; a WorkspaceHeader without a title offers its
// eyebrow), else by `fallback`. The heading is read each time the page shows.
void nameScrolledPage(QScrollArea& area, const QString& fallback = {});
// Names the page holding `inside` after its heading again: a heading that
// changes while its page shows (one that follows the active step) calls it.
void renameScrolledPage(QWidget& inside);
// Scrolls the page that holds the widget so that the rectangle of the widget
// (a table's current cell, in the widget's coordinates) lies in view.
void scrollIntoPage(QWidget& widget, const QRect& rect);

// White in both appearances with a 1-point line stroke; its children use the
// light surface palette.
class OutlinedCard : public QWidget {
public:
    explicit OutlinedCard(int radius, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int radius_;
};

// Draws a 1-point line in the line colour along its bottom edge.
class HairlineRow : public QWidget {
public:
    explicit HairlineRow(QWidget* parent = nullptr) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A short text in a tint on the tint at an opacity, inside a capsule.
class Capsule : public QWidget {
public:
    Capsule(const QString& text, const QFont& font, const StudioColor& tint, double fillOpacity, QMargins padding,
            QWidget* parent = nullptr);

    void setText(const QString& text);
    void setTint(const StudioColor& tint);
    QString text() const { return text_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QFont font_;
    StudioColor tint_;
    double fillOpacity_;
    QMargins padding_;
};

// One decimal, a full stop, then "%"; "—" when not finite.
QString percentText(double value);

} // namespace orra::setup
