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
        // A save of the page's own that failed keeps the window: the page says why.
        if (failed && quitWait_ == QuitWait::pageSave) {
            quitWait_ = QuitWait::none;
            quitAgain_ = nullptr;
            return;
        }
        resumeQuit();
    };
}

OrraV6ShellCoordinator::~OrraV6ShellCoordinator() = default;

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

void OrraV6ShellCoordinator::surfaceRuntimeDeath(const std::string& message) {
    phpRuntime_.reset();
    workspaceURL_.reset();
    startupError_ = QStringLiteral("The local workspace server stopped unexpectedly. ") + QString::fromStdString(message);
    isStarting_ = false;
    emit stateChanged();
}

void OrraV6ShellCoordinator::surfaceWebLoadFailure(const QString& description) {
    if (!workspaceURL_) return;
    startupError_ = QStringLiteral("The workspace stopped loading: ") + description;
    isStarting_ = false;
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

bool OrraV6ShellCoordinator::mayQuit(Alerts& alerts, std::function<void()> quitAgain) {
    quitWait_ = QuitWait::none;
    quitAgain_ = nullptr;
    if (quitAgreed_) return true;
    if (bridge_.savesUnderWay() > 0) {
        ChoiceRequest request;
        request.question = WindowQuestion::copyUnderWay;
        request.message = "A save is still being written.";
        request.detail = "Quitting now stops it, and its file stays as it was last saved.";
        request.firstTitle = "Finish the Save";
        request.secondTitle = "Quit Without It";
        request.cancelTitle = "Cancel";
        switch (alerts.choose(request)) {
        case ChoiceAnswer::first:
            quitWait_ = QuitWait::saves;
            quitAgain_ = std::move(quitAgain);
            resumeQuit();
            return false;
        case ChoiceAnswer::second: quitAgreed_ = true; return true;
        case ChoiceAnswer::cancel: return false;
        }
    }
    if (bridge_.isDirty && webView) {
        ChoiceRequest request;
        request.question = WindowQuestion::leaveProject;
        request.message = "Some changes are not saved yet.";
        request.detail = "Save them to keep them, or discard them.";
        request.firstTitle = "Save";
        request.secondTitle = "Discard";
        request.cancelTitle = "Cancel";
        switch (alerts.choose(request)) {
        case ChoiceAnswer::first:
            quitWait_ = QuitWait::pageSave;
            quitAgain_ = std::move(quitAgain);
            emitMenuCommand(QStringLiteral("file-save"));
            return false;
        case ChoiceAnswer::second: quitAgreed_ = true; return true;
        case ChoiceAnswer::cancel: return false;
        }
    }
    return true;
}

void OrraV6ShellCoordinator::resumeQuit() {
    if (quitWait_ == QuitWait::none || bridge_.savesUnderWay() > 0) return;
    if (quitWait_ == QuitWait::pageSave && bridge_.isDirty) return;
    quitWait_ = QuitWait::none;
    // Out of the bridge's answer that ended the wait.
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
