#pragma once

// What the command line asks for, read the same way by the launcher and by
// the application.

#include <QString>
#include <QStringList>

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

    // arguments[0] is the program. Other arguments that begin with "-" are
    // options and never paths; after "--" every argument is a path.
    static OrraLaunchArguments parse(const QStringList& arguments, const QString& workingDirectory);
    // The command line as the application's QApplication leaves it: without
    // the toolkit's own options that take a value ("-style Fusion",
    // "-style=Fusion", "--platform offscreen", …), which Qt takes out wherever
    // they stand. The launcher, which has no QApplication, reads through it.
    static QStringList withoutToolkitOptions(const QStringList& arguments);
    // The path of a "file:" address of this machine ("file:///…",
    // "file://localhost/…"); nothing for any other address.
    static std::optional<QString> localFile(const QString& uri);
};

} // namespace orra
