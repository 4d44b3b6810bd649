#include "OrraStudio/app/OrraStudioWindow.hpp"

#include "OrraStudio/app/OrraNativeMenuCommands.hpp"
#include "OrraStudio/app/OrraStatusLine.hpp"
#include "OrraStudio/app/OrraStudioApp.hpp"
#include "OrraStudio/app/OrraStudioMenus.hpp"
#include "OrraStudio/app/OrraStudioShellView.hpp"
#include "OrraStudio/app/OrraWindowConfigurator.hpp"
#include "OrraStudio/app/web/OrraV6ShellCoordinator.hpp"
#include "OrraStudio/app/web/OrraV6ShellView.hpp"

#include "OrraStudio/app/OrraEULAAcceptanceView.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QPointer>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QWindow>
#include <QVBoxLayout>

namespace orra {

OrraStudioWindow::OrraStudioWindow(OrraStudioApp& app, QWidget* parent) : QMainWindow(parent), app_(app) {
    setWindowTitle(QString::fromUtf8(OrraWindowConfigurator::kWindowTitle));
    resize(OrraStudioApp::defaultWindowSize);

    OrraStudioMenus::Handlers handlers;
    handlers.workspaceReady = [this] { return app_.workspaceReady(); };
    // Commands and stages address the browser-hosted workspace's page, or the
    // native workspace's state while it shows.
    handlers.itemEnabled = [this](std::string_view id) {
        if (app_.shellCoordinator()) return app_.workspaceReady();
        return root_ != nullptr && OrraNativeMenuCommands::canRun(app_.legacyState(), id);
    };
    handlers.sendCommand = [this](const std::string& command) {
        if (auto* shell = app_.shellCoordinator()) {
            shell->emitMenuCommand(QString::fromStdString(command));
        } else {
            runNativeItem(command);
        }
    };
    handlers.loadStage = [this](const std::string& stage) {
        if (auto* shell = app_.shellCoordinator()) {
            shell->navigateToStage(QString::fromStdString(stage));
        } else {
            runNativeItem(stage);
        }
    };
    handlers.appearanceRaw = [this] { return app_.appearanceRaw(); };
    handlers.setAppearanceRaw = [this](const std::string& value) { app_.setAppearanceRaw(value); };
    // The native import of a Narrix bundle, offered while the workspace shows.
    // The browser-hosted workspace imports into a new project its page opens.
    handlers.importFromNarrix = [this] {
        if (auto* shell = app_.shellCoordinator()) {
            shell->importNarrixHandoff(*app_.fileDialogs(), [this](const QString& message, const QString& detail) {
                QMessageBox box(QMessageBox::Warning, message, message, QMessageBox::Ok, this);
                box.setInformativeText(detail);
                box.exec();
            });
            return;
        }
        app_.legacyState().importNarrixHandoff();
    };
    handlers.narrixImportEnabled = [this] {
        return app_.shellCoordinator() ? app_.workspaceReady() : root_ != nullptr;
    };
    handlers.showAbout = [this] { app_.showAboutPanel(); };
    handlers.checkForUpdates = [this] { app_.showUpdateCheck(); };
    handlers.quit = [this] { app_.requestQuit(); };
    menus_ = new OrraStudioMenus(menuBar(), std::move(handlers), this);

    host_ = new QWidget(this);
    auto* layout = new QVBoxLayout(host_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    configurator_ = new OrraWindowConfigurator(host_);
    setCentralWidget(host_);
    // Styled once before it is first shown, so the deferred stylings find
    // nothing to change (a change of window flags would hide the window).
    OrraWindowConfigurator::configure(this);

    connect(&app_, &OrraStudioApp::eulaAcceptedChanged, this, &OrraStudioWindow::showGatedContent);
    if (auto* shell = app_.shellCoordinator())
        connect(shell, &OrraV6ShellCoordinator::stateChanged, menus_, &OrraStudioMenus::refresh);
    showGatedContent();

    // A background import shows the busy cursor until its dataset is adopted;
    // the window keeps painting and taking input meanwhile.
    OrraStudioState& state = app_.legacyState();
    connect(&state, &OrraStudioState::isImportingChanged, this, [&state] {
        if (state.isImporting())
            QApplication::setOverrideCursor(Qt::BusyCursor);
        else
            QApplication::restoreOverrideCursor();
    });
    // What enables the native items: an open project, its design, a running import.
    if (!app_.shellCoordinator()) {
        for (auto signal : {&OrraStudioState::projectURLChanged, &OrraStudioState::manifestChanged,
                            &OrraStudioState::isImportingChanged})
            connect(&state, signal, menus_, &OrraStudioMenus::refresh);
    }
}

OrraStudioWindow::~OrraStudioWindow() = default;

void OrraStudioWindow::fitInto(QSize available) {
    room_ = available.shrunkBy(frameMargins());
    applyMinimum();
    resize(size().boundedTo(room_).expandedTo(minimumSize()));
}

void OrraStudioWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (QWindow* handle = windowHandle(); handle && !screen_) {
        connect(handle, &QWindow::screenChanged, this, &OrraStudioWindow::followScreen);
        followScreen(handle->screen());
    }
}

void OrraStudioWindow::followScreen(QScreen* screen) {
    disconnect(screenWatch_);
    screen_ = screen;
    if (!screen) return;
    const auto takeRoom = [this] {
        room_ = screen_->availableGeometry().size().shrunkBy(frameMargins());
        applyMinimum();
    };
    screenWatch_ = connect(screen, &QScreen::availableGeometryChanged, this, takeRoom);
    takeRoom();
}

QMargins OrraStudioWindow::frameMargins() const {
    // Known once the window is shown; the frame's size until then is taken as none.
    const QRect frame = frameGeometry();
    const QRect inner = geometry();
    return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
            frame.bottom() - inner.bottom()};
}

void OrraStudioWindow::applyMinimum() {
    QSize minimum = root_ ? OrraStudioApp::minimumWorkspaceSize : QSize(0, 0);
    if (room_.isValid()) minimum = minimum.boundedTo(room_);
    setMinimumSize(minimum);
}

void OrraStudioWindow::showGatedContent() {
    const bool accepted = app_.eulaAccepted();
    if (content_ && accepted == (root_ != nullptr)) return;
    if (content_) {
        // The agreement's own button is still on the stack: delete it later.
        content_->hide();
        host_->layout()->removeWidget(content_);
        content_->deleteLater();
    }
    agreement_ = nullptr;
    shell_ = nullptr;
    webShell_ = nullptr;
    root_ = nullptr;
    statusLine_ = nullptr;
    if (accepted) {
        content_ = root_ = makeWorkspaceRoot();
        app_.openPendingFileWhenShown();
    } else {
        agreement_ = new OrraEULAAcceptanceView([this] { app_.noteAccepted(); },
                                                OrraEULAAcceptanceView::defaultTermsURL(),
                                                OrraEULAAcceptanceView::defaultPrivacyURL(), app_.settings(),
                                                OrraEULAAcceptanceView::Platform{[this] { app_.quit(); }, {}});
        content_ = agreement_;
    }
    // The workspace's minimum is the whole window's, menu bar and status line
    // included, so that its footer stays in view on a 1366 × 768 screen.
    applyMinimum();
    host_->layout()->addWidget(content_);
    content_->show();
    if (agreement_) agreement_->setFocus();
    configurator_->schedule();
    menus_->refresh();
    emit contentChanged();
}

void OrraStudioWindow::closeEvent(QCloseEvent* event) {
    // Changes that could not be written are not closed away unasked.
    if (!app_.mayCloseWorkspace([window = QPointer<OrraStudioWindow>(this)] {
            if (window) window->close();
        })) {
        event->ignore();
        return;
    }
    if (webShell_) webShell_->disappear();
    QMainWindow::closeEvent(event);
}

QWidget* OrraStudioWindow::makeWorkspaceRoot() {
    if (OrraV6ShellCoordinator* coordinator = app_.shellCoordinator()) {
        OrraV4WebHostView::Platform platform;
        platform.openURL = app_.openURL();
        platform.dialogs = app_.fileDialogs();
        if (app_.webLoadLimitMilliseconds()) platform.loadLimitMilliseconds = *app_.webLoadLimitMilliseconds();
        webShell_ = new OrraV6ShellView(*coordinator, std::move(platform), app_.onShellAppeared(),
                                        app_.makeFeedbackTab());
        return webShell_;
    }
    // The native workspace, chosen by its switch.
    OrraStudioState& state = app_.legacyState();
    auto* root = new QWidget;
    root->setObjectName(QStringLiteral("workspaceRoot"));
    auto* column = new QVBoxLayout(root);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    shell_ = new OrraStudioShellView(state, {}, root);
    column->addWidget(shell_, 1);
    statusLine_ = new OrraStatusLine(state, root);
    column->addWidget(statusLine_);
    connect(shell_, &OrraStudioShellView::routed, configurator_, &OrraWindowConfigurator::schedule);
    return root;
}

void OrraStudioWindow::runNativeItem(std::string_view identifier) {
    if (root_) OrraNativeMenuCommands::run(app_.legacyState(), identifier);
}

} // namespace orra
