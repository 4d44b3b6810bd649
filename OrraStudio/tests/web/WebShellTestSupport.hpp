#pragma once

// The browser-hosted workspace under test: php's built-in server on the test
// page, a shell coordinator with a recording opener, and helpers that run
// script in the page and wait for its answers.

#include "OrraStudio/app/web/OrraV4WebHostView.hpp"
#include "OrraStudio/app/web/OrraV6ShellView.hpp"
#include "OrraStudio/app/web/OrraV6ShellCoordinator.hpp"
#include "OrraStudio/bridge/BridgeFileWork.hpp"
#include "OrraStudio/bridge/OrraV4PHPRuntime.hpp"
#include "OrraStudio/tests/StubHTTPServer.hpp"
#include "OrraStudio/tests/ui/AppWindowTestSupport.hpp"
#include "VantrelCore/support/Cancellation.hpp"
#include "VantrelCore/support/Files.hpp"
#include "testing/TestData.hpp"
#include "testing/WebPageScript.hpp"
#include "testing/Waiting.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QElapsedTimer>
#include <QPointer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEnginePage>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>

namespace orra::webtest {

// Every wait of these tests has a limit, and a wait that reaches it fails
// its test: a page that never answers, or an end that never comes, fails in
// a minute instead of holding the run until the stage's limit ends it. The
// limit is far beyond what any of them takes on a loaded two-core machine.
inline constexpr int kWaitMilliseconds = 60'000;

// Processes events until the condition holds; false at the limit.
template <typename Condition>
bool waitUntil(Condition condition, int milliseconds = kWaitMilliseconds) {
    return orra::testing::waitUntil(std::move(condition), milliseconds);
}

// The expression's JSON once it is neither null nor undefined; discarded at
// the limit, or when the view went.
inline nlohmann::json waitForValue(QWebEngineView& view, const QString& expression, int milliseconds = kWaitMilliseconds) {
    return orra::testing::waitForValue(view, expression, milliseconds);
}

// Runs script in the top document and returns its value (invalid for
// undefined); a script the page has not run within the limit fails the test.
inline QVariant run(QWebEngineView& view, const QString& script) {
    const QPointer<QWebEngineView> alive(&view);
    std::optional<QVariant> value = orra::testing::pageValue(view, script, kWaitMilliseconds);
    if (!value && alive) ADD_FAILURE() << "the page did not run the script within the limit: " << script.left(200).toStdString();
    return value.value_or(QVariant());
}

// Every job queued so far on the bridge's workers has run, and its main-thread
// step with it (BridgeFileWork::waitForAll, within the limit).
inline bool bridgeWorkDone(int milliseconds = kWaitMilliseconds) {
    auto done = std::make_shared<int>(0);
    for (void (*queue)(BridgeFileWork::Job) : {&BridgeFileWork::queue, &BridgeFileWork::queueRead})
        queue([done]() -> std::function<void()> { return [done] { ++*done; }; });
    return waitUntil([&] { return *done == 2; }, milliseconds);
}

// The page's invoke of a command; { ok, value } or { ok: false, message }.
inline nlohmann::json invoke(QWebEngineView& view, const std::string& command, const nlohmann::json& args) {
    static int counter = 0;
    const QString slot = QStringLiteral("window.__answer") + QString::number(++counter);
    run(view, slot + QStringLiteral(" = null; window.__TAURI__.core.invoke(") +
                  QString::fromStdString(nlohmann::json(command).dump()) + QStringLiteral(", ") +
                  QString::fromStdString(args.dump()) + QStringLiteral(").then(function (v) { ") + slot +
                  QStringLiteral(" = { ok: true, value: v === undefined ? null : v }; }, function (e) { ") + slot +
                  QStringLiteral(" = { ok: false, message: e.message }; });"));
    return waitForValue(view, slot);
}

class WebShellTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    std::vector<QUrl> opened;
    std::unique_ptr<OrraV6ShellCoordinator> coordinator;
    std::function<QPrinter*(QWidget*)> choosePrinter = [](QWidget*) -> QPrinter* { return nullptr; };

    void SetUp() override {
        ::setenv("VANTREL_V4_ROOT", (orra::testing::webTestData() / "webroot").c_str(), 1);
        ::setenv("XDG_DATA_HOME", folder.filePath(QStringLiteral("data")).toUtf8().constData(), 1);
        OrraDesktopBridgeRouter::Services services;
        services.openFile = [this](const std::filesystem::path& file) {
            opened.push_back(QUrl::fromLocalFile(QString::fromStdString(file.string())));
        };
        coordinator = std::make_unique<OrraV6ShellCoordinator>(std::move(services));
    }
    void TearDown() override {
        view.reset();
        coordinator.reset();
        ::unsetenv("VANTREL_V4_ROOT");
    }

    // Starts the server and shows the page of the step.
    OrraV4WebHostView& open(const QString& step = QStringLiteral("start"), const QString& extraQuery = {}) {
        coordinator->start();
        EXPECT_TRUE(waitUntil([&] { return coordinator->workspaceURL().has_value(); }));
        QUrl url = coordinator->phpRuntime()->pageURL(step);
        if (!extraQuery.isEmpty()) url.setQuery(url.query() + QStringLiteral("&") + extraQuery);
        OrraV4WebHostView::Platform platform;
        platform.openURL = [this](const QUrl& address) { opened.push_back(address); };
        platform.choosePrinter = [this](QWidget* parent) { return choosePrinter(parent); };
        view = std::make_unique<OrraV4WebHostView>(*coordinator, url, std::move(platform));
        view->resize(800, 600);
        view->show();
        EXPECT_TRUE(waitForValue(*view, QStringLiteral("window.headAnswer")).is_object());
        return *view;
    }

    std::unique_ptr<OrraV4WebHostView> view;
};

// The whole application on the browser-hosted workspace: the test page as
// its web root, the agreement accepted.
class WebAppTest : public apptest::AppTest {
protected:
    void SetUp() override {
        ::setenv("VANTREL_V4_ROOT", (orra::testing::webTestData() / "webroot").c_str(), 1);
        ::setenv("XDG_DATA_HOME", folder.filePath(QStringLiteral("data")).toUtf8().constData(), 1);
    }
    void TearDown() override { ::unsetenv("VANTREL_V4_ROOT"); }

    std::unique_ptr<OrraStudioApp> launchWeb(QStringList extra = {}) {
        EXPECT_TRUE(settings()->writeText(OrraEULAAcceptanceView::acceptedKey, "true"));
        return launch(QStringList{QStringLiteral("orra-studio")} + extra);
    }
    // The window shows the workspace's page.
    static bool pageShows(OrraStudioApp& app) {
        auto* view = app.window().webShellView();
        return view && view->webHostView() && view->webHostView()->url().isValid();
    }
    // Shows the window and returns its page once the page's bridge has answered.
    static OrraV4WebHostView& shownPage(OrraStudioApp& app) {
        app.window().show();
        EXPECT_TRUE(waitUntil([&] { return pageShows(app); }));
        OrraV4WebHostView& page = *app.window().webShellView()->webHostView();
        EXPECT_TRUE(waitForValue(page, QStringLiteral("window.headAnswer")).is_object());
        return page;
    }
};

// Holds the page's server, every worker of it stopped, until released: a
// request's text the page uploads meanwhile stays on its way.
class HeldServer {
public:
    explicit HeldServer(const OrraV4PHPRuntime& runtime) : server_(static_cast<pid_t>(runtime.processId())) {
        signal(SIGSTOP);
    }
    ~HeldServer() { release(); }
    HeldServer(const HeldServer&) = delete;
    HeldServer& operator=(const HeldServer&) = delete;
    void release() { signal(SIGCONT); }
    // The program's end: the held server goes, and what it held with it.
    void end() {
        signal(SIGKILL);
        server_ = 0;
    }

private:
    // The server leads its workers' process group; without workers it is alone.
    void signal(int number) {
        if (server_ > 0 && ::kill(-server_, number) != 0) ::kill(server_, number);
    }
    pid_t server_;
};

// A job on one of the bridge's workers that holds it until released, or
// until the program's end stops it.
class HeldWorker {
public:
    explicit HeldWorker(void (*queue)(BridgeFileWork::Job)) {
        queue([release = release_]() -> std::function<void()> {
            while (!*release) {
                vantrel::Cancellation::checkpoint();
                std::this_thread::yield();
            }
            return {};
        });
    }
    ~HeldWorker() { release(); }
    void release() { *release_ = true; }

private:
    std::shared_ptr<std::atomic<bool>> release_ = std::make_shared<std::atomic<bool>>(false);
};

// A page of a foreign origin (another port on 127.0.0.1), served from this
// test's own listener, so no other process can stand in for it: every
// request is answered with the named file of the foreign test pages.
class ForeignServer {
public:
    explicit ForeignServer(const std::string& page = "index.html") {
        const std::string html = vantrel::Files::readAll(orra::testing::webTestData() / "foreign" / page);
        // The frame's own request, and any the engine repeats.
        for (int copy = 0; copy < 4; ++copy)
            server.enqueue({200, {{"Content-Type", "text/html; charset=utf-8"}}, QByteArray::fromStdString(html)});
        origin = QStringLiteral("http://127.0.0.1:") + QString::number(server.port());
    }
    QString origin;
    orra::testing::StubHTTPServer server;
};

} // namespace orra::webtest
