#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vantrel {

struct RawInflateOutcome {
    std::string bytes; // what was produced, at most the limit
    bool corrupt = false; // zlib reported a broken stream (running out of input early is not corrupt)
};

// Raw deflate (no zlib or gzip header), decoded in 64 KiB steps so memory
// grows with the output actually produced, never with a size a file declares.
// Stops at the end of the stream or once `limit` bytes have been produced.
RawInflateOutcome inflateRaw(std::string_view compressed, std::size_t limit);

} // namespace vantrel
