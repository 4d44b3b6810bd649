/*
 * These tests check how the integration workspace is read from JSON, written back, and saved and
 * loaded from a package folder. Reading goes through OrraIntegrationWorkspace::fromJSON with an
 * explicit reading time, which becomes updatedAt when the file has none. The top level is
 * tolerant: missing or null keys take the defaults of a new workspace. The records inside are
 * strict: one bad value throws JSONDecodingError naming its dotted key path. Store tests cover
 * writing integration/workspace.json, failures injected at each write step, and moving an
 * unreadable file aside.
 */
#include "project-model/integration/OrraIntegrationWorkspace.hpp"

#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/ISODate.hpp"
#include "VantrelCore/support/JSON.hpp"

#include "VantrelCore/tests/TemporaryFolderTest.hpp"
#include "testing/TestData.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <unistd.h>

namespace integration_workspace_tests {
namespace fs = std::filesystem;
using namespace orra;
using vantrel::UUID;
using vantrel::json::JSONDecodingError;
using nlohmann::json;

namespace {

// The integration folder of the model test data, which holds full_workspace.json.
const fs::path kData = orra::testing::modelTestData() / "integration";
// The record name given to every json::Value built in these tests.
constexpr std::string_view kRecord = "integration workspace";

json fixture(const char* name) { return json::parse(vantrel::Files::readAll(kData / name)); }

// Turns a date-time literal into whole seconds, both for comparisons and for use as a reading
// time.
std::chrono::sys_seconds at(const char* text) { return *vantrel::ISODate::parse(text); }

// The fixed default reading time makes an updatedAt filled in from `now` predictable.
OrraIntegrationWorkspace read(const json& document,
                              std::chrono::sys_seconds now = at("2026-12-12T12:00:00Z")) {
    return OrraIntegrationWorkspace::fromJSON(vantrel::json::Value(document, kRecord), now);
}

// A save stamps the current time, so comparisons of saved files drop updatedAt first.
json withoutUpdatedAt(json document) {
    document.erase("updatedAt");
    return document;
}

std::chrono::sys_seconds nowSeconds() {
    // Flooring to whole seconds matches updatedAt's precision, so a stamp taken between two calls
    // lies within [before, after].
    return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
}

} // namespace

// ---- the whole file

TEST(IntegrationWorkspaceJSONTest, FullFileReadsAndWritesBackUnchanged) {
    const json original = fixture("full_workspace.json");
    const OrraIntegrationWorkspace workspace = read(original);

    // Writing must reproduce the fixture exactly, so the fixture is already in the written form:
    // sorted keys, upper-case ids, and optional values left out.
    EXPECT_EQ(toJSON(workspace), original);
    EXPECT_EQ(read(toJSON(workspace)), workspace);

    // Spot checks that the values landed in the right fields.
    ASSERT_EQ(workspace.jointDisplays.size(), 1u);
    const OrraJointDisplay& display = workspace.jointDisplays[0];
    ASSERT_EQ(display.rows.size(), 3u);
    // Exact double equality holds because the value is read from the same decimal text each time.
    EXPECT_EQ(display.rows[0].quantMean, 3.3333333333333335);
    EXPECT_EQ(display.rows[1].quantSD, std::nullopt);
    EXPECT_EQ(display.rows[2].quantMean, std::nullopt);
    EXPECT_EQ(display.rows[2].themeCounts.at(*UUID::fromText("9A8B7C6D-5E4F-4A3B-9C2D-1E0F9A8B7C6D")), 5);
    EXPECT_EQ(workspace.selectedJointDisplayID, display.id);
    EXPECT_EQ(workspace.convergenceNotes[0].convergenceType, OrraConvergenceType::expansion);
    EXPECT_FALSE(workspace.convergenceNotes[1].themeID);
    EXPECT_EQ(workspace.convergenceNotes[1].title, "  Draft note  ");
    EXPECT_EQ(workspace.quantResultsToExplain[1].priority, "urgent");
    EXPECT_EQ(workspace.qualSamplingPlan.linkedResultIDs[1], workspace.quantResultsToExplain[1].id);
    EXPECT_EQ(workspace.evidenceStrength.overallRating, 4);
    EXPECT_EQ(workspace.updatedAt, at("2026-12-01T10:05:07Z"));
}

TEST(IntegrationWorkspaceJSONTest, SavedFileKeepsEveryKeyAndSortsThem) {
    // The process id in the folder name keeps parallel runs apart.
    const fs::path package = fs::temp_directory_path() / ("orra-integration-keys-" + std::to_string(::getpid()));
    fs::remove_all(package);
    fs::create_directories(package);
    const OrraIntegrationWorkspace workspace = read(fixture("full_workspace.json"));
    OrraIntegrationWorkspaceStore::save(workspace, package);
    const std::string text = vantrel::Files::readAll(package / "integration" / "workspace.json");
    const json saved = json::parse(text);
    // The folder is removed before any assertion, so a failing ASSERT does not leave it behind.
    fs::remove_all(package);

    EXPECT_EQ(withoutUpdatedAt(saved), withoutUpdatedAt(fixture("full_workspace.json")));
    // Each top-level key is looked for at two-space indent after a newline, which nested keys
    // (indented deeper) cannot match. Every match must lie after the previous one, which proves
    // the keys are sorted. The first match is past 0 because the text starts with "{".
    std::size_t position = 0;
    for (const char* key : {"contextualLensReviews", "convergenceNotes", "evidenceStrength", "formatVersion",
                            "integrationNarrative", "jointDisplays", "mergeCompareRows", "metaInferences",
                            "qualSamplingPlan", "qualToQuantMeasures", "quantResultsToExplain", "quantToQualLinks",
                            "rigorItems", "selectedJointDisplayID", "updatedAt"}) {
        const std::size_t found = text.find("\n  \"" + std::string(key) + "\": ");
        ASSERT_NE(found, std::string::npos) << key;
        EXPECT_GT(found, position) << key;
        position = found;
    }
}

// ---- tolerance at the top level

TEST(IntegrationWorkspaceJSONTest, EmptyObjectReadsAsTheDefaultWorkspace) {
    const auto now = at("2026-12-12T12:34:56Z");
    const OrraIntegrationWorkspace workspace = read(json::object(), now);
    OrraIntegrationWorkspace expected;
    // An empty object yields exactly a new workspace stamped with the reading time.
    expected.updatedAt = now;
    EXPECT_EQ(workspace, expected);

    EXPECT_EQ(workspace.formatVersion, 1);
    EXPECT_EQ(workspace.qualSamplingPlan.strategy, "Purposeful maximum variation");
    EXPECT_TRUE(workspace.qualSamplingPlan.linkedResultIDs.empty());
    EXPECT_EQ(workspace.evidenceStrength.overallRating, 3);
    EXPECT_FALSE(workspace.selectedJointDisplayID);

    // The default rigor checklist in the order it is expected, every item incomplete and with
    // empty notes.
    const std::vector<std::pair<std::string, std::string>> rigor{
        {"data_quality", "Data quality reviewed for both strands"},
        {"roles", "Variable roles documented and defensible"},
        {"qual_audit", "Qual coding trail reviewed (human decisions primary)"},
        {"dissent", "Discordant evidence documented, not hidden"},
        {"limitations", "Integration limitations stated plainly"},
        {"meta", "Meta-inferences distinguish evidence from interpretation"},
    };
    ASSERT_EQ(workspace.rigorItems.size(), rigor.size());
    for (std::size_t i = 0; i < rigor.size(); ++i) {
        EXPECT_EQ(workspace.rigorItems[i].id, rigor[i].first);
        EXPECT_EQ(workspace.rigorItems[i].label, rigor[i].second);
        EXPECT_FALSE(workspace.rigorItems[i].isComplete);
        EXPECT_EQ(workspace.rigorItems[i].notes, "");
    }

    // Every key null reads the same as every key missing.
    json allNull = json::object();
    // Keys are taken from the written defaults, so every key the writer emits is tried as null.
    // selectedJointDisplayID is unset there and so is not among them.
    const json defaults = toJSON(expected);
    for (const auto& [key, value] : defaults.items()) allNull[key] = nullptr;
    EXPECT_EQ(read(allNull, now), expected);

    // Without a time in the file the moment of reading is taken.
    const auto before = nowSeconds();
    // decode has no reading-time parameter and uses the clock, so the result is only bracketed.
    const OrraIntegrationWorkspace decoded = OrraIntegrationWorkspace::decode("{}");
    EXPECT_GE(decoded.updatedAt, before);
    EXPECT_LE(decoded.updatedAt, nowSeconds());
}

TEST(IntegrationWorkspaceJSONTest, PresentKeysAreKeptAsRead) {
    // A present but empty list is kept empty, not refilled with the default rigor items.
    EXPECT_TRUE(read(json{{"rigorItems", json::array()}}).rigorItems.empty());
    // formatVersion is stored and written as read; 0 and 7 are not rejected.
    for (std::int64_t version : {0, 7}) {
        const OrraIntegrationWorkspace workspace = read(json{{"formatVersion", version}});
        EXPECT_EQ(workspace.formatVersion, version);
        EXPECT_EQ(toJSON(workspace)["formatVersion"], version);
    }
    // Null for an optional id reads as unset and is not written. The unknown "future" key is
    // dropped on writing.
    const OrraIntegrationWorkspace unselected = read(json{{"selectedJointDisplayID", nullptr}, {"future", 1}});
    EXPECT_FALSE(unselected.selectedJointDisplayID);
    EXPECT_FALSE(toJSON(unselected).contains("selectedJointDisplayID"));
    EXPECT_FALSE(toJSON(unselected).contains("future"));
}

// ---- strictness inside

TEST(IntegrationWorkspaceJSONTest, OneBadRecordFailsTheWholeFile) {
    struct Case {
        const char* what;
        std::function<void(json&)> spoil;
        std::string keyPath; // the path the error names
    };
    // Each case spoils one value of the full fixture: a missing required key, a wrong type,
    // fractional seconds, a capitalised raw value, null for a required text, or an empty-text
    // UUID. The error must name the spoiled element's exact path.
    const std::vector<Case> cases{
        {"display without rows", [](json& j) { j["jointDisplays"][0].erase("rows"); }, "jointDisplays[0].rows"},
        {"themeCounts of odd length",
         [](json& j) { j["jointDisplays"][0]["rows"][0]["themeCounts"].erase(3); },
         "jointDisplays[0].rows[0].themeCounts"},
        {"themeCounts as an object",
         [](json& j) { j["jointDisplays"][0]["rows"][0]["themeCounts"] = json{{"9A8B7C6D-5E4F-4A3B-9C2D-1E0F9A8B7C6D", 2}}; },
         "jointDisplays[0].rows[0].themeCounts"},
        {"themeCounts count as text",
         [](json& j) { j["jointDisplays"][0]["rows"][1]["themeCounts"][1] = "1"; },
         "jointDisplays[0].rows[1].themeCounts[1]"},
        {"themeCounts id not a UUID",
         [](json& j) { j["jointDisplays"][0]["rows"][1]["themeCounts"][2] = "theme-2"; },
         "jointDisplays[0].rows[1].themeCounts[2]"},
        {"row without quantN", [](json& j) { j["jointDisplays"][0]["rows"][2].erase("quantN"); },
         "jointDisplays[0].rows[2].quantN"},
        {"quantMean as text", [](json& j) { j["jointDisplays"][0]["rows"][0]["quantMean"] = "3.3"; },
         "jointDisplays[0].rows[0].quantMean"},
        {"display time with fractions",
         [](json& j) { j["jointDisplays"][0]["updatedAt"] = "2026-12-01T10:00:00.5Z"; },
         "jointDisplays[0].updatedAt"},
        {"capitalised convergence type", [](json& j) { j["convergenceNotes"][1]["convergenceType"] = "Partial"; },
         "convergenceNotes[1].convergenceType"},
        {"note without codeIDs", [](json& j) { j["convergenceNotes"][0].erase("codeIDs"); },
         "convergenceNotes[0].codeIDs"},
        {"rigor line without notes", [](json& j) { j["rigorItems"][1].erase("notes"); }, "rigorItems[1].notes"},
        {"finding without follow-up flag", [](json& j) { j["quantResultsToExplain"][0].erase("selectedForFollowUp"); },
         "quantResultsToExplain[0].selectedForFollowUp"},
        {"follow-up flag as a number", [](json& j) { j["quantResultsToExplain"][0]["selectedForFollowUp"] = 1; },
         "quantResultsToExplain[0].selectedForFollowUp"},
        {"plan without linkedResultIDs", [](json& j) { j["qualSamplingPlan"].erase("linkedResultIDs"); },
         "qualSamplingPlan.linkedResultIDs"},
        {"fractional rating", [](json& j) { j["evidenceStrength"]["overallRating"] = 3.5; },
         "evidenceStrength.overallRating"},
        {"rating as text", [](json& j) { j["evidenceStrength"]["overallRating"] = "4"; },
         "evidenceStrength.overallRating"},
        {"strand link title null", [](json& j) { j["quantToQualLinks"][0]["quantLabel"] = nullptr; },
         "quantToQualLinks[0].quantLabel"},
        {"measure with a bad theme id", [](json& j) { j["qualToQuantMeasures"][0]["themeID"] = "not-a-uuid"; },
         "qualToQuantMeasures[0].themeID"},
        {"lens review without voice", [](json& j) { j["contextualLensReviews"][1].erase("voice"); },
         "contextualLensReviews[1].voice"},
        {"meta-inference without id", [](json& j) { j["metaInferences"][0].erase("id"); }, "metaInferences[0].id"},
        {"merge row as an array", [](json& j) { j["mergeCompareRows"][1] = json::array(); }, "mergeCompareRows[1]"},
        {"narrative as a number", [](json& j) { j["integrationNarrative"] = 5; }, "integrationNarrative"},
        {"format version as text", [](json& j) { j["formatVersion"] = "1"; }, "formatVersion"},
        {"list as an object", [](json& j) { j["metaInferences"] = json::object(); }, "metaInferences"},
        {"selected id not a UUID", [](json& j) { j["selectedJointDisplayID"] = ""; }, "selectedJointDisplayID"},
        {"time without zone", [](json& j) { j["updatedAt"] = "2026-12-01T10:05:07"; }, "updatedAt"},
    };
    for (const Case& c : cases) {
        // A fresh fixture for each case keeps spoils from adding up.
        json document = fixture("full_workspace.json");
        c.spoil(document);
        try {
            read(document);
            ADD_FAILURE() << c.what << ": read";
        } catch (const JSONDecodingError& error) {
            EXPECT_EQ(error.keyPath(), c.keyPath) << c.what << ": " << error.what();
            // rfind with position 0 is a prefix test: the message must start with this sentence.
            EXPECT_EQ(std::string(error.what()).rfind("The integration workspace could not be read: ", 0), 0u)
                << error.what();
        }
    }
    // Malformed texts must also throw JSONDecodingError: a top level that is not an object, a
    // truncated or empty text, and trailing characters.
    for (const char* bytes : {"[]", "null", "{\"jointDisplays\": [", "", "{\"rigorItems\": [] } x"})
        EXPECT_THROW(OrraIntegrationWorkspace::decode(bytes), JSONDecodingError) << bytes;
    // 300 levels of nesting inside jointDisplays must come out as a decoding error, not some other
    // failure.
    const std::string deep = std::string(300, '[') + std::string(300, ']');
    EXPECT_THROW(OrraIntegrationWorkspace::decode("{\"jointDisplays\": " + deep + "}"), JSONDecodingError);
}

// Optional keys, null, letter case, unknown keys and out-of-convention values
// inside records.
TEST(IntegrationRecordsJSONTest, NestedRecordsReadTheirOptionalAndOddValues) {
    json document = fixture("full_workspace.json");
    json& row = document["jointDisplays"][0]["rows"][0];
    row["quantMean"] = nullptr;
    // The same id in two letter cases with counts 0 and 9. The map expected below holds one entry,
    // with count 9.
    row["themeCounts"] = json::array({"3a2b1c0d-9e8f-4a7b-8c6d-5e4f3a2b1c0d", 0, "3A2B1C0D-9E8F-4A7B-8C6D-5E4F3A2B1C0D",
                                      9});
    row["extra"] = "ignored";
    document["mergeCompareRows"][0]["themeID"] = nullptr;
    document["quantToQualLinks"][0]["qualThemeID"] = "9a8b7c6d-5e4f-4a3b-9c2d-1e0f9a8b7c6d";
    // A rating of 7 is kept as read, not clamped or rejected.
    document["evidenceStrength"]["overallRating"] = 7;
    document["convergenceNotes"][0]["unknown"] = json{{"nested", true}};

    const OrraIntegrationWorkspace workspace = read(document);
    const OrraJointDisplayRow& readRow = workspace.jointDisplays[0].rows[0];
    EXPECT_FALSE(readRow.quantMean);
    EXPECT_EQ(readRow.themeCounts,
              (std::map<UUID, std::int64_t>{{*UUID::fromText("3A2B1C0D-9E8F-4A7B-8C6D-5E4F3A2B1C0D"), 9}}));
    EXPECT_FALSE(workspace.mergeCompareRows[0].themeID);
    EXPECT_EQ(workspace.evidenceStrength.overallRating, 7);

    const json written = toJSON(workspace);
    // A null optional figure reads as unset and is then left out on writing.
    EXPECT_FALSE(written["jointDisplays"][0]["rows"][0].contains("quantMean"));
    EXPECT_EQ(written["jointDisplays"][0]["rows"][0]["themeCounts"],
              json::array({"3A2B1C0D-9E8F-4A7B-8C6D-5E4F3A2B1C0D", 9}));
    EXPECT_FALSE(written["jointDisplays"][0]["rows"][0].contains("extra"));
    EXPECT_FALSE(written["mergeCompareRows"][0].contains("themeID"));
    // A lower-case id is written back in upper case.
    EXPECT_EQ(written["quantToQualLinks"][0]["qualThemeID"], "9A8B7C6D-5E4F-4A3B-9C2D-1E0F9A8B7C6D");
    EXPECT_EQ(written["evidenceStrength"]["overallRating"], 7);

    // An unknown key changes nothing; a lower-case id is the same id.
    const OrraIntegrationWorkspace plain = read(fixture("full_workspace.json"));
    // Comparing with the plain fixture shows that the unknown key left the note unchanged and that
    // the lower-case theme id equals the upper-case one.
    EXPECT_EQ(workspace.convergenceNotes[0], plain.convergenceNotes[0]);
    EXPECT_EQ(workspace.quantToQualLinks[0], plain.quantToQualLinks[0]);
}

TEST(IntegrationRecordsTest, EqualityComparesTextUnderCanonicalEquivalence) {
    OrraMetaInference a{UUID::random(), "Caf\u00e9", "x", "y"};
    OrraMetaInference b = a;
    // A precomposed é and e followed by a combining accent compare equal. A different letter case
    // still does not.
    b.title = "Cafe\u0301";
    EXPECT_EQ(a, b);
    b.title = "cafe\u0301";
    EXPECT_NE(a, b);
    OrraMetaInference other = a;
    other.id = UUID::random();
    EXPECT_NE(a, other);

    OrraJointDisplayRow row;
    row.quantMean = std::numeric_limits<double>::quiet_NaN();
    // NaN makes the row unequal to itself, so figures are compared as doubles, by value.
    EXPECT_NE(row, row);

    OrraStrandLink link{UUID::random(), "gap", std::nullopt, ""};
    OrraStrandLink linked = link;
    linked.qualThemeID = UUID::random();
    // A set optional theme id differs from an unset one.
    EXPECT_NE(link, linked);
}

TEST(IntegrationRecordsTest, ConvergenceTypesReadOnlyTheirExactRawValues) {
    std::vector<std::string> labels;
    // Each case's raw value must read back to the same case, and labels are gathered in allCases
    // order.
    for (OrraConvergenceType type : vantrel::allCases<OrraConvergenceType>()) {
        EXPECT_EQ(vantrel::fromRawValue<OrraConvergenceType>(rawValue(type)), type);
        labels.emplace_back(label(type));
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"Confirmation", "Disconfirmation", "Expansion", "Discordance",
                                                "Partial convergence"}));
    EXPECT_EQ(detail(OrraConvergenceType::partial), "Some agreement, some tension \xE2\x80\x94 nuance required.");
    // Raw values match only exactly: no case folding and no trimming.
    EXPECT_FALSE(vantrel::fromRawValue<OrraConvergenceType>("Partial"));
    EXPECT_FALSE(vantrel::fromRawValue<OrraConvergenceType>("partial "));
}

// A mean or SD that is not finite is written by the non-finite rule and read
// back, instead of making the workspace unsavable.
TEST(IntegrationRecordsJSONTest, NonFiniteFiguresAreWrittenAsNamedNumbers) {
    OrraJointDisplayRow row;
    row.id = UUID::random();
    row.groupLabel = "g";
    row.quantMean = std::numeric_limits<double>::infinity();
    row.quantSD = std::numeric_limits<double>::quiet_NaN();
    row.quantN = 2;
    const json written = toJSON(row);
    // Non-finite values are written as the texts "Infinity" and "NaN", which the reader turns back
    // into doubles.
    EXPECT_EQ(written["quantMean"], "Infinity");
    EXPECT_EQ(written["quantSD"], "NaN");
    const OrraJointDisplayRow back = OrraJointDisplayRow::fromJSON(vantrel::json::Value(written, kRecord));
    EXPECT_EQ(back.quantMean, std::numeric_limits<double>::infinity());
    // NaN cannot be checked with EXPECT_EQ, so isnan is used.
    ASSERT_TRUE(back.quantSD);
    EXPECT_TRUE(std::isnan(*back.quantSD));
}

// The count of infinite outcome values a row leaves out is kept through a
// save; a row without any writes no key, so files of rows without them read
// and write as before.
TEST(IntegrationRecordsJSONTest, InfiniteValuesLeftOutAreKeptOnlyWhereThereAreSome) {
    OrraJointDisplayRow row;
    row.id = UUID::random();
    row.groupLabel = "g";
    row.quantN = 2;
    // A fresh row writes no quantInfiniteN key, so earlier files still match what is written.
    EXPECT_FALSE(toJSON(row).contains("quantInfiniteN"));
    row.quantInfiniteN = 3;
    const json written = toJSON(row);
    EXPECT_EQ(written["quantInfiniteN"], 3);
    EXPECT_EQ(OrraJointDisplayRow::fromJSON(vantrel::json::Value(written, kRecord)), row);
}

// The cells that are not numbers a row leaves out are kept through a save
// by their count and first texts, and only where there are some.
TEST(IntegrationRecordsJSONTest, CellsThatAreNotNumbersAreKeptOnlyWhereThereAreSome) {
    OrraJointDisplayRow row;
    row.id = UUID::random();
    row.groupLabel = "g";
    row.quantN = 2;
    EXPECT_FALSE(toJSON(row).contains("quantNotNumbers"));
    // The count is 3 while two texts are listed, so the first texts are a sample and not every
    // cell.
    row.quantNotNumbers = OrraJointNotNumbers{3, {"refused", "2,5"}};
    const json written = toJSON(row);
    EXPECT_EQ(written["quantNotNumbers"], json::parse(R"({"count": 3, "first": ["refused", "2,5"]})"));
    const OrraJointDisplayRow back = OrraJointDisplayRow::fromJSON(vantrel::json::Value(written, kRecord));
    EXPECT_EQ(back, row);
    EXPECT_EQ(back.notNumbers().sentence(), "3 values are not numbers (\"refused\", \"2,5\") and were left out.");
}

// ---- the store

class IntegrationWorkspaceStoreTest : public vantrel::testing::TemporaryFolderTest {
protected:
    // The base SetUp prepares `root`, which must exist before the package folder is made inside
    // it.
    void SetUp() override {
        TemporaryFolderTest::SetUp();
        package = root / "Study.vorra";
        fs::create_directories(package);
    }
    // The one file the store reads and writes inside a package.
    fs::path file() const { return package / "integration" / "workspace.json"; }
    fs::path package;
};

TEST_F(IntegrationWorkspaceStoreTest, SaveCreatesTheFolderAndStampsOnlyTheWrittenCopy) {
    // With no file yet, load returns an empty optional rather than throwing.
    EXPECT_FALSE(OrraIntegrationWorkspaceStore::load(package));

    OrraIntegrationWorkspace workspace = read(fixture("full_workspace.json"));
    const auto earlier = workspace.updatedAt;
    const auto before = nowSeconds();
    OrraIntegrationWorkspaceStore::save(workspace, package);
    const auto after = nowSeconds();

    // save stamps only the written copy; the caller's workspace keeps its old time.
    EXPECT_EQ(workspace.updatedAt, earlier);
    const std::optional<OrraIntegrationWorkspace> loaded = OrraIntegrationWorkspaceStore::load(package);
    ASSERT_TRUE(loaded);
    EXPECT_GE(loaded->updatedAt, before);
    EXPECT_LE(loaded->updatedAt, after);
    OrraIntegrationWorkspace expected = workspace;
    // Apart from the new stamp, the loaded workspace equals what was saved.
    expected.updatedAt = loaded->updatedAt;
    EXPECT_EQ(*loaded, expected);
}

TEST_F(IntegrationWorkspaceStoreTest, FailuresAreThrownAndKeepThePreviousFile) {
    OrraIntegrationWorkspace first = OrraIntegrationWorkspace::makeDefault();
    first.integrationNarrative = "first";
    OrraIntegrationWorkspaceStore::save(first, package);
    const std::string previous = vantrel::Files::readAll(file());

    OrraIntegrationWorkspace second = first;
    second.integrationNarrative = "second";
    // The hook fails one named step of the file write at a time. Each failure must throw
    // FileWriteError and leave the earlier file byte for byte.
    for (const char* step : {"open", "write", "sync", "rename"}) {
        vantrel::Files::setWriteFailureInjectionForTesting([step](std::string_view s) { return s == step; });
        EXPECT_THROW(OrraIntegrationWorkspaceStore::save(second, package), vantrel::FileWriteError) << step;
        // The hook is cleared in every pass, so later saves and other tests write normally.
        vantrel::Files::setWriteFailureInjectionForTesting(nullptr);
        EXPECT_EQ(vantrel::Files::readAll(file()), previous) << step;
    }
    // Only workspace.json is left in the folder, which shows a failed write leaves no stray file
    // behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(package / "integration"), fs::directory_iterator()), 1);

    // A file where the folder belongs: refused naming it, nothing written.
    const fs::path other = package.parent_path() / "Other.vorra";
    fs::create_directories(other);
    // A regular file named "integration" sits where the folder should go.
    std::ofstream(other / "integration") << "not a folder";
    EXPECT_THROW(OrraIntegrationWorkspaceStore::save(first, other), vantrel::FileWriteError);
    EXPECT_TRUE(fs::is_regular_file(other / "integration"));
}

TEST_F(IntegrationWorkspaceStoreTest, UnreadableFileIsReportedAndCanBeMovedAside) {
    fs::create_directories(file().parent_path());
    const std::string broken = "{\"jointDisplays\": [{\"id\": \"x\"}]}";
    // Binary mode writes the text exactly as given.
    std::ofstream(file(), std::ios::binary) << broken;
    EXPECT_THROW(OrraIntegrationWorkspaceStore::load(package), JSONDecodingError);
    // A failed load must not touch the file.
    EXPECT_EQ(vantrel::Files::readAll(file()), broken); // neither repaired nor replaced

    // The given day fixes the time stamp in the set-aside name, 20260304T000000Z.
    const std::optional<fs::path> aside = OrraIntegrationWorkspaceStore::moveAsideUnreadable(
        package, std::chrono::sys_days{std::chrono::year{2026} / 3 / 4});
    ASSERT_TRUE(aside);
    EXPECT_EQ(aside->parent_path(), file().parent_path());
    EXPECT_EQ(aside->filename(), "workspace.unreadable-20260304T000000Z.json");
    EXPECT_EQ(vantrel::Files::readAll(*aside), broken);
    // Once the file is moved aside, the package reads as having no workspace, and a new save
    // starts afresh.
    EXPECT_FALSE(OrraIntegrationWorkspaceStore::load(package));
    OrraIntegrationWorkspaceStore::save(OrraIntegrationWorkspace::makeDefault(), package);
    EXPECT_TRUE(OrraIntegrationWorkspaceStore::load(package));
    // The new save leaves the set-aside copy alone.
    EXPECT_EQ(vantrel::Files::readAll(*aside), broken);

    // A folder in place of the file is a read error, not absence.
    fs::remove(file());
    // A folder at the file's path must raise FileReadError, not be taken as "no file".
    fs::create_directories(file());
    EXPECT_THROW(OrraIntegrationWorkspaceStore::load(package), vantrel::FileReadError);
}

// An outcome column holding "inf" once made every later save fail; a built
// row can now always be saved and read back.
TEST_F(IntegrationWorkspaceStoreTest, WorkspaceWithNonFiniteFiguresStillSaves) {
    OrraIntegrationWorkspace workspace = OrraIntegrationWorkspace::makeDefault();
    OrraJointDisplay display;
    display.id = UUID::random();
    display.title = "GPA by cohort";
    OrraJointDisplayRow row;
    row.id = UUID::random();
    row.groupLabel = "A";
    // Negative infinity goes through a real save and load and is written as the text "-Infinity".
    row.quantMean = -std::numeric_limits<double>::infinity();
    row.quantN = 1;
    display.rows.push_back(row);
    workspace.jointDisplays.push_back(display);

    ASSERT_NO_THROW(OrraIntegrationWorkspaceStore::save(workspace, package));
    const auto loaded = OrraIntegrationWorkspaceStore::load(package);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->jointDisplays[0].rows[0].quantMean, -std::numeric_limits<double>::infinity());
    EXPECT_EQ(json::parse(vantrel::Files::readAll(file()))["jointDisplays"][0]["rows"][0]["quantMean"], "-Infinity");
}
}  // namespace integration_workspace_tests
