#pragma once

// The item toggles of the reliability screen: one checkable row per
// reliability candidate, in candidate order, checked when its name is stored.
// Checking appends the name to the stored list (once); unchecking removes
// every occurrence through the state.

#include <QAbstractListModel>

#include <string>
#include <vector>

namespace orra {

class OrraStudioState;

class OrraReliabilityItemsModel : public QAbstractListModel {
public:
    explicit OrraReliabilityItemsModel(OrraStudioState& state, QObject* parent = nullptr);

    // Re-reads candidates and ticks; resets only when the names changed.
    void refresh();
    const std::vector<std::string>& names() const { return names_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    bool isTicked(const std::string& name) const;
    OrraStudioState& state_;
    std::vector<std::string> names_;
};

} // namespace orra
