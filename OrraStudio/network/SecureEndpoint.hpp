#pragma once

// The one rule for addresses the application sends private data to: HTTPS,
// or this computer (127.0.0.0/8, ::1, "localhost") where the program at the
// other end is the user's own. OrraNetworkAccess applies the second half to
// every plain-http request to this computer.

#include "VantrelCore/support/LoopbackListeners.hpp"

#include <QHostAddress>
#include <QString>
#include <QUrl>

#include <optional>
#include <string>
#include <string_view>

namespace orra::SecureEndpoint {

inline bool isLoopbackHost(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

inline bool isSecure(const QUrl& url) { return url.scheme() == QLatin1String("https") || isLoopbackHost(url.host()); }

// A valid web address with a host, https or http to this computer: the rule
// for addresses read from settings or the environment.
inline bool isSecureWebAddress(const QUrl& url) {
    const bool web = url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http");
    if (!url.isValid() || url.host().isEmpty() || !web) return false;
    return url.scheme() == QLatin1String("https") || (url.scheme() == QLatin1String("http") && isLoopbackHost(url.host()));
}

// The sentence of an AI address the rule refuses (`shown`: the address
// without its user information), on every road that sends research text to
// an AI service.
inline std::string insecureAIAddressSentence(const std::string& shown) {
    return "AI base URL must use HTTPS unless it points to this computer: " + shown;
}

// Why a server address read from the settings is not used, in the words of
// the AI road (`what`: "Survey cloud server", "Feedback server"): one the
// rule refuses is named with its address (without user information); one
// that is no web address is said to be none. Nothing when the rule takes it.
inline std::optional<std::string> serverAddressRefusal(std::string_view what, const QUrl& url) {
    if (isSecureWebAddress(url)) return std::nullopt;
    const bool web = url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http");
    if (!url.isValid() || url.host().isEmpty() || !web)
        return std::string(what) + " address is not a web address. Set an https address, or an http one on this computer.";
    return std::string(what) + " address must use HTTPS unless it points to this computer: " +
           url.toString(QUrl::RemoveUserInfo).toStdString();
}

// The sentence of a request to this computer that was refused because
// another account's program was, or could be, at the other end.
inline std::string foreignListenerSentence(int port) {
    return "Another account's program is listening on port " + std::to_string(port) +
           " of this computer, so nothing was sent to it.";
}

// Why a key or research text may not go to the address now; nothing when it
// may. Any account can listen on a port of this computer (a local model
// server of another user, or a program waiting for the user's own server to
// be started), so plain http there goes only where no other account listens;
// https proves its server by its certificate. Asked before connecting: the
// connection itself is checked again once made (LoopbackListeners::
// peerIsOwnAccount), since a listener may come between the two.
inline std::optional<std::string> refusalToSend(const QUrl& url) {
    if (url.scheme() != QLatin1String("http") || !isLoopbackHost(url.host())) return std::nullopt;
    namespace Listeners = vantrel::LoopbackListeners;
    std::vector<Listeners::Address> addresses;
    const QHostAddress host(url.host());
    bool isIPv4 = false;
    const quint32 ipv4 = host.toIPv4Address(&isIPv4); // IPv6-mapped IPv4 included
    if (host.isNull()) {
        addresses = {Listeners::ipv4Loopback(), Listeners::ipv6Loopback()}; // "localhost"
    } else if (isIPv4) {
        addresses.push_back({static_cast<std::uint8_t>(ipv4 >> 24), static_cast<std::uint8_t>(ipv4 >> 16),
                             static_cast<std::uint8_t>(ipv4 >> 8), static_cast<std::uint8_t>(ipv4)});
    } else {
        const Q_IPV6ADDR bytes = host.toIPv6Address();
        addresses.emplace_back(bytes.c, bytes.c + 16);
    }
    const int port = url.port(80);
    if (Listeners::noOtherAccountListens(addresses, static_cast<std::uint16_t>(port))) return std::nullopt;
    return foreignListenerSentence(port);
}

} // namespace orra::SecureEndpoint
