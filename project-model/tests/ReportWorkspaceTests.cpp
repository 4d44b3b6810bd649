#include "project-model/report/OrraReportWorkspaceStore.hpp"

#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/ISODate.hpp"

#include "VantrelCore/tests/TemporaryFolderTest.hpp"
#include "testing/TestData.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <functional>
#include <unistd.h>

namespace report_workspace_tests {
namespace fs = std::filesystem;
using namespace orra;
using vantrel::json::JSONDecodingError;

namespace {

std::chrono::sys_seconds at(std::string_view iso) { return *vantrel::ISODate::parse(iso); }
std::chrono::sys_seconds now() { return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()); }

using enum OrraReportSection;

class ReportWorkspaceStoreTest : public vantrel::testing::TemporaryFolderTest {
protected:
    fs::path file() const { return root / "report" / "workspace.json"; }

    static OrraReportWorkspace sample() {
        return OrraReportWorkspace("  Équipe d’évaluation — Schule \"Nord\" ", "First line.\nSecond line.",
                                   {quotes, methods, quotes}, 12, at("2001-02-03T04:05:06Z"));
    }

};

} // namespace

TEST(ReportSection, CasesRawValuesAndLabels) {
    struct Case {
        OrraReportSection section;
        const char* raw;
        const char* label;
    };
    const Case cases[] = {
        {methods, "methods", "Methods summary"},
        {quantitative, "quantitative", "Quantitative results"},
        {qualitative, "qualitative", "Qualitative themes"},
        {integration, "integration", "Integration narrative"},
        {rigor, "rigor", "Rigor checklist"},
        {quotes, "quotes", "Illustrative quotes"},
    };
    const auto all = vantrel::allCases<OrraReportSection>();
    ASSERT_EQ(all.size(), std::size(cases));
    for (std::size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(cases[i].raw);
        EXPECT_EQ(all[i], cases[i].section) << "settings screen order";
        EXPECT_EQ(rawValue(cases[i].section), cases[i].raw);
        EXPECT_EQ(id(cases[i].section), cases[i].raw);
        EXPECT_EQ(label(cases[i].section), cases[i].label);
        EXPECT_EQ(vantrel::fromRawValue<OrraReportSection>(cases[i].raw), cases[i].section);
    }
    for (const char* other : {"summary", "Methods", "", "methods "})
        EXPECT_FALSE(vantrel::fromRawValue<OrraReportSection>(other)) << other;
}

TEST(ReportWorkspace, DefaultsClampingAndSectionSwitches) {
    const auto before = now();
    const OrraReportWorkspace defaults;
    EXPECT_EQ(defaults.formatVersion, 1);
    EXPECT_EQ(defaults.authorLine, "");
    EXPECT_EQ(defaults.customIntroduction, "");
    EXPECT_EQ(defaults.enabledSections,
              (std::vector<OrraReportSection>{methods, quantitative, qualitative, integration, rigor, quotes}));
    EXPECT_EQ(defaults.maxQuotes, 5);
    EXPECT_GE(defaults.updatedAt, before);
    EXPECT_LE(defaults.updatedAt, now());

    const std::pair<std::int64_t, std::int64_t> clamping[] = {{0, 1}, {-7, 1}, {1, 1}, {13, 13}, {20, 20}, {50, 20}};
    for (auto [given, stored] : clamping) {
        const OrraReportWorkspace w("a", "b", {rigor}, given, at("2026-12-10T17:41:55Z"));
        EXPECT_EQ(w.maxQuotes, stored) << given;
        EXPECT_EQ(w.formatVersion, 1);
    }

    const OrraReportWorkspace some("", "", {rigor, quotes, rigor}, 5, at("2026-12-10T17:41:55Z"));
    for (OrraReportSection s : vantrel::allCases<OrraReportSection>())
        EXPECT_EQ(some.isEnabled(s), s == rigor || s == quotes) << rawValue(s);
    const OrraReportWorkspace none("", "", {}, 5, at("2026-12-10T17:41:55Z"));
    for (OrraReportSection s : vantrel::allCases<OrraReportSection>()) EXPECT_FALSE(none.isEnabled(s));
}

// The example file, as the writer of the original application laid it out.
TEST_F(ReportWorkspaceStoreTest, ExampleFileLoadsAndResavesToEqualJSON) {
    const std::string original = vantrel::Files::readAll(orra::testing::modelTestData() / "report" / "example-workspace.json");
    write(file(), original);
    const std::optional<OrraReportWorkspace> loaded = OrraReportWorkspaceStore::load(root);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, OrraReportWorkspace("Evaluation Team, School of Education", "", {methods, quantitative, quotes}, 5,
                                           at("2026-12-10T17:41:55Z")));

    OrraReportWorkspaceStore::save(*loaded, root);
    nlohmann::json resaved = nlohmann::json::parse(vantrel::Files::readAll(file()));
    nlohmann::json expected = nlohmann::json::parse(original);
    resaved.erase("updatedAt");
    expected.erase("updatedAt");
    EXPECT_EQ(resaved, expected);
}

// Python's reading of the file saved from sample(), frozen. Made with
//   python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); print(list(d)); d.pop("updatedAt"); print(json.dumps(d, sort_keys=True))' FILE
constexpr const char* kPythonSample =
    R"py({"authorLine": "  \u00c9quipe d\u2019\u00e9valuation \u2014 Schule \"Nord\" ", "customIntroduction": "First line.\nSecond line.", "enabledSections": ["quotes", "methods", "quotes"], "formatVersion": 1, "maxQuotes": 12})py";

TEST_F(ReportWorkspaceStoreTest, SaveWritesSixSortedKeysAndStampsOnlyTheWrittenCopy) {
    const fs::path package = root / "Study.vorra"; // "report" does not exist yet
    fs::create_directories(package);
    const OrraReportWorkspace workspace = sample();
    const auto before = now();
    OrraReportWorkspaceStore::save(workspace, package);
    const auto after = now();

    EXPECT_EQ(workspace.updatedAt, at("2001-02-03T04:05:06Z")) << "the caller's record keeps its time";
    const std::string text = vantrel::Files::readAll(package / "report" / "workspace.json");
    nlohmann::json written = nlohmann::json::parse(text);
    std::vector<std::string> keys;
    for (const auto& [key, value] : written.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"authorLine", "customIntroduction", "enabledSections", "formatVersion",
                                              "maxQuotes", "updatedAt"}));
    EXPECT_LT(text.find("\"authorLine\""), text.find("\"customIntroduction\"")) << "sorted in the file itself";
    EXPECT_NE(text.find("\n  \"maxQuotes\": 12,\n"), std::string::npos) << "pretty-printed, one key per line";

    const std::optional<std::chrono::sys_seconds> stamped = vantrel::ISODate::parse(written["updatedAt"].get<std::string>());
    ASSERT_TRUE(stamped);
    EXPECT_GE(*stamped, before);
    EXPECT_LE(*stamped, after);
    written.erase("updatedAt");
    EXPECT_EQ(written, nlohmann::json::parse(kPythonSample));

    std::optional<OrraReportWorkspace> loaded = OrraReportWorkspaceStore::load(package);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->updatedAt, *stamped);
    loaded->updatedAt = workspace.updatedAt;
    EXPECT_EQ(*loaded, workspace);
}

namespace {

// A valid file's object, for cases that change one thing about it.
nlohmann::json validObject() {
    return nlohmann::json::parse(R"({
        "authorLine": "Team",
        "customIntroduction": "",
        "enabledSections": ["methods", "rigor"],
        "formatVersion": 1,
        "maxQuotes": 5,
        "updatedAt": "2026-12-10T17:41:55Z"
    })");
}

std::string with(const std::function<void(nlohmann::json&)>& change) {
    nlohmann::json object = validObject();
    change(object);
    return object.dump(2);
}

} // namespace

TEST_F(ReportWorkspaceStoreTest, ValuesAreTakenAsStored) {
    struct Case {
        const char* name;
        std::string bytes;
        std::function<void(OrraReportWorkspace&)> expected;
    };
    const Case cases[] = {
        {"maxQuotes 0 is not clamped", with([](auto& o) { o["maxQuotes"] = 0; }), [](auto& w) { w.maxQuotes = 0; }},
        {"maxQuotes 50 is not clamped", with([](auto& o) { o["maxQuotes"] = 50; }), [](auto& w) { w.maxQuotes = 50; }},
        {"negative maxQuotes kept", with([](auto& o) { o["maxQuotes"] = -3; }), [](auto& w) { w.maxQuotes = -3; }},
        {"a later format version", with([](auto& o) { o["formatVersion"] = 7; }), [](auto& w) { w.formatVersion = 7; }},
        {"no sections", with([](auto& o) { o["enabledSections"] = nlohmann::json::array(); }),
         [](auto& w) { w.enabledSections.clear(); }},
        {"order and repeats kept", with([](auto& o) { o["enabledSections"] = {"quotes", "methods", "quotes"}; }),
         [](auto& w) { w.enabledSections = {quotes, methods, quotes}; }},
        {"unknown keys ignored", with([](auto& o) { o["theme"] = {{"font", nullptr}}; }), [](auto&) {}},
        {"a numeric offset is converted to UTC", with([](auto& o) { o["updatedAt"] = "2026-12-10T19:41:55+02:00"; }),
         [](auto&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(file(), c.bytes);
        OrraReportWorkspace expected("Team", "", {methods, rigor}, 5, at("2026-12-10T17:41:55Z"));
        c.expected(expected);
        EXPECT_EQ(OrraReportWorkspaceStore::load(root), expected);
    }
}

TEST_F(ReportWorkspaceStoreTest, AnyFaultRejectsTheWholeFile) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* message; // empty: only the error type is checked
    };
    std::vector<Case> cases;
    for (const char* key : {"authorLine", "customIntroduction", "enabledSections", "formatVersion", "maxQuotes", "updatedAt"})
        cases.push_back({key, with([key](auto& o) { o.erase(key); }), ""});
    const Case more[] = {
        {"missing key named", with([](auto& o) { o.erase("maxQuotes"); }),
         "The report settings file could not be read: the key \"maxQuotes\" is missing."},
        {"null author line", with([](auto& o) { o["authorLine"] = nullptr; }), ""},
        {"unknown section", with([](auto& o) { o["enabledSections"] = {"methods", "summary"}; }),
         "The report settings file could not be read: \"enabledSections[1]\" has the unknown value \"summary\"."},
        {"section given by number", with([](auto& o) { o["enabledSections"] = {0}; }), ""},
        {"sections as one text", with([](auto& o) { o["enabledSections"] = "methods"; }), ""},
        {"introduction as a number", with([](auto& o) { o["customIntroduction"] = 3; }), ""},
        {"version as text", with([](auto& o) { o["formatVersion"] = "1"; }), ""},
        {"version with a fraction", with([](auto& o) { o["formatVersion"] = 1.5; }), ""},
        {"maxQuotes with a fraction", with([](auto& o) { o["maxQuotes"] = 5.5; }), ""},
        {"maxQuotes past 64 bits", with([](auto& o) { o["maxQuotes"] = 18446744073709551615ull; }), ""},
        {"maxQuotes as true", with([](auto& o) { o["maxQuotes"] = true; }), ""},
        {"fractional seconds", with([](auto& o) { o["updatedAt"] = "2026-12-10T17:41:55.250Z"; }),
         "The report settings file could not be read: \"updatedAt\" must be an ISO 8601 date-time."},
        {"date without zone", with([](auto& o) { o["updatedAt"] = "2026-12-10T17:41:55"; }), ""},
        {"date alone", with([](auto& o) { o["updatedAt"] = "2026-12-10"; }), ""},
        {"date as seconds", with([](auto& o) { o["updatedAt"] = 786297600; }), ""},
        {"top level an array", "[" + validObject().dump() + "]", ""},
        {"truncated", validObject().dump().substr(0, 40), ""},
        {"trailing bytes", validObject().dump() + " {}", ""},
        {"empty file", "", ""},
        {"deeply nested unknown key", R"({"x":)" + std::string(100000, '[') + std::string(100000, ']') + "}", ""},
    };
    cases.insert(cases.end(), std::begin(more), std::end(more));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(file(), c.bytes);
        try {
            OrraReportWorkspaceStore::load(root);
            ADD_FAILURE() << "accepted";
        } catch (const JSONDecodingError& error) {
            if (*c.message) {
                EXPECT_STREQ(error.what(), c.message);
            }
        }
    }
}

TEST_F(ReportWorkspaceStoreTest, MissingFileIsAbsentAndOtherFailuresAreThrownUnchanged) {
    EXPECT_FALSE(OrraReportWorkspaceStore::load(root));
    EXPECT_FALSE(fs::exists(root / "report")) << "loading creates nothing";

    fs::create_directories(file()); // a folder where the file belongs
    EXPECT_THROW(OrraReportWorkspaceStore::load(root), vantrel::FileReadError);

    fs::remove_all(root / "report");
    write(root / "report", "a file where the folder belongs");
    EXPECT_THROW(OrraReportWorkspaceStore::save(sample(), root), vantrel::FileWriteError);
}

TEST_F(ReportWorkspaceStoreTest, FailedWriteKeepsThePreviousFile) {
    OrraReportWorkspaceStore::save(sample(), root);
    const std::string previous = vantrel::Files::readAll(file());
    for (const char* step : {"open", "write", "sync", "rename"}) {
        SCOPED_TRACE(step);
        vantrel::Files::setWriteFailureInjectionForTesting([step](std::string_view s) { return s == step; });
        EXPECT_THROW(OrraReportWorkspaceStore::save(OrraReportWorkspace(), root), vantrel::FileWriteError);
        vantrel::Files::setWriteFailureInjectionForTesting(nullptr);
        EXPECT_EQ(vantrel::Files::readAll(file()), previous);
        EXPECT_EQ(std::distance(fs::directory_iterator(root / "report"), fs::directory_iterator()), 1) << "no temporary left";
    }
}

TEST_F(ReportWorkspaceStoreTest, UnreadableFileIsMovedAsideBeforeASaveOverIt) {
    EXPECT_FALSE(OrraReportWorkspaceStore::moveAside(root, at("2026-12-12T17:45:00Z")));

    const std::string broken = with([](auto& o) { o["enabledSections"] = {"summary"}; });
    write(file(), broken);
    EXPECT_THROW(OrraReportWorkspaceStore::load(root), JSONDecodingError);
    const std::optional<fs::path> aside = OrraReportWorkspaceStore::moveAside(root, at("2026-12-12T17:45:00Z"));
    ASSERT_TRUE(aside);
    EXPECT_EQ(*aside, root / "report" / "workspace.unreadable-20261212T174500Z.json");
    EXPECT_EQ(vantrel::Files::readAll(*aside), broken);
    EXPECT_FALSE(OrraReportWorkspaceStore::load(root));

    OrraReportWorkspaceStore::save(sample(), root);
    EXPECT_TRUE(OrraReportWorkspaceStore::load(root));
    EXPECT_EQ(vantrel::Files::readAll(*aside), broken);
}
}  // namespace report_workspace_tests
