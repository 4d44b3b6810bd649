// orra-studio: the command users, menus and file managers run. It links Qt
// Core and Qt DBus only, so handing a command line to the running window
// costs a small process rather than a start of the whole application.
//   orra-studio [-OrraStudioLegacyNative] [--action NAME] [PATH…]
// An unknown action is refused (exit 2); with an instance on the session bus
// the command line goes to it (exit 0, or 1 when it does not answer);
// otherwise the application (ORRA_APPLICATION_PROGRAM, installed beside this
// program) replaces this process with the same arguments.

#include "OrraStudio/launch/OrraDesktopBus.hpp"
#include "OrraStudio/launch/OrraLaunchArguments.hpp"
#include "OrraStudio/launch/OrraShortcutIntents.hpp"
#include "OrraStudio/launch/StartupThreadGuard.hpp"

#include <QCoreApplication>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The application beside this program's own file, found through the kernel's
// link to it: never through PATH or a shell.
std::string applicationBesideThisProgram() {
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof self) return {};
    std::string folder(self, static_cast<size_t>(length));
    folder.erase(folder.rfind('/') + 1);
    return folder + ORRA_APPLICATION_PROGRAM;
}

[[noreturn]] void startApplication(char** arguments) {
    const std::string program = applicationBesideThisProgram();
    if (!program.empty()) ::execv(program.c_str(), arguments);
    const int failure = program.empty() ? ENOENT : errno;
    const std::string message = "orra-studio: cannot start " +
                                (program.empty() ? std::string(ORRA_APPLICATION_PROGRAM) : program) + ": " +
                                std::strerror(failure) + "\n";
    std::fputs(message.c_str(), stderr);
    std::_Exit(1);
}

} // namespace

static int runLauncher(int argc, char** argv);

int main(int argc, char** argv) {
    // Out of memory while the launcher starts: said, and the launcher ends
    // rather than abort.
    try {
        return runLauncher(argc, argv);
    } catch (const std::bad_alloc&) {
    }
    std::fputs((orra::StartupThreadGuard::startupFailure() + "\n").c_str(), stderr);
    return 1;
}

static int runLauncher(int argc, char** argv) {
    // The command line exactly as given, for the application.
    std::vector<char*> unchanged(argv, argv + argc);
    unchanged.push_back(nullptr);

    // The session bus's thread, which the question below starts, may fail to
    // start (ulimit -u, -v): said, and the launcher ends, rather than wait for
    // it for good. The application it becomes watches its own start.
    orra::StartupThreadGuard::watch();
    // The toolkit sees the program's name alone; the command line is ours.
    orra::ToolkitCommandLine toolkit(argc, argv);
    QCoreApplication launcher(toolkit.argc(), toolkit.argv());
    const orra::OrraLaunchArguments arguments =
        orra::OrraLaunchArguments::parse(orra::OrraLaunchArguments::commandLine(argc, argv),
                                          orra::OrraLaunchArguments::workingDirectory());
    if (arguments.action && !orra::OrraShortcutIntents::requested(*arguments.action))
        return orra::OrraShortcutIntents::unknownActionExitCode;
    if (orra::OrraDesktopBus::nameHasOwner()) {
        // The application this process becomes otherwise says it itself.
        arguments.sayWhatIsNotOpened();
        const int handed = orra::OrraDesktopBus::handOff(arguments);
        // The running one was ending: the application takes its place.
        if (handed != orra::OrraDesktopBus::ownerEnded) return handed;
    }
    startApplication(unchanged.data());
}
