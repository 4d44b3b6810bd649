#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <vector>

namespace vantrel {

struct ImportRowSummary {
    std::int64_t dataRowIndex = 0;
    std::int64_t sourceRowNumber = 0;
    std::int64_t missingCount = 0;
    std::int64_t nonMissingCount = 0;
    std::int64_t originalColumnCount = 0;
    std::int64_t normalizedColumnCount = 0;
    std::int64_t extraFieldCount = 0;
    std::int64_t paddedFieldCount = 0;
    bool operator==(const ImportRowSummary&) const = default;
};

// The row summaries of an import, one per kept row, read as a list of
// ImportRowSummary values. An import's summaries mostly follow from a row's
// place: its index is its position plus one, every row is as wide as the
// table, its present cells are the rest of that width, and its extra and
// padded fields are the difference between its original width and the
// table's. Such a row keeps only its source row number, missing count and
// original width (16 bytes where a summary takes 64); once a summary that does
// not follow is added, the list keeps every summary whole.
class ImportRowSummaries {
public:
    // What a row costs when its summary follows from its place.
    static constexpr std::size_t kCompactRowBytes = 16;

    ImportRowSummaries() = default;
    ImportRowSummaries(std::initializer_list<ImportRowSummary> rows);
    explicit ImportRowSummaries(const std::vector<ImportRowSummary>& rows);

    std::size_t size() const noexcept { return whole_ ? rows_.size() : compact_.size(); }
    bool empty() const noexcept { return size() == 0; }
    ImportRowSummary operator[](std::size_t index) const;
    ImportRowSummary front() const { return (*this)[0]; }
    ImportRowSummary back() const { return (*this)[size() - 1]; }

    void reserve(std::size_t rows);
    void push_back(const ImportRowSummary& row);

    // Makes room for `rows` summaries of a table `width` columns wide, to be
    // set by position; the list must be empty.
    void resize(std::size_t rows, std::int64_t width);
    // Sets the summary at `index` if it follows from its place and returns
    // true; otherwise changes nothing and returns false. Calls for different
    // positions may run at once.
    bool setFollowing(std::size_t index, const ImportRowSummary& row) noexcept;
    // Sets the summary at `index`, whatever it holds.
    void set(std::size_t index, const ImportRowSummary& row);

    class Iterator {
    public:
        using value_type = ImportRowSummary;
        using reference = ImportRowSummary;
        using difference_type = std::ptrdiff_t;
        using iterator_category = std::input_iterator_tag;

        Iterator(const ImportRowSummaries* list, std::size_t index) : list_(list), index_(index) {}
        ImportRowSummary operator*() const { return (*list_)[index_]; }
        Iterator& operator++() {
            ++index_;
            return *this;
        }
        bool operator==(const Iterator& other) const { return index_ == other.index_; }

    private:
        const ImportRowSummaries* list_;
        std::size_t index_;
    };
    using iterator = Iterator;
    using const_iterator = Iterator;
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, size()}; }

    friend bool operator==(const ImportRowSummaries& a, const ImportRowSummaries& b);

private:
    struct Compact {
        std::int64_t sourceRowNumber = 0;
        std::uint32_t missingCount = 0;
        std::uint32_t originalColumnCount = 0;
    };
    static_assert(sizeof(Compact) == kCompactRowBytes);

    bool follows(std::size_t index, const ImportRowSummary& row) const noexcept;
    // What a row that follows from its place keeps of its summary.
    static Compact compacted(const ImportRowSummary& row) noexcept;
    void keepWhole();

    std::int64_t width_ = -1; // the table's, once known
    bool whole_ = false;
    std::vector<Compact> compact_;
    std::vector<ImportRowSummary> rows_; // once whole
};

} // namespace vantrel
