#include "VantrelCore/dataset/RowGroups.hpp"

#include "VantrelCore/dataset/MissingValue.hpp"
#include "VantrelCore/support/Text.hpp"

#include <algorithm>
#include <numeric>
#include <string_view>
#include <unordered_map>

namespace vantrel {

RowGroups RowGroups::of(std::span<const std::string> cells) {
    RowGroups groups;
    groups.groupOfRow.reserve(cells.size());
    // A grouping column repeats a few texts many times: trim, test and compose
    // each distinct raw cell once.
    std::unordered_map<std::string_view, std::int32_t> groupOfCell;
    std::unordered_map<std::string, std::int32_t> groupOfKey;
    for (const std::string& cell : cells) {
        auto [known, isNew] = groupOfCell.try_emplace(cell, kNoGroup);
        if (isNew) {
            const std::string_view trimmed = text::trimmedView(cell);
            if (!MissingValue::isMissing(trimmed)) {
                std::string key = text::nfc(trimmed);
                const auto [slot, isNewKey] =
                    groupOfKey.try_emplace(key, static_cast<std::int32_t>(groups.labels.size()));
                if (isNewKey) {
                    groups.labels.emplace_back(trimmed);
                    groups.keys.push_back(std::move(key));
                }
                known->second = slot->second;
            }
        }
        groups.groupOfRow.push_back(known->second);
    }
    return groups;
}

std::vector<std::size_t> RowGroups::keyOrder() const {
    std::vector<std::size_t> order(keys.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // std::string compares unsigned bytes: UTF-8 byte order is code-point order.
    std::sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    return order;
}

std::vector<std::vector<double>> RowGroups::valuesByGroup(std::span<const std::optional<double>> column) const {
    std::vector<std::vector<double>> values(labels.size());
    const std::size_t rows = std::min(groupOfRow.size(), column.size());
    for (std::size_t row = 0; row < rows; ++row)
        if (groupOfRow[row] != kNoGroup && column[row])
            values[static_cast<std::size_t>(groupOfRow[row])].push_back(*column[row]);
    return values;
}

} // namespace vantrel
