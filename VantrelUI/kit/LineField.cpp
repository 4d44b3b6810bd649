#include "VantrelUI/kit/LineField.hpp"

#include <QFontMetrics>

#include <limits>

namespace orra {

QLineEdit* makeLineField(const QString& placeholder, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setPlaceholderText(placeholder);
    // A screen reader names the field by the text it shows while empty.
    field->setAccessibleName(placeholder);
    field->setMaxLength(std::numeric_limits<int>::max());
    return field;
}

QLineEdit* makeLineField(const QString& placeholder, const QFont& font, QWidget* parent) {
    QLineEdit* field = makeLineField(placeholder, parent);
    field->setFont(font);
    field->setMinimumHeight(QFontMetrics(font).height() + 12);
    return field;
}

} // namespace orra
