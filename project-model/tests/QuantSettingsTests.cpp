#include "project-model/quant/OrraQuantSettings.hpp"

#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/JSON.hpp"

#include "VantrelCore/tests/TemporaryFolderTest.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <unistd.h>

namespace quant_settings_tests {
namespace fs = std::filesystem;
using namespace orra;
using vantrel::ReliabilityMissingDataRule;
using vantrel::ScaleScoreMethod;
using vantrel::json::JSONDecodingError;

namespace {

class QuantSettingsStoreTest : public vantrel::testing::TemporaryFolderTest {
protected:
    void SetUp() override {
        TemporaryFolderTest::SetUp();
        package = root / "Study.vorra";
        fs::create_directories(package);
    }
    fs::path file() const { return package / "analysis" / "quant-settings.json"; }
    void writeFile(const std::string& bytes) const { write(file(), bytes); }
    fs::path package;
};

OrraQuantSettings fullSettings() {
    OrraQuantSettings s;
    s.selectedDescriptiveVariableName = "Zufriedenheit (gesamt)";
    s.selectedDescriptiveGroupName = "Schule \"Nord\"";
    s.selectedReliabilityItemNames = {"q3", "q1", "q2 — reversed"};
    s.constructName = "Belonging";
    s.selectedOutcomeVariableName = "score";
    s.selectedGroupVariableName = "cohort";
    s.reliabilityMissingDataRule = ReliabilityMissingDataRule::excludeIfMissingMoreThanThreshold;
    s.scaleScoreMethod = ScaleScoreMethod::sum;
    s.minimumItemCompletion = 0.65;
    s.reliabilityItemsChosen = true;
    s.groupComparisonChosen = true;
    return s;
}

TEST(QuantSettings, DefaultRecord) {
    const OrraQuantSettings s;
    EXPECT_FALSE(s.selectedDescriptiveVariableName);
    EXPECT_FALSE(s.selectedDescriptiveGroupName);
    EXPECT_TRUE(s.selectedReliabilityItemNames.empty());
    EXPECT_EQ(s.constructName, "Scale");
    EXPECT_FALSE(s.selectedOutcomeVariableName);
    EXPECT_FALSE(s.selectedGroupVariableName);
    EXPECT_EQ(s.reliabilityMissingDataRule, ReliabilityMissingDataRule::listwiseDeletion);
    EXPECT_EQ(s.scaleScoreMethod, ScaleScoreMethod::mean);
    EXPECT_EQ(s.minimumItemCompletion, 0.8);
}

// Python's reading of the files the store writes, frozen. Made with
//   python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); print(list(d)); print(json.dumps(d, sort_keys=True, ensure_ascii=True))' FILE
// on the file saved from the default record and from fullSettings().
constexpr const char* kPythonDefaultKeys[] = {"constructName",          "groupComparisonChosen",
                                              "minimumItemCompletion",  "reliabilityItemsChosen",
                                              "reliabilityMissingDataRule", "scaleScoreMethod",
                                              "selectedReliabilityItemNames"};
constexpr const char* kPythonDefault = R"py({"constructName": "Scale", "groupComparisonChosen": false, "minimumItemCompletion": 0.8, "reliabilityItemsChosen": false, "reliabilityMissingDataRule": "listwise deletion", "scaleScoreMethod": "mean", "selectedReliabilityItemNames": []})py";
constexpr const char* kPythonFullKeys[] = {
    "constructName",           "groupComparisonChosen",          "minimumItemCompletion",
    "reliabilityItemsChosen",  "reliabilityMissingDataRule",     "scaleScoreMethod",
    "selectedDescriptiveGroupName", "selectedDescriptiveVariableName", "selectedGroupVariableName",
    "selectedOutcomeVariableName", "selectedReliabilityItemNames"};
constexpr const char* kPythonFull = R"py({"constructName": "Belonging", "groupComparisonChosen": true, "minimumItemCompletion": 0.65, "reliabilityItemsChosen": true, "reliabilityMissingDataRule": "exclude case if missing more than threshold", "scaleScoreMethod": "sum", "selectedDescriptiveGroupName": "Schule \"Nord\"", "selectedDescriptiveVariableName": "Zufriedenheit (gesamt)", "selectedGroupVariableName": "cohort", "selectedOutcomeVariableName": "score", "selectedReliabilityItemNames": ["q3", "q1", "q2 \u2014 reversed"]})py";

// The top-level keys in the order they appear in the text.
std::vector<std::string> keysInFileOrder(const std::string& text) {
    std::vector<std::string> keys;
    struct Collector : nlohmann::json_sax<nlohmann::json> {
        std::vector<std::string>* keys;
        int depth = 0;
        bool null() override { return true; }
        bool boolean(bool) override { return true; }
        bool number_integer(number_integer_t) override { return true; }
        bool number_unsigned(number_unsigned_t) override { return true; }
        bool number_float(number_float_t, const string_t&) override { return true; }
        bool string(string_t&) override { return true; }
        bool binary(binary_t&) override { return true; }
        bool start_object(std::size_t) override { return ++depth, true; }
        bool key(string_t& k) override {
            if (depth == 1) keys->push_back(k);
            return true;
        }
        bool end_object() override { return --depth, true; }
        bool start_array(std::size_t) override { return ++depth, true; }
        bool end_array() override { return --depth, true; }
        bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }
    } collector;
    collector.keys = &keys;
    nlohmann::json::sax_parse(text, &collector);
    return keys;
}

TEST_F(QuantSettingsStoreTest, SavedFilesReadBackInPythonAsTheRecord) {
    struct Case {
        const char* name;
        OrraQuantSettings settings;
        std::vector<std::string> keys;
        const char* python;
    };
    const Case cases[] = {
        {"default", OrraQuantSettings{}, {std::begin(kPythonDefaultKeys), std::end(kPythonDefaultKeys)}, kPythonDefault},
        {"full", fullSettings(), {std::begin(kPythonFullKeys), std::end(kPythonFullKeys)}, kPythonFull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OrraQuantSettingsStore::save(c.settings, package);
        const std::string text = vantrel::Files::readAll(file());
        EXPECT_EQ(keysInFileOrder(text), c.keys);
        EXPECT_EQ(nlohmann::json::parse(text), nlohmann::json::parse(c.python));
        EXPECT_NE(text.find("\n  \"constructName\""), std::string::npos) << "pretty-printed, one member per line";
        EXPECT_EQ(OrraQuantSettingsStore::load(package), c.settings);
    }
}

TEST_F(QuantSettingsStoreTest, NonFiniteCompletionSurvivesTheFile) {
    OrraQuantSettings s;
    s.minimumItemCompletion = std::numeric_limits<double>::infinity();
    OrraQuantSettingsStore::save(s, package);
    EXPECT_EQ(nlohmann::json::parse(vantrel::Files::readAll(file()))["minimumItemCompletion"], "Infinity");
    EXPECT_EQ(OrraQuantSettingsStore::load(package), s);
}

// A valid file's object, for cases that change one thing about it.
nlohmann::json validObject() {
    return nlohmann::json::parse(R"({
        "constructName": "Scale",
        "minimumItemCompletion": 0.8,
        "reliabilityMissingDataRule": "listwise deletion",
        "scaleScoreMethod": "mean",
        "selectedReliabilityItemNames": []
    })");
}

std::string with(const std::function<void(nlohmann::json&)>& change) {
    nlohmann::json object = validObject();
    change(object);
    return object.dump(2);
}

TEST_F(QuantSettingsStoreTest, TolerantWhereTheRecordIsOptional) {
    struct Case {
        const char* name;
        std::string bytes;
        std::function<void(OrraQuantSettings&)> expected;
    };
    const Case cases[] = {
        {"optional names null", with([](auto& o) {
             o["selectedOutcomeVariableName"] = nullptr;
             o["selectedGroupVariableName"] = nullptr;
             o["selectedDescriptiveVariableName"] = nullptr;
             o["selectedDescriptiveGroupName"] = nullptr;
         }),
         [](auto&) {}},
        {"unknown keys ignored", with([](auto& o) {
             o["futureOption"] = nlohmann::json{{"nested", {1, 2, 3}}};
             o["selectedOutcomeVariableName"] = "score";
         }),
         [](auto& s) { s.selectedOutcomeVariableName = "score"; }},
        // Files written before the flags existed read as "not chosen" (validObject has none).
        {"chosen flags", with([](auto& o) {
             o["reliabilityItemsChosen"] = true;
             o["groupComparisonChosen"] = nullptr;
         }),
         [](auto& s) { s.reliabilityItemsChosen = true; }},
        {"integer completion", with([](auto& o) { o["minimumItemCompletion"] = 1; }),
         [](auto& s) { s.minimumItemCompletion = 1.0; }},
        {"available-item mean, sum", with([](auto& o) {
             o["reliabilityMissingDataRule"] = "available-item mean";
             o["scaleScoreMethod"] = "sum";
         }),
         [](auto& s) {
             s.reliabilityMissingDataRule = ReliabilityMissingDataRule::availableItemMean;
             s.scaleScoreMethod = ScaleScoreMethod::sum;
         }},
        {"compact layout, items kept in order", R"({"selectedReliabilityItemNames":["b","a","b"],"scaleScoreMethod":"mean","reliabilityMissingDataRule":"listwise deletion","minimumItemCompletion":0.8,"constructName":""})",
         [](auto& s) {
             s.selectedReliabilityItemNames = {"b", "a", "b"};
             s.constructName = "";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(c.bytes);
        OrraQuantSettings expected;
        c.expected(expected);
        EXPECT_EQ(OrraQuantSettingsStore::load(package), expected);
    }
}

TEST_F(QuantSettingsStoreTest, StrictReadingFailsWithADecodingError) {
    const std::string hugeText(4 * 1024 * 1024, 'x');
    std::string deep;
    for (int i = 0; i < 100000; ++i) deep += '[';
    struct Case {
        const char* name;
        std::string bytes;
        const char* keyPath; // nullptr: a fault of the whole file
    };
    const Case cases[] = {
        {"empty file", "", nullptr},
        {"truncated", validObject().dump(2).substr(0, 60), nullptr},
        {"trailing bytes", validObject().dump() + " {}", nullptr},
        {"top-level array", "[]", nullptr},
        {"top-level null", "null", nullptr},
        {"empty object", "{}", nullptr},
        {"missing completion", with([](auto& o) { o.erase("minimumItemCompletion"); }), "minimumItemCompletion"},
        {"missing items", with([](auto& o) { o.erase("selectedReliabilityItemNames"); }), "selectedReliabilityItemNames"},
        {"null construct", with([](auto& o) { o["constructName"] = nullptr; }), "constructName"},
        {"numeric construct", with([](auto& o) { o["constructName"] = 5; }), "constructName"},
        {"unknown method", with([](auto& o) { o["scaleScoreMethod"] = "median"; }), "scaleScoreMethod"},
        {"method by display name", with([](auto& o) { o["scaleScoreMethod"] = "Mean score"; }), "scaleScoreMethod"},
        {"rule in other case", with([](auto& o) { o["reliabilityMissingDataRule"] = "Listwise deletion"; }),
         "reliabilityMissingDataRule"},
        {"huge rule text", with([&](auto& o) { o["reliabilityMissingDataRule"] = hugeText; }), "reliabilityMissingDataRule"},
        {"rule as number", with([](auto& o) { o["reliabilityMissingDataRule"] = 0; }), "reliabilityMissingDataRule"},
        {"completion as text", with([](auto& o) { o["minimumItemCompletion"] = "0.8"; }), "minimumItemCompletion"},
        {"completion as bool", with([](auto& o) { o["minimumItemCompletion"] = true; }), "minimumItemCompletion"},
        {"items as text", with([](auto& o) { o["selectedReliabilityItemNames"] = "q1"; }), "selectedReliabilityItemNames"},
        {"item not text", with([](auto& o) { o["selectedReliabilityItemNames"] = {"q1", 2}; }), "selectedReliabilityItemNames"},
        {"optional name wrong type", with([](auto& o) { o["selectedOutcomeVariableName"] = 3; }), "selectedOutcomeVariableName"},
        {"invalid UTF-8", "{\"constructName\": \"\xC3\x28\"}", nullptr},
        {"deep nesting", "{\"other\": " + deep, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(c.bytes);
        try {
            OrraQuantSettingsStore::load(package);
            ADD_FAILURE() << "read without error";
        } catch (const JSONDecodingError& error) {
            EXPECT_EQ(std::string(error.what()).rfind("The quantitative settings could not be read: ", 0), 0u) << error.what();
            EXPECT_LT(std::string(error.what()).size(), 1000u);
            if (c.keyPath) {
                EXPECT_EQ(error.keyPath().rfind(c.keyPath, 0), 0u) << error.keyPath();
            }
        }
        // The file is neither repaired nor replaced.
        EXPECT_EQ(vantrel::Files::readAll(file()), c.bytes);
    }
}

TEST_F(QuantSettingsStoreTest, MissingFileIsAbsentAndCreatesNothing) {
    EXPECT_FALSE(OrraQuantSettingsStore::load(package));
    EXPECT_FALSE(fs::exists(package / "analysis"));

    const fs::path fresh = package / "later" / "New.vorra";
    fs::create_directories(fresh);
    OrraQuantSettingsStore::save(fullSettings(), fresh);
    EXPECT_TRUE(fs::is_regular_file(fresh / "analysis" / "quant-settings.json"));
    EXPECT_FALSE(fs::exists(fresh / "manifest.json"));
    EXPECT_EQ(OrraQuantSettingsStore::load(fresh), fullSettings());
}

TEST_F(QuantSettingsStoreTest, FailuresPassThroughAndKeepThePreviousFile) {
    OrraQuantSettingsStore::save(fullSettings(), package);
    const std::string before = vantrel::Files::readAll(file());

    vantrel::Files::setWriteFailureInjectionForTesting([](std::string_view step) { return step == "write"; });
    EXPECT_THROW(OrraQuantSettingsStore::save(OrraQuantSettings{}, package), vantrel::FileWriteError);
    vantrel::Files::setWriteFailureInjectionForTesting(nullptr);
    EXPECT_EQ(vantrel::Files::readAll(file()), before);
    EXPECT_EQ(OrraQuantSettingsStore::load(package), fullSettings());

    // A file where the area folder belongs; a folder where the file belongs.
    const fs::path other = package / "other.vorra";
    fs::create_directories(other);
    std::ofstream(other / "analysis") << "not a folder";
    EXPECT_THROW(OrraQuantSettingsStore::save(OrraQuantSettings{}, other), vantrel::FileWriteError);
    fs::remove(other / "analysis");
    fs::create_directories(other / "analysis" / "quant-settings.json");
    EXPECT_THROW(OrraQuantSettingsStore::load(other), vantrel::FileReadError);
}

TEST_F(QuantSettingsStoreTest, UnreadableFileIsMovedAsideBeforeTheNextSave) {
    using namespace std::chrono;
    const sys_seconds now = sys_days{2026y / 12 / 12} + hours(18) + minutes(5) + seconds(9);
    EXPECT_FALSE(OrraQuantSettingsStore::moveAside(package, now)); // nothing to move

    const std::string newer = with([](auto& o) { o["scaleScoreMethod"] = "trimmed mean"; });
    writeFile(newer);
    EXPECT_THROW(OrraQuantSettingsStore::load(package), JSONDecodingError);

    // The caller fell back to defaults; before saving them it keeps the file.
    const auto kept = OrraQuantSettingsStore::moveAside(package, now);
    ASSERT_TRUE(kept);
    EXPECT_EQ(*kept, package / "analysis" / "quant-settings.unreadable-20261212T180509Z.json");
    EXPECT_EQ(vantrel::Files::readAll(*kept), newer);
    EXPECT_FALSE(OrraQuantSettingsStore::load(package));

    OrraQuantSettingsStore::save(OrraQuantSettings{}, package);
    EXPECT_EQ(OrraQuantSettingsStore::load(package), OrraQuantSettings{});
    EXPECT_EQ(vantrel::Files::readAll(*kept), newer);
}

} // namespace
}  // namespace quant_settings_tests
