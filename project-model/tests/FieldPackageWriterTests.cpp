/*
 * Writes study workspaces with VorraFieldArchive::writePackage into a scratch folder, then checks
 * the package through the shared helpers, which read the ZIP entries and manifest with the
 * engine's ZIP reader rather than the package reader. Each test builds a workspace from emptyStudy
 * and blankCase and writes it with written. It then inspects the manifest JSON or the entry bytes:
 * how typed answers are encoded, what a blank or consented case holds, when a field note appears,
 * which texts are trimmed, which folder each media file lands in, the exact byte size of a study
 * with no cases, and that a failed write leaves the existing file untouched.
 */
#include "FieldPackageTestSupport.hpp"

#include "project-model/field/OrraFieldWorkspace.hpp"
#include "project-model/field/VorraFieldArchive.hpp"

#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/ISODate.hpp"
#include "VantrelCore/support/UUID.hpp"
#include "testing/TestData.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <regex>

namespace field_package_writer_tests {
using namespace orra;
using fieldtest::ScratchFolder;
using Json = nlohmann::json;

namespace {

// makeDefault gives a workspace with one default case. Clearing it lets each test add exactly the
// cases it lists, so case indexes in the manifest match the test's own.
OrraFieldWorkspace emptyStudy() {
    OrraFieldWorkspace w = OrraFieldWorkspace::makeDefault(std::chrono::system_clock::now());
    w.cases.clear();
    return w;
}

// Only the id is set and every other member keeps its OrraFieldCase default, so the tests see how
// the writer renders unset members.
OrraFieldCase blankCase(std::string id) {
    OrraFieldCase c;
    c.id = std::move(id);
    return c;
}

// Writes the workspace and returns the package's bytes.
std::string written(const OrraFieldWorkspace& workspace) {
    // The folder and the file in it are removed when this function returns, so the bytes are read
    // before then. Each call uses a fresh folder, so two writes of the same workspace never share
    // a file.
    ScratchFolder folder;
    const auto path = folder / "study.vorrafield";
    VorraFieldArchive::writePackage(workspace, path);
    return vantrel::Files::readAll(path);
}

} // namespace

TEST(FieldPackageWriter, TypedAnswersReadBackAsPythonsJsonReadsThem) {
    // typed-answers.json: make-typed-answers.py, Python's re, float and json.
    const Json table = Json::parse(vantrel::Files::readAll(orra::testing::modelTestData() / "field" / "package" /
                                                          "typed-answers.json"));
    OrraFieldWorkspace w = emptyStudy();
    for (const Json& row : table) {
        // The id is "I" plus the count so far, so table row i gets "Ii", the same key the ratings
        // below use. The row's type becomes the item type and its value becomes the answer.
        const std::string id = "I" + std::to_string(w.instrument.size());
        w.instrument.push_back({id, "Item", row["type"].get<std::string>(), "", "Explains", {}});
    }
    w.cases.push_back(blankCase("P001"));
    for (std::size_t i = 0; i < table.size(); ++i)
        w.cases[0].ratings["I" + std::to_string(i)] = {table[i]["value"].get<std::string>(), "", "", std::nullopt};

    // Responses come back in instrument order, so response i belongs to table row i.
    const Json responses = fieldtest::manifestOf(written(w))["cases"][0]["quantResponses"];
    ASSERT_EQ(responses.size(), table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        const std::string what = table[i]["type"].get<std::string>() + " \"" + table[i]["value"].get<std::string>() + "\"";
        for (const char* key : {"likertValue", "numericValue", "choiceValue"}) {
            const Json& expected = table[i][key];
            const Json& actual = responses[i][key];
            // The type name separates text from numbers and null from both. Equality then compares
            // numbers by value, and the integer check below catches a whole number written as a
            // float.
            EXPECT_EQ(actual.type_name(), std::string(expected.type_name())) << what << " " << key;
            EXPECT_EQ(actual, expected) << what << " " << key; // numbers compare by value (7 == 7.0)
            if (expected.is_number_integer()) EXPECT_TRUE(actual.is_number_integer()) << what << " " << key;
        }
    }
}

TEST(FieldPackageWriter, ACaseWithNothingEnteredAndConsentGiven) {
    OrraFieldWorkspace w = emptyStudy();
    // I1 is a likert item whose follow-up names prompt Q1; I2 is a choice item offering A and B,
    // with its own disposition.
    w.instrument = {{"I1", "Trust", "likert", "Q1", "Explains", {}}, {"I2", "Role", "choice", "", "Expands", {"A", "B"}}};
    w.prompts = {{"Q1", "Why?", "Illustrates"}};
    w.cases = {blankCase("P001"), blankCase("P002")};
    // Consent members are, in order, participate, record, initials and researcher. The initials
    // are expected trimmed to "A.B.", while the researcher's inner double space is kept.
    w.cases[1].consent = {true, false, " A.B. ", "Dr  Rivera"};
    w.cases[1].ratings["I2"] = {"A", "", "Challenges", std::nullopt};

    // Floored to whole seconds because exportedAt parses to sys_seconds. Without the floor, a
    // write within the same second could parse earlier than before and fail the check.
    const auto before = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    const Json manifest = fieldtest::manifestOf(written(w));
    EXPECT_EQ(manifest["format"], "vantrel.vorrafield");
    EXPECT_EQ(manifest["version"], 2);
    const std::optional<std::chrono::sys_seconds> exportedAt = vantrel::ISODate::parse(manifest["exportedAt"].get<std::string>());
    ASSERT_TRUE(exportedAt);
    EXPECT_GE(*exportedAt, before);
    EXPECT_TRUE(manifest["exportedAt"].get<std::string>().ends_with("Z"));

    const Json& blank = manifest["cases"][0];
    // A case with nothing entered still writes all eight members, with one response for each
    // instrument item.
    EXPECT_EQ(blank.size(), 8u);
    EXPECT_EQ(blank["quantResponses"].size(), 2u);
    EXPECT_EQ(blank["quantResponses"][1]["disposition"], "Expands");
    for (const char* key : {"likertValue", "numericValue", "choiceValue"})
        EXPECT_TRUE(blank["quantResponses"][0][key].is_null()) << key;
    EXPECT_FALSE(blank["quantResponses"][0].contains("audioAttachment"));
    // Every prompt yields a standaloneQual entry even when unanswered, with an empty response and
    // the prompt's own disposition.
    EXPECT_EQ(blank["standaloneQual"], Json::parse(R"([{"id":"Q1","prompt":"Why?","response":"","disposition":"Illustrates"}])"));
    EXPECT_EQ(blank["fieldNotes"], Json::array());
    // There is no signedAt without consent; the consenting case below gets the export time as its
    // signing time.
    EXPECT_FALSE(blank["consent"].contains("signedAt"));

    const Json& consented = manifest["cases"][1];
    EXPECT_EQ(consented["consent"], (Json{{"agreedToParticipate", true},
                                          {"agreedToRecord", false},
                                          {"participantInitials", "A.B."},
                                          {"researcherName", "Dr  Rivera"},
                                          {"signedAt", manifest["exportedAt"]}}));
    EXPECT_EQ(consented["quantResponses"][1]["disposition"], "Challenges"); // the rating's own beats the item's
    // The item's choices are copied into each of its responses.
    EXPECT_EQ(consented["quantResponses"][1]["choices"], Json::parse(R"(["A","B"])"));
}

TEST(FieldPackageWriter, ZeroOrOneFieldNote) {
    OrraFieldWorkspace w = emptyStudy();
    w.cases = {blankCase("P001"), blankCase("P002"), blankCase("P003")};
    w.cases[0].fieldNote = " \n\t ";                          // blank after cleaning: no note
    w.cases[1].fieldNoteDrawingFileName = "drawings/sketch.png"; // a drawing alone makes one
    w.cases[2].fieldNote = "Met at  the\nharbour";
    w.cases[2].fieldNoteID = "NOTE-1";

    // Written twice so that the generated id of the drawing-only note can be compared between the
    // two writes.
    const Json first = fieldtest::manifestOf(written(w));
    const Json second = fieldtest::manifestOf(written(w));
    EXPECT_EQ(first["cases"][0]["fieldNotes"], Json::array());

    const Json& drawing = first["cases"][1]["fieldNotes"];
    ASSERT_EQ(drawing.size(), 1u);
    // A note made from a drawing alone has an empty body, the fallback title, and the export time
    // as its creation time.
    EXPECT_EQ(drawing[0]["body"], "");
    EXPECT_EQ(drawing[0]["title"], "Field note");
    EXPECT_EQ(drawing[0]["createdAt"], first["exportedAt"]);
    // The stored path "drawings/sketch.png" is reduced to its last component.
    EXPECT_EQ(drawing[0]["drawingFileName"], "sketch.png");
    const std::string id = drawing[0]["id"].get<std::string>();
    // The id must be an upper-case version-4 UUID: the 4 marks the version and the [89AB] digit
    // the variant. The next check expects a new id on every write.
    EXPECT_TRUE(std::regex_match(id, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}"))) << id;
    EXPECT_NE(second["cases"][1]["fieldNotes"][0]["id"], id);

    const Json& stored = first["cases"][2]["fieldNotes"][0];
    EXPECT_EQ(stored["id"], "NOTE-1");
    EXPECT_EQ(stored["body"], "Met at  the\nharbour"); // as stored, not cleaned
    // A stored note with text but no drawing or recording leaves those two members out rather than
    // writing them empty.
    EXPECT_FALSE(stored.contains("drawingFileName"));
    EXPECT_FALSE(stored.contains("audioAttachment"));
}

// The cleaned texts lose white space at their ends only: the words stay as typed.
TEST(FieldPackageWriter, CleansTheTextsThePackageCleans) {
    struct Case {
        const char* what;
        std::string stored;
        std::string expected;
    };
    // Both ends lose ASCII and Unicode white space alike, including a no-break space and a line
    // separator. Inner tabs, line breaks and ideographic spaces stay.
    const std::vector<Case> cases = {{"runs of spaces and tabs", "  P 0\t\t01 ", "P 0\t\t01"},
                                     {"paragraphs", "\na\r\n\nb\n", "a\r\n\nb"},
                                     {"no-break and ideographic spaces", "\u00a0x\u3000\u3000y\u2028", "x\u3000\u3000y"},
                                     {"already clean", "North site", "North site"},
                                     {"only spaces", " \t ", ""}};
    for (const Case& c : cases) EXPECT_EQ(VorraFieldArchive::clean(c.stored), c.expected) << c.what;

    OrraFieldWorkspace w = emptyStudy();
    // A blank study title is replaced by the writer's fallback title.
    w.study.title = "   ";
    w.cases = {blankCase("  P  001 ")};
    // Artifact members are id, title, kind, note and file name. The blank title falls back to
    // "Field artifact", the note is trimmed at its ends, and no fileName member is written when
    // none is set.
    w.cases[0].artifacts = {{"A1", " ", "Photo", " a  note ", std::nullopt}};
    Json manifest = fieldtest::manifestOf(written(w));
    EXPECT_EQ(manifest["study"]["title"], "Untitled mixed methods field study");
    EXPECT_EQ(manifest["cases"][0]["metadata"]["participantID"], "P  001");
    EXPECT_EQ(manifest["cases"][0]["artifacts"][0],
              (Json{{"id", "A1"}, {"title", "Field artifact"}, {"kind", "Photo"}, {"note", "a  note"}}));

    // A title that is not blank is written exactly as stored, untrimmed, so here only blank titles
    // are affected by cleaning.
    w.study.title = "Harbour  study ";
    EXPECT_EQ(fieldtest::manifestOf(written(w))["study"]["title"], "Harbour  study "); // kept as stored
}

// Each media file goes into a folder chosen by what references it: artifacts/ when an artifact
// names it, pencil-notes/ for a field-note drawing, and media/ for everything else. Names are
// matched on their last component, and a name that is ".." or holds a backslash is not written.
TEST(FieldPackageWriter, MediaFolders) {
    OrraFieldWorkspace w = emptyStudy();
    w.instrument = {{"I1", "Trust", "likert", "", "Explains", {}}};
    w.prompts = {{"Q1", "Why?", "Expands"}};
    w.cases = {blankCase("P001"), blankCase("P002")};
    OrraFieldCase& first = w.cases[0];
    // The recording path "recordings/take.m4a" names the same file as the artifact below, so both
    // refer to take.m4a.
    first.ratings["I1"] = {"4", "", "", OrraFieldAudioAttachment{"recordings/take.m4a", 1500, {}}};
    first.artifacts = {{"A1", "Photo", "File", "", std::string("take.m4a")}}; // an artifact beats audio
    // later.m4a is first referenced here as a qualitative recording and then as case P002's
    // artifact; the expected entry is artifacts/later.m4a.
    first.standaloneQualAudioAttachments["Q1"] = {"later.m4a", 10, {}};
    first.fieldNoteDrawingFileName = "sketch.png";
    w.cases[1].artifacts = {{"A2", "Scan", "File", "", std::string("/tmp/later.m4a")}}; // a later case wins
    w.mediaFiles = {{"some/folder/take.m4a", "T"}, {"later.m4a", "L"}, {"sketch.png", "S"}, {"loose.txt", "X"},
                    {"..", "up"}, {"a\\b", "backslash"}};

    const std::string package = written(w);
    struct Entry {
        const char* name;
        std::optional<std::string> data;
    };
    // A nullopt means no entry of that name may exist. audio/take.m4a is absent because the
    // artifact claimed the file.
    const std::vector<Entry> entries = {{"artifacts/take.m4a", "T"}, {"audio/take.m4a", std::nullopt},
                                        {"artifacts/later.m4a", "L"}, {"pencil-notes/sketch.png", "S"},
                                        {"media/loose.txt", "X"},     {"media/..", std::nullopt},
                                        {"media/a\\b", std::nullopt}};
    for (const Entry& e : entries) EXPECT_EQ(fieldtest::entryOf(package, e.name), e.data) << e.name;
    const Json manifest = fieldtest::manifestOf(package);
    // The recording keeps its duration and markers, and its folder is stripped from fileName.
    EXPECT_EQ(manifest["cases"][0]["quantResponses"][0]["audioAttachment"],
              (Json{{"fileName", "take.m4a"}, {"durationMs", 1500}, {"markers", Json::array()}}));
    EXPECT_EQ(manifest["cases"][1]["artifacts"][0]["fileName"], "later.m4a");
}

TEST(FieldPackageWriter, AStudyWithoutCasesHoldsOnlyItsManifestAndMedia) {
    OrraFieldWorkspace w = emptyStudy();
    w.mediaFiles = {{"loose.txt", "X"}};
    const std::string package = written(w);
    EXPECT_EQ(fieldtest::manifestOf(package)["cases"], Json::array());
    // Entries are stored with no extra fields, laid out as the ZIP format specifies. There is a
    // 30-byte local header plus the 13-byte name "manifest.json" and its data, and another plus
    // the 15-byte "media/loose.txt" and its one byte. Each name also gets a 46-byte central
    // header, and the 22-byte end record closes the file.
    const std::string manifestBytes = *fieldtest::entryOf(package, "manifest.json");
    // Two local records, two central ones and the end record.
    EXPECT_EQ(package.size(), (30 + 13 + manifestBytes.size()) + (30 + 15 + 1) + (46 + 13) + (46 + 15) + 22);
}

TEST(FieldPackageWriter, FailuresLeaveAnExistingPackageAsItWas) {
    ScratchFolder folder;
    const auto path = folder / "study.vorrafield";
    vantrel::Files::writeAtomically(path, "old package");
    OrraFieldWorkspace w = emptyStudy();

    // These two bytes are not valid UTF-8, so the manifest cannot be encoded and the write must
    // fail with the old file still on disk.
    w.study.purpose = std::string("\xff\xfe", 2); // not UTF-8
    try {
        VorraFieldArchive::writePackage(w, path);
        ADD_FAILURE() << "an unencodable manifest was written";
    } catch (const VorraFieldArchiveError& error) {
        EXPECT_EQ(error.errorCase(), VorraFieldArchiveError::Case::writeFailed);
        EXPECT_STREQ(error.what(), "Could not save field package: Could not encode manifest.");
    }
    EXPECT_EQ(vantrel::Files::readAll(path), "old package");

    w.study.purpose = "fine";
    // Makes the rename step of the atomic write fail. The hook is cleared right after, so later
    // writes in this process go through.
    vantrel::Files::setWriteFailureInjectionForTesting([](std::string_view step) { return step == "rename"; });
    try {
        VorraFieldArchive::writePackage(w, path);
        ADD_FAILURE() << "a failed write reported success";
    } catch (const VorraFieldArchiveError& error) {
        EXPECT_EQ(error.errorCase(), VorraFieldArchiveError::Case::writeFailed);
        // Only the prefix is checked, because the rest of the message comes from the file layer.
        EXPECT_TRUE(std::string(error.what()).starts_with("Could not save field package: The file")) << error.what();
    }
    vantrel::Files::setWriteFailureInjectionForTesting(nullptr);
    EXPECT_EQ(vantrel::Files::readAll(path), "old package");

    // A numeric answer of "inf" is its text, and the package saves.
    w.instrument = {{"I1", "Hours", "numeric", "", "Explains", {}}};
    w.cases = {blankCase("P001")};
    // The numeric item's answer "inf" is not turned into a number; it stays as text in
    // numericValue.
    w.cases[0].ratings["I1"] = {"inf", "", "", std::nullopt};
    VorraFieldArchive::writePackage(w, path);
    EXPECT_EQ(fieldtest::manifestOf(vantrel::Files::readAll(path))["cases"][0]["quantResponses"][0]["numericValue"], "inf");
}
}  // namespace field_package_writer_tests
