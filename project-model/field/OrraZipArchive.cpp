#include "project-model/field/OrraZipArchive.hpp"

#include "VantrelCore/import/ZipStore.hpp"

#include <zlib.h>

#include <algorithm>

namespace orra::OrraZipArchive {
namespace {

constexpr std::uint64_t localHeaderSize = 30;
constexpr std::uint64_t centralHeaderSize = 46;
constexpr std::uint64_t endRecordSize = 22;
constexpr std::uint16_t versionNeeded = 20;

void le16(std::string& out, std::uint16_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8));
}

void le32(std::string& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// The fields a local and a central header share, from "version needed" on.
void commonFields(std::string& out, std::uint16_t flags, std::uint32_t crc, std::uint32_t size,
                  std::uint16_t nameLength) {
    le16(out, versionNeeded);
    le16(out, flags);
    le16(out, 0); // method: stored
    le16(out, 0); // time
    le16(out, 0); // date
    le32(out, crc);
    le32(out, size); // compressed
    le32(out, size); // uncompressed
    le16(out, nameLength);
    le16(out, 0); // extra field
}

} // namespace

std::uint32_t crc32(std::string_view data) {
    uLong crc = ::crc32(0L, Z_NULL, 0);
    while (!data.empty()) {
        const auto piece = static_cast<uInt>(std::min<std::size_t>(data.size(), 1u << 30));
        crc = ::crc32(crc, reinterpret_cast<const Bytef*>(data.data()), piece);
        data.remove_prefix(piece);
    }
    return static_cast<std::uint32_t>(crc);
}

std::optional<StoredLayout> layoutStored(const std::vector<Entry>& entries, std::uint16_t flags) {
    if (entries.size() > maxEntries) return std::nullopt;
    std::uint64_t localBytes = 0;
    std::uint64_t headerBytes = 0;
    std::uint64_t centralBytes = 0;
    for (const Entry& entry : entries) {
        if (entry.name.size() > maxNameBytes) return std::nullopt;
        localBytes += localHeaderSize + entry.name.size() + entry.data.size();
        headerBytes += localHeaderSize + entry.name.size();
        centralBytes += centralHeaderSize + entry.name.size();
        // The running offset of the next record, and at the end that of the
        // central directory, must fit 32 bits.
        if (localBytes > maxArchiveOffset) return std::nullopt;
    }

    // The local headers one after the other, then the central directory and
    // the end record; each entry's bytes go between its header and the next.
    StoredLayout layout;
    std::string& out = layout.records_;
    out.reserve(headerBytes + centralBytes + endRecordSize);
    std::string central;
    central.reserve(centralBytes);
    layout.headerEnds_.reserve(entries.size());
    layout.data_.reserve(entries.size());
    std::uint32_t offset = 0;
    for (const Entry& entry : entries) {
        const std::uint32_t crc = crc32(entry.data);
        const auto size = static_cast<std::uint32_t>(entry.data.size());
        const auto nameLength = static_cast<std::uint16_t>(entry.name.size());

        le32(out, 0x04034B50);
        commonFields(out, flags, crc, size, nameLength);
        out += entry.name;
        layout.headerEnds_.push_back(out.size());
        layout.data_.push_back(entry.data);

        le32(central, 0x02014B50);
        le16(central, versionNeeded); // made by
        commonFields(central, flags, crc, size, nameLength);
        le16(central, 0); // comment
        le16(central, 0); // disk number start
        le16(central, 0); // internal attributes
        le32(central, 0); // external attributes
        le32(central, offset);
        central += entry.name;

        offset += static_cast<std::uint32_t>(localHeaderSize + entry.name.size() + entry.data.size());
    }
    out += central;

    le32(out, 0x06054B50);
    le16(out, 0); // this disk
    le16(out, 0); // disk of the central directory
    le16(out, static_cast<std::uint16_t>(entries.size()));
    le16(out, static_cast<std::uint16_t>(entries.size()));
    le32(out, static_cast<std::uint32_t>(central.size()));
    le32(out, offset);
    le16(out, 0); // comment

    return layout;
}

std::vector<std::string_view> StoredLayout::pieces() const {
    const std::string_view records = records_;
    std::vector<std::string_view> pieces;
    pieces.reserve(2 * data_.size() + 1);
    std::size_t headerStart = 0;
    for (std::size_t i = 0; i < data_.size(); ++i) {
        pieces.push_back(records.substr(headerStart, headerEnds_[i] - headerStart));
        pieces.push_back(data_[i]);
        headerStart = headerEnds_[i];
    }
    pieces.push_back(records.substr(headerStart)); // the central directory and the end record
    return pieces;
}

std::optional<std::string> packStored(const std::vector<Entry>& entries, std::uint16_t flags) {
    const std::optional<StoredLayout> layout = layoutStored(entries, flags);
    if (!layout) return std::nullopt;
    const std::vector<std::string_view> pieces = layout->pieces();
    std::size_t size = 0;
    for (std::string_view piece : pieces) size += piece.size();
    std::string out;
    out.reserve(size);
    for (std::string_view piece : pieces) out += piece;
    return out;
}

std::optional<std::string> extract(std::string_view archive, std::string_view name, std::size_t limit) {
    return vantrel::ZipStore::extract(archive, name, limit, vantrel::ZipStore::EmptyEntry::empty);
}

} // namespace orra::OrraZipArchive
