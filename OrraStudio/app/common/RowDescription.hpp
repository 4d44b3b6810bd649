#pragma once

// The controls of a row repeated down a list ("Save", "Delete", "Notes
// (optional)") are told apart by what they act on: each is described by the
// row's record (a code's name, a member check's finding, a checklist item),
// so a screen reader says which one it is, as the quote bank's "Remove" is
// described by its quote.

#include <QString>

class QWidget;

namespace orra {

// Describes every control of `row` that takes the keyboard (buttons, fields,
// pickers, switches) by `subject`; called again whenever the record's stored
// name changes.
void describeRowControls(QWidget& row, const QString& subject);

// "<kind> “<name>”", or "<kind> without a name" for a blank name: the subject
// of a row whose record is named by the user.
QString namedSubject(const QString& kind, const QString& name);

} // namespace orra
