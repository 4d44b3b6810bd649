#pragma once

// The one single-line text field of the screens. Qt's QLineEdit cuts its text
// at 32,767 characters by default, so a longer stored value shown in one and
// saved back would come back shortened; this field keeps text of any length.

#include <QFont>
#include <QLineEdit>

namespace orra {

// A field with a placeholder; its font and look are the caller's.
QLineEdit* makeLineField(const QString& placeholder, QWidget* parent = nullptr);
// The same in a font, tall enough for it.
QLineEdit* makeLineField(const QString& placeholder, const QFont& font, QWidget* parent = nullptr);

} // namespace orra
