// Every write the page asks for, at every step of its way, at every end of
// the browser-hosted workspace: the window closed, Ctrl+Q, SIGTERM, the
// page's renderer ending and the page's server ending. The writing commands
// come from the router's own table, the steps follow a request from the
// page's call to its write, and sizes lie about the channel's limit and at a
// study's project. Each row ends with the file on disk and the page's answer
// compared with what the end said: the write landed (and the page was
// answered where it could still hear), or the quit asked and its answer let
// it go, or the window said it did not arrive. Never lost without a word,
// never said lost when it landed.

#include "WebShellTestSupport.hpp"

#include "OrraStudio/app/OrraStudioMenus.hpp"
#include "OrraStudio/app/desktop/OrraQuitSignals.hpp"
#include "OrraStudio/bridge/BridgeProtocol.hpp"
#include "OrraStudio/tests/ScriptedAlerts.hpp"

#include <QSignalSpy>

#include <array>
#include <csignal>
#include <random>

namespace web_save_ends_tests {

using namespace orra;
using namespace orra::webtest;
using nlohmann::json;

// Where the write is when the end comes, in the order a request goes.
enum class Step {
    called,     // the page has called the command, and the end comes at once
    building,   // its text being built (a large project's takes the page a second)
    uploading,  // its text on its way to the page's server (held)
    reading,    // its text being read (the request reader held)
    queued,     // read, waiting behind an earlier request whose text is on its way
    writing,    // handed to the router, its write waiting on the file worker (held)
    atPagehide, // called by the page's pagehide handler as the quit closes it
};
constexpr std::array kSteps{Step::called,  Step::building, Step::uploading, Step::reading,
                            Step::queued,  Step::writing,  Step::atPagehide};
const char* nameOf(Step step) {
    switch (step) {
    case Step::called: return "called";
    case Step::building: return "building";
    case Step::uploading: return "uploading";
    case Step::reading: return "reading";
    case Step::queued: return "queued";
    case Step::writing: return "writing";
    case Step::atPagehide: return "atPagehide";
    }
    return "?";
}

enum class End { windowClosed, ctrlQ, sigterm, rendererEnds, serverEnds };
constexpr std::array kEnds{End::windowClosed, End::ctrlQ, End::sigterm, End::rendererEnds, End::serverEnds};
const char* nameOf(End end) {
    switch (end) {
    case End::windowClosed: return "windowClosed";
    case End::ctrlQ: return "ctrlQ";
    case End::sigterm: return "sigterm";
    case End::rendererEnds: return "rendererEnds";
    case End::serverEnds: return "serverEnds";
    }
    return "?";
}
bool isQuit(End end) { return end == End::windowClosed || end == End::ctrlQ || end == End::sigterm; }

// The size of the text the page builds: either side of the channel's limit,
// and a study's project (a 20,000-row study is about 15 MB).
struct Size {
    const char* name;
    std::size_t characters;
};
const std::array kSizes{
    Size{"63 KB", BridgeProtocol::uploadedRequestCharacters - 1024},
    Size{"66 KB", BridgeProtocol::uploadedRequestCharacters + 2048},
    Size{"14 MB", std::size_t{14} << 20},
    Size{"40 MB", std::size_t{40} << 20},
};

// The page's write: its arguments for each writing command, a marker in what
// reaches the file, `size` characters of padding, its text `build`
// milliseconds in the making (or, for 'held', until the page's server
// answers a question of its own, so a held server holds the build); its id
// "the-save".
const QString kWriteScript = QStringLiteral(R"JS(
window.__write = function (command, path, size, build) {
  var pad = 'x'.repeat(size), args;
  if (command === 'project_save') args = { path: path, project: { work: 'new-marker', pad: pad } };
  else if (command === 'export_text_file') args = { path: path, contents: 'new-marker ' + pad };
  else if (command === 'export_binary_file') args = { path: path, data: btoa('new-marker!!') + 'eHh4'.repeat(Math.ceil(size / 4)) };
  else if (command === 'write_field_lab_package')
    args = { path: path, manifestJson: JSON.stringify({ format: 'vantrel.vorrafield', version: 2, work: 'new-marker' }), artifacts: [], pad: pad };
  else args = { path: path, pad: pad };
  var built = function () {
    if (build === 'held') {
      var question = new XMLHttpRequest();
      question.open('GET', '/api/status.json', false);
      try { question.send(); } catch (e) {}
    } else {
      for (var until = Date.now() + build; Date.now() < until;) {}
    }
    return args;
  };
  var sent = build ? { toJSON: built } : args;
  var own = crypto.randomUUID;
  crypto.randomUUID = function () { return 'the-save'; };
  try {
    window.__TAURI__.core.invoke(command, sent).then(function () { window.__written = 'ok'; }, function (e) { window.__written = e.message; });
  } finally { crypto.randomUUID = own; }
  return true;
};
)JS");

struct Row {
    Step step;
    End end;
    std::string command;
    Size size;
    ChoiceAnswer toSaveUnderWay; // the quit's question about a save under way
};
void PrintTo(const Row& row, std::ostream* out) {
    *out << row.command << " " << nameOf(row.step) << " at " << nameOf(row.end) << ", " << row.size.name;
}

std::vector<std::string> writingCommands() {
    std::vector<std::string> commands;
    for (const std::string_view command : OrraDesktopBridgeRouter::commandNames())
        if (OrraDesktopBridgeRouter::writesUserFile(command)) commands.emplace_back(command);
    return commands;
}

// Every step at every end, each with a command, a size about the channel's
// limit and the answer to the quit's question picked by a seeded choice, and
// a study's project at a step of each end that carries a text whole (14 MB;
// 40 MB at two of the ends as well) (the whole product, five commands × seven steps × five ends ×
// four sizes, would take the test stage most of an hour); every command
// comes up at several steps and ends. A request waiting its turn behind
// another's text is one the channel carries: a larger one would itself be
// on its way.
std::vector<Row> rowsAt(End end) {
    std::mt19937 pick(20260126u + static_cast<unsigned>(end));
    const std::vector<std::string> commands = writingCommands();
    std::vector<Row> rows;
    for (const Step step : kSteps) {
        Row row{step, end, commands[pick() % commands.size()], kSizes[pick() % 2],
                pick() % 3 == 0 ? ChoiceAnswer::second : ChoiceAnswer::first};
        if (step == Step::uploading) row.size = kSizes[1];
        if (step == Step::queued) row.size = kSizes[0];
        rows.push_back(row);
    }
    const auto at = [&](Step step) -> Row& { return rows[static_cast<std::size_t>(step)]; };
    const std::array wholeTexts{Step::called, Step::reading, Step::writing, Step::atPagehide};
    at(wholeTexts[static_cast<std::size_t>(end) % wholeTexts.size()]).size = kSizes[2];
    if (end == End::ctrlQ || end == End::rendererEnds)
        at(wholeTexts[(static_cast<std::size_t>(end) + 1) % wholeTexts.size()]).size = kSizes[3];
    return rows;
}

// The answers: the row's to a save under way, Wait to a close that takes
// long, Quit once the close has said what it dropped.
class EndAlerts : public orra::testing::ScriptedAlerts {
public:
    ChoiceAnswer toSaveUnderWay = ChoiceAnswer::first;
    ChoiceAnswer choose(const ChoiceRequest& request) override {
        choiceRequests.push_back(request);
        return request.question == WindowQuestion::copyUnderWay ? toSaveUnderWay : ChoiceAnswer::cancel;
    }
    bool confirm(const ConfirmationRequest& request) override {
        requests.push_back(request);
        return request.question == WindowQuestion::changesLostAfterClosing;
    }
};

class SaveAtEveryEnd : public WebAppTest, public ::testing::WithParamInterface<End> {
protected:
    std::shared_ptr<EndAlerts> endAlerts = std::make_shared<EndAlerts>();
    void SetUp() override {
        WebAppTest::SetUp();
        alerts = endAlerts;
    }

    void runRow(const Row& row) {
        SCOPED_TRACE(::testing::PrintToString(row));
        quits = 0;
        endAlerts->toSaveUnderWay = row.toSaveUnderWay;
        endAlerts->choiceRequests.clear();
        endAlerts->requests.clear();
        const std::filesystem::path target = root() / (row.command + "-" + nameOf(row.step) + ".out");
        vantrel::Files::writeAtomically(target, "old-file");

        auto app = launchWeb();
        OrraV4WebHostView& page = shownPage(*app);
        OrraV6ShellCoordinator& shell = *app->shellCoordinator();
        QObject* transport = nullptr;
        for (QObject* child : page.children())
            if (QByteArray(child->metaObject()->className()) == "orra::OrraBridgeTransport") transport = child;
        ASSERT_NE(transport, nullptr);
        QSignalSpy answers(transport, SIGNAL(answer(QString)));
        run(page, kWriteScript);
        const QString write = QStringLiteral("window.__write(%1, %2, %3, %4);")
                                  .arg(QString::fromStdString(json(row.command).dump()),
                                       QString::fromStdString(json(target.string()).dump()))
                                  .arg(row.size.characters);
        const auto counted = [&] { return waitUntil([&] { return shell.savesUnderWay() == 1; }); };

        std::optional<HeldServer> server;
        std::optional<HeldWorker> worker;
        std::optional<OrraQuitSignals> onSignal;
        const auto release = [&] {
            if (server) server->release();
            if (worker) worker->release();
        };
        const auto quit = [&] {
            if (row.end == End::windowClosed) {
                app->window().close();
            } else if (row.end == End::sigterm) {
                // As in the running program, where the signal's quit closes the window.
                onSignal.emplace([&app] { app->window().close(); });
                ::raise(SIGTERM);
            } else { // Ctrl+Q's item; the page's ends come during the close it begins
                app->window().menus().action(QStringLiteral("File"), QStringLiteral("Quit Orra Studio"))->trigger();
            }
        };
        const auto quitEnded = [&] { return quits == 1 || !app->window().isVisible(); };

        // The write, held at its step.
        switch (row.step) {
        case Step::called: run(page, write.arg(0)); break;
        case Step::building:
            // Counted from its call: its text is not built yet.
            server.emplace(*shell.phpRuntime());
            page.page()->runJavaScript(write.arg(QStringLiteral("'held'")));
            ASSERT_TRUE(counted());
            EXPECT_EQ(page.pendingRequests().total, 1);
            break;
        case Step::uploading:
            server.emplace(*shell.phpRuntime());
            run(page, write.arg(0));
            ASSERT_TRUE(counted());
            break;
        case Step::reading:
            // Its announcement and its text (or its upload's handle) both in.
            worker.emplace(&BridgeFileWork::queueRead);
            run(page, write.arg(0));
            ASSERT_TRUE(waitUntil([&] { return page.pendingRequests().total == 2; }));
            break;
        case Step::queued:
            server.emplace(*shell.phpRuntime());
            run(page, QStringLiteral("window.__TAURI__.core.invoke('set_dirty', { dirty: false, pad: 'x'.repeat(100000) });"));
            run(page, write.arg(0));
            ASSERT_TRUE(counted());
            break;
        case Step::writing:
            worker.emplace(&BridgeFileWork::queue);
            run(page, write.arg(0));
            ASSERT_TRUE(waitUntil([&] { return shell.bridge().savesUnderWay() == 1; }));
            break;
        case Step::atPagehide:
            run(page, QStringLiteral("window.addEventListener('pagehide', function () { window.__write(%1, %2, %3, 1500); });")
                          .arg(QString::fromStdString(json(row.command).dump()),
                               QString::fromStdString(json(target.string()).dump()))
                          .arg(row.size.characters));
            // Only a quit closes the page: the other ends come during its close.
            quit();
            if (!isQuit(row.end)) ASSERT_TRUE(counted());
            break;
        }

        // The end.
        bool letGo = false;
        if (isQuit(row.end)) {
            if (row.step != Step::atPagehide) quit();
            letGo = !endAlerts->choiceRequests.empty() && row.toSaveUnderWay == ChoiceAnswer::second;
            // Let go, the program ends before anything held moves on.
            if (!letGo) release();
            ASSERT_TRUE(waitUntil(quitEnded));
        } else if (row.end == End::rendererEnds) {
            ASSERT_GT(page.page()->renderProcessPid(), 0);
            ::kill(static_cast<pid_t>(page.page()->renderProcessPid()), SIGKILL);
            release();
            ASSERT_TRUE(waitUntil([&] {
                return row.step == Step::atPagehide ? quitEnded() : shell.pageNotice().has_value();
            }));
        } else {
            ::kill(static_cast<pid_t>(shell.phpRuntime()->processId()), SIGKILL);
            if (server) server->end();
            release();
            ASSERT_TRUE(waitUntil([&] { return shell.startupError().has_value(); }));
            ASSERT_TRUE(waitUntil([&] { return row.step == Step::atPagehide ? quitEnded() : shell.savesUnderWay() == 0; }));
        }
        // Let go, the program ends at once; else what the end waits for has landed.
        if (!letGo) {
            ASSERT_TRUE(waitUntil([&] { return shell.savesUnderWay() == 0; }));
            EXPECT_TRUE(bridgeWorkDone());
        }
        const std::optional<QString> notice = shell.pageNotice();
        const std::optional<QString> failure = shell.startupError();
        // The program's end: the window goes with what it had not run, and
        // the bridge's jobs are stopped.
        if (server) server->end();
        app.reset();
        BridgeFileWork::stopAll();
        release();
        EXPECT_TRUE(bridgeWorkDone());

        // The file on disk.
        const std::string bytes = vantrel::Files::readAll(target);
        const bool landed = bytes != "old-file";
        if (landed) {
            EXPECT_TRUE(bytes.find("new-marker") != std::string::npos || bytes.rfind("%PDF", 0) == 0)
                << "not the page's write: " << bytes.substr(0, 60);
        }
        // What the end said of it.
        const QString dropped = OrraV6ShellCoordinator::droppedSavesSentence(1).trimmed();
        bool said = (notice && notice->contains(dropped)) || (failure && failure->contains(dropped));
        for (const ConfirmationRequest& request : endAlerts->requests)
            if (request.question == WindowQuestion::changesLostAfterClosing) said = true;
        for (const ChoiceRequest& request : endAlerts->choiceRequests)
            EXPECT_EQ(request.question, WindowQuestion::copyUnderWay) << request.message;
        if (letGo) {
            // Stopped by the program's end where it was held; one that ran on
            // may have been written whole in the moment before the end.
            if (row.step != Step::called && row.step != Step::building) EXPECT_FALSE(landed);
            EXPECT_FALSE(said);
        } else {
            EXPECT_NE(landed, said) << "landed: " << landed << ", said lost: " << said;
        }

        // What must land: a write whose text is here, one the quit waited
        // for, and one the page still sends as its server goes.
        const bool textHere = row.step == Step::reading || row.step == Step::queued || row.step == Step::writing;
        if (!letGo && (textHere || isQuit(row.end) || row.end == End::serverEnds)) {
            EXPECT_TRUE(landed);
        }
        // What cannot: the page's renderer killed while it built the text.
        // (An upload under way may have left it whole: taken from the server.)
        if (row.end == End::rendererEnds && (row.step == Step::building || row.step == Step::atPagehide)) {
            EXPECT_FALSE(landed);
        }

        // The page's answer, where it could still hear it: before its close,
        // or hidden as its server went.
        std::optional<json> answer;
        for (const QList<QVariant>& message : answers) {
            const json parsed = json::parse(message.at(0).toString().toStdString(), nullptr, false);
            if (parsed.is_object() && parsed.value("id", "") == "the-save") answer = parsed;
        }
        const bool heard =
            (isQuit(row.end) && row.step != Step::atPagehide && !endAlerts->choiceRequests.empty() && !letGo) ||
            row.end == End::serverEnds;
        if (landed && heard) {
            ASSERT_TRUE(answer.has_value()) << "the page was not answered";
            EXPECT_EQ(answer->value("ok", false), true) << answer->dump().substr(0, 300);
        }
        if (!landed && answer) EXPECT_NE(answer->value("ok", false), true) << "the page was told it was written";
    }
};

TEST_P(SaveAtEveryEnd, LandsOrIsAskedOrSaid) {
    for (const Row& row : rowsAt(GetParam())) runRow(row);
}

INSTANTIATE_TEST_SUITE_P(Web, SaveAtEveryEnd, ::testing::ValuesIn(kEnds),
                         [](const ::testing::TestParamInfo<End>& info) { return std::string(nameOf(info.param)); });

} // namespace web_save_ends_tests
