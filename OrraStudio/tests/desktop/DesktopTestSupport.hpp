#pragma once

// The application on a private session bus (see run-desktop-tests.sh): its
// D-Bus service, the programs that talk to it (GLib's gapplication, gdbus
// and gio, and a second orra-studio), and the browser-hosted workspace on
// the test page.

#include "OrraStudio/app/desktop/OrraDesktopService.hpp"
#include "OrraStudio/tests/web/WebShellTestSupport.hpp"
#include "testing/Waiting.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>

#include <memory>

namespace orra::desktoptest {

using orra::testing::waitForValue;
using orra::testing::waitUntil;

inline QString applicationID() { return QString::fromUtf8(OrraStudioApp::applicationID); }
// The launcher users run, and the application it starts.
inline QString studioProgram() { return qEnvironmentVariable("ORRA_TEST_STUDIO"); }
inline QString applicationProgram() { return qEnvironmentVariable("ORRA_TEST_APPLICATION"); }

struct Ran {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs a program to its end while this process keeps serving its events (and
// so its D-Bus calls).
inline Ran runProgram(const QString& program, const QStringList& arguments, const QString& directory = {},
                      const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(environment);
    if (!directory.isEmpty()) process.setWorkingDirectory(directory);
    process.start(program, arguments);
    if (!process.waitForStarted(-1)) return {};
    EXPECT_TRUE(waitUntil([&] { return process.state() == QProcess::NotRunning; })) << program.toStdString();
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(-1);
    }
    return Ran{process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
               QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

inline Ran gapplication(const QStringList& arguments, const QString& directory = {}) {
    return runProgram(QStringLiteral("gapplication"), arguments, directory);
}
inline Ran studio(const QStringList& arguments, const QString& directory = {}) {
    return runProgram(studioProgram(), arguments, directory);
}
// What a process that showed a window logs.
inline bool showedAWindow(const Ran& ran) { return ran.err.contains(QStringLiteral("window on screen")); }

class DesktopTest : public webtest::WebAppTest {
protected:
    std::unique_ptr<OrraDesktopService> service;

    void SetUp() override {
        // The web fixture points XDG_DATA_HOME at its own folder; the desktop
        // files registered for these tests live in the session's one.
        static const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
        WebAppTest::SetUp();
        qputenv("XDG_DATA_HOME", dataHome);
    }
    void TearDown() override {
        service.reset();
        WebAppTest::TearDown();
    }

    // The application takes the bus name, as main() does.
    void serve(OrraStudioApp* app) {
        service = std::make_unique<OrraDesktopService>();
        service->attach(app);
        ASSERT_EQ(service->registerOnSessionBus(), OrraDesktopService::Registration::owner);
    }

    // The web application with its page shown and listening to one event
    // (its payloads collect in window.__events).
    std::unique_ptr<OrraStudioApp> launchServedWeb() {
        auto app = launchWeb();
        serve(app.get());
        app->window().show();
        EXPECT_TRUE(waitUntil([&] { return pageShows(*app); }));
        EXPECT_TRUE(waitUntil([&] { return app->workspaceReady(); }));
        return app;
    }
    static OrraV4WebHostView& page(OrraStudioApp& app) { return *app.window().webShellView()->webHostView(); }
    static void listen(OrraStudioApp& app, const char* event) {
        EXPECT_EQ(waitForValue(page(app), QStringLiteral("window.headAnswer")).is_object(), true);
        orra::testing::runInPage(page(app), QStringLiteral("window.__events = []; window.__TAURI__.event.listen('") +
                                                QString::fromUtf8(event) +
                                                QStringLiteral("', function (e) { window.__events.push(e.payload); });"));
    }
    // The events heard once as many as `expected` holds have come (a busy
    // machine delivers them late), after a moment for any late one beyond.
    static nlohmann::json events(OrraStudioApp& app, const nlohmann::json& expected) {
        waitUntil([&] {
            const nlohmann::json heard = waitForValue(page(app), QStringLiteral("window.__events"));
            return heard.is_array() && heard.size() >= expected.size();
        });
        waitUntil([] { return false; }, 300);
        return waitForValue(page(app), QStringLiteral("window.__events"));
    }
    static bool showsStep(OrraStudioApp& app, const QString& step) {
        return waitForValue(page(app), QStringLiteral("document.getElementById('step') && "
                                                      "document.getElementById('step').textContent === '") +
                                           step + QStringLiteral("' ? 1 : null")) == 1;
    }

    // The window minimised behind another active one: what an action must undo.
    void pushBack(OrraStudioApp& app) {
        if (!other_) {
            other_ = std::make_unique<QWidget>();
            other_->resize(200, 100);
        }
        other_->show();
        other_->activateWindow();
        app.window().showMinimized();
        EXPECT_TRUE(waitUntil([&] { return !app.window().isActiveWindow(); }));
    }
    static bool raised(OrraStudioApp& app) {
        return waitUntil([&] {
            return app.window().isVisible() && !app.window().isMinimized() && app.window().isActiveWindow();
        });
    }

private:
    std::unique_ptr<QWidget> other_;
};

} // namespace orra::desktoptest
