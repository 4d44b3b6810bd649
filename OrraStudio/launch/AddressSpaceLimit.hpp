#pragma once

// A start under a limit on the address space (ulimit -v). The
// browser-hosted workspace's web view starts renderer processes that inherit
// the limit and reserve tens of gigabytes of address space each (43 GB
// measured); under a smaller limit their threads, and the window's own, cannot
// start, the window stays black and a quit waits for them. Such a start is
// refused at once with a sentence on standard error instead. The native
// window runs under small limits and is not refused.

#include <cstdint>
#include <optional>
#include <string>

namespace orra::AddressSpaceLimit {

// What the browser-hosted workspace needs.
inline constexpr std::uint64_t kWebWorkspaceNeed = std::uint64_t{48} << 30;

// The limit on this process's address space; none when there is none.
std::optional<std::uint64_t> current();

// The sentence that refuses a start needing `need` bytes under `limit`; none
// when there is no limit or it allows the start.
std::optional<std::string> refusal(std::optional<std::uint64_t> limit, std::uint64_t need);

} // namespace orra::AddressSpaceLimit
