#pragma once

// The root of the browser-hosted workspace: the start-up progress, the
// failure screen with Try Again, or the web page, following the shell
// coordinator; over the page, the sentence of its last end (its renderer
// killed or crashed) until dismissed. On first showing it starts the coordinator and sends the
// app-open notice; disappear() stops the local server.

#include "OrraStudio/app/web/OrraV4WebHostView.hpp"

#include <QWidget>

class QLabel;

#include <functional>

namespace orra {

class OrraV6ShellCoordinator;

class OrraV6ShellView : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* startingText = "Starting Orra Studio…";
    static constexpr const char* failureTitle = "Orra Studio could not start";
    // The title over a failure that came after the workspace had started.
    static constexpr const char* stoppedTitle = "Orra Studio stopped";
    // Shown under a failure that a piece missing from the installation caused.
    static constexpr const char* failureExplanation =
        "The browser-hosted workspace serves the Orra Studio web application on this computer with PHP. It needs "
        "Debian's php-cli and the web application's snapshot (VANTREL_V4_ROOT, or \"vantrel-v4\" in the resources "
        "folder \"../share/orra-studio\" from the program's folder); the README tells how to set them up.";

    OrraV6ShellView(OrraV6ShellCoordinator& coordinator, OrraV4WebHostView::Platform platform,
                    std::function<void()> onAppeared, QWidget* overlay, QWidget* parent = nullptr);
    ~OrraV6ShellView() override;

    // The web view while the page shows, else null.
    OrraV4WebHostView* webHostView() const { return web_; }
    // The line that says how the page last ended; hidden while there is none.
    QWidget* pageNotice() const { return notice_; }
    // Stops the server and forgets it; the page's address is kept.
    void disappear();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void render();
    QWidget* makeFailure(const QString& message);
    void placeOverlay();

    OrraV6ShellCoordinator& coordinator_;
    OrraV4WebHostView::Platform platform_;
    std::function<void()> onAppeared_;
    QWidget* overlay_ = nullptr;
    QWidget* content_ = nullptr;
    QWidget* notice_ = nullptr;
    QLabel* noticeText_ = nullptr;
    OrraV4WebHostView* web_ = nullptr;
    bool appeared_ = false;
};

} // namespace orra
