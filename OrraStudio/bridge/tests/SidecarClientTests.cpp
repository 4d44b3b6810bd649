#include "BridgeTestSupport.hpp"
#include "FakeSidecars.hpp"
#include "PageRequest.hpp"

#include "OrraStudio/bridge/OrraDesktopBridgeRouter.hpp"
#include "OrraStudio/bridge/OrraPellixSidecar.hpp"
#include "OrraStudio/bridge/OrraPythonEngineSidecar.hpp"
#include "OrraStudio/bridge/core/OrraV6ShellError.hpp"
#include "OrraStudio/tests/AnotherAccount.hpp"
#include "VantrelCore/tests/ScopedEnvironment.hpp"
#include "testing/ProcessState.hpp"
#include "testing/Waiting.hpp"

#include <gtest/gtest.h>

#include <QTimer>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <set>
#include <thread>

namespace sidecar_client_tests {

using namespace orra;
using orra::testing::BridgeTest;
using orra::testing::kFakeSidecarLoop;
using nlohmann::json;
namespace fs = std::filesystem;

class SidecarClients : public BridgeTest {
protected:
    void SetUp() override {
        BridgeTest::SetUp();
        ::setenv("FAKE_SIDECAR_STARTS", (root / "starts.txt").c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("FAKE_SIDECAR_STARTS");
        BridgeTest::TearDown();
    }
    void installPellix() { pythonScript(resources / "apple" / "pellix", kFakeSidecarLoop + "serve()\n"); }
    // The engine package behind the resources' interpreter; `beforeServing` runs first.
    void installEngine(const std::string& beforeServing = "reply({'engine': 'ready'})\n") {
        fs::create_directories(resources / "python" / "bin");
        fs::create_symlink("/usr/bin/python3", resources / "python" / "bin" / "python3");
        const fs::path package = resources / "python" / "lib" / "python3.12" / "site-packages" / "orra_engine";
        write(package / "__init__.py", "");
        write(package / "ipc.py", "import json, os, sys, time\n" + kFakeSidecarLoop + beforeServing + "serve()\n");
    }
    std::vector<std::string> starts() const {
        std::ifstream in(root / "starts.txt");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // A ping after pellix was killed. The killed process may still count as
    // running for a moment; that exchange then fails and the next call
    // starts a new process.
    static std::optional<json> pingAfterKill(OrraPellixSidecar& pellix) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            try {
                return pellix.call("ping", json::object());
            } catch (const OrraV6ShellError&) {
            }
        }
        return std::nullopt;
    }
    // Kills the process and waits until it has ended: its pipes are closed then.
    static void killAndWaitForTheEnd(int pid) {
        ASSERT_GT(pid, 0);
        ::kill(pid, SIGKILL);
        ASSERT_TRUE(orra::testing::waitUntil([&] { return orra::testing::processEnded(pid); }));
    }
    template <typename Call>
    static std::string failure(Call call) {
        try {
            call();
        } catch (const std::exception& error) {
            return error.what();
        }
        return "no error";
    }
};

TEST_F(SidecarClients, PellixStartsOnFirstCallAndAgainAfterItDied) {
    installPellix();
    OrraPellixSidecar pellix;
    EXPECT_EQ(pellix.processID(), -1);
    EXPECT_EQ(pellix.call("ping", json::object())->at("id"), 1);
    const int first = pellix.processID();
    EXPECT_EQ(pellix.call("ping", json::object())->at("id"), 2);
    ::kill(first, SIGKILL);
    const std::optional<json> reply = pingAfterKill(pellix);
    ASSERT_TRUE(reply);
    EXPECT_NE(reply->at("pid"), first);
    EXPECT_GE(reply->at("id"), 3); // ids keep counting
    EXPECT_EQ(starts().size(), 2u);
}

TEST_F(SidecarClients, PellixRepliesAndTheirFailures) {
    installPellix();
    OrraPellixSidecar pellix;
    EXPECT_EQ(pellix.call("noresult", json::object()), std::nullopt);
    EXPECT_EQ(pellix.call("echo", {{"path", "a.wav"}}), json({{"path", "a.wav"}}));
    struct Case {
        const char* op;
        const char* expected;
    };
    const std::vector<Case> cases{
        {"fail", "Sidecar failed: Pellix error"},
        {"failtext", "Sidecar failed: speech.transcribe needs path"},
        {"nook", "Sidecar failed: Pellix error"},
        {"array", "Sidecar failed: Invalid pellix response"},
        {"notjson", "Sidecar failed: Invalid pellix response"}, // never the JSON parser's words
        {"badutf8", "Sidecar failed: Invalid UTF-8 from pellix"},
        {"die", "Sidecar failed: Pellix closed stdout"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(failure([&] { pellix.call(c.op, json::object()); }), c.expected) << c.op;
        // Every failure leaves the client usable.
        EXPECT_TRUE(pellix.call("ping", json::object())) << c.op;
    }
}

TEST_F(SidecarClients, BytesAfterTheLineAreKeptUntilPellixIsRelaunched) {
    installPellix();
    OrraPellixSidecar pellix;
    EXPECT_EQ(pellix.call("twolines", json::object()), json("first"));
    EXPECT_EQ(pellix.call("ping", json::object()), json("second")); // matched by order
    killAndWaitForTheEnd(pellix.processID());
    // The ping's own reply belonged to the old process and is gone with it.
    const std::optional<json> reply = pingAfterKill(pellix);
    ASSERT_TRUE(reply);
    EXPECT_GE(reply->at("id"), 3); // not the old process's reply to request 2
}

TEST_F(SidecarClients, WritingToAPellixThatClosedItsInputFails) {
    installPellix();
    OrraPellixSidecar pellix;
    pellix.call("closein", json::object());
    EXPECT_EQ(failure([&] { pellix.call("ping", json::object()); }), "Sidecar failed: Pellix closed stdin");
}

TEST_F(SidecarClients, StandardErrorFloodAndLargeRepliesDoNotStall) {
    installPellix();
    OrraPellixSidecar pellix;
    EXPECT_EQ(pellix.call("flood", json::object()), json("after flood"));
    EXPECT_EQ(pellix.call("big", {{"bytes", 3 << 20}})->get<std::string>().size(), std::size_t(3) << 20);
}

TEST_F(SidecarClients, TwoThreadsFindingPellixDeadStartOneProcess) {
    installPellix();
    OrraPellixSidecar pellix;
    pellix.call("ping", json::object());
    killAndWaitForTheEnd(pellix.processID());
    std::set<int> pids;
    std::mutex pidsMutex;
    std::vector<std::thread> callers;
    for (int i = 0; i < 2; ++i) {
        callers.emplace_back([&] {
            const json pid = pellix.call("slow", {{"seconds", 0.2}}).value();
            std::lock_guard guard(pidsMutex);
            pids.insert(pid.get<int>());
        });
    }
    for (auto& caller : callers) caller.join();
    EXPECT_EQ(pids.size(), 1u);
    EXPECT_EQ(starts().size(), 2u);
}

TEST_F(SidecarClients, MissingPellixIsReported) {
    OrraPellixSidecar pellix;
    EXPECT_EQ(failure([&] { pellix.call("ping", json::object()); }), "The pellix helper was not found. The build puts it as \"apple/pellix\" in the resources folder, \"../share/orra-studio\" from the program's folder; build Orra Studio again.");
}

TEST_F(SidecarClients, EngineAnnouncementIsNeverAReply) {
    installEngine();
    OrraPythonEngineSidecar engine;
    EXPECT_EQ(engine.call("ping", json::object())->at("id"), 1);
    // The package folder leads the search path; no bytecode is written beside it.
    const json python = engine.call("python", json::object()).value();
    EXPECT_EQ(python["path"][0], (resources / "python" / "lib" / "python3.12" / "site-packages").string());
    EXPECT_EQ(python["bytecode"], false);
    EXPECT_EQ(failure([&] { engine.call("fail", json::object()); }), "Sidecar failed: Unknown engine error");
    EXPECT_EQ(failure([&] { engine.call("array", json::object()); }), "Sidecar failed: Invalid sidecar response");
    EXPECT_EQ(failure([&] { engine.call("die", json::object()); }), "Sidecar failed: Sidecar closed stdout");
    // Not relaunched.
    EXPECT_EQ(failure([&] { engine.call("ping", json::object()); }), "Sidecar failed: Sidecar closed stdout");
}

TEST_F(SidecarClients, EngineThatExitsBeforeAnnouncingFailsToStart) {
    installEngine("os._exit(0)\n");
    EXPECT_EQ(failure([] { OrraPythonEngineSidecar engine; }), "Sidecar failed: Sidecar closed stdout");
}

// Started from a shared folder (mode 1777) where another account planted an
// "orra_engine" package, the application still runs its own engine: with
// "-m" Python would look in its working folder first.
TEST_F(SidecarClients, AnEnginePlantedInTheWorkingFolderNeverRuns) {
    installEngine();
    std::string made = (fs::temp_directory_path() / "orra-shared-XXXXXX").string();
    ASSERT_NE(::mkdtemp(made.data()), nullptr);
    const fs::path shared = made;
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    const auto plant = [&] {
        fs::create_directories(shared / "orra_engine");
        std::ofstream(shared / "orra_engine" / "__init__.py") << "";
        std::ofstream(shared / "orra_engine" / "ipc.py")
            << "import json, sys\nprint(json.dumps({'engine': 'planted'}), flush=True)\n"
               "for line in sys.stdin:\n"
               "    print(json.dumps({'id': json.loads(line)['id'], 'ok': True, 'result': 'planted'}), flush=True)\n";
        return std::string("planted");
    };
    using orra::testing::AnotherAccount;
    if (AnotherAccount::switches() && AnotherAccount::childMayStartThreads()) {
        ASSERT_EQ(AnotherAccount::run(plant), "planted");
    } else {
        plant(); // what the planted package holds decides the case, not whose it is
    }
    const fs::path before = fs::current_path();
    fs::current_path(shared);
    OrraDesktopBridgeRouter router({});
    std::optional<BridgeOutcome> answered;
    orra::testing::postToRouter(router, "engine_call", R"({"op": "echo", "args": {"k": 1}})", {},
                                [&](BridgeOutcome answer) { answered = std::move(answer); });
    // Answered from its worker.
    ASSERT_TRUE(orra::testing::waitUntil([&] { return answered.has_value(); }));
    const BridgeOutcome outcome = std::move(*answered);
    fs::current_path(before);
    EXPECT_EQ(outcome.value, json::parse(R"({"ok": true, "result": {"k": 1}})")) << outcome.message;
    fs::remove_all(shared);
}

// Python variables that bring code in, named by the user's environment and
// pointing at folders another account writes, never run it in the engine: a
// standard library under PYTHONHOME, a usercustomize.py and a .pth file under
// PYTHONUSERBASE or in the user site of ~/.local. The bundled engine answers.
TEST_F(SidecarClients, PythonVariablesBringNoCodeIntoTheEngine) {
    installEngine();
    const fs::path planted = root / "planted";
    const fs::path marks = root / "marks";
    fs::create_directories(marks);
    // Python code that leaves a mark named `name`.
    const auto marking = [&](const std::string& name) {
        return "open(" + json((marks / name).string()).dump() + ", 'w').close()\n";
    };
    // Under every version's folder, whichever Python the machine has.
    const auto plantUserSite = [&](const fs::path& base, const std::string& name) {
        for (int minor = 8; minor <= 16; ++minor) {
            const fs::path site = base / "lib" / ("python3." + std::to_string(minor)) / "site-packages";
            write(site / "usercustomize.py", marking(name + "-usercustomize"));
            write(site / "planted.pth", "import os; " + marking(name + "-pth"));
        }
    };
    plantUserSite(planted / "userbase", "userbase");
    plantUserSite(planted / "home" / ".local", "home");
    for (int minor = 8; minor <= 16; ++minor) {
        const fs::path library = planted / "pythonhome" / "lib" / ("python3." + std::to_string(minor));
        write(library / "encodings" / "__init__.py", marking("pythonhome-encodings"));
        write(library / "site.py", marking("pythonhome-site"));
    }
    write(planted / "startup.py", marking("startup"));

    struct Case {
        const char* variable;
        fs::path value;
    };
    const std::vector<Case> cases{
        {"PYTHONUSERBASE", planted / "userbase"},
        {"HOME", planted / "home"},
        {"PYTHONHOME", planted / "pythonhome"},
        {"PYTHONSTARTUP", planted / "startup.py"},
    };
    for (const Case& c : cases) {
        vantrel::testing::ScopedEnvironment set(c.variable, c.value.c_str());
        OrraPythonEngineSidecar engine;
        EXPECT_EQ(engine.call("echo", {{"k", 1}}), json({{"k", 1}})) << c.variable;
        EXPECT_EQ(engine.call("python", json::object()).value()["usersite"], false) << c.variable;
    }
    std::vector<std::string> left;
    for (const auto& mark : fs::directory_iterator(marks)) left.push_back(mark.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{});
}

// OpenSSL's and the conversion modules' variables naming another account's
// files bring no code into the engine: the engine starts OpenSSL (hashlib, as the real one's dependencies
// do) and yet no planted provider runs, since it receives none of them. The
// variables the engine keeps reach it as before.
TEST_F(SidecarClients, OpenSSLVariablesBringNoCodeIntoTheEngine) {
    installEngine("import hashlib\nreply({'engine': 'ready'})\n");
    const fs::path workingFolder = resources / "python" / "lib" / "python3.12" / "site-packages";
    const fs::path configuration = plantedOpenSSLConfiguration();
    vantrel::testing::ScopedEnvironment conf("OPENSSL_CONF", configuration.c_str());
    vantrel::testing::ScopedEnvironment modules("OPENSSL_MODULES", configuration.parent_path().c_str());
    vantrel::testing::ScopedEnvironment engines("OPENSSL_ENGINES", configuration.parent_path().c_str());
    // The C library's conversion modules are named the same way.
    vantrel::testing::ScopedEnvironment conversions("GCONV_PATH", configuration.parent_path().c_str());
    vantrel::testing::ScopedEnvironment kept("ORRA_TEST_KEPT", "kept");
    OrraPythonEngineSidecar engine;
    EXPECT_EQ(engine.call("echo", {{"k", 1}}), json({{"k", 1}}));
    const json environment = engine.call("environment", json::object()).value();
    for (const char* withheld : {"OPENSSL_CONF", "OPENSSL_MODULES", "OPENSSL_ENGINES", "GCONV_PATH"})
        EXPECT_FALSE(environment.contains(withheld)) << withheld;
    EXPECT_EQ(environment.value("ORRA_TEST_KEPT", ""), "kept");
    EXPECT_FALSE(fs::exists(workingFolder / "planted-library-ran"));
}

TEST_F(SidecarClients, RouterTriesAFailedEngineStartAgain) {
    OrraDesktopBridgeRouter router({});
    auto run = [&](std::string_view args) {
        std::optional<BridgeOutcome> outcome;
        orra::testing::postToRouter(router, "engine_call", args, {}, [&](BridgeOutcome answer) { outcome = std::move(answer); });
        // Answered from its worker.
        EXPECT_TRUE(orra::testing::waitUntil([&] { return outcome.has_value(); }));
        return outcome.value_or(BridgeOutcome{});
    };
    EXPECT_EQ(run(R"({"op": "ping"})").message, "The Python statistics engine was not found. Put it as \"python\" in the resources folder, \"../share/orra-studio\" from the program's folder.");
    installEngine();
    EXPECT_EQ(run(R"({"op": "echo", "args": {"k": 1, "n": [0, 2.5, null, true]}})").value,
              json::parse(R"({"ok": true, "result": {"k": 1, "n": [0, 2.5, null, true]}})"));
    EXPECT_EQ(run(R"({"op": "noresult", "args": "not an object"})").value, json({{"ok", true}, {"result", nullptr}}));
}

} // namespace sidecar_client_tests

namespace sidecar_client_tests {

// "apple_call" never holds the window: the request returns at once and its
// answer comes from the event loop, which keeps running meanwhile. The
// router's end stops pellix under a reply that would take an hour, nobody
// is answered, and the program's wait for the helpers' work then returns.
TEST_F(SidecarClients, PellixCallsAnswerOffTheWindowAndStopWithTheRouter) {
    installPellix();
    auto router = std::make_unique<OrraDesktopBridgeRouter>(OrraDesktopBridgeRouter::Services{});
    std::vector<BridgeOutcome> answers;
    const auto post = [&](std::string_view args) {
        orra::testing::postToRouter(*router, "apple_call", args, {},
                                    [&](BridgeOutcome answer) { answers.push_back(std::move(answer)); });
    };
    post(R"({"op": "ping"})");
    EXPECT_TRUE(answers.empty()); // answered later, never within the request
    ASSERT_TRUE(orra::testing::waitUntil([&] { return answers.size() == 1; }));
    ASSERT_TRUE(answers[0].ok) << answers[0].message;
    const int pid = answers[0].value["pid"].get<int>();

    post(R"({"op": "slow", "args": {"seconds": 3600}})");
    bool windowRan = false;
    QTimer::singleShot(0, [&] { windowRan = true; });
    ASSERT_TRUE(orra::testing::waitUntil([&] { return windowRan; }));
    EXPECT_EQ(answers.size(), 1u);

    router.reset();
    OrraDesktopBridgeRouter::waitForHelperWork();
    QCoreApplication::processEvents();
    EXPECT_EQ(answers.size(), 1u); // the router's end answers nobody
    EXPECT_NE(::kill(pid, 0), 0);  // pellix ended with it
}

} // namespace sidecar_client_tests
