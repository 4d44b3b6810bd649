#pragma once

// What the router's print, PDF and share commands need of the workspace web
// view and the desktop, implemented by the application. Each callback is
// called exactly once, on the main thread.

#include <QByteArray>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace orra {

class BridgeWebView {
public:
    virtual ~BridgeWebView() = default;
    // Asks for a printer and prints the page; done(false) when cancelled or failed.
    virtual void printPage(std::function<void(bool)> done) = 0;
    // The whole page as PDF bytes; absent when it could not be made.
    virtual void printToPdf(std::function<void(std::optional<QByteArray>)> done) = 0;
    // The small share menu near the view's lower trailing corner; canOpen
    // offers "Open" beside showing the file in its folder and copying its path.
    virtual void showShareMenu(const std::filesystem::path& file, bool canOpen) = 0;
};

} // namespace orra
