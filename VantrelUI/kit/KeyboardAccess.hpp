#pragma once

// The keyboard conventions every window of the application shares, installed
// once on the application:
// - the focus ring (FocusRing) shows wherever the focus lands;
// - Return and Enter press the focused button as Space does (in Qt's own
//   dialogs Return stays their default button's);
// - a control that its layout squeezes below its minimum size (a column too
//   short for it) leaves the Tab chain until it is whole again, so Tab never
//   stops on a control that cannot be seen;
// - a page's scroll area is a Tab stop only while it has something to scroll
//   (its arrows then scroll it); otherwise Tab goes straight to what it holds;
// - a picker, spin box or slider takes the mouse wheel only while it has the
//   keyboard focus (then the wheel steps its value); over one without it the
//   wheel scrolls the page around it, and a wheel turn gives no control the
//   focus. A wheel passing over a page of cards changes nothing in them.

class QWidget;

namespace orra {

// Call once the QApplication exists.
void installKeyboardAccess();

// Makes the control a Tab stop, or takes it out of the Tab chain, as a focus
// group does with its buttons; a squeezed control becomes a stop once whole.
void setTabStop(QWidget& control, bool stop);

} // namespace orra
