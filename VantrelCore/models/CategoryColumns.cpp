#include "VantrelCore/models/CategoryColumns.hpp"

#include "VantrelCore/dataset/MissingValue.hpp"
#include "VantrelCore/support/Text.hpp"

#include <string_view>
#include <unordered_map>

namespace vantrel::CategoryColumns {
namespace {

constexpr std::int32_t kMissing = -1;
constexpr std::int32_t kUnseen = -1;

// One column's categories. A category column repeats a few texts many times:
// each distinct raw text is tested and composed once.
struct ColumnCoder {
    std::unordered_map<std::string_view, std::int32_t> keyOfText; // raw text -> key index, or kMissing
    std::unordered_map<std::string, std::int32_t> keyIndex;       // NFC form -> key index
    std::vector<std::int32_t> categoryOfKey;                      // key index -> category, or kUnseen

    std::int32_t keyOf(std::string_view text) {
        auto [slot, isNew] = keyOfText.try_emplace(text, kMissing);
        if (isNew && !MissingValue::isMissing(text)) {
            const auto [key, isNewKey] =
                keyIndex.try_emplace(text::nfc(text), static_cast<std::int32_t>(keyIndex.size()));
            if (isNewKey) categoryOfKey.push_back(kUnseen);
            slot->second = key->second;
        }
        return slot->second;
    }
};

} // namespace

Coded code(std::span<const std::span<const std::string>> columns, std::size_t length, std::span<const char> rowUsable) {
    const std::size_t m = columns.size();
    Coded coded;
    coded.labels.resize(m);
    coded.codes.resize(m);
    // Most rows are usually complete: room for all of them up front spares
    // the regrowth copies of long columns.
    coded.rows.reserve(length);
    for (auto& codes : coded.codes) codes.reserve(length);
    std::vector<ColumnCoder> coders(m);
    std::vector<std::int32_t> keys(m);
    for (std::size_t row = 0; row < length; ++row) {
        if (!rowUsable.empty() && !rowUsable[row]) continue;
        bool complete = true;
        for (std::size_t c = 0; c < m && complete; ++c) {
            keys[c] = coders[c].keyOf(columns[c][row]);
            complete = keys[c] != kMissing;
        }
        if (!complete) continue;
        coded.rows.push_back(row);
        for (std::size_t c = 0; c < m; ++c) {
            std::int32_t& category = coders[c].categoryOfKey[static_cast<std::size_t>(keys[c])];
            if (category == kUnseen) {
                category = static_cast<std::int32_t>(coded.labels[c].size());
                coded.labels[c].emplace_back(columns[c][row]);
            }
            coded.codes[c].push_back(category);
        }
    }
    return coded;
}

} // namespace vantrel::CategoryColumns
