#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace vantrel {

// Texts too long to sit inside a cell, copied one after another into blocks,
// so that each costs its bytes and no allocation of its own. Cells of a table
// borrow from it; the table keeps it alive. Kept texts never move.
class TextArena {
public:
    // A copy of `text` that lives as long as the arena.
    std::string_view keep(std::string_view text);
    bool empty() const noexcept { return blocks_.empty(); }

private:
    // Shared blocks start small and double up to the largest, so a table of a
    // few long texts does not cost a megabyte.
    static constexpr std::size_t kFirstBlockBytes = std::size_t{16} << 10;
    static constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t nextBlockBytes_ = kFirstBlockBytes;
    char* free_ = nullptr; // the rest of the last shared block
    std::size_t freeBytes_ = 0;
};

} // namespace vantrel
