#include "OrraStudio/launch/AddressSpaceLimit.hpp"

#include "OrraStudio/launch/OrraLaunchArguments.hpp"

#include <charconv>

#include <sys/resource.h>

namespace orra::AddressSpaceLimit {

std::optional<std::uint64_t> current() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
    return static_cast<std::uint64_t>(limit.rlim_cur);
}

std::optional<std::string> refusal(std::optional<std::uint64_t> limit, std::uint64_t need) {
    if (!limit || *limit >= need) return std::nullopt;
    // Whole megabytes (of 2^20 bytes, as ulimit -v counts kilobytes of 2^10).
    const auto megabytes = [](std::uint64_t bytes) {
        char digits[24];
        char* end = std::to_chars(digits, digits + sizeof digits, bytes >> 20).ptr;
        return std::string(digits, end) + " MB";
    };
    return "orra-studio: cannot start: this process may use " + megabytes(*limit) +
           " of address space (ulimit -v), and the workspace's web view needs " + megabytes(need) +
           ". Start Orra Studio without that limit, or with " + std::string(OrraLaunchArguments::legacyNativeArgument) +
           " for the native window.";
}

} // namespace orra::AddressSpaceLimit
