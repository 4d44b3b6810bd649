#include "VantrelCore/dataset/TextArena.hpp"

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
        free_ = blocks_.emplace_back(std::make_unique_for_overwrite<char[]>(kBlockBytes)).get();
        freeBytes_ = kBlockBytes;
    }
    char* kept = free_;
    std::memcpy(kept, text.data(), text.size());
    free_ += text.size();
    freeBytes_ -= text.size();
    return {kept, text.size()};
}

} // namespace vantrel
