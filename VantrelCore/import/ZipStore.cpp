#include "VantrelCore/import/ZipStore.hpp"

#include <zlib.h>

#include <algorithm>
#include <cstdint>

namespace vantrel::ZipStore {

namespace {

constexpr std::int64_t localHeaderSize = 30;
// Deflate cannot expand data by more than about 1,032 : 1.
constexpr std::int64_t maxDeflateRatio = 1032;
constexpr std::int64_t deflateSlack = 1024;
constexpr std::int64_t minimumCapacity = 65536;

// Callers check that at + width lies within the archive.
std::uint32_t u32(std::string_view bytes, std::int64_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::uint16_t u16(std::string_view bytes, std::int64_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
    return std::uint16_t(p[0] | p[1] << 8);
}

// Raw deflate into a buffer that grows with the output up to the capacity;
// output beyond it is cut off. A corrupt stream or no output gives nothing.
std::optional<std::string> inflate(std::string_view compressed, std::int64_t expectedSize) {
    const auto capacity = static_cast<std::size_t>(
        std::max({expectedSize, 4 * static_cast<std::int64_t>(compressed.size()), minimumCapacity}));
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return std::nullopt;
    constexpr std::size_t chunk = 64 * 1024;
    constexpr std::size_t inputChunk = std::size_t(1) << 30;
    std::string out;
    std::size_t consumed = 0;
    bool failed = false;
    while (out.size() < capacity) {
        if (stream.avail_in == 0 && consumed < compressed.size()) {
            std::size_t take = std::min(inputChunk, compressed.size() - consumed);
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data() + consumed));
            stream.avail_in = static_cast<uInt>(take);
            consumed += take;
        }
        std::size_t before = out.size();
        std::size_t want = std::min(chunk, capacity - before);
        out.resize(before + want);
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + before);
        stream.avail_out = static_cast<uInt>(want);
        int rc = ::inflate(&stream, Z_NO_FLUSH);
        out.resize(before + (want - stream.avail_out));
        if (rc == Z_STREAM_END) break;
        if (rc == Z_OK) continue;
        if (rc == Z_BUF_ERROR && stream.avail_in == 0 && consumed < compressed.size()) continue;
        failed = rc != Z_BUF_ERROR; // Z_BUF_ERROR here: the input ran out early
        break;
    }
    inflateEnd(&stream);
    if (failed || out.empty()) return std::nullopt;
    return out;
}

} // namespace

std::optional<std::string> extract(std::string_view archive, std::string_view name) {
    const auto length = static_cast<std::int64_t>(archive.size());
    std::int64_t q = 0;
    while (q + localHeaderSize <= length) {
        if (u32(archive, q) != 0x04034B50) {
            ++q;
            continue;
        }
        const std::uint16_t method = u16(archive, q + 8);
        const std::int64_t compressedSize = u32(archive, q + 18);
        const std::int64_t uncompressedSize = u32(archive, q + 22);
        const std::int64_t nameLength = u16(archive, q + 26);
        const std::int64_t extraLength = u16(archive, q + 28);
        if (q + localHeaderSize + nameLength > length) return std::nullopt;
        const std::int64_t start = q + localHeaderSize + nameLength + extraLength;
        if (archive.substr(static_cast<std::size_t>(q + localHeaderSize), static_cast<std::size_t>(nameLength)) != name) {
            q = start + compressedSize;
            continue;
        }
        if (compressedSize == 0 || start + compressedSize > length) return std::nullopt;
        const std::string_view data = archive.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(compressedSize));
        if (method == 0) return std::string(data);
        if (method != 8) return std::nullopt;
        if (uncompressedSize > maxDeflateRatio * compressedSize + deflateSlack) return std::nullopt;
        return inflate(data, uncompressedSize);
    }
    return std::nullopt;
}

} // namespace vantrel::ZipStore
