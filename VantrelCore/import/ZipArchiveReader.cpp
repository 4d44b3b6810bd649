/*
 * Reads ZIP archives held in memory or read by position from a regular file. directoryEntries
 * finds the end record, turns each central directory record into an Entry, and gives each entry a
 * span end through assignSpans. readEntryBytes then checks an entry's local header and place, and
 * streams its stored or inflated bytes through a running CRC-32 to the caller's sink. Directory
 * and EntryReader each own a Bytes object whose read window, large buffer and inflater are reused
 * from one call to the next. extract reads the whole archive first, then writes each file entry
 * only after its path passes a lexical check and a check through existing links.
 */
#include "VantrelCore/import/ZipArchiveReader.hpp"

#include "VantrelCore/import/RawInflate.hpp"

#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/NumberText.hpp"
#include "VantrelCore/support/RegularFile.hpp"
#include "VantrelCore/support/Text.hpp"
#include "VantrelCore/support/TextEncoding.hpp"


#include <algorithm>
#include <optional>
#include <unordered_set>
#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>
#include <zlib.h>

namespace vantrel {

namespace {

using Error = ZipArchiveReader::ZipError;

// Signatures and fixed record lengths, read little-endian. The end record lies within its own 22
// bytes plus a comment of at most 65535 bytes from the archive's end, and that bounds the window
// searched for it.
constexpr std::uint32_t endRecordSignature = 0x06054B50;
constexpr std::uint32_t directoryRecordSignature = 0x02014B50;
constexpr std::uint32_t localHeaderSignature = 0x04034B50;
constexpr std::int64_t endRecordSize = 22;
constexpr std::int64_t largestComment = 65535;
constexpr std::int64_t directoryRecordSize = 46;
constexpr std::int64_t localHeaderSize = 30;
constexpr const char* zip64Detail = "ZIP64 archives are not supported.";

// Deflate cannot expand data by more than about 1,032 : 1; a larger declared
// size is a lie that would otherwise ask for gigabytes.
constexpr std::int64_t maxDeflateRatio = 1032;
// Added to the ratio bound so that tiny compressed data still allow a small output. For example,
// 10 compressed bytes permit up to 10*1032+1024 = 11344 bytes.
constexpr std::int64_t deflateSlack = 1024;

// Callers check that at + width lies within the archive.
std::uint32_t readUInt32(std::string_view bytes, std::int64_t at) {
    // The bytes are read as unsigned, so a high byte cannot sign-extend into the upper bits. For
    // example, bytes 50 4B 05 06 give 0x06054B50.
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::uint16_t readUInt16(std::string_view bytes, std::int64_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
    return std::uint16_t(p[0] | p[1] << 8);
}

// Valid UTF-8 is copied as it stands. Otherwise each decoded code point is appended again, with
// decodeUTF8 moving i past the bytes it consumed.
std::string lossyUTF8(std::string_view bytes) {
    if (text::isValidUTF8(bytes)) return std::string(bytes);
    std::string out;
    for (std::size_t i = 0; i < bytes.size();) text::appendUTF8(out, text::decodeUTF8(bytes, i));
    return out;
}

// The pieces of a name split at "/", empty pieces (a doubled slash) dropped.
std::vector<std::string_view> pathPieces(std::string_view name) {
    std::vector<std::string_view> pieces;
    std::size_t at = 0;
    // The loop runs while at <= size, so a piece that ends at the name's end is still taken. For
    // example, "a//b/" gives "a" and "b", because the empty stretches fail slash > at and are
    // skipped.
    while (at <= name.size()) {
        std::size_t slash = name.find('/', at);
        if (slash == std::string_view::npos) slash = name.size();
        if (slash > at) pieces.push_back(name.substr(at, slash - at));
        at = slash + 1;
    }
    return pieces;
}

// The pieces joined by "/"; nothing when there are none.
std::optional<std::string> joinedPath(const std::vector<std::string_view>& pieces) {
    // A name made only of slashes has no pieces, so it yields no path at all rather than an empty
    // one.
    if (pieces.empty()) return std::nullopt;
    std::string joined;
    for (std::string_view piece : pieces) {
        if (!joined.empty()) joined += '/';
        joined += piece;
    }
    return joined;
}

std::string_view trimmedTrailingSlash(std::string_view s) {
    while (s.size() > 1 && s.back() == '/') s.remove_suffix(1);
    return s;
}

[[noreturn]] void throwSystemError(const std::string& what, const std::filesystem::path& path, int error) {
    throw std::filesystem::filesystem_error(what, path, std::error_code(error, std::system_category()));
}

// Replaces the file's content. A symbolic link at the target is not followed.
void writeFile(const std::filesystem::path& target, std::string_view bytes) {
    int fd;
    do {
        // The call is retried while a signal interrupts it. O_NOFOLLOW makes open fail on a
        // symbolic link at the target instead of writing through it, and O_TRUNC drops any earlier
        // content.
        fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) throwSystemError("cannot open file for writing", target, errno);
    std::size_t written = 0;
    // write may accept fewer bytes than asked, so each call resumes after what was written. errno
    // is saved before close, because close could change it.
    while (written < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            int error = errno;
            ::close(fd);
            throwSystemError("cannot write file", target, error);
        }
        written += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0 && errno != EINTR) throwSystemError("cannot write file", target, errno);
}

bool isInside(const std::string& path, const std::string& rootPrefix) {
    // The path must be strictly longer than the prefix and start with it. With prefix "/out/",
    // "/out/a" is inside, while "/out/" itself and "/outer/a" are not.
    return path.size() > rootPrefix.size() && path.compare(0, rootPrefix.size(), rootPrefix) == 0;
}

} // namespace

// Only the detail takes part in comparison; the user-facing message puts the kind of fault in
// front of it.
ZipArchiveReader::ZipError ZipArchiveReader::ZipError::corruptArchive(const std::string& detail) {
    return ZipError(Case::corruptArchive, detail, "The archive is damaged. " + detail);
}

ZipArchiveReader::ZipError ZipArchiveReader::ZipError::unsupported(const std::string& detail) {
    return ZipError(Case::unsupported, detail, "The archive uses an unsupported feature. " + detail);
}

ZipArchiveReader::ZipError ZipArchiveReader::ZipError::notAZipFile() {
    // This case carries an empty detail, so all such errors compare equal.
    return ZipError(Case::notAZipFile, std::string(), "The file is not a ZIP archive.");
}

// An archive's bytes: a view of a buffer held by the caller, or a regular file
// read by position into one reused buffer.
class ZipArchiveReader::Directory::Bytes {
public:
    // The held view is not owned, so the caller's buffer must outlive this object. A file's size
    // is taken once here, and later reads past a shrunk file come back short.
    explicit Bytes(std::string_view held) : held_(held), size_(held.size()) {}
    explicit Bytes(const Files::RegularFileReader& file) : file_(&file), size_(file.size()) {}

    std::int64_t size() const { return static_cast<std::int64_t>(size_); }
    bool inMemory() const { return file_ == nullptr; }

    // The `length` bytes at `offset`, which lie within size(); fewer only
    // where a file ended sooner than it did when opened. Valid until the next
    // call.
    std::string_view at(std::int64_t offset, std::int64_t length) {
        // Bytes in memory are never copied; each result is a slice of the caller's buffer.
        if (!file_) return held_.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
        // Small pieces come from a window read ahead, so that the headers and
        // data of small entries read one after the other cost one read together.
        if (offset >= windowStart_ && offset + length <= windowStart_ + static_cast<std::int64_t>(window_.size()))
            return std::string_view(window_).substr(static_cast<std::size_t>(offset - windowStart_),
                                                    static_cast<std::size_t>(length));
        // A request of at most 256 KiB refills the window with up to 1 MiB from offset, clipped at
        // size(). The count readAt returns then trims the window, so a shortened file gives a
        // shorter view and never stale bytes.
        if (length <= readAhead / 4) {
            window_.resize(static_cast<std::size_t>(std::min(readAhead, size() - offset)));
            window_.resize(file_->readAt(static_cast<std::uint64_t>(offset), window_.data(), window_.size()));
            windowStart_ = offset;
            return std::string_view(window_).substr(0, std::min(window_.size(), static_cast<std::size_t>(length)));
        }
        const auto wanted = static_cast<std::size_t>(length);
        // Larger pieces use one buffer that only grows, so repeated large reads reuse one
        // allocation. It is not zeroed, since readAt writes what is returned.
        if (wanted > capacity_) {
            buffer_ = std::make_unique_for_overwrite<char[]>(wanted);
            capacity_ = wanted;
        }
        return {buffer_.get(), file_->readAt(static_cast<std::uint64_t>(offset), buffer_.get(), wanted)};
    }

    // The large buffer a read of many bytes took (the directory) goes once
    // it is no longer needed; small reads take their window again.
    void releaseScratch() {
        // Called only once the directory records have been copied into entries, when no view into
        // these buffers is still held.
        buffer_.reset();
        capacity_ = 0;
        window_ = std::string();
    }

    // The one decoder of the archive's deflated entries, made on first use.
    RawInflater& inflater() {
        if (!inflater_) inflater_ = std::make_unique<RawInflater>();
        return *inflater_;
    }

private:
    std::unique_ptr<RawInflater> inflater_;
    static constexpr std::int64_t readAhead = std::int64_t(1) << 20;
    std::string_view held_;
    const Files::RegularFileReader* file_ = nullptr;
    std::uint64_t size_ = 0;
    std::string window_;
    std::int64_t windowStart_ = 0;
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_ = 0;
};

namespace {

using Bytes = ZipArchiveReader::Directory::Bytes;

// Each entry's bytes must end before whatever follows its local header: the
// next local header, the central directory or the end record. Two entries
// at one place, or one whose header and data cannot fit before the next
// (when they fit in the archive at all; else reading it says so), share bytes.
void assignSpans(std::vector<ZipArchiveReader::Entry>& entries, std::int64_t directoryOffset, std::int64_t endRecord,
                 std::int64_t length) {
    // Entries are ordered by local header offset so that each is compared with its neighbour on
    // disk. The stable sort keeps directory order among equal offsets.
    std::vector<std::size_t> order(entries.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return entries[a].localHeaderOffset < entries[b].localHeaderOffset;
    });
    for (std::size_t k = 0; k < order.size(); ++k) {
        ZipArchiveReader::Entry& entry = entries[order[k]];
        const ZipArchiveReader::Entry* next = k + 1 < order.size() ? &entries[order[k + 1]] : nullptr;
        const auto overlap = [&] { return Error::corruptArchive("Entries " + entry.name + " and " + next->name + " overlap."); };
        // The end record always bounds the span. The directory's start bounds it only when it
        // follows this header; otherwise an entry stored after the directory would get a limit
        // before its own start.
        std::int64_t limit = endRecord;
        if (directoryOffset > entry.localHeaderOffset) limit = std::min(limit, directoryOffset);
        if (next) {
            if (next->localHeaderOffset == entry.localHeaderOffset) throw overlap();
            limit = std::min(limit, next->localHeaderOffset);
            // leastEnd assumes an empty name and extra field, the least room an entry can take.
            // For example, a header at 0 with 100 compressed bytes ends at 130 or later, so a next
            // header at 120 overlaps. When leastEnd passes the archive's length, readEntryBytes
            // reports truncation instead.
            const std::int64_t leastEnd = entry.localHeaderOffset + localHeaderSize + entry.compressedSize;
            if (leastEnd <= length && leastEnd > next->localHeaderOffset) throw overlap();
        }
        entry.spanEnd = limit;
    }
}

std::vector<ZipArchiveReader::Entry> directoryEntries(Bytes& bytes) {
    const std::int64_t length = bytes.size();
    if (length < endRecordSize) throw Error::notAZipFile();
    // For a 100-byte file, 100-22-65535 is negative, so the window starts at 0. The search runs
    // backwards from the last place a record could start, so the signature found nearest the end
    // wins.
    const std::int64_t windowStart = std::max<std::int64_t>(0, length - endRecordSize - largestComment);
    const std::string_view window = bytes.at(windowStart, length - windowStart);
    // Fewer bytes than asked come back only from a file that shrank after it was opened.
    if (static_cast<std::int64_t>(window.size()) != length - windowStart) throw Error::notAZipFile();
    std::int64_t found = -1;
    for (std::int64_t at = static_cast<std::int64_t>(window.size()) - endRecordSize; at >= 0; --at) {
        if (readUInt32(window, at) == endRecordSignature) {
            found = at;
            break;
        }
    }
    if (found < 0) throw Error::notAZipFile();
    // The all-ones values mark counts and offsets moved into ZIP64 records.
    const std::uint16_t count = readUInt16(window, found + 10);
    const std::uint32_t directoryOffset = readUInt32(window, found + 16);
    const std::int64_t endRecord = windowStart + found;
    if (count == 0xFFFF || directoryOffset == 0xFFFFFFFF) throw Error::unsupported(zip64Detail);

    std::vector<ZipArchiveReader::Entry> entries;
    // An archive without entries needs no further reads.
    if (count == 0) return entries;
    // The records lie between the directory's start and the end record, each
    // at least a fixed part long: checked before anything is made for them.
    const std::int64_t room = endRecord - static_cast<std::int64_t>(directoryOffset);
    // For example, 3 entries need at least 138 bytes of room. A count the room cannot hold, or a
    // directory said to start after the end record, is refused before reserve, so the count cannot
    // ask for memory.
    if (room < static_cast<std::int64_t>(count) * directoryRecordSize)
        throw Error::corruptArchive("Central directory record is malformed.");
    const std::string_view records = bytes.at(directoryOffset, room);
    if (static_cast<std::int64_t>(records.size()) != room) throw Error::corruptArchive("Central directory record is malformed.");

    entries.reserve(count);
    std::int64_t at = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        // Fields within a record: 8 flags, 10 method, 16 CRC-32, 20 and 24 the two sizes, 28 to 32
        // the name, extra and comment lengths, and 42 the local header offset.
        if (at + directoryRecordSize > room || readUInt32(records, at) != directoryRecordSignature)
            throw Error::corruptArchive("Central directory record is malformed.");
        const std::int64_t nameLength = readUInt16(records, at + 28);
        const std::int64_t extraLength = readUInt16(records, at + 30);
        const std::int64_t commentLength = readUInt16(records, at + 32);
        if (at + directoryRecordSize + nameLength > room) throw Error::corruptArchive("Central directory record is truncated.");
        const std::uint32_t compressedSize = readUInt32(records, at + 20);
        const std::uint32_t uncompressedSize = readUInt32(records, at + 24);
        const std::uint32_t localHeaderOffset = readUInt32(records, at + 42);
        if (compressedSize == 0xFFFFFFFF || uncompressedSize == 0xFFFFFFFF || localHeaderOffset == 0xFFFFFFFF)
            throw Error::unsupported(zip64Detail);
        const std::string_view rawName =
            records.substr(static_cast<std::size_t>(at + directoryRecordSize), static_cast<std::size_t>(nameLength));
        ZipArchiveReader::Entry entry;
        entry.flags = readUInt16(records, at + 8);
        entry.storedName = std::string(rawName);
        entry.name = ZipArchiveReader::memberName(rawName, entry.flags);
        // True exactly when memberName took its lossy path; names read as code page 437 are not
        // flagged.
        entry.nameReplaced = (entry.flags & ZipArchiveReader::utf8NameFlag) && !text::isValidUTF8(rawName);
        entry.method = readUInt16(records, at + 10);
        entry.compressedSize = compressedSize;
        entry.uncompressedSize = uncompressedSize;
        entry.localHeaderOffset = localHeaderOffset;
        entry.crc32 = readUInt32(records, at + 16);
        entries.push_back(std::move(entry));
        at += directoryRecordSize + nameLength + extraLength + commentLength;
    }
    // Spans are assigned only after every record is read, because each depends on the entry that
    // follows it on disk.
    assignSpans(entries, directoryOffset, endRecord, length);
    return entries;
}

// Stored data of a file go to the sink in pieces of this size.
constexpr std::int64_t storedPiece = std::int64_t(1) << 20;

// Checks run in order: the header within the archive, the data within the archive and then within
// the span, and finally the decoded size and the CRC-32 of what the sink received.
void readEntryBytes(const ZipArchiveReader::Entry& entry, Bytes& bytes, const std::function<bool(std::string_view)>& sink) {
    const std::int64_t length = bytes.size();
    const std::int64_t p = entry.localHeaderOffset;
    const auto malformed = [&] { return Error::corruptArchive("Local file header is malformed for " + entry.name + "."); };
    const auto truncated = [&] { return Error::corruptArchive("Entry data is truncated for " + entry.name + "."); };
    if (p < 0 || p + localHeaderSize > length) throw malformed();
    const std::string_view header = bytes.at(p, localHeaderSize);
    if (header.size() != localHeaderSize || readUInt32(header, 0) != localHeaderSignature) throw malformed();
    // The local header's own name and extra lengths; its sizes may be zeros
    // standing for a data descriptor, and the directory's are the ones used.
    const std::int64_t start = p + localHeaderSize + readUInt16(header, 26) + readUInt16(header, 28);
    const std::int64_t end = start + entry.compressedSize;
    if (entry.compressedSize < 0 || end > length) throw truncated();
    if (end > entry.spanEnd) throw Error::corruptArchive("Entry " + entry.name + " runs into the entry after it.");

    // Each piece updates the CRC before the sink sees it, so the CRC covers exactly what was
    // delivered.
    uLong crc = crc32(0, nullptr, 0);
    auto checked = [&](std::string_view piece) {
        crc = crc32_z(crc, reinterpret_cast<const Bytef*>(piece.data()), piece.size());
        return sink(piece);
    };
    switch (entry.method) {
    case 0: {
        // Bytes in memory go to the sink whole, as a view of that memory.
        const std::int64_t piece =
            bytes.inMemory() ? std::max<std::int64_t>(entry.compressedSize, 1) : storedPiece;
        for (std::int64_t at = start; at < end; at += piece) {
            const std::int64_t wanted = std::min(piece, end - at);
            const std::string_view data = bytes.at(at, wanted);
            if (static_cast<std::int64_t>(data.size()) != wanted) throw truncated();
            if (!checked(data)) return;
        }
        break;
    }
    case 8: {
        // An empty deflated entry is not inflated; its CRC is still compared, against that of no
        // bytes.
        if (entry.uncompressedSize == 0) break;
        // For example, 10 compressed bytes may declare at most 11344; a larger claim is refused
        // before any output is made.
        if (entry.uncompressedSize < 0 || entry.uncompressedSize > maxDeflateRatio * entry.compressedSize + deflateSlack)
            throw Error::unsupported("Entry " + entry.name + " is larger than its compressed data allows.");
        // The compressed data comes as one view. From a file, data over 256 KiB come through the
        // large buffer rather than the window.
        const std::string_view data = bytes.at(start, entry.compressedSize);
        if (static_cast<std::int64_t>(data.size()) != entry.compressedSize) throw truncated();
        // Accepted only when exactly the declared size comes out; more is cut off.
        RawInflateProgress progress = bytes.inflater().inflate(data, static_cast<std::size_t>(entry.uncompressedSize), checked);
        // A sink that returned false ends the read, so neither the size nor the CRC-32 is checked.
        if (progress.stopped) return;
        if (progress.corrupt || progress.produced != static_cast<std::size_t>(entry.uncompressedSize))
            throw Error::corruptArchive("Could not decompress " + entry.name + ".");
        break;
    }
    default:
        throw Error::unsupported("Compression method " + numtext::integer(entry.method) + " in " + entry.name + ".");
    }
    if (crc != entry.crc32) throw Error::corruptArchive("Checksum mismatch for " + entry.name + ".");
}

} // namespace

ZipArchiveReader::Directory::Directory(std::unique_ptr<Bytes> bytes)
    : bytes_(std::move(bytes)), entries_(directoryEntries(*bytes_)) {
    bytes_->releaseScratch();
    byName_.reserve(entries_.size());
    std::unordered_set<std::string_view> shared;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        // try_emplace keeps the first index for a name, so find returns the earliest entry. The
        // set lets each shared name be listed only once. The keys are views of the strings in
        // entries_, which is not changed afterwards.
        const auto [first, added] = byName_.try_emplace(entries_[i].name, i);
        if (!added && shared.insert(first->first).second) sharedNames_.push_back(first->first);
    }
}

ZipArchiveReader::Directory::Directory(std::string_view archive) : Directory(std::make_unique<Bytes>(archive)) {}

ZipArchiveReader::Directory::Directory(const Files::RegularFileReader& archive)
    : Directory(std::make_unique<Bytes>(archive)) {}

ZipArchiveReader::Directory::Directory(Directory&&) noexcept = default;
ZipArchiveReader::Directory::~Directory() = default;

const ZipArchiveReader::Entry* ZipArchiveReader::Directory::find(std::string_view name) const {
    const auto found = byName_.find(name);
    return found == byName_.end() ? nullptr : &entries_[found->second];
}

std::uint64_t ZipArchiveReader::Directory::archiveSize() const { return static_cast<std::uint64_t>(bytes_->size()); }

void ZipArchiveReader::Directory::read(const Entry& entry, const std::function<bool(std::string_view)>& sink) {
    readEntryBytes(entry, *bytes_, sink);
}

// The reserve below is only a hint; out still grows as pieces arrive when nothing is reserved.
std::string ZipArchiveReader::Directory::data(const Entry& entry) {
    std::string out;
    // What the entry declares, when its data can hold that much: read whole,
    // its bytes are then copied once.
    const std::int64_t declared = entry.method == 0 ? entry.compressedSize : entry.uncompressedSize;
    // For example, a deflated entry of 100 compressed bytes that declares 50000 gets 50000
    // reserved. One that declares 200000 gets nothing, since 200000 is above 103200. A declared
    // size is also never reserved beyond the archive's size.
    if (declared > 0 && declared <= bytes_->size() && (entry.method == 0 || declared <= maxDeflateRatio * entry.compressedSize))
        out.reserve(static_cast<std::size_t>(declared));
    read(entry, [&](std::string_view piece) {
        out.append(piece);
        return true;
    });
    return out;
}

ZipArchiveReader::EntryReader::EntryReader(std::string_view archive) : bytes_(std::make_unique<Directory::Bytes>(archive)) {}

ZipArchiveReader::EntryReader::EntryReader(const Files::RegularFileReader& archive)
    : bytes_(std::make_unique<Directory::Bytes>(archive)) {}

ZipArchiveReader::EntryReader::EntryReader(EntryReader&&) noexcept = default;
ZipArchiveReader::EntryReader::~EntryReader() = default;

void ZipArchiveReader::EntryReader::read(const Entry& entry, const std::function<bool(std::string_view)>& sink) {
    readEntryBytes(entry, *bytes_, sink);
}

std::vector<ZipArchiveReader::Entry> ZipArchiveReader::centralDirectoryEntries(std::string_view archive) {
    // The Bytes here wraps the view only for this call, so nothing is carried between calls.
    Bytes bytes(archive);
    return directoryEntries(bytes);
}

void ZipArchiveReader::readEntry(const Entry& entry, std::string_view archive,
                                 const std::function<bool(std::string_view)>& sink) {
    Bytes bytes(archive);
    readEntryBytes(entry, bytes, sink);
}

std::string ZipArchiveReader::entryData(const Entry& entry, std::string_view archive) {
    std::string out;
    readEntry(entry, archive, [&](std::string_view piece) {
        out.append(piece);
        return true;
    });
    return out;
}

// For example, a 1 MiB archive gets max(256 MiB, 128 MiB) = 256 MiB, and a 10 MiB archive gets
// 1280 MiB.
ZipArchiveReader::ReadBudget::ReadBudget(std::uint64_t archiveBytes)
    : budget_(std::max<std::uint64_t>(std::uint64_t{256} << 20, 128 * archiveBytes)), left_(budget_) {}

void ZipArchiveReader::ReadBudget::charge(const Entry& entry) {
    // A stored entry is read as it stands; a deflated one as what it declares.
    const auto size = static_cast<std::uint64_t>(entry.method == 0 ? entry.compressedSize : entry.uncompressedSize);
    // Comparing before subtracting keeps left_ from wrapping below zero. An entry is charged its
    // whole declared size even when it is read only in part.
    if (size > left_)
        throw ZipError::unsupported("Its entries expand to more than " + numtext::integer(static_cast<std::int64_t>(budget_ >> 20)) +
                                    " MiB, more than an archive of its size is read for.");
    left_ -= size;
}

std::string ZipArchiveReader::memberName(std::string_view stored, std::uint16_t flags) {
    // Valid UTF-8 is taken as it stands whatever the flags, so the flag decides only for names
    // that are not valid UTF-8.
    if (text::isValidUTF8(stored)) return std::string(stored);
    return flags & utf8NameFlag ? lossyUTF8(stored) : TextEncoding::decodeCodePage437(stored);
}

std::optional<std::string> ZipArchiveReader::sanitizedPath(std::string_view name) {
    // "." pieces pass through here and are dropped later by extract's lexical normalizing. Any
    // ".." refuses the whole name, even "a/../b".
    if (name.empty() || name.front() == '/') return std::nullopt;
    // A NUL byte would cut the path short at the system call.
    if (name.find('\0') != std::string_view::npos) return std::nullopt;
    std::vector<std::string_view> kept;
    for (std::string_view piece : pathPieces(name)) {
        if (piece == "..") return std::nullopt;
        kept.push_back(piece);
    }
    return joinedPath(kept);
}

std::optional<std::string> ZipArchiveReader::resolvedPath(std::string_view path) {
    // For example, "xl/./worksheets/../sharedStrings.xml" resolves to "xl/sharedStrings.xml".
    // "../a" has nothing to take back and yields nothing.
    std::vector<std::string_view> kept;
    for (std::string_view piece : pathPieces(path)) {
        if (piece == ".") continue;
        if (piece != "..") {
            kept.push_back(piece);
        } else if (kept.empty()) {
            return std::nullopt;
        } else {
            kept.pop_back();
        }
    }
    return joinedPath(kept);
}

void ZipArchiveReader::extract(const std::filesystem::path& archive, const std::filesystem::path& to) {
    // The whole archive is held in memory, and each entry's data is copied out of it before being
    // written.
    const std::string bytes = Files::readAll(archive);
    const std::vector<Entry> entries = centralDirectoryEntries(bytes);

    // The destination is made absolute and normalized with any trailing slash trimmed. rootPrefix
    // therefore ends in exactly one slash, so a sibling such as "/outer" cannot match "/out".
    const std::filesystem::path root(std::string(trimmedTrailingSlash(std::filesystem::absolute(to).lexically_normal().string())));
    std::string rootPrefix = root.string();
    if (rootPrefix.back() != '/') rootPrefix += '/';

    for (const Entry& entry : entries) {
        // Names ending in a slash are folder entries; folders are created only as files need them.
        if (!entry.name.empty() && entry.name.back() == '/') continue;
        const auto escapes = [&] { return ZipError::corruptArchive("Entry name escapes the archive: " + entry.name); };
        const std::optional<std::string> relative = sanitizedPath(entry.name);
        if (!relative) throw escapes();
        const std::filesystem::path target(
            std::string(trimmedTrailingSlash((root / *relative).lexically_normal().string())));
        // This lexical check runs before any of the entry's data is decoded.
        if (!isInside(target.string(), rootPrefix)) throw escapes();

        const std::string data = entryData(entry, bytes);
        // A symbolic link already inside the destination must not lead the
        // folders or the file elsewhere.
        const std::string realRoot = std::filesystem::weakly_canonical(root).string();
        const std::string realParent = std::filesystem::weakly_canonical(target.parent_path()).string();
        if (realParent != realRoot && !isInside(realParent, realRoot.back() == '/' ? realRoot : realRoot + '/'))
            throw escapes();
        std::filesystem::create_directories(target.parent_path());
        // writeFile refuses a link at the file's own name.
        writeFile(target, data);
    }
}

std::optional<std::string> ZipArchiveReader::entryData(const std::filesystem::path& in, std::string_view named) {
    const std::string bytes = Files::readAll(in);
    // The directory is parsed again on each call. With duplicate names, the first entry in
    // directory order is returned.
    for (const Entry& entry : centralDirectoryEntries(bytes))
        if (entry.name == named) return entryData(entry, bytes);
    return std::nullopt;
}

} // namespace vantrel
