#include "OrraStudio/app/OrraStudioWindow.hpp"

#include "OrraStudio/app/OrraStatusLine.hpp"
#include "OrraStudio/app/OrraStudioApp.hpp"
#include "OrraStudio/app/OrraStudioMenus.hpp"
#include "OrraStudio/app/OrraStudioShellView.hpp"
#include "OrraStudio/app/OrraWindowConfigurator.hpp"

#include "OrraStudio/app/OrraEULAAcceptanceView.hpp"

#include <QApplication>
#include <QMenuBar>
#include <QVBoxLayout>

namespace orra {

OrraStudioWindow::OrraStudioWindow(OrraStudioApp& app, QWidget* parent) : QMainWindow(parent), app_(app) {
    setWindowTitle(QString::fromUtf8(OrraWindowConfigurator::kWindowTitle));
    resize(OrraStudioApp::defaultWindowSize);

    OrraStudioMenus::Handlers handlers;
    handlers.workspaceReady = [this] { return app_.workspaceReady(); };
    // Commands and stages address the browser-hosted workspace, which this
    // build does not have: with it never ready, their items stay disabled.
    handlers.sendCommand = [](const std::string&) {};
    handlers.loadStage = [](const std::string&) {};
    handlers.appearanceRaw = [this] { return app_.appearanceRaw(); };
    handlers.setAppearanceRaw = [this](const std::string& value) { app_.setAppearanceRaw(value); };
    // The native import of a Narrix bundle, offered while the workspace shows.
    handlers.importFromNarrix = [this] { app_.legacyState().importNarrixHandoff(); };
    handlers.narrixImportEnabled = [this] { return root_ != nullptr; };
    handlers.showAbout = [this] { app_.showAboutPanel(); };
    handlers.checkForUpdates = [this] { app_.showUpdateCheck(); };
    handlers.quit = [this] { app_.quit(); };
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
}

OrraStudioWindow::~OrraStudioWindow() = default;

void OrraStudioWindow::fitInto(QSize available) { resize(size().boundedTo(available).expandedTo(minimumSize())); }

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
    root_ = nullptr;
    statusLine_ = nullptr;
    if (accepted) {
        content_ = root_ = makeWorkspaceRoot();
        // The whole window, menu bar and status line included, so that the
        // workspace's footer stays in view on a 1366 × 768 screen.
        setMinimumSize(OrraStudioApp::minimumWorkspaceSize);
    } else {
        setMinimumSize(0, 0);
        agreement_ = new OrraEULAAcceptanceView([this] { app_.noteAccepted(); },
                                                OrraEULAAcceptanceView::defaultTermsURL(),
                                                OrraEULAAcceptanceView::defaultPrivacyURL(), app_.settings(),
                                                OrraEULAAcceptanceView::Platform{[this] { app_.quit(); }, {}});
        content_ = agreement_;
    }
    host_->layout()->addWidget(content_);
    content_->show();
    if (agreement_) agreement_->setFocus();
    configurator_->schedule();
    menus_->refresh();
    emit contentChanged();
}

QWidget* OrraStudioWindow::makeWorkspaceRoot() {
    // The browser-hosted workspace is not part of this build, so both
    // launches (with or without the native argument) show the native one.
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

} // namespace orra
