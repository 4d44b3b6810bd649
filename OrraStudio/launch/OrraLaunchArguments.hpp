#pragma once

// What the command line asks for, read the same way by the launcher and by
// the application.

#include <QString>
#include <QStringList>

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orra {

struct OrraLaunchArguments {
    // The switch to the native workspace, compared as a whole argument.
    static constexpr std::string_view legacyNativeArgument = "-OrraStudioLegacyNative";

    // "-OrraStudioLegacyNative" given as a whole argument.
    bool legacyNative = false;
    // The first file given (a path, or a file:// address as file managers pass
    // it), made absolute against the working directory, its ".." steps taken
    // as the system takes them (vantrel::ParentSteps). The bytes given, as
    // they are: a name need not be UTF-8 (see LocalFileAddress).
    std::optional<std::filesystem::path> openPath;
    // What the command line names and the program does not open, each in a
    // sentence for standard error: the files after the first (one opens at a
    // time), and a first file whose part before a ".." the system cannot follow.
    QStringList notOpened;
    // "--action NAME": a shortcut action to run (NAME is never a path; empty
    // when the name is missing).
    std::optional<QString> action;

    // arguments[0] is the program. "-OrraStudioLegacyNative", "--action NAME"
    // and "--" are the only options; every other argument is a path, however
    // it begins (a file named like the toolkit's options among them, as a
    // shell's "*" gives it), and after "--" every argument is a path.
    // Arguments and the working directory are bytes, as the system gives them.
    static OrraLaunchArguments parse(const std::vector<std::string>& arguments,
                                     const std::filesystem::path& workingDirectory);
    // The same for a command line written as text: each argument its UTF-8 bytes.
    static OrraLaunchArguments parse(const QStringList& arguments, const QString& workingDirectory);
    // Says each of notOpened on standard error, one line each.
    void sayWhatIsNotOpened() const;
    // The command line as given to main(), byte for byte, for parse().
    static std::vector<std::string> commandLine(int argc, char** argv);
    // The process's working directory as the system names it (bytes); empty
    // when it has none (removed meanwhile).
    static std::filesystem::path workingDirectory();
    // Bytes from the command line in double quotes, as said on a terminal
    // (and in the window's panel for a name the page cannot take):
    // its control characters (C0, DEL, C1) and direction controls written as
    // \xHH or \u{HHHH}, a backslash or quote escaped, so a name can neither
    // drive the terminal (a title, colours) nor be shown reversed; a byte
    // that is not part of UTF-8 text is written \xHH, so a name from another
    // encoding is shown as the bytes it is.
    static QString quotedForTerminal(std::string_view bytes);
};

// The command line the toolkit is given (QCoreApplication, QApplication, and
// through them the web view): the program's name alone. Qt takes its own
// options (-platformpluginpath, -platformtheme, -style, -stylesheet, the web
// view's --webEngineArgs, …) wherever they stand, even after "--", so a file
// named like one would load a library or a style from the start folder; the
// program reads its own command line through OrraLaunchArguments instead.
// Lives as long as the application object it is given to.
class ToolkitCommandLine {
public:
    // main()'s arguments; none at all (argc 0) stays none.
    ToolkitCommandLine(int argc, char** argv) : count_(argc > 0 ? 1 : 0), arguments_{argc > 0 ? argv[0] : nullptr, nullptr} {}
    ToolkitCommandLine(const ToolkitCommandLine&) = delete;
    ToolkitCommandLine& operator=(const ToolkitCommandLine&) = delete;
    int& argc() { return count_; }
    char** argv() { return arguments_.data(); }

private:
    int count_;
    std::array<char*, 2> arguments_;
};

} // namespace orra
