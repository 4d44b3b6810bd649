#pragma once

// Pickers that a screen reader names by what they are for. Qt's own
// accessible combo box on Linux reports the current choice as its name and
// leaves the label to a relation, so a listener hears "All strands" where a
// sighted user reads "Filter". Installed once the application exists, this
// gives every QComboBox its accessible name (or its label's text), with the
// choice as its value and, for the desktop's screen readers, as its
// description.

namespace orra {

// Call after the QApplication is constructed: later factories come first.
void installComboBoxAccessibility();

} // namespace orra
