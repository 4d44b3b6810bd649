#include "OrraStudio/bridge/core/OrraStoredZip.hpp"

#include "OrraStudio/bridge/core/OrraV6ShellError.hpp"

#include "project-model/field/StoredZipWriter.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace orra::OrraStoredZip {
namespace {

constexpr std::uint64_t kLocalHeaderSize = 30;
constexpr std::uint64_t kCentralHeaderSize = 46;
constexpr std::uint64_t kLimit32 = std::uint64_t(1) << 32;

constexpr std::string_view kTooLarge = "Field package has no entries or is too large to write.";

[[noreturn]] void fail(std::string_view message) { throw OrraV6ShellError::sidecarFailed(std::string(message)); }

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

} // namespace

std::string archive(const std::vector<Member>& members) {
    check(members);
    std::optional<std::string> bytes = OrraZipArchive::packStored(members, OrraZipArchive::utf8Names);
    if (!bytes) fail(kTooLarge);
    return std::move(*bytes);
}

void write(const std::filesystem::path& path, const std::vector<Member>& members,
           const OrraZipArchive::ReadProgress& progress) {
    check(members);
    // Streamed member by member: nothing archive-sized is ever held.
    if (!OrraZipArchive::writeStored(path, members, OrraZipArchive::utf8Names, progress)) fail(kTooLarge);
}

} // namespace orra::OrraStoredZip
