#pragma once

// The one look of keyboard focus: a ring just outside the control that holds
// the keyboard, of two 2-pixel bands, deep indigo and white. The two stand
// about 10:1 against each other, so one of them stands at least 3:1 against
// whatever surrounds the control: the page and the white cards in both
// appearances, a neighbour's indigo fill. The deep band lies outside on a
// light surface, the white one on a dark surface, the other between the
// ring and the control, so the ring never merges with the control. One
// indicator per application draws it above the window's widgets, for every
// control alike: painted buttons, text fields, pickers, lists, tables and
// scroll areas. Where the control's edge meets the edge of what shows it (a
// row filling its list, a page filling its scroll area) the ring lies on the
// control's own edge on that side.

#include <QMargins>
#include <QRectF>

class QPainter;
class QWidget;

namespace orra {

// Starts the indicator; call once the QApplication exists.
void installFocusIndicator();

// How the ring follows a control's shape: its corner radius (half its height
// or more for a capsule) and, for a control drawn inside its own rectangle,
// the margins between that rectangle and the drawn shape. A control without
// one gets a ring with gently rounded corners around its whole rectangle.
inline constexpr qreal kCapsuleRadius = 1000;
void setFocusRingShape(QWidget& control, qreal radius, QMargins inset = {});

// The ring with its outer edge along a rounded rectangle, on a light or a
// dark surface, for a view that marks its current item itself.
void paintFocusRing(QPainter& painter, const QRectF& outer, qreal radius, bool onDark);

} // namespace orra
