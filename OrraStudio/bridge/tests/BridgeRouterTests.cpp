/*
 * Drives the desktop bridge router through the RouterTest fixture's helpers (value, rejection,
 * run) and through postToRouter with a completion callback. It checks the command table, the
 * single-use pending-open path, the dirty flag, the argument readers and the pellix pass-through.
 * It also checks malformed input, a router destroyed while a command runs, and helpers held behind
 * a gate file. Several tests replace helper programs under resources with Python scripts, so each
 * expectation rests on what those scripts echo back.
 */
#include "RouterTestSupport.hpp"

#include "OrraStudio/bridge/BridgeArguments.hpp"
#include "OrraStudio/bridge/BridgeFileWork.hpp"
#include "VantrelCore/support/Files.hpp"
#include "testing/HeldSessionBus.hpp"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace bridge_router_tests {

using namespace orra;
using namespace orra::BridgeArguments;
using orra::testing::RouterTest;
using nlohmann::json;
namespace fs = std::filesystem;

// An empty subclass that gives the RouterTest fixture its own name for TEST_F grouping.
class BridgeRouter : public RouterTest {};

// The command table is compared with commandNames() as an ordered vector, so order and count must
// both match. The later tests loop over commandNames() and so reach every entry.
const std::vector<std::string_view> kCommandNames{
    "engine_call", "apple_call", "media_transcribe", "project_save", "project_open", "export_text_file",
    "read_text_file", "export_binary_file", "pick_data_file", "pick_import_files", "pick_save_path", "dialog_open",
    "dialog_save", "set_dirty", "recent_add", "take_pending_open", "survey_start", "survey_poll", "survey_status",
    "survey_logout", "survey_list", "survey_responses", "orra_project_list", "orra_project_dataset",
    "orra_project_create", "orra_project_launch", "ai_status", "ai_save_connection", "ai_clear_connection",
    "ai_generate", "write_field_lab_package", "read_field_package_manifest", "extract_field_artifacts",
    "prepare_artifact", "quick_look", "list_folder_files", "write_temp_csv", "print_window", "export_pdf_native",
    "share_report", "report_preview", "open_report_builder"};

// The exact refusal sentence for any name outside the table; the tests compare whole strings, so
// the wording must match byte for byte.
std::string notImplemented(const std::string& name) {
    return "Desktop bridge command '" + name + "' is not implemented in the v6 shell yet.";
}

TEST_F(BridgeRouter, NamesMatchExactlyAndCaseSensitively) {
    EXPECT_EQ(OrraDesktopBridgeRouter::commandNames(), kCommandNames);
    for (std::string_view name : kCommandNames) {
        std::string changed(name);
        // Uppercases the first letter, for example "engine_call" becomes "Engine_call". This holds
        // only because every name begins with a lowercase ASCII letter.
        changed[0] = static_cast<char>(changed[0] - 'a' + 'A');
        EXPECT_EQ(rejection(changed), notImplemented(changed));
        EXPECT_EQ(rejection(std::string(name) + " "), notImplemented(std::string(name) + " "));
    }
    EXPECT_EQ(rejection(""), notImplemented(""));
}

TEST_F(BridgeRouter, PendingOpenPathIsTakenOnce) {
    // With no pending path, the command answers null.
    EXPECT_EQ(value("take_pending_open"), nullptr);
    router.pendingOpenPath = "/studies/a.vorra";
    router.pendingOpenPath = "/studies/b.vorra"; // the latest replaces an earlier one
    EXPECT_EQ(value("take_pending_open"), "/studies/b.vorra");
    // Taking the path clears it, so a second take is null again.
    EXPECT_EQ(value("take_pending_open"), nullptr);
}

TEST_F(BridgeRouter, DirtyFlagTakesOnlyBooleansAndNumbers) {
    std::vector<bool> told;
    router.onDirtyChanged = [&](bool dirty) { told.push_back(dirty); };
    const std::vector<std::pair<std::string_view, bool>> cases{
        {R"({"dirty": true})", true}, {R"({"dirty": "true"})", false}, {R"({"dirty": 1})", true},
        {R"({"dirty": 0.0})", false}, {R"({})", false},                {R"({"dirty": null})", false},
        {R"({"dirty": 2})", true},    {R"({"dirty": [true]})", false}, {R"({"dirty": 0})", false},
    };
    // Only booleans and numbers count: nonzero numbers (1, 2) are true, and 0 and 0.0 are false. A
    // string "true", an array, null or a missing key all give false.
    for (const auto& [args, expected] : cases) {
        EXPECT_EQ(value("set_dirty", args), nullptr);
        EXPECT_EQ(router.isDirty, expected) << args;
    }
    // Nine entries, one per case, including repeats of false: the callback fires on every
    // set_dirty, not only when the value changes.
    EXPECT_EQ(told, (std::vector<bool>{true, false, true, false, false, false, true, false, false}));
}

TEST(BridgeArgumentReaders, WrongTypesCountAsAbsentAndAlternatesAreTriedInOrder) {
    const json args{{"surveyId", "12"},       {"survey_id", 12.9},  {"negative", -12.9}, {"huge", 1e300},
                    {"edge", 9.3e18},         {"big", 18446744073709551615ull}, {"nan", NAN},
                    {"int", -7},              {"name", 5},          {"label", ""},       {"flag", 2.5}};
    // Keys are tried in order. "surveyId" holds a string, so it counts as absent, and "survey_id"
    // 12.9 is used, truncated to 12.
    EXPECT_EQ(intArg(args, {"surveyId", "survey_id"}), 12);
    EXPECT_EQ(intArg(args, {"surveyId"}), std::nullopt);
    // Truncation goes toward zero: -12.9 gives -12, not -13.
    EXPECT_EQ(intArg(args, {"negative"}), -12);
    EXPECT_EQ(intArg(args, {"int"}), -7);
    // Values that cannot be held as an integer count as absent: 1e300, 9.3e18 (just above the
    // largest 64-bit signed value), the unsigned maximum and NaN.
    for (const char* absent : {"huge", "edge", "big", "nan", "missing"}) EXPECT_EQ(intArg(args, {absent}), std::nullopt) << absent;
    // "name" holds a number and is skipped. The empty string under "label" is present, so the
    // result is "" rather than nullopt.
    EXPECT_EQ(stringArg(args, {"name", "label"}), "");
    EXPECT_EQ(stringArg(args, {"name"}), std::nullopt);
    // The string under "surveyId" is skipped, and the number 2.5 under "flag" reads as true.
    EXPECT_EQ(boolArg(args, {"surveyId", "flag"}), true);
    // Arguments that are not an object give nullopt.
    EXPECT_EQ(boolArg(json::array(), {"flag"}), std::nullopt);
}

TEST_F(BridgeRouter, ApplePassThroughReadsOpAndArgsLeniently) {
    // Replaces pellix with a script that reads one JSON request per line and answers with [op,
    // args]. For op "quiet" it answers with no result at all.
    orra::testing::BridgeTest::pythonScript(resources / "apple" / "pellix",
        "for line in sys.stdin:\n"
        "    r = json.loads(line)\n"
        "    out = {'id': r['id'], 'ok': True} if r['op'] == 'quiet' else {'id': r['id'], 'ok': True, 'result': [r['op'], r['args']]}\n"
        "    sys.stdout.write(json.dumps(out) + '\\n'); sys.stdout.flush()\n");
    EXPECT_EQ(value("apple_call", R"({"op": "ai.status", "args": {"a": 1, "list": [0, null, false]}})"), json::parse(R"(["ai.status", {"a": 1, "list": [0, null, false]}])"));
    // An op that is not a string becomes "", and args that are not an object become an empty
    // object.
    EXPECT_EQ(value("apple_call", R"({"op": 3, "args": "x"})"), json::array({"", json::object()}));
    // A reply with no result field reaches the page as null.
    EXPECT_EQ(value("apple_call", R"({"op": "quiet"})"), nullptr);
}

// Every command of the router's table, as the page may send it: with no
// arguments, with arguments of the wrong kinds, with a text cut inside a
// character (a lone surrogate the page's JSON.stringify escapes), and as text
// that is no JSON at all; each is answered exactly once, never by a hang. And
// with the router ending as it runs (the quit): nobody is answered after it
// has gone, and nothing is written half.
TEST_F(BridgeRouter, EveryCommandIsAnsweredOnceAndNoneAfterTheRouterHasGone) {
    const fs::path saved = root / "saved.json";
    // Three argument texts: an empty object, values of the wrong kinds, and text holding $1 next
    // to lone surrogate escapes.
    const std::vector<std::string_view> argumentTexts{
        "{}",
        R"({"path": 3, "op": [], "args": "x", "contents": {}, "project": "p", "dirty": "yes", "provider": 1})",
        R"({"path": $1, "op": "\ud83d", "title": "Great group \ud83d", "contents": "\udc00", "project": {"t": "\ud83d"}})",
    };
    for (std::string_view command : OrraDesktopBridgeRouter::commandNames()) {
        SCOPED_TRACE(std::string(command));
        for (std::string_view args : argumentTexts) {
            SCOPED_TRACE(std::string(args));
            const BridgeOutcome outcome = run(std::string(command), args, saved.string());
            // Successful replies differ by command, so only failures are checked: each must carry
            // a non-empty message.
            if (!outcome.ok) EXPECT_FALSE(outcome.message.empty());
        }
        // No JSON text: refused in a sentence, by the request's own id.
        std::string broken = orra::testing::pageMessage(command, R"({"t": tru})");
        // Text that is not JSON still yields a request, with its id "1" and a refusal, so the page
        // can be answered by that id.
        const auto refused = BridgeProtocol::parseRequest(broken, orra::testing::kPageToken);
        ASSERT_TRUE(refused.has_value());
        EXPECT_EQ(refused->id, "1");
        EXPECT_TRUE(refused->refusal.has_value());

        // The quit while it runs.
        vantrel::Files::writeAtomically(saved, R"({"old": true})");
        int answered = 0;
        bool gone = false;
        {
            // This router is destroyed at the end of the block, possibly while the command is
            // still running.
            OrraDesktopBridgeRouter ending({panels, previewer});
            orra::testing::postToRouter(ending, command, R"({"path": $1, "project": {"new": true}, "contents": "new"})",
                                        {saved.string()}, [&](BridgeOutcome) {
                                            // Answers given inside the block are allowed; an
                                            // answer after the block would find gone set.
                                            EXPECT_FALSE(gone);
                                            ++answered;
                                        });
        }
        gone = true;
        // Waits for helper work and file work, then drains queued events, so any late callback
        // runs now and trips the gone check.
        OrraDesktopBridgeRouter::waitForHelperWork();
        BridgeFileWork::waitForAll();
        QCoreApplication::processEvents();
        // Zero answers is accepted, since the command may be cut off by the destruction.
        EXPECT_LE(answered, 1);
        // Parsing with exceptions off turns a half-written file into a discarded value, which
        // matches none of the accepted contents below.
        const json onDisk = json::parse(vantrel::Files::readAll(saved), nullptr, false);
        EXPECT_TRUE(onDisk == json({{"old", true}}) || onDisk == json({{"new", true}}) || onDisk == "new" ||
                    vantrel::Files::readAll(saved) == "new")
            << vantrel::Files::readAll(saved);
    }
}

// Every command of the router's table with its helpers (pellix, the
// statistics engine, the keyring's session bus) slow: held until the test
// lets them answer. The router returns from each command while the helpers
// are still held (were the window waiting for one, the gate would never
// open), and each command is answered once they answer.
TEST_F(BridgeRouter, EveryCommandLeavesTheWindowFreeWhileAHelperIsSlow) {
    // The commands that ask the keyring first; it must have been asked while held.
    const std::set<std::string_view> keyringFirst{
        "survey_status",   "survey_logout",      "survey_list",         "survey_responses",
        "orra_project_list", "orra_project_dataset", "orra_project_create", "orra_project_launch",
        "ai_status",       "ai_save_connection", "ai_clear_connection", "ai_generate"};
    // The Python helpers below spin until this file exists, so each reply is held until the test
    // writes it.
    const fs::path gate = root / "helpers-may-answer";
    // A helper that reads JSON lines and, once the gate exists, replies with the request's id and
    // op.
    const std::string held = "import json, os, sys, time\n"
                             "def reply(value):\n"
                             "    sys.stdout.write(json.dumps(value) + '\\n'); sys.stdout.flush()\n"
                             "def serve():\n"
                             "    for line in sys.stdin:\n"
                             "        r = json.loads(line)\n"
                             "        while not os.path.exists(" + json(gate.string()).dump() + "): time.sleep(0.01)\n"
                             "        reply({'id': r['id'], 'ok': True, 'result': {'op': r['op']}})\n";
    orra::testing::BridgeTest::pythonScript(resources / "apple" / "pellix", held + "serve()\n");
    fs::create_directories(resources / "python" / "bin");
    // A bundled Python layout is built from the system python3 and an orra_engine package. Its ipc
    // module prints a ready line at once and then serves requests held by the gate.
    fs::create_symlink("/usr/bin/python3", resources / "python" / "bin" / "python3");
    const fs::path package = resources / "python" / "lib" / "python3.12" / "site-packages" / "orra_engine";
    fs::create_directories(package);
    vantrel::Files::writeAtomically(package / "__init__.py", "");
    vantrel::Files::writeAtomically(package / "ipc.py", held + "reply({'engine': 'ready'})\nserve()\n");
    const fs::path saved = root / "slow.json";
    for (std::string_view command : OrraDesktopBridgeRouter::commandNames()) {
        SCOPED_TRACE(std::string(command));
        // The gate is removed and a fresh held bus is made for each command, so every command
        // starts with its helpers held.
        fs::remove(gate);
        orra::testing::HeldSessionBus bus(root / "bus");
        std::optional<BridgeOutcome> outcome;
        // The gate is written only after this call returns. A router that waited here for a helper
        // would never let the command finish.
        orra::testing::postToRouter(router, command,
                                    R"({"op": "ai.status", "args": {}, "path": $1, "project": {"t": 1}, "contents": "x",
                                        "survey_id": 1, "project_id": 1, "title": "t"})",
                                    {saved.string()}, [&](BridgeOutcome answer) { outcome = std::move(answer); });
        // Keyring commands must reach the bus while it is still held.
        if (keyringFirst.contains(command)) EXPECT_TRUE(orra::testing::waitUntil([&] { return bus.asked(); }));
        vantrel::Files::writeAtomically(gate, "");
        bus.release();
        // Only after the gate opens and the bus is released must the answer come.
        ASSERT_TRUE(orra::testing::waitUntil([&] { return outcome.has_value(); }));
        if (!outcome->ok) EXPECT_FALSE(outcome->message.empty());
    }
    // The gate now stays open. engine_call returns the reply envelope without its id, while
    // apple_call returns only the result.
    EXPECT_EQ(value("engine_call", R"({"op": "stats", "args": {}})"), (json{{"ok", true}, {"result", {{"op", "stats"}}}}));
    EXPECT_EQ(value("apple_call", R"({"op": "ocr", "args": {}})"), (json{{"op", "ocr"}}));
}

} // namespace bridge_router_tests
