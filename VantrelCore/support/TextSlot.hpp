#pragma once

// One slot of an open-addressing table of texts: the text's hash (0 marks an
// empty slot) and the text itself, copied into the slot when it has at most
// eight bytes, so that probing reads no memory elsewhere (the cell a key came
// from may lie far back in a table); a longer text is held as a view, and the
// table's user keeps it alive.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace vantrel {

struct TextSlot {
    std::uint64_t hash = 0;
    const char* external = nullptr;
    std::size_t size = 0;
    char inlineBytes[8];

    std::string_view key() const { return {size <= sizeof inlineBytes ? inlineBytes : external, size}; }
    static TextSlot make(std::uint64_t hash, std::string_view key) {
        TextSlot slot;
        slot.hash = hash;
        slot.size = key.size();
        if (key.size() <= sizeof slot.inlineBytes)
            std::memcpy(slot.inlineBytes, key.data(), key.size());
        else
            slot.external = key.data();
        return slot;
    }
};
static_assert(sizeof(TextSlot) == 32);

} // namespace vantrel
