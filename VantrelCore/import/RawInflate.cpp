#include "VantrelCore/import/RawInflate.hpp"

#include <zlib.h>

#include <algorithm>

namespace vantrel {

RawInflateOutcome inflateRaw(std::string_view compressed, std::size_t limit) {
    RawInflateOutcome outcome;
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
        outcome.corrupt = true;
        return outcome;
    }
    constexpr std::size_t chunk = 64 * 1024;
    constexpr std::size_t inputChunk = std::size_t(1) << 30; // zlib counts in 32 bits
    std::string& out = outcome.bytes;
    std::size_t consumed = 0;
    while (out.size() < limit) {
        if (stream.avail_in == 0 && consumed < compressed.size()) {
            std::size_t take = std::min(inputChunk, compressed.size() - consumed);
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data() + consumed));
            stream.avail_in = static_cast<uInt>(take);
            consumed += take;
        }
        std::size_t before = out.size();
        std::size_t want = std::min(chunk, limit - before);
        out.resize(before + want);
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + before);
        stream.avail_out = static_cast<uInt>(want);
        int rc = ::inflate(&stream, Z_NO_FLUSH);
        out.resize(before + (want - stream.avail_out));
        if (rc == Z_STREAM_END) break;
        if (rc == Z_OK) continue;
        if (rc == Z_BUF_ERROR && stream.avail_in == 0 && consumed < compressed.size()) continue;
        outcome.corrupt = rc != Z_BUF_ERROR; // Z_BUF_ERROR here: the input ran out early
        break;
    }
    inflateEnd(&stream);
    return outcome;
}

} // namespace vantrel
