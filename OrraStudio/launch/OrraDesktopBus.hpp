#pragma once

// The application on the session bus, as a client sees it: its bus name,
// object and interface (org.freedesktop.Application), whether a running
// instance owns the name, and the hand-off of a command line to it (paths to
// Open, --action to ActivateAction, nothing to Activate). Qt Core and Qt DBus
// only: the launcher hands off without loading the application.

#include <chrono>

namespace orra {

struct OrraLaunchArguments;

namespace OrraDesktopBus {

// The desktop's name for the application: its bus name, desktop file and
// D-Bus service file.
inline constexpr const char* applicationID = "com.vantrel.OrraStudio";
inline constexpr const char* objectPath = "/com/vantrel/OrraStudio";
inline constexpr const char* interfaceName = "org.freedesktop.Application";
inline constexpr std::chrono::milliseconds handOffTimeout{5000};

// True when the session bus answers that a process owns the application's
// name; false without a bus, or when the bus does not answer in time.
bool nameHasOwner(std::chrono::milliseconds timeout = handOffTimeout);

// What handOff answers when the owner was ending (its window closed, the
// object or the name already gone) and the name is now free: the caller
// starts in its place rather than hand its command line to nobody.
inline constexpr int ownerEnded = 2;
// How long a hand-off waits for an ending owner to let the name go.
inline constexpr std::chrono::milliseconds endingOwnerTimeout{30000};

// Sends the command line to the owner of the name, the caller's activation
// token or startup id with it. 0 when the owner answered, ownerEnded as
// above, 1 (with a message on stderr) when it failed or gave no answer within
// the timeout.
int handOff(const OrraLaunchArguments& arguments, std::chrono::milliseconds timeout = handOffTimeout);

} // namespace OrraDesktopBus

} // namespace orra
