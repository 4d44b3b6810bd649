/*
 * Checks how the field study records are read from and written to JSON, their equality rules, and
 * the list of screens. The read helper parses a text and hands it to a record's fromJSON.
 * failurePath runs a reader and returns the key path of the JSONDecodingError it throws, so the
 * strict-reading table can state, for each bad input, exactly where decoding stops. A fixture made
 * with Python must round-trip to the same JSON. Smaller inputs cover defaults, null read as
 * absent, canonical Unicode equality, and each screen's raw value, title and symbol.
 */
#include "project-model/field/OrraFieldRecords.hpp"
#include "project-model/field/OrraFieldScreen.hpp"
#include "project-model/field/OrraFieldWorkspace.hpp"

#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/ISODate.hpp"
#include "VantrelCore/support/JSON.hpp"
#include "testing/TestData.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <string>

namespace field_study_records_tests {
using namespace orra;
using vantrel::json::JSONDecodingError;
using vantrel::json::Value;

namespace {

// Parses the text and reads it with R's reader.
template <typename R> R read(const std::string& text) {
    // nlohmann's parse throws its own parse_error on malformed text, which failurePath does not
    // catch. Every text given here is therefore well-formed JSON, and only the record reader can
    // fail.
    const nlohmann::json json = nlohmann::json::parse(text);
    // The "field study" label does not appear in the expected key paths. Those paths start at the
    // record's own members and are empty for the root.
    return R::fromJSON(Value(json, "field study"));
}

// The key path of the decoding error the reader throws, or "no error".
std::string failurePath(const std::function<void()>& reader) {
    // Only JSONDecodingError is caught, so any other exception escapes and fails the test. The "no
    // error" result cannot match any expected path in the tables.
    try {
        reader();
    } catch (const JSONDecodingError& error) {
        return error.keyPath();
    }
    return "no error";
}

std::string fixture() { return vantrel::Files::readAll(orra::testing::modelTestData() / "field" / "draft.json"); }

} // namespace

// draft.json was written by Python (make_draft_fixture.py): every record with
// every member, Base64 by Python's base64 module and the time by datetime.
TEST(FieldStudyRecords, FixtureReadsToThePythonValuesAndWritesBackTheSameJSON) {
    const nlohmann::json stored = nlohmann::json::parse(fixture());
    const OrraFieldWorkspace workspace = OrraFieldWorkspace::fromJSON(Value(stored, "field-study draft"));

    // Writing back must reproduce the stored JSON exactly: the same members, key spellings and
    // number types, with nothing added or dropped.
    EXPECT_EQ(toJSON(workspace), stored);

    // 2026-12-12T17:30:00.250Z, 818789400.25 s after 2001-01-01 (datetime).
    EXPECT_EQ(workspace.updatedAt,
              *vantrel::ISODate::parse("2026-12-12T17:30:00Z") + std::chrono::milliseconds(250));
    // Media data decode from Base64 to raw bytes, covering a NUL byte, an empty file, and all 256
    // byte values in order.
    ASSERT_EQ(workspace.mediaFiles.size(), 3u);
    EXPECT_EQ(workspace.mediaFiles[0].data, std::string("\x00\xff\x10", 3));
    EXPECT_EQ(workspace.mediaFiles[1].data, "");
    std::string allBytes;
    for (int b = 0; b < 256; ++b) allBytes += static_cast<char>(b);
    EXPECT_EQ(workspace.mediaFiles[2].data, allBytes);

    ASSERT_EQ(workspace.cases.size(), 2u);
    const OrraFieldCase& first = workspace.cases[0];
    EXPECT_EQ(first.ratings.at("I1").audioAttachment->markers[0].linkedNoteId, "N1");
    const OrraFieldMarker& bare = first.ratings.at("I1").audioAttachment->markers[1];
    // The second marker has none of its optional members.
    EXPECT_FALSE(bare.label || bare.linkedItemId || bare.linkedNoteId);
    EXPECT_EQ(first.artifacts[1].fileName, std::nullopt);
    EXPECT_EQ(workspace.cases[1].fieldNoteAudioAttachment, std::nullopt);

    // Decoding what was encoded gives an equal workspace.
    const nlohmann::json again = toJSON(workspace);
    // Compares the workspaces with the record equality tested further down, after one more write
    // and read.
    EXPECT_EQ(OrraFieldWorkspace::fromJSON(Value(again, "field-study draft")), workspace);
}

TEST(FieldStudyRecords, CaseWithOnlyAnIdentifierTakesEveryDefault) {
    // Both inputs must read the same way: null stands for absent in every optional member, and the
    // unknown "extra" key is ignored.
    for (const char* text : {R"({"id":"P007"})",
                             R"({"id":"P007","group":null,"site":null,"date":null,"consent":null,"fieldNote":null,
                                 "exemplarQuote":null,"integration":null,"artifacts":null,"ratings":null,
                                 "openResponses":null,"standaloneQualAudioAttachments":null,"fieldNoteID":null,
                                 "fieldNoteDrawingFileName":null,"fieldNoteAudioAttachment":null,"extra":[1]})"}) {
        SCOPED_TRACE(text);
        const OrraFieldCase fieldCase = read<OrraFieldCase>(text);
        OrraFieldCase expected;
        expected.id = "P007";
        EXPECT_EQ(fieldCase, expected);
        EXPECT_EQ(fieldCase.consent, OrraFieldConsent{});

        const nlohmann::json written = toJSON(fieldCase);
        // A default case writes twelve members; the three field-note members are left out when
        // absent.
        EXPECT_EQ(written.size(), 12u);
        for (const char* absent : {"fieldNoteID", "fieldNoteDrawingFileName", "fieldNoteAudioAttachment"})
            EXPECT_FALSE(written.contains(absent)) << absent;
        // Consent is written under its short keys, with false flags and empty texts.
        EXPECT_EQ(written["consent"], nlohmann::json::parse(
                                          R"({"participate":false,"record":false,"initials":"","researcher":""})"));
        EXPECT_EQ(written["ratings"], nlohmann::json::object());
    }
}

TEST(FieldStudyRecords, StrictReadingFailsAtTheOffendingKey) {
    using Reader = std::function<void(const std::string&)>;
    const Reader asCase = [](const std::string& t) { read<OrraFieldCase>(t); };
    const Reader asItem = [](const std::string& t) { read<OrraFieldInstrumentItem>(t); };
    const Reader asRating = [](const std::string& t) { read<OrraFieldRating>(t); };
    const Reader asMarker = [](const std::string& t) { read<OrraFieldMarker>(t); };
    const Reader asMedia = [](const std::string& t) { read<OrraFieldMediaFile>(t); };
    const Reader asArtifact = [](const std::string& t) { read<OrraFieldArtifact>(t); };
    const Reader asStudy = [](const std::string& t) { read<OrraFieldStudyInfo>(t); };
    const Reader asPrompt = [](const std::string& t) { read<OrraFieldPrompt>(t); };

    // Each row names a reader, an input text, and the key path where decoding must fail. Paths are
    // dotted for members, bracketed for list indexes, and empty when the record itself is not an
    // object.
    const struct {
        const char* what;
        Reader reader;
        std::string json;
        std::string path; // of the failure
    } cases[] = {
        {"case without id", asCase, R"({"group":"A"})", "id"},
        {"case id null", asCase, R"({"id":null})", "id"},
        {"case group a number", asCase, R"({"id":"P1","group":3})", "group"},
        {"consent lacks initials", asCase,
         R"({"id":"P1","consent":{"participate":true,"record":false,"researcher":"R"}})", "consent.initials"},
        {"artifacts not a list", asCase, R"({"id":"P1","artifacts":{}})", "artifacts"},
        {"one bad rating fails the map", asCase,
         R"({"id":"P1","ratings":{"I1":{"value":"1","follow":"","disposition":""},"I2":{"value":2,"follow":"","disposition":""}}})",
         "ratings.I2.value"},
        {"open response not a text", asCase, R"({"id":"P1","openResponses":{"Q1":true}})", "openResponses.Q1"},
        {"qualitative recording lacks markers", asCase,
         R"({"id":"P1","standaloneQualAudioAttachments":{"Q1":{"fileName":"a","durationMs":1}}})",
         "standaloneQualAudioAttachments.Q1.markers"},
        {"field note id a number", asCase, R"({"id":"P1","fieldNoteID":5})", "fieldNoteID"},
        {"item without choices", asItem, R"({"id":"I","label":"L","type":"likert","follow":"","disposition":"Explains"})",
         "choices"},
        {"item choices hold a number", asItem,
         R"({"id":"I","label":"L","type":"choice","follow":"","disposition":"","choices":["a",1]})", "choices[1]"},
        {"study flag null", asStudy, R"({"title":"t","purpose":"p","consent":"c","onDeviceTranscriptionOnly":null})",
         "onDeviceTranscriptionOnly"},
        {"prompt lacks disposition", asPrompt, R"({"id":"Q","prompt":"p"})", "disposition"},
        {"rating recording is text", asRating, R"({"value":"","follow":"","disposition":"","audioAttachment":"a.m4a"})",
         "audioAttachment"},
        {"rating value missing", asRating, R"({"follow":"","disposition":""})", "value"},
        {"marker position with a fraction", asMarker, R"({"id":"M","atMs":1.5,"createdAt":"now"})", "atMs"},
        {"marker label a number", asMarker, R"({"id":"M","atMs":1,"createdAt":"now","label":7})", "label"},
        {"marker position beyond 64 bits", asMarker, R"({"id":"M","atMs":18446744073709551615,"createdAt":"x"})", "atMs"},
        {"media data not Base64", asMedia, R"({"fileName":"a","data":"AP8"})", "data"},
        {"media data with a line break", asMedia, R"({"fileName":"a","data":"Zm9v\nYmFy"})", "data"},
        {"media without data", asMedia, R"({"fileName":"a"})", "data"},
        {"artifact file name a list", asArtifact, R"({"id":"A","title":"","kind":"","note":"","fileName":[]})",
         "fileName"},
        {"record that is not an object", asArtifact, R"(["A"])", ""},
    };
    // Among the rows: a fraction, or a value above the signed 64-bit range, fails at atMs; Base64
    // with a line break fails; and one bad rating fails the whole case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(failurePath([&] { c.reader(c.json); }), c.path);
    }
}

TEST(FieldStudyRecords, OptionalMembersReadNullAsAbsentAndAreLeftOutWhenWritten) {
    const OrraFieldRating rating =
        read<OrraFieldRating>(R"({"value":"4","follow":"","disposition":"Explains","audioAttachment":null})");
    // An explicit null reads as absent, and absent members are left out when written, so the null
    // does not survive a round trip.
    EXPECT_EQ(rating.audioAttachment, std::nullopt);
    EXPECT_FALSE(toJSON(rating).contains("audioAttachment"));

    // A negative marker position is accepted as it stands.
    const OrraFieldMarker marker =
        read<OrraFieldMarker>(R"({"id":"M","atMs":-3,"createdAt":"","label":null,"linkedItemId":"I1"})");
    EXPECT_EQ(marker.label, std::nullopt);
    EXPECT_EQ(marker.linkedItemId, "I1");
    EXPECT_EQ(toJSON(marker), nlohmann::json::parse(R"({"id":"M","atMs":-3,"createdAt":"","linkedItemId":"I1"})"));

    const OrraFieldInstrumentItem item =
        read<OrraFieldInstrumentItem>(R"({"id":"I","label":"L","type":"Scale","follow":"","disposition":"","choices":[]})");
    EXPECT_TRUE(item.choices.empty());
    EXPECT_EQ(item.type, "Scale"); // any type text is kept as it stands
}

// Texts and map keys compare by canonical equivalence, so a composed é equals e followed by a
// combining acute. The order in which map entries were inserted does not matter.
TEST(FieldStudyRecords, EqualityUsesCanonicalEquivalenceAndIgnoresMapOrder) {
    const std::string composed = "Caf\u00e9";    // é as one code point
    const std::string decomposed = "Cafe\u0301"; // e + combining acute
    OrraFieldCase a;
    a.id = "P1";
    a.fieldNote = composed;
    a.ratings["I2"] = {"2", "", "", std::nullopt};
    a.ratings["I1"] = {"1", "", "", std::nullopt};
    a.openResponses[composed] = "yes";
    OrraFieldCase b;
    b.id = "P1";
    b.fieldNote = decomposed;
    b.ratings["I1"] = {"1", "", "", std::nullopt};
    b.ratings["I2"] = {"2", "", "", std::nullopt};
    b.openResponses[decomposed] = "yes";
    EXPECT_EQ(a, b);

    // A different answer, an extra map entry, an optional that is present rather than absent, or a
    // missing letter each break equality.
    OrraFieldCase differentAnswer = b;
    differentAnswer.ratings["I2"].value = "3";
    EXPECT_NE(a, differentAnswer);
    OrraFieldCase extraEntry = b;
    extraEntry.openResponses["Q9"] = "";
    EXPECT_NE(a, extraEntry);
    OrraFieldCase emptyNoteId = b;
    emptyNoteId.fieldNoteID = ""; // present but empty is not absent
    EXPECT_NE(a, emptyNoteId);
    OrraFieldCase otherLetter = b;
    otherLetter.fieldNote = "Cafe";
    EXPECT_NE(a, otherLetter);

    // File names compare canonically, but data compares byte by byte, so a trailing NUL makes the
    // two files differ.
    EXPECT_EQ((OrraFieldMediaFile{composed, "ab"}), (OrraFieldMediaFile{decomposed, "ab"}));
    EXPECT_NE((OrraFieldMediaFile{"f", std::string("a\0", 2)}), (OrraFieldMediaFile{"f", "a"}));
}

// The screens must come in sidebar order, each with its exact raw value, title and symbol name.
TEST(FieldStudyRecords, ScreensInSidebarOrderWithTheirTexts) {
    const struct {
        OrraFieldScreen screen;
        const char *raw, *title, *symbol;
    } expected[] = {
        {OrraFieldScreen::instrument, "instrument", "Instrument", "slider.horizontal.3"},
        {OrraFieldScreen::cases, "cases", "Cases", "square.grid.2x2"},
        {OrraFieldScreen::consent, "consent", "Consent", "signature"},
        {OrraFieldScreen::collect, "collect", "Collect", "pencil.and.list.clipboard"},
        {OrraFieldScreen::fieldNotes, "fieldNotes", "Field Notes", "note.text"},
        {OrraFieldScreen::artifacts, "artifacts", "Artifacts", "paperclip"},
        {OrraFieldScreen::integrate, "integrate", "Integrate", "diamond"},
        {OrraFieldScreen::analyze, "analyze", "Analyze", "arrow.up.forward.app"},
    };
    const auto all = vantrel::allCases<OrraFieldScreen>();
    ASSERT_EQ(all.size(), std::size(expected));
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i], expected[i].screen);
        EXPECT_EQ(rawValue(all[i]), expected[i].raw);
        EXPECT_EQ(title(all[i]), expected[i].title);
        EXPECT_EQ(symbolName(all[i]), expected[i].symbol);
        // Every raw value must convert back to its own screen.
        EXPECT_EQ(vantrel::fromRawValue<OrraFieldScreen>(expected[i].raw), all[i]);
    }
    // Raw values match exactly, so a capital letter, another spelling, an empty text or a leading
    // space gives no screen.
    for (const char* unknown : {"Instrument", "field_notes", "", " cases"})
        EXPECT_EQ(vantrel::fromRawValue<OrraFieldScreen>(unknown), std::nullopt) << unknown;

    const nlohmann::json json = nlohmann::json::parse(R"({"screen":"Collect"})");
    // "Collect" is a title, not a raw value, so decoding the enum fails at the screen key.
    EXPECT_EQ(failurePath([&] { Value(json, "field studio").require("screen").asEnum<OrraFieldScreen>(); }), "screen");
}
}  // namespace field_study_records_tests
