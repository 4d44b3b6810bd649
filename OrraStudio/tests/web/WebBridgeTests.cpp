// The page bridge end to end: values and failures reaching the page, the
// injected script's own rules, events, and who may use the bridge.

#include "WebShellTestSupport.hpp"

#include "OrraStudio/bridge/BridgeFileWork.hpp"
#include "OrraStudio/bridge/BridgeProtocol.hpp"
#include "OrraStudio/bridge/BridgeTempFolder.hpp"
#include "OrraStudio/bridge/OrraV4PHPRuntime.hpp"

#include "VantrelCore/support/Files.hpp"
#include "testing/FileWorkerGate.hpp"
#include "testing/Waiting.hpp"

#include <QMenu>
#include <QProcess>
#include <QMouseEvent>
#include <QPrinter>
#include <QTest>
#include <QWebEngineScriptCollection>

#include <algorithm>
#include <csignal>
#include <set>

namespace web_bridge_tests {

using namespace orra;
using namespace orra::webtest;
using nlohmann::json;

const std::string kAwkward = "it's a \\ path\nwith\r\nbreaks\xE2\x80\xA8" "and \"quotes\" </script>";

class WebBridge : public WebShellTest {};

TEST_F(WebBridge, AnswerValuesArriveUnchanged) {
    OrraV4WebHostView& page = open();
    // The answer itself, on a request the page has pending.
    const json values = json::array({true, 3.5, json{{"a", json::array({1, nullptr, "x"})}, {"b", false}}, nullptr,
                                     kAwkward, "", 0});
    for (std::size_t i = 0; i < values.size(); ++i) {
        const QString id = QStringLiteral("v'") + QString::number(i);
        run(page, QStringLiteral("window.__orraDesktopBridgePending[%1] = { resolve: function (v) { window.__got = "
                                 "{ v: v }; }, reject: function () {} }; window.__got = null;")
                      .arg(QString::fromStdString(json(id.toStdString()).dump())));
        page.answer(id.toStdString(), true, values[i], "");
        EXPECT_EQ(waitForValue(page, QStringLiteral("window.__got")), (json{{"v", values[i]}})) << i;
    }
    // An empty reject message gives the bridge's own text.
    run(page, QStringLiteral("window.__orraDesktopBridgePending['r'] = { resolve: function () {}, reject: function (e) "
                             "{ window.__rejected = e.message; } };"));
    page.answer("r", false, nullptr, "");
    EXPECT_EQ(waitForValue(page, QStringLiteral("window.__rejected")), "Desktop bridge failed");
    // A resolve that throws rejects the request with what it threw.
    run(page, QStringLiteral("window.__kept = window.__orraDesktopBridgeResolve;"
                             "window.__orraDesktopBridgeResolve = function () { throw new Error('page broke'); };"
                             "window.__orraDesktopBridgePending['t'] = { resolve: function () {}, reject: function (e) "
                             "{ window.__thrown = e.message; } };"));
    page.answer("t", true, 1, "");
    EXPECT_EQ(waitForValue(page, QStringLiteral("window.__thrown")), "page broke");
    run(page, QStringLiteral("window.__orraDesktopBridgeResolve = window.__kept;"));

    // Through the router: a string with every awkward character, a CRLF file.
    coordinator->bridge().pendingOpenPath = kAwkward;
    EXPECT_EQ(invoke(page, "take_pending_open", json::object()), (json{{"ok", true}, {"value", kAwkward}}));
    const auto file = std::filesystem::path(folder.path().toStdString()) / "crlf.csv";
    vantrel::Files::writeAtomically(file, "a,b\r\n1,\"x\ny\"\r\n");
    EXPECT_EQ(invoke(page, "read_text_file", {{"path", file.string()}}),
              (json{{"ok", true}, {"value", "a,b\r\n1,\"x\ny\"\r\n"}}));
    EXPECT_EQ(invoke(page, "set_dirty", {{"dirty", true}}), (json{{"ok", true}, {"value", nullptr}}));
    EXPECT_TRUE(coordinator->bridge().isDirty);
    // Byte values arrive as the page's numbers.
    const auto bytes = std::filesystem::path(folder.path().toStdString()) / "bytes.bin";
    EXPECT_EQ(invoke(page, "export_binary_file", {{"path", bytes.string()}, {"data", {0, 127, 255}}}),
              (json{{"ok", true}, {"value", nullptr}}));
    EXPECT_EQ(vantrel::Files::readAll(bytes), std::string("\x00\x7f\xff", 3));
    // Failures carry the router's text.
    EXPECT_EQ(invoke(page, "no_such_command", json::object()),
              (json{{"ok", false},
                    {"message", "Desktop bridge command 'no_such_command' is not implemented in the v6 shell yet."}}));
    EXPECT_EQ(invoke(page, "read_text_file", json::object()), (json{{"ok", false}, {"message", "Missing path"}}));
}

TEST_F(WebBridge, InjectedScriptKeepsItsRules) {
    OrraV4WebHostView& page = open();
    // The inline head script's invoke was queued until the channel was ready.
    EXPECT_EQ(waitForValue(page, QStringLiteral("window.headAnswer")), (json{{"ok", true}, {"value", nullptr}}));
    run(page, QStringLiteral(R"JS((function () {
        var r = {};
        var calls = [];
        var twice = function (e) { calls.push('twice:' + e.payload); };
        var thrower = function () { throw new Error('boom'); };
        var after = function (e) { calls.push('after:' + e.payload); };
        var t = window.__TAURI__;
        t.event.listen('x', twice); t.event.listen('x', twice); t.event.listen('x', thrower); t.event.listen('x', after);
        window.__orraDesktopEmit('x', 1);
        r.first = calls.slice();
        calls.length = 0;
        return t.event.listen('x', twice).then(function (unlisten) {
          unlisten(); unlisten();
          window.__orraDesktopEmit('x', 2);
          r.afterUnlisten = calls.slice();
          r.unknownResolveIgnored = (window.__orraDesktopBridgeResolve('nope', 1), true);
          return r;
        });
      })().then(function (r) { window.__rules = r; });)JS"));
    EXPECT_EQ(waitForValue(page, QStringLiteral("window.__rules")), (json{{"first", {"twice:1", "twice:1", "after:1"}},
                            // Each unlisten removes the first registration left.
                            {"afterUnlisten", {"after:2", "twice:2"}},
                            {"unknownResolveIgnored", true}}));

    // A second run of the script changes nothing; a page's own __TAURI__
    // members survive except the four the bridge owns.
    run(page, QStringLiteral("window.__TAURI__.mine = 7; window.__keep = window.__TAURI__.core;"));
    page.page()->runJavaScript(QString::fromStdString(BridgeProtocol::bridgeScript(
        page.url().adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment).toString().toStdString(),
        "other", "")));
    EXPECT_EQ(waitForValue(page, QStringLiteral("[window.__TAURI__.core === window.__keep, window.__TAURI__.mine]")),
              json::array({true, 7}));
}

// The engine can lose the page's bridge script on the way to a new
// document (seen after a renderer of the profile was killed): a document
// that comes up without it is given it and loaded again, whatever brought
// it (a stage's page, the page's own reload, the page loaded again after its
// renderer ended), and its head's requests are answered.
TEST_F(WebBridge, ADocumentThatComesUpWithoutTheBridgeIsGivenIt) {
    struct Road {
        const char* name;
        std::function<void(OrraV4WebHostView&)> go;
    };
    const Road roads[] = {
        {"a stage's page", [this](OrraV4WebHostView&) { coordinator->navigateToStage(QStringLiteral("l_book")); }},
        {"the page's own reload", [](OrraV4WebHostView& page) { page.page()->runJavaScript(QStringLiteral("location.reload();")); }},
        {"the page loaded again after its renderer ended",
         [](OrraV4WebHostView& page) { ::kill(static_cast<pid_t>(page.page()->renderProcessPid()), SIGKILL); }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        OrraV4WebHostView& page = open();
        run(page, QStringLiteral("window.__before = true;"));
        // The script gone from the page, as the engine lost it.
        const QList<QWebEngineScript> scripts = page.page()->scripts().find(QStringLiteral("orra-desktop-bridge"));
        ASSERT_EQ(scripts.size(), 1);
        page.page()->scripts().remove(scripts.front());
        road.go(page);
        EXPECT_EQ(waitForValue(page, QStringLiteral("!window.__before && window.headAnswer ? window.headAnswer : null")),
                  (json{{"ok", true}, {"value", nullptr}}));
        EXPECT_FALSE(coordinator->startupError().has_value());
        view.reset();
        coordinator = std::make_unique<OrraV6ShellCoordinator>(OrraDesktopBridgeRouter::Services{});
    }
}

// A document that never comes up with its bridge is loaded again a few
// times, then said on the failure screen, not left without a word.
TEST_F(WebBridge, ADocumentThatNeverComesUpWithTheBridgeIsAFailure) {
    open(QStringLiteral("unbridged"));
    ASSERT_TRUE(waitUntil([&] { return coordinator->startupError().has_value(); }));
    EXPECT_EQ(*coordinator->startupError(),
              QStringLiteral("The workspace stopped loading: The page came up without its connection to Orra Studio."));
}

TEST_F(WebBridge, OpenedProjectPathsReachTheListener) {
    OrraV4WebHostView& page = open();
    run(page, QStringLiteral("window.__TAURI__.event.listen('orra-open-project-path', function (e) { window.__opened = "
                             "e.payload; }); window.__TAURI__.event.listen('orra-menu-command', function (e) { "
                             "window.__menu = e.payload; });"));
    const std::string path = "/home/o'brien/back\\slash\nline.vorra";
    coordinator->emitOpenProject(QString::fromStdString(path));
    coordinator->emitMenuCommand(QStringLiteral("file.save"));
    EXPECT_EQ(waitForValue(page, QStringLiteral("window.__opened")), path);
    EXPECT_EQ(waitForValue(page, QStringLiteral("window.__menu")), "file.save");
}

TEST_F(WebBridge, PathGivenBeforeThePageLoadsIsTakenByThePage) {
    coordinator->bridge().pendingOpenPath = "/data/wave one.vorra";
    OrraV4WebHostView& page = open();
    EXPECT_EQ(waitForValue(page, QStringLiteral("window.headAnswer")),
              (json{{"ok", true}, {"value", "/data/wave one.vorra"}}));
    EXPECT_FALSE(coordinator->bridge().pendingOpenPath);
}

TEST_F(WebBridge, OnlyTheServersOwnDocumentsReachTheBridge) {
    ForeignServer foreign;
    OrraV4WebHostView& page = open(QStringLiteral("frames"),
                                   QStringLiteral("foreign=") + QString::fromLatin1(QUrl::toPercentEncoding(
                                                                    foreign.origin + QStringLiteral("/index.html"))));
    // The foreign frame sees no bridge and cannot reach the top one.
    EXPECT_EQ(waitForValue(page, QStringLiteral("window.foreignReport")),
              (json{{"tauri", "undefined"}, {"installed", "undefined"}, {"topPost", "blocked"}}));
    // The same-origin frame's inline invoke is answered through the top document.
    EXPECT_EQ(waitForValue(page, QStringLiteral("document.getElementById('same').contentWindow.headAnswer")),
              (json{{"ok", true}, {"value", nullptr}}));

    // Navigating the top document elsewhere goes to the opener, not into the view.
    const QUrl before = page.url();
    run(page, QStringLiteral("window.location.href = ") +
                  QString::fromStdString(json((foreign.origin + QStringLiteral("/index.html")).toStdString()).dump()));
    ASSERT_TRUE(waitUntil([&] { return !opened.empty(); }));
    EXPECT_EQ(opened.back(), QUrl(foreign.origin + QStringLiteral("/index.html")));
    EXPECT_EQ(waitForValue(page, QStringLiteral("document.getElementById('step').textContent")), "frames");
    EXPECT_EQ(page.url(), before);
}

// A page of another port on 127.0.0.1 that the workspace frames receives
// nothing of the run's credential with its own requests (a cookie would go to
// every port of the host), and its request for an answer left for the
// workspace's page neither gets nor removes it.
TEST_F(WebBridge, AFramedPageOfAnotherOriginCannotTakeAnAnswer) {
    const std::string answer = OrraV4PHPRuntime::offerOnce("kept for the page");
    ForeignServer foreign("fetcher.html");
    const QString framed = foreign.origin + QStringLiteral("/fetcher.html?path=") + QString::fromStdString(answer);
    OrraV4WebHostView& page =
        open(QStringLiteral("frames"), QStringLiteral("foreign=") + QString::fromLatin1(QUrl::toPercentEncoding(framed)));
    EXPECT_EQ(waitForValue(page, QStringLiteral("window.foreignReport")), "asked");
    ASSERT_FALSE(foreign.server.requests().empty());
    for (const auto& request : foreign.server.requests())
        for (const auto& [name, value] : request.headers)
            EXPECT_FALSE(value.contains(coordinator->phpRuntime()->sessionToken())) << name.toStdString();
    run(page, QStringLiteral("window.__own = null; fetch(%1, { credentials: 'same-origin', cache: 'no-store' })"
                             ".then(function (r) { return r.text().then(function (t) { window.__own = [r.status, t]; }); });")
                  .arg(QString::fromStdString(json(answer).dump())));
    EXPECT_EQ(waitForValue(page, QStringLiteral("window.__own")), json::array({200, "kept for the page"}));
}

// A request of the workspace's own that its server redirects to another
// origin (a second local server, another port of 127.0.0.1) does not take
// the run's credential along, however the page makes it; a redirect within
// the server's origin keeps working.
TEST_F(WebBridge, ARedirectToAnotherOriginCarriesNoCredential) {
    orra::testing::StubHTTPServer stranger;
    OrraV4WebHostView& page = open();
    run(page, QStringLiteral(R"JS(window.__sent = null; (function (stranger) {
        var to = function (target) { return '/orrastudioV4.php?step=redirect&to=' + encodeURIComponent(target); };
        var away = function (kind) { return to(stranger + '/' + kind); };
        var done = {}, count = 0;
        var settle = function (name, how) { done[name] = how; if (++count === 7) window.__sent = done; };
        var status = function (name) { return function (r) { settle(name, r.status); }; };
        var failed = function (name) { return function () { settle(name, 'failed'); }; };
        fetch(away('fetch'), { mode: 'no-cors', cache: 'no-store' }).then(status('fetch'), failed('fetch'));
        fetch(away('post'), { method: 'POST', mode: 'no-cors', body: 'what participant 7 said', cache: 'no-store' }).then(status('post'), failed('post'));
        var img = new Image();
        img.onload = img.onerror = function (e) { settle('img', e.type); };
        img.src = away('img');
        var script = document.createElement('script');
        script.onload = script.onerror = function (e) { settle('script', e.type); };
        script.src = away('script');
        document.head.appendChild(script);
        var frame = document.createElement('iframe');
        frame.onload = function () { settle('iframe', 'load'); };
        frame.src = away('iframe');
        document.body.appendChild(frame);
        var target = document.createElement('iframe');
        target.name = 'formTarget';
        document.body.appendChild(target);
        target.onload = function () { settle('form', 'load'); };
        var form = document.createElement('form');
        form.method = 'POST';
        form.action = away('form');
        form.target = 'formTarget';
        var field = document.createElement('input');
        field.name = 'words';
        field.value = 'what participant 7 said';
        form.appendChild(field);
        document.body.appendChild(form);
        form.submit();
        fetch(to('/orrastudioV4.php?step=child'), { cache: 'no-store' }).then(function (r) {
          return r.text().then(function (t) { settle('same', r.status + (t.indexOf('>child<') >= 0 ? ' child' : '')); });
        }, failed('same'));
      })(%1);)JS")
                  .arg(QString::fromStdString(json(stranger.url(QString()).toStdString()).dump())));
    const json sent = waitForValue(page, QStringLiteral("window.__sent"));
    ASSERT_TRUE(sent.is_object()) << sent.dump();
    EXPECT_EQ(sent["same"], "200 child");
    const QByteArray token = coordinator->phpRuntime()->sessionToken();
    for (const auto& request : stranger.requests())
        for (const auto& [name, value] : request.headers)
            EXPECT_FALSE(value.contains(token) || name.compare(OrraV4PHPRuntime::sessionHeaderName(), Qt::CaseInsensitive) == 0)
                << request.path.toStdString() << " " << name.toStdString();
}

TEST_F(WebBridge, NewWindowsGoToTheOpenerOnlyForWebAddresses) {
    OrraV4WebHostView& page = open(QStringLiteral("links"));
    run(page, QStringLiteral("window.__TAURI__.opener.openUrl('https://example.org/a?b=1');"));
    ASSERT_TRUE(waitUntil([&] { return opened.size() == 1; }));
    EXPECT_EQ(opened[0], QUrl(QStringLiteral("https://example.org/a?b=1")));

    for (const char* id : {"web", "file"}) {
        const json box = waitForValue(page, QStringLiteral("(function(){var r=document.getElementById('%1')"
                                                           ".getBoundingClientRect();return [r.x+5,r.y+5];})()")
                                                .arg(QString::fromLatin1(id)));
        QWidget* target = page.focusProxy() ? page.focusProxy() : &page;
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(box[0].get<int>(), box[1].get<int>()));
    }
    ASSERT_TRUE(waitUntil([&] { return opened.size() >= 2; }));
    waitUntil([] { return false; }, 500); // a file: opening would arrive by now
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1], QUrl(QStringLiteral("https://example.org/help?a=1")));
}

TEST_F(WebBridge, FloodsAndLargeArgumentsAreAllAnswered) {
    OrraV4WebHostView& page = open();
    run(page, QStringLiteral(R"JS(
        var big = new Array(4 * 1024 * 1024).join('x');
        var calls = [];
        for (var i = 0; i < 500; i++) calls.push(window.__TAURI__.core.invoke('set_dirty', { dirty: i % 2 === 0, pad: big.slice(0, i) }));
        calls.push(window.__TAURI__.core.invoke('set_dirty', { dirty: true, pad: big }));
        Promise.all(calls).then(function (v) { window.__flood = v.length; }, function (e) { window.__flood = e.message; });)JS"));
    EXPECT_EQ(waitForValue(page, QStringLiteral("window.__flood")), 501);
    EXPECT_TRUE(coordinator->bridge().isDirty);
}

// A request too large to be run is answered with a failure naming the limit,
// so the page's promise settles: refused by the page's bridge when its text
// has more characters than the limit, by its server and then the application
// when only its UTF-8 is larger.
TEST_F(WebBridge, ARequestOverTheLimitIsAnswered) {
    OrraV4WebHostView& page = open();
    const auto file = std::filesystem::path(folder.path().toStdString()) / "large.txt";
    run(page, QStringLiteral("window.__refused = null; window.__TAURI__.core.invoke('export_text_file', "
                             "{ path: %1, contents: 'x'.repeat(70 * 1024 * 1024) }).then(function () { "
                             "window.__refused = 'written'; }, function (e) { window.__refused = e.message; });")
                  .arg(QString::fromStdString(json(file.string()).dump())));
    EXPECT_EQ(waitForValue(page, QStringLiteral("window.__refused")), "Request is larger than 64 MB.");
    EXPECT_FALSE(std::filesystem::exists(file));
    // Announced as it was called, it is withdrawn: no save is left counted.
    EXPECT_TRUE(waitUntil([&] { return coordinator->savesUnderWay() == 0 && page.pendingRequests().total == 0; }));
    // Within the limit in characters but not in bytes: the page's server
    // refuses the upload, and the application the request, in the same words.
    run(page, QStringLiteral("window.__refused = null; window.__TAURI__.core.invoke('export_text_file', "
                             "{ path: %1, contents: '\u00e9'.repeat(40 * 1024 * 1024) }).then(function () { "
                             "window.__refused = 'written'; }, function (e) { window.__refused = e.message; });")
                  .arg(QString::fromStdString(json(file.string()).dump())));
    EXPECT_EQ(waitForValue(page, QStringLiteral("window.__refused")), "Request is larger than 64 MB.");
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(waitUntil([&] { return coordinator->savesUnderWay() == 0 && page.pendingRequests().total == 0; }));
    // The bridge goes on answering.
    EXPECT_EQ(invoke(page, "set_dirty", {{"dirty", true}}), (json{{"ok", true}, {"value", nullptr}}));
}

// A write the page calls but cannot build the text of (a value JSON cannot
// hold, a part that throws as it is written) fails in the page with its own
// error, and is withdrawn: a quit does not wait for it, nor ask about it.
TEST_F(WebBridge, AWriteWhoseTextCannotBeBuiltIsWithdrawn) {
    OrraV4WebHostView& page = open();
    const auto file = std::filesystem::path(folder.path().toStdString()) / "never.json";
    struct Case {
        const char* label;
        const char* project;
        const char* failure;
    };
    const Case cases[] = {
        {"a value JSON cannot hold", "{ count: 1n }", "BigInt"},
        {"a part that throws", "{ toJSON: function () { throw new Error('no project yet'); } }", "no project yet"},
        {"a circular project", "(function () { var p = {}; p.self = p; return p; })()", "circular"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        run(page, QStringLiteral("window.__failed = null; window.__TAURI__.core.invoke('project_save', { path: %1, project: %2 })"
                                 ".then(function () { window.__failed = 'saved'; }, function (e) { window.__failed = e.message; });")
                      .arg(QString::fromStdString(json(file.string()).dump()), QString::fromUtf8(c.project)));
        const json failed = waitForValue(page, QStringLiteral("window.__failed"));
        ASSERT_TRUE(failed.is_string());
        EXPECT_NE(failed.get<std::string>().find(c.failure), std::string::npos) << failed.dump();
        EXPECT_TRUE(waitUntil([&] { return coordinator->savesUnderWay() == 0 && page.pendingRequests().total == 0; }));
    }
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(invoke(page, "set_dirty", {{"dirty", true}}), (json{{"ok", true}, {"value", nullptr}}));
}

TEST_F(WebBridge, LargeAnswersArriveWhole) {
    OrraV4WebHostView& page = open();
    const auto file = std::filesystem::path(folder.path().toStdString()) / "large.csv";
    // It starts with a byte-order mark, which is part of the text as the
    // channel delivers any smaller one.
    std::string text = "\xEF\xBB\xBF";
    for (int row = 0; text.size() < 8'000'000; ++row) text += std::to_string(row) + ",\"é\u2028\",x\r\n";
    vantrel::Files::writeAtomically(file, text);
    // The page's own replacement of fetch does not stand in the way.
    run(page, QStringLiteral("window.fetch = function () { return Promise.reject(new Error('the page said no')); };"));
    run(page, QStringLiteral("window.__large = null; window.__TAURI__.core.invoke('read_text_file', { path: %1 })"
                             ".then(function (v) { window.__large = [v.length, v.charCodeAt(0), v.slice(-20)]; },"
                             " function (e) { window.__large = e.message; });")
                  .arg(QString::fromStdString(json(file.string()).dump())));
    // (QString::fromStdString drops a leading byte-order mark itself.)
    const json expected = {QString::fromStdString(text.substr(3)).size() + 1, 0xFEFF,
                           QString::fromStdString(text).right(20).toStdString()};
    EXPECT_EQ(waitForValue(page, QStringLiteral("window.__large")), expected);

    // A large object or array arrives as the value, not its text; the
    // server keeps no copy once the page has it.
    json rows = json::array();
    for (int row = 0; rows.size() < 40'000; ++row) rows.push_back({{"id", row}, {"name", "caf\u00e9 \u2028 \"" + std::to_string(row)}});
    const auto project = std::filesystem::path(folder.path().toStdString()) / "project.json";
    vantrel::Files::writeAtomically(project, rows.dump());
    ASSERT_GT(rows.dump().size(), BridgeProtocol::fetchedAnswerBytes);
    run(page, QStringLiteral("window.__rows = null; window.__TAURI__.core.invoke('project_open', { path: %1 })"
                             ".then(function (v) { window.__rows = [Array.isArray(v), v.length, v[39999]]; },"
                             " function (e) { window.__rows = e.message; });")
                  .arg(QString::fromStdString(json(project.string()).dump())));
    EXPECT_EQ(waitForValue(page, QStringLiteral("window.__rows")), json::array({true, 40'000, rows[39'999]}));
    EXPECT_TRUE(waitUntil([] {
        for (const auto& entry : std::filesystem::directory_iterator(BridgeTempFolder::path()))
            if (entry.path().filename().string().starts_with("answer-")) return false;
        return true;
    }));
}

// A large request is read, and a large answer serialised, on the bridge's
// file worker: while it is held the window goes on answering the page, and
// the requests still run in the order posted (a later small save of the same
// file is never overtaken by a large one, nor a small command run before it).
TEST_F(WebBridge, LargeRequestsAndAnswersWaitOnTheFileWorkerNotTheWindow) {
    OrraV4WebHostView& page = open();
    const auto file = std::filesystem::path(folder.path().toStdString()) / "project.json";
    const QString path = QString::fromStdString(json(file.string()).dump());
    {
        orra::testing::FileWorkerGate gate;
        run(page, QStringLiteral("window.__done = [];"
                                 "var rows = []; for (var i = 0; i < 30000; i++) rows.push({ id: i, answer: 'The night shift ' + i });"
                                 "var note = function (name) { return function () { window.__done.push(name); }; };"
                                 "window.__TAURI__.core.invoke('project_save', { path: %1, project: { rows: rows } }).then(note('large'));"
                                 "window.__TAURI__.core.invoke('project_save', { path: %1, project: { title: 'second' } }).then(note('small'));"
                                 "window.__TAURI__.core.invoke('set_dirty', { dirty: true }).then(note('dirty'));")
                      .arg(path));
        // The page's scripts still run: the window's thread is free.
        EXPECT_EQ(run(page, QStringLiteral("window.__done.length")).toInt(), 0);
        EXPECT_FALSE(coordinator->bridge().isDirty);
        EXPECT_FALSE(std::filesystem::exists(file));
    }
    EXPECT_EQ(waitForValue(page, QStringLiteral("window.__done.length === 3 ? window.__done.slice().sort() : null")),
              json::array({"dirty", "large", "small"}));
    EXPECT_EQ(vantrel::Files::readAll(file), R"({"title":"second"})");

    // A large answer: the project is read on the worker and its answer's text
    // made there too, behind a second hold.
    json rows = json::array();
    for (int row = 0; rows.size() < 40'000; ++row) rows.push_back({{"id", row}, {"name", "Participant " + std::to_string(row)}});
    vantrel::Files::writeAtomically(file, rows.dump());
    auto first = std::make_unique<orra::testing::FileWorkerGate>();
    run(page, QStringLiteral("window.__opened = null; window.__TAURI__.core.invoke('project_open', { path: %1 })"
                             ".then(function (v) { window.__opened = v.length; }, function (e) { window.__opened = e.message; });"
                             "window.__TAURI__.core.invoke('set_dirty', { dirty: false });")
                  .arg(path));
    // Handled in order: once the flag is down, the open waits on the worker.
    ASSERT_TRUE(waitUntil([&] { return !coordinator->bridge().isDirty; }));
    bool openAnswered = false; // the open's answer has left the router: its step runs before this one's
    BridgeFileWork::queue([&openAnswered]() -> std::function<void()> { return [&openAnswered] { openAnswered = true; }; });
    {
        orra::testing::FileWorkerGate second;
        first->open();
        ASSERT_TRUE(waitUntil([&] { return openAnswered; }));
        EXPECT_TRUE(waitForValue(page, QStringLiteral("window.__opened"), 500).is_discarded());
    }
    EXPECT_EQ(waitForValue(page, QStringLiteral("window.__opened")), 40'000);
}

// A large request's text goes to the page's own server and the channel
// carries its handle: the text waits there while the request reader is held
// (it is taken from there as the reader reads its handle), and
// what reaches the disk is what the page sent (a lone surrogate as U+FFFD, as
// on the channel); nothing of it is left behind, and a small request sent
// after it still runs after it.
TEST_F(WebBridge, LargeRequestsTravelByThePagesServer) {
    OrraV4WebHostView& page = open();
    const auto file = std::filesystem::path(folder.path().toStdString()) / "export.csv";
    // The request files this test's page leaves: the folder is the process's,
    // and an upload an earlier test's page abandoned may still lie there.
    const auto requestFiles = [] {
        std::set<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(BridgeTempFolder::path()))
            if (entry.path().filename().string().starts_with("request-") && entry.path().extension() == ".txt")
                files.insert(entry.path());
        return files;
    };
    const std::set<std::filesystem::path> before = requestFiles();
    const auto leftRequests = [&] {
        return static_cast<int>(std::ranges::count_if(requestFiles(), [&](const auto& file) { return !before.contains(file); }));
    };
    // The page's rows, counted in its characters (é is one, two bytes here).
    std::string expected;
    for (std::size_t row = 0, characters = 0; characters < 3 * BridgeProtocol::uploadedRequestCharacters; ++row) {
        const std::string line = std::to_string(row) + ",\"caf\xC3\xA9\"\r\n";
        expected += line;
        characters += line.size() - 1;
    }
    {
        orra::testing::FileWorkerGate gate(orra::testing::FileWorkerGate::Worker::requests);
        run(page, QStringLiteral("window.__done = []; var rows = '';"
                                 "for (var i = 0; rows.length < %2; i++) rows += i + ',\"caf\\u00e9\"\\r\\n';"
                                 "var note = function (name) { return function () { window.__done.push(name); }; };"
                                 "window.__TAURI__.core.invoke('export_text_file', { path: %1, contents: rows + '\\ud83d' })"
                                 ".then(note('large'), function (e) { window.__done.push(e.message); });"
                                 "window.__TAURI__.core.invoke('export_text_file', { path: %1 + '.small', contents: 'small' })"
                                 ".then(note('small'));")
                      .arg(QString::fromStdString(json(file.string()).dump()))
                      .arg(3 * BridgeProtocol::uploadedRequestCharacters));
        ASSERT_TRUE(waitUntil([&] { return leftRequests() == 1; }));
        EXPECT_FALSE(std::filesystem::exists(file));
    }
    EXPECT_EQ(waitForValue(page, QStringLiteral("window.__done.length === 2 ? window.__done : null")),
              json::array({"large", "small"}));
    EXPECT_TRUE(vantrel::Files::readAll(file) == expected + "\xEF\xBF\xBD"); // (no diff of 3 MB)
    EXPECT_EQ(leftRequests(), 0);
    // A request's text is taken from the page's own documents only, posted.
    run(page, QStringLiteral("window.__got = null; fetch('/__orra_desktop_request/0123456789abcdef0123456789abcdef')"
                             ".then(function (r) { window.__got = r.status; });"));
    EXPECT_EQ(waitForValue(page, QStringLiteral("window.__got")), 403);
    EXPECT_EQ(leftRequests(), 0);
}

// A request whose text is still on its way to the page's server when its
// document goes (pagehide: the upload would not outlive it) is sent over the
// channel instead, and so is every request posted from then on: both run
// while the server still holds the upload, in the order posted.
TEST_F(WebBridge, AnUploadUnderWayAsItsDocumentGoesTakesTheChannel) {
    OrraV4WebHostView& page = open();
    const auto file = std::filesystem::path(folder.path().toStdString()) / "export.txt";
    const std::string large(3 * BridgeProtocol::uploadedRequestCharacters, 'x');
    {
        HeldServer server(*coordinator->phpRuntime());
        run(page, QStringLiteral("window.__done = []; window.__TAURI__.core.invoke('export_text_file', { path: %1, "
                                 "contents: 'x'.repeat(%2) }).then(function () { window.__done.push('large'); });")
                      .arg(QString::fromStdString(json(file.string()).dump()))
                      .arg(large.size()));
        ASSERT_TRUE(waitUntil([&] { return page.pendingRequests().total == 1; }));
        run(page, QStringLiteral("window.dispatchEvent(new PageTransitionEvent('pagehide', { persisted: false }));"
                                 "window.__TAURI__.core.invoke('export_text_file', { path: %1 + '.after', contents: "
                                 "'y'.repeat(%2) }).then(function () { window.__done.push('after'); });")
                      .arg(QString::fromStdString(json(file.string()).dump()))
                      .arg(large.size()));
        EXPECT_EQ(waitForValue(page, QStringLiteral("window.__done.length === 2 ? window.__done : null")),
                  json::array({"large", "after"}));
        EXPECT_TRUE(vantrel::Files::readAll(file) == large);
        EXPECT_EQ(std::filesystem::file_size(file.string() + ".after"), large.size());
    }
}

TEST_F(WebBridge, PrintingAndPDFExportGiveThePage) {
    OrraV4WebHostView& page = open();
    const QString folderPath = folder.path();
    const auto textOf = [](const std::string& pdf) {
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {QString::fromStdString(pdf), QStringLiteral("-")});
        EXPECT_TRUE(text.waitForFinished(kWaitMilliseconds));
        return text.readAllStandardOutput();
    };
    // The print panel cancelled: a cancel, not a failure.
    EXPECT_EQ(invoke(page, "print_window", json::object()), (json{{"ok", true}, {"value", nullptr}}));
    // "Print to File (PDF)": the page's text, which can be searched and copied;
    // an older file is replaced whole.
    const std::string printed = (folderPath + QStringLiteral("/printed.pdf")).toStdString();
    vantrel::Files::writeAtomically(printed, "older");
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(printed));
    choosePrinter = [&](QWidget*) { return &printer; };
    EXPECT_EQ(invoke(page, "print_window", json::object()), (json{{"ok", true}, {"value", nullptr}}));
    EXPECT_EQ(vantrel::Files::readAll(printed).substr(0, 5), "%PDF-");
    EXPECT_TRUE(textOf(printed).contains("start"));
    // A file name with a line break is refused with a sentence on this road too.
    printer.setOutputFileName(folderPath + QStringLiteral("/printed\nsecond line.pdf"));
    EXPECT_EQ(invoke(page, "print_window", json::object()),
              (json{{"ok", false},
                    {"message", "Sidecar failed: The file name cannot hold a line break or another control character. "
                                "Choose another name."}}));
    EXPECT_FALSE(std::filesystem::exists(folderPath.toStdString() + "/printed\nsecond line.pdf"));

    // The PDF export: text that pdftotext reads.
    const std::string pdf = (folderPath + QStringLiteral("/export.pdf")).toStdString();
    EXPECT_EQ(invoke(page, "export_pdf_native", {{"path", pdf}}), (json{{"ok", true}, {"value", nullptr}}));
    EXPECT_TRUE(textOf(pdf).contains("start"));
    EXPECT_EQ(invoke(page, "export_pdf_native", {{"path", folderPath.toStdString() + "/export\nsecond line.pdf"}}),
              (json{{"ok", false},
                    {"message", "The file name cannot hold a line break or another control character. Choose another name."}}));

    // Sharing: the menu at the view's corner; "Open" only for report types.
    for (const auto& [name, canOpen] : {std::pair{"Q3 results/final?.doc", true}, std::pair{"run.sh", false}}) {
        EXPECT_EQ(invoke(page, "share_report", {{"contents", "x"}, {"filename", name}}), (json{{"ok", true}, {"value", nullptr}}));
        QMenu* menu = page.findChildren<QMenu*>().last();
        QStringList titles;
        for (QAction* action : menu->actions()) titles << action->text();
        QStringList expected{QStringLiteral("Show in Folder"), QStringLiteral("Copy Path")};
        if (canOpen) expected.prepend(QStringLiteral("Open"));
        EXPECT_EQ(titles, expected) << name;
        if (canOpen) {
            menu->actions().first()->trigger();
            ASSERT_FALSE(opened.empty());
            EXPECT_EQ(opened.back().fileName(), QStringLiteral("Q3-results-final-.doc"));
        }
        menu->close();
    }
}

} // namespace web_bridge_tests
