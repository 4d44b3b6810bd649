/*
 * Tests for reading field packages, which are ZIP archives holding a manifest.json and media
 * entries, into an OrraFieldWorkspace through VorraFieldArchive. Small helpers build package bytes
 * from a JSON manifest and (path, bytes) media pairs with fieldtest::packageOf, then read them
 * back, so each test can check one rule of the reader: defaults, case ids, answer values, notes,
 * artifacts and media lookup. Further tests check that broken or damaged archives are refused with
 * fixed sentences, that packages from other ZIP writers on disk open, and that write-then-read
 * round trips keep values and list order. The last test checks that the dataset hand-off is built
 * without writing any file.
 */
#include "FieldPackageTestSupport.hpp"

#include "project-model/field/OrraFieldWorkspace.hpp"
#include "project-model/field/OrraFieldWorkspaceStore.hpp"
#include "project-model/field/VorraFieldArchive.hpp"
#include "project-model/settings/InMemorySettingsStore.hpp"

#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/JSON.hpp"
#include "VantrelCore/support/PrivateFolder.hpp"
#include "testing/TestData.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <random>

namespace field_package_reader_tests {
using namespace orra;
using fieldtest::ScratchFolder;
using Json = nlohmann::json;

namespace {

// Packs the manifest and the given media entries into package bytes and reads them in memory;
// media defaults to none, so a test can check a manifest alone.
OrraFieldWorkspace read(const Json& manifest, std::vector<std::pair<std::string, std::string>> media = {}) {
    return VorraFieldArchive::readPackageBytes(fieldtest::packageOf(manifest, std::move(media)));
}

std::string ratingValue(const OrraFieldWorkspace& w, const std::string& id) {
    const OrraFieldRating* rating = findEntry(w.cases.at(0).ratings, id);
    return rating ? rating->value : "<none>";
}

} // namespace

// The format and version strings do not match, yet the read goes on and every field falls back to
// its default.
TEST(FieldPackageReader, DefaultsWithAndWithoutAStudy) {
    const OrraFieldWorkspace bare = read(Json{{"format", "something else"}, {"version", "x"}});
    EXPECT_EQ(bare.formatVersion, 1);
    EXPECT_EQ(bare.study.title, "Untitled Mixed Methods Study");
    EXPECT_EQ(bare.study.purpose, "Describe the study purpose before field collection begins.");
    EXPECT_EQ(bare.study.consent, ""); // a package that states no consent has none
    EXPECT_TRUE(bare.study.onDeviceTranscriptionOnly);
    EXPECT_TRUE(bare.instrument.empty());
    EXPECT_TRUE(bare.prompts.empty());
    EXPECT_TRUE(bare.cases.empty()); // no case is made up
    EXPECT_EQ(bare.activeCaseIndex, -1);
    // updatedAt is set when the package is read, so it lies within a minute of now.
    EXPECT_LE(std::chrono::system_clock::now() - bare.updatedAt, std::chrono::minutes(1));

    // The title 7 is not a string and falls back to the default, while a study object without a
    // purpose gives an empty purpose rather than the bare default; consentDraft fills consent.
    const OrraFieldWorkspace withStudy =
        read(Json::parse(R"({"study":{"title":7,"consentDraft":"Ok."},"cases":[],
                             "quantInstrument":[{"id":1,"choices":["a",3,"b"]},{"itemText":"No id"}],
                             "qualInstrument":[{"id":"Q"},{}]})"));
    EXPECT_EQ(withStudy.study.title, "Untitled Mixed Methods Study");
    EXPECT_EQ(withStudy.study.purpose, "");
    EXPECT_EQ(withStudy.study.consent, "Ok.");
    // Of the two quant items, the one without an id is dropped, and the same holds for the empty
    // qual prompt.
    ASSERT_EQ(withStudy.instrument.size(), 1u);
    const OrraFieldInstrumentItem& item = withStudy.instrument[0];
    EXPECT_EQ(item.id, "1"); // a number id as its literal; the item without an id is none
    // An item with no inputType is read as likert, and quant items default to the disposition
    // "Explains" while prompts default to "Expands".
    EXPECT_EQ(item.type, "likert");
    EXPECT_EQ(item.disposition, "Explains");
    EXPECT_EQ(item.choices, (std::vector<std::string>{"a", "b"})); // the number is skipped
    ASSERT_EQ(withStudy.prompts.size(), 1u);
    EXPECT_EQ(withStudy.prompts[0].disposition, "Expands");
    EXPECT_TRUE(withStudy.cases.empty()); // "cases": [] opens with none
}

// Array index 0 is a text and is skipped, index 1 is an empty object, indexes 2 to 10 carry padded
// ids, and index 11 has a blank id.
TEST(FieldPackageReader, CaseIdsKeepTheirPositionsWhenElementsAreSkipped) {
    Json cases = Json::array({"not a case", Json::object()});
    // Each id such as "  K  2 " has spaces at both ends and two inside.
    for (int i = 2; i < 11; ++i) cases.push_back({{"metadata", {{"participantID", "  K  " + std::to_string(i) + " "}}}});
    cases.push_back({{"metadata", {{"participantID", "   "}}}, {"consent", "yes"}});
    const OrraFieldWorkspace w = read(Json{{"cases", cases}});
    // Twelve elements less the one text give eleven cases.
    ASSERT_EQ(w.cases.size(), 11u); // the text element is skipped, no other case is lost
    // A missing id is made from the element's array position plus one: the empty object at index 1
    // becomes P002, and the blank id at index 11 becomes P012, so skipping the text element shifts
    // no number.
    EXPECT_EQ(w.cases[0].id, "P002");
    EXPECT_EQ(w.cases[1].id, "K  2"); // trimmed at its ends only
    EXPECT_EQ(w.cases[10].id, "P012");
    // The consent value "yes" is neither of the shapes the reader takes, so participation stays
    // false.
    EXPECT_FALSE(w.cases[10].consent.participate);
}

TEST(FieldPackageReader, AnswerTypeAndValueText) {
    const Json manifest = Json::parse(R"({
      "quantInstrument": [{"id": "L", "inputType": "likert"}, {"id": "N", "inputType": "numeric"},
                          {"id": "C", "inputType": "choice"}, {"id": "O", "inputType": "other"}],
      "cases": [{"quantResponses": [
        {"id": "L", "inputType": "numeric", "likertValue": 4, "numericValue": 9},
        {"id": "N", "numericValue": 3.5},
        {"id": "C", "choiceValue": "Often"},
        {"id": "O", "likertValue": 1},
        {"id": "u1", "inputType": "numeric", "numericValue": 7.0},
        {"id": "u2", "likertValue": true, "numericValue": 5},
        {"id": "u3", "numericValue": 5},
        {"id": "u4", "likertValue": null},
        {"id": "u5", "likertValue": "4"},
        {"id": "u6", "likertValue": false},
        {"id": "u7", "likertValue": [1, 2]},
        {"id": "u8", "likertValue": 12345678901234567890},
        {"likertValue": 2},
        {"id": "dup", "likertValue": 1}, {"id": "dup", "likertValue": 2, "linkedResponse": "why", "disposition": "Expands"}
      ]}]})");
    // L is an item of type likert, and its likertValue 4 wins over the numericValue 9 and the
    // response's own inputType. O's type "other" has no key of its own, so its likertValue 1 is
    // used. u1 to u8 are listed by no item; true and false read as 1 and 0, null as empty, an
    // array as its compact JSON, and the 20-digit number as written.
    const OrraFieldWorkspace w = read(manifest);
    const std::vector<std::pair<std::string, std::string>> expected = {
        // Under its type's key, else the first given under another; numbers as written.
        {"L", "4"},  {"N", "3.5"}, {"C", "Often"}, {"O", "1"},  {"u1", "7.0"},   {"u2", "1"},
        {"u3", "5"}, {"u4", ""},   {"u5", "4"},    {"u6", "0"}, {"u7", "[1,2]"}, {"u8", "12345678901234567890"},
        {"dup", "2"}};
    for (const auto& [id, value] : expected) EXPECT_EQ(ratingValue(w, id), value) << id;
    // Fifteen responses, less the one without an id and the first dup that the later one replaced,
    // give the thirteen expected.
    EXPECT_EQ(w.cases[0].ratings.size(), expected.size()); // the response without an id is skipped
    // The replacing dup also brings its linkedResponse, which is read into follow.
    EXPECT_EQ(findEntry(w.cases[0].ratings, "dup")->follow, "why");
}

TEST(FieldPackageReader, NotesAnswersArtifactsAndAudio) {
    const Json manifest = Json::parse(R"({"cases": [{
      "standaloneQual": [{"id": "Q1", "response": "Because", "audioAttachment": {"fileName": "a/b/q1.m4a",
          "durationMs": 1234.9, "markers": [{"id": "M1", "atMs": 10.7, "createdAt": "t", "label": "start", "linkedItemId": 5},
                                             {"id": "M2", "atMs": "10", "createdAt": "t"}]}},
                         {"id": "Q2"}, {"response": "no id"}, {"id": "Q3", "audioAttachment": {"fileName": 3}}],
      "fieldNotes": [7, {"id": "N1", "body": "First", "drawingFileName": "dir/one.png"}, {"body": "Second", "drawingFileName": "two.png"}],
      "artifacts": [{"title": "Map"}, {"id": "A2", "fileName": "scans/map.pdf", "kind": "Scan", "note": "n"}],
      "exemplarQuote": "  kept  ", "integrationSummary": 4
    }]})");
    const std::vector<std::pair<std::string, std::string>> media = {
        {"audio/q1.m4a", "audio"}, {"pencil-notes/one.png", ""}, {"artifacts/one.png", "drawing"},
        {"two.png", "root"}, {"media/map.pdf", "pdf"}, {"media/unreferenced.txt", "x"}};
    // The media list mixes entries that the manifest refers to under several folders, an empty
    // drawing entry, and one entry that nothing refers to.
    const OrraFieldWorkspace w = read(manifest, media);
    const OrraFieldCase& c = w.cases.at(0);
    // Q2 has no response and reads as empty. Q3's attachment has a number as its file name, so it
    // gives no attachment, and the response without an id is dropped.
    EXPECT_EQ(c.openResponses, (OrraFieldMap<std::string>{{"Q1", "Because"}, {"Q2", ""}, {"Q3", ""}}));
    ASSERT_EQ(c.standaloneQualAudioAttachments.size(), 1u);
    const OrraFieldAudioAttachment& audio = c.standaloneQualAudioAttachments.at("Q1");
    // The stored path a/b/q1.m4a is reduced to its last part, and the recording is found under
    // audio/.
    EXPECT_EQ(audio.fileName, "q1.m4a");
    // 1234.9 ms is cut to 1234, and marker M1's 10.7 ms to 10; M2's atMs is the string "10", so
    // that marker is dropped.
    EXPECT_EQ(audio.durationMs, 1234);
    ASSERT_EQ(audio.markers.size(), 1u);
    OrraFieldMarker marker = audio.markers[0];
    EXPECT_TRUE(marker.packageKeys); // the linked item 5, a number, goes back as it was read
    marker.packageKeys.reset();
    // A number linkedItemId does not fill the marker's link field, which stays empty beside the
    // other unset one.
    EXPECT_EQ(marker, (OrraFieldMarker{"M1", 10, "start", "t", std::nullopt, std::nullopt}));

    EXPECT_EQ(c.fieldNote, "First"); // the first object; the number before it is skipped
    EXPECT_EQ(c.fieldNoteID, "N1");
    EXPECT_EQ(c.fieldNoteDrawingFileName, "dir/one.png"); // as stored
    ASSERT_EQ(c.artifacts.size(), 2u);
    EXPECT_EQ(c.artifacts[0].title, "Map");
    // An artifact without a kind gets "File", and one without an id gets a generated id of 36
    // characters.
    EXPECT_EQ(c.artifacts[0].kind, "File");
    EXPECT_EQ(c.artifacts[0].id.size(), 36u);
    OrraFieldArtifact withFolder = c.artifacts[1];
    EXPECT_TRUE(withFolder.packageKeys); // its file name's folder, which the save writes back
    withFolder.packageKeys.reset();
    // A2 has no title and gets "Field artifact"; its file is found as media/map.pdf, although the
    // manifest names scans/map.pdf.
    EXPECT_EQ(withFolder, (OrraFieldArtifact{"A2", "Field artifact", "Scan", "n", std::string("scans/map.pdf")}));
    EXPECT_EQ(c.exemplarQuote, "  kept  ");
    // integrationSummary is the number 4, not text, so integration stays empty, while
    // exemplarQuote keeps its spaces.
    EXPECT_EQ(c.integration, "");

    // Media: referenced names only, in walk order; the empty entry is passed over.
    const std::vector<OrraFieldMediaFile> expectedMedia = {
        {"q1.m4a", "audio"}, {"one.png", "drawing"}, {"two.png", "root"}, {"map.pdf", "pdf"}};
    // The drawing dir/one.png skips the empty pencil-notes/one.png and takes artifacts/one.png,
    // and two.png is found at the root. The order follows the recording, then the note, then the
    // artifacts.
    EXPECT_EQ(w.mediaFiles, expectedMedia);
}

// Each unsafe name has a matching entry under artifacts/, so only the reader's name check keeps
// these entries out of the media list.
TEST(FieldPackageReader, MediaUnderUnsafeNamesIsNeverLoaded) {
    const Json manifest = Json::parse(R"({"cases": [{"artifacts": [
        {"fileName": ".."}, {"fileName": "."}, {"fileName": "a\\b"}, {"fileName": "dir/"}, {"fileName": "ok.txt"}]}]})");
    const OrraFieldWorkspace w =
        read(manifest, {{"artifacts/..", "up"}, {"artifacts/.", "dot"}, {"artifacts/a\\b", "bs"}, {"artifacts/", "dir"},
                        {"artifacts/ok.txt", "fine"}});
    EXPECT_EQ(w.mediaFiles, (std::vector<OrraFieldMediaFile>{{"ok.txt", "fine"}}));
}

// Every refusal is the sentence the tablet import gives for the package.
TEST(FieldPackageReader, PackagesItRefuses) {
    // what names the case in failure messages; sentence is the exact text both readers must give.
    struct Case {
        const char* what;
        std::string bytes;
        std::string sentence;
    };
    const std::string manifestBytes = R"({"cases": []})";
    // A valid one-entry archive, kept whole so it can be cut short below.
    const std::string whole = *OrraZipArchive::packStored({{"manifest.json", manifestBytes}});
    const std::string notAZip = "This file is not a field package: it is not a ZIP archive.";
    // Forty bytes of that archive leave no readable ZIP structure, so a cut-off manifest gets the
    // same sentence as plain text.
    const std::vector<Case> unreadable = {
        {"no manifest", *OrraZipArchive::packStored({{"other.json", "{}"}}),
         "This file is not a field package: it holds no manifest.json."},
        {"manifest cut off", whole.substr(0, 40), notAZip},
        {"manifest an array", *OrraZipArchive::packStored({{"manifest.json", "[1, 2]"}}),
         "This field package's manifest.json holds no field study: it is not a JSON object."},
        {"manifest not JSON", *OrraZipArchive::packStored({{"manifest.json", "{oops"}}),
         "This field package's manifest.json is not valid JSON."},
        {"not a ZIP", "hello", notAZip},
    };
    // Each byte string goes through VorraFieldArchive first and then through the tablet import,
    // and both must refuse it with the same sentence.
    for (const Case& c : unreadable) {
        try {
            (void)VorraFieldArchive::readPackageBytes(c.bytes);
            ADD_FAILURE() << c.what << " was read";
        } catch (const VorraFieldArchiveError& error) {
            EXPECT_EQ(error.errorCase(), VorraFieldArchiveError::Case::unreadablePackage) << c.what;
            EXPECT_EQ(error.what(), c.sentence) << c.what;
        }
        try {
            (void)vantrel::VorraFieldReader::read(c.bytes);
            ADD_FAILURE() << c.what << " was read by the tablet import";
        } catch (const vantrel::FieldPackageRefusal& refusal) {
            EXPECT_EQ(refusal.what(), c.sentence) << c.what;
        }
    }
    ScratchFolder folder;
    // A path that does not exist fails while the file is read, with a file error rather than a
    // package refusal.
    EXPECT_THROW((void)VorraFieldArchive::readPackage(folder / "missing.vorrafield"), vantrel::FileReadError);
}

// A package cut short has no central directory: refused whole, nothing of it read.
TEST(FieldPackageReader, AnArchiveCutShortIsRefusedWhole) {
    const Json manifest = Json::parse(R"({"cases": [{"artifacts": [{"fileName": "one.txt"}, {"fileName": "two.txt"}]}]})");
    const std::string package = fieldtest::packageOf(manifest, {{"artifacts/one.txt", "first"}, {"artifacts/two.txt", "second"}});
    // "second" appears only as the second entry's data, so adding its length gives the end of that
    // data; cutting two bytes before it leaves the manifest and first entry whole, but the central
    // directory is gone.
    const std::size_t secondDataEnd = package.find("second") + 6;
    try {
        (void)VorraFieldArchive::readPackageBytes(std::string_view(package).substr(0, secondDataEnd - 2));
        ADD_FAILURE() << "read";
    } catch (const VorraFieldArchiveError& error) {
        EXPECT_EQ(error.errorCase(), VorraFieldArchiveError::Case::unreadablePackage);
    }
}

// Packages other ZIP writers made (data/field/packages, make-tool-packages.py):
// sizes in data descriptors after stored or deflated data, and a recording,
// a drawing and an artifact photo, the last two with one bare name.
namespace tools {

// Resolves a package stored under the model test data's field/packages folder.
std::filesystem::path package(const char* name) { return orra::testing::modelTestData() / "field" / "packages" / name; }

std::string times(std::string_view text, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += text;
    return out;
}

// Fixed leading bytes put before both image bodies below.
const std::string kPNG = "\x89PNG\r\n\x1a\n";

// The media expected from each package on disk: a recording, a drawing and a photo, with the last
// two sharing the bare name P001.png.
std::vector<OrraFieldMediaFile> media() {
    // The explicit length of 12 is needed because the header starts with NUL bytes, which would
    // end the string at once if it were read as a C string. After the header come the 256 byte
    // values, four times over.
    std::string audio = std::string("\0\0\0\x18" "ftypM4A ", 12);
    for (int round = 0; round < 4; ++round)
        for (int i = 0; i < 256; ++i) audio.push_back(static_cast<char>(i));
    // The two images keep their folders in their media names, since the bare name alone would not
    // tell them apart.
    return {{"take-1.m4a", audio},
            {"pencil-notes/P001.png", kPNG + times("drawing of the quay ", 40)},
            {"artifacts/P001.png", kPNG + times("photo of the quay ", 50)}};
}

} // namespace tools

TEST(FieldPackageReader, PackagesOfOtherZipWritersOpenWithEveryMediaFile) {
    for (const char* name : {"python-streamed.vorrafield", "zip-fd.vorrafield"}) {
        SCOPED_TRACE(name);
        // One package streams its sizes after stored or deflated data and the other writes them in
        // data descriptors, yet both give the same workspace.
        const OrraFieldWorkspace w = VorraFieldArchive::readPackage(tools::package(name));
        EXPECT_EQ(w.study.title, "Harbour crews");
        ASSERT_EQ(w.cases.size(), 1u);
        const OrraFieldCase& c = w.cases[0];
        EXPECT_EQ(c.id, "P001");
        EXPECT_EQ(ratingValue(w, "I1"), "4");
        ASSERT_TRUE(c.ratings.at("I1").audioAttachment);
        EXPECT_EQ(c.ratings.at("I1").audioAttachment->fileName, "take-1.m4a");
        // The manifest's references stay bare names, while mediaFiles carries the folder-qualified
        // names from tools::media.
        EXPECT_EQ(c.fieldNoteDrawingFileName, "P001.png");
        ASSERT_EQ(c.artifacts.size(), 1u);
        EXPECT_EQ(c.artifacts[0].fileName, "P001.png");
        EXPECT_EQ(w.mediaFiles, tools::media());
    }
}

// Saved again and reopened, the drawing and the photo named alike stay two
// files, each in its folder, each found by the reference of its kind.
TEST(FieldPackageReader, MediaWithOneBareNameStayApartThroughARoundTrip) {
    ScratchFolder folder;
    // Reading is followed by a save, then the raw entries are checked before the saved package is
    // read again.
    const OrraFieldWorkspace opened = VorraFieldArchive::readPackage(tools::package("python-streamed.vorrafield"));
    VorraFieldArchive::writePackage(opened, folder / "again.vorrafield");
    const std::string written = vantrel::Files::readAll(folder / "again.vorrafield");
    const std::vector<OrraFieldMediaFile> expected = tools::media();
    // The saved recording lands under audio/, and each image goes back to the folder its reference
    // kind reads from, byte for byte.
    EXPECT_EQ(fieldtest::entryOf(written, "audio/take-1.m4a"), expected[0].data.view());
    EXPECT_EQ(fieldtest::entryOf(written, "pencil-notes/P001.png"), expected[1].data.view());
    EXPECT_EQ(fieldtest::entryOf(written, "artifacts/P001.png"), expected[2].data.view());
    EXPECT_EQ(VorraFieldArchive::readPackage(folder / "again.vorrafield").mediaFiles, expected);
}

// An entry whose bytes no longer match its CRC-32 fails the whole read, named.
TEST(FieldPackageReader, ADamagedEntryFailsTheReadByName) {
    // Each package on disk pairs with the entry whose stored checksum no longer matches its bytes.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"python-damaged-media.vorrafield", "artifacts/P001.png"},
        {"python-damaged-manifest.vorrafield", "manifest.json"},
    };
    for (const auto& [name, entry] : cases) {
        try {
            (void)VorraFieldArchive::readPackage(tools::package(name));
            ADD_FAILURE() << name << " was read";
        } catch (const VorraFieldArchiveError& error) {
            // A checksum failure is reported as a damaged package, a different case from the
            // unreadable ones above, and the message names the entry.
            EXPECT_EQ(error.errorCase(), VorraFieldArchiveError::Case::damagedPackage) << name;
            EXPECT_EQ(std::string(error.what()),
                      "This field package could not be read. The archive is damaged. Checksum mismatch for " + entry + ".");
        }
    }
}

TEST(FieldPackageReader, WriteThenReadDiffersOnlyAsThePackageFormatSays) {
    OrraFieldWorkspace w = OrraFieldWorkspace::makeDefault(std::chrono::system_clock::now());
    // The study fields are title, purpose, consent and the on-device transcription flag, which is
    // set to false here so the read-back change shows.
    w.study = {"Harbour study", "Learn why.", "Consent text.", false};
    w.instrument = {{"I1", "Trust", "likert", "Q1", "Explains", {}},
                    {"I2", "Hours", "numeric", "", "Expands", {}},
                    {"I3", "Role", "choice", "", "Explains", {"Lead", "Crew"}},
                    {"I4", "Mood", "slider", "", "Explains", {}}};
    w.prompts = {{"Q1", "Why?", "Expands"}};
    OrraFieldCase& c = w.cases[0];
    c.id = " P  001";
    c.group = "Crew";
    c.consent = {true, true, "AB", "Rivera"};
    c.ratings["I1"] = {"4", "Good  team", "", OrraFieldAudioAttachment{"rec/i1.m4a", 900, {{"M", 5, "x", "t", "I1", std::nullopt}}}};
    c.ratings["I2"] = {"3.50", "", "", std::nullopt};
    c.ratings["I3"] = {"Lead", "", "Challenges", std::nullopt};
    c.ratings["I4"] = {"8", "", "", std::nullopt};
    c.openResponses["Q1"] = "Because.";
    c.fieldNote = "Note";
    c.artifacts = {{"A1", "Photo", "Image", "", std::string("/photos/p.jpg")}};
    w.activeCaseIndex = 0;
    // unused.bin is referred to by no case, so it tests what a save does with loose media.
    w.mediaFiles = {{"i1.m4a", "audio"}, {"p.jpg", "jpeg"}, {"unused.bin", "x"}};

    ScratchFolder folder;
    VorraFieldArchive::writePackage(w, folder / "study.vorrafield");
    const OrraFieldWorkspace back = VorraFieldArchive::readPackage(folder / "study.vorrafield");

    // The expected workspace starts as a copy of the written one, and only the differences the
    // package format makes are changed below.
    OrraFieldWorkspace expected = w;
    // The flag reads back as true, and the active case as -1, as in a fresh read.
    expected.study.onDeviceTranscriptionOnly = true;
    expected.activeCaseIndex = -1;
    expected.updatedAt = back.updatedAt;
    OrraFieldCase& e = expected.cases[0];
    e.id = "P  001";                          // trimmed at its ends only
    e.ratings["I1"].disposition = "Explains"; // the item's, written in its place
    // 3.50 comes back as 3.5, and the empty disposition takes the item's "Expands".
    e.ratings["I2"] = {"3.5", "", "Expands", std::nullopt};
    e.ratings["I4"] = {"8", "", "Explains", std::nullopt}; // an answer to another type, where every road reads it
    // Stored paths come back as bare names: rec/i1.m4a becomes i1.m4a and /photos/p.jpg becomes
    // p.jpg.
    e.ratings["I1"].audioAttachment->fileName = "i1.m4a";
    e.artifacts[0].fileName = "p.jpg";
    e.fieldNoteID = back.cases[0].fieldNoteID; // made at export
    ASSERT_TRUE(e.fieldNoteID);
    // Consent and note recorded at the export, since the study records no time of its own.
    ASSERT_TRUE(back.cases[0].consent.signedAt);
    e.consent.signedAt = back.cases[0].consent.signedAt;
    EXPECT_EQ(back.cases[0].fieldNoteCreatedAt, back.cases[0].consent.signedAt);
    e.fieldNoteCreatedAt = back.cases[0].fieldNoteCreatedAt;
    // The note gets the default title on export.
    e.fieldNoteTitle = "Field note";
    expected.mediaFiles = {{"i1.m4a", "audio"}, {"p.jpg", "jpeg"}};
    expected.packageMembers = {{"media/unused.bin", "x"}}; // no case refers to it: a member kept as it is
    EXPECT_EQ(back, expected);
}

// Invariant: reading a package, saving it and reading it again gives the
// same case records in the same order as the first read: every list of a
// case (answers, open answers, notes, artifacts, a recording's markers) goes
// back in the order read,
// with the answers of the instrument's items among answers to items it does
// not list, objects without an id, answers a later one replaced and elements
// that are no object. Random packages of those shapes, each saved twice.
TEST(FieldPackageReader, SavePackageKeepsTheOrderOfEveryListOfACase) {
    // The fixed seed makes every run check the same 150 packages; pick(n) returns a value from 0
    // to n-1.
    std::mt19937 random(91);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (int round = 0; round < 150; ++round) {
        Json manifest = {{"format", "vantrel.vorrafield"}, {"version", 2}};
        const int items = 1 + pick(4), prompts = pick(3);
        const char* const types[] = {"likert", "numeric", "choice"};
        for (int i = 1; i <= items; ++i)
            manifest["quantInstrument"].push_back({{"id", "I" + std::to_string(i)}, {"itemText", "Item " + std::to_string(i)},
                                                   {"inputType", types[pick(3)]}});
        manifest["qualInstrument"] = Json::array();
        for (int i = 1; i <= prompts; ++i)
            manifest["qualInstrument"].push_back({{"id", "Q" + std::to_string(i)}, {"prompt", "Why " + std::to_string(i)}});
        // Choices 0 to 2 give an answer to an unlisted id, an object without an id, or a
        // non-object, and the other three give a listed answer.
        const auto answer = [&](bool open) -> Json {
            switch (pick(6)) {
            case 0: return open ? Json{{"id", "X" + std::to_string(pick(3))}, {"response", "unlisted"}}
                                : Json{{"id", "X" + std::to_string(pick(3))}, {"likertValue", pick(5)}};
            case 1: return Json{{"note", "no id"}};
            case 2: return pick(2) ? Json("a text") : Json(7);
            default:
                // With no prompts, pick(prompts) would take a remainder by zero, so a null element
                // is used instead.
                if (open && prompts == 0) return Json(nullptr);
                if (open) {
                    Json said = {{"id", "Q" + std::to_string(1 + pick(prompts))}, {"response", "said " + std::to_string(pick(9))}};
                    if (pick(2)) {
                        // A recording whose markers lie among elements that are none.
                        Json markers = Json::array();
                        for (int m = 0, n = pick(5); m < n; ++m)
                            markers.push_back(pick(3) ? Json{{"id", "M" + std::to_string(m)}, {"atMs", m}, {"createdAt", "t"}} : Json(m));
                        said["audioAttachment"] = {{"fileName", "q.m4a"}, {"durationMs", 5}, {"markers", markers}};
                    }
                    return said;
                }
                // The null value keys must come back as well, since the written lists are compared
                // to these as JSON.
                return Json{{"id", "I" + std::to_string(1 + pick(items))}, {"likertValue", pick(5)},
                            {"numericValue", nullptr}, {"choiceValue", nullptr}};
            }
        };
        for (int c = 0, cases = 1 + pick(3); c < cases; ++c) {
            Json fieldCase = {{"metadata", {{"participantID", "P" + std::to_string(c)}}}};
            for (const char* list : {"quantResponses", "standaloneQual"}) {
                fieldCase[list] = Json::array();
                for (int k = 0, n = pick(8); k < n; ++k) fieldCase[list].push_back(answer(std::string_view(list) == "standaloneQual"));
            }
            fieldCase["fieldNotes"] = Json::array();
            for (int k = 0, n = pick(4); k < n; ++k)
                fieldCase["fieldNotes"].push_back(pick(3) ? Json{{"id", "N" + std::to_string(k)}, {"title", "T"}, {"createdAt", "t"},
                                                                 {"body", "b" + std::to_string(k)}}
                                                          : Json("no note"));
            fieldCase["artifacts"] = Json::array();
            for (int k = 0, n = pick(4); k < n; ++k)
                fieldCase["artifacts"].push_back(pick(3) ? Json{{"id", "A" + std::to_string(k)}, {"title", "Photo"}, {"kind", "Image"}, {"note", ""}}
                                                         : Json(k));
            manifest["cases"].push_back(fieldCase);
        }
        SCOPED_TRACE(manifest.dump());
        const OrraFieldWorkspace first = read(manifest, {{"audio/q.m4a", "audio"}});
        // A fixed export time makes two saves of equal workspaces equal byte for byte.
        const std::string saved = VorraFieldArchive::packageBytes(first, "2026-01-01T00:00:00Z");
        const Json written = Json::parse(*fieldtest::entryOf(saved, "manifest.json"));
        // Every list of every case, skipped elements included, must be written back as the same
        // JSON it was read from.
        ASSERT_EQ(written["cases"].size(), manifest["cases"].size());
        for (std::size_t c = 0; c < manifest["cases"].size(); ++c)
            for (const char* list : {"quantResponses", "standaloneQual", "fieldNotes", "artifacts"})
                EXPECT_EQ(written["cases"][c][list], manifest["cases"][c][list]) << list << " of case " << c;
        // Read again: the same records, and the second save is the first.
        const OrraFieldWorkspace second = VorraFieldArchive::readPackageBytes(saved);
        EXPECT_EQ(second.cases, first.cases);
        // Saving again must reproduce the first save exactly, so a read-and-save cycle is stable.
        EXPECT_EQ(VorraFieldArchive::packageBytes(second, "2026-01-01T00:00:00Z"), saved);
        // And through the draft, which holds what the package kept.
        InMemorySettingsStore settings;
        ASSERT_TRUE(OrraFieldWorkspaceStore::saveDraft(settings, first));
        // The draft kept in settings must hold the package-only keys too, or this save would
        // differ.
        EXPECT_EQ(VorraFieldArchive::packageBytes(OrraFieldWorkspaceStore::loadDraft(settings), "2026-01-01T00:00:00Z"), saved);
    }
}

// The hand-off's dataset comes from the study's manifest alone: nothing is
// written, neither in the shared temporary folder (here one that does not
// exist) nor in the run's private folder, and a write that would fail does
// not matter. A case with no answer is no row.
TEST(FieldPackageHandoff, OneRowPerAnsweredCaseAndNothingWritten) {
    const std::filesystem::path& privateFolder = vantrel::PrivateFolder::path();
    ScratchFolder tmp;
    // Points TMPDIR at a folder that does not exist and restores it on scope exit, unsetting it if
    // it was unset. Its destructor also clears the write-failure injection, so later tests see
    // normal writes even if an assertion leaves the block early.
    struct TemporaryFolderGone {
        std::optional<std::string> saved;
        explicit TemporaryFolderGone(const std::filesystem::path& gone) {
            if (const char* previous = std::getenv("TMPDIR")) saved = previous;
            ::setenv("TMPDIR", gone.c_str(), 1);
        }
        ~TemporaryFolderGone() {
            if (saved) ::setenv("TMPDIR", saved->c_str(), 1);
            else ::unsetenv("TMPDIR");
            vantrel::Files::setWriteFailureInjectionForTesting(nullptr);
        }
    };
    {
        const TemporaryFolderGone gone(tmp / "gone");
        // From here every write fails, so any file the hand-off tried to write would show up as a
        // throw.
        vantrel::Files::setWriteFailureInjectionForTesting([](std::string_view) { return true; });

        OrraFieldWorkspace w = OrraFieldWorkspace::makeDefault(std::chrono::system_clock::now());
        w.instrument = {{"I1", "Trust", "likert", "", "Explains", {}}, {"I2", "Hours", "numeric", "", "Explains", {}}};
        w.cases = {OrraFieldCase::makeDefault("P001"), OrraFieldCase::makeDefault("P002"),
                   OrraFieldCase::makeDefault("P003")};
        w.cases[1].ratings["I1"] = {"4", "", "", std::nullopt};
        w.cases[2].ratings["I2"] = {"3.5", "", "", std::nullopt};
        w.mediaFiles = {{"i1.m4a", "audio"}};
        std::optional<vantrel::ImportedDataset> dataset;
        EXPECT_NO_THROW(dataset = VorraFieldArchive::importedDataset(w));
        ASSERT_TRUE(dataset);
        // Four fixed metadata columns come first, then each item's text in instrument order.
        EXPECT_EQ(dataset->headers,
                  (std::vector<std::string>{"participantID", "groupRole", "siteLocation", "sessionDate", "Trust", "Hours"}));
        ASSERT_EQ(dataset->rowCount(), 2u); // P001 answered nothing
        EXPECT_EQ(dataset->rows[0][0].view(), "P002");
        // Row 0 is P002, and its Trust answer sits in column 4; P003's Hours answer sits in column
        // 5 of row 1.
        EXPECT_EQ(dataset->rows[0][4].view(), "4");
        EXPECT_EQ(dataset->rows[1][5].view(), "3.5");

        w.cases.clear();
        // With no case that has an answer, there is no dataset at all rather than an empty one.
        EXPECT_FALSE(VorraFieldArchive::importedDataset(w)) << "a study without cases";
        w.cases = {OrraFieldCase::makeDefault("P001")};
        EXPECT_FALSE(VorraFieldArchive::importedDataset(w)) << "a study whose one case answered nothing";
    }
    // After the scope closes, no file named with the handoff- prefix may be left in the private
    // folder.
    for (const auto& entry : std::filesystem::directory_iterator(privateFolder))
        EXPECT_FALSE(entry.path().filename().string().starts_with("handoff-")) << "a temporary package was written";
    // The scratch folder stays empty, so the missing TMPDIR folder was never created either.
    EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
}
}  // namespace field_package_reader_tests
