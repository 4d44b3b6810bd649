#pragma once

// The cells of a number column that are neither numbers nor missing-value
// markers ("2,5", "refused", "<1", "99+"; "1.200" where the comma is the
// file's decimal mark). No figure takes them in, and they are not missing
// either: every cell a figure reads is a value, a missing cell, an infinite
// value or one of these, and each kind left out is counted and named where
// the figure is shown, as ±∞ are. These are named by their first few texts.

#include "VantrelCore/support/NumberParsing.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

struct NotNumbers {
    // How many distinct texts a sentence names.
    static constexpr std::size_t kNamed = 3;

    std::int64_t count = 0;
    std::vector<std::string> first; // the first kNamed distinct texts, trimmed, in row order
    std::vector<std::size_t> rows;  // the rows they stand on, ascending
    std::vector<std::string> texts; // their texts, trimmed, one per row of `rows`

    // Whether a cell is one: not a missing-value marker, and no number by the
    // one number rule in a file of the decimal mark.
    static bool isNotNumber(std::string_view cell, DecimalMark mark = DecimalMark::point);
    // Counts the cell of `row` when it is one.
    void take(std::size_t row, std::string_view cell, DecimalMark mark = DecimalMark::point);
    // Counts a cell that is one, its text among the first, without its row
    // (a note needs no more: a large column keeps no list of its texts).
    void countText(std::string_view cell);
    // The count and the first texts alone, for a figure kept long after the reading.
    NotNumbers named() const { return {count, first, {}, {}}; }
    // How many stand on the rows `keep(row)` takes (a group's).
    template <typename Keep> std::int64_t countWhere(Keep keep) const {
        std::int64_t n = 0;
        for (std::size_t row : rows)
            if (keep(row)) ++n;
        return n;
    }
    // Those on the rows `keep(row)` takes, named by their own first texts.
    template <typename Keep> NotNumbers where(Keep keep) const {
        NotNumbers kept;
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (keep(rows[i])) kept.take(rows[i], texts[i]);
        return kept;
    }

    // "1 value is not a number ("2,5") and was left out." / "3 values are not
    // numbers ("refused", "<1", "99+") and were left out."; empty for none.
    std::string sentence() const;
    // Whether a text is such a sentence (a result's warnings hold it among others).
    static bool isSentence(std::string_view text);
    // The same beside a count a screen shows: " (+1 not a number, left out)";
    // empty for none.
    std::string note() const;
    // The first texts, quoted and joined: "\"2,5\", \"3,5\"".
    std::string namedTexts() const;

    bool operator==(const NotNumbers&) const = default;
};

// A column read for figures: its numbers (absent for a missing cell and for a
// cell that is not a number) and the cells that are not numbers.
struct NumberColumn {
    std::vector<std::optional<double>> values;
    NotNumbers notNumbers;

    // Reads the next row's cell, in a file of the decimal mark.
    void take(std::string_view cell, DecimalMark mark = DecimalMark::point);
    // The column of these cells, one per row.
    static NumberColumn of(std::span<const std::string> cells, DecimalMark mark = DecimalMark::point);
};

} // namespace vantrel
