#pragma once

// The look of the screens' text fields: white, a 1-point grey rounded border
// (indigo while the field has the focus) and padding, with indigo selection.
// The fields sit on white cards in both appearances, so their colours are the
// light ones always.
//
// The look is drawn by one shared style set on each field, not by a style
// sheet: a style sheet on a page sends every widget under it through Qt's
// style-sheet machinery, which a page of a hundred row editors pays for on
// each of its widgets.

class QWidget;

namespace orra {

// Gives a QLineEdit or a QPlainTextEdit the look; other widgets are left alone.
void styleTextField(QWidget* field);

} // namespace orra
