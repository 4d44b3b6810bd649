#include "VantrelCore/import/ColumnScan.hpp"

#include "VantrelCore/dataset/MissingValue.hpp"
#include "VantrelCore/support/Cancellation.hpp"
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
// in the order they came, as cells: a short key's bytes in the list itself (a
// comparison need not reach back into the table), a longer one borrowed from
// where it lies. The open-addressing table holds 8 bytes a slot (32 bits of the
// hash and the key's position in the list), so a probe of a large column
// touches one small slot, and keys are compared, eight bytes at a time, only
// when their hashes agree.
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

    // Adds the key unless it is there; its position in the order keys came.
    std::size_t insert(std::string_view key) {
        if ((keys_.size() + 1) * 2 > slots_.size()) rehash(slots_.empty() ? 16 : slots_.size() * 2); // load at most 1/2
        const auto h = static_cast<std::uint32_t>(hash(key));
        std::uint64_t& slot = slots_[find(key, h)];
        if (slot == 0) {
            keys_.push_back(Cell::borrowing(key));
            slot = (std::uint64_t{h} << 32) | keys_.size(); // the position plus one: never 0
        }
        return static_cast<std::size_t>(slot & 0xFFFFFFFFU) - 1;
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
                equal(keys_[static_cast<std::size_t>(slot & 0xFFFFFFFFU) - 1].view(), key))
                return i;
        }
    }

    // A column of millions of different values makes tables of many
    // megabytes: they are made, and filled again, with checks for a stop.
    void rehash(std::size_t size) {
        std::vector<std::uint64_t> old = std::move(slots_);
        slots_ = {};
        Cancellation::resizeInPieces(slots_, size, kStage);
        const std::size_t mask = size - 1;
        for (std::size_t k = 0; k < old.size(); ++k) {
            if (k % kSlotsBetweenStopChecks == kSlotsBetweenStopChecks - 1) Cancellation::checkpoint(kStage);
            const std::uint64_t slot = old[k];
            if (slot == 0) continue;
            std::size_t i = static_cast<std::size_t>(slot >> 32) & mask;
            while (slots_[i] != 0) i = (i + 1) & mask;
            slots_[i] = slot;
        }
    }

    static constexpr std::string_view kStage = "distinct keys";
    static constexpr std::size_t kSlotsBetweenStopChecks = std::size_t{1} << 20;

    std::vector<std::uint64_t> slots_;
    std::vector<Cell> keys_;
};

// What a non-missing or missing cell text came to in a column's scan.
struct CellOutcome {
    std::int64_t* marker = nullptr; // a missing cell's counter among the markers, if it has one
    double number = 0;
    std::int64_t characters = 0;
    bool missing = false;
    bool isNumber = false;
    NumberWriting writing = NumberWriting::text;
};

// The outcomes of the short texts a column had lately, in a small table
// indexed by the text's bytes: a survey column repeats a few codes most of the
// time, and a repeat then costs one comparison instead of trimming, the
// missing-marker check, number parsing and a distinct-set probe.
class RecentTexts {
public:
    static constexpr std::size_t kLongest = 16;

    // A short text's bytes, zero-padded, and its length.
    struct Key {
        std::uint64_t words[2] = {0, 0};
        std::uint8_t size = 0;

        explicit Key(std::string_view text) : size(static_cast<std::uint8_t>(text.size())) {
            unsigned char bytes[kLongest] = {};
            if (!text.empty()) std::memcpy(bytes, text.data(), text.size()); // an empty view may have no address
            std::memcpy(words, bytes, kLongest);
        }
    };

    // Entries for a column of about this many different texts: twice as
    // many, from 64 up to 16,384 (640 KB, what a column of measurements with
    // two decimals needs).
    explicit RecentTexts(std::size_t expectedDistinct) {
        indexBits_ = 6;
        while (indexBits_ < 14 && (std::size_t{1} << indexBits_) < 2 * expectedDistinct) ++indexBits_;
        entries_.resize(std::size_t{1} << indexBits_);
    }

    struct Entry {
        std::uint64_t words[2] = {0, 0};
        std::int64_t* marker = nullptr;
        double number = 0;
        std::uint8_t size = kEmpty;
        std::uint8_t characters = 0; // at most kLongest
        bool missing = false;
        bool isNumber = false;
        NumberWriting writing = NumberWriting::text;

        CellOutcome outcome() const { return {marker, number, characters, missing, isNumber, writing}; }

        bool holds(const Key& key) const {
            return size == key.size && words[0] == key.words[0] && words[1] == key.words[1];
        }
        void remember(const Key& key, const CellOutcome& what) {
            words[0] = key.words[0];
            words[1] = key.words[1];
            size = key.size;
            marker = what.marker;
            number = what.number;
            characters = static_cast<std::uint8_t>(what.characters);
            missing = what.missing;
            isNumber = what.isNumber;
            writing = what.writing;
        }
    };

    // The entry where the text of `key` is, or would be, kept.
    Entry& entry(const Key& key) {
        const std::uint64_t h = (key.words[0] * 0x9E3779B97F4A7C15ULL) ^ (key.words[1] * 0xC2B2AE3D27D4EB4FULL) ^ key.size;
        return entries_[static_cast<std::size_t>((h ^ (h >> 29)) * 0xBF58476D1CE4E5B9ULL >> (64 - indexBits_))];
    }

private:
    static constexpr std::uint8_t kEmpty = 0xFF; // no text is this long
    static_assert(sizeof(Entry) <= 40);

    int indexBits_ = 0;
    std::vector<Entry> entries_;
};

// Feeds cells one at a time; the cells must outlive the scanner, since
// distinct values longer than a cell holds borrow from them.
class ColumnScanner {
public:
    // For a column of about `expectedDistinct` different texts, of a table
    // whose borrowed cells point into `texts`.
    explicit ColumnScanner(std::size_t expectedDistinct = 0, std::shared_ptr<const void> texts = {})
        : texts_(std::move(texts)), recent_(expectedDistinct) {
        distinct_.reserve(expectedDistinct);
    }

    void add(const Cell& cell) { add(cell.view(), cell.isBorrowed()); }
    // `borrowed`: the text lies in the table's buffer.
    void add(std::string_view cell, bool borrowed = false) {
        borrowed_ = borrowed;
        if (cell.size() > RecentTexts::kLongest) {
            addNew(cell);
            return;
        }
        const RecentTexts::Key key(cell);
        RecentTexts::Entry& entry = recent_.entry(key);
        if (!entry.holds(key)) {
            entry.remember(key, addNew(cell));
            return;
        }
        // The same text as before: the same outcome, and it is among the distinct values already.
        const CellOutcome outcome = entry.outcome();
        if (outcome.missing) {
            ++scan_.missingCount;
            if (outcome.marker) ++*outcome.marker;
            return;
        }
        countPresent(cell, outcome);
    }

    ColumnScan finish(DecimalMark mark) && {
        scan_.uniqueCount = static_cast<std::int64_t>(distinct_.size());
        for (std::size_t m = 0; m < scan_.numbersByMark.size(); ++m) {
            ColumnScan::NumbersRead& read = scan_.numbersByMark[m];
            read.allWhole = read.count > 0 && allWhole_[m];
            read.summary = numbers_[m].summary();
        }
        for (auto& [marker, count] : markers_) scan_.observedMissingMarkers.emplace(marker, count);
        scan_.readWith(mark);
        return std::move(scan_);
    }

private:
    // Counts a cell in full, and says what it came to.
    CellOutcome addNew(std::string_view cell) {
        CellOutcome outcome;
        std::string_view trimmed = text::trimmedView(cell);
        if (MissingValue::isMissing(trimmed)) {
            ++scan_.missingCount;
            outcome.missing = true;
            outcome.marker = countMarker(trimmed);
            return outcome;
        }
        if (isPlainASCII(cell)) {
            // One character per byte, and the trimmed text is its own key.
            outcome.characters = static_cast<std::int64_t>(cell.size());
            distinct_.insert(trimmed);
        } else {
            // Folding and character segmentation need ICU: do them once per
            // different cell text (answers repeat a lot in surveys).
            auto [known, isNew] = complexCells_.try_emplace(cell, 0);
            if (isNew) {
                known->second = static_cast<std::int64_t>(text::characterCount(cell));
                addFolded(trimmed);
            }
            outcome.characters = known->second;
        }
        if (auto number = parseNumber(trimmed)) {
            outcome.isNumber = true;
            outcome.number = *number;
            outcome.writing = writingOfNumber(trimmed);
        } else {
            outcome.writing = writingOfNonNumber(trimmed);
        }
        countPresent(cell, outcome);
        return outcome;
    }

    void countPresent(std::string_view cell, const CellOutcome& outcome) {
        ++scan_.nonMissingCount;
        if (scan_.sampleValues.size() < kSampleCount)
            scan_.sampleValues.push_back(borrowed_ ? SharedText::borrowing(texts_, cell) : SharedText(cell));
        scan_.totalCharacters += outcome.characters;
        scan_.longestCharacters = std::max(scan_.longestCharacters, outcome.characters);
        scan_.writings.add(outcome.writing);
        if (outcome.isNumber) {
            // Every mark reads it, but the comma a full stop before three digits ("1.200").
            const bool whole = outcome.number == std::round(outcome.number);
            for (std::size_t m = 0; m < scan_.numbersByMark.size(); ++m) {
                if (m == static_cast<std::size_t>(DecimalMark::comma) && outcome.writing == NumberWriting::pointGroup)
                    continue;
                ++scan_.numbersByMark[m].count;
                allWhole_[m] = allWhole_[m] && whole;
                numbers_[m].add(outcome.number);
            }
        }
    }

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

    // Counts a missing cell under its marker; the marker's counter, if it has one.
    std::int64_t* countMarker(std::string_view trimmed) {
        if (trimmed.empty()) return &++markers_["(blank)"];
        auto marker = MissingValue::displayMarker(trimmed);
        if (!marker) return nullptr; // unreachable: the cell was found missing
        auto found = markers_.find(*marker);
        if (found == markers_.end()) found = markers_.emplace(std::move(*marker), 0).first;
        return &++found->second;
    }

    ColumnScan scan_;
    std::shared_ptr<const void> texts_;
    bool borrowed_ = false; // the cell being counted lies in texts_
    std::array<bool, 2> allWhole_ = {true, true};       // by decimal mark
    std::array<NumericSummaryAccumulator, 2> numbers_; // by decimal mark
    FoldedKeySet distinct_;
    RecentTexts recent_;
    std::unordered_map<std::string_view, std::int64_t> complexCells_; // cell -> characters
    std::deque<std::string> ownedKeys_; // deque: keys never move, so views stay valid
    std::map<std::string, std::int64_t, std::less<>> markers_; // nodes stay put: counters are kept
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

ColumnScan scanColumn(const Table& rows, std::size_t columnIndex, DecimalMark mark) {
    ColumnScanner scanner(0, rows.texts());
    for (RowView row : rows) {
        if (columnIndex < row.size()) scanner.add(row[columnIndex]);
        else scanner.add(std::string_view());
    }
    return std::move(scanner).finish(mark);
}

NumberWritings numberWritings(const Table& rows, std::size_t columnIndex) {
    // Every missing-value marker is written as text, and text is not counted on.
    NumberWritings writings;
    for (RowView row : rows)
        if (columnIndex < row.size()) writings.add(numberWriting(row[columnIndex].view()));
    return writings;
}

ColumnScan scanCells(const std::vector<std::string>& cells, DecimalMark mark) {
    ColumnScanner scanner;
    for (const auto& cell : cells) scanner.add(std::string_view(cell));
    return std::move(scanner).finish(mark);
}

bool NumberWritings::holdsLists(DecimalMark mark) const {
    return of(NumberWriting::list) > 0 || (mark == DecimalMark::comma && of(NumberWriting::commaGroups) > 0);
}

MarkedNumbers NumberWritings::read(DecimalMark mark, std::int64_t present) const {
    MarkedNumbers marked;
    if (holdsLists(mark)) return marked;
    std::int64_t withMark = 0; // unread cells written as the mark writes numbers
    for (std::size_t w = 0; w < cells.size(); ++w) {
        const auto writing = static_cast<NumberWriting>(w);
        switch (markReading(writing, mark)) {
        case MarkReading::number: marked.numberLike += cells[w]; continue;
        case MarkReading::decimalComma: marked.decimalCommas += cells[w]; break;
        case MarkReading::thousandsMark: marked.thousandsMarks += cells[w]; break;
        case MarkReading::text:
        case MarkReading::list: continue;
        }
        marked.numberLike += cells[w];
        if (writtenWithMark(writing, mark)) withMark += cells[w];
    }
    const std::int64_t unread = marked.decimalCommas + marked.thousandsMarks;
    marked.unread = DataVariable::mostlyNumbers(marked.numberLike, present) &&
                    (withMark > 0 || unread > marked.numberLike - unread);
    return marked;
}

void ColumnScan::readWith(DecimalMark mark) {
    decimalMark = mark;
    const NumbersRead& read = numbersByMark[static_cast<std::size_t>(mark)];
    numericCount = read.count;
    numbersAllWhole = read.allWhole;
    numericSummary = read.summary;
    const MarkedNumbers marked = writings.read(mark, nonMissingCount);
    numberLikeCount = marked.numberLike;
    decimalCommaCount = marked.decimalCommas;
    thousandsMarkCount = marked.thousandsMarks;
    numbersUnread = marked.unread;
}

DecimalMark decimalMarkOf(std::span<const ColumnScan> columns) {
    // Cells only one mark writes, then the thousands marks only one writes whole numbers with.
    std::int64_t comma = 0, point = 0, commaThousands = 0, pointThousands = 0;
    for (const ColumnScan& column : columns) {
        const NumberWritings& w = column.writings;
        if (w.of(NumberWriting::list) > 0) continue;
        comma += w.of(NumberWriting::commaDecimal) + w.of(NumberWriting::pointGroups);
        point += w.of(NumberWriting::pointDecimal) + w.of(NumberWriting::commaGroups) +
                 w.of(NumberWriting::commaGroupsDecimal);
        commaThousands += w.of(NumberWriting::pointGroup);
        pointThousands += w.of(NumberWriting::commaGroup);
    }
    if (comma != point) return comma > point ? DecimalMark::comma : DecimalMark::point;
    return commaThousands > pointThousands ? DecimalMark::comma : DecimalMark::point;
}

namespace {

struct ColumnCost {
    double cost = 0;
    std::size_t expectedDistinct = 0;
    bool mostlyDifferent = false; // in the sample: most cells are new to the recent texts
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
    std::vector<std::uint32_t> seen; // per sampled key, how often
    for (std::size_t column = 0; column < columnCount; ++column) {
        FoldedKeySet distinct;
        distinct.reserve(samples);
        seen.assign(samples, 0);
        double bytes = 0;
        for (std::size_t k = 0; k < samples; ++k) {
            RowView row = rows[k * n / samples];
            std::string_view cell = column < row.size() ? row[column].view() : std::string_view();
            ++seen[distinct.insert(cell)];
            bytes += static_cast<double>(cell.size());
        }
        const double distinctShare = static_cast<double>(distinct.size()) / static_cast<double>(samples);
        costs[column].cost = static_cast<double>(n) * (1.0 + bytes / static_cast<double>(samples) / 16.0 + 4.0 * distinctShare);
        // A column that repeats its values in the sample has few in all. One
        // whose sampled values are mostly different grows with the rows,
        // unless enough of them came twice to tell its size (Chao's estimate
        // from the values seen once and twice): measurements with a few
        // thousand values are mostly different in 1,024 rows.
        const auto once = static_cast<double>(std::count(seen.begin(), seen.end(), 1u));
        const auto twice = static_cast<double>(std::count(seen.begin(), seen.end(), 2u));
        const double growing = distinctShare * static_cast<double>(n);
        double expected = static_cast<double>(distinct.size()) * 2;
        if (distinctShare > 0.5) {
            costs[column].mostlyDifferent = true;
            expected = twice < 8 ? growing
                                 : std::min(growing, static_cast<double>(distinct.size()) +
                                                         once * (once - 1) / (2 * (twice + 1)));
        }
        costs[column].expectedDistinct = static_cast<std::size_t>(expected);
    }
    return costs;
}

// A cell's visit counts as this many bytes of its text: a stop is checked
// after about 16,384 short cells, or 1 MiB of text, of a unit of work.
constexpr std::size_t kWorkPerCell = 64;
constexpr std::size_t kWorkBetweenStopChecks = std::size_t{1} << 20;

} // namespace

std::vector<ColumnScan> scanColumns(const Table& rows, std::size_t columnCount, DecimalMark mark) {
    // Units of work: a dear column (free text, identifiers, measures: mostly
    // different values in the sample, or more than twice the median cost)
    // alone, up to four cheap neighbours together, since neighbouring cells
    // of a row share its cache lines, while there are columns enough for
    // every thread to take a unit of its own. Each unit is taken, dearest
    // first, by whichever thread of the pool is free.
    const std::vector<ColumnCost> costs = estimateCosts(rows, columnCount);
    std::vector<double> sortedCosts(columnCount);
    for (std::size_t i = 0; i < columnCount; ++i) sortedCosts[i] = costs[i].cost;
    std::nth_element(sortedCosts.begin(), sortedCosts.begin() + static_cast<std::ptrdiff_t>(columnCount / 2),
                     sortedCosts.end());
    const double dear = columnCount == 0 ? 0 : 2 * sortedCosts[columnCount / 2];
    const std::size_t neighbours = std::clamp<std::size_t>(columnCount / ThreadPool::threadCount(), 1, 4);
    struct Unit {
        std::vector<std::size_t> columns;
        double cost = 0;
        bool alone = false;
    };
    std::vector<Unit> units;
    for (std::size_t column = 0; column < columnCount; ++column) {
        const bool isDear = costs[column].mostlyDifferent || costs[column].cost > dear;
        if (isDear || units.empty() || units.back().alone || units.back().columns.size() == neighbours)
            units.push_back({{}, 0, isDear});
        units.back().columns.push_back(column);
        units.back().cost += costs[column].cost;
    }
    std::stable_sort(units.begin(), units.end(), [](const Unit& a, const Unit& b) { return a.cost > b.cost; });

    std::vector<ColumnScan> scans(columnCount);
    ThreadPool::parallelFor(units.size(), [&](std::size_t u) {
        const std::vector<std::size_t>& columns = units[u].columns;
        std::vector<ColumnScanner> scanners;
        scanners.reserve(columns.size());
        for (std::size_t column : columns) scanners.emplace_back(costs[column].expectedDistinct, rows.texts());
        std::size_t work = 0;
        for (RowView row : rows) {
            // An import asked to stop ends within a bounded stretch of cells and text.
            if (work >= kWorkBetweenStopChecks) {
                Cancellation::checkpoint();
                work = 0;
            }
            for (std::size_t k = 0; k < columns.size(); ++k) {
                if (columns[k] < row.size()) {
                    scanners[k].add(row[columns[k]]);
                    work += kWorkPerCell + row[columns[k]].view().size();
                } else {
                    scanners[k].add(std::string_view());
                    work += kWorkPerCell;
                }
            }
        }
        for (std::size_t k = 0; k < columns.size(); ++k) scans[columns[k]] = std::move(scanners[k]).finish(mark);
    });
    return scans;
}

} // namespace vantrel
