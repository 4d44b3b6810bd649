#pragma once

// Row widgets kept by the id of the record each shows, so that a row keeps
// its drafts (and focus) while other records come and go: reconcile() keeps
// the row of every surviving id, makes rows for new ids, deletes the rows of
// vanished ids and puts the rows in the records' order. An id that appears
// twice gets a row per appearance.

#include <QBoxLayout>
#include <QWidget>

#include <cstddef>
#include <map>
#include <vector>

namespace orra {

template <class Row, class Key> class KeyedRows {
public:
    // The rows go into `layout` from position `first` on; the layout owns them.
    explicit KeyedRows(QBoxLayout* layout, int first = 0) : layout_(layout), first_(first) {}

    // `make(index)` builds the row for keys[index], seeded from its record.
    template <class Make> void reconcile(const std::vector<Key>& keys, Make make) {
        std::multimap<Key, Row*> kept;
        for (std::size_t i = 0; i < rows_.size(); ++i) kept.emplace(keys_[i], rows_[i]);
        std::vector<Row*> next;
        next.reserve(keys.size());
        for (std::size_t i = 0; i < keys.size(); ++i) {
            // Equal ids keep their earlier order: the first kept row goes to the first appearance.
            const auto found = kept.lower_bound(keys[i]);
            if (found != kept.end() && !(keys[i] < found->first)) {
                next.push_back(found->second);
                kept.erase(found);
            } else {
                next.push_back(make(i));
            }
        }
        for (auto& [key, row] : kept) {
            layout_->removeWidget(row);
            row->hide();
            row->deleteLater();
        }
        for (std::size_t i = 0; i < next.size(); ++i) {
            const int position = first_ + static_cast<int>(i);
            if (layout_->indexOf(next[i]) != position) {
                layout_->removeWidget(next[i]);
                layout_->insertWidget(position, next[i]);
            }
            next[i]->show();
        }
        rows_ = std::move(next);
        keys_ = keys;
    }

    // In the records' order.
    const std::vector<Row*>& rows() const { return rows_; }

private:
    QBoxLayout* layout_;
    int first_;
    std::vector<Row*> rows_;
    std::vector<Key> keys_;
};

} // namespace orra
