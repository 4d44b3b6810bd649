#include "OrraStudio/app/web/OrraDesktopAnalytics.hpp"

#include "OrraStudio/network/SecureEndpoint.hpp"
#include "project-model/settings/SettingsStore.hpp"

#include <QCryptographicHash>
#include <QFile>
#include "OrraStudio/network/OrraNetworkAccess.hpp"
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUuid>

namespace orra::OrraDesktopAnalytics {

std::optional<std::string> machineID() {
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        QFile file(QString::fromLatin1(path));
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QByteArray text = file.read(256).trimmed();
        if (!text.isEmpty()) return text.toStdString();
    }
    return std::nullopt;
}

std::string deviceID(SettingsStore& settings) {
    if (auto machine = machineID()) {
        const QByteArray input = QByteArray::fromStdString(*machine + std::string(deviceSuffix));
        return QCryptographicHash::hash(input, QCryptographicHash::Sha256).toHex().toStdString();
    }
    if (auto stored = settings.readText(fallbackIDKey); stored && !stored->empty()) return *stored;
    const std::string made = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
    static_cast<void>(settings.writeText(fallbackIDKey, made));
    return made;
}

std::optional<QUrl> storedServerRoot(const SettingsStore& settings) {
    const auto text = settings.readText(serverRootKey);
    if (!text || text->empty()) return std::nullopt;
    return QUrl(QString::fromStdString(*text), QUrl::StrictMode);
}

std::optional<QUrl> serverRoot(const SettingsStore& settings) {
    std::optional<QUrl> url = storedServerRoot(settings);
    if (!url || !SecureEndpoint::isSecureWebAddress(*url)) return std::nullopt;
    return url;
}

void trackAppOpen(OrraNetworkAccess& network, SettingsStore& settings) {
    const auto root = serverRoot(settings);
    if (!root) return;
    const QUrl url(root->toString(QUrl::StripTrailingSlash) +
                   QStringLiteral("/api/track-download.php?product=orra_studio&event=app_open&device=") +
                   QString::fromStdString(deviceID(settings)));
    if (!url.isValid()) return;
    QNetworkRequest request(url);
    request.setTransferTimeout(8000);
    QNetworkReply* reply = network.post(request, QByteArray());
    QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}

} // namespace orra::OrraDesktopAnalytics
