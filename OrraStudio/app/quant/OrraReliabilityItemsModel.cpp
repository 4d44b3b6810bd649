#include "OrraStudio/app/quant/OrraReliabilityItemsModel.hpp"

#include "OrraStudio/state/OrraStudioState.hpp"

#include "VantrelUI/kit/KitText.hpp"

#include <algorithm>

namespace orra {

OrraReliabilityItemsModel::OrraReliabilityItemsModel(OrraStudioState& state, QObject* parent)
    : QAbstractListModel(parent), state_(state) {
    refresh();
}

void OrraReliabilityItemsModel::refresh() {
    std::vector<std::string> names;
    for (const auto& candidate : state_.reliabilityCandidates()) names.push_back(candidate.name);
    if (names != names_) {
        beginResetModel();
        names_ = std::move(names);
        endResetModel();
    } else if (!names_.empty()) {
        emit dataChanged(index(0), index(rowCount() - 1), {Qt::CheckStateRole});
    }
}

bool OrraReliabilityItemsModel::isTicked(const std::string& name) const {
    const auto& stored = state_.quantSettingsStorage().selectedReliabilityItemNames;
    return std::find(stored.begin(), stored.end(), name) != stored.end();
}

int OrraReliabilityItemsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(names_.size());
}

QVariant OrraReliabilityItemsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const std::string& name = names_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole: return QString::fromStdString(name);
    case Qt::CheckStateRole: return isTicked(name) ? Qt::Checked : Qt::Unchecked;
    case Qt::FontRole: return kitFont(12);
    default: return {};
    }
}

bool OrraReliabilityItemsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.row() >= rowCount() || role != Qt::CheckStateRole) return false;
    const std::string name = names_[static_cast<std::size_t>(index.row())];
    const bool tick = value.value<Qt::CheckState>() == Qt::Checked;
    if (tick == isTicked(name)) return true;
    if (tick) {
        OrraQuantSettings settings = state_.quantSettingsStorage();
        settings.selectedReliabilityItemNames.push_back(name);
        settings.reliabilityItemsChosen = true;
        state_.commitQuantSettings(std::move(settings));
    } else {
        state_.toggleReliabilityItem(name);
    }
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags OrraReliabilityItemsModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
}

} // namespace orra
