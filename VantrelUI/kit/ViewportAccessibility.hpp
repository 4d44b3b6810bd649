#pragma once

// Viewports named by what they hold. A scroll area's viewport (the page
// of a scrolling screen, the inside of a text field or a list) reports itself
// focused whenever its scroll area has the keyboard, since the area is its
// focus proxy, and Qt names it nothing: a screen reader that asks the
// accessibility bus what is focused finds a nameless "filler". Installed once
// the application exists, this names every viewport, and describes it, as
// its scroll area is named and described, at the time a reader asks.

namespace orra {

// Call after the QApplication is constructed: later factories come first.
void installViewportAccessibility();

} // namespace orra
