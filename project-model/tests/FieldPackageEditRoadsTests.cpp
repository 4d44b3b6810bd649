// A field package read, edited, kept as the draft across restarts and saved
// is the package as read with exactly the edits applied: every other key,
// element and number written as it was read.

#include "FieldPackageTestSupport.hpp"

#include "project-model/field/OrraFieldWorkspaceStore.hpp"
#include "project-model/field/VorraFieldArchive.hpp"
#include "project-model/settings/InMemorySettingsStore.hpp"

#include "VantrelCore/import/VorraFieldReader.hpp"
#include "VantrelCore/support/JSONPullReader.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace field_package_edit_roads_tests {
using namespace orra;
using Json = nlohmann::json;

namespace {

constexpr const char* kSaveTime = "2026-03-02T10:00:00Z";

// A package holding the manifest text exactly as given (literals as written).
std::string packageOfText(const std::string& manifest, std::vector<std::pair<std::string, std::string>> media = {}) {
    std::vector<OrraZipArchive::Entry> entries = {{"manifest.json", manifest}};
    for (const auto& [name, data] : media) entries.push_back({name, data});
    return *OrraZipArchive::packStored(entries);
}

// A manifest as read keeping each number's literal, without the time of export.
Json manifestKeepingLiterals(const std::string& package) {
    const std::string text = fieldtest::entryOf(package, "manifest.json").value();
    vantrel::json::JSONPullReader reader(text, "manifest");
    Json manifest = reader.valueKeepingLiterals();
    manifest.erase("exportedAt");
    return manifest;
}

// The study as the next start finds it: saved as the draft, read back.
OrraFieldWorkspace restarted(const OrraFieldWorkspace& workspace) {
    InMemorySettingsStore settings;
    EXPECT_TRUE(OrraFieldWorkspaceStore::saveDraft(settings, workspace));
    return OrraFieldWorkspaceStore::loadDraft(settings);
}

// The tablet import's cell of the first row under `header`.
std::string importedCell(const std::string& package, const std::string& header) {
    const vantrel::VorraFieldPackage table = vantrel::VorraFieldReader::read(package);
    const auto at = std::find(table.headers.begin(), table.headers.end(), header);
    if (at == table.headers.end() || table.rows.empty()) return "<no cell>";
    return std::string(table.rows[0][static_cast<std::size_t>(at - table.headers.begin())]);
}

// A tablet's package: answers under another type's key, a decimal written
// with its trailing zero, answers that lack the other value keys, notes
// titled and not yet written, notes without an id or a time, numbers past
// 2^63, a recording and an artifact after a note with keys of its own.
const char* const kTabletManifest = R"({
 "format": "vantrel.vorrafield", "version": 2, "exportedAt": "2026-03-01T10:00:00Z",
 "study": {"title": "Harbour", "purpose": "Why crews stay.", "consentDraft": "Voluntary."},
 "quantInstrument": [
  {"id": "N1", "itemText": "Years at sea", "inputType": "numeric", "choices": [], "linkedPrompt": "", "defaultDisposition": "Explains"},
  {"id": "N2", "itemText": "Catch", "inputType": "numeric", "choices": [], "linkedPrompt": "", "defaultDisposition": "Explains"},
  {"id": "L1", "itemText": "Trust", "inputType": "likert", "choices": [], "linkedPrompt": "", "defaultDisposition": "Explains"}],
 "qualInstrument": [],
 "cases": [
  {"metadata": {"participantID": "P001", "groupRole": "Crew", "siteLocation": "Quay", "sessionDate": "2026-03-01"},
   "quantResponses": [
    {"id": "N1", "likertValue": 7},
    {"id": "N2", "numericValue": 12.50, "itemText": "Catch"},
    {"id": "L1", "likertValue": 4, "audioAttachment": {"fileName": "r1.m4a", "durationMs": 18446744073709551615,
      "markers": [{"id": "M1", "atMs": 9223372036854775808, "createdAt": "2026-03-01T08:00:00Z"}]}}],
   "fieldNotes": [
    {"id": "FN1", "title": "Harbour visit", "body": "", "createdAt": "2026-03-01T08:00:00Z", "left": true},
    {"title": "Second visit"},
    {"id": 7, "body": "Nets mended.", "createdAt": 1700000000}],
   "artifacts": [{"id": "A1", "title": "Map", "kind": "Photo", "note": "", "fileName": "map.png"}]},
  {"metadata": {"participantID": "P002"},
   "fieldNotes": [{"title": "Untitled visit", "body": ""}]}]
})";

} // namespace

// Open -> Save writes back what the package held; a restart between the open
// and the save (the draft read back in a new state), once or twice, changes
// nothing of it, byte for byte.
TEST(FieldPackageEditRoads, OpenRestartSaveWritesThePackageAsRead) {
    const std::string package = packageOfText(kTabletManifest, {{"audio/r1.m4a", "RIFF"}, {"artifacts/map.png", "PNG"}});
    const OrraFieldWorkspace opened = VorraFieldArchive::readPackageBytes(package);
    const std::string saved = VorraFieldArchive::packageBytes(opened, kSaveTime);
    EXPECT_EQ(manifestKeepingLiterals(saved), manifestKeepingLiterals(package)) << fieldtest::entryOf(saved, "manifest.json").value();

    const OrraFieldWorkspace once = restarted(opened);
    EXPECT_EQ(VorraFieldArchive::packageBytes(once, kSaveTime), saved) << "after a restart";
    EXPECT_EQ(VorraFieldArchive::packageBytes(restarted(once), kSaveTime), saved) << "after two restarts";
    EXPECT_EQ(VorraFieldArchive::packageBytes(opened, "2026-04-01T00:00:00Z").size(), saved.size())
        << "nothing but the time of export depends on the save";
}

// An answer to an item of a type the studio does not know ("Likert", a
// tablet's "scale", none) lands as typed: the package saved, the tablet
// import and the study opened again all give the new value, on both roads.
TEST(FieldPackageEditRoads, AnEditOfAnAnswerToAnItemOfAnyTypeLands) {
    struct Case {
        const char* type;
        const char* answer; // the answer's value keys as the tablet wrote them
    };
    for (const Case& c : {Case{"Likert", R"("likertValue": 4)"}, Case{"scale", R"("likertValue": 4, "numericValue": null)"},
                          Case{"", R"("numericValue": 4)"}, Case{"text", R"("choiceValue": "4")"},
                          Case{"Numeric", R"("likertValue": null, "numericValue": 4, "choiceValue": null)"}}) {
        SCOPED_TRACE(std::string("inputType \"") + c.type + "\" answered " + c.answer);
        const std::string manifest =
            std::string(R"({"format": "vantrel.vorrafield", "version": 2,
              "quantInstrument": [{"id": "T1", "itemText": "Trust in the crew", "inputType": ")") +
            c.type + R"("}], "cases": [{"metadata": {"participantID": "P001"}, "quantResponses": [{"id": "T1", )" + c.answer +
            "}]}]}";
        const std::string package = packageOfText(manifest);
        for (const bool restart : {false, true}) {
            SCOPED_TRACE(restart ? "with a restart before the edit" : "without a restart");
            OrraFieldWorkspace study = VorraFieldArchive::readPackageBytes(package);
            ASSERT_EQ(study.cases.at(0).ratings.at("T1").value, "4");
            EXPECT_EQ(importedCell(VorraFieldArchive::packageBytes(study, kSaveTime), "Trust in the crew"), "4");
            if (restart) study = restarted(study);
            study.cases.at(0).ratings.at("T1").value = "2";
            const std::string saved = VorraFieldArchive::packageBytes(study, kSaveTime);
            EXPECT_EQ(importedCell(saved, "Trust in the crew"), "2") << fieldtest::entryOf(saved, "manifest.json").value();
            EXPECT_EQ(VorraFieldArchive::readPackageBytes(saved).cases.at(0).ratings.at("T1").value, "2");
            const std::optional<vantrel::ImportedDataset> analysed = VorraFieldArchive::importedDataset(study);
            ASSERT_TRUE(analysed);
            EXPECT_EQ(std::string(analysed->rows[0].back()), "2") << "Continue to analysis";
            // Cleared, it is no answer on any road.
            study.cases.at(0).ratings.at("T1").value = "";
            EXPECT_EQ(importedCell(VorraFieldArchive::packageBytes(study, kSaveTime), "Trust in the crew"), "<no cell>");
        }
    }
}

} // namespace field_package_edit_roads_tests

namespace field_package_edit_roads_tests {
namespace {

// The general-purpose flags of each member, by name, from the central directory.
std::vector<std::pair<std::string, std::uint16_t>> memberFlags(const std::string& zip) {
    const auto le16 = [&](std::size_t at) { return static_cast<std::uint16_t>(static_cast<unsigned char>(zip[at]) | static_cast<unsigned char>(zip[at + 1]) << 8); };
    std::vector<std::pair<std::string, std::uint16_t>> members;
    for (std::size_t at = zip.find("PK\x01\x02"); at != std::string::npos; at = zip.find("PK\x01\x02", at + 4)) {
        const std::size_t nameLength = le16(at + 28);
        members.emplace_back(zip.substr(at + 46, nameLength), le16(at + 8));
    }
    return members;
}

} // namespace

// A member named in another script is declared UTF-8 (general-purpose bit
// 11), in its local header and in the central directory, so that every ZIP
// reader finds the file the manifest names; an ASCII name is written as before.
TEST(FieldPackageEditRoads, NamesInAnyScriptAreDeclaredUTF8) {
    OrraFieldWorkspace study = OrraFieldWorkspace::makeDefault(std::chrono::system_clock::now());
    study.instrument = {{"L1", "Trust", "likert", "", "Explains", {}}};
    study.cases[0].ratings["L1"] = {"4", "", "", OrraFieldAudioAttachment{"Zoë-memo.m4a", 1200, {}}};
    study.cases[0].artifacts = {{"A1", "Plan", "File", "", std::string("plan.pdf")}};
    study.mediaFiles = {{"Zoë-memo.m4a", "audio bytes"}, {"plan.pdf", "%PDF"}, {"鱼.png", "png"}};
    const std::string package = VorraFieldArchive::packageBytes(study, kSaveTime);
    const std::vector<std::pair<std::string, std::uint16_t>> expected = {
        {"manifest.json", 0}, {"audio/Zoë-memo.m4a", 0x0800}, {"artifacts/plan.pdf", 0}, {"media/鱼.png", 0x0800}};
    EXPECT_EQ(memberFlags(package), expected);
    // Each local header says the same as its central record.
    for (const auto& [name, flags] : expected) {
        const std::size_t at = package.find("PK\x03\x04");
        ASSERT_NE(at, std::string::npos);
        const std::size_t local = package.rfind("PK\x03\x04", package.find(name) );
        ASSERT_NE(local, std::string::npos) << name;
        EXPECT_EQ(static_cast<std::uint16_t>(static_cast<unsigned char>(package[local + 6]) |
                                             static_cast<unsigned char>(package[local + 7]) << 8),
                  flags)
            << name;
    }
    EXPECT_EQ(fieldtest::entryOf(package, "audio/Zoë-memo.m4a"), "audio bytes");
}

// The bytes of the recording of the answer to L1 in the first case; empty without one.
std::string recordingOfL1(const OrraFieldWorkspace& study) {
    const OrraFieldRating* rating = findEntry(study.cases.at(0).ratings, "L1");
    if (!rating || !rating->audioAttachment) return {};
    for (const OrraFieldMediaFile& file : study.mediaFiles)
        if (file.fileName == rating->audioAttachment->fileName) return OrraMediaReader().readAll(file.data);
    return "<missing>";
}

// Members named as older zip tools store names (the PC code page, no UTF-8
// flag), as a tablet's zip tool left undeclared UTF-8, or as Java declares
// even ASCII: a reference finds its member by the name Python's zipfile reads
// (b"Zo\x89-memo.m4a".decode("cp437") == "Zoë-memo.m4a"), and Save package,
// after a restart or not, writes every member back under its bytes and flags.
TEST(FieldPackageEditRoads, MembersKeepTheNameBytesAndFlagsTheyWereStoredWith) {
    const std::string manifest = R"({"quantInstrument": [{"id": "L1", "itemText": "Trust", "inputType": "likert"}],
        "cases": [{"metadata": {"participantID": "P001"},
                   "quantResponses": [{"id": "L1", "likertValue": 4,
                                       "audioAttachment": {"fileName": "Zoë-memo.m4a", "durationMs": 1200, "markers": []}}],
                   "artifacts": [{"id": "A1", "title": "CV", "kind": "File", "note": "", "fileName": "Résumé.pdf"}]}]})";
    struct Member {
        std::string stored;
        std::uint16_t flags;
        std::string name; // as read
        std::string bytes;
    };
    const std::vector<Member> members = {
        {"audio/Zo\x89-memo.m4a", 0, "audio/Zoë-memo.m4a", "take one"},
        {"artifacts/R\x82sum\x82.pdf", 0, "artifacts/Résumé.pdf", "%PDF cv"},
        {"media/\x9B\xE1.txt", 0, "media/¢ß.txt", "kept"},
        {"notes/Zoë.txt", 0, "notes/Zoë.txt", "undeclared UTF-8"},
        {"log.txt", 0x0800, "log.txt", "declared ASCII"},
    };
    // Packed under placeholders of the same lengths, then given the names and flags stored.
    std::vector<OrraZipArchive::Entry> entries = {{"manifest.json", manifest}};
    for (const Member& m : members) entries.push_back({std::string(m.stored.size(), 'x'), m.bytes});
    std::string package = *OrraZipArchive::packStored(entries);
    for (std::size_t k = 0, at = 0; k < 2 * members.size(); ++k) {
        const bool central = k >= members.size();
        at = package.find(central ? "PK\x01\x02" : "PK\x03\x04", at);
        if (k == members.size()) at = package.find("PK\x01\x02"); // the directory's first record is the manifest's
        at = package.find(central ? "PK\x01\x02" : "PK\x03\x04", at + 4);
        const Member& m = members[k % members.size()];
        const std::size_t name = at + (central ? 46 : 30), flags = at + (central ? 8 : 6);
        package.replace(name, m.stored.size(), m.stored);
        package[flags] = static_cast<char>(m.flags & 0xFF);
        package[flags + 1] = static_cast<char>(m.flags >> 8);
    }

    const OrraFieldWorkspace opened = VorraFieldArchive::readPackageBytes(package);
    EXPECT_TRUE(VorraFieldArchive::missingMedia(opened).empty());
    EXPECT_EQ(recordingOfL1(opened), "take one");
    const std::string saved = VorraFieldArchive::packageBytes(opened, kSaveTime);
    const auto written = memberFlags(saved);
    for (const Member& m : members) {
        EXPECT_NE(std::find(written.begin(), written.end(), std::pair{m.stored, m.flags}), written.end()) << m.name;
        EXPECT_EQ(fieldtest::entryOf(saved, m.name), m.bytes) << m.name;
    }
    EXPECT_EQ(written.size(), members.size() + 1);
    EXPECT_EQ(VorraFieldArchive::packageBytes(restarted(restarted(opened)), kSaveTime), saved);
    EXPECT_TRUE(VorraFieldArchive::samePackageContent(opened, restarted(opened)));

    // A file the researcher attaches in place of one is named as the writer names it.
    OrraFieldWorkspace edited = opened;
    edited.cases[0].ratings["L1"].audioAttachment = OrraFieldAudioAttachment{"Zoë-2.m4a", 0, {}};
    edited.mediaFiles.push_back({"Zoë-2.m4a", "take two"});
    const auto editedMembers = memberFlags(VorraFieldArchive::packageBytes(edited, kSaveTime));
    EXPECT_NE(std::find(editedMembers.begin(), editedMembers.end(), std::pair<std::string, std::uint16_t>{"audio/Zoë-2.m4a", 0x0800}),
              editedMembers.end());
}


// Two members of one name, recordings of answers of which a later one of its
// id replaced an earlier (or which name no item, or have no id): the answer
// kept as read finds the member it named at the path it named, the studio's
// answer its own, and neither a restart nor saving again moves a name.
TEST(FieldPackageEditRoads, RecordingsOfMembersOfOneNameStayWithTheirAnswers) {
    struct Case {
        const char* answers;
        const char* recording;  // of the studio's answer to L1
        bool replacedRecording; // the answer kept as read names r.m4a: it stays at audio/r.m4a
    };
    const Case cases[] = {
        {R"({"id": "L1", "likertValue": 3, "audioAttachment": {"fileName": "r.m4a", "durationMs": 10, "markers": []}},
            {"id": "L1", "likertValue": 4, "audioAttachment": {"fileName": "r.m4a", "durationMs": 20, "markers": []}})",
         "second take", true},
        {R"({"id": "L1", "likertValue": 3, "audioAttachment": {"fileName": "r.m4a", "durationMs": 10, "markers": []}},
            {"id": "L1", "likertValue": 4})",
         "", true},
        {R"({"id": "L1", "likertValue": 3},
            {"id": "L1", "likertValue": 4, "audioAttachment": {"fileName": "r.m4a", "durationMs": 20, "markers": []}})",
         "first take", false},
        {R"({"id": "X9", "likertValue": 3, "audioAttachment": {"fileName": "r.m4a", "durationMs": 10, "markers": []}},
            {"id": "L1", "likertValue": 4, "audioAttachment": {"fileName": "r.m4a", "durationMs": 20, "markers": []}})",
         "second take", false},
        {R"({"likertValue": 3, "audioAttachment": {"fileName": "r.m4a", "durationMs": 10, "markers": []}},
            {"id": "L1", "likertValue": 4, "audioAttachment": {"fileName": "r.m4a", "durationMs": 20, "markers": []}})",
         "first take", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answers);
        const std::string manifest = std::string(R"({"format": "vantrel.vorrafield", "version": 2,
          "quantInstrument": [{"id": "L1", "itemText": "Trust", "inputType": "likert"}],
          "cases": [{"metadata": {"participantID": "P001"}, "quantResponses": [)") + c.answers + "]}]}";
        const std::string package = packageOfText(manifest, {{"audio/r.m4a", "first take"}, {"audio/r.m4a", "second take"}});
        const OrraFieldWorkspace opened = VorraFieldArchive::readPackageBytes(package);
        EXPECT_EQ(recordingOfL1(opened), c.recording);
        std::string saved = VorraFieldArchive::packageBytes(opened, kSaveTime);
        if (c.replacedRecording) EXPECT_EQ(fieldtest::entryOf(saved, "audio/r.m4a"), "first take");
        EXPECT_EQ(VorraFieldArchive::packageBytes(restarted(opened), kSaveTime), saved) << "after a restart";
        for (int save = 2; save <= 3; ++save) {
            const OrraFieldWorkspace reopened = VorraFieldArchive::readPackageBytes(saved);
            EXPECT_EQ(recordingOfL1(reopened), c.recording) << "save " << save;
            const std::string again = VorraFieldArchive::packageBytes(reopened, kSaveTime);
            EXPECT_EQ(again, saved) << "save " << save;
            saved = again;
        }
    }
}

} // namespace field_package_edit_roads_tests
