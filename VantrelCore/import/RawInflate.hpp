#pragma once

#include <cstddef>
#include <functional>
#include <memory>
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

struct RawInflateProgress {
    std::size_t produced = 0;
    bool corrupt = false;
    bool stopped = false; // the sink asked to stop
};

// The same decoding, each piece handed to `sink` as it is produced instead of
// being kept; a false from the sink stops the decoding.
RawInflateProgress inflateRaw(std::string_view compressed, std::size_t limit,
                              const std::function<bool(std::string_view)>& sink);

// That decoding for many streams one after the other (the members of one
// archive): the decoder's state and window are made once, not per stream.
class RawInflater {
public:
    RawInflater();
    ~RawInflater();
    RawInflater(const RawInflater&) = delete;
    RawInflater& operator=(const RawInflater&) = delete;

    RawInflateProgress inflate(std::string_view compressed, std::size_t limit,
                               const std::function<bool(std::string_view)>& sink);

private:
    struct Stream;
    std::unique_ptr<Stream> stream_;
};

} // namespace vantrel
