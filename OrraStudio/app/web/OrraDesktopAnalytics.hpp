#pragma once

// The device's stable pseudonymous identifier and the app-open notice to the
// maker's server. The server's root comes from the settings and must be an
// https address or a loopback http one; without one, nothing is sent.

#include <QUrl>

#include <optional>
#include <string>
#include <string_view>

namespace orra {

class OrraNetworkAccess;
class SettingsStore;

namespace OrraDesktopAnalytics {

inline constexpr std::string_view serverRootKey = "orrastudio.v6.serverRoot";
inline constexpr std::string_view fallbackIDKey = "v.device.id";
// Appended to the machine identifier before hashing; never changes.
inline constexpr std::string_view deviceSuffix = "orra-studio-v6-linux";

// SHA-256 (lower-case hex) of the machine identifier and the suffix; without
// a machine identifier, a stored random UUID (made and stored on first use).
std::string deviceID(SettingsStore& settings);
// The machine identifier (/etc/machine-id, else /var/lib/dbus/machine-id).
std::optional<std::string> machineID();

// The stored server root when it is https or loopback http.
std::optional<QUrl> serverRoot(const SettingsStore& settings);
// The stored server root as it is stored, whether or not the rule takes it;
// none when nothing is stored.
std::optional<QUrl> storedServerRoot(const SettingsStore& settings);

// POSTs the app-open notice (query only, no body, 8 s) and returns at once;
// the reply is ignored. To this computer it goes only where the user's own
// program takes the connection (OrraNetworkAccess).
void trackAppOpen(OrraNetworkAccess& network, SettingsStore& settings);

} // namespace OrraDesktopAnalytics
} // namespace orra
