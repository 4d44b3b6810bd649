#include "OrraStudio/launch/AddressSpaceLimit.hpp"

#include "OrraStudio/launch/OrraLaunchArguments.hpp"

#include <charconv>

#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>

namespace orra::AddressSpaceLimit {

std::optional<std::uint64_t> current() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
    return static_cast<std::uint64_t>(limit.rlim_cur);
}

namespace {

// Whole megabytes (of 2^20 bytes, as ulimit -v counts kilobytes of 2^10).
std::string megabytes(std::uint64_t bytes) {
    char digits[24];
    char* end = std::to_chars(digits, digits + sizeof digits, bytes >> 20).ptr;
    return std::string(digits, end) + " MB";
}

// Two arenas besides the main one: threads share them, and what the program
// maps no longer grows with the number of threads that allocate at once.
constexpr int kArenasUnderALimit = 2;

} // namespace

std::optional<std::string> refusal(std::optional<std::uint64_t> limit, std::uint64_t need) {
    if (!limit || *limit >= need) return std::nullopt;
    return "orra-studio: cannot start: this process may use " + megabytes(*limit) +
           " of address space (ulimit -v), and the workspace's web view needs " + megabytes(need) +
           ". Start Orra Studio without that limit, or with " + std::string(OrraLaunchArguments::legacyNativeArgument) +
           " for the native window.";
}

std::optional<std::string> refusalOfRoom(std::optional<std::uint64_t> limit, std::uint64_t room) {
    if (!limit) return std::nullopt;
    ::mallopt(M_ARENA_MAX, kArenasUnderALimit);
    void* reserved = ::mmap(nullptr, room, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (reserved != MAP_FAILED) {
        ::munmap(reserved, room);
        return std::nullopt;
    }
    return "orra-studio: cannot start: this process may use " + megabytes(*limit) +
           " of address space (ulimit -v), and the window needs " + megabytes(room) +
           " more than the program has mapped at its start. Start Orra Studio without that limit, or with a larger one.";
}

} // namespace orra::AddressSpaceLimit
