#pragma once

// The application: its stored settings (agreement accepted, appearance), the
// native workspace state, the file handed over at start, and its one window.
// Everything runs on the main thread.

#include "OrraStudio/state/FileDialogs.hpp"
#include "OrraStudio/state/OrraStudioState.hpp"

#include "VantrelUI/kit/Appearance.hpp"
#include "OrraStudio/app/OrraEULAAcceptanceView.hpp"
#include "OrraStudio/launch/OrraDesktopBus.hpp"
#include "OrraStudio/launch/OrraLaunchArguments.hpp"

#include <QObject>
#include <QSize>
#include <QStringList>
#include <QVariantMap>

#include <filesystem>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QMessageBox;
class QUrl;
class QWidget;

namespace orra {

struct OrraNotification;
class OrraNetworkAccess;
class OrraStudioWindow;
class OrraV6ShellCoordinator;
class QtAlerts;
class QtFileDialogs;

class OrraStudioApp : public QObject {
    Q_OBJECT
public:
    // QSettings' organisation and application: every stored key lands in
    // ~/.config/Vantrel/Orra Studio.conf.
    static constexpr const char* organizationName = "Vantrel";
    static constexpr const char* applicationName = "Orra Studio";
    // The desktop's name for the application: its bus name, desktop file and
    // D-Bus service file.
    static constexpr const char* applicationID = OrraDesktopBus::applicationID;
    static constexpr const char* aboutName = "Vantrel Orra Studio";
    static constexpr const char* aboutVersion = "6.0.22";
    // What Help ▸ Check for Updates says: how this copy is updated.
    static constexpr const char* updateCheckText =
        "This copy of Orra Studio was built from its source, so it does not update itself. To update it, bring "
        "its source up to date and build it again with \"make run\", as its README describes.";
    static constexpr QSize defaultWindowSize{1320, 860};
    // The window's smallest size while it shows the workspace (menu bar and
    // status line included: here they are inside the window).
    static constexpr QSize minimumWorkspaceSize{1180, 760};

    // Sets the organisation and application names (before any settings are
    // read) and the desktop file name.
    static void setApplicationIdentity();

    // What the application reaches outside itself. Absent members take: the
    // application's QSettings, Qt file dialogs and message boxes on the
    // window, the desktop's colour scheme, QApplication::quit and the
    // desktop's address handler, the system clock, the engine's import.
    struct Services {
        std::shared_ptr<SettingsStore> settings;
        std::shared_ptr<FileDialogs> dialogs;
        std::shared_ptr<Alerts> alerts;
        OrraStudioState::DatasetReader readDataset;
        Appearance::SystemProbe systemPrefersDark;
        OrraEULAAcceptanceView::Platform platform;
        OrraStudioState::Clock now;
        // The web page's load limit; none: the web view's own.
        std::optional<int> webLoadLimitMilliseconds;
    };

    // Reads the stored appearance and applies it, before any window exists.
    explicit OrraStudioApp(OrraLaunchArguments arguments, Services services = {}, QObject* parent = nullptr);
    ~OrraStudioApp() override;

    const OrraLaunchArguments& launchArguments() const { return arguments_; }
    SettingsStore& settings() const { return *services_.settings; }
    const std::optional<int>& webLoadLimitMilliseconds() const { return services_.webLoadLimitMilliseconds; }

    // The agreement gate: stored acceptance, or accepted in this session.
    bool eulaAccepted() const;
    void noteAccepted();

    // The browser-hosted workspace's page runs (never with the native switch).
    bool workspaceReady() const;
    // The browser-hosted workspace's controller; null with the native switch.
    OrraV6ShellCoordinator* shellCoordinator() const { return coordinator_; }

    // The stored appearance text ("system" when none), and the Theme choice:
    // stores the value and applies it at once.
    std::string appearanceRaw() const;
    void setAppearanceRaw(const std::string& value);
    Appearance& appearance() { return appearance_; }

    // The native workspace's state, created on first use.
    OrraStudioState& legacyState();

    // Files handed to the application: the first path is kept (replacing one
    // kept before) until the workspace takes it; the others are ignored.
    // The browser-hosted workspace keeps it in its router for the page to take,
    // and a running page is told at once; a path that is not UTF-8 text is
    // not handed to the page, which reads names as text, and a panel says so
    // (see handToPage). The native workspace opens it as
    // soon as it shows (past the agreement), on the next turn of the event
    // loop, so that a bus call handing it over is answered first.
    void openFiles(const std::vector<std::filesystem::path>& paths);
    std::optional<std::filesystem::path> pendingOpenPath() const;
    // The kept path, once: it is cleared as it is returned.
    std::optional<std::filesystem::path> takePendingOpen();
    // The native workspace, when it shows, opens the kept path (see openFiles).
    void openPendingFileWhenShown();

    // What the browser-hosted workspace's views use: the address opener, the
    // panels, the app-open notice (sent when the workspace first shows), and
    // a new feedback tab.
    std::function<void(const QUrl&)> openURL() const;
    std::shared_ptr<FileDialogs> fileDialogs() const { return services_.dialogs; }
    std::function<void()> onShellAppeared();
    QWidget* makeFeedbackTab();

    // The application's window, created on first use (not shown).
    OrraStudioWindow& window();
    // Shows, restores, raises and activates the window, passing on the
    // launcher's activation token ("activation-token") where the platform
    // takes one.
    void bringToFront(const QVariantMap& platformData = {});

    // The about panel (name, version, credits) and the update check, both
    // non-blocking and brought to the front when already open.
    QMessageBox* showAboutPanel();
    QMessageBox* showUpdateCheck();
    static QString aboutCredits();

    // Ends the application at once (a termination signal).
    void quit();
    // The user's quit (the menu, closing the window): in the native workspace,
    // changes of the open project not on disk are asked about first
    // (OrraStudioState::confirmQuitting, which stops the long writes); in the
    // browser-hosted one, the page's unsaved work and its saves under way
    // (OrraV6ShellCoordinator::mayQuit); true when it quits.
    bool requestQuit();
    // Whether the window may close now: the same question, without quitting.
    // Where the answer is to wait (a save to land, the page to close), `again`
    // runs once the wait is over.
    bool mayCloseWorkspace(std::function<void()> again);

signals:
    void eulaAcceptedChanged();

private:
    // A shortcut action's notification: a stage to load or a command for the
    // page, only while the browser-hosted workspace runs.
    void forwardShortcutNotification(const OrraNotification& notification);
    // Keeps the path for the page, or, when its bytes are not UTF-8 text (a
    // name from a Latin-1 or Shift-JIS disk), says in a panel that it is not
    // opened: the page would read it as another name (each undecodable byte
    // as U+FFFD). True when it was kept.
    bool handToPage(const std::filesystem::path& path);

    OrraLaunchArguments arguments_;
    Services services_;
    QtFileDialogs* ownDialogs_ = nullptr; // the default dialogs, parented to the window
    QtAlerts* ownAlerts_ = nullptr;       // the default alerts, parented to the window
    Appearance appearance_;
    bool acceptedThisSession_ = false;
    std::unique_ptr<OrraStudioState> legacyState_;
    std::optional<std::filesystem::path> pendingOpenPath_; // the native workspace's
    OrraV6ShellCoordinator* coordinator_ = nullptr;
    OrraNetworkAccess* network_ = nullptr;
    std::unique_ptr<OrraStudioWindow> window_;
    QMessageBox* about_ = nullptr;
    QMessageBox* updates_ = nullptr;
    QMessageBox* notOpened_ = nullptr;
    std::vector<std::uint64_t> observations_;
};

} // namespace orra
