#include "VantrelCore/import/ColumnScan.hpp"

#include "VantrelCore/dataset/MissingValue.hpp"
#include "VantrelCore/support/NumberParsing.hpp"
#include "VantrelCore/support/Text.hpp"
#include "VantrelCore/support/TextSlot.hpp"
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

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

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
// of other cells are folded (lower case) already. Open addressing with the
// hashes kept beside the keys, so growing never hashes a key again.
class FoldedKeySet {
public:
    std::size_t size() const { return count_; }

    bool contains(std::string_view key) const { return slots_.empty() ? false : find(key, hash(key)).second; }

    void insert(std::string_view key) {
        if ((count_ + 1) * 4 > slots_.size() * 3) grow(); // load factor at most 3/4
        std::uint64_t h = hash(key);
        auto [index, found] = find(key, h);
        if (found) return;
        slots_[index] = Slot::make(h, key);
        ++count_;
    }

private:
    using Slot = TextSlot;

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
        return h | 1; // never 0, which marks an empty slot
    }

    static bool equal(std::string_view a, std::string_view b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (asciiLower(a[i]) != asciiLower(b[i])) return false;
        return true;
    }

    std::pair<std::size_t, bool> find(std::string_view key, std::uint64_t h) const {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = static_cast<std::size_t>(h) & mask;; i = (i + 1) & mask) {
            const Slot& slot = slots_[i];
            if (slot.hash == 0) return {i, false};
            if (slot.hash == h && equal(slot.key(), key)) return {i, true};
        }
    }

    void grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.empty() ? 16 : old.size() * 2, Slot{});
        const std::size_t mask = slots_.size() - 1;
        for (const Slot& slot : old) {
            if (slot.hash == 0) continue;
            std::size_t i = static_cast<std::size_t>(slot.hash) & mask;
            while (slots_[i].hash != 0) i = (i + 1) & mask;
            slots_[i] = slot;
        }
    }

    std::vector<Slot> slots_;
    std::size_t count_ = 0;
};

// Feeds cells one at a time; the cells must outlive the scanner, since
// distinct values are kept as views into them wherever possible.
class ColumnScanner {
public:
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

std::vector<ColumnScan> scanColumns(const Table& rows, std::size_t columnCount) {
    // Rows are stored one after another, so the table is read row by row: each
    // unit of work takes a contiguous group of columns and passes over the rows
    // once, feeding one scanner per column. (Reading column by column would
    // jump across every row for every column.)
    std::vector<ColumnScan> scans(columnCount);
    const std::size_t groups = std::min(columnCount, std::max<std::size_t>(ThreadPool::threadCount(), 1));
    ThreadPool::parallelFor(groups, [&](std::size_t group) {
        const std::size_t begin = columnCount * group / groups, end = columnCount * (group + 1) / groups;
        std::vector<ColumnScanner> scanners(end - begin);
        for (RowView row : rows) {
            const std::size_t present = std::min(row.size(), end);
            std::size_t column = begin;
            for (; column < present; ++column) scanners[column - begin].add(row[column].view());
            for (; column < end; ++column) scanners[column - begin].add(std::string_view());
        }
        for (std::size_t column = begin; column < end; ++column)
            scans[column] = std::move(scanners[column - begin]).finish();
    });
    return scans;
}

} // namespace vantrel
