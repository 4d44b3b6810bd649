#include "VantrelCore/dataset/RowGroups.hpp"

#include "VantrelCore/dataset/MissingValue.hpp"
#include "VantrelCore/support/Text.hpp"
#include "VantrelCore/support/ThreadPool.hpp"

#include <algorithm>
#include <numeric>
#include <string_view>
#include <unordered_map>

namespace vantrel {

namespace {

// Rows per unit of work when cells are matched to their groups.
constexpr std::size_t kRowsPerBlock = 1 << 16;

// The distinct raw cells of one block of rows, in order of first appearance,
// and each row's index into them.
struct BlockCells {
    std::vector<std::string_view> distinct;
    std::vector<std::int32_t> group; // per distinct cell, once known
};

} // namespace

RowGroups RowGroups::of(std::span<const std::string> cells) {
    RowGroups groups;
    groups.groupOfRow.resize(cells.size());
    // A grouping column repeats a few texts many times: each block of rows
    // finds its distinct raw cells on a thread of its own; then, block after
    // block, each distinct cell is trimmed, tested and composed once, so the
    // groups come in the order the rows first show them, whatever the threads.
    const std::size_t blocks = (cells.size() + kRowsPerBlock - 1) / kRowsPerBlock;
    std::vector<BlockCells> found(blocks);
    ThreadPool::parallelFor(blocks, [&](std::size_t b) {
        std::unordered_map<std::string_view, std::int32_t> local;
        BlockCells& block = found[b];
        for (std::size_t row = b * kRowsPerBlock; row < std::min(cells.size(), (b + 1) * kRowsPerBlock); ++row) {
            auto [known, isNew] = local.try_emplace(cells[row], static_cast<std::int32_t>(block.distinct.size()));
            if (isNew) block.distinct.push_back(known->first);
            groups.groupOfRow[row] = known->second;
        }
    });

    std::unordered_map<std::string_view, std::int32_t> groupOfCell;
    std::unordered_map<std::string, std::int32_t> groupOfKey;
    for (BlockCells& block : found) {
        block.group.reserve(block.distinct.size());
        for (std::string_view cell : block.distinct) {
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
            block.group.push_back(known->second);
        }
    }

    ThreadPool::parallelFor(blocks, [&](std::size_t b) {
        const std::vector<std::int32_t>& group = found[b].group;
        for (std::size_t row = b * kRowsPerBlock; row < std::min(cells.size(), (b + 1) * kRowsPerBlock); ++row)
            groups.groupOfRow[row] = group[static_cast<std::size_t>(groups.groupOfRow[row])];
    });
    return groups;
}

std::vector<std::size_t> RowGroups::displayOrder(std::span<const std::string> labels) {
    std::vector<std::size_t> order(labels.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Stable: labels the collation finds equal keep their first appearance.
    std::stable_sort(order.begin(), order.end(), [&labels](std::size_t a, std::size_t b) {
        return text::compareLocalizedCaseInsensitive(labels[a], labels[b]) < 0;
    });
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

std::size_t RowGroups::rowsWithoutGroup() const {
    return static_cast<std::size_t>(std::count(groupOfRow.begin(), groupOfRow.end(), kNoGroup));
}

std::vector<double> RowGroups::valuesWithoutGroup(std::span<const std::optional<double>> column) const {
    std::vector<double> values;
    const std::size_t rows = std::min(groupOfRow.size(), column.size());
    for (std::size_t row = 0; row < rows; ++row)
        if (groupOfRow[row] == kNoGroup && column[row]) values.push_back(*column[row]);
    return values;
}

std::string RowGroups::withoutGroupLabel(std::string_view groupName) {
    return "Without a " + text::isolated(groupName) + " value";
}

} // namespace vantrel
