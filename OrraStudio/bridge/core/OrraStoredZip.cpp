#include "OrraStudio/bridge/core/OrraStoredZip.hpp"

#include "OrraStudio/bridge/core/OrraV6ShellError.hpp"

#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/Text.hpp"

namespace orra::OrraStoredZip {
namespace {

constexpr std::uint64_t kLocalHeaderSize = 30;
constexpr std::uint64_t kCentralHeaderSize = 46;
constexpr std::uint64_t kLimit32 = std::uint64_t(1) << 32;
constexpr std::uint16_t kUTF8Names = 0x0800;

constexpr std::string_view kTruncated = "The Zarav Adazer package ended before a file entry was complete.";
constexpr std::string_view kTooLarge = "Field package has no entries or is too large to write.";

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

// The limits both forms of the archive share; throws their texts.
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

} // namespace

std::string archive(const std::vector<Member>& members) {
    check(members);
    std::optional<std::string> bytes = OrraZipArchive::packStored(members, kUTF8Names);
    if (!bytes) fail(kTooLarge);
    return std::move(*bytes);
}

void write(const std::filesystem::path& path, const std::vector<Member>& members) {
    check(members);
    // Headers and directory in a small buffer; the members' bytes are written
    // from where they are, never copied into one archive-sized buffer.
    const std::optional<OrraZipArchive::StoredLayout> layout = OrraZipArchive::layoutStored(members, kUTF8Names);
    if (!layout) fail(kTooLarge);
    vantrel::Files::writeAtomically(path, layout->pieces());
}

std::vector<StoredMember> entries(std::string_view archive) {
    std::vector<StoredMember> members;
    std::uint64_t offset = 0;
    while (archive.size() - offset >= kLocalHeaderSize) {
        if (u32(archive, offset) != 0x04034B50) break;
        const std::uint64_t method = u16(archive, offset + 8);
        const std::uint64_t size = u32(archive, offset + 18);
        const std::uint64_t nameLength = u16(archive, offset + 26);
        const std::uint64_t extraLength = u16(archive, offset + 28);
        const std::uint64_t nameStart = offset + kLocalHeaderSize;
        const std::uint64_t dataStart = nameStart + nameLength + extraLength;
        const std::uint64_t dataEnd = dataStart + size;
        if (nameStart + nameLength > archive.size() || dataEnd > archive.size()) fail(kTruncated);
        if (method == 0) {
            const std::string_view name = archive.substr(nameStart, nameLength);
            if (!vantrel::text::isValidUTF8(name)) fail("The Zarav Adazer package contains a non-UTF-8 file path.");
            members.push_back({std::string(name), archive.substr(dataStart, size)});
        }
        offset = dataEnd;
    }
    return members;
}

std::string_view entry(std::string_view name, std::string_view archive) {
    for (const StoredMember& member : entries(archive)) {
        if (member.name == name) return member.bytes;
    }
    fail("The Zarav Adazer package does not contain manifest.json.");
}

} // namespace orra::OrraStoredZip
