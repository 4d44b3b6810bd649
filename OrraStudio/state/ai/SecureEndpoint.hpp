#pragma once

// The one rule for addresses the application sends private data to: HTTPS,
// or this computer (127.0.0.0/8, ::1, "localhost").

#include <QHostAddress>
#include <QString>
#include <QUrl>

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
    if (!url.isValid() || url.host().isEmpty()) return false;
    return url.scheme() == QLatin1String("https") || (url.scheme() == QLatin1String("http") && isLoopbackHost(url.host()));
}

} // namespace orra::SecureEndpoint
