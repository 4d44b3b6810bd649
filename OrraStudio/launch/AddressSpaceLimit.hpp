#pragma once

// A start under a limit on the address space (ulimit -v). The
// browser-hosted workspace's web view starts renderer processes that inherit
// the limit and reserve tens of gigabytes of address space each (43 GB
// measured); under a smaller limit their threads, and the window's own, cannot
// start, the window stays black and a quit waits for them. Such a start is
// refused at once with a sentence on standard error instead. The native
// window needs far less: what it maps beyond what is mapped when main()
// begins (the toolkit's threads and their stacks, the GL driver, the malloc
// arenas, capped under a limit) is reserved for a moment at the start, and a
// start where that fails is refused the same way. A thread that fails to start
// later in the start-up still ends the program with a sentence
// (StartupThreadGuard.hpp).

#include <cstdint>
#include <optional>
#include <string>

namespace orra::AddressSpaceLimit {

// What the browser-hosted workspace needs.
inline constexpr std::uint64_t kWebWorkspaceNeed = std::uint64_t{48} << 30;
// What the native window maps beyond what is mapped when main() begins,
// with the malloc arenas capped: 394 MB measured (the window on screen, 21
// threads, the GL driver loaded), with room to work.
inline constexpr std::uint64_t kNativeWindowRoom = std::uint64_t{512} << 20;

// The limit on this process's address space; none when there is none.
std::optional<std::uint64_t> current();

// The sentence that refuses a start needing `need` bytes under `limit`; none
// when there is no limit or it allows the start.
std::optional<std::string> refusal(std::optional<std::uint64_t> limit, std::uint64_t need);

// Under a limit, before any thread of the toolkit starts: caps malloc's
// per-thread arenas (each reserves 64 MB of address space), then reserves
// `room` more bytes for a moment. The sentence that refuses the start when
// they cannot be had; none when there is no limit or they can.
std::optional<std::string> refusalOfRoom(std::optional<std::uint64_t> limit, std::uint64_t room);

} // namespace orra::AddressSpaceLimit
