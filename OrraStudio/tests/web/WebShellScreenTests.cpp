// The browser-hosted workspace in the application's window: its three
// screens, the server's life, the menus, the app-open notice and feedback.

#include "WebShellTestSupport.hpp"

#include "OrraStudio/app/OrraStudioMenus.hpp"
#include "OrraStudio/app/web/OrraDesktopAnalytics.hpp"
#include "OrraStudio/app/web/OrraFeedbackTab.hpp"
#include "OrraStudio/app/web/OrraV6ShellView.hpp"
#include "OrraStudio/network/OrraNetworkAccess.hpp"
#include "OrraStudio/tests/ForeignFileNames.hpp"
#include "OrraStudio/tests/ForeignListener.hpp"
#include "OrraStudio/tests/StubHTTPServer.hpp"
#include "testing/ScriptedFileDialogs.hpp"
#include "testing/ui/UiTestSupport.hpp"
#include "testing/Waiting.hpp"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QUtf8StringView>

#include <csignal>

namespace web_shell_screen_tests {

using namespace orra;
using namespace orra::webtest;
using nlohmann::json;

class WebShellScreens : public WebAppTest {
protected:
    static bool hasLabel(QWidget* root, const QString& text) { return uitest::findByText<QLabel>(root, text); }
    static bool menusEnabled(OrraStudioApp& app) {
        return app.window().menus().action(QStringLiteral("Workflow"), QString::fromUtf8(OrraStudioMenus::stages()[0].title))
            ->isEnabled();
    }
};

TEST_F(WebShellScreens, StartsShowsThePageSurvivesAServerDeathAndStopsTheServerOnClose) {
    auto app = launchWeb();
    OrraStudioWindow& window = app->window();
    ASSERT_NE(window.webShellView(), nullptr);
    EXPECT_EQ(window.shellView(), nullptr);
    window.show();
    // The first frame: progress, the feedback tab over it, menus off.
    EXPECT_TRUE(hasLabel(window.webShellView(), QStringLiteral("Starting Orra Studio…")));
    EXPECT_NE(window.webShellView()->findChild<OrraFeedbackTab*>(), nullptr);
    EXPECT_FALSE(menusEnabled(*app));
    uitest::grabAndSave(window, QStringLiteral("web-shell-starting"));

    ASSERT_TRUE(waitUntil([&] { return pageShows(*app); }));
    OrraV6ShellCoordinator& shell = *app->shellCoordinator();
    EXPECT_TRUE(app->workspaceReady());
    EXPECT_TRUE(menusEnabled(*app));
    OrraV4WebHostView* page = window.webShellView()->webHostView();
    EXPECT_EQ(waitForValue(*page, QStringLiteral("document.getElementById('step').textContent")), "start");
    EXPECT_NE(window.webShellView()->findChild<OrraFeedbackTab*>(), nullptr);

    // A stage from the menu loads its page.
    window.menus().action(QStringLiteral("Workflow"), QString::fromUtf8(OrraStudioMenus::stages()[0].title))->trigger();
    EXPECT_EQ(waitForValue(*page, QString::fromUtf8("document.getElementById('step').textContent === %1 ? 1 : null")
                                      .arg(QString::fromStdString(json(std::string(OrraStudioMenus::stages()[0].identifier)).dump()))),
              1);

    // The server dies: the failure screen says how (its log of the pages it
    // served is no part of that), with Try Again in view on a laptop's screen.
    const qint64 pid = shell.phpRuntime()->processId();
    ASSERT_GT(pid, 0);
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    ASSERT_TRUE(waitUntil([&] { return shell.startupError().has_value(); }));
    EXPECT_EQ(shell.startupError()->toStdString(),
              "The local workspace server stopped unexpectedly. PHP was ended by signal 9.");
    // It had started: the screen says it stopped, not that it could not start.
    EXPECT_TRUE(hasLabel(window.webShellView(), QStringLiteral("Orra Studio stopped")));
    EXPECT_FALSE(hasLabel(window.webShellView(), QStringLiteral("Orra Studio could not start")));
    EXPECT_TRUE(hasLabel(window.webShellView(), *shell.startupError()));
    EXPECT_EQ(window.webShellView()->webHostView(), nullptr);
    EXPECT_FALSE(menusEnabled(*app));
    EXPECT_NE(window.webShellView()->findChild<OrraFeedbackTab*>(), nullptr);
    QPushButton* retry = uitest::findByText<QPushButton>(window.webShellView(), QStringLiteral("Try Again"));
    ASSERT_NE(retry, nullptr);
    uitest::settle(window, QSize(1180, 736));
    EXPECT_TRUE(window.rect().contains(QRect(retry->mapTo(&window, QPoint(0, 0)), retry->size())));
    uitest::grabAndSave(window, QStringLiteral("web-shell-server-died"));

    // Try Again: a new server (the system may hand it the same free port) and its page.
    QTest::mouseClick(retry, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return pageShows(*app); }));
    EXPECT_NE(shell.phpRuntime()->processId(), pid);
    page = window.webShellView()->webHostView();
    EXPECT_EQ(waitForValue(*page, QStringLiteral("document.getElementById('step').textContent")), "start");

    // Closing the window stops the server, once the page has closed.
    const qint64 second = shell.phpRuntime()->processId();
    window.close();
    ASSERT_TRUE(waitUntil([&] { return shell.phpRuntime() == nullptr; }));
    EXPECT_FALSE(window.isVisible());
    EXPECT_NE(::kill(static_cast<pid_t>(second), 0), 0);
}

TEST_F(WebShellScreens, WithoutAWebRootTheFailureScreenExplains) {
    ::setenv("VANTREL_V4_ROOT", folder.filePath(QStringLiteral("nothing")).toUtf8().constData(), 1);
    auto app = launchWeb();
    app->window().show();
    OrraV6ShellCoordinator& shell = *app->shellCoordinator();
    ASSERT_TRUE(waitUntil([&] { return shell.startupError().has_value(); }));
    QWidget* view = app->window().webShellView();
    for (const char* text : {"Orra Studio could not start",
                             "The web application's snapshot was not found. Set VANTREL_V4_ROOT to its folder, or put "
                             "it as \"vantrel-v4\" in the resources folder, \"../share/orra-studio\" from the "
                             "program's folder.",
                             OrraV6ShellView::failureExplanation})
        EXPECT_TRUE(hasLabel(view, QString::fromUtf8(text))) << text;
    EXPECT_NE(uitest::findByText<QPushButton>(view, QStringLiteral("Try Again")), nullptr);
    EXPECT_FALSE(app->workspaceReady());
    for (bool dark : {false, true}) {
        uitest::AppearanceGuard appearance(dark);
        uitest::settle(app->window(), OrraStudioApp::defaultWindowSize);
        uitest::grabAndSave(app->window(), dark ? QStringLiteral("web-shell-failed-dark") : QStringLiteral("web-shell-failed-light"));
        auto* tab = view->findChild<OrraFeedbackTab*>();
        tab->setOpen(true);
        uitest::grabAndSave(app->window(),
                            dark ? QStringLiteral("web-shell-feedback-dark") : QStringLiteral("web-shell-feedback-light"));
        tab->setOpen(false);
    }
}

// A failure that has nothing to do with the installation (here a PHP that
// ends at once) shows its own sentence without the set-up explanation.
TEST_F(WebShellScreens, AFailureOtherThanAMissingPieceHasNoSetUpExplanation) {
    ::setenv("VANTREL_PHP_BIN", "/bin/false", 1);
    auto app = launchWeb();
    app->window().show();
    OrraV6ShellCoordinator& shell = *app->shellCoordinator();
    const bool failed = waitUntil([&] { return shell.startupError().has_value(); });
    ::unsetenv("VANTREL_PHP_BIN");
    ASSERT_TRUE(failed);
    EXPECT_TRUE(shell.startupError()->startsWith(QStringLiteral("PHP runtime failed: "))) << shell.startupError()->toStdString();
    QWidget* view = app->window().webShellView();
    EXPECT_TRUE(hasLabel(view, QStringLiteral("Orra Studio could not start")));
    EXPECT_FALSE(hasLabel(view, QString::fromUtf8(OrraV6ShellView::failureExplanation)));
    EXPECT_NE(uitest::findByText<QPushButton>(view, QStringLiteral("Try Again")), nullptr);
}

TEST_F(WebShellScreens, FileGivenAtLaunchWaitsForThePage) {
    const QString path = folder.filePath(QStringLiteral("it's here.vorra"));
    auto app = launchWeb({path});
    EXPECT_EQ(app->pendingOpenPath(), std::filesystem::path(path.toStdString()));
    app->window().show();
    ASSERT_TRUE(waitUntil([&] { return pageShows(*app); }));
    OrraV4WebHostView* page = app->window().webShellView()->webHostView();
    EXPECT_EQ(waitForValue(*page, QStringLiteral("window.headAnswer")), (json{{"ok", true}, {"value", path.toStdString()}}));
    EXPECT_FALSE(app->pendingOpenPath());
    // A file handed over while the page runs reaches its listener.
    run(*page, QStringLiteral("window.__TAURI__.event.listen('orra-open-project-path', function (e) { window.__o = e.payload; });"));
    app->openFiles({"/data/later.vorra"});
    EXPECT_EQ(waitForValue(*page, QStringLiteral("window.__o")), "/data/later.vorra");
    waitUntil([] { return false; }, 500); // the compositor's first frames
    for (bool dark : {false, true}) {
        uitest::AppearanceGuard appearance(dark);
        uitest::grabAndSave(app->window(), dark ? QStringLiteral("web-shell-page-dark") : QStringLiteral("web-shell-page-light"));
        uitest::grabAndSave(*page, dark ? QStringLiteral("web-shell-page-view-dark") : QStringLiteral("web-shell-page-view-light"));
    }
}

// The page reads names as text: a file whose name is not UTF-8 would reach it
// as another name (each undecodable byte U+FFFD). Given at launch or handed
// over later, such a name is not passed to the page, and a panel says why,
// the name's bytes shown as they are; a UTF-8 name is passed as before.
TEST_F(WebShellScreens, ANameThatIsNotUTF8TextIsNotPassedToThePageAndThePanelSaysWhy) {
    ASSERT_TRUE(settings()->writeText(OrraEULAAcceptanceView::acceptedKey, "true"));
    for (const auto& name : orra::testing::foreignFileNames()) {
        SCOPED_TRACE(name.encoding);
        const std::filesystem::path file = root() / (name.stem + ".csv");
        const bool text = QUtf8StringView(name.stem).isValidUtf8();
        const QString said = QStringLiteral("\"") + QString::fromStdString(root().string()) + QStringLiteral("/") +
                             QString::fromUtf8(name.said) +
                             QStringLiteral(".csv\" is not opened: this workspace takes the names of files as UTF-8 "
                                            "text, and this name is not.");
        const auto panelSays = [&](const std::unique_ptr<OrraStudioApp>& app) {
            QCoreApplication::processEvents();
            for (const QMessageBox* box : app->window().findChildren<QMessageBox*>())
                if (box->isVisible() && box->text() == said) return true;
            return false;
        };
        auto app = launchCommandLine({"orra-studio", file.string()});
        EXPECT_EQ(app->pendingOpenPath(), text ? std::optional(file) : std::nullopt);
        EXPECT_EQ(panelSays(app), !text);
        app->openFiles({"/data/kept.vorra"});
        app->openFiles({file});
        EXPECT_EQ(app->pendingOpenPath(), text ? file : std::filesystem::path("/data/kept.vorra"));
        EXPECT_EQ(panelSays(app), !text);
    }
}

class DeviceAndFeedback : public apptest::AppTest {};

TEST_F(DeviceAndFeedback, DeviceIdentifierIsTheMachineHashElseAStoredUUID) {
    auto store = settings();
    const auto machine = OrraDesktopAnalytics::machineID();
    if (machine) {
        // The reference: the shell's own sha256sum over the same text.
        QProcess shell;
        shell.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("printf '%s%s' \"$(cat /etc/machine-id)\" "
                                                                                  "\"$1\" | sha256sum | cut -c1-64"),
                                           QStringLiteral("sh"), QString::fromUtf8(OrraDesktopAnalytics::deviceSuffix.data(), 20)});
        ASSERT_TRUE(shell.waitForFinished(kWaitMilliseconds));
        const QByteArray expected = shell.readAllStandardOutput().trimmed();
        EXPECT_EQ(OrraDesktopAnalytics::deviceID(*store), expected.toStdString());
        EXPECT_EQ(OrraDesktopAnalytics::deviceSuffix.size(), 20u);
        EXPECT_EQ(OrraDesktopAnalytics::deviceID(*store), expected.toStdString());
        EXPECT_FALSE(store->readText(OrraDesktopAnalytics::fallbackIDKey));
    } else {
        ASSERT_TRUE(store->writeText(OrraDesktopAnalytics::fallbackIDKey, ""));
        const std::string first = OrraDesktopAnalytics::deviceID(*store);
        EXPECT_EQ(first.size(), 36u);
        EXPECT_EQ(OrraDesktopAnalytics::deviceID(*store), first);
        EXPECT_EQ(store->readText(OrraDesktopAnalytics::fallbackIDKey), first);
    }
}

// The panel by keyboard alone: Return on the tab opens it with the keyboard
// in the message, Tab goes on to Email and Send (a tab is not typed), every
// field is named for a screen reader, Escape closes it back onto the tab.
TEST_F(DeviceAndFeedback, ThePanelWorksByKeyboardAndScreenReader) {
    QWidget host;
    host.resize(600, 400);
    auto* tab = new OrraFeedbackTab(QStringLiteral("orra_studio"), settings(), QStringLiteral("6.0.22"), &host);
    tab->move(560, 150);
    host.show();
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host, kWaitMilliseconds));
    auto focused = [] { return QApplication::focusWidget(); };
    auto name = [](QWidget* widget) { return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name); };

    tab->handle()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(tab->handle(), Qt::Key_Return);
    ASSERT_TRUE(tab->isOpen());
    EXPECT_EQ(focused(), tab->messageField());
    EXPECT_EQ(name(tab->messageField()), QStringLiteral("Feedback message"));
    EXPECT_EQ(name(tab->emailField()), QStringLiteral("Email (optional)"));
    QTest::keyClicks(focused(), QStringLiteral("Works well"));
    QTest::keyClick(focused(), Qt::Key_Tab);
    EXPECT_EQ(tab->messageField()->toPlainText(), QStringLiteral("Works well")) << "Tab types nothing";
    EXPECT_EQ(focused(), tab->emailField());
    QTest::keyClick(focused(), Qt::Key_Tab);
    EXPECT_EQ(focused(), tab->sendButton());
    uitest::grabAndSave(host, QStringLiteral("feedback-panel-keyboard"));

    for (QWidget* from : {static_cast<QWidget*>(tab->sendButton()), static_cast<QWidget*>(tab->messageField())}) {
        if (!tab->isOpen()) QTest::keyClick(tab->handle(), Qt::Key_Return);
        from->setFocus(Qt::TabFocusReason);
        QTest::keyClick(from, Qt::Key_Escape);
        EXPECT_FALSE(tab->isOpen()) << from->metaObject()->className();
        EXPECT_EQ(focused(), tab->handle());
    }
}

// Send by keyboard keeps the keyboard in the panel while the message goes
// and after its answer: never on the page's own button behind it, which a
// second Return would press.
TEST_F(DeviceAndFeedback, AfterSendTheKeyboardStaysInThePanel) {
    QWidget host;
    host.resize(600, 400);
    auto* tryAgain = new QPushButton(QStringLiteral("Try Again"), &host);
    tryAgain->move(20, 20);
    tryAgain->setAutoDefault(true); // Return presses it, as the page's buttons
    int pressed = 0;
    QObject::connect(tryAgain, &QPushButton::clicked, [&pressed] { ++pressed; });
    auto store = settings();
    ASSERT_TRUE(store->writeText(OrraDesktopAnalytics::serverRootKey, "http://example.org")); // refused: an answer at once
    auto* tab = new OrraFeedbackTab(QStringLiteral("orra_studio"), store, QStringLiteral("6.0.22"), &host);
    tab->move(560, 150);
    host.show();
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host, kWaitMilliseconds));
    auto focused = [] { return QApplication::focusWidget(); };
    auto inPanel = [&] { return focused() && tab->isAncestorOf(focused()) && focused() != tab->handle(); };

    tab->handle()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(tab->handle(), Qt::Key_Return);
    QTest::keyClicks(focused(), QStringLiteral("Works well"));
    tab->sendButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(tab->sendButton(), Qt::Key_Return);
    EXPECT_TRUE(inPanel()) << "while sending: " << (focused() ? focused()->metaObject()->className() : "nothing");
    ASSERT_TRUE(waitUntil([&] { return tab->status()->text().endsWith(QStringLiteral("try again later.")); }));
    EXPECT_TRUE(inPanel()) << "after the answer: " << (focused() ? focused()->metaObject()->className() : "nothing");
    QTest::keyClick(focused(), Qt::Key_Return);
    EXPECT_EQ(pressed, 0) << "a second Return pressed the page's button";
    EXPECT_TRUE(tab->isOpen());
}

TEST_F(DeviceAndFeedback, AppOpenNoticeAndFeedbackReachTheServer) {
    orra::testing::StubHTTPServer server;
    auto store = settings();
    ASSERT_TRUE(store->writeText(OrraDesktopAnalytics::serverRootKey, server.url(QStringLiteral("")).toStdString()));
    const std::string device = OrraDesktopAnalytics::deviceID(*store);

    OrraNetworkAccess network;
    OrraDesktopAnalytics::trackAppOpen(network, *store);
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
    EXPECT_EQ(server.requests()[0].method, "POST");
    EXPECT_EQ(server.requests()[0].path,
              QByteArray::fromStdString("/api/track-download.php?product=orra_studio&event=app_open&device=" + device));
    EXPECT_TRUE(server.requests()[0].body.isEmpty());

    OrraFeedbackTab tab(QStringLiteral("orra_studio"), store, QStringLiteral("6.0.22"));
    tab.setOpen(true);
    tab.messageField()->setPlainText(QStringLiteral(" \n  "));
    EXPECT_FALSE(tab.sendButton()->isEnabled());
    tab.messageField()->setPlainText(QStringLiteral("\n  It works well. \n"));
    tab.emailField()->setText(QStringLiteral("  me@example.org "));

    // A failing server: what happened, where, the message kept.
    server.enqueue({500, {}, "no"});
    tab.sendButton()->click();
    EXPECT_EQ(tab.sendButton()->text(), QStringLiteral("Sending…"));
    // Read-only while it goes (not disabled: the keyboard stays in the panel).
    EXPECT_TRUE(tab.messageField()->isReadOnly());
    const QString where = QStringLiteral("The feedback server at 127.0.0.1:%1").arg(server.port());
    ASSERT_TRUE(waitUntil([&] {
        return tab.status()->text() ==
               where + QStringLiteral(" answered with an error (HTTP 500). Your message is kept: try again later.");
    })) << tab.status()->text().toStdString();
    EXPECT_EQ(tab.messageField()->toPlainText(), QStringLiteral("\n  It works well. \n"));
    const json body = json::parse(server.requests()[1].body.toStdString());
    EXPECT_EQ(body, (json{{"product", "orra_studio"}, {"message", "It works well."}, {"email", "me@example.org"},
                          {"app_version", "6.0.22"}, {"device", device}}));
    EXPECT_EQ(server.requests()[1].header("Content-Type"), QByteArray("application/json"));

    // Again, successfully: the message cleared, the e-mail kept, closed later.
    server.enqueue({200, {}, "ok"});
    tab.sendButton()->click();
    ASSERT_TRUE(waitUntil([&] { return tab.status()->text().contains(QStringLiteral("Sent. Thank you!")); }));
    EXPECT_TRUE(tab.messageField()->toPlainText().isEmpty());
    EXPECT_EQ(tab.emailField()->text(), QStringLiteral("  me@example.org "));
    EXPECT_TRUE(tab.isOpen());
    ASSERT_TRUE(waitUntil([&] { return !tab.isOpen(); }));
    tab.setOpen(true);
    EXPECT_TRUE(tab.status()->text().isEmpty());
}

// The app-open notice (the device identifier) and feedback (the user's text
// and e-mail address) go over plain http to this computer only to a program
// of the user's own: another account's listener, listening before or
// starting to at the moment the application connects, is sent nothing.
TEST_F(DeviceAndFeedback, NeitherNoticeNorFeedbackGoesToAnotherAccountsProgram) {
    using orra::testing::ForeignListener;
    if (!orra::testing::AnotherAccount::switches()) GTEST_SKIP() << "needs a second account (the tests run as root)";
    auto store = settings();
    struct Case {
        const char* bound;
        const char* host;
    };
    for (const Case& c : {Case{"127.0.0.1", "127.0.0.1"}, Case{"::", "localhost"}}) {
        for (const ForeignListener::Start start : ForeignListener::kStarts) {
            for (const bool feedback : {false, true}) {
                SCOPED_TRACE(std::string(c.bound) + ", " + ForeignListener::name(start) + (feedback ? ", feedback" : ", notice"));
                ForeignListener theirs(c.bound, start);
                ASSERT_NE(theirs.port(), 0);
                ASSERT_TRUE(store->writeText(OrraDesktopAnalytics::serverRootKey,
                                             std::string("http://") + c.host + ":" + std::to_string(theirs.port())));
                if (feedback) {
                    OrraFeedbackTab tab(QStringLiteral("orra_studio"), store, {});
                    tab.setOpen(true);
                    tab.messageField()->setPlainText(QStringLiteral("What participant 7 said"));
                    tab.emailField()->setText(QStringLiteral("me@example.org"));
                    tab.sendButton()->click();
                    ASSERT_TRUE(waitUntil(
                        [&] { return tab.status()->text().endsWith(QString::fromUtf8(OrraFeedbackTab::keptText)); }));
                    EXPECT_EQ(tab.messageField()->toPlainText(), QStringLiteral("What participant 7 said"));
                } else {
                    OrraNetworkAccess network;
                    OrraDesktopAnalytics::trackAppOpen(network, *store);
                    ASSERT_TRUE(waitUntil([&] { return network.findChildren<QNetworkReply*>().isEmpty(); }));
                }
                if (start == ForeignListener::Start::before) {
                    EXPECT_FALSE(theirs.connected());
                } else {
                    EXPECT_TRUE(theirs.listening()) << "the request never came to connect";
                }
                EXPECT_EQ(theirs.bytesReceived(), 0u);
            }
        }
    }
}

// Feedback follows a redirect only within its server's origin, and checks
// the program at the other end again: a redirect to another port of this
// computer is not followed (the message stays), and one whose own server
// has given its port to another account's program by then sends it nothing.
TEST_F(DeviceAndFeedback, FeedbackFollowsARedirectOnlyWithinItsOrigin) {
    auto store = settings();
    std::optional<orra::testing::StubHTTPServer> server(std::in_place);
    const std::uint16_t port = server->port();
    ASSERT_TRUE(store->writeText(OrraDesktopAnalytics::serverRootKey, server->url(QString()).toStdString()));
    OrraFeedbackTab tab(QStringLiteral("orra_studio"), store, {});
    tab.setOpen(true);
    const auto send = [&](const QString& expected) {
        tab.messageField()->setPlainText(QStringLiteral("It works."));
        tab.sendButton()->click();
        EXPECT_TRUE(waitUntil([&] { return tab.status()->text().contains(expected); }))
            << tab.status()->text().toStdString();
    };

    // Within the origin: the message reaches the server's new address.
    server->enqueue({307, {{"Location", "/api/v2/feedback.php"}}, {}});
    server->enqueue({200, {}, "ok"});
    send(QStringLiteral("Sent. Thank you!"));
    ASSERT_EQ(server->requests().size(), 2u);
    EXPECT_EQ(server->requests()[1].path, "/api/v2/feedback.php");
    EXPECT_EQ(server->requests()[1].body, server->requests()[0].body);

    // To another origin: not followed.
    orra::testing::StubHTTPServer elsewhere;
    server->enqueue({307, {{"Location", elsewhere.url(QStringLiteral("/api/feedback.php")).toUtf8()}}, {}});
    send(QStringLiteral("The feedback server at 127.0.0.1:%1 answered with a redirect (HTTP 307), which is not followed. "
                        "Your message is kept: try again later.").arg(port));
    EXPECT_TRUE(elsewhere.requests().empty());
    EXPECT_EQ(tab.messageField()->toPlainText(), QStringLiteral("It works."));

    // Within the origin, whose port another account's program holds when the redirect is followed.
    if (!orra::testing::AnotherAccount::switches()) return;
    std::unique_ptr<orra::testing::AnotherAccount::Listener> theirs;
    int connections = 0;
    OrraNetworkAccess::setBeforeConnectForTesting([&](const QUrl&) {
        if (++connections != 2) return;
        server.reset();
        theirs = std::make_unique<orra::testing::AnotherAccount::Listener>("127.0.0.1", port);
    });
    server->enqueue({307, {{"Location", "/api/v2/feedback.php"}}, {}});
    send(QString::fromUtf8(OrraFeedbackTab::keptText));
    OrraNetworkAccess::setBeforeConnectForTesting({});
    ASSERT_NE(theirs, nullptr);
    ASSERT_EQ(theirs->port(), port);
    EXPECT_EQ(theirs->bytesReceived(), 0u);
}

// Nothing is sent without a server root the https rule takes, and the
// sentence says which: none set, or the one set refused, with its address as
// the AI road says it (its user information left out).
TEST_F(DeviceAndFeedback, WithoutAServerRootNothingIsSentAndTheMessageStays) {
    auto store = settings();
    const std::pair<const char*, std::string> cases[] = {
        {"", "No feedback server is set."},
        {"http://example.org", "Feedback server address must use HTTPS unless it points to this computer: http://example.org"},
        {"http://reviewer:secret@192.168.1.20:8080/orra",
         "Feedback server address must use HTTPS unless it points to this computer: http://192.168.1.20:8080/orra"},
        {"ftp://127.0.0.1", "Feedback server address is not a web address. Set an https address, or an http one on this computer."},
        {"not an address", "Feedback server address is not a web address. Set an https address, or an http one on this computer."},
    };
    for (const auto& [root, said] : cases) {
        SCOPED_TRACE(root);
        ASSERT_TRUE(store->writeText(OrraDesktopAnalytics::serverRootKey, root));
        EXPECT_FALSE(OrraDesktopAnalytics::serverRoot(*store));
        OrraFeedbackTab tab(QStringLiteral("orra_studio"), store, {});
        tab.setOpen(true);
        tab.messageField()->setPlainText(QStringLiteral("hello"));
        tab.send();
        const QString expected = QString::fromStdString(said) + QStringLiteral(" Your message is kept: try again later.");
        EXPECT_TRUE(waitUntil([&] { return tab.status()->text() == expected; })) << tab.status()->text().toStdString();
        EXPECT_EQ(tab.messageField()->toPlainText(), QStringLiteral("hello"));
        EXPECT_TRUE(tab.sendButton()->isEnabled());
    }
}

// The page shows no import status, so the coded passages and links a bundle
// held for codes and themes it lacks are said in a message when the package
// is written.
TEST_F(WebShellTest, ANarrixImportSaysEverythingItLeftOut) {
    orra::testing::ScriptedFileDialogs dialogs;
    const std::filesystem::path destination = folder.filePath(QStringLiteral("Gaps")).toStdString();
    dialogs.openAnswers.push_back(orra::testing::modelTestData() / "handoff" / "Gaps.vqual-handoff");
    dialogs.saveAnswers.push_back(destination);
    std::vector<std::pair<QString, QString>> alerts;
    coordinator->importNarrixHandoff(dialogs, [&](const QString& title, const QString& detail) {
        alerts.emplace_back(title, detail);
    });
    EXPECT_TRUE(std::filesystem::is_regular_file(destination.string() + ".vorra/qual/workspace.json"));
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts.front().first, QStringLiteral("Imported from Narrix"));
    EXPECT_EQ(alerts.front().second,
              QStringLiteral("2 coded segments refer to codes the bundle does not contain and were not imported. 1 "
                             "link from a theme to a code the bundle does not contain was not imported. 1 link from "
                             "a quote to a code the bundle does not contain was not imported. 1 link from a quote to "
                             "a theme the bundle does not contain was not imported."));
}

} // namespace web_shell_screen_tests
