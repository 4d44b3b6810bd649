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
    static constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

    std::vector<std::unique_ptr<char[]>> blocks_;
    char* free_ = nullptr; // the rest of the last shared block
    std::size_t freeBytes_ = 0;
};

} // namespace vantrel
