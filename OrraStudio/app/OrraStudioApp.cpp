/*
 * Owns the application's services and chooses between two workspaces: the legacy native one, built
 * lazily around a studio state, or the browser-hosted one driven by a coordinator that receives a
 * bridge of dialogs, previewer and file callbacks. Opening files, shortcut notifications, pending
 * paths and quitting all branch on whether coordinator_ exists. Files handed in before a workspace
 * can take them wait as a pending path, read back once by takePendingOpen. The window is made on
 * first use, and each information panel reuses one message box while it is open.
 */
#include "OrraStudio/network/OrraNetworkAccess.hpp"
#include "OrraStudio/app/OrraStudioApp.hpp"

#include "OrraStudio/app/ArtifactPreviewWindow.hpp"
#include "OrraStudio/app/OrraStudioWindow.hpp"
#include "OrraStudio/app/web/OrraDesktopAnalytics.hpp"
#include "OrraStudio/app/web/OrraFeedbackTab.hpp"
#include "OrraStudio/app/web/OrraV6ShellCoordinator.hpp"
#include "OrraStudio/app/QtAlerts.hpp"
#include "OrraStudio/app/QtFileDialogs.hpp"
#include "OrraStudio/app/desktop/OrraNotificationCenter.hpp"
#include "OrraStudio/launch/OrraShortcutIntents.hpp"
#include "OrraStudio/state/QSettingsStore.hpp"
#include "VantrelCore/support/Text.hpp"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMessageBox>
#include <QUrl>

namespace orra {

namespace {
// A panel of the window's, kept in its slot while it shows (below).
QMessageBox* panel(QMessageBox*& slot, QWidget* parent, const QString& title, const QString& text,
                   const QString& detail);
} // namespace

void OrraStudioApp::setApplicationIdentity() {
    QCoreApplication::setOrganizationName(QString::fromUtf8(organizationName));
    QCoreApplication::setApplicationName(QString::fromUtf8(applicationName));
    QGuiApplication::setDesktopFileName(QString::fromUtf8(applicationID));
}

OrraStudioApp::OrraStudioApp(OrraLaunchArguments arguments, Services services, QObject* parent)
    : QObject(parent),
      arguments_(std::move(arguments)),
      services_(std::move(services)),
      appearance_(services_.systemPrefersDark) {
    // Missing services get Qt defaults; ownDialogs_ and ownAlerts_ remember the ones made here so
    // window() can parent them to the window later.
    if (!services_.settings) services_.settings = std::make_shared<QSettingsStore>();
    if (!services_.dialogs) {
        auto dialogs = std::make_shared<QtFileDialogs>();
        ownDialogs_ = dialogs.get();
        services_.dialogs = std::move(dialogs);
    }
    if (!services_.alerts) {
        auto alerts = std::make_shared<QtAlerts>();
        ownAlerts_ = alerts.get();
        services_.alerts = std::move(alerts);
    }
    if (!services_.platform.quit) services_.platform.quit = [] { QApplication::quit(); };
    // In legacy mode the launch path waits in pendingOpenPath_; otherwise it goes into the bridge,
    // where the page reads it.
    if (arguments_.legacyNative) {
        pendingOpenPath_ = arguments_.openPath;
    } else {
        OrraDesktopBridgeRouter::Services bridge;
        bridge.dialogs = services_.dialogs;
        bridge.previewer = std::make_shared<ArtifactPreviewWindow>();
        // As stored: the survey service uses it only when the https rule takes it, and otherwise says why.
        bridge.surveyServerRoot = OrraDesktopAnalytics::storedServerRoot(*services_.settings);
        // The coordinator is a Qt child of this object, so these callbacks capturing this are
        // destroyed with it.
        bridge.openFile = [this](const std::filesystem::path& file) {
            openURL()(QUrl::fromLocalFile(QString::fromStdString(file.string())));
        };
        bridge.namesNotTaken = [this](const std::vector<std::filesystem::path>& files) {
            QStringList names;
            // Each name is quoted as for a terminal, and one name or several choose the singular
            // or plural sentence.
            for (const auto& file : files) names << OrraLaunchArguments::quotedForTerminal(file.filename().native());
            const QString sentence =
                names.size() == 1
                    ? names.front() + QStringLiteral(" is left out of the folder's files: this workspace takes the names "
                                                     "of files as UTF-8 text, and this name is not.")
                    : names.join(QStringLiteral(", ")) +
                          QStringLiteral(" are left out of the folder's files: this workspace takes the names of files "
                                         "as UTF-8 text, and these names are not.");
            // setText refreshes a panel that is already open, since panel only sets its text when
            // it creates one.
            panel(notOpened_, &window(), QStringLiteral("Orra Studio"), sentence, {})->setText(sentence);
        };
        coordinator_ = new OrraV6ShellCoordinator(std::move(bridge), this);
        // A launch path is handed to the page; a name that is not UTF-8 gets a panel instead.
        if (arguments_.openPath) handToPage(*arguments_.openPath);
    }
    // The stored appearance holds before the first window is shown.
    appearance_.apply(appearanceSettingFromStored(services_.settings->readText(Appearance::settingsKey)));
    // Both shortcut notifications are observed; the tokens are kept so the destructor can remove
    // them.
    for (std::string_view name : {OrraNotificationName::orraNavigate, OrraNotificationName::orraAction})
        observations_.push_back(OrraNotificationCenter::defaultCenter().addObserver(
            QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())), this,
            [this](const OrraNotification& notification) { forwardShortcutNotification(notification); }));
}

OrraStudioApp::~OrraStudioApp() {
    for (const auto token : observations_) OrraNotificationCenter::defaultCenter().removeObserver(token);
    // The window's screens hold the state by reference: the window goes first.
    window_.reset();
}

bool OrraStudioApp::eulaAccepted() const {
    // Acceptance in this session counts even when the settings could not store it.
    return acceptedThisSession_ || OrraEULAAcceptanceView::isAccepted(*services_.settings);
}

void OrraStudioApp::noteAccepted() {
    // Emits only on the first acceptance.
    if (acceptedThisSession_) return;
    acceptedThisSession_ = true;
    emit eulaAcceptedChanged();
}

std::string OrraStudioApp::appearanceRaw() const {
    // "system" when nothing is stored.
    return services_.settings->readText(Appearance::settingsKey).value_or("system");
}

void OrraStudioApp::setAppearanceRaw(const std::string& value) {
    // Applied even when it cannot be stored: the choice then holds for this session.
    static_cast<void>(services_.settings->writeText(Appearance::settingsKey, value));
    appearance_.apply(appearanceSettingFromStored(value));
}

OrraStudioState& OrraStudioApp::legacyState() {
    // Built on first use with the app's shared services.
    if (!legacyState_) {
        legacyState_ = std::make_unique<OrraStudioState>(
            OrraStudioState::Services{.settings = services_.settings,
                                      .dialogs = services_.dialogs,
                                      .now = services_.now,
                                      .alerts = services_.alerts,
                                      .readDataset = services_.readDataset});
    }
    return *legacyState_;
}

bool OrraStudioApp::workspaceReady() const {
    // Ready means the coordinator has a workspace address and no startup error.
    return coordinator_ && coordinator_->workspaceURL() && !coordinator_->startupError();
}

void OrraStudioApp::openFiles(const std::vector<std::filesystem::path>& paths) {
    if (paths.empty()) return;
    if (!coordinator_) {
        // Without a coordinator only the first path is kept, to be opened once the window shows
        // the workspace.
        pendingOpenPath_ = paths.front();
        openPendingFileWhenShown();
        return;
    }
    // Only the first path counts; the page is told to open it only when it took the name and the
    // workspace is ready, otherwise it waits in the bridge as the pending path.
    if (handToPage(paths.front()) && workspaceReady())
        coordinator_->emitOpenProject(QString::fromStdString(paths.front().string()));
}

void OrraStudioApp::forwardShortcutNotification(const OrraNotification& notification) {
    const bool navigate = notification.name == QString::fromUtf8(OrraNotificationName::orraNavigate.data());
    const QVariant value = notification.userInfo.value(navigate ? QStringLiteral("stage") : QStringLiteral("command"));
    // A notification without a string value is ignored.
    if (value.typeId() != QMetaType::QString) return;
    if (!coordinator_) {
        // The native workspace acts as its File or Workflow item of that name
        // does, once the call that brought the window forward has had its
        // answer (a panel the action opens must not hold that answer up).
        // Behind the agreement, or where the item cannot run now, nothing
        // happens: nothing is kept for later.
        QMetaObject::invokeMethod(
            this, [this, identifier = value.toString().toStdString()] { if (window_) window_->runNativeItem(identifier); },
            Qt::QueuedConnection);
        return;
    }
    // Dropped while the browser-hosted workspace is not ready; nothing is kept for later.
    if (!workspaceReady()) return;
    // Navigation carries a stage, any other notification a command.
    if (navigate)
        coordinator_->navigateToStage(value.toString());
    else
        coordinator_->emitMenuCommand(value.toString());
}

std::optional<std::filesystem::path> OrraStudioApp::pendingOpenPath() const {
    if (!coordinator_) return pendingOpenPath_;
    // The bridge's stored path is turned back into a filesystem path.
    const auto& path = coordinator_->bridge().pendingOpenPath;
    return path ? std::optional<std::filesystem::path>(*path) : std::nullopt;
}

std::optional<std::filesystem::path> OrraStudioApp::takePendingOpen() {
    if (coordinator_) {
        // exchange empties the bridge's slot, so a path is taken only once.
        auto path = std::exchange(coordinator_->bridge().pendingOpenPath, std::nullopt);
        return path ? std::optional<std::filesystem::path>(*path) : std::nullopt;
    }
    auto path = std::move(pendingOpenPath_);
    // An optional that has been moved from stays engaged, so reset is needed to empty it.
    pendingOpenPath_.reset();
    return path;
}

void OrraStudioApp::openPendingFileWhenShown() {
    // Only the legacy workspace opens files this way.
    if (coordinator_) return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Still behind the agreement: the path waits for the workspace.
            if (!window_ || !window_->workspaceRoot()) return;
            // The path is taken only when the workspace exists, so a path behind the agreement
            // stays pending.
            if (auto path = takePendingOpen()) legacyState().openHandedFile(*path);
        },
        Qt::QueuedConnection);
}

std::function<void(const QUrl&)> OrraStudioApp::openURL() const {
    // Falls back to the desktop handler when no hook was given.
    if (services_.platform.openURL) return services_.platform.openURL;
    return [](const QUrl& url) { QDesktopServices::openUrl(url); };
}

std::function<void()> OrraStudioApp::onShellAppeared() {
    return [this] {
        // The network access is made once, on the first appearance, as a child of the app.
        if (!network_) network_ = new OrraNetworkAccess(this);
        OrraDesktopAnalytics::trackAppOpen(*network_, *services_.settings);
    };
}

QWidget* OrraStudioApp::makeFeedbackTab() {
    return new OrraFeedbackTab(QStringLiteral("orra_studio"), services_.settings, QString::fromUtf8(aboutVersion));
}

OrraStudioWindow& OrraStudioApp::window() {
    if (!window_) {
        window_ = std::make_unique<OrraStudioWindow>(*this);
        // Dialogs and alerts made by the app take the window as parent once it exists; injected
        // ones are left alone.
        if (ownDialogs_) ownDialogs_->setParent(window_.get());
        if (ownAlerts_) ownAlerts_->setParent(window_.get());
    }
    return *window_;
}

void OrraStudioApp::bringToFront(const QVariantMap& platformData) {
    OrraStudioWindow& shown = window();
    // The Wayland platform reads the launcher's token as it activates.
    const QString token = platformData.value(QStringLiteral("activation-token")).toString();
    if (!token.isEmpty()) qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
    // Clears only the minimised bit, keeping the other state bits, and marks the window active.
    shown.setWindowState((shown.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    shown.show();
    shown.raise();
    shown.activateWindow();
}

QString OrraStudioApp::aboutCredits() {
    return QStringLiteral("Orra Studio is the native desktop shell of the mixed-methods study workflow, running on the "
                          "same analysis engine as the previous major version.");
}

namespace {

QMessageBox* panel(QMessageBox*& slot, QWidget* parent, const QString& title, const QString& text,
                   const QString& detail) {
    // A panel is made only while its slot is empty; later calls just show and raise it, keeping
    // its first title, text and detail.
    if (!slot) {
        slot = new QMessageBox(parent);
        slot->setWindowTitle(title);
        slot->setTextFormat(Qt::PlainText);
        slot->setText(text);
        slot->setInformativeText(detail);
        slot->setIcon(QMessageBox::Information);
        slot->setStandardButtons(QMessageBox::Ok);
        slot->setWindowModality(Qt::NonModal);
        // The slot is cleared when the panel is deleted on close, so the next call builds a new
        // one; the slot must outlive the panel.
        QObject::connect(slot, &QObject::destroyed, [&slot] { slot = nullptr; });
        slot->setAttribute(Qt::WA_DeleteOnClose);
    }
    slot->show();
    slot->raise();
    slot->activateWindow();
    return slot;
}

} // namespace

bool OrraStudioApp::handToPage(const std::filesystem::path& path) {
    // The native name must be valid UTF-8 before it goes to the page as text.
    if (vantrel::text::isValidUTF8(path.native())) {
        coordinator_->bridge().pendingOpenPath = path.string();
        return true;
    }
    const QString sentence = OrraLaunchArguments::quotedForTerminal(path.native()) +
                             QStringLiteral(" is not opened: this workspace takes the names of files as UTF-8 "
                                            "text, and this name is not.");
    // Once the event loop runs: at start the window is not made yet.
    QMetaObject::invokeMethod(
        this,
        [this, sentence] {
            panel(notOpened_, &window(), QStringLiteral("Orra Studio"), sentence, {})->setText(sentence);
        },
        Qt::QueuedConnection);
    // false tells openFiles not to ask the page to open the path.
    return false;
}

QMessageBox* OrraStudioApp::showAboutPanel() {
    return panel(about_, &window(), QStringLiteral("About Orra Studio v6"), QString::fromUtf8(aboutName),
                 QStringLiteral("Version ") + QString::fromUtf8(aboutVersion) + QStringLiteral("\n\n") + aboutCredits());
}

QMessageBox* OrraStudioApp::showUpdateCheck() {
    // This copy is built from its source (README): there is no package or
    // updater to ask, so the panel says how it is brought up to date.
    return panel(updates_, &window(), QStringLiteral("Check for Updates"),
                 QString::fromUtf8(updateCheckText),
                 QStringLiteral("Installed version: ") + QString::fromUtf8(aboutVersion));
}

void OrraStudioApp::quit() { services_.platform.quit(); }

bool OrraStudioApp::mayCloseWorkspace(std::function<void()> again) {
    // The coordinator receives again to call once its question is answered; without a coordinator,
    // no legacy state means nothing to confirm.
    if (coordinator_) return coordinator_->mayQuit(*services_.alerts, std::move(again));
    return !legacyState_ || legacyState_->confirmQuitting();
}

bool OrraStudioApp::requestQuit() {
    // The retry calls requestQuit again, so a later answer passes through the same check before
    // quitting.
    if (!mayCloseWorkspace([this] { requestQuit(); })) return false;
    quit();
    return true;
}

} // namespace orra
