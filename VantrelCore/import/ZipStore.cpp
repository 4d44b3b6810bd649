/*
 * Finds one named entry in a zip archive held in memory by walking its local file headers, and
 * returns the entry's bytes either as stored or after raw inflation. extract reads little-endian
 * header fields through u16 and u32 and skips entries with other names by jumping past their
 * declared compressed data. A deflated match is first screened on its declared sizes, then handed
 * to the local inflate, which sizes the output buffer and turns corrupt, oversized or empty output
 * into no value.
 */
#include "VantrelCore/import/ZipStore.hpp"

#include "VantrelCore/import/RawInflate.hpp"


#include <algorithm>
#include <cstdint>

namespace vantrel::ZipStore {

namespace {

// The fixed part of a zip local file header; the name starts at this offset, and every field read
// below lies at offsets 6 to 28 within it.
constexpr std::int64_t localHeaderSize = 30;
// Deflate cannot expand data by more than about 1,032 : 1.
constexpr std::int64_t maxDeflateRatio = 1032;
// Added to the ratio bound so that tiny compressed entries can still declare a few kilobytes: a
// 2-byte entry may declare up to 1032 * 2 + 1024 = 3088 bytes.
constexpr std::int64_t deflateSlack = 1024;
// Floor on the starting inflate capacity, so a small stream with a small declared size still gets
// 64 KiB to fill.
constexpr std::int64_t minimumCapacity = 65536;

// Callers check that at + width lies within the archive.
std::uint32_t u32(std::string_view bytes, std::int64_t at) {
    // Assembles the four bytes least significant first, the order zip stores its integers in.
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// Little-endian 16-bit read under the same bounds rule as u32.
std::uint16_t u16(std::string_view bytes, std::int64_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
    return std::uint16_t(p[0] | p[1] << 8);
}

// Raw deflate into a buffer that grows with the output up to the capacity;
// output beyond it is cut off. A corrupt stream gives nothing, and so do more
// output than the limit and, unless empty entries are kept, no output.
std::optional<std::string> inflate(std::string_view compressed, std::int64_t expectedSize, std::size_t limit,
                                   EmptyEntry emptyEntry) {
    // Capacity is the largest of the declared size, four times the compressed size and 64 KiB:
    // 1,000 compressed bytes declaring 10,000 give max(10000, 4000, 65536) = 65536.
    const auto capacity = static_cast<std::size_t>(
        std::max({expectedSize, 4 * static_cast<std::int64_t>(compressed.size()), minimumCapacity}));
    // Allowing limit + 1 bytes lets output longer than the limit show up as one byte too many, so
    // it is rejected rather than cut to exactly the limit; SIZE_MAX is passed unchanged so the + 1
    // cannot wrap to 0.
    RawInflateOutcome outcome = inflateRaw(compressed, std::min(capacity, limit == SIZE_MAX ? limit : limit + 1));
    if (outcome.corrupt || outcome.bytes.size() > limit) return std::nullopt;
    if (outcome.bytes.empty() && emptyEntry == EmptyEntry::absent) return std::nullopt;
    return std::move(outcome.bytes);
}

} // namespace

std::optional<std::string> extract(std::string_view archive, std::string_view name, std::size_t limit,
                                   EmptyEntry emptyStored) {
    const auto length = static_cast<std::int64_t>(archive.size());
    std::int64_t q = 0;
    // Searches for the local header signature one byte at a time, so bytes before or between
    // entries are passed over; the loop stops once fewer than 30 bytes remain.
    while (q + localHeaderSize <= length) {
        if (u32(archive, q) != 0x04034B50) {
            ++q;
            continue;
        }
        const std::uint16_t flags = u16(archive, q + 6);
        const std::uint16_t method = u16(archive, q + 8);
        const std::int64_t compressedSize = u32(archive, q + 18);
        const std::int64_t uncompressedSize = u32(archive, q + 22);
        const std::int64_t nameLength = u16(archive, q + 26);
        const std::int64_t extraLength = u16(archive, q + 28);
        // Only the name has to fit before it is compared; the extra field and the data are
        // bounds-checked just for the matching entry.
        if (q + localHeaderSize + nameLength > length) return std::nullopt;
        const std::int64_t start = q + localHeaderSize + nameLength + extraLength;
        if (archive.substr(static_cast<std::size_t>(q + localHeaderSize), static_cast<std::size_t>(nameLength)) != name) {
            // Entries with other names are skipped by their declared compressed size; if that
            // lands anywhere but on a header, the byte search picks up at the next signature.
            q = start + compressedSize;
            continue;
        }
        constexpr std::uint16_t dataDescriptorFlag = 0x0008;
        // A stored entry that declares zero bytes and has no data descriptor is truly empty; with
        // the descriptor flag set, its real size would follow the data, so zero is not taken at
        // its word.
        if (compressedSize == 0 && emptyStored == EmptyEntry::empty && method == 0 && !(flags & dataDescriptorFlag))
            return std::string();
        if (compressedSize == 0 || start + compressedSize > length) return std::nullopt;
        const std::string_view data = archive.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(compressedSize));
        if (method == 0) return data.size() > limit ? std::nullopt : std::optional<std::string>(data);
        if (method != 8) return std::nullopt;
        // Rejects declared sizes that no deflate stream of this length could reach: 100 compressed
        // bytes may declare at most 1032 * 100 + 1024 = 104,224.
        if (uncompressedSize > maxDeflateRatio * compressedSize + deflateSlack) return std::nullopt;
        // Checks the declared size against the limit before any inflation work is done.
        if (static_cast<std::uint64_t>(uncompressedSize) > limit) return std::nullopt;
        return inflate(data, uncompressedSize, limit, emptyStored);
    }
    return std::nullopt;
}

} // namespace vantrel::ZipStore
