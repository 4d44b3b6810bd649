#pragma once

// Hands the pages of a file buffer back to the system as a reader moves
// forward through it, so that an import holds the part of the file still
// ahead rather than the whole file beside the table it builds. Only for a
// buffer the reader owns: released bytes read as zero afterwards.

#include <cstddef>
#include <string_view>

namespace vantrel {

class ConsumedPages {
public:
    // Releases nothing: for bytes the reader does not own.
    ConsumedPages() = default;
    // Bytes [from, limit) of the buffer may be released once read past.
    ConsumedPages(std::string_view buffer, std::size_t from, std::size_t limit);

    // Everything before `position` (within the range) has been read and will
    // not be read again. Whole pages go back once a few megabytes are done.
    void advance(std::size_t position);

private:
    const char* base_ = nullptr;
    std::size_t released_ = 0; // releasable bytes before this offset are gone
    std::size_t limit_ = 0;
};

} // namespace vantrel
