#pragma once

// What the command line asks for, read the same way by the launcher and by
// the application.

#include <QString>
#include <QStringList>

#include <array>
#include <filesystem>
#include <optional>
#include <string_view>

namespace orra {

struct OrraLaunchArguments {
    // The switch to the native workspace, compared as a whole argument.
    static constexpr std::string_view legacyNativeArgument = "-OrraStudioLegacyNative";

    // "-OrraStudioLegacyNative" given as a whole argument.
    bool legacyNative = false;
    // The first file given (a path, or a file:// address as file managers pass
    // it), made absolute against the working directory.
    std::optional<std::filesystem::path> openPath;
    // "--action NAME": a shortcut action to run (NAME is never a path; empty
    // when the name is missing).
    std::optional<QString> action;

    // arguments[0] is the program. "-OrraStudioLegacyNative", "--action NAME"
    // and "--" are the only options; every other argument is a path, however
    // it begins (a file named like the toolkit's options among them, as a
    // shell's "*" gives it), and after "--" every argument is a path.
    static OrraLaunchArguments parse(const QStringList& arguments, const QString& workingDirectory);
    // The command line as given to main(), for parse().
    static QStringList commandLine(int argc, char** argv);
    // The path of a "file:" address of this machine ("file:///…",
    // "file://localhost/…"); nothing for any other address.
    static std::optional<QString> localFile(const QString& uri);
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
