#include "RouterTestSupport.hpp"

#include "OrraStudio/bridge/RecentProjects.hpp"

#include "VantrelCore/support/Files.hpp"

#include <gtest/gtest.h>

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

// json.dumps(value, indent=2, sort_keys=True) of Python 3.11 for
// {'b': [1, 2, {'z': None, 'a': True}], 'a': 'x "quoted"', 'c': {}, 'd': [], 'e': -3}.
constexpr std::string_view kPythonProject =
    "{\n  \"a\": \"x \\\"quoted\\\"\",\n  \"b\": [\n    1,\n    2,\n    {\n      \"a\": true,\n      \"z\": null\n"
    "    }\n  ],\n  \"c\": {},\n  \"d\": [],\n  \"e\": -3\n}";

TEST_F(FileCommands, ProjectSaveWritesSortedPrettyJSONAtomically) {
    const fs::path file = root / "study.json";
    const json project = json::parse(R"({"b": [1, 2, {"z": null, "a": true}], "a": "x \"quoted\"", "c": {}, "d": [], "e": -3})");
    EXPECT_EQ(value("project_save", {{"path", file}, {"project", project}}), nullptr);
    EXPECT_EQ(read(file), kPythonProject);
    // Text and fractions round-trip to the same value.
    const json other = {{"titel", "Übersicht — 東京"}, {"ratio", 0.1}, {"list", json::array({1.5e-300, -0.0})}};
    value("project_save", {{"path", file}, {"project", other}});
    EXPECT_EQ(json::parse(read(file)), other);
    EXPECT_EQ(value("project_open", {{"path", file}}), other);

    // A failed write leaves the saved project as it was.
    failRenames();
    EXPECT_NE(rejection("project_save", {{"path", file}, {"project", project}}), "");
    vantrel::Files::setWriteFailureInjectionForTesting(nullptr);
    EXPECT_EQ(json::parse(read(file)), other);
}

TEST_F(FileCommands, ProjectSaveRefusesScalarsAndAbsentProjects) {
    const fs::path file = root / "study.json";
    for (const json& args : {json{{"path", file}}, json{{"path", file}, {"project", nullptr}},
                             json{{"path", file}, {"project", 3}}, json{{"path", file}, {"project", "text"}}}) {
        EXPECT_EQ(rejection("project_save", args), "Project data must be a JSON object or array.") << args.dump();
    }
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(rejection("project_save", {{"path", 5}, {"project", json::object()}}), "Missing path");
    EXPECT_EQ(value("project_save", {{"path", file}, {"project", json::array()}}), nullptr);
}

TEST_F(FileCommands, ProjectOpenReadsObjectsAndArraysOfRegularFiles) {
    EXPECT_EQ(value("project_open", {{"path", write(root / "a.json", "[1, {\"x\": 2}]")}}), json::parse("[1, {\"x\": 2}]"));
    EXPECT_EQ(rejection("project_open", {{"path", write(root / "s.json", "42")}}),
              "The file \"s.json\" does not hold a JSON object or array.");
    EXPECT_EQ(rejection("project_open", json::object()), "Missing path");
    EXPECT_NE(rejection("project_open", {{"path", write(root / "bad.json", "{")}}), "");
    EXPECT_EQ(rejection("project_open", {{"path", root}}),
              "The file \"" + root.filename().string() + "\" could not be read: Is a directory.");
    EXPECT_EQ(rejection("project_open", {{"path", fifo()}}), "The file \"pipe\" could not be read: Not a regular file.");
    EXPECT_EQ(rejection("project_open", {{"path", "/dev/zero"}}), "The file \"zero\" could not be read: Not a regular file.");
    EXPECT_NE(rejection("project_open", {{"path", write(root / "deep.json", std::string(100000, '['))}}), "");
}

TEST_F(FileCommands, TextFilesUpTo25MB) {
    const fs::path file = root / "notes.txt";
    EXPECT_EQ(rejection("export_text_file", {{"path", file}}), "Missing export args");
    EXPECT_EQ(rejection("export_text_file", {{"contents", "x"}}), "Missing export args");
    EXPECT_EQ(value("export_text_file", {{"path", file}, {"contents", "Grüße\n"}}), nullptr);
    EXPECT_EQ(value("read_text_file", {{"path", file}}), "Grüße\n");

    EXPECT_EQ(value("read_text_file", {{"path", sparse(root / "limit.txt", 26'214'400)}}).get<std::string>().size(),
              26'214'400u);
    EXPECT_EQ(rejection("read_text_file", {{"path", sparse(root / "over.txt", 26'214'401)}}), "File is larger than 25 MB.");
    EXPECT_EQ(rejection("read_text_file", {{"path", write(root / "latin1.txt", "caf\xe9")}}),
              "The file \"latin1.txt\" is not UTF-8 text.");
    EXPECT_EQ(rejection("read_text_file", {{"path", fifo()}}), "The file \"pipe\" could not be read: Not a regular file.");
    EXPECT_EQ(rejection("read_text_file", json::object()), "Missing path");
}

TEST_F(FileCommands, BinaryExportTakesBytesClampedIntegersOrBase64) {
    const fs::path file = root / "out.bin";
    struct Case {
        json data;
        std::optional<std::string> written; // absent: refused with "Missing binary data"
    };
    const std::vector<Case> cases{
        {json::array({0, 127, 255}), std::string("\x00\x7f\xff", 3)},
        {json::array({-5, 300, 18446744073709551615ull}), std::string("\x00\xff\xff", 3)},
        {"AAEC", std::string("\x00\x01\x02", 3)},
        {json::array(), std::string()},
        {"not base64!", std::nullopt},
        {json::object(), std::nullopt},
        {json::array({1, 1.5}), std::nullopt},
        {json::array({"1"}), std::nullopt},
        {nullptr, std::nullopt},
    };
    for (const Case& c : cases) {
        write(file, "old");
        BridgeOutcome outcome = run("export_binary_file", {{"path", file}, {"data", c.data}});
        if (c.written) {
            EXPECT_TRUE(outcome.ok) << c.data.dump() << outcome.message;
            EXPECT_EQ(read(file), *c.written) << c.data.dump();
        } else {
            EXPECT_EQ(outcome.message, "Missing binary data") << c.data.dump();
            EXPECT_EQ(read(file), "old") << c.data.dump();
        }
    }
    EXPECT_EQ(rejection("export_binary_file", {{"path", file}}), "Missing binary data");
    EXPECT_EQ(rejection("export_binary_file", {{"data", "AAEC"}}), "Missing path");
    failRenames();
    EXPECT_NE(rejection("export_binary_file", {{"path", file}, {"data", "AAEC"}}), "");
    EXPECT_EQ(read(file), "old");
}

TEST_F(FileCommands, RecentProjectsKeepFiveNewestWithoutDuplicates) {
    for (const char* path : {"A", "B", "C", "D", "E", "F"}) EXPECT_EQ(value("recent_add", {{"path", path}}), nullptr);
    EXPECT_EQ(RecentProjects::load(), (std::vector<std::string>{"F", "E", "D", "C", "B"}));
    value("recent_add", {{"path", "C"}});
    EXPECT_EQ(read(RecentProjects::location()), R"(["C","F","E","D","B"])");
    EXPECT_EQ(RecentProjects::location(), root / "data" / "com.vantrel.orra-studio.v5-shell" / "recent-projects.json");

    value("recent_add", json::object()); // no path: nothing happens
    EXPECT_EQ(RecentProjects::load().size(), 5u);

    failRenames();
    EXPECT_NE(rejection("recent_add", {{"path", "G"}}), "");
    vantrel::Files::setWriteFailureInjectionForTesting(nullptr);
    EXPECT_EQ(RecentProjects::load().front(), "C");

    write(RecentProjects::location(), "{not json");
    value("recent_add", {{"path", "/x.vorra"}});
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
    EXPECT_EQ(value("pick_save_path", {{"default_name", "report.docx"}, {"ext", "docx"}}), "/d/out.docx");
    EXPECT_EQ(panels->saveRequests.back().proposedName, "report.docx");
    EXPECT_EQ(panels->saveRequests.back().allowedExtensions, std::vector<std::string>{"docx"});
    EXPECT_EQ(value("pick_save_path", {{"defaultName", 3}, {"ext", "*"}}), nullptr);
    EXPECT_EQ(panels->saveRequests.back().proposedName, "");
    EXPECT_TRUE(panels->saveRequests.back().allowedExtensions.empty());
}

TEST_F(FileCommands, DialogOpenOptions) {
    const json filters = json::array({{{"name", "Data"}, {"extensions", {"csv", "*", ""}}},
                                      {{"name", "Bad"}, {"extensions", {"x", 1}}},
                                      "not an object",
                                      {{"extensions", {"json"}}}});
    fs::create_directories(root / "studies");
    write(root / "studies" / "a.csv", "");

    panels->itemsAnswers = {std::vector<fs::path>{"/d/a.csv", "/d/b.csv"}};
    EXPECT_EQ(value("dialog_open", {{"filters", filters}, {"title", "Pick"}, {"defaultPath", root / "studies"}}), "/d/a.csv");
    OpenPanelRequest request = panels->openRequests.back();
    EXPECT_EQ(request.allowedExtensions, (std::vector<std::string>{"csv", "json"}));
    EXPECT_EQ(request.title, "Pick");
    EXPECT_EQ(request.startingFolder, root / "studies");
    EXPECT_TRUE(request.canChooseFiles);
    EXPECT_FALSE(request.allowsMultipleSelection);

    // A file, or nothing at all, starts in its folder; folders ignore filters.
    panels->itemsAnswers = {std::vector<fs::path>{"/d/x"}};
    EXPECT_EQ(value("dialog_open", {{"directory", true}, {"filters", filters}, {"default_path", root / "studies" / "a.csv"}}), "/d/x");
    request = panels->openRequests.back();
    EXPECT_TRUE(request.allowedExtensions.empty());
    EXPECT_TRUE(request.canChooseDirectories);
    EXPECT_FALSE(request.canChooseFiles);
    EXPECT_EQ(request.startingFolder, root / "studies");
    value("dialog_open", {{"defaultPath", "/no/such/place/file.csv"}});
    EXPECT_EQ(panels->openRequests.back().startingFolder, fs::path("/no/such/place"));

    // With "multiple": an array, and null (not an empty array) when cancelled.
    panels->itemsAnswers = {std::vector<fs::path>{"/d/a", "/d/b"}, std::nullopt};
    EXPECT_EQ(value("dialog_open", {{"multiple", true}}), json::array({"/d/a", "/d/b"}));
    EXPECT_EQ(value("dialog_open", {{"multiple", true}}), nullptr);
    panels->itemsAnswers = {std::vector<fs::path>{}};
    EXPECT_EQ(value("dialog_open"), nullptr);
    value("dialog_open", {{"filters", json::array({{{"extensions", {"*"}}}})}});
    EXPECT_TRUE(panels->openRequests.back().allowedExtensions.empty());
}

TEST_F(FileCommands, DialogSaveSplitsTheDefaultPath) {
    panels->saveAnswers = {fs::path("/tmp/out/report.docx")};
    EXPECT_EQ(value("dialog_save", {{"defaultPath", "/tmp/out/report.docx"}, {"title", "Export"}}), "/tmp/out/report.docx");
    SavePanelRequest request = panels->saveRequests.back();
    EXPECT_EQ(request.startingFolder, fs::path("/tmp/out"));
    EXPECT_EQ(request.proposedName, "report.docx");
    EXPECT_EQ(request.title, "Export");
    EXPECT_TRUE(request.canCreateDirectories);

    EXPECT_EQ(value("dialog_save", {{"default_path", "report.docx"}, {"filters", json::array({{{"extensions", {"docx"}}}})}}),
              nullptr);
    request = panels->saveRequests.back();
    EXPECT_TRUE(request.startingFolder.empty());
    EXPECT_EQ(request.proposedName, "report.docx");
    EXPECT_EQ(request.allowedExtensions, std::vector<std::string>{"docx"});
}

} // namespace file_command_tests
