#include "VantrelCore/import/RawInflate.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>

namespace vantrel {

struct RawInflater::Stream {
    z_stream z{};
    bool ready = false; // initialised; reset before each later stream
    std::array<char, 64 * 1024> out;
};

RawInflater::RawInflater() : stream_(std::make_unique<Stream>()) {}

RawInflater::~RawInflater() {
    if (stream_->ready) inflateEnd(&stream_->z);
}

RawInflateProgress RawInflater::inflate(std::string_view compressed, std::size_t limit,
                                        const std::function<bool(std::string_view)>& sink) {
    RawInflateProgress progress;
    z_stream& stream = stream_->z;
    if (stream_->ready) {
        stream_->ready = inflateReset2(&stream, -MAX_WBITS) == Z_OK;
    } else {
        stream = z_stream{};
        stream_->ready = inflateInit2(&stream, -MAX_WBITS) == Z_OK;
    }
    if (!stream_->ready) {
        progress.corrupt = true;
        return progress;
    }
    constexpr std::size_t chunk = 64 * 1024;
    constexpr std::size_t inputChunk = std::size_t(1) << 30; // zlib counts in 32 bits
    std::array<char, chunk>& out = stream_->out;
    stream.avail_in = 0;
    std::size_t consumed = 0;
    while (progress.produced < limit) {
        if (stream.avail_in == 0 && consumed < compressed.size()) {
            std::size_t take = std::min(inputChunk, compressed.size() - consumed);
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data() + consumed));
            stream.avail_in = static_cast<uInt>(take);
            consumed += take;
        }
        std::size_t want = std::min(chunk, limit - progress.produced);
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = static_cast<uInt>(want);
        int rc = ::inflate(&stream, Z_NO_FLUSH);
        std::size_t got = want - stream.avail_out;
        progress.produced += got;
        if (got > 0 && !sink(std::string_view(out.data(), got))) {
            progress.stopped = true;
            break;
        }
        if (rc == Z_STREAM_END) break;
        if (rc == Z_OK) continue;
        if (rc == Z_BUF_ERROR && stream.avail_in == 0 && consumed < compressed.size()) continue;
        progress.corrupt = rc != Z_BUF_ERROR; // Z_BUF_ERROR here: the input ran out early
        break;
    }
    return progress;
}

RawInflateProgress inflateRaw(std::string_view compressed, std::size_t limit,
                              const std::function<bool(std::string_view)>& sink) {
    RawInflater inflater;
    return inflater.inflate(compressed, limit, sink);
}

RawInflateOutcome inflateRaw(std::string_view compressed, std::size_t limit) {
    RawInflateOutcome outcome;
    RawInflateProgress progress = inflateRaw(compressed, limit, [&](std::string_view piece) {
        outcome.bytes.append(piece);
        return true;
    });
    outcome.corrupt = progress.corrupt;
    return outcome;
}

} // namespace vantrel
