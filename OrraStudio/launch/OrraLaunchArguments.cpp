#include "OrraStudio/launch/OrraLaunchArguments.hpp"

#include <QDir>
#include <QUrl>

namespace orra {

OrraLaunchArguments OrraLaunchArguments::parse(const QStringList& arguments, const QString& workingDirectory) {
    OrraLaunchArguments result;
    const QString legacy = QString::fromUtf8(legacyNativeArgument.data(), static_cast<qsizetype>(legacyNativeArgument.size()));
    bool onlyPaths = false;
    for (qsizetype index = 1; index < arguments.size(); ++index) {
        const QString& argument = arguments[index];
        if (!onlyPaths) {
            if (argument == legacy) {
                result.legacyNative = true;
                continue;
            }
            if (argument == QStringLiteral("--")) {
                onlyPaths = true;
                continue;
            }
            if (argument == QStringLiteral("--action")) {
                // The next argument is the name, whatever it looks like.
                result.action = index + 1 < arguments.size() ? arguments[++index] : QString();
                continue;
            }
        }
        if (result.openPath || argument.isEmpty()) continue;
        QString path = argument;
        if (argument.startsWith(QStringLiteral("file:"), Qt::CaseInsensitive)) {
            const auto local = localFile(argument);
            if (!local) continue;
            path = *local;
        }
        const QString absolute = QDir::cleanPath(QDir(workingDirectory).absoluteFilePath(path));
        result.openPath = std::filesystem::path(absolute.toStdString());
    }
    return result;
}

QStringList OrraLaunchArguments::commandLine(int argc, char** argv) {
    QStringList arguments;
    for (int index = 0; index < argc; ++index) arguments << QString::fromLocal8Bit(argv[index]);
    return arguments;
}

std::optional<QString> OrraLaunchArguments::localFile(const QString& uri) {
    if (!uri.startsWith(QStringLiteral("file:"), Qt::CaseInsensitive)) return std::nullopt;
    const QUrl url(uri);
    // Only this machine's files: "file:///…" or "file://localhost/…".
    if (!url.isLocalFile() || !(url.host().isEmpty() || url.host() == QStringLiteral("localhost"))) return std::nullopt;
    QString path = url.toLocalFile();
    if (path.isEmpty() || !QDir::isAbsolutePath(path)) return std::nullopt;
    return path;
}

} // namespace orra
