#pragma once

#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

namespace vantrel {

// One text cell of a table, in 12 bytes: texts of up to 11 bytes live inline,
// longer ones on the heap. Large surveys hold tens of millions of cells, most of
// them short (codes, numbers, dates), so this takes three eighths of a
// std::string's memory. Reads as a std::string_view; compares with any text.
//
// A longer text is held by its address in 48 bits (every address a Linux
// process is given without asking for more on x86-64 and arm64) and its size
// in 40 bits.
//
// A cell may also borrow its text from a buffer that a Table keeps alive (the
// parsed file itself, or a reader's TextArena), so long texts cost no
// allocation of their own. Borrowed cells live only in a Table's list, or in a
// list that lives no longer than the texts it borrows from (a column scan's
// distinct keys): copying one out makes an owned cell, and a borrowed cell is
// moved only within its list.
class Cell {
public:
    // The longest text a cell holds in itself.
    static constexpr std::size_t kInlineCapacity = 11;

    Cell() noexcept { setInline(0); }
    // Short texts inline, longer ones pointing into `text`, which must outlive the cell.
    static Cell borrowing(std::string_view text) noexcept { return Cell(text, Borrow{}); }
    // A copy that keeps borrowing from the same buffer; for a Table copying its own cells.
    static Cell sharingBuffer(const Cell& other) {
        return other.isBorrowed() ? Cell(other.view(), Borrow{}) : Cell(other);
    }
    bool isBorrowed() const noexcept { return tag() == kBorrowedFlag; }

    Cell(std::string_view text) { assign(text); }          // NOLINT: implicit by design
    Cell(const std::string& text) { assign(text); }        // NOLINT
    Cell(const char* text) { assign(std::string_view(text)); } // NOLINT
    Cell(const Cell& other) { assign(other.view()); }
    // Moving relocates the handle (a table's cells move when its list grows).
    Cell(Cell&& other) noexcept {
        std::memcpy(bytes_, other.bytes_, sizeof bytes_);
        other.setInline(0);
    }
    Cell& operator=(const Cell& other) {
        if (this != &other) {
            Cell copy(other);
            swap(copy);
        }
        return *this;
    }
    Cell& operator=(Cell&& other) noexcept {
        if (this != &other) {
            release();
            std::memcpy(bytes_, other.bytes_, sizeof bytes_);
            other.setInline(0);
        }
        return *this;
    }
    Cell& operator=(std::string_view text) {
        Cell copy(text);
        swap(copy);
        return *this;
    }
    ~Cell() { release(); }

    std::string_view view() const noexcept {
        if (tag() > kInlineCapacity) return {heapPointer(), heapSize()};
        return {bytes_, tag()};
    }
    operator std::string_view() const noexcept { return view(); } // NOLINT
    operator std::string() const { return std::string(view()); }  // NOLINT
    std::string str() const { return std::string(view()); }
    std::size_t size() const noexcept { return view().size(); }
    bool empty() const noexcept { return size() == 0; }
    const char* data() const noexcept { return view().data(); }

    void swap(Cell& other) noexcept {
        char temp[sizeof bytes_];
        std::memcpy(temp, bytes_, sizeof bytes_);
        std::memcpy(bytes_, other.bytes_, sizeof bytes_);
        std::memcpy(other.bytes_, temp, sizeof bytes_);
    }

    friend bool operator==(const Cell& a, const Cell& b) noexcept { return a.view() == b.view(); }
    friend bool operator==(const Cell& a, std::string_view b) noexcept { return a.view() == b; }
    friend bool operator==(const Cell& a, const std::string& b) noexcept { return a.view() == b; }
    friend bool operator==(const Cell& a, const char* b) noexcept { return a.view() == std::string_view(b); }
    friend auto operator<=>(const Cell& a, const Cell& b) noexcept { return a.view() <=> b.view(); }
    friend std::ostream& operator<<(std::ostream& out, const Cell& cell) { return out << cell.view(); }

private:
    struct Borrow {};
    Cell(std::string_view text, Borrow) noexcept {
        if (text.size() <= kInlineCapacity) {
            copyInline(text);
        } else {
            setPointer(text.data(), text.size(), kBorrowedFlag);
        }
    }

    static constexpr unsigned char kHeapFlag = 0x80;
    static constexpr unsigned char kBorrowedFlag = 0x81;
    static constexpr std::size_t kTag = 11;            // inline size, or one of the flags
    static constexpr std::size_t kAddressBytes = 6;    // 48 bits
    static constexpr std::size_t kSizeBytes = 5;       // 40 bits

    std::size_t tag() const noexcept { return static_cast<unsigned char>(bytes_[kTag]); }
    bool isHeap() const noexcept { return tag() == kHeapFlag; }
    const char* heapPointer() const noexcept {
        std::uint64_t address = 0;
        std::memcpy(&address, bytes_, kAddressBytes);
        return reinterpret_cast<const char*>(static_cast<std::uintptr_t>(address));
    }
    std::size_t heapSize() const noexcept {
        std::uint64_t size = 0;
        std::memcpy(&size, bytes_ + kAddressBytes, kSizeBytes);
        return static_cast<std::size_t>(size);
    }
    static bool fits(const char* p, std::size_t size) noexcept {
        return (reinterpret_cast<std::uintptr_t>(p) >> (8 * kAddressBytes)) == 0 && (size >> (8 * kSizeBytes)) == 0;
    }
    void setInline(std::size_t size) noexcept { bytes_[kTag] = static_cast<char>(size); }
    // A text of at most kInlineCapacity bytes into the cell itself.
    void copyInline(std::string_view text) noexcept {
        if (!text.empty()) std::memcpy(bytes_, text.data(), text.size()); // an empty view may have no address
        setInline(text.size());
    }
    void assign(std::string_view text) {
        if (text.size() <= kInlineCapacity) {
            copyInline(text);
            return;
        }
        char* p = new char[text.size()];
        if (!fits(p, text.size())) {
            delete[] p;
            throw std::length_error("a cell's text lies where a cell cannot point");
        }
        std::memcpy(p, text.data(), text.size());
        setPointer(p, text.size(), kHeapFlag);
    }
    void setPointer(const char* p, std::size_t size, unsigned char flag) noexcept {
        assert(fits(p, size));
        const std::uint64_t address = reinterpret_cast<std::uintptr_t>(p);
        const std::uint64_t size64 = size;
        std::memcpy(bytes_, &address, kAddressBytes);
        std::memcpy(bytes_ + kAddressBytes, &size64, kSizeBytes);
        bytes_[kTag] = static_cast<char>(flag);
    }
    void release() noexcept {
        if (isHeap()) delete[] heapPointer();
    }

    char bytes_[12];
};

static_assert(sizeof(Cell) == 12);
static_assert(std::endian::native == std::endian::little, "a long text's address and size are kept as their low bytes");

inline void swap(Cell& a, Cell& b) noexcept { a.swap(b); }

} // namespace vantrel

template <> struct std::hash<vantrel::Cell> {
    std::size_t operator()(const vantrel::Cell& cell) const noexcept { return std::hash<std::string_view>{}(cell.view()); }
};
