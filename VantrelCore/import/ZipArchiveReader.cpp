#include "VantrelCore/import/ZipArchiveReader.hpp"

#include "VantrelCore/import/RawInflate.hpp"

#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/NumberText.hpp"
#include "VantrelCore/support/Text.hpp"


#include <algorithm>
#include <optional>
#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>
#include <zlib.h>

namespace vantrel {

namespace {

using Error = ZipArchiveReader::ZipError;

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
constexpr std::int64_t deflateSlack = 1024;

// Callers check that at + width lies within the archive.
std::uint32_t readUInt32(std::string_view bytes, std::int64_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::uint16_t readUInt16(std::string_view bytes, std::int64_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
    return std::uint16_t(p[0] | p[1] << 8);
}

std::string lossyUTF8(std::string_view bytes) {
    if (text::isValidUTF8(bytes)) return std::string(bytes);
    std::string out;
    for (std::size_t i = 0; i < bytes.size();) text::appendUTF8(out, text::decodeUTF8(bytes, i));
    return out;
}

// Where an entry's data lie: after its local header's own name and extra field.
struct DataSpan {
    std::int64_t start = 0;
    std::int64_t end = 0;
};

// Absent when the local header is missing or the data run past the archive.
std::optional<DataSpan> dataSpan(const ZipArchiveReader::Entry& entry, std::string_view archive) {
    const auto length = static_cast<std::int64_t>(archive.size());
    const std::int64_t p = entry.localHeaderOffset;
    if (p < 0 || p + localHeaderSize > length || readUInt32(archive, p) != localHeaderSignature) return std::nullopt;
    const std::int64_t start = p + localHeaderSize + readUInt16(archive, p + 26) + readUInt16(archive, p + 28);
    const std::int64_t end = start + entry.compressedSize;
    if (entry.compressedSize < 0 || end > length) return std::nullopt;
    return DataSpan{start, end};
}

// Two directory records whose local headers or data share bytes would read the
// same bytes twice: a sound archive never has them.
void refuseOverlaps(const std::vector<ZipArchiveReader::Entry>& entries, std::string_view archive) {
    struct Extent {
        std::int64_t begin, end;
        std::size_t entry;
    };
    std::vector<Extent> extents;
    extents.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (std::optional<DataSpan> span = dataSpan(entries[i], archive))
            extents.push_back({entries[i].localHeaderOffset, span->end, i});
    std::stable_sort(extents.begin(), extents.end(), [](const Extent& a, const Extent& b) { return a.begin < b.begin; });
    for (std::size_t i = 1; i < extents.size(); ++i)
        if (extents[i].begin < extents[i - 1].end)
            throw Error::corruptArchive("Entries " + entries[extents[i - 1].entry].name + " and " +
                                        entries[extents[i].entry].name + " overlap.");
}

// The pieces of a name split at "/", empty pieces (a doubled slash) dropped.
std::vector<std::string_view> pathPieces(std::string_view name) {
    std::vector<std::string_view> pieces;
    std::size_t at = 0;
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
        fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) throwSystemError("cannot open file for writing", target, errno);
    std::size_t written = 0;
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
    return path.size() > rootPrefix.size() && path.compare(0, rootPrefix.size(), rootPrefix) == 0;
}

} // namespace

ZipArchiveReader::ZipError ZipArchiveReader::ZipError::corruptArchive(const std::string& detail) {
    return ZipError(Case::corruptArchive, detail, "The archive is damaged. " + detail);
}

ZipArchiveReader::ZipError ZipArchiveReader::ZipError::unsupported(const std::string& detail) {
    return ZipError(Case::unsupported, detail, "The archive uses an unsupported feature. " + detail);
}

ZipArchiveReader::ZipError ZipArchiveReader::ZipError::notAZipFile() {
    return ZipError(Case::notAZipFile, std::string(), "The file is not a ZIP archive.");
}

std::vector<ZipArchiveReader::Entry> ZipArchiveReader::centralDirectoryEntries(std::string_view archive) {
    const auto length = static_cast<std::int64_t>(archive.size());
    if (length < endRecordSize) throw ZipError::notAZipFile();
    std::int64_t end = -1;
    const std::int64_t lowest = std::max<std::int64_t>(0, length - endRecordSize - largestComment);
    for (std::int64_t at = length - endRecordSize; at >= lowest; --at) {
        if (readUInt32(archive, at) == endRecordSignature) {
            end = at;
            break;
        }
    }
    if (end < 0) throw ZipError::notAZipFile();

    const std::uint16_t count = readUInt16(archive, end + 10);
    const std::uint32_t directoryOffset = readUInt32(archive, end + 16);
    if (count == 0xFFFF || directoryOffset == 0xFFFFFFFF) throw ZipError::unsupported(zip64Detail);

    std::vector<Entry> entries;
    std::int64_t at = directoryOffset;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (at + directoryRecordSize > length || readUInt32(archive, at) != directoryRecordSignature)
            throw ZipError::corruptArchive("Central directory record is malformed.");
        const std::int64_t nameLength = readUInt16(archive, at + 28);
        const std::int64_t extraLength = readUInt16(archive, at + 30);
        const std::int64_t commentLength = readUInt16(archive, at + 32);
        if (at + directoryRecordSize + nameLength > length)
            throw ZipError::corruptArchive("Central directory record is truncated.");
        const std::uint32_t compressedSize = readUInt32(archive, at + 20);
        const std::uint32_t uncompressedSize = readUInt32(archive, at + 24);
        const std::uint32_t localHeaderOffset = readUInt32(archive, at + 42);
        if (compressedSize == 0xFFFFFFFF || uncompressedSize == 0xFFFFFFFF || localHeaderOffset == 0xFFFFFFFF)
            throw ZipError::unsupported(zip64Detail);
        Entry entry;
        entry.name = lossyUTF8(archive.substr(static_cast<std::size_t>(at + directoryRecordSize),
                                              static_cast<std::size_t>(nameLength)));
        entry.method = readUInt16(archive, at + 10);
        entry.compressedSize = compressedSize;
        entry.uncompressedSize = uncompressedSize;
        entry.localHeaderOffset = localHeaderOffset;
        entry.crc32 = readUInt32(archive, at + 16);
        entries.push_back(std::move(entry));
        at += directoryRecordSize + nameLength + extraLength + commentLength;
    }
    refuseOverlaps(entries, archive);
    return entries;
}

void ZipArchiveReader::readEntry(const Entry& entry, std::string_view archive,
                                 const std::function<bool(std::string_view)>& sink) {
    const auto length = static_cast<std::int64_t>(archive.size());
    const std::int64_t p = entry.localHeaderOffset;
    if (p < 0 || p + localHeaderSize > length || readUInt32(archive, p) != localHeaderSignature)
        throw ZipError::corruptArchive("Local file header is malformed for " + entry.name + ".");
    const std::optional<DataSpan> span = dataSpan(entry, archive);
    if (!span) throw ZipError::corruptArchive("Entry data is truncated for " + entry.name + ".");
    const std::string_view data = archive.substr(static_cast<std::size_t>(span->start), static_cast<std::size_t>(entry.compressedSize));
    uLong crc = crc32(0, nullptr, 0);
    auto checked = [&](std::string_view piece) {
        crc = crc32_z(crc, reinterpret_cast<const Bytef*>(piece.data()), piece.size());
        return sink(piece);
    };
    switch (entry.method) {
    case 0:
        if (!data.empty() && !checked(data)) return;
        break;
    case 8: {
        if (entry.uncompressedSize == 0) break;
        if (entry.uncompressedSize < 0 || entry.uncompressedSize > maxDeflateRatio * entry.compressedSize + deflateSlack)
            throw ZipError::unsupported("Entry " + entry.name + " is larger than its compressed data allows.");
        // Accepted only when exactly the declared size comes out; more is cut off.
        RawInflateProgress progress = inflateRaw(data, static_cast<std::size_t>(entry.uncompressedSize), checked);
        if (progress.stopped) return;
        if (progress.corrupt || progress.produced != static_cast<std::size_t>(entry.uncompressedSize))
            throw ZipError::corruptArchive("Could not decompress " + entry.name + ".");
        break;
    }
    default:
        throw ZipError::unsupported("Compression method " + numtext::integer(entry.method) + " in " + entry.name + ".");
    }
    if (crc != entry.crc32) throw ZipError::corruptArchive("Checksum mismatch for " + entry.name + ".");
}

std::string ZipArchiveReader::entryData(const Entry& entry, std::string_view archive) {
    std::string bytes;
    readEntry(entry, archive, [&](std::string_view piece) {
        bytes.append(piece);
        return true;
    });
    return bytes;
}

ZipArchiveReader::ReadBudget::ReadBudget(std::uint64_t archiveBytes)
    : budget_(std::max<std::uint64_t>(std::uint64_t{256} << 20, 128 * archiveBytes)), left_(budget_) {}

void ZipArchiveReader::ReadBudget::charge(const Entry& entry) {
    // A stored entry is read as it stands; a deflated one as what it declares.
    const auto size = static_cast<std::uint64_t>(entry.method == 0 ? entry.compressedSize : entry.uncompressedSize);
    if (size > left_)
        throw ZipError::unsupported("Its entries expand to more than " + numtext::integer(static_cast<std::int64_t>(budget_ >> 20)) +
                                    " MiB, more than an archive of its size is read for.");
    left_ -= size;
}

std::optional<std::string> ZipArchiveReader::sanitizedPath(std::string_view name) {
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
    const std::string bytes = Files::readAll(archive);
    const std::vector<Entry> entries = centralDirectoryEntries(bytes);

    const std::filesystem::path root(std::string(trimmedTrailingSlash(std::filesystem::absolute(to).lexically_normal().string())));
    std::string rootPrefix = root.string();
    if (rootPrefix.back() != '/') rootPrefix += '/';

    for (const Entry& entry : entries) {
        if (!entry.name.empty() && entry.name.back() == '/') continue;
        const auto escapes = [&] { return ZipError::corruptArchive("Entry name escapes the archive: " + entry.name); };
        const std::optional<std::string> relative = sanitizedPath(entry.name);
        if (!relative) throw escapes();
        const std::filesystem::path target(
            std::string(trimmedTrailingSlash((root / *relative).lexically_normal().string())));
        if (!isInside(target.string(), rootPrefix)) throw escapes();

        const std::string data = entryData(entry, bytes);
        // A symbolic link already inside the destination must not lead the
        // folders or the file elsewhere.
        const std::string realRoot = std::filesystem::weakly_canonical(root).string();
        const std::string realParent = std::filesystem::weakly_canonical(target.parent_path()).string();
        if (realParent != realRoot && !isInside(realParent, realRoot.back() == '/' ? realRoot : realRoot + '/'))
            throw escapes();
        std::filesystem::create_directories(target.parent_path());
        writeFile(target, data);
    }
}

std::optional<std::string> ZipArchiveReader::entryData(const std::filesystem::path& in, std::string_view named) {
    const std::string bytes = Files::readAll(in);
    for (const Entry& entry : centralDirectoryEntries(bytes))
        if (entry.name == named) return entryData(entry, bytes);
    return std::nullopt;
}

} // namespace vantrel
