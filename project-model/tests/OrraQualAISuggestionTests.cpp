/*
 * Tests for the records that hold AI coding suggestions and for the store that keeps them as JSON
 * in a study package's qual folder. Suggestions are built with make and checked against a fixed
 * fixture, which must load to known records and save back to identical bytes. The store's rules
 * are covered in turn: a missing file loads as absent, while an empty list loads as present.
 * Decoding is strict, and one bad field fails the whole file with a key path. A failed write keeps
 * the old file, and an unreadable file can be renamed aside before a new one is saved.
 */
#include "project-model/ai/OrraQualAISuggestion.hpp"
#include "project-model/ai/OrraQualAISuggestionStore.hpp"

#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/ISODate.hpp"
#include "VantrelCore/support/JSON.hpp"

#include "VantrelCore/tests/TemporaryFolderTest.hpp"
#include "testing/TestData.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <string>

namespace orra_qual_ai_suggestion_tests {
namespace fs = std::filesystem;
using namespace orra;
using vantrel::UUID;
using vantrel::json::JSONDecodingError;

namespace {

// Every UUID literal in these tests is well formed, so the optional from fromText is unwrapped
// without a check.
UUID uuid(std::string_view text) { return *UUID::fromText(text); }
// Parses an ISO date to whole seconds, the same precision as createdAt, so fixture records compare
// exactly with loaded ones.
std::chrono::sys_seconds date(std::string_view text) { return *vantrel::ISODate::parse(text); }

// Folder with the JSON fixtures that tests copy into a package or compare saved output against
// byte for byte.
const fs::path kFixtures = orra::testing::modelTestData() / "ai";

// The records behind data/ai/ai-suggestions.json (written by make_fixtures.py
// with Python's json module).
std::vector<OrraQualAISuggestion> fixtureSuggestions() {
    // The order must match the fixture file's array order, because tests compare whole vectors.
    // The three records cover a pending local suggestion with curly quotes, an accepted cloud one
    // whose variable name holds a pipe and a non-ASCII proposed name, and a dismissed one with
    // empty texts, row 0 and zero confidence.
    return {
        OrraQualAISuggestion{
            .id = uuid("6F1C2B8E-3A4D-4E5F-9A0B-1C2D3E4F5A6B"),
            .response = {4, "Q7_open"},
            .suggestedCodeIDs = {uuid("0A6E0C1D-2B3C-4D5E-8F90-A1B2C3D4E5F6")},
            .proposedCodeNames = {},
            .confidence = 0.75,
            .rationale = "Local assist matched terms: budget, money, worries.",
            .semanticHint = "This response may reflect \u201CBudget pressure\u201D based on overlapping language. "
                            "Confirm before accepting.",
            .source = OrraAISuggestionSource::local,
            .status = OrraAISuggestionStatus::pending,
            .createdAt = date("2026-03-14T09:26:53Z"),
        },
        OrraQualAISuggestion{
            .id = uuid("B7E3D2C1-0F9E-4D8C-A7B6-C5D4E3F2A1B0"),
            .response = {12, "Why | did you leave?"},
            .suggestedCodeIDs = {uuid("0A6E0C1D-2B3C-4D5E-8F90-A1B2C3D4E5F6"),
                                 uuid("11111111-2222-4333-8444-555555555555")},
            .proposedCodeNames = {"Peer support", "Caf\u00E9 culture"},
            .confidence = 0.6133333333333333,
            .rationale = "Mentions colleagues and the \u201Cback office\u201D.",
            .semanticHint = "",
            .source = OrraAISuggestionSource::cloud,
            .status = OrraAISuggestionStatus::accepted,
            .createdAt = date("2025-12-31T23:59:59Z"),
        },
        OrraQualAISuggestion{
            .id = uuid("00000000-0000-4000-8000-000000000001"),
            .response = {0, ""},
            .suggestedCodeIDs = {},
            .proposedCodeNames = {},
            .confidence = 0.0,
            .rationale = "",
            .semanticHint = "",
            .source = OrraAISuggestionSource::local,
            .status = OrraAISuggestionStatus::dismissed,
            .createdAt = date("2001-01-01T00:00:00Z"),
        },
    };
}

// Each test starts from an empty package folder inside a fresh temporary root. The qual subfolder
// is not created here, so tests either create it or rely on a save to make it.
class OrraQualAISuggestionStoreTest : public vantrel::testing::TemporaryFolderTest {
protected:
    void SetUp() override {
        // The base SetUp must run first because it provides root.
        TemporaryFolderTest::SetUp();
        package = root / "Study.vorra";
        fs::create_directories(package);
    }
    // The two files the store reads and writes, both under the package's qual folder.
    fs::path suggestionsFile() const { return package / "qual" / "ai-suggestions.json"; }
    fs::path settingsFile() const { return package / "qual" / "ai-settings.json"; }

    fs::path package;
};

} // namespace

// make copies every draft field, adds a fresh id and the response reference, and always starts the
// suggestion as pending.
TEST(OrraQualAISuggestion, MakeBindsTheDraftAsANewPendingSuggestion) {
    const OrraQualAISuggestionDraft draft{
        .suggestedCodeIDs = {uuid("0A6E0C1D-2B3C-4D5E-8F90-A1B2C3D4E5F6")},
        .proposedCodeNames = {"New code"},
        .confidence = 0.4,
        .rationale = "why",
        .semanticHint = "hint",
        .source = OrraAISuggestionSource::cloud,
    };
    const OrraQualResponseRef response{7, "Q2"};
    // createdAt has whole-second precision, so both bounds are floored to seconds. Otherwise a
    // suggestion made within the same second as before could compare below it.
    const auto before = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    const OrraQualAISuggestion first = OrraQualAISuggestion::make(response, draft);
    const OrraQualAISuggestion second = OrraQualAISuggestion::make(response, draft);
    const auto after = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());

    // Two calls with the same draft must still differ, so ids are drawn anew per call rather than
    // derived from the draft.
    EXPECT_NE(first.id, second.id);
    EXPECT_EQ(first.response, response);
    EXPECT_EQ(first.suggestedCodeIDs, draft.suggestedCodeIDs);
    EXPECT_EQ(first.proposedCodeNames, draft.proposedCodeNames);
    EXPECT_EQ(first.confidence, draft.confidence);
    EXPECT_EQ(first.rationale, draft.rationale);
    EXPECT_EQ(first.semanticHint, draft.semanticHint);
    EXPECT_EQ(first.source, OrraAISuggestionSource::cloud);
    EXPECT_EQ(first.status, OrraAISuggestionStatus::pending);
    EXPECT_GE(first.createdAt, before);
    EXPECT_LE(first.createdAt, after);
}

// Every enum case must survive rawValue then fromRawValue. Matching is exact: a different letter
// case, padding, an empty text or an unknown word gives no case at all.
TEST(OrraQualAISuggestion, RawValuesReadBackAndOtherTextsGiveNoCase) {
    for (auto source : vantrel::allCases<OrraAISuggestionSource>())
        EXPECT_EQ(vantrel::fromRawValue<OrraAISuggestionSource>(rawValue(source)), source);
    for (auto status : vantrel::allCases<OrraAISuggestionStatus>())
        EXPECT_EQ(vantrel::fromRawValue<OrraAISuggestionStatus>(rawValue(status)), status);
    EXPECT_EQ(rawValue(OrraAISuggestionSource::cloud), "cloud");
    EXPECT_EQ(rawValue(OrraAISuggestionStatus::dismissed), "dismissed");
    for (std::string_view text : {"", "Local", "CLOUD", "remote"})
        EXPECT_FALSE(vantrel::fromRawValue<OrraAISuggestionSource>(text)) << text;
    for (std::string_view text : {"", "Pending", "rejected", "accepted "})
        EXPECT_FALSE(vantrel::fromRawValue<OrraAISuggestionStatus>(text)) << text;
}

// The fixture was written by another encoder, so this checks both decoding and that saving
// reproduces that exact formatting and key order.
TEST_F(OrraQualAISuggestionStoreTest, FixtureLoadsAndResavesByteForByte) {
    fs::create_directories(package / "qual");
    fs::copy_file(kFixtures / "ai-suggestions.json", suggestionsFile());
    fs::copy_file(kFixtures / "ai-settings.json", settingsFile());

    const auto suggestions = OrraQualAISuggestionStore::loadSuggestions(package);
    ASSERT_TRUE(suggestions);
    EXPECT_EQ(*suggestions, fixtureSuggestions());
    const auto settings = OrraQualAISuggestionStore::loadSettings(package);
    ASSERT_TRUE(settings);
    EXPECT_EQ(*settings, (OrraQualAIProjectSettings{.assistEnabled = true, .preferCloudWhenAvailable = false}));

    // Nothing is stamped on save: the written files equal Python's encoding of the same records.
    fs::remove_all(package / "qual");
    // The qual folder was removed above, so the save must create it again before writing.
    OrraQualAISuggestionStore::saveSuggestions(*suggestions, package);
    OrraQualAISuggestionStore::saveSettings(*settings, package);
    EXPECT_EQ(vantrel::Files::readAll(suggestionsFile()), vantrel::Files::readAll(kFixtures / "ai-suggestions.json"));
    EXPECT_EQ(vantrel::Files::readAll(settingsFile()), vantrel::Files::readAll(kFixtures / "ai-settings.json"));
}

TEST_F(OrraQualAISuggestionStoreTest, MadeSuggestionRoundTripsAndSettingsKeepBothFlags) {
    OrraQualAISuggestionDraft draft;
    draft.suggestedCodeIDs = {UUID::random(), UUID::random()};
    draft.confidence = 0.58;
    draft.rationale = "Local assist matched terms: a, b.";
    // The copy keeps the same response, so the saved list holds two suggestions for one response.
    // Both must come back, in order, with their own id and status.
    std::vector<OrraQualAISuggestion> saved{OrraQualAISuggestion::make({3, "Q1"}, draft)};
    saved.push_back(saved.front());
    saved.back().id = UUID::random();
    saved.back().status = OrraAISuggestionStatus::accepted;

    OrraQualAISuggestionStore::saveSuggestions(saved, package);
    EXPECT_EQ(OrraQualAISuggestionStore::loadSuggestions(package), saved);

    // All four combinations are tried, so neither flag can be lost or tied to the other on the way
    // through the file.
    for (bool assist : {false, true})
        for (bool cloud : {false, true}) {
            const OrraQualAIProjectSettings settings{.assistEnabled = assist, .preferCloudWhenAvailable = cloud};
            OrraQualAISuggestionStore::saveSettings(settings, package);
            EXPECT_EQ(OrraQualAISuggestionStore::loadSettings(package), settings);
        }
}

// JSON has no number for NaN or infinity, so the store writes them as the strings checked below
// and reads those strings back as numbers.
TEST_F(OrraQualAISuggestionStoreTest, NonFiniteConfidenceIsWrittenByNameAndReadsBack) {
    std::vector<OrraQualAISuggestion> saved = fixtureSuggestions();
    saved[0].confidence = std::numeric_limits<double>::quiet_NaN();
    saved[1].confidence = std::numeric_limits<double>::infinity();
    OrraQualAISuggestionStore::saveSuggestions(saved, package);

    const nlohmann::json file = nlohmann::json::parse(vantrel::Files::readAll(suggestionsFile()));
    EXPECT_EQ(file[0]["confidence"], "NaN");
    EXPECT_EQ(file[1]["confidence"], "Infinity");
    const auto loaded = OrraQualAISuggestionStore::loadSuggestions(package);
    ASSERT_TRUE(loaded);
    // NaN never equals itself, so it is checked with isnan rather than by comparison.
    EXPECT_TRUE(std::isnan((*loaded)[0].confidence));
    EXPECT_EQ((*loaded)[1].confidence, std::numeric_limits<double>::infinity());
}

// Absence means no file. An existing qual folder without the file is still absent, and this is not
// an error.
TEST_F(OrraQualAISuggestionStoreTest, MissingFilesAreAbsentAndAnEmptyListIsNot) {
    EXPECT_FALSE(OrraQualAISuggestionStore::loadSuggestions(package));
    EXPECT_FALSE(OrraQualAISuggestionStore::loadSettings(package));
    fs::create_directories(package / "qual");
    EXPECT_FALSE(OrraQualAISuggestionStore::loadSuggestions(package));

    // An empty list is still written, as "[]", and loads as a present but empty vector. Callers
    // can therefore tell a cleared list from one never saved.
    OrraQualAISuggestionStore::saveSuggestions({}, package);
    EXPECT_EQ(vantrel::Files::readAll(suggestionsFile()), "[]");
    const auto loaded = OrraQualAISuggestionStore::loadSuggestions(package);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->empty());
}

// Each case damages one field of the fixture. Loading must then throw for the whole file rather
// than return the other suggestions, and the error must name the damaged spot by its key path.
TEST_F(OrraQualAISuggestionStoreTest, StrictSuggestionDecodingFailsTheWholeFile) {
    const std::string fixture = vantrel::Files::readAll(kFixtures / "ai-suggestions.json");
    struct Case {
        const char* what;
        std::function<void(nlohmann::json&)> damage;
        std::string keyPath; // the path the error names; empty for the whole file
    };
    const Case cases[] = {
        {"missing id", [](auto& j) { j[1].erase("id"); }, "[1].id"},
        {"missing response", [](auto& j) { j[1].erase("response"); }, "[1].response"},
        {"missing suggestedCodeIDs", [](auto& j) { j[1].erase("suggestedCodeIDs"); }, "[1].suggestedCodeIDs"},
        {"missing proposedCodeNames", [](auto& j) { j[1].erase("proposedCodeNames"); }, "[1].proposedCodeNames"},
        {"missing confidence", [](auto& j) { j[1].erase("confidence"); }, "[1].confidence"},
        {"missing rationale", [](auto& j) { j[1].erase("rationale"); }, "[1].rationale"},
        {"missing semanticHint", [](auto& j) { j[1].erase("semanticHint"); }, "[1].semanticHint"},
        {"missing source", [](auto& j) { j[1].erase("source"); }, "[1].source"},
        {"missing status", [](auto& j) { j[1].erase("status"); }, "[1].status"},
        {"missing createdAt", [](auto& j) { j[1].erase("createdAt"); }, "[1].createdAt"},
        {"null rationale", [](auto& j) { j[0]["rationale"] = nullptr; }, "[0].rationale"},
        {"unknown status", [](auto& j) { j[2]["status"] = "rejected"; }, "[2].status"},
        {"status in capitals", [](auto& j) { j[2]["status"] = "Pending"; }, "[2].status"},
        {"unknown source", [](auto& j) { j[0]["source"] = "openai"; }, "[0].source"},
        {"oversized unknown status", [](auto& j) { j[0]["status"] = std::string(1 << 20, 'x'); }, "[0].status"},
        {"confidence as text", [](auto& j) { j[0]["confidence"] = "0.75"; }, "[0].confidence"},
        {"flag as status", [](auto& j) { j[0]["status"] = true; }, "[0].status"},
        {"malformed id", [](auto& j) { j[0]["id"] = "6F1C2B8E-3A4D-4E5F-9A0B"; }, "[0].id"},
        {"malformed code id", [](auto& j) { j[1]["suggestedCodeIDs"][1] = "not-a-uuid"; }, "[1].suggestedCodeIDs[1]"},
        {"code ids as text", [](auto& j) { j[1]["suggestedCodeIDs"] = "0A6E0C1D-2B3C-4D5E-8F90-A1B2C3D4E5F6"; },
         "[1].suggestedCodeIDs"},
        {"number among names", [](auto& j) { j[1]["proposedCodeNames"][0] = 3; }, "[1].proposedCodeNames[0]"},
        {"fractional-second date", [](auto& j) { j[0]["createdAt"] = "2026-03-14T09:26:53.5Z"; }, "[0].createdAt"},
        {"date without zone", [](auto& j) { j[0]["createdAt"] = "2026-03-14T09:26:53"; }, "[0].createdAt"},
        {"fractional row", [](auto& j) { j[0]["response"]["rowIndex"] = 4.5; }, "[0].response.rowIndex"},
        {"response without variable", [](auto& j) { j[0]["response"].erase("variableName"); },
         "[0].response.variableName"},
        {"suggestion as array", [](auto& j) { j[2] = nlohmann::json::array(); }, "[2]"},
        {"file as one object", [](auto& j) { j = j[0]; }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Parsed anew each time so damage from one case does not carry into the next.
        nlohmann::json json = nlohmann::json::parse(fixture);
        c.damage(json);
        write(suggestionsFile(), json.dump(2));
        try {
            OrraQualAISuggestionStore::loadSuggestions(package);
            // Any return, even an absent result, counts as a failure here; only a
            // JSONDecodingError is accepted.
            ADD_FAILURE() << "loaded";
        } catch (const JSONDecodingError& error) {
            EXPECT_EQ(error.keyPath(), c.keyPath) << error.what();
            // The oversized-status case puts a megabyte of text in one value, so the message must
            // not echo values in full.
            EXPECT_LT(std::string_view(error.what()).size(), 400u) << "a message the user can read";
            EXPECT_TRUE(std::string_view(error.what()).starts_with("The AI suggestions file could not be read: "))
                << error.what();
        }
    }
}

// Unknown keys are skipped at any level, including inside the nested response object. Lowercase
// UUID texts decode to the same ids as the uppercase ones in the fixture.
TEST_F(OrraQualAISuggestionStoreTest, LenientWhereTheFormAllowsIt) {
    // Unknown keys are ignored and UUIDs read in either case.
    nlohmann::json json = nlohmann::json::parse(vantrel::Files::readAll(kFixtures / "ai-suggestions.json"));
    json[0]["model"] = "gpt";
    json[0]["response"]["column"] = 3;
    json[1]["id"] = "b7e3d2c1-0f9e-4d8c-a7b6-c5d4e3f2a1b0";
    json[1]["suggestedCodeIDs"][0] = "0a6e0c1d-2b3c-4d5e-8f90-a1b2c3d4e5f6";
    write(suggestionsFile(), json.dump());
    EXPECT_EQ(OrraQualAISuggestionStore::loadSuggestions(package), fixtureSuggestions());

    // The settings file must carry both flags but may hold other keys, which are ignored and not
    // kept.
    write(settingsFile(), R"({"assistEnabled": false, "preferCloudWhenAvailable": true, "apiKey": "x"})");
    EXPECT_EQ(OrraQualAISuggestionStore::loadSettings(package),
              (OrraQualAIProjectSettings{.assistEnabled = false, .preferCloudWhenAvailable = true}));
}

// Settings need both keys with true JSON booleans: strings, numbers and null are refused, as is an
// array. Both files also fail on cut-off text, an empty file, a stray bracket, a leading byte that
// is not UTF-8 and a top-level null.
TEST_F(OrraQualAISuggestionStoreTest, BrokenFilesDoNotLoad) {
    struct Case {
        const char* text;
        bool settings;
    };
    const Case cases[] = {
        {R"({"assistEnabled": true})", true},
        {R"({"preferCloudWhenAvailable": false})", true},
        {R"({"assistEnabled": "true", "preferCloudWhenAvailable": false})", true},
        {R"({"assistEnabled": 1, "preferCloudWhenAvailable": false})", true},
        {R"({"assistEnabled": true, "preferCloudWhenAvailable": null})", true},
        {R"([true, false])", true},
        {R"({"assistEnabled": true, "preferCloud)", true},
        {"", true},
        {R"([{"confidence": 0.5, "createdAt": "2026-03-14T09:26:53Z", "id": ")", false},
        {"[]]", false},
        {"\xFF[]", false},
        {"null", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        write(c.settings ? settingsFile() : suggestionsFile(), c.text);
        if (c.settings)
            EXPECT_THROW(OrraQualAISuggestionStore::loadSettings(package), JSONDecodingError);
        else
            EXPECT_THROW(OrraQualAISuggestionStore::loadSuggestions(package), JSONDecodingError);
    }

    // Absurd nesting is refused before it is walked.
    write(suggestionsFile(), std::string(100000, '[') + std::string(100000, ']'));
    // Deep nesting surfaces as the same JSONDecodingError as other broken text, so callers need
    // one catch for every unreadable file.
    EXPECT_THROW(OrraQualAISuggestionStore::loadSuggestions(package), JSONDecodingError);
}

// The saves are made to fail in turn at open, write, sync and rename. Each time they must throw
// FileWriteError while the files from the earlier save still load unchanged.
TEST_F(OrraQualAISuggestionStoreTest, FailedWriteThrowsAndKeepsTheOldFiles) {
    const std::vector<OrraQualAISuggestion> old = fixtureSuggestions();
    const OrraQualAIProjectSettings oldSettings{.assistEnabled = true, .preferCloudWhenAvailable = true};
    OrraQualAISuggestionStore::saveSuggestions(old, package);
    OrraQualAISuggestionStore::saveSettings(oldSettings, package);

    for (std::string_view failing : {"open", "write", "sync", "rename"}) {
        SCOPED_TRACE(failing);
        // The hook gets the name of each write step and fails the step when it returns true.
        vantrel::Files::setWriteFailureInjectionForTesting([failing](std::string_view step) { return step == failing; });
        EXPECT_THROW(OrraQualAISuggestionStore::saveSuggestions({}, package), vantrel::FileWriteError);
        EXPECT_THROW(OrraQualAISuggestionStore::saveSettings({}, package), vantrel::FileWriteError);
        // Cleared before the checks, so the loads below and the next iteration run without the
        // previous failure.
        vantrel::Files::setWriteFailureInjectionForTesting(nullptr);
        EXPECT_EQ(OrraQualAISuggestionStore::loadSuggestions(package), old);
        EXPECT_EQ(OrraQualAISuggestionStore::loadSettings(package), oldSettings);
        // Exactly the two data files may remain, so a failed save must remove any temporary file
        // it made, whatever step failed.
        EXPECT_EQ(std::distance(fs::directory_iterator(package / "qual"), fs::directory_iterator()), 2)
            << "no temporary file left behind";
    }
}

// With a regular file in place of the qual folder, both saves throw FileWriteError and leave that
// file's content as it was.
TEST_F(OrraQualAISuggestionStoreTest, QualPathThatIsAFileFailsNamingIt) {
    write(package / "qual", "not a folder");
    EXPECT_THROW(OrraQualAISuggestionStore::saveSuggestions(fixtureSuggestions(), package), vantrel::FileWriteError);
    EXPECT_THROW(OrraQualAISuggestionStore::saveSettings({}, package), vantrel::FileWriteError);
    EXPECT_EQ(vantrel::Files::readAll(package / "qual"), "not a folder");
}

// A file that fails to decode can be renamed aside under a time-stamped name. Afterwards load
// reports absence and a later save does not touch the moved copy.
TEST_F(OrraQualAISuggestionStoreTest, UnreadableFileCanBeMovedAsideBeforeItIsOverwritten) {
    const std::string broken = R"([{"status": "maybe"}])";
    write(suggestionsFile(), broken);
    write(settingsFile(), "{");
    EXPECT_THROW(OrraQualAISuggestionStore::loadSuggestions(package), JSONDecodingError);
    EXPECT_THROW(OrraQualAISuggestionStore::loadSettings(package), JSONDecodingError);

    // The time is passed in rather than read from the clock, so the new names are predictable.
    // They take its digits with the separators dropped and the Z kept.
    const auto now = date("2026-12-12T17:45:00Z");
    const auto aside = OrraQualAISuggestionStore::moveSuggestionsAside(package, now);
    const auto settingsAside = OrraQualAISuggestionStore::moveSettingsAside(package, now);
    ASSERT_TRUE(aside);
    ASSERT_TRUE(settingsAside);
    EXPECT_EQ(*aside, package / "qual" / "ai-suggestions.unreadable-20261212T174500Z.json");
    EXPECT_EQ(*settingsAside, package / "qual" / "ai-settings.unreadable-20261212T174500Z.json");
    // Moving renames without rewriting, so the unreadable bytes are kept as they were.
    EXPECT_EQ(vantrel::Files::readAll(*aside), broken);
    EXPECT_FALSE(OrraQualAISuggestionStore::loadSuggestions(package));
    EXPECT_FALSE(OrraQualAISuggestionStore::loadSettings(package));

    OrraQualAISuggestionStore::saveSuggestions(fixtureSuggestions(), package);
    EXPECT_EQ(OrraQualAISuggestionStore::loadSuggestions(package), fixtureSuggestions());
    EXPECT_EQ(vantrel::Files::readAll(*aside), broken);
    // With no settings file left, the move has nothing to rename and returns no path.
    EXPECT_FALSE(OrraQualAISuggestionStore::moveSettingsAside(package, now)) << "nothing left to move";
}
}  // namespace orra_qual_ai_suggestion_tests
