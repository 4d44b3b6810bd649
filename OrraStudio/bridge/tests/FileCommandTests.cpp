#include "RouterTestSupport.hpp"

#include "OrraStudio/bridge/RecentProjects.hpp"
#include "project-model/package/OrraProjectArchive.hpp"

#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/JSON.hpp"
#include "VantrelCore/support/Text.hpp"
#include "OrraStudio/bridge/BridgeFileWork.hpp"
#include "OrraStudio/tests/HeldStoppableWork.hpp"
#include "testing/FileWorkerGate.hpp"
#include "testing/HiddenNameTitles.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace file_command_tests {

using namespace orra;
using orra::testing::RouterTest;
using nlohmann::json;
namespace fs = std::filesystem;

class FileCommands : public RouterTest {
protected:
    static std::string read(const fs::path& file) { return vantrel::Files::readAll(file); }
    fs::path fifo() {
        const fs::path path = root / "pipe";
        ::mkfifo(path.c_str(), 0600);
        return path;
    }
    // Every write's rename fails, as on a full disk.
    static void failRenames() {
        vantrel::Files::setWriteFailureInjectionForTesting([](std::string_view step) { return step == "rename"; });
    }
};

// json.dumps(value, sort_keys=True, separators=(',', ':')) of Python 3.11 for
// {'b': [1, 2, {'z': None, 'a': True}], 'a': 'x "quoted"', 'c': {}, 'd': [], 'e': -3}.
constexpr std::string_view kPythonProject = R"({"a":"x \"quoted\"","b":[1,2,{"a":true,"z":null}],"c":{},"d":[],"e":-3})";

TEST_F(FileCommands, ProjectSaveWritesSortedCompactJSONAtomically) {
    const fs::path file = root / "study.json";
    constexpr std::string_view save =
        R"({"path": $1, "project": {"b": [1, 2, {"z": null, "a": true}], "a": "x \"quoted\"", "c": {}, "d": [], "e": -3}})";
    EXPECT_EQ(value("project_save", save, file), nullptr);
    EXPECT_EQ(read(file), kPythonProject);
    // Text and fractions round-trip to the same value.
    const json other = json::parse(R"({"titel": "Übersicht — 東京", "ratio": 0.1, "list": [1.5e-300, -0.0, 18446744073709551615]})");
    value("project_save", R"({"path": $1, "project": $2})", file, other);
    EXPECT_EQ(json::parse(read(file)), other);
    EXPECT_EQ(value("project_open", R"({"path": $1})", file), other);

    // A failed write leaves the saved project as it was.
    failRenames();
    EXPECT_NE(rejection("project_save", save, file), "");
    vantrel::Files::setWriteFailureInjectionForTesting(nullptr);
    EXPECT_EQ(json::parse(read(file)), other);
}

// The largest project a page may send opens again after it is saved, even
// one nested so deeply that, indented, each of its 300,000 values would take
// a line of 800 spaces (a file of 300 MB).
TEST_F(FileCommands, AProjectSavedAtTheRequestLimitOpensAgain) {
    const fs::path file = root / "large.json";
    std::string zeros = "0";
    for (int i = 1; i < 300'000; ++i) zeros += ",0";
    const std::string deep = std::string(400, '[') + zeros + std::string(400, ']');
    const std::string head = R"({"path": )" + json(file.string()).dump() + R"(, "project": {"deep": )" + deep +
                             R"(, "notes": ")";
    const std::string tail = R"("}})";
    const std::size_t frame = orra::testing::pageMessage("project_save", head + tail).size();
    ASSERT_LT(frame, BridgeProtocol::maximumRequestBytes);
    const std::string notes(BridgeProtocol::maximumRequestBytes - frame, 'x');
    const std::string args = head + notes + tail;
    ASSERT_EQ(orra::testing::pageMessage("project_save", args).size(), BridgeProtocol::maximumRequestBytes);

    EXPECT_EQ(value("project_save", args), nullptr);
    const json opened = value("project_open", R"({"path": $1})", file);
    EXPECT_TRUE(opened["deep"] == json::parse(deep));
    EXPECT_TRUE(opened["notes"] == notes);
}

// The file commands read, parse, serialise and write on the bridge's file
// worker: while it is held, each has answered nothing and done nothing to the
// disk; once it goes on, the answer and the file arrive.
struct HeldCommandCase {
    const char* name;
    const char* command;
    std::string_view args;  // $1: the file
    std::string before;     // the file's bytes as the command starts ("" none)
    nlohmann::json answer;
    std::string after;      // the file's bytes once answered
};

class HeldFileCommands : public FileCommands, public ::testing::WithParamInterface<HeldCommandCase> {};

TEST_P(HeldFileCommands, AnswerOnlyOnceTheFileWorkerHasDoneTheWork) {
    const HeldCommandCase& param = GetParam();
    const fs::path file = root / "held.txt";
    if (!param.before.empty()) vantrel::Files::writeAtomically(file, param.before);
    std::optional<BridgeOutcome> outcome;
    {
        orra::testing::FileWorkerGate gate;
        orra::testing::postToRouter(router, param.command, param.args, {file},
                                    [&](BridgeOutcome answer) { outcome = std::move(answer); });
        QCoreApplication::processEvents();
        EXPECT_FALSE(outcome) << "answered while the file worker was held";
        EXPECT_EQ(fs::exists(file) ? read(file) : "", param.before);
    }
    ASSERT_TRUE(orra::testing::waitUntil([&] { return outcome.has_value(); }));
    EXPECT_TRUE(outcome->ok) << outcome->message;
    EXPECT_EQ(outcome->value, param.answer);
    EXPECT_EQ(read(file), param.after);
}

// The program's end waits for no file job: the one running, held at its first
// stop check (before it starts) or at its second (inside its read or write),
// ends there once the end asks, and the end returns; a write leaves the file
// as it was, with no temporary beside it, a read is dropped, and a save
// queued behind it never starts. Nobody is answered; the worker then takes
// jobs again.
TEST_P(HeldFileCommands, TheProgramsEndStopsThemAtTheirChecks) {
    const HeldCommandCase& param = GetParam();
    for (const int check : {0, 1}) {
        SCOPED_TRACE("held at check " + std::to_string(check));
        const fs::path file = root / "held.txt", queued = root / "queued.json";
        fs::remove(file);
        if (!param.before.empty()) vantrel::Files::writeAtomically(file, param.before);
        int replies = 0;
        {
            // On the heap: the file worker thread outlives the tests, and
            // ThreadSanitizer reads a hold kept on this frame's stack as racing
            // with the earlier tests' frames there.
            const auto held = std::make_unique<orra::testing::HeldStoppableWork>(check);
            orra::testing::postToRouter(router, param.command, param.args, {file}, [&](BridgeOutcome) { ++replies; });
            ASSERT_TRUE(orra::testing::waitUntil([&] { return held->entered(); }));
            orra::testing::postToRouter(router, "project_save", R"({"path": $1, "project": {"title": "later"}})",
                                        {queued}, [&](BridgeOutcome) { ++replies; });
            BridgeFileWork::stopAll();
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(replies, 0);
        EXPECT_EQ(fs::exists(file) ? read(file) : "", param.before);
        EXPECT_FALSE(fs::exists(queued));
        for (const auto& entry : fs::directory_iterator(root))
            EXPECT_FALSE(entry.path().filename().string().starts_with(".held.txt.tmp-")) << entry.path();
    }
    EXPECT_EQ(value("project_save", R"({"path": $1, "project": {"title": "after"}})", root / "after.json"), nullptr);
    EXPECT_EQ(read(root / "after.json"), R"({"title":"after"})");
}

INSTANTIATE_TEST_SUITE_P(
    Commands, HeldFileCommands,
    ::testing::Values(
        HeldCommandCase{"projectSave", "project_save", R"({"path": $1, "project": {"b": 1, "a": [true]}})", "",
                        nullptr, R"({"a":[true],"b":1})"},
        HeldCommandCase{"projectOpen", "project_open", R"({"path": $1})", R"({"rows": [1, 2]})",
                        nlohmann::json{{"rows", {1, 2}}}, R"({"rows": [1, 2]})"},
        HeldCommandCase{"readTextFile", "read_text_file", R"({"path": $1})", "id,age\n1,34\n", "id,age\n1,34\n",
                        "id,age\n1,34\n"},
        HeldCommandCase{"exportTextFile", "export_text_file", R"({"path": $1, "contents": "Bericht ü"})", "old",
                        nullptr, "Bericht ü"},
        HeldCommandCase{"exportBinaryFile", "export_binary_file", R"({"path": $1, "data": [80, 75, 3, 4]})", "old",
                        nullptr, std::string("PK\x03\x04", 4)}),
    [](const auto& info) { return std::string(info.param.name); });

// A project's parse is the long part of its open (52 MB: seconds): the
// program's end stops it inside the parse, at one of its checks, and nobody
// is answered.
TEST_F(FileCommands, TheProgramsEndStopsAnOpenInsideItsParse) {
    const fs::path file = root / "large.json";
    nlohmann::json rows = nlohmann::json::array();
    for (int row = 0; row < 3 * static_cast<int>(vantrel::json::kEventsBetweenStopChecks); ++row) rows.push_back(row);
    vantrel::Files::writeAtomically(file, nlohmann::json{{"rows", rows}}.dump());
    int replies = 0;
    {
        const auto held = std::make_unique<orra::testing::HeldStoppableWork>(0, "bridge JSON text");
        orra::testing::postToRouter(router, "project_open", R"({"path": $1})", {file}, [&](BridgeOutcome) { ++replies; });
        ASSERT_TRUE(orra::testing::waitUntil([&] { return held->entered(); }));
        BridgeFileWork::stopAll();
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(replies, 0);
    EXPECT_EQ(value("project_open", R"({"path": $1})", file), (nlohmann::json{{"rows", rows}}));
}

// Two saves of one file, the second asked for before the first has run, are
// answered in order and leave the second on disk; a failure keeps its sentence.
TEST_F(FileCommands, ASecondSaveOfAFileIsNeverOvertakenByTheFirst) {
    const fs::path file = root / "study.json";
    std::vector<std::string> answered;
    std::vector<BridgeOutcome> outcomes;
    {
        orra::testing::FileWorkerGate gate;
        for (const char* title : {"first", "second"})
            orra::testing::postToRouter(router, "project_save", R"({"path": $1, "project": {"title": $2}})", {file, title},
                                        [&, title](BridgeOutcome answer) {
                                            answered.push_back(title);
                                            outcomes.push_back(std::move(answer));
                                        });
        orra::testing::postToRouter(router, "project_save", R"({"path": $1, "project": 3})", {file},
                                    [&](BridgeOutcome answer) {
                                        answered.push_back("scalar");
                                        outcomes.push_back(std::move(answer));
                                    });
    }
    ASSERT_TRUE(orra::testing::waitUntil([&] { return answered.size() == 3; }));
    EXPECT_EQ(answered, (std::vector<std::string>{"first", "second", "scalar"}));
    EXPECT_TRUE(outcomes[0].ok && outcomes[1].ok);
    EXPECT_EQ(outcomes[2].message, "Project data must be a JSON object or array.");
    EXPECT_EQ(read(file), R"({"title":"second"})");
}

// A router closed while its save waits on the worker: the save is still
// written whole, and nobody is answered.
TEST_F(FileCommands, ASaveUnderWayWhenTheRouterClosesIsWrittenWholeAndNotAnswered) {
    const fs::path file = root / "study.json";
    vantrel::Files::writeAtomically(file, R"({"title":"saved before"})");
    int replies = 0;
    {
        orra::testing::FileWorkerGate gate;
        auto closing = std::make_unique<OrraDesktopBridgeRouter>(OrraDesktopBridgeRouter::Services{});
        orra::testing::postToRouter(*closing, "project_save", R"({"path": $1, "project": {"title": "last"}})", {file},
                                    [&](BridgeOutcome) { ++replies; });
        closing.reset();
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(read(file), R"({"title":"last"})");
    EXPECT_EQ(replies, 0);
}

TEST_F(FileCommands, ProjectSaveRefusesScalarsAndAbsentProjects) {
    const fs::path file = root / "study.json";
    for (std::string_view args : {R"({"path": $1})", R"({"path": $1, "project": null})", R"({"path": $1, "project": 3})",
                                  R"({"path": $1, "project": "text"})"}) {
        EXPECT_EQ(rejection("project_save", args, file), "Project data must be a JSON object or array.") << args;
    }
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(rejection("project_save", R"({"path": 5, "project": {}})"), "Missing path");
    EXPECT_EQ(value("project_save", R"({"path": $1, "project": []})", file), nullptr);
}

TEST_F(FileCommands, ProjectOpenReadsObjectsAndArraysOfRegularFiles) {
    constexpr std::string_view atPath = R"({"path": $1})";
    EXPECT_EQ(value("project_open", atPath, write(root / "a.json", "[1, {\"x\": 2}]")), json::parse("[1, {\"x\": 2}]"));
    EXPECT_EQ(rejection("project_open", atPath, write(root / "s.json", "42")),
              "The file \"s.json\" does not hold a JSON object or array.");
    EXPECT_EQ(rejection("project_open"), "Missing path");
    EXPECT_EQ(rejection("project_open", atPath, root),
              "The file \"" + root.filename().string() + "\" could not be read: Is a directory.");
    EXPECT_EQ(rejection("project_open", atPath, fifo()), "The file \"pipe\" could not be read: Not a regular file.");
    EXPECT_EQ(rejection("project_open", atPath, "/dev/zero"), "The file \"zero\" could not be read: Not a regular file.");
}

// A file the page names that cannot be reached, a project to open or a file
// to show, is refused with the system's reason, as the native workspace's
// roads say it: moved away, a file where its folder was, in a folder this
// account may not enter or the system refuses (the system's answer given for
// anything in the folder: the tests run as root), behind a loop of links.
TEST_F(FileCommands, FilesThatCannotBeReachedAreSaidWithTheSystemsReason) {
    struct Reason {
        const char* place;
        const char* system;  // its words
        const char* clause;  // after the path
        std::function<void(const fs::path&)> make = {};
        int injected = 0;
    };
    const char* gone = " could not be found. It may have been moved or deleted.";
    const std::vector<Reason> reasons{
        {"Moved", "No such file or directory", gone,
         [](const fs::path& place) { fs::rename(place, place.parent_path() / "Elsewhere"); }},
        {"Replaced", "Not a directory", gone,
         [](const fs::path& place) {
             fs::remove_all(place);
             vantrel::Files::writeAtomically(place, "a file now");
         }},
        {"Closed", "Permission denied", " could not be reached. The folder \"Closed\" could not be read: Permission denied.",
         {}, EACCES},
        {"Refused", "Operation not permitted",
         " could not be reached. The folder \"Refused\" could not be read: Operation not permitted.", {}, EPERM},
        {"Loop", "Too many levels of symbolic links", " could not be reached: Too many levels of symbolic links.",
         [](const fs::path& place) {
             fs::remove_all(place);
             fs::create_directory_symlink("Loop", place);
         }},
    };
    struct Command {
        const char* name;
        std::function<std::string(const fs::path&, const Reason&)> said;
    };
    const std::vector<Command> commands{
        {"project_open",
         [](const fs::path& file, const Reason& reason) {
             return "The file \"" + file.filename().string() + "\" could not be read: " + reason.system + ".";
         }},
        {"quick_look",
         [&](const fs::path& file, const Reason& reason) {
             return "Sidecar failed: " + (reason.clause == gone ? std::string("That file is no longer on this computer.")
                                                              : "Could not show the file: " + file.string() + reason.clause);
         }},
    };
    for (const Reason& reason : reasons) {
        SCOPED_TRACE(reason.place);
        const fs::path place = root / reason.place;
        fs::create_directories(place);
        const fs::path file = write(place / "wellbeing.json", R"({"project": {"title": "Wellbeing"}})");
        if (reason.make) reason.make(place);
        if (reason.injected)
            vantrel::Files::setLookFailureInjectionForTesting([folder = place.string() + "/", error = reason.injected](
                                                                  std::string_view path) { return path.starts_with(folder) ? error : 0; });
        for (const Command& command : commands)
            EXPECT_EQ(rejection(command.name, R"({"path": $1})", file), command.said(file, reason)) << command.name;
        vantrel::Files::setLookFailureInjectionForTesting({});
    }
}

// A file that is not JSON is refused with a sentence that names it and the
// byte where it went wrong, never with the parser's words or the file's text:
// a bad byte deep inside a string once brought back the whole string read so
// far.
TEST_F(FileCommands, ProjectOpenFailuresNameThePlaceNotTheContent) {
    std::string inString = "{\"notes\": \"" + std::string(1'000'000, 'a') + "\"}";
    inString[600'000] = '\xff';
    struct Case {
        const char* label;
        std::string text;
        std::string message;
    };
    const std::vector<Case> cases{
        {"a bad byte inside a long string", inString,
         "The file \"bad.json\" is not JSON text: it goes wrong at byte 600001."},
        {"a broken literal after a long string", "{\"notes\": \"" + std::string(500'000, 'b') + "\", \"x\": tru}",
         "The file \"bad.json\" is not JSON text: it goes wrong at byte 500023."},
        {"cut short", "{\"notes\": [1, 2", "The file \"bad.json\" is not JSON text: it goes wrong at byte 16."},
        {"an open brace alone", "{", "The file \"bad.json\" is not JSON text: it goes wrong at byte 2."},
        {"empty", "", "The file \"bad.json\" is not JSON text: it goes wrong at byte 1."},
        {"a NUL byte after a whole object", std::string("{}\0{}", 5),
         "The file \"bad.json\" is not JSON text: it goes wrong at byte 3."},
        {"CSV text", "id,score\n1,4\n", "The file \"bad.json\" is not JSON text: it goes wrong at byte 1."},
        {"nested 100,000 deep", std::string(100'000, '['),
         "The file \"bad.json\" nests more than 512 levels deep."},
    };
    for (const Case& c : cases) {
        const std::string message = rejection("project_open", R"({"path": $1})", write(root / "bad.json", c.text));
        EXPECT_EQ(message, c.message) << c.label;
    }
}

// The other workspace's project is named, with the command that opens it
// there, whatever the folder is called; the browser-hosted workspace's own
// projects and the maker's survey packages open as they are.
TEST_F(FileCommands, ProjectOpenNamesAProjectOfTheNativeWorkspace) {
    const auto nativeSentence = [](const fs::path& package) {
        return "The folder \"" + package.filename().string() +
               "\" is a project of Orra Studio's native workspace, which this workspace does not open. To open it "
               "there, quit Orra Studio and run: orra-studio -OrraStudioLegacyNative \"" +
               package.string() + "\"";
    };
    const fs::path study = root / "Study.vorra";
    OrraProjectArchive::createEmpty(study, "Study");
    const fs::path unnamed = root / "Wellbeing 2026";
    OrraProjectArchive::createEmpty(unnamed, "Wellbeing");
    const fs::path newer = root / "Newer.vorra";
    OrraProjectArchive::createEmpty(newer, "Newer");
    json manifest = json::parse(read(newer / "manifest.json"));
    manifest["formatVersion"] = 9;
    write(newer / "manifest.json", manifest.dump());
    const fs::path plainFolder = root / "Empty.vorra";
    fs::create_directories(plainFolder);

    struct Case {
        const char* label;
        fs::path path;
        std::string message;
    };
    const std::vector<Case> refused{
        {"a package folder", study, nativeSentence(study)},
        {"the folder with a trailing slash", fs::path(study.string() + "/"), nativeSentence(study)},
        {"a package folder without the extension", unnamed, nativeSentence(unnamed)},
        {"the package's manifest", study / "manifest.json", nativeSentence(study)},
        {"a package of a newer version", newer, nativeSentence(newer)},
        {"a folder that holds no project", plainFolder, "The file \"Empty.vorra\" could not be read: Is a directory."},
    };
    for (const Case& c : refused) EXPECT_EQ(rejection("project_open", R"({"path": $1})", c.path), c.message) << c.label;

    const json browserProject = {{"app", "Vantrel Orra Studio"},
                                 {"project", {{"title", "Wellbeing"}}},
                                 {"data", {{"headers", {"id", "score"}}, {"rows", {{"1", "4"}}}}}};
    EXPECT_EQ(value("project_open", R"({"path": $1})", write(root / "wellbeing.json", browserProject.dump())),
              browserProject);
    EXPECT_EQ(value("project_open", R"({"path": $1})", write(root / "survey.vorra", browserProject.dump())),
              browserProject);
}

// A project is read whole and parsed into memory: a file over 256 MB is
// refused with a sentence before anything is read.
TEST_F(FileCommands, ProjectOpenRefusesFilesOver256MB) {
    EXPECT_EQ(rejection("project_open", R"({"path": $1})", sparse(root / "huge.json", (256u << 20) + 1)),
              "Project file is larger than 256 MB.");
}

TEST_F(FileCommands, TextFilesUpTo25MB) {
    const fs::path file = root / "notes.txt";
    constexpr std::string_view atPath = R"({"path": $1})";
    EXPECT_EQ(rejection("export_text_file", atPath, file), "Missing export args");
    EXPECT_EQ(rejection("export_text_file", R"({"contents": "x"})"), "Missing export args");
    EXPECT_EQ(rejection("export_text_file", R"({"path": $1, "contents": null})", file), "Missing export args");
    EXPECT_EQ(value("export_text_file", R"({"path": $1, "contents": "Grüße\n"})", file), nullptr);
    EXPECT_EQ(value("read_text_file", atPath, file), "Grüße\n");

    EXPECT_EQ(value("read_text_file", atPath, sparse(root / "limit.txt", 26'214'400)).get<std::string>().size(), 26'214'400u);
    EXPECT_EQ(rejection("read_text_file", atPath, sparse(root / "over.txt", 26'214'401)), "File is larger than 25 MB.");
    // Read as the native import reads a text file (Python's decode of the
    // same bytes: b'Z\xfcrich;\x80 5\n'.decode('cp1252'), b'\xff\xfeZ\x00\xfc\x00'.decode('utf-16'),
    // b'caf\xe9 \x81'.decode('latin-1'), each .encode('utf-8')).
    EXPECT_EQ(value("read_text_file", atPath, write(root / "cp1252.csv", "Z\xfcrich;\x80 5\n")), "Z\xc3\xbcrich;\xe2\x82\xac 5\n");
    EXPECT_EQ(value("read_text_file", atPath, write(root / "utf16.txt", std::string("\xff\xfeZ\x00\xfc\x00", 6))), "Z\xc3\xbc");
    EXPECT_EQ(value("read_text_file", atPath, write(root / "latin1.txt", "caf\xe9 \x81")), "caf\xc3\xa9 \xc2\x81");
    EXPECT_EQ(rejection("read_text_file", atPath, fifo()), "The file \"pipe\" could not be read: Not a regular file.");
    EXPECT_EQ(rejection("read_text_file"), "Missing path");
}

// Every command that writes under a name the page chose refuses a name with
// a line break or another control character, as the export roads do, and
// writes nothing.
TEST_F(FileCommands, EveryWriteUnderAChosenNameRefusesALineBreak) {
    struct Command {
        const char* name;
        const char* args;
    };
    const Command commands[] = {
        {"project_save", R"({"path": $1, "project": {"title": "x"}})"},
        {"export_text_file", R"({"path": $1, "contents": "x"})"},
        {"export_binary_file", R"({"path": $1, "data": [1, 2]})"},
        {"write_field_lab_package", R"({"path": $1, "manifestJson": "{\"format\":\"vantrel.vorrafield\",\"version\":2}"})"},
    };
    for (const Command& command : commands) {
        for (const char* name : {"study\nsecond line.json", "cr\r.json", "tab\t.json", "next\u0085line.json",
                                 "line\u2028sep.json", "para\u2029graph.json"}) {
            EXPECT_EQ(rejection(command.name, command.args, root / name),
                      "The file name cannot hold a line break or another control character. Choose another name.")
                << command.name << " " << name;
            EXPECT_FALSE(fs::exists(root / name)) << command.name << " " << name;
        }
        // An ordinary name is written.
        const fs::path plain = root / (std::string(command.name) + " \u00E9t\u00E9.json");
        EXPECT_TRUE(run(command.name, command.args, plain).ok) << command.name;
        EXPECT_TRUE(fs::is_regular_file(plain)) << command.name;
    }
}

TEST_F(FileCommands, BinaryExportTakesBytesClampedIntegersOrBase64) {
    const fs::path file = root / "out.bin";
    struct Case {
        std::string_view data;              // as the page's JSON text carries it
        std::optional<std::string> written; // absent: refused with "Missing binary data"
    };
    const std::vector<Case> cases{
        {"[0, 127, 255]", std::string("\x00\x7f\xff", 3)},
        {"[1, 128, 254, 0]", std::string("\x01\x80\xfe\x00", 4)},
        {"[-5, 300, -9223372036854775808, 18446744073709551615]", std::string("\x00\xff\x00\xff", 4)},
        {R"("AAEC")", std::string("\x00\x01\x02", 3)},
        {"[]", std::string()},
        {R"("not base64!")", std::nullopt},
        {"{}", std::nullopt},
        {"[1, 1.5]", std::nullopt},
        {R"(["1"])", std::nullopt},
        {"[[1]]", std::nullopt},
        {"[true]", std::nullopt},
        {"[null]", std::nullopt},
        {"null", std::nullopt},
        {"true", std::nullopt},
    };
    for (const Case& c : cases) {
        write(file, "old");
        BridgeOutcome outcome = run("export_binary_file", R"({"path": $1, "data": )" + std::string(c.data) + "}", file);
        if (c.written) {
            EXPECT_TRUE(outcome.ok) << c.data << outcome.message;
            EXPECT_EQ(read(file), *c.written) << c.data;
        } else {
            EXPECT_EQ(outcome.message, "Missing binary data") << c.data;
            EXPECT_EQ(read(file), "old") << c.data;
        }
    }
    EXPECT_EQ(rejection("export_binary_file", R"({"path": $1})", file), "Missing binary data");
    EXPECT_EQ(rejection("export_binary_file", R"({"data": "AAEC"})"), "Missing path");
    failRenames();
    EXPECT_NE(rejection("export_binary_file", R"({"path": $1, "data": "AAEC"})", file), "");
    EXPECT_EQ(read(file), "old");
}

TEST_F(FileCommands, RecentProjectsKeepFiveNewestWithoutDuplicates) {
    for (const char* path : {"A", "B", "C", "D", "E", "F"}) EXPECT_EQ(value("recent_add", R"({"path": $1})", path), nullptr);
    EXPECT_EQ(RecentProjects::load(), (std::vector<std::string>{"F", "E", "D", "C", "B"}));
    value("recent_add", R"({"path": "C"})");
    EXPECT_EQ(read(RecentProjects::location()), R"(["C","F","E","D","B"])");
    EXPECT_EQ(RecentProjects::location(), root / "data" / "com.vantrel.orra-studio.v5-shell" / "recent-projects.json");

    value("recent_add", R"({"path": null})"); // no path: nothing happens
    EXPECT_EQ(RecentProjects::load().size(), 5u);

    failRenames();
    EXPECT_NE(rejection("recent_add", R"({"path": "G"})"), "");
    vantrel::Files::setWriteFailureInjectionForTesting(nullptr);
    EXPECT_EQ(RecentProjects::load().front(), "C");

    write(RecentProjects::location(), "{not json");
    value("recent_add", R"({"path": "/x.vorra"})");
    EXPECT_EQ(RecentProjects::load(), (std::vector<std::string>{"/x.vorra"}));
}

TEST_F(FileCommands, DataAndImportPanels) {
    panels->openAnswers = {fs::path("/d/survey.csv")};
    EXPECT_EQ(value("pick_data_file"), "/d/survey.csv");
    EXPECT_EQ(panels->openRequests.back().allowedExtensions,
              (std::vector<std::string>{"csv", "txt", "json", "tsv", "xlsx", "xls", "sav", "dta", "vorrafield"}));
    EXPECT_FALSE(panels->openRequests.back().canChooseDirectories);
    EXPECT_EQ(value("pick_data_file"), nullptr);

    panels->itemsAnswers = {std::vector<fs::path>{"/d/b.m4a", "/d/a.csv"}};
    EXPECT_EQ(value("pick_import_files"), json::array({"/d/b.m4a", "/d/a.csv"}));
    EXPECT_TRUE(panels->openRequests.back().allowsMultipleSelection);
    EXPECT_EQ(panels->openRequests.back().allowedExtensions.size(), 21u);
    EXPECT_EQ(value("pick_import_files"), json::array());

    panels->saveAnswers = {fs::path("/d/out.docx")};
    EXPECT_EQ(value("pick_save_path", R"({"default_name": "report.docx", "ext": "docx"})"), "/d/out.docx");
    EXPECT_EQ(panels->saveRequests.back().proposedName, "report.docx");
    EXPECT_EQ(panels->saveRequests.back().allowedExtensions, std::vector<std::string>{"docx"});
    EXPECT_EQ(value("pick_save_path", R"({"defaultName": 3, "ext": "*"})"), nullptr);
    EXPECT_EQ(panels->saveRequests.back().proposedName, "");
    EXPECT_TRUE(panels->saveRequests.back().allowedExtensions.empty());

    // The page's name is proposed as one the disk takes: within 255 bytes at a
    // character boundary, with no separator, its extension kept.
    const std::string longName = "a/b" + std::string(84, '\0') + std::string(90, 'x') + "\u4e2d\u4e2d\u4e2d\u4e2d.docx";
    value("pick_save_path", R"({"default_name": $1})", longName);
    EXPECT_EQ(panels->saveRequests.back().proposedName,
              "a-b" + std::string(84, '-') + std::string(90, 'x') + "\u4e2d\u4e2d\u4e2d\u4e2d.docx");
    value("pick_save_path", R"({"default_name": $1})", std::string(240, 'x') + "\u4e2d\u4e2d\u4e2d\u4e2d.docx");
    EXPECT_EQ(panels->saveRequests.back().proposedName, std::string(240, 'x') + "\u4e2d\u4e2d\u4e2d.docx");
    value("dialog_save", R"({"defaultPath": $1})", "/tmp/out/" + std::string(260, 'y') + ".csv");
    EXPECT_EQ(panels->saveRequests.back().proposedName, std::string(251, 'y') + ".csv");
}

// The page's names, as its panels and its shared report propose them, are
// never hidden: a name whose stem is only dots, blanks or invisible
// characters proposes none (the panel's field is blank), and a shared report
// falls back to its own name.
TEST_F(FileCommands, ThePagesProposedNamesAreNeverHidden) {
    const auto shown = [](const std::string& name) { return !name.starts_with('.') && name == vantrel::text::trimmed(name); };
    for (const std::string& title : orra::testing::kHiddenNameTitles) {
        SCOPED_TRACE("title \"" + title + "\"");
        value("pick_save_path", R"({"default_name": $1})", title + ".docx");
        const std::string picked = panels->saveRequests.back().proposedName;
        EXPECT_TRUE(picked.empty() || (shown(picked) && picked.ends_with(".docx"))) << picked;
        value("dialog_save", R"({"defaultPath": $1})", "/tmp/out/" + title);
        const std::string saved = panels->saveRequests.back().proposedName;
        EXPECT_TRUE(saved.empty() || shown(saved)) << saved;
        const std::string shared = OrraDesktopBridgeRouter::shareFileName(title + ".doc");
        EXPECT_TRUE(shown(shared) && shared.ends_with(".doc")) << shared;
    }
}

TEST_F(FileCommands, DialogOpenOptions) {
    constexpr std::string_view filters = R"([{"name": "Data", "extensions": ["csv", "*", ""]},
                                             {"name": "Bad", "extensions": ["x", 1]},
                                             "not an object",
                                             {"extensions": ["json"]}])";
    fs::create_directories(root / "studies");
    write(root / "studies" / "a.csv", "");

    panels->itemsAnswers = {std::vector<fs::path>{"/d/a.csv", "/d/b.csv"}};
    EXPECT_EQ(value("dialog_open", R"({"filters": $1, "title": "Pick", "defaultPath": $2})", json::parse(filters),
                    root / "studies"),
              "/d/a.csv");
    OpenPanelRequest request = panels->openRequests.back();
    EXPECT_EQ(request.allowedExtensions, (std::vector<std::string>{"csv", "json"}));
    EXPECT_EQ(request.title, "Pick");
    EXPECT_EQ(request.startingFolder, root / "studies");
    EXPECT_TRUE(request.canChooseFiles);
    EXPECT_FALSE(request.allowsMultipleSelection);

    // A file, or nothing at all, starts in its folder; folders ignore filters.
    panels->itemsAnswers = {std::vector<fs::path>{"/d/x"}};
    EXPECT_EQ(value("dialog_open", R"({"directory": true, "filters": $1, "default_path": $2})", json::parse(filters),
                    root / "studies" / "a.csv"),
              "/d/x");
    request = panels->openRequests.back();
    EXPECT_TRUE(request.allowedExtensions.empty());
    EXPECT_TRUE(request.canChooseDirectories);
    EXPECT_FALSE(request.canChooseFiles);
    EXPECT_EQ(request.startingFolder, root / "studies");
    value("dialog_open", R"({"defaultPath": "/no/such/place/file.csv"})");
    EXPECT_EQ(panels->openRequests.back().startingFolder, fs::path("/no/such/place"));

    // With "multiple": an array, and null (not an empty array) when cancelled.
    panels->itemsAnswers = {std::vector<fs::path>{"/d/a", "/d/b"}, std::nullopt};
    EXPECT_EQ(value("dialog_open", R"({"multiple": true})"), json::array({"/d/a", "/d/b"}));
    EXPECT_EQ(value("dialog_open", R"({"multiple": true})"), nullptr);
    panels->itemsAnswers = {std::vector<fs::path>{}};
    EXPECT_EQ(value("dialog_open"), nullptr);
    value("dialog_open", R"({"filters": [{"extensions": ["*"]}]})");
    EXPECT_TRUE(panels->openRequests.back().allowedExtensions.empty());
}

TEST_F(FileCommands, DialogSaveSplitsTheDefaultPath) {
    panels->saveAnswers = {fs::path("/tmp/out/report.docx")};
    EXPECT_EQ(value("dialog_save", R"({"defaultPath": "/tmp/out/report.docx", "title": "Export"})"), "/tmp/out/report.docx");
    SavePanelRequest request = panels->saveRequests.back();
    EXPECT_EQ(request.startingFolder, fs::path("/tmp/out"));
    EXPECT_EQ(request.proposedName, "report.docx");
    EXPECT_EQ(request.title, "Export");
    EXPECT_TRUE(request.canCreateDirectories);

    EXPECT_EQ(value("dialog_save", R"({"default_path": "report.docx", "filters": [{"extensions": ["docx"]}]})"), nullptr);
    request = panels->saveRequests.back();
    EXPECT_TRUE(request.startingFolder.empty());
    EXPECT_EQ(request.proposedName, "report.docx");
    EXPECT_EQ(request.allowedExtensions, std::vector<std::string>{"docx"});
}

} // namespace file_command_tests
