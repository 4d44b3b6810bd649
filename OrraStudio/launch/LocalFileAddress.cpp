/*
 * Turns "file:" addresses into paths and paths back into addresses through percent-escapes alone,
 * so a name's bytes make the round trip unchanged; the QString overload only checks the scheme,
 * and the QUrl overload decides.
 */
#include "OrraStudio/launch/LocalFileAddress.hpp"

#include <QByteArray>

namespace orra::LocalFileAddress {

std::optional<std::filesystem::path> path(const QUrl& address) {
    // Only this machine's files: "file:///…" or "file://localhost/…".
    if (!address.isValid() || !address.isLocalFile() ||
        !(address.host().isEmpty() || address.host() == QStringLiteral("localhost")))
        return std::nullopt;
    // Fully encoded, the path is ASCII: its escapes are the name's bytes.
    const QByteArray bytes = QByteArray::fromPercentEncoding(address.path(QUrl::FullyEncoded).toLatin1());
    // "file:foo" is local with an empty host, but its path "foo" names nothing absolute, so it is
    // refused here.
    if (!bytes.startsWith('/')) return std::nullopt;
    return std::filesystem::path(bytes.toStdString());
}

std::optional<std::filesystem::path> path(const QString& address) {
    if (!address.startsWith(QStringLiteral("file:"), Qt::CaseInsensitive)) return std::nullopt;
    return path(QUrl(address));
}

QString of(const std::filesystem::path& absolute) {
    const std::string& bytes = absolute.native();
    // Every escaped byte is ASCII, so fromLatin1 loses nothing, and path() reads the same bytes
    // back.
    return QStringLiteral("file://") +
           QString::fromLatin1(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toPercentEncoding("/"));
}

} // namespace orra::LocalFileAddress
