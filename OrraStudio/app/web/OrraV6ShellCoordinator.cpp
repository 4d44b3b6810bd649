#include "OrraStudio/app/web/OrraV6ShellCoordinator.hpp"

#include "OrraStudio/app/web/OrraV4WebHostView.hpp"
#include "OrraStudio/bridge/BridgeProtocol.hpp"
#include "OrraStudio/bridge/OrraV4PHPRuntime.hpp"
#include "OrraStudio/bridge/core/OrraV6ShellError.hpp"

#include "OrraStudio/state/Alerts.hpp"
#include "OrraStudio/state/FileDialogs.hpp"
#include "OrraStudio/state/OrraStudioState.hpp"
#include "OrraStudio/state/VariableRoles.hpp"
#include "project-model/qual/OrraQualHandoffImporter.hpp"

#include <QTimer>

namespace orra {

OrraV6ShellCoordinator::OrraV6ShellCoordinator(OrraDesktopBridgeRouter::Services services, QObject* parent)
    : QObject(parent), bridge_(std::move(services)) {
    bridge_.onDirtyChanged = [this](bool) { resumeQuit(); };
    bridge_.onSaveEnded = [this](bool failed) {
        // A save the quit waits for that failed keeps the window: the page says why.
        if (failed && (quitWait_ == QuitWait::pageSave || quitWait_ == QuitWait::saves)) {
            quitWait_ = QuitWait::none;
            quitAgain_ = nullptr;
            return;
        }
        // One that fails as the page closes is said before the end: the page can no longer.
        if (failed && quitClosing_) ++closeFailedSaves_;
        resumeQuit();
    };
    closeLimit_.setSingleShot(true);
    connect(&closeLimit_, &QTimer::timeout, this, &OrraV6ShellCoordinator::closeOverTime);
}

OrraV6ShellCoordinator::~OrraV6ShellCoordinator() = default;

void OrraV6ShellCoordinator::viewMade(OrraV4WebHostView& view) {
    std::erase_if(views_, [](const QPointer<OrraV4WebHostView>& known) { return known.isNull(); });
    views_.emplace_back(&view);
}

void OrraV6ShellCoordinator::start() {
    if (!isStarting_ || startupError_ || booting_) return;
    bridge_.onOpenReportBuilder = [self = QPointer<OrraV6ShellCoordinator>(this)](const std::optional<std::string>&) {
        if (self) self->navigateToStage(QStringLiteral("report"));
    };
    if (workspaceURL_) return;
    booting_ = true;
    QTimer::singleShot(0, this, &OrraV6ShellCoordinator::boot);
}

void OrraV6ShellCoordinator::boot() {
    booting_ = false;
    try {
        std::unique_ptr<OrraV4PHPRuntime> runtime = OrraV4PHPRuntime::start();
        OrraV4PHPRuntime* raw = runtime.get();
        runtime->onUnexpectedExit = [self = QPointer<OrraV6ShellCoordinator>(this),
                                     weak = QPointer<OrraV4PHPRuntime>(raw)](const std::string& text) {
            // Moved to a queued call; a report from a replaced runtime is dropped.
            QTimer::singleShot(0, self, [self, weak, text] {
                if (self && weak && self->phpRuntime_.get() == weak) self->surfaceRuntimeDeath(text);
            });
        };
        phpRuntime_ = std::move(runtime);
        workspaceURL_ = phpRuntime_->pageURL(QStringLiteral("start"));
    } catch (const OrraV6ShellError& error) {
        startupError_ = QString::fromStdString(error.what());
        startupNeedsInstall_ = error.isMissingPiece();
    } catch (const std::exception& error) {
        startupError_ = QString::fromStdString(error.what());
    }
    isStarting_ = false;
    emit stateChanged();
}

void OrraV6ShellCoordinator::retry() {
    startupError_.reset();
    workspaceStopped_ = false;
    pageNotice_.reset();
    startupNeedsInstall_ = false;
    workspaceURL_.reset();
    isStarting_ = true;
    emit stateChanged();
    start();
}

void OrraV6ShellCoordinator::stopRuntime() {
    if (phpRuntime_) phpRuntime_->stop();
    phpRuntime_.reset();
}

QString OrraV6ShellCoordinator::withUnsavedWorkLost(QString text) {
    if (std::exchange(bridge_.isDirty, false)) text += QStringLiteral(" The page's changes that were not saved are lost.");
    return text;
}

void OrraV6ShellCoordinator::surfaceRuntimeDeath(const std::string& message) {
    phpRuntime_.reset();
    workspaceURL_.reset();
    // The saves whose text had reached the page's server whole, or still
    // comes over the channel, land as the page goes (retire); the rest are
    // named here as they are known (savesDidNotArrive).
    startupError_ = withUnsavedWorkLost(QStringLiteral("The local workspace server stopped unexpectedly. ") +
                                        QString::fromStdString(message));
    workspaceStopped_ = true;
    isStarting_ = false;
    emit stateChanged();
    resumeQuit();
}

void OrraV6ShellCoordinator::surfaceWebLoadFailure(const QString& description) {
    if (!workspaceURL_) return;
    startupError_ = withUnsavedWorkLost(QStringLiteral("The workspace stopped loading: ") + description);
    workspaceStopped_ = true;
    isStarting_ = false;
    emit stateChanged();
    resumeQuit();
}

void OrraV6ShellCoordinator::savesDidNotArrive(int count) {
    if (count <= 0) return;
    if (quitClosing_) closeDroppedSaves_ += count;
    if (startupError_) {
        // The page went with the failure screen: the screen names them.
        startupError_ = *startupError_ + droppedSavesSentence(count);
        emit stateChanged();
    } else if (!quitClosing_) {
        // After the sentence of the page's end, where there is one.
        pageNotice_ = pageNotice_ ? *pageNotice_ + droppedSavesSentence(count) : droppedSavesSentence(count).trimmed();
        emit stateChanged();
    }
}

QString OrraV6ShellCoordinator::droppedSavesSentence(int droppedSaves) {
    if (droppedSaves == 1)
        return QStringLiteral(" A save the page had asked for did not reach Orra Studio, so its file stays as it was "
                              "last saved.");
    if (droppedSaves > 1)
        return QStringLiteral(" %1 saves the page had asked for did not reach Orra Studio, so their files stay as they "
                              "were last saved.")
            .arg(droppedSaves);
    return {};
}

QString OrraV6ShellCoordinator::pageEndedSentence(PageEnd end, int exitCode, bool hadUnsavedWork, int droppedSaves,
                                                  bool loadedAgain) {
    QString text;
    switch (end) {
    case PageEnd::killed:
        text = QStringLiteral("The workspace page was stopped by the system, as happens when memory runs short.");
        break;
    case PageEnd::crashed: text = QStringLiteral("The workspace page crashed."); break;
    case PageEnd::endedUnexpectedly:
        text = QStringLiteral("The workspace page ended unexpectedly (exit code %1).").arg(exitCode);
        break;
    }
    if (loadedAgain) {
        text += hadUnsavedWork ? QStringLiteral(" It has been loaded again, without the changes it had not saved.")
                               : QStringLiteral(" It has been loaded again.");
    } else {
        text += QStringLiteral(" It had ended before, and ended again before it had loaded.");
        if (hadUnsavedWork) text += QStringLiteral(" The changes it had not saved are lost.");
    }
    return text + droppedSavesSentence(droppedSaves);
}

void OrraV6ShellCoordinator::surfacePageEnded(PageEnd end, int exitCode, bool loadedAgain) {
    const bool hadUnsavedWork = std::exchange(bridge_.isDirty, false);
    // The page's own save the quit waits for cannot come now: the quit
    // stays, and the window says why.
    if (quitWait_ == QuitWait::pageSave) {
        quitWait_ = QuitWait::none;
        quitAgain_ = nullptr;
    }
    const QString sentence = pageEndedSentence(end, exitCode, hadUnsavedWork, 0, loadedAgain);
    if (loadedAgain) {
        pageNotice_ = sentence;
    } else {
        pageNotice_.reset();
        startupError_ = sentence;
        workspaceStopped_ = true;
        isStarting_ = false;
    }
    emit stateChanged();
    resumeQuit();
}

void OrraV6ShellCoordinator::dismissPageNotice() {
    if (!pageNotice_) return;
    pageNotice_.reset();
    emit stateChanged();
}

void OrraV6ShellCoordinator::navigateToStage(const QString& stage) {
    if (!phpRuntime_ || !webView) return;
    webView->loadWorkspace(phpRuntime_->pageURL(stage));
}

void OrraV6ShellCoordinator::emitEvent(std::string_view event, const QString& payload) {
    if (!webView) return;
    webView->evaluate(BridgeProtocol::emitScript(event, payload.toStdString()));
}

int OrraV6ShellCoordinator::savesUnderWay() const {
    int saves = bridge_.savesUnderWay();
    for (const QPointer<OrraV4WebHostView>& view : views_)
        if (view) saves += view->pendingRequests().saves;
    return saves;
}

void OrraV6ShellCoordinator::bridgeRequestsChanged() { resumeQuit(); }

bool OrraV6ShellCoordinator::mayQuit(Alerts& alerts, std::function<void()> quitAgain) {
    quitWait_ = QuitWait::none;
    quitAgain_ = nullptr;
    quitAlerts_ = &alerts;
    closeLimit_.stop();
    if (quitAgreed_) return true;
    // Once the page is closing nothing is asked again: the quit goes on.
    if (webView && webView->pageClosing()) {
        if (pageCloseFinished()) return closeMayEnd(alerts);
        waitToQuit(QuitWait::pageClose, std::move(quitAgain));
        return false;
    }
    if (savesUnderWay() > 0) {
        ChoiceRequest request;
        request.question = WindowQuestion::copyUnderWay;
        request.message = "A save is still being written.";
        request.detail = "Quitting now stops it, and its file stays as it was last saved.";
        request.firstTitle = "Finish the Save";
        request.secondTitle = "Quit Without It";
        request.cancelTitle = "Cancel";
        switch (alerts.choose(request)) {
        case ChoiceAnswer::first: waitToQuit(QuitWait::saves, std::move(quitAgain)); return false;
        case ChoiceAnswer::second: quitAgreed_ = true; return true;
        case ChoiceAnswer::cancel: return false;
        }
    }
    // A page that has ended, or is closing, cannot save: its work is said
    // lost where it went, and no Save is offered that cannot happen.
    if (bridge_.isDirty && webView && webView->pageIsLive()) {
        ChoiceRequest request;
        request.question = WindowQuestion::leaveProject;
        request.message = "Some changes are not saved yet.";
        request.detail = "Save them to keep them, or discard them.";
        request.firstTitle = "Save";
        request.secondTitle = "Discard";
        request.cancelTitle = "Cancel";
        switch (alerts.choose(request)) {
        case ChoiceAnswer::first:
            waitToQuit(QuitWait::pageSave, std::move(quitAgain));
            emitMenuCommand(QStringLiteral("file-save"));
            return false;
        case ChoiceAnswer::second: quitAgreed_ = true; return true;
        case ChoiceAnswer::cancel: return false;
        }
    }
    if (pageCloseFinished()) return closeMayEnd(alerts);
    // Nothing is left to ask: the page is closed as a browser closes a tab,
    // and what it posts as it goes (an autosave at pagehide) lands first.
    closeDroppedSaves_ = 0;
    closeFailedSaves_ = 0;
    quitClosing_ = true;
    if (webView) webView->closePage();
    waitToQuit(QuitWait::pageClose, std::move(quitAgain));
    return false;
}

bool OrraV6ShellCoordinator::pageCloseFinished() const {
    if (bridge_.savesUnderWay() > 0) return false;
    // The page that shows is closed by the quit; one that is retiring has
    // closed already, and may still be taking in its saves.
    for (const QPointer<OrraV4WebHostView>& view : views_) {
        if (!view) continue;
        if (view->pendingRequests().total > 0) return false;
        if (view == webView && !view->pageClosed()) return false;
    }
    return true;
}

bool OrraV6ShellCoordinator::closeMayEnd(Alerts& alerts) {
    quitClosing_ = false;
    const int dropped = std::exchange(closeDroppedSaves_, 0);
    const int failed = std::exchange(closeFailedSaves_, 0);
    if (dropped + failed == 0) return true;
    const auto saves = [](int count) {
        return count == 1 ? std::string("A save") : std::to_string(count) + " saves";
    };
    ConfirmationRequest request;
    request.question = WindowQuestion::changesLostAfterClosing;
    if (dropped > 0) request.message = saves(dropped) + " the page asked for as it closed did not reach Orra Studio.";
    if (failed > 0)
        request.message += std::string(dropped > 0 ? " " : "") + saves(failed) +
                           " the page asked for as it closed could not be written.";
    request.detail = dropped + failed == 1 ? "Its file stays as it was last saved."
                                           : "Their files stay as they were last saved.";
    request.confirmTitle = "Quit";
    request.cancelTitle = "Cancel";
    if (alerts.confirm(request)) return true;
    // Kept: the closed page is loaded again, where it can be saved anew.
    if (webView && !startupError_) webView->openAgain();
    return false;
}

void OrraV6ShellCoordinator::closeOverTime() {
    if (quitWait_ != QuitWait::pageClose || pageCloseFinished() || !quitAlerts_) return;
    // What is left is writing what arrived: it ends of itself.
    if (!webView || webView->pageClosed()) return;
    ConfirmationRequest request;
    request.question = WindowQuestion::copyUnderWay;
    request.message = webView->pendingRequests().saves > 0
                          ? "A save the page asked for as it closed has not reached Orra Studio yet."
                          : "The page has not finished closing: it may still be sending a save.";
    request.detail = "Quitting now drops what it has not sent, and a file it saves stays as it was last saved.";
    request.confirmTitle = "Quit Now";
    request.cancelTitle = "Wait";
    // While the question is open the close may end: the quit goes on once it is answered.
    closeQuestionOpen_ = true;
    const bool quitNow = quitAlerts_->confirm(request);
    closeQuestionOpen_ = false;
    if (!quitNow) {
        if (quitWait_ == QuitWait::pageClose) closeLimit_.start(closeLimitMilliseconds);
        resumeQuit();
        return;
    }
    quitAgreed_ = true;
    quitWait_ = QuitWait::none;
    QTimer::singleShot(0, this, [again = std::exchange(quitAgain_, nullptr)] {
        if (again) again();
    });
}

void OrraV6ShellCoordinator::waitToQuit(QuitWait wait, std::function<void()> quitAgain) {
    quitWait_ = wait;
    quitAgain_ = std::move(quitAgain);
    if (wait == QuitWait::pageClose) closeLimit_.start(closeLimitMilliseconds);
    resumeQuit();
}

void OrraV6ShellCoordinator::resumeQuit() {
    if (closeQuestionOpen_) return;
    switch (quitWait_) {
    case QuitWait::none: return;
    case QuitWait::saves:
        if (savesUnderWay() > 0) return;
        break;
    case QuitWait::pageSave:
        if (savesUnderWay() > 0 || bridge_.isDirty) return;
        break;
    case QuitWait::pageClose:
        if (!pageCloseFinished()) return;
        break;
    }
    quitWait_ = QuitWait::none;
    closeLimit_.stop();
    // Out of the bridge's answer, or the page's change, that ended the wait.
    QTimer::singleShot(0, this, [again = std::exchange(quitAgain_, nullptr)] {
        if (again) again();
    });
}

void OrraV6ShellCoordinator::emitMenuCommand(const QString& command) { emitEvent("orra-menu-command", command); }

void OrraV6ShellCoordinator::emitOpenProject(const QString& path) { emitEvent("orra-open-project-path", path); }

void OrraV6ShellCoordinator::importNarrixHandoff(
    FileDialogs& dialogs, const std::function<void(const QString&, const QString&)>& alert) {
    const auto bundle = dialogs.chooseFileToOpen(OrraStudioState::narrixBundlePanel());
    if (!bundle || bundle->empty()) return;
    const auto chosen = dialogs.chooseSaveLocation(OrraStudioState::narrixProjectPanel(*bundle));
    if (!chosen || chosen->empty()) return;
    try {
        const auto result =
            OrraQualHandoffImporter::importHandoff(*bundle, VariableRoles::projectLocationForImport(*chosen));
        emitOpenProject(QString::fromStdString(result.projectURL.string()));
        navigateToStage(QStringLiteral("l_book"));
        // The page shows no import status: what the bundle held but the project could not take is said here.
        const std::string left = OrraQualHandoffImporter::leftOutMessage(result.leftOut);
        if (!left.empty() && alert) alert(QStringLiteral("Imported from Narrix"), QString::fromStdString(left));
    } catch (const std::exception& error) {
        if (alert) alert(QStringLiteral("Could not import from Narrix"), QString::fromStdString(error.what()));
    }
}

} // namespace orra
