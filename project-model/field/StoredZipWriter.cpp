#include "project-model/field/StoredZipWriter.hpp"

#include "VantrelCore/support/Cancellation.hpp"

#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/RegularFile.hpp"
#include "VantrelCore/support/Text.hpp"

#include <algorithm>

#include <cerrno>
#include <stdexcept>
#include <fcntl.h>
#include <unistd.h>

namespace orra::OrraZipArchive {
namespace {

constexpr std::uint64_t localHeaderSize = 30;
constexpr std::uint16_t versionNeeded = 20;
constexpr std::uint64_t crcField = 14; // where a local header's CRC and the two sizes start
// Large enough that the system calls cost nothing beside the copies, small
// enough that the bytes just read are still in the cache when checksummed
// and written.
constexpr std::size_t bufferSize = std::size_t(1) << 20;
// How much written data may wait before the disk is started on it.
constexpr std::uint64_t writeBehind = std::uint64_t(8) << 20;

void le16(std::string& out, std::uint16_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8));
}

void le32(std::string& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// The CRC and the two sizes, as a local and a central header hold them.
std::string crcAndSizes(std::uint32_t crc, std::uint32_t size) {
    std::string out;
    le32(out, crc);
    le32(out, size); // compressed
    le32(out, size); // uncompressed
    return out;
}

// The fields a local and a central header share, from "version needed" on.
void commonFields(std::string& out, std::uint16_t flags, std::uint32_t crc, std::uint32_t size,
                  std::uint16_t nameLength) {
    le16(out, versionNeeded);
    le16(out, flags);
    le16(out, 0); // method: stored
    le16(out, 0); // time
    le16(out, 0); // date
    out += crcAndSizes(crc, size);
    le16(out, nameLength);
    le16(out, 0); // extra field
}

std::string localHeader(std::uint16_t flags, std::uint32_t crc, std::uint32_t size, std::string_view name) {
    std::string out;
    out.reserve(localHeaderSize + name.size());
    le32(out, 0x04034B50);
    commonFields(out, flags, crc, size, static_cast<std::uint16_t>(name.size()));
    out += name;
    return out;
}

} // namespace

void StoredZipString::append(std::span<const std::string_view> pieces) {
    for (std::string_view piece : pieces) bytes += piece;
}

void StoredZipString::overwrite(std::uint64_t offset, std::string_view replacement) {
    bytes.replace(static_cast<std::size_t>(offset), replacement.size(), replacement);
}

StoredZipFile::StoredZipFile(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {
    const off_t position = ::lseek(fd_, 0, SEEK_CUR);
    if (position < 0) throw vantrel::Files::writeError(path_, errno);
    start_ = static_cast<std::uint64_t>(position);
}

void StoredZipFile::append(std::span<const std::string_view> pieces) {
    vantrel::Files::writeAll(fd_, path_, pieces);
    for (std::string_view piece : pieces) written_ += piece.size();
    // Start the disk on what is written so far, so that it writes while the
    // next members are read and checksummed and the final sync waits for the
    // last part only. A hint: where it is refused, the sync does it all.
    if (written_ - started_ >= writeBehind) {
        ::sync_file_range(fd_, static_cast<off_t>(start_ + started_), static_cast<off_t>(written_ - started_),
                          SYNC_FILE_RANGE_WRITE);
        started_ = written_;
    }
}

void StoredZipFile::overwrite(std::uint64_t offset, std::string_view replacement) {
    while (!replacement.empty()) {
        const ssize_t n = ::pwrite(fd_, replacement.data(), replacement.size(), static_cast<off_t>(start_ + offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            throw vantrel::Files::writeError(path_, errno);
        }
        replacement.remove_prefix(static_cast<std::size_t>(n));
        offset += static_cast<std::uint64_t>(n);
    }
}

StoredZipWriter::StoredZipWriter(StoredZipOutput& out, std::uint16_t flags) : out_(out), flags_(flags) {}

std::uint16_t nameFlags(std::string_view name, std::uint16_t flags) {
    const bool ascii = std::ranges::all_of(name, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return !ascii && vantrel::text::isValidUTF8(name) ? static_cast<std::uint16_t>(flags | utf8Names) : flags;
}

bool StoredZipWriter::add(const Entry& entry, const ReadProgress& progress) {
    if (count_ >= maxEntries || entry.name.size() > maxNameBytes) return false;
    const std::uint16_t flags =
        entry.storedFlags ? static_cast<std::uint16_t>((flags_ & ~utf8Names) | (*entry.storedFlags & utf8Names))
                          : nameFlags(entry.name, flags_);
    const std::uint64_t headerOffset = offset_;
    const std::uint64_t dataStart = headerOffset + localHeaderSize + entry.name.size();
    // The next record's offset, and at the end the directory's, must fit 32 bits.
    const auto fits = [&](std::uint64_t size) { return dataStart + size <= maxArchiveOffset; };

    std::uint32_t crc = 0;
    std::uint64_t size = 0;
    if (entry.streamed) {
        // The CRC and size are known: the header goes with the first piece.
        size = entry.streamed->size;
        crc = entry.streamed->crc32;
        if (!fits(size)) return false;
        const std::string header = localHeader(flags, crc, static_cast<std::uint32_t>(size), entry.name);
        std::uint64_t handed = 0;
        bool headerWritten = false;
        entry.streamed->read([&](std::string_view piece) {
            const std::string_view pieces[] = {header, piece};
            const std::span<const std::string_view> both(pieces);
            out_.append(headerWritten ? both.subspan(1) : both);
            headerWritten = true;
            handed += piece.size();
        });
        if (!headerWritten) {
            const std::string_view headerPiece = header;
            out_.append(std::span(&headerPiece, 1));
        }
        if (handed != size) throw std::logic_error("A streamed member handed over other than its size.");
    } else if (entry.source.empty()) {
        size = entry.data.size();
        if (!fits(size)) return false;
        crc = crc32(entry.data);
        const std::string header = localHeader(flags, crc, static_cast<std::uint32_t>(size), entry.name);
        const std::string_view pieces[] = {header, entry.data};
        out_.append(pieces);
    } else {
        // The header goes first with the CRC and sizes still zero; they are
        // known once the file has been read to its end.
        vantrel::Files::RegularFileReader file(entry.source);
        if (!fits(0)) return false;
        const std::string header = localHeader(flags, 0, 0, entry.name);
        const std::string_view headerPiece = header;
        out_.append(std::span(&headerPiece, 1));
        if (!buffer_) buffer_ = std::make_unique_for_overwrite<char[]>(bufferSize);
        while (const std::size_t n = file.read(buffer_.get(), bufferSize)) {
            size += n;
            if (!fits(size)) return false;
            if (progress) progress(count_, size);
            const std::string_view piece(buffer_.get(), n);
            crc = crc32(piece, crc);
            out_.append(std::span(&piece, 1));
        }
        out_.overwrite(headerOffset + crcField, crcAndSizes(crc, static_cast<std::uint32_t>(size)));
    }

    le32(central_, 0x02014B50);
    le16(central_, versionNeeded); // made by
    commonFields(central_, flags, crc, static_cast<std::uint32_t>(size), static_cast<std::uint16_t>(entry.name.size()));
    le16(central_, 0); // comment
    le16(central_, 0); // disk number start
    le16(central_, 0); // internal attributes
    le32(central_, 0); // external attributes
    le32(central_, static_cast<std::uint32_t>(headerOffset));
    central_ += entry.name;

    offset_ = dataStart + size;
    ++count_;
    return true;
}

bool StoredZipWriter::finish() {
    // The end record holds the directory's size in 32 bits as well.
    if (central_.size() > maxArchiveOffset) return false;
    std::string end;
    le32(end, 0x06054B50);
    le16(end, 0); // this disk
    le16(end, 0); // disk of the central directory
    le16(end, static_cast<std::uint16_t>(count_));
    le16(end, static_cast<std::uint16_t>(count_));
    le32(end, static_cast<std::uint32_t>(central_.size()));
    le32(end, static_cast<std::uint32_t>(offset_));
    le16(end, 0); // comment
    const std::string_view pieces[] = {central_, end};
    out_.append(pieces);
    return true;
}

bool fitsStored(const std::vector<Entry>& entries) {
    if (entries.size() > maxEntries) return false;
    std::uint64_t known = 0;
    for (const Entry& entry : entries) {
        if (entry.name.size() > maxNameBytes) return false;
        known += localHeaderSize + entry.name.size() +
                 (entry.streamed ? entry.streamed->size : entry.source.empty() ? entry.data.size() : 0);
    }
    return known <= maxArchiveOffset;
}

bool writeStored(const std::filesystem::path& path, const std::vector<Entry>& entries, std::uint16_t flags,
                 const ReadProgress& progress) {
    if (!fitsStored(entries)) return false;
    struct DoesNotFit {};
    try {
        vantrel::Files::writeAtomically(path, [&](int fd) {
            StoredZipFile out(fd, path);
            StoredZipWriter writer(out, flags);
            for (const Entry& entry : entries) {
                // A save asked to stop (the window closing) leaves the file as it was.
                vantrel::Cancellation::checkpoint();
                if (!writer.add(entry, progress)) throw DoesNotFit{};
            }
            if (!writer.finish()) throw DoesNotFit{};
        });
    } catch (const DoesNotFit&) {
        return false;
    }
    return true;
}

} // namespace orra::OrraZipArchive
