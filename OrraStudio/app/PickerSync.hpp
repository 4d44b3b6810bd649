#pragma once

// Keeping a pop-up picker in step with the state without emitting its signals.

#include <QString>

#include <utility>
#include <vector>

class QComboBox;

namespace orra {

// Items: (shown text, value in Qt::UserRole). Rebuilt only when they differ;
// the entry whose value is `selected` is current, -1 when none matches.
void syncPicker(QComboBox* picker, const std::vector<std::pair<QString, QString>>& items, const QString& selected);

} // namespace orra
