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
#include <unordered_set>

namespace vantrel {
namespace {

constexpr std::size_t kSampleCount = 4;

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
        if (isPlain(cell, trimmed)) {
            // Its own distinct key, and one character per byte.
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

        if (auto number = parseNumber(trimmed)) scan_.numbers.push_back(*number);
    }

    ColumnScan finish() && {
        scan_.uniqueCount = static_cast<std::int64_t>(distinct_.size());
        scan_.numericCount = static_cast<std::int64_t>(scan_.numbers.size());
        scan_.numericSummary = makeNumericSummary(scan_.numbers);
        for (auto& [marker, count] : markers_) scan_.observedMissingMarkers.emplace(marker, count);
        return std::move(scan_);
    }

private:
    // ASCII without upper case or CR, so the trimmed text is its own distinct
    // key and every byte is one character.
    static bool isPlain(std::string_view cell, std::string_view trimmed) {
        for (unsigned char c : cell)
            if (c >= 0x80 || c == '\r') return false;
        for (unsigned char c : trimmed)
            if (c >= 'A' && c <= 'Z') return false;
        return true;
    }

    void addFolded(std::string_view trimmed) {
        std::string key = text::foldedKey(trimmed);
        if (distinct_.count(key)) return;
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
    std::unordered_set<std::string_view> distinct_;
    std::unordered_map<std::string_view, std::int64_t> complexCells_; // cell -> characters
    std::deque<std::string> ownedKeys_; // deque: keys never move, so views stay valid
    std::map<std::string, std::int64_t, std::less<>> markers_;
};

} // namespace

std::optional<NumericSummary> makeNumericSummary(const std::vector<double>& values) {
    // A NaN is not a number to any reader here, so it takes no part in the summary.
    std::optional<NumericSummary> summary;
    double sum = 0;
    std::int64_t count = 0;
    for (double value : values) {
        if (std::isnan(value)) continue;
        if (!summary) {
            summary = NumericSummary{value, value, 0};
        } else {
            if (value < summary->minimum) summary->minimum = value;
            if (value > summary->maximum) summary->maximum = value;
        }
        sum += value;
        ++count;
    }
    if (summary) summary->mean = sum / static_cast<double>(count);
    return summary;
}

ColumnScan scanColumn(const std::vector<Row>& rows, std::size_t columnIndex) {
    ColumnScanner scanner;
    for (const Row& row : rows) scanner.add(columnIndex < row.size() ? row[columnIndex].view() : std::string_view());
    return std::move(scanner).finish();
}

ColumnScan scanCells(const std::vector<std::string>& cells) {
    ColumnScanner scanner;
    for (const auto& cell : cells) scanner.add(cell);
    return std::move(scanner).finish();
}

std::vector<ColumnScan> scanColumns(const std::vector<Row>& rows, std::size_t columnCount) {
    std::vector<ColumnScan> scans(columnCount);
    ThreadPool::parallelFor(columnCount, [&](std::size_t index) { scans[index] = scanColumn(rows, index); });
    return scans;
}

} // namespace vantrel
