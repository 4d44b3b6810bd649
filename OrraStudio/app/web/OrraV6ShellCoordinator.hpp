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
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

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
    // The failure came after the workspace had started (its server ended,
    // its page failed or ended), not at its start.
    bool workspaceStopped() const { return workspaceStopped_; }
    // The start-up failed because a piece of the runtime is not installed
    // (not for a failure such as a full temporary folder).
    bool startupNeedsInstall() const { return startupNeedsInstall_; }
    bool isStarting() const { return isStarting_; }
    const std::optional<QUrl>& workspaceURL() const { return workspaceURL_; }
    OrraV4PHPRuntime* phpRuntime() const { return phpRuntime_.get(); }
    OrraDesktopBridgeRouter& bridge() { return bridge_; }

    // The web view, while one shows the workspace (set by the web host view).
    QPointer<OrraV4WebHostView> webView;
    // How long a quit waits for the page to finish closing before it asks,
    // and a page that has gone for the saves it still sends.
    int closeLimitMilliseconds = 20000;
    // Every web view, the one showing and those retiring, tells of itself
    // as it is made.
    void viewMade(OrraV4WebHostView& view);
    // Saves the page had asked for whose text will not come now (its close
    // ended, its renderer or its server with it): said where the page went,
    // and at the quit whose close dropped them.
    void savesDidNotArrive(int count);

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
    // the page asked for that is still under way (from the page's call of
    // it: its text being built, on its way, being read, waiting for its turn
    // or being written) is finished first (the quit comes again once it has
    // landed) or let go, as the user answers; a page that has said it has
    // unsaved work ("set_dirty") and can still save is asked about as the
    // native workspace's quit asks, Save being the page's own save (the quit
    // comes again once the page says its work is saved; a save that fails,
    // or a page that ends, keeps the window). Discard, or Quit Without It, is
    // taken as the quit's answer until it happens. Otherwise the page is
    // closed as a browser closes a tab, and the quit comes again once what
    // it posted as it went (an autosave at pagehide, however long the page
    // takes to build it) has landed; the window answers meanwhile. A page
    // that has not finished closing within closeLimitMilliseconds is asked
    // about (Quit Now, or Wait); saves that did not arrive (the page, its
    // renderer or its server ended first) are said before the end, with
    // Cancel keeping the window and loading the page again.
    bool mayQuit(Alerts& alerts, std::function<void()> quitAgain);
    // The saves the page asked for that are under way, from the page's call
    // of each until its answer.
    int savesUnderWay() const;
    // The web view's requests changed (one arrived, was read, was run, or
    // the page closed): a quit that waits for them looks again.
    void bridgeRequestsChanged();

    // How a page's renderer ended when nobody closed the page.
    enum class PageEnd { killed, crashed, endedUnexpectedly };
    // What the window says of it: the end, whether the page was loaded again
    // (else it ended again before its load had finished), the unsaved work
    // it took along, and the saves it had asked for that never arrived
    // (droppedSavesSentence, added as they are known).
    static QString pageEndedSentence(PageEnd end, int exitCode, bool hadUnsavedWork, int droppedSaves,
                                     bool loadedAgain);
    // The sentence for saves the page asked for that did not arrive (empty
    // for none), with a leading space.
    static QString droppedSavesSentence(int droppedSaves);
    // The page's renderer ended (killed, out of memory, crashed): its unsaved
    // work is gone with it, so the quit offers no Save for it, and the
    // window says so: over the page loaded again, or on the failure screen
    // when it had ended again before its load finished.
    void surfacePageEnded(PageEnd end, int exitCode, bool loadedAgain);
    // The sentence over the page since its last end, until dismissed.
    const std::optional<QString>& pageNotice() const { return pageNotice_; }
    void dismissPageNotice();

signals:
    void stateChanged();

private:
    void boot();
    void surfaceRuntimeDeath(const std::string& message);
    void emitEvent(std::string_view event, const QString& payload);
    // A quit that waits for saves to land, for the page's own save, or for
    // the page to close and what it posted as it went to land.
    enum class QuitWait { none, saves, pageSave, pageClose };
    void waitToQuit(QuitWait wait, std::function<void()> quitAgain);
    void resumeQuit();
    bool pageCloseFinished() const;
    // The close has finished: true to end, once the saves it dropped are said.
    bool closeMayEnd(Alerts& alerts);
    // The close has taken longer than its limit.
    void closeOverTime();
    // The page is replaced by the failure screen: its unsaved work goes with it.
    QString withUnsavedWorkLost(QString text);

    OrraDesktopBridgeRouter bridge_;
    std::optional<QString> startupError_;
    bool startupNeedsInstall_ = false;
    bool isStarting_ = true;
    bool booting_ = false;
    std::optional<QUrl> workspaceURL_;
    std::optional<QString> pageNotice_;
    std::unique_ptr<OrraV4PHPRuntime> phpRuntime_;
    QuitWait quitWait_ = QuitWait::none;
    std::function<void()> quitAgain_;
    Alerts* quitAlerts_ = nullptr;
    QTimer closeLimit_;
    bool closeQuestionOpen_ = false;
    bool quitAgreed_ = false;
    bool workspaceStopped_ = false;
    // A quit has closed the page; the saves its close dropped, and those
    // that failed meanwhile, are said before its end.
    bool quitClosing_ = false;
    int closeDroppedSaves_ = 0;
    int closeFailedSaves_ = 0;
    std::vector<QPointer<OrraV4WebHostView>> views_;
};

} // namespace orra
