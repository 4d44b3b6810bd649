#include "OrraStudio/app/common/RowDescription.hpp"

#include "VantrelUI/kit/KitText.hpp"

#include <QWidget>

namespace orra {

void describeRowControls(QWidget& row, const QString& subject) {
    const QString description = accessibleText(subject);
    for (QWidget* control : row.findChildren<QWidget*>())
        if (control->focusPolicy() & Qt::TabFocus) control->setAccessibleDescription(description);
}

QString namedSubject(const QString& kind, const QString& name) {
    const QString shown = name.simplified();
    if (shown.isEmpty()) return kind + QStringLiteral(" without a name");
    return kind + QStringLiteral(" \u201C") + shown + QStringLiteral("\u201D");
}

} // namespace orra
