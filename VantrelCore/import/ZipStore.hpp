#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::ZipStore {

// Lenient lookup of one entry in an archive held in memory: scans the local
// file headers for the first one named `name` (compared byte for byte) and
// returns its stored or deflated bytes. Every fault gives nothing, and so does
// an entry of more than `limit` bytes (its declared size or what it inflates to).
// An empty entry gives nothing too (one that declares no bytes may have its
// size in a data descriptor), unless `emptyStored` is EmptyEntry::empty: then
// an entry stored (method 0) without a data descriptor, or deflated to no
// bytes, gives the empty buffer.
enum class EmptyEntry { absent, empty };
std::optional<std::string> extract(std::string_view archive, std::string_view name,
                                   std::size_t limit = std::numeric_limits<std::size_t>::max(),
                                   EmptyEntry emptyStored = EmptyEntry::absent);

} // namespace vantrel::ZipStore
