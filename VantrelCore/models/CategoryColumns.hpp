#pragma once

// The label rule of the ANOVA family and the categorical tests. A text is
// missing when, trimmed and lower-cased, it is a missing-value marker; every
// other text is a category exactly as passed (untrimmed, case kept), texts
// that are canonically equivalent (equal in NFC) are one category, and the
// categories of a column are numbered in order of first appearance among the
// complete rows, never alphabetically.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vantrel::CategoryColumns {

struct Coded {
    std::vector<std::size_t> rows;                // complete rows, in input order
    std::vector<std::vector<std::string>> labels; // per column: categories as first seen among the complete rows
    std::vector<std::vector<std::int32_t>> codes; // per column: the category of every complete row

    std::size_t count() const { return rows.size(); }
};

// A row is complete when no column's text is missing and, when rowUsable is
// not empty, its flag is set. Every column (and rowUsable, when given) must
// hold `length` entries.
Coded code(std::span<const std::span<const std::string>> columns, std::size_t length,
           std::span<const char> rowUsable = {});

} // namespace vantrel::CategoryColumns
