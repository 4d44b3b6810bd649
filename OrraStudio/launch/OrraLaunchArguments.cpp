#include "OrraStudio/launch/OrraLaunchArguments.hpp"

#include "VantrelCore/support/ParentSteps.hpp"

#include <QDir>
#include <QUrl>

#include <cstdio>
#include <system_error>
#include <variant>

namespace orra {

OrraLaunchArguments OrraLaunchArguments::parse(const QStringList& arguments, const QString& workingDirectory) {
    OrraLaunchArguments result;
    const QString legacy = QString::fromUtf8(legacyNativeArgument.data(), static_cast<qsizetype>(legacyNativeArgument.size()));
    bool onlyPaths = false;
    bool tookFirst = false;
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
        if (argument.isEmpty()) continue;
        QString path = argument;
        if (argument.startsWith(QStringLiteral("file:"), Qt::CaseInsensitive)) {
            const auto local = localFile(argument);
            if (!local) {
                result.notOpened << quotedForTerminal(argument) +
                                        QStringLiteral(" is not opened: only a file of this computer opens.");
                continue;
            }
            path = *local;
        }
        if (tookFirst) {
            result.notOpened << quotedForTerminal(argument) + QStringLiteral(" is not opened: one file opens at a time, "
                                                                             "the first one given.");
            continue;
        }
        tookFirst = true;
        // Absolute by joining, not by cleaning: "link/.." is for the system to read.
        const QString joined = QDir::isAbsolutePath(path) ? path : workingDirectory + QLatin1Char('/') + path;
        std::variant<std::filesystem::path, int> resolved =
            vantrel::ParentSteps::resolved(std::filesystem::path(joined.toStdString()));
        if (const int* refused = std::get_if<int>(&resolved)) {
            result.notOpened << quotedForTerminal(argument) + QStringLiteral(" is not opened: it cannot be followed: ") +
                                    QString::fromStdString(std::generic_category().message(*refused)) +
                                    QStringLiteral(" before \"..\".");
            continue;
        }
        std::filesystem::path absolute = std::move(std::get<std::filesystem::path>(resolved));
        // "folder/" names the folder.
        if (!absolute.has_filename() && absolute != absolute.root_path()) absolute = absolute.parent_path();
        result.openPath = std::move(absolute);
    }
    return result;
}

void OrraLaunchArguments::sayWhatIsNotOpened() const {
    for (const QString& sentence : notOpened)
        std::fputs((QStringLiteral("orra-studio: ") + sentence + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
}

QString OrraLaunchArguments::quotedForTerminal(const QString& text) {
    QString quoted = QStringLiteral("\"");
    for (const char32_t c : text.toUcs4()) {
        const bool control = c < 0x20 || (c >= 0x7F && c < 0xA0);
        const bool direction = c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
                               (c >= 0x2066 && c <= 0x2069);
        if (control)
            quoted += QStringLiteral("\\x%1").arg(static_cast<unsigned>(c), 2, 16, QLatin1Char('0'));
        else if (direction)
            quoted += QStringLiteral("\\u{%1}").arg(static_cast<unsigned>(c), 4, 16, QLatin1Char('0'));
        else if (c == U'"' || c == U'\\')
            quoted += QLatin1Char('\\') + QChar(static_cast<char16_t>(c));
        else
            quoted += QString::fromUcs4(&c, 1);
    }
    return quoted + QLatin1Char('"');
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
