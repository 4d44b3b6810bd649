#pragma once

// The application's one window: the menu bar, and the agreement screen until
// the agreement is accepted, then the native workspace (the root router over
// the status line); with the workspace the window is at least 1180 × 760.

#include <QMainWindow>

#include <string_view>

class QScreen;

namespace orra {

class OrraEULAAcceptanceView;
class OrraStatusLine;
class OrraStudioApp;
class OrraStudioMenus;
class OrraStudioShellView;
class OrraWindowConfigurator;
class OrraV6ShellView;

class OrraStudioWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit OrraStudioWindow(OrraStudioApp& app, QWidget* parent = nullptr);
    ~OrraStudioWindow() override;

    OrraStudioMenus& menus() const { return *menus_; }
    // On a screen smaller than the default size (a 1366 × 768 laptop) the
    // window is made as large as the screen's free area allows. Its minimum
    // (with the workspace 1180 × 760) never exceeds that area, frame
    // included, on the screen the window is on: below 1180 × 760 the
    // workspace's pages scroll and the inspector folds.
    void fitInto(QSize available);
    // The content now shown: exactly one of these is set.
    OrraEULAAcceptanceView* agreementView() const { return agreement_; }
    OrraStudioShellView* shellView() const { return shell_; }
    // The browser-hosted workspace, shown in place of the native one.
    OrraV6ShellView* webShellView() const { return webShell_; }
    // The workspace root (router and status line); null while the agreement shows.
    QWidget* workspaceRoot() const { return root_; }
    // Runs the native workspace's File command or Workflow stage of that
    // identifier while the workspace shows (OrraNativeMenuCommands::run).
    void runNativeItem(std::string_view identifier);
    OrraStatusLine* statusLine() const { return statusLine_; }

protected:
    // Closing the window stops the local server.
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

signals:
    // The content changed between the agreement and the workspace.
    void contentChanged();

private:
    void showGatedContent();
    // Takes the free area of the screen the window is on (and follows its changes).
    void followScreen(QScreen* screen);
    // The workspace's minimum, bounded by the room on the screen.
    void applyMinimum();
    // The window's frame around its content as the desktop draws it; none until shown.
    QMargins frameMargins() const;
    QWidget* makeWorkspaceRoot();
    OrraStudioApp& app_;
    OrraStudioMenus* menus_ = nullptr;
    OrraWindowConfigurator* configurator_ = nullptr;
    QWidget* host_ = nullptr;
    QWidget* content_ = nullptr;
    OrraEULAAcceptanceView* agreement_ = nullptr;
    OrraStudioShellView* shell_ = nullptr;
    OrraV6ShellView* webShell_ = nullptr;
    QWidget* root_ = nullptr;
    OrraStatusLine* statusLine_ = nullptr;
    // The free area of the window's screen less the window's frame; invalid
    // until known.
    QSize room_;
    QScreen* screen_ = nullptr;
    QMetaObject::Connection screenWatch_;
};

} // namespace orra
