#include "VantrelCore/dataset/TextArena.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

namespace vantrel {

std::string_view TextArena::keep(std::string_view text) {
    if (text.empty()) return {};
    if (text.size() > freeBytes_) {
        // A text of more than a quarter block gets a block of its own, so the
        // free end of the shared block is not thrown away for it.
        if (text.size() > kBlockBytes / 4) {
            auto& block = blocks_.emplace_back(std::make_unique_for_overwrite<char[]>(text.size()));
            std::memcpy(block.get(), text.data(), text.size());
            return {block.get(), text.size()};
        }
        const std::size_t bytes = std::max(nextBlockBytes_, std::bit_ceil(text.size()));
        free_ = blocks_.emplace_back(std::make_unique_for_overwrite<char[]>(bytes)).get();
        freeBytes_ = bytes;
        nextBlockBytes_ = std::min(kBlockBytes, 2 * bytes);
    }
    char* kept = free_;
    std::memcpy(kept, text.data(), text.size());
    free_ += text.size();
    freeBytes_ -= text.size();
    return {kept, text.size()};
}

} // namespace vantrel
