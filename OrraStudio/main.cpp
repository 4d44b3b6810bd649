// orra-studio-app: the desktop application, which the orra-studio launcher
// starts (with the launcher's command line) when no instance runs, and the
// D-Bus service file starts for the desktop. Logs how long the window took to
// appear on screen after main() began.
//   orra-studio-app [-OrraStudioLegacyNative] [--action NAME] [PATH…]
// One process per session runs the window: one that finds the name taken
// after all (two launchers at once) hands its command line over and exits.

#include "OrraStudio/app/OrraStudioApp.hpp"
#include "OrraStudio/app/OrraStudioWindow.hpp"
#include "OrraStudio/app/desktop/OrraDesktopService.hpp"
#include "OrraStudio/app/desktop/OrraQuitSignals.hpp"
#include "OrraStudio/app/web/OrraV4WebHostView.hpp"
#include "OrraStudio/bridge/BridgeFileWork.hpp"
#include "OrraStudio/bridge/BridgeTempFolder.hpp"
#include "OrraStudio/bridge/OrraDesktopBridgeRouter.hpp"
#include "OrraStudio/keychain/OrraKeychainStore.hpp"
#include "OrraStudio/launch/AddressSpaceLimit.hpp"
#include "OrraStudio/launch/OrraDesktopBus.hpp"
#include "OrraStudio/launch/OrraShortcutIntents.hpp"
#include "OrraStudio/launch/StartupThreadGuard.hpp"

#include "VantrelCore/support/NumberText.hpp"
#include "VantrelCore/support/WorkerThread.hpp"
#include "VantrelUI/kit/ComboBoxAccessibility.hpp"
#include "VantrelUI/kit/ViewportAccessibility.hpp"
#include "VantrelUI/kit/KeyboardAccess.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <QStyleFactory>
#include <QTimer>

#include <cstdio>
#include <new>
#include <optional>
#include <string>

namespace {

// Reports, once, the first paint of any widget: the window's content is on screen.
class FirstShowLogger : public QObject {
public:
    explicit FirstShowLogger(const QElapsedTimer& sinceStart) : sinceStart_(sinceStart) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !reported_) {
            reported_ = true;
            const std::string line = "orra-studio: window on screen " +
                                     vantrel::numtext::integer(sinceStart_.elapsed()) + " ms after start\n";
            std::fputs(line.c_str(), stderr);
        }
        return false;
    }

private:
    const QElapsedTimer& sinceStart_;
    bool reported_ = false;
};

} // namespace

static int runApplication(int argc, char** argv);

int main(int argc, char** argv) {
    // Out of memory while the program starts: said, and the program ends
    // rather than abort.
    try {
        return runApplication(argc, argv);
    } catch (const vantrel::WorkerStartError&) {
    } catch (const std::bad_alloc&) {
    }
    std::fputs((orra::StartupThreadGuard::startupFailure() + "\n").c_str(), stderr);
    return 1;
}

static int runApplication(int argc, char** argv) {
    QElapsedTimer sinceStart;
    sinceStart.start();

    // Before the toolkit starts a thread: a limit on the address space too
    // small for the web view, or for the window, is said, and the program
    // ends.
    // The command line is read here, never by the toolkit, which sees the
    // program's name alone (ToolkitCommandLine).
    orra::OrraLaunchArguments arguments =
        orra::OrraLaunchArguments::parse(orra::OrraLaunchArguments::commandLine(argc, argv),
                                          orra::OrraLaunchArguments::workingDirectory());
    arguments.sayWhatIsNotOpened();
    if (!arguments.legacyNative) {
        const auto refused = orra::AddressSpaceLimit::refusal(orra::AddressSpaceLimit::current(),
                                                              orra::AddressSpaceLimit::kWebWorkspaceNeed);
        if (refused) {
            std::fputs((*refused + "\n").c_str(), stderr);
            return 1;
        }
    }
    if (const auto refused = orra::AddressSpaceLimit::refusalOfRoom(orra::AddressSpaceLimit::current(),
                                                                    orra::AddressSpaceLimit::kNativeWindowRoom)) {
        std::fputs((*refused + "\n").c_str(), stderr);
        return 1;
    }
    orra::StartupThreadGuard::watch();

    orra::ToolkitCommandLine toolkit(argc, argv);
    QApplication application(toolkit.argc(), toolkit.argv());
    orra::StartupThreadGuard::startSharedPool();
    orra::OrraStudioApp::setApplicationIdentity();
    std::optional<orra::OrraShortcutIntent> action;
    if (arguments.action) {
        action = orra::OrraShortcutIntents::requested(*arguments.action);
        if (!action) return orra::OrraShortcutIntents::unknownActionExitCode;
    }

    // Before any window, web engine or state: a running instance takes over.
    // One that was ending (its window closed) lets the name go, and this
    // start takes its place.
    orra::OrraDesktopService desktop;
    for (bool owning = false; !owning;) {
        switch (desktop.registerOnSessionBus()) {
        case orra::OrraDesktopService::Registration::taken:
            if (const int handed = orra::OrraDesktopBus::handOff(arguments); handed != orra::OrraDesktopBus::ownerEnded)
                return handed;
            break;
        case orra::OrraDesktopService::Registration::noBus:
            std::fputs("orra-studio: no D-Bus session bus: running alone, without desktop actions or hand-over\n", stderr);
            owning = true;
            break;
        case orra::OrraDesktopService::Registration::owner:
            owning = true;
            break;
        }
    }

    // What runs of this account that were killed left behind.
    orra::BridgeTempFolder::removeLeftovers();

    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    orra::installComboBoxAccessibility();
    orra::installViewportAccessibility();
    orra::installKeyboardAccess();
    if (QFontDatabase::hasFamily(QStringLiteral("Inter"))) {
        QFont font(QStringLiteral("Inter"));
        font.setPixelSize(13);
        QApplication::setFont(font);
    }

    int exitCode = 0;
    {
        orra::OrraStudioApp app(std::move(arguments));
        orra::OrraQuitSignals quitSignals([&app] { app.quit(); });
        desktop.attach(&app);
        desktop.serveQueuedCalls();
        orra::OrraStudioWindow& window = app.window();
        if (const QScreen* screen = QGuiApplication::primaryScreen()) window.fitInto(screen->availableGeometry().size());
        FirstShowLogger logger(sinceStart);
        application.installEventFilter(&logger);
        window.show();
        // Launched by a menu entry's action: run it once the event loop runs.
        if (action) QTimer::singleShot(0, &app, [&app, action] { action->perform(app); });
        // Once the event loop runs, the start is over.
        QTimer::singleShot(0, &app, [] { orra::StartupThreadGuard::started(); });
        exitCode = QApplication::exec();
        // The window has closed: a start from now on waits to take this
        // one's place rather than hand its files to a program that is ending.
        desktop.withdraw();
    }
    // The web profile's folder is let go before the name: the start that
    // takes this one's place opens it alone.
    orra::OrraV4WebHostView::releaseProfile();
    desktop.release();
    // pellix's work the closed window left ended with the router (pellix was
    // stopped, a transcription ends at its next step), and a keyring prompt
    // left open no longer holds a worker; the application waits for that
    // work while it still exists.
    orra::OrraKeychainStore::cancelCallsElsewhere();
    orra::OrraDesktopBridgeRouter::waitForHelperWork();
    // The bridge's file jobs stop at their next check: a write the page asked
    // for leaves its file as it was or is written whole, a read is dropped,
    // and nothing queued behind them starts.
    orra::BridgeFileWork::stopAll();
    return exitCode;
}
