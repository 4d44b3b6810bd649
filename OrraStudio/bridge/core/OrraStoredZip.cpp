#include "OrraStudio/bridge/core/OrraStoredZip.hpp"

#include "OrraStudio/bridge/core/OrraV6ShellError.hpp"

#include "VantrelCore/support/Text.hpp"

namespace orra::OrraStoredZip {
namespace {

constexpr std::uint64_t kLocalHeaderSize = 30;
constexpr std::uint64_t kCentralHeaderSize = 46;
constexpr std::uint64_t kLimit32 = std::uint64_t(1) << 32;
constexpr std::uint16_t kUTF8Names = 0x0800;

constexpr std::string_view kTruncated = "The Zarav Adazer package ended before a file entry was complete.";
constexpr std::string_view kTooLarge = "Field package has no entries or is too large to write.";
constexpr std::string_view kNoManifest = "The Zarav Adazer package does not contain manifest.json.";

[[noreturn]] void fail(std::string_view message) { throw OrraV6ShellError::sidecarFailed(std::string(message)); }

std::uint64_t u16(std::string_view data, std::uint64_t offset) {
    if (offset + 2 > data.size()) fail(kTruncated);
    const auto* p = reinterpret_cast<const unsigned char*>(data.data()) + offset;
    return std::uint64_t(p[0]) | std::uint64_t(p[1]) << 8;
}

std::uint64_t u32(std::string_view data, std::uint64_t offset) {
    if (offset + 4 > data.size()) fail(kTruncated);
    const auto* p = reinterpret_cast<const unsigned char*>(data.data()) + offset;
    return std::uint64_t(p[0]) | std::uint64_t(p[1]) << 8 | std::uint64_t(p[2]) << 16 | std::uint64_t(p[3]) << 24;
}

// The limits both forms of the archive share; throws their texts. Members
// read from files count as empty here: their sizes are the caller's limits.
void check(const std::vector<Member>& members) {
    std::uint64_t offset = 0;
    for (const Member& member : members) {
        if (member.name.empty() || member.name.size() > 0xFFFF || member.data.size() >= kLimit32 ||
            offset >= kLimit32)
            fail("Invalid package entry path.");
        offset += kLocalHeaderSize + member.name.size() + member.data.size();
    }
    if (members.empty() || members.size() > 0xFFFF || offset >= kLimit32) fail(kTooLarge);
    std::uint64_t central = 0;
    for (const Member& member : members) central += kCentralHeaderSize + member.name.size();
    // The end record holds the central directory's size in 32 bits as well.
    if (central >= kLimit32) fail(kTooLarge);
}

// Walks the local headers of an archive of `total` bytes; `read(offset,
// length)` gives those bytes, valid until its next call. The stored members in
// file order, by where their bytes lie.
template <typename Read>
std::vector<LocatedMember> walk(std::uint64_t total, Read&& read) {
    std::vector<LocatedMember> members;
    std::uint64_t offset = 0;
    while (total - offset >= kLocalHeaderSize) {
        const std::string_view header = read(offset, kLocalHeaderSize);
        if (u32(header, 0) != 0x04034B50) break;
        const std::uint64_t method = u16(header, 8);
        const std::uint64_t size = u32(header, 18);
        const std::uint64_t nameLength = u16(header, 26);
        const std::uint64_t extraLength = u16(header, 28);
        const std::uint64_t nameStart = offset + kLocalHeaderSize;
        const std::uint64_t dataStart = nameStart + nameLength + extraLength;
        const std::uint64_t dataEnd = dataStart + size;
        if (nameStart + nameLength > total || dataEnd > total) fail(kTruncated);
        if (method == 0) {
            const std::string_view name = read(nameStart, nameLength);
            if (!vantrel::text::isValidUTF8(name)) fail("The Zarav Adazer package contains a non-UTF-8 file path.");
            members.push_back({std::string(name), dataStart, size});
        }
        offset = dataEnd;
    }
    return members;
}

} // namespace

std::string archive(const std::vector<Member>& members) {
    check(members);
    std::optional<std::string> bytes = OrraZipArchive::packStored(members, kUTF8Names);
    if (!bytes) fail(kTooLarge);
    return std::move(*bytes);
}

void write(const std::filesystem::path& path, const std::vector<Member>& members,
           const OrraZipArchive::ReadProgress& progress) {
    check(members);
    // Streamed member by member: nothing archive-sized is ever held.
    if (!OrraZipArchive::writeStored(path, members, kUTF8Names, progress)) fail(kTooLarge);
}

std::vector<StoredMember> entries(std::string_view archive) {
    std::vector<StoredMember> members;
    for (LocatedMember& member : walk(archive.size(), [&](std::uint64_t offset, std::uint64_t length) {
             return archive.substr(offset, length);
         }))
        members.push_back({std::move(member.name), archive.substr(member.offset, member.size)});
    return members;
}

std::vector<LocatedMember> entries(const vantrel::Files::RegularFileReader& archive) {
    std::string held;
    return walk(archive.size(), [&](std::uint64_t offset, std::uint64_t length) {
        held.resize(length);
        // A file that shrank since it was opened ends inside the entry.
        if (archive.readAt(offset, held.data(), held.size()) != length) fail(kTruncated);
        return std::string_view(held);
    });
}

std::string_view entry(std::string_view name, std::string_view archive) {
    for (const StoredMember& member : entries(archive)) {
        if (member.name == name) return member.bytes;
    }
    fail(kNoManifest);
}

std::string entry(std::string_view name, const vantrel::Files::RegularFileReader& archive) {
    for (const LocatedMember& member : entries(archive)) {
        if (member.name == name) return bytes(archive, member);
    }
    fail(kNoManifest);
}

std::string bytes(const vantrel::Files::RegularFileReader& archive, const LocatedMember& member) {
    std::string held(member.size, '\0');
    if (archive.readAt(member.offset, held.data(), held.size()) != held.size()) fail(kTruncated);
    return held;
}

void copy(const vantrel::Files::RegularFileReader& archive, const LocatedMember& member, int to,
          const std::filesystem::path& toPath) {
    if (archive.copyTo(to, toPath, member.offset, member.size) != member.size) fail(kTruncated);
}

} // namespace orra::OrraStoredZip
