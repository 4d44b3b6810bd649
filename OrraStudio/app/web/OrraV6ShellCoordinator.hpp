#pragma once

// The one controller of the browser-hosted workspace: owns the local PHP
// server and the bridge router, boots the workspace once per start attempt
// (in a queued call, so the window shows its progress first), publishes the
// start-up state the shell view shows, and turns a dead server or a failed
// page load into the failure screen. Main thread only.

#include "OrraStudio/bridge/OrraDesktopBridgeRouter.hpp"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace orra {

class Alerts;
class FileDialogs;
class OrraV4PHPRuntime;
class OrraV4WebHostView;

class OrraV6ShellCoordinator : public QObject {
    Q_OBJECT
public:
    explicit OrraV6ShellCoordinator(OrraDesktopBridgeRouter::Services services, QObject* parent = nullptr);
    ~OrraV6ShellCoordinator() override;

    const std::optional<QString>& startupError() const { return startupError_; }
    // The start-up failed because a piece of the runtime is not installed
    // (not for a failure such as a full temporary folder).
    bool startupNeedsInstall() const { return startupNeedsInstall_; }
    bool isStarting() const { return isStarting_; }
    const std::optional<QUrl>& workspaceURL() const { return workspaceURL_; }
    OrraV4PHPRuntime* phpRuntime() const { return phpRuntime_.get(); }
    OrraDesktopBridgeRouter& bridge() { return bridge_; }

    // The web view, while one shows the workspace (set by the web host view).
    QPointer<OrraV4WebHostView> webView;

    // Begins start-up while starting and without an error; a call while a
    // start-up is already under way does nothing.
    void start();
    // Try Again: clears the error and the address and starts anew.
    void retry();
    // Stops the server and forgets it; the address is kept.
    void stopRuntime();
    // A failed page load (cancelled loads are filtered by the web view).
    void surfaceWebLoadFailure(const QString& description);

    void navigateToStage(const QString& stage);
    void emitMenuCommand(const QString& command);
    void emitOpenProject(const QString& path);
    // Imports a Narrix hand-off bundle into a new project chosen in the
    // panels and opens it in the page; a failure goes to alert.
    void importNarrixHandoff(FileDialogs& dialogs,
                             const std::function<void(const QString& message, const QString& detail)>& alert);

    // The quit's questions: true when the workspace may close now. A save
    // the page asked for that is still being written is finished first (the
    // quit comes again once it has landed) or let go, as the user answers; a
    // page that has said it has unsaved work ("set_dirty") is asked about as
    // the native workspace's quit asks, Save being the page's own save (the
    // quit comes again once the page says its work is saved; a save that
    // fails keeps the window). Discard, or Quit Without It, is taken as the
    // quit's answer until it happens.
    bool mayQuit(Alerts& alerts, std::function<void()> quitAgain);

signals:
    void stateChanged();

private:
    void boot();
    void surfaceRuntimeDeath(const std::string& message);
    void emitEvent(std::string_view event, const QString& payload);
    // A quit that waits for saves to land, or for the page's own save.
    enum class QuitWait { none, saves, pageSave };
    void resumeQuit();

    OrraDesktopBridgeRouter bridge_;
    std::optional<QString> startupError_;
    bool startupNeedsInstall_ = false;
    bool isStarting_ = true;
    bool booting_ = false;
    std::optional<QUrl> workspaceURL_;
    std::unique_ptr<OrraV4PHPRuntime> phpRuntime_;
    QuitWait quitWait_ = QuitWait::none;
    std::function<void()> quitAgain_;
    bool quitAgreed_ = false;
};

} // namespace orra
