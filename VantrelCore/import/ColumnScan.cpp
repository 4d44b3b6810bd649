#include "VantrelCore/import/ColumnScan.hpp"

#include "VantrelCore/dataset/MissingValue.hpp"
#include "VantrelCore/support/NumberParsing.hpp"
#include "VantrelCore/support/Text.hpp"
#include "VantrelCore/support/ThreadPool.hpp"

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <string_view>
#include <unordered_map>
#include <cstring>

namespace vantrel {
namespace {

constexpr std::size_t kSampleCount = 4;

// Eight bytes with 'A'..'Z' turned to lower case; other bytes unchanged.
std::uint64_t asciiLowerWord(std::uint64_t w) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL, kHighs = 0x8080808080808080ULL;
    const std::uint64_t low7 = w & ~kHighs;
    const std::uint64_t atLeastA = low7 + kOnes * (0x80 - 'A');
    const std::uint64_t aboveZ = low7 + kOnes * (0x80 - 'Z' - 1);
    const std::uint64_t upper = atLeastA & ~aboveZ & ~w & kHighs;
    return w | (upper >> 2);
}

// The set of distinct keys of one column. Keys compare with ASCII case folded:
// a plain ASCII cell's folded key is its trimmed text lower-cased, so the
// trimmed text itself serves as the key without a lower-cased copy; the keys
// of other cells are folded (lower case) already. The keys are kept in a list
// in the order they came; the open-addressing table holds 8 bytes a slot (32
// bits of the hash and the key's position in the list), so a probe of a large
// column touches one small slot, and keys are compared, eight bytes at a
// time, only when their hashes agree.
class FoldedKeySet {
public:
    std::size_t size() const { return keys_.size(); }

    // Sizes the table for about this many keys, so it need not grow while filling.
    void reserve(std::size_t keys) {
        keys_.reserve(keys);
        std::size_t slots = 16;
        while (slots < keys * 2) slots *= 2;
        if (slots > slots_.size()) rehash(slots);
    }

    bool contains(std::string_view key) const {
        return !slots_.empty() && slots_[find(key, static_cast<std::uint32_t>(hash(key)))] != 0;
    }

    void insert(std::string_view key) {
        if ((keys_.size() + 1) * 2 > slots_.size()) rehash(slots_.empty() ? 16 : slots_.size() * 2); // load at most 1/2
        const auto h = static_cast<std::uint32_t>(hash(key));
        std::uint64_t& slot = slots_[find(key, h)];
        if (slot != 0) return;
        keys_.push_back(key);
        slot = (std::uint64_t{h} << 32) | keys_.size(); // the position plus one: never 0
    }

private:
    static std::uint64_t hash(std::string_view key) {
        std::uint64_t h = 0x9E3779B97F4A7C15ULL ^ key.size();
        std::size_t i = 0;
        for (; i + 8 <= key.size(); i += 8) {
            std::uint64_t w;
            std::memcpy(&w, key.data() + i, 8);
            h = (h ^ asciiLowerWord(w)) * 0xFF51AFD7ED558CCDULL;
            h ^= h >> 29;
        }
        if (i < key.size()) {
            std::uint64_t w = 0;
            std::memcpy(&w, key.data() + i, key.size() - i);
            h = (h ^ asciiLowerWord(w)) * 0xC4CEB9FE1A85EC53ULL;
        }
        // Final avalanche, so the low bits that pick the slot depend on every byte.
        h ^= h >> 33;
        h *= 0xFF51AFD7ED558CCDULL;
        h ^= h >> 33;
        h *= 0xC4CEB9FE1A85EC53ULL;
        h ^= h >> 33;
        return h;
    }

    static bool equal(std::string_view a, std::string_view b) {
        if (a.size() != b.size()) return false;
        const std::size_t n = a.size();
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            std::uint64_t x, y;
            std::memcpy(&x, a.data() + i, 8);
            std::memcpy(&y, b.data() + i, 8);
            if (x != y && asciiLowerWord(x) != asciiLowerWord(y)) return false;
        }
        if (i == n) return true;
        std::uint64_t x = 0, y = 0;
        std::memcpy(&x, a.data() + i, n - i);
        std::memcpy(&y, b.data() + i, n - i);
        return x == y || asciiLowerWord(x) == asciiLowerWord(y);
    }

    // The slot holding the key, or the empty slot where it belongs.
    std::size_t find(std::string_view key, std::uint32_t h) const {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = h & mask;; i = (i + 1) & mask) {
            const std::uint64_t slot = slots_[i];
            if (slot == 0) return i;
            if (static_cast<std::uint32_t>(slot >> 32) == h &&
                equal(keys_[static_cast<std::size_t>(slot & 0xFFFFFFFFU) - 1], key))
                return i;
        }
    }

    void rehash(std::size_t size) {
        std::vector<std::uint64_t> old = std::move(slots_);
        slots_.assign(size, 0);
        const std::size_t mask = size - 1;
        for (std::uint64_t slot : old) {
            if (slot == 0) continue;
            std::size_t i = static_cast<std::size_t>(slot >> 32) & mask;
            while (slots_[i] != 0) i = (i + 1) & mask;
            slots_[i] = slot;
        }
    }

    std::vector<std::uint64_t> slots_;
    std::vector<std::string_view> keys_;
};

// Feeds cells one at a time; the cells must outlive the scanner, since
// distinct values are kept as views into them wherever possible.
class ColumnScanner {
public:
    ColumnScanner() = default;
    explicit ColumnScanner(std::size_t expectedDistinct) { distinct_.reserve(expectedDistinct); }

    void add(std::string_view cell) {
        std::string_view trimmed = text::trimmedView(cell);
        if (MissingValue::isMissing(trimmed)) {
            ++scan_.missingCount;
            countMarker(trimmed);
            return;
        }
        ++scan_.nonMissingCount;
        if (scan_.sampleValues.size() < kSampleCount) scan_.sampleValues.emplace_back(cell);

        std::int64_t characters;
        if (isPlainASCII(cell)) {
            // One character per byte, and the trimmed text is its own key.
            characters = static_cast<std::int64_t>(cell.size());
            distinct_.insert(trimmed);
        } else {
            // Folding and character segmentation need ICU: do them once per
            // different cell text (answers repeat a lot in surveys).
            auto [known, isNew] = complexCells_.try_emplace(cell, 0);
            if (isNew) {
                known->second = static_cast<std::int64_t>(text::characterCount(cell));
                addFolded(trimmed);
            }
            characters = known->second;
        }
        scan_.totalCharacters += characters;
        scan_.longestCharacters = std::max(scan_.longestCharacters, characters);

        if (auto number = parseNumber(trimmed)) {
            ++scan_.numericCount;
            allWhole_ = allWhole_ && *number == std::round(*number);
            numbers_.add(*number);
        }
    }

    ColumnScan finish() && {
        scan_.uniqueCount = static_cast<std::int64_t>(distinct_.size());
        scan_.numbersAllWhole = scan_.numericCount > 0 && allWhole_;
        scan_.numericSummary = numbers_.summary();
        for (auto& [marker, count] : markers_) scan_.observedMissingMarkers.emplace(marker, count);
        return std::move(scan_);
    }

private:
    // ASCII without CR: one byte is one character and case folding is ASCII's.
    static bool isPlainASCII(std::string_view cell) {
        for (unsigned char c : cell)
            if (c >= 0x80 || c == '\r') return false;
        return true;
    }

    void addFolded(std::string_view trimmed) {
        std::string key = text::foldedKey(trimmed);
        if (distinct_.contains(key)) return;
        distinct_.insert(ownedKeys_.emplace_back(std::move(key)));
    }

    void countMarker(std::string_view trimmed) {
        if (trimmed.empty()) {
            ++markers_["(blank)"];
            return;
        }
        auto marker = MissingValue::displayMarker(trimmed);
        if (!marker) return; // unreachable: the cell was found missing
        auto found = markers_.find(*marker);
        if (found != markers_.end())
            ++found->second;
        else
            markers_.emplace(std::move(*marker), 1);
    }

    ColumnScan scan_;
    bool allWhole_ = true;
    NumericSummaryAccumulator numbers_;
    FoldedKeySet distinct_;
    std::unordered_map<std::string_view, std::int64_t> complexCells_; // cell -> characters
    std::deque<std::string> ownedKeys_; // deque: keys never move, so views stay valid
    std::map<std::string, std::int64_t, std::less<>> markers_;
};

} // namespace

void NumericSummaryAccumulator::add(double value) {
    // A NaN is not a number to any reader here, so it takes no part in the summary.
    if (std::isnan(value)) return;
    if (!summary_) {
        summary_ = NumericSummary{value, value, 0};
    } else {
        if (value < summary_->minimum) summary_->minimum = value;
        if (value > summary_->maximum) summary_->maximum = value;
    }
    sum_ += value;
    ++count_;
}

std::optional<NumericSummary> NumericSummaryAccumulator::summary() const {
    std::optional<NumericSummary> result = summary_;
    if (result) result->mean = sum_ / static_cast<double>(count_);
    return result;
}

std::optional<NumericSummary> makeNumericSummary(const std::vector<double>& values) {
    NumericSummaryAccumulator accumulator;
    for (double value : values) accumulator.add(value);
    return accumulator.summary();
}

ColumnScan scanColumn(const Table& rows, std::size_t columnIndex) {
    ColumnScanner scanner;
    for (RowView row : rows) scanner.add(columnIndex < row.size() ? row[columnIndex].view() : std::string_view());
    return std::move(scanner).finish();
}

ColumnScan scanCells(const std::vector<std::string>& cells) {
    ColumnScanner scanner;
    for (const auto& cell : cells) scanner.add(cell);
    return std::move(scanner).finish();
}

namespace {

struct ColumnCost {
    double cost = 0;
    std::size_t expectedDistinct = 0;
};

// What scanning each column will cost, judged from evenly spaced sample rows:
// every cell costs its visit and its bytes, and a column whose sampled cells
// are mostly different (free text, identifiers) costs a distinct-set insert
// per cell, which dominates.
std::vector<ColumnCost> estimateCosts(const Table& rows, std::size_t columnCount) {
    constexpr std::size_t kSampleRows = 1024;
    const std::size_t n = rows.size();
    const std::size_t samples = std::min(n, kSampleRows);
    std::vector<ColumnCost> costs(columnCount);
    if (samples == 0) return costs;
    for (std::size_t column = 0; column < columnCount; ++column) {
        FoldedKeySet distinct;
        distinct.reserve(samples);
        double bytes = 0;
        for (std::size_t k = 0; k < samples; ++k) {
            RowView row = rows[k * n / samples];
            std::string_view cell = column < row.size() ? row[column].view() : std::string_view();
            distinct.insert(cell);
            bytes += static_cast<double>(cell.size());
        }
        const double distinctShare = static_cast<double>(distinct.size()) / static_cast<double>(samples);
        costs[column].cost = static_cast<double>(n) * (1.0 + bytes / static_cast<double>(samples) / 16.0 + 4.0 * distinctShare);
        // A column that repeats its values in the sample has few in all; one
        // that does not grows with the rows.
        costs[column].expectedDistinct =
            distinctShare > 0.5 ? static_cast<std::size_t>(distinctShare * static_cast<double>(n)) : distinct.size() * 2;
    }
    return costs;
}

} // namespace

std::vector<ColumnScan> scanColumns(const Table& rows, std::size_t columnCount) {
    // One unit of work per column, the dearest first, each taken by whichever
    // thread of the pool is free: the free-text columns start at once and the
    // cheap ones fill in around them.
    const std::vector<ColumnCost> costs = estimateCosts(rows, columnCount);
    std::vector<std::size_t> order(columnCount);
    for (std::size_t i = 0; i < columnCount; ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return costs[a].cost > costs[b].cost; });
    std::vector<ColumnScan> scans(columnCount);
    ThreadPool::parallelFor(columnCount, [&](std::size_t i) {
        const std::size_t column = order[i];
        ColumnScanner scanner(costs[column].expectedDistinct);
        for (RowView row : rows) scanner.add(column < row.size() ? row[column].view() : std::string_view());
        scans[column] = std::move(scanner).finish();
    });
    return scans;
}

} // namespace vantrel
