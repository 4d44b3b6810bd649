/*
 * Reads the command line as bytes: options until "--", then each non-empty argument as a path or a
 * local "file:" address. The first one becomes openPath, joined to the working directory and
 * resolved through vantrel::ParentSteps; each later or refused one becomes a sentence in
 * notOpened, with the argument shown through quotedForTerminal. The QStringList overload only
 * turns text into UTF-8 bytes first.
 */
#include "OrraStudio/launch/OrraLaunchArguments.hpp"

#include "OrraStudio/launch/LocalFileAddress.hpp"
#include "VantrelCore/support/ParentSteps.hpp"

#include <QByteArray>
#include <QUtf8StringView>

#include <cstdio>
#include <system_error>
#include <variant>

namespace orra {

OrraLaunchArguments OrraLaunchArguments::parse(const std::vector<std::string>& arguments,
                                               const std::filesystem::path& workingDirectory) {
    OrraLaunchArguments result;
    bool onlyPaths = false;
    bool tookFirst = false;
    for (std::size_t index = 1; index < arguments.size(); ++index) {
        const std::string& argument = arguments[index];
        if (!onlyPaths) {
            if (argument == legacyNativeArgument) {
                result.legacyNative = true;
                continue;
            }
            if (argument == "--") {
                onlyPaths = true;
                continue;
            }
            if (argument == "--action") {
                // The next argument is the name, whatever it looks like.
                result.action = index + 1 < arguments.size() ? QString::fromStdString(arguments[++index]) : QString();
                continue;
            }
        }
        // An empty argument is dropped, neither opened nor reported.
        if (argument.empty()) continue;
        std::string path = argument;
        // Only an argument that begins with "file:", in any case, is read as an address;
        // "./file:x" is a plain path.
        if (argument.size() >= 5 && QByteArrayView(argument.data(), 5).compare("file:", Qt::CaseInsensitive) == 0) {
            // An address is ASCII; its escapes spell the name's bytes.
            const auto local = LocalFileAddress::path(QString::fromStdString(argument));
            if (!local) {
                result.notOpened << quotedForTerminal(argument) +
                                        QStringLiteral(" is not opened: only a file of this computer opens.");
                continue;
            }
            path = local->native();
        }
        if (tookFirst) {
            result.notOpened << quotedForTerminal(argument) + QStringLiteral(" is not opened: one file opens at a time, "
                                                                             "the first one given.");
            continue;
        }
        // tookFirst is set before resolving: a first path that ParentSteps refuses still turns
        // every later path away, while an address refused above does not count as the first.
        tookFirst = true;
        // Absolute by joining, not by cleaning: "link/.." is for the system to read.
        const std::string joined = path.front() == '/' ? path : workingDirectory.native() + '/' + path;
        std::variant<std::filesystem::path, int> resolved = vantrel::ParentSteps::resolved(std::filesystem::path(joined));
        // The int is an errno value, put into words by generic_category.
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

OrraLaunchArguments OrraLaunchArguments::parse(const QStringList& arguments, const QString& workingDirectory) {
    std::vector<std::string> bytes;
    bytes.reserve(static_cast<std::size_t>(arguments.size()));
    for (const QString& argument : arguments) bytes.push_back(argument.toStdString());
    return parse(bytes, std::filesystem::path(workingDirectory.toStdString()));
}

void OrraLaunchArguments::sayWhatIsNotOpened() const {
    for (const QString& sentence : notOpened)
        std::fputs((QStringLiteral("orra-studio: ") + sentence + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
}

QString OrraLaunchArguments::quotedForTerminal(std::string_view bytes) {
    QString quoted = QStringLiteral("\"");
    const auto hex = [](unsigned value) { return QStringLiteral("\\x%1").arg(value, 2, 16, QLatin1Char('0')); };
    for (std::size_t at = 0; at < bytes.size();) {
        // The next character: the shortest run of bytes that is UTF-8 text.
        std::size_t length = 1;
        // Tries 1 to 4 bytes until they read as valid UTF-8: "é" as C3 A9 fails at 1 and passes at
        // 2.
        while (length <= 4 && at + length <= bytes.size() && !QUtf8StringView(bytes.substr(at, length)).isValidUtf8())
            ++length;
        // A lone 0xE9 (Latin-1 "é") or a lead byte cut short at the end never becomes valid, and
        // is written as \xe9, one byte at a time.
        if (length > 4 || at + length > bytes.size()) {
            // A byte that begins no character: shown as that byte.
            quoted += hex(static_cast<unsigned char>(bytes[at]));
            ++at;
            continue;
        }
        const char32_t c = QString::fromUtf8(bytes.data() + at, static_cast<qsizetype>(length)).toUcs4().front();
        at += length;
        // One escape per code point: ESC becomes \x1b, and U+009B (two UTF-8 bytes) becomes \x9b.
        const bool control = c < 0x20 || (c >= 0x7F && c < 0xA0);
        const bool direction = c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
                               (c >= 0x2066 && c <= 0x2069);
        if (control)
            quoted += hex(static_cast<unsigned>(c));
        else if (direction)
            quoted += QStringLiteral("\\u{%1}").arg(static_cast<unsigned>(c), 4, 16, QLatin1Char('0'));
        else if (c == U'"' || c == U'\\')
            quoted += QLatin1Char('\\') + QChar(static_cast<char16_t>(c));
        else
            quoted += QString::fromUcs4(&c, 1);
    }
    return quoted + QLatin1Char('"');
}

// argc 0 gives an empty vector, which parse reads as no arguments.
std::vector<std::string> OrraLaunchArguments::commandLine(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

std::filesystem::path OrraLaunchArguments::workingDirectory() {
    std::error_code error;
    std::filesystem::path here = std::filesystem::current_path(error);
    // Any failure of current_path, not only a removed folder, gives the empty path.
    return error ? std::filesystem::path() : here;
}

} // namespace orra
