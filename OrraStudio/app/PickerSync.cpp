/*
 * Brings a combo box in line with a list of items and a selected value. The list is rebuilt only
 * when its items differ in count, text or value. The signal blocker keeps clear, addItem and
 * setCurrentIndex from firing the picker's change signals.
 */
#include "OrraStudio/app/PickerSync.hpp"

#include <QComboBox>
#include <QSignalBlocker>

namespace orra {

void syncPicker(QComboBox* picker, const std::vector<std::pair<QString, QString>>& items, const QString& selected) {
    const QSignalBlocker blocker(picker);
    bool same = picker->count() == static_cast<int>(items.size());
    // Pairwise comparison stops at the first mismatch.
    for (int i = 0; same && i < picker->count(); ++i) {
        const auto& item = items[static_cast<std::size_t>(i)];
        same = picker->itemText(i) == item.first && picker->itemData(i).toString() == item.second;
    }
    if (!same) {
        picker->clear();
        for (const auto& [text, value] : items) picker->addItem(text, value);
    }
    // Stays -1, which clears the selection, when no value matches; with duplicate values the first
    // one wins.
    int current = -1;
    for (int i = 0; i < picker->count(); ++i) {
        if (picker->itemData(i).toString() == selected) {
            current = i;
            break;
        }
    }
    picker->setCurrentIndex(current);
}

} // namespace orra
