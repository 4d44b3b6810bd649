/*
 * Checks how OrraFieldWorkspaceStore saves and loads the field-study draft through an
 * InMemorySettingsStore. The draft is compact JSON data under one key. Its media bytes go to a
 * separate value under one of Store::mediaKeys, which starts with a stamp and a newline that the
 * JSON names. A failed save reports false and leaves the stored draft and its media as they were.
 * A value that cannot be used loads as the default workspace, a partial one keeps what it holds,
 * and earlier drafts with Base64 media inside still load. The last tests cover a blank case and
 * the in-memory store itself.
 */
#include "VantrelCore/support/LocaleDate.hpp"
#include "project-model/field/OrraFieldWorkspaceStore.hpp"
#include "project-model/settings/InMemorySettingsStore.hpp"

#include "VantrelCore/support/Files.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <set>
#include <string>

namespace field_draft_store_tests {
using namespace orra;
namespace Store = orra::OrraFieldWorkspaceStore;
using Clock = std::chrono::system_clock;

namespace {

// The date a case made at that moment carries.
std::string localShortDate(std::chrono::system_clock::time_point time) {
    // A date in the locale's short form for the local day; callers accept the day at either end of
    // the test, in case midnight passes during it.
    return vantrel::LocaleDate::shortDate(vantrel::LocaleDate::localDay(time));
}

// The key the draft is stored under; the tests read and write it directly.
constexpr std::string_view kKey = "vantrel.orra.desktop.fieldStudio.v6";

OrraFieldWorkspace sampleWorkspace() {
    OrraFieldWorkspace w = OrraFieldWorkspace::makeDefault(Clock::now());
    w.study.title = "Harbour study";
    w.instrument = {{"I1", "Satisfaction", "likert", "Why?", "Explains", {}}};
    w.cases[0].ratings["I1"] = {"4", "Good team.", "Explains", std::nullopt};
    w.activeCaseIndex = 0;
    // A fixed old time, so the test can see that saving stamps the stored copy with the current
    // time instead.
    w.updatedAt = OrraFieldWorkspace::Time(std::chrono::sys_days{std::chrono::year{2020} / 1 / 1});
    // Three bytes including a zero byte, so the media must be kept as bytes, not as C text.
    w.mediaFiles = {{"clip.m4a", std::string("\x00\xff\x10", 3)}};
    return w;
}

// The default workspace as loadDraft gives it when there is nothing usable.
void expectDefaultWorkspace(const OrraFieldWorkspace& w, Clock::time_point before, Clock::time_point after) {
    EXPECT_EQ(w.formatVersion, 1);
    EXPECT_EQ(w.study, OrraFieldStudyInfo::makeDefault());
    EXPECT_EQ(w.study.title, "Untitled Mixed Methods Study");
    ASSERT_EQ(w.cases.size(), 1u);
    EXPECT_EQ(w.cases[0].id, "P001");
    // Either day is accepted, in case the local date changed while the workspace was made.
    EXPECT_TRUE(w.cases[0].date == localShortDate(before) || w.cases[0].date == localShortDate(after));
    EXPECT_EQ(w.activeCaseIndex, -1);
    EXPECT_TRUE(w.instrument.empty() && w.prompts.empty() && w.mediaFiles.empty());
    // Floored to microseconds, the precision at which updatedAt is compared.
    EXPECT_GE(w.updatedAt, std::chrono::floor<std::chrono::microseconds>(before));
    EXPECT_LE(w.updatedAt, after);
}

} // namespace

TEST(FieldDraftStore, SaveStoresCompactJSONStampedWithTheTimeOfSaving) {
    InMemorySettingsStore settings;
    const OrraFieldWorkspace w = sampleWorkspace();
    // Floored as well, so that a stamp made in the same microsecond still counts as not before.
    const auto before = std::chrono::floor<std::chrono::microseconds>(Clock::now());
    ASSERT_TRUE(Store::saveDraft(settings, w));
    const auto after = Clock::now();

    // Stored as data, so readText finds nothing under the key.
    EXPECT_EQ(settings.readText(kKey), std::nullopt); // data, not text
    const std::optional<std::string> bytes = settings.readData(kKey);
    ASSERT_TRUE(bytes);
    // No newline and no ": " anywhere means the JSON was dumped compact.
    EXPECT_EQ(bytes->find('\n'), std::string::npos);
    EXPECT_EQ(bytes->find(": "), std::string::npos);

    // The media bytes are not in the JSON but after the stamp of the value it names.
    const nlohmann::json stored = nlohmann::json::parse(*bytes);
    // Each media file is recorded by name, offset and size within the media value; the three bytes
    // start at offset 0.
    EXPECT_EQ(stored["mediaFiles"], nlohmann::json::parse(R"([{"fileName":"clip.m4a","offset":0,"size":3}])"));
    const std::string mediaKey = stored["mediaValue"]["key"].get<std::string>();
    EXPECT_EQ(mediaKey, Store::mediaKeys[0]);
    // The media value is the stamp, a newline, then the files' bytes back to back, and its stamp
    // is the one the JSON gives.
    EXPECT_EQ(settings.readData(mediaKey), stored["mediaValue"]["stamp"].get<std::string>() + "\n" + std::string("\x00\xff\x10", 3));
    // updatedAt is stored as seconds from a reference time, and the conversion can fail, so the
    // result is optional.
    const std::optional<OrraFieldWorkspace::Time> stamped = timeFromReferenceSeconds(stored["updatedAt"].get<double>());
    ASSERT_TRUE(stamped);
    EXPECT_GE(*stamped, before);
    EXPECT_LE(*stamped, after);
    // Only the stored copy is stamped: the workspace passed in keeps the old time.
    EXPECT_EQ(w.updatedAt, sampleWorkspace().updatedAt); // the caller's copy keeps its time

    OrraFieldWorkspace loaded = Store::loadDraft(settings);
    EXPECT_EQ(loaded.updatedAt, *stamped);
    // Only updatedAt differs, so with it reset the loaded workspace equals the original in full,
    // media included.
    loaded.updatedAt = w.updatedAt;
    EXPECT_EQ(loaded, w);
}

TEST(FieldDraftStore, AFailedSaveIsReportedAndKeepsThePreviousDraft) {
    InMemorySettingsStore settings;
    ASSERT_TRUE(Store::saveDraft(settings, sampleWorkspace()));
    // The bytes before the failed saves, for comparison after each one.
    const std::optional<std::string> previous = settings.readData(kKey);

    OrraFieldWorkspace changed = sampleWorkspace();
    changed.study.title = "Changed";
    // Every write fails now, so saveDraft must return false and leave the old draft in place.
    settings.setFailing(true);
    EXPECT_FALSE(Store::saveDraft(settings, changed));
    EXPECT_EQ(settings.readData(kKey), previous);

    settings.setFailing(false);
    OrraFieldWorkspace unencodable = sampleWorkspace();
    // A byte that is not valid UTF-8 makes the JSON unencodable; the save fails before anything is
    // written, as the empty mediaKeys[1] shows, the key the new media would have gone to.
    unencodable.cases[0].fieldNote = "caf\xe9"; // Latin-1, not UTF-8
    unencodable.mediaFiles = {{"other.m4a", "other bytes"}};
    EXPECT_FALSE(Store::saveDraft(settings, unencodable));
    EXPECT_EQ(settings.readData(kKey), previous);
    EXPECT_EQ(settings.readData(Store::mediaKeys[1]), std::nullopt) << "no media written for it";
}

// A store that refuses the values under some keys.
class RefusingSettingsStore : public InMemorySettingsStore {
public:
    // The transparent comparator lets contains take the string_view key without building a string.
    std::set<std::string, std::less<>> refused;
    bool writeData(std::string_view key, std::string_view bytes) override {
        // A refused key fails before the base store is called, so nothing under that key changes.
        return !refused.contains(key) && InMemorySettingsStore::writeData(key, bytes);
    }
};

// Media go to the key the stored draft does not name; the draft in place
// keeps its own until it is replaced, whichever write fails.
TEST(FieldDraftStore, MediaOutliveAFailedSaveAndTheOldValueGoesAfterASuccessfulOne) {
    RefusingSettingsStore settings;
    // Carries the media key the stored draft names from one save to the next; the checks below
    // show that a failed save leaves it as it was.
    Store::StoredMedia stored;
    const OrraFieldWorkspace first = sampleWorkspace();
    ASSERT_TRUE(Store::saveDraft(settings, first, stored));
    EXPECT_EQ(stored.key, Store::mediaKeys[0]);

    OrraFieldWorkspace second = sampleWorkspace();
    second.study.title = "Second";
    second.mediaFiles = {{"clip.m4a", "new clip"}, {"plan.pdf", std::string(5000, 'p')}};
    // The draft key refused, then the new media key refused: either failure leaves the first draft
    // and its media loading as before.
    for (const std::string_view refusedKey : {kKey, Store::mediaKeys[1]}) {
        SCOPED_TRACE(refusedKey);
        settings.refused = {std::string(refusedKey)};
        EXPECT_FALSE(Store::saveDraft(settings, second, stored));
        OrraFieldWorkspace loaded = Store::loadDraft(settings);
        loaded.updatedAt = first.updatedAt;
        EXPECT_EQ(loaded, first);
        EXPECT_EQ(stored.key, Store::mediaKeys[0]);
    }

    settings.refused.clear();
    // With nothing refused, the second draft is stored with its media under mediaKeys[1].
    ASSERT_TRUE(Store::saveDraft(settings, second, stored));
    OrraFieldWorkspace loaded = Store::loadDraft(settings);
    loaded.updatedAt = second.updatedAt;
    EXPECT_EQ(loaded, second);
    // After the successful save, the media value the first draft named is removed.
    EXPECT_EQ(settings.readData(Store::mediaKeys[0]), std::nullopt) << "the first draft's media went with it";

    // Without media, no media value stays.
    OrraFieldWorkspace none = second;
    none.mediaFiles.clear();
    // A draft without media removes the value it used to name and writes no new one.
    ASSERT_TRUE(Store::saveDraft(settings, none, stored));
    EXPECT_EQ(settings.readData(Store::mediaKeys[0]), std::nullopt);
    EXPECT_EQ(settings.readData(Store::mediaKeys[1]), std::nullopt);
    EXPECT_TRUE(Store::loadDraft(settings).mediaFiles.empty());
}

// A draft loaded at start, edited and saved again refers to the media value
// it came with: the media are not written again, and stay byte for byte.
TEST(FieldDraftStore, AnEditOfALoadedDraftKeepsItsMediaValue) {
    InMemorySettingsStore settings;
    OrraFieldWorkspace w = sampleWorkspace();
    // An empty file and a second file with the same bytes as the first are added, so the round
    // trip covers a size of zero and repeated content.
    w.mediaFiles.push_back({"empty.txt", ""});
    w.mediaFiles.push_back({"clip-2.m4a", std::string("\x00\xff\x10", 3)});
    ASSERT_TRUE(Store::saveDraft(settings, w));
    const std::optional<std::string> media = settings.readData(Store::mediaKeys[0]);

    Store::StoredMedia stored;
    // loadDraft fills stored with the media value the loaded draft names, so the next save can
    // refer to that value.
    OrraFieldWorkspace loaded = Store::loadDraft(settings, &stored);
    loaded.study.title = "Edited after a restart";
    // Saving the edited workspace with that stored media rewrites only the draft JSON.
    ASSERT_TRUE(Store::saveDraft(settings, loaded, stored));
    EXPECT_EQ(settings.readData(Store::mediaKeys[0]), media) << "the same value, its stamp unchanged";
    // Nothing went to the other key, so the media were not written a second time.
    EXPECT_EQ(settings.readData(Store::mediaKeys[1]), std::nullopt);

    OrraFieldWorkspace again = Store::loadDraft(settings);
    again.updatedAt = w.updatedAt;
    loaded.updatedAt = w.updatedAt;
    EXPECT_EQ(again, loaded);
    // The media come back byte for byte, the empty file included.
    EXPECT_EQ(again.mediaFiles, w.mediaFiles);
}

// Drafts as earlier versions stored them, media as Base64 inside, still load;
// their next save moves the media out.
TEST(FieldDraftStore, ADraftWithBase64MediaInsideStillLoads) {
    InMemorySettingsStore settings;
    // As they were stored: the workspace's whole JSON, compact.
    OrraFieldWorkspace earlier = sampleWorkspace();
    earlier.mediaFiles.push_back({"note.png", std::string("\x89PNG\r\n\x1a\n", 8)});
    const std::string stored64 = toJSON(earlier).dump();
    // These checks confirm that the media really are inside the JSON before it is stored.
    ASSERT_NE(stored64.find(R"({"data":"AP8Q","fileName":"clip.m4a"})"), std::string::npos);
    ASSERT_NE(stored64.find(R"("iVBORw0KGgo=")"), std::string::npos);
    ASSERT_TRUE(settings.writeData(kKey, stored64));
    Store::StoredMedia stored;
    // stored is filled from a draft that has no separate media value, so the save below must write
    // one.
    const OrraFieldWorkspace loaded = Store::loadDraft(settings, &stored);
    EXPECT_EQ(loaded.study.title, "Harbour study");
    EXPECT_EQ(loaded.cases, earlier.cases);
    const std::vector<OrraFieldMediaFile> media = {{"clip.m4a", std::string("\x00\xff\x10", 3)},
                                                   {"note.png", std::string("\x89PNG\r\n\x1a\n", 8)}};
    EXPECT_EQ(loaded.mediaFiles, media);

    ASSERT_TRUE(Store::saveDraft(settings, loaded, stored));
    // After the save the Base64 text is gone from the draft, and the media load from their own
    // value instead.
    EXPECT_EQ(settings.readData(kKey)->find("AP8Q"), std::string::npos);
    EXPECT_EQ(Store::loadDraft(settings).mediaFiles, media);
}

// A media value that is missing, of another stamp or too short loses only the
// media it cannot give; the study loads.
TEST(FieldDraftStore, MediaThatCannotBeFoundAreLeftOutAndTheStudyLoads) {
    InMemorySettingsStore settings;
    OrraFieldWorkspace w = sampleWorkspace();
    // Two files, so a value that is cut short can keep the first and lose the second.
    w.mediaFiles = {{"a.m4a", "first"}, {"b.m4a", "second"}};
    ASSERT_TRUE(Store::saveDraft(settings, w));
    // The media value as written, kept to restore it and to cut from. Cut two bytes short, the
    // eleven bytes of "firstsecond" become nine: a.m4a at offset 0, size 5 still fits, while b.m4a
    // at offset 5, size 6 does not. A value with another stamp gives neither file, even though its
    // bytes would fit.
    const std::string value = *settings.readData(Store::mediaKeys[0]);
    const struct {
        const char* what;
        std::optional<std::string> media;
        std::vector<OrraFieldMediaFile> kept;
    } cases[] = {
        {"no media value", std::nullopt, {}},
        {"another stamp", "00000000-0000-0000-0000-000000000000\nfirstsecond", {}},
        {"cut short", value.substr(0, value.size() - 2), {{"a.m4a", "first"}}},
        {"as written", value, w.mediaFiles},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case writes its own media value, or removes the value for the case where it is
        // missing.
        ASSERT_TRUE(c.media ? settings.writeData(Store::mediaKeys[0], *c.media) : settings.remove(Store::mediaKeys[0]));
        const OrraFieldWorkspace loaded = Store::loadDraft(settings);
        EXPECT_EQ(loaded.study.title, "Harbour study");
        EXPECT_EQ(loaded.cases, w.cases);
        EXPECT_EQ(loaded.mediaFiles, c.kept);
    }
}

TEST(FieldDraftStore, UnusableStoredValuesLoadAsTheDefaultWorkspaceWithoutWriting) {
    // 300 nested arrays.
    const std::string deep = std::string(300, '[') + std::string(300, ']');
    // An id of 1 << 20 characters (1,048,576), followed by a number where group belongs.
    const std::string hugeText = R"({"cases":[{"id":")" + std::string(1 << 20, 'x') + R"(","group":1}]})";
    const struct {
        const char* what;
        bool asData;
        std::optional<std::string> value;
    } cases[] = {
        {"nothing stored", true, std::nullopt},
        {"a text, even of valid JSON", false, R"({"formatVersion":3})"},
        {"bytes that are not JSON", true, std::string("\x89PNG\r\n\x1a\n", 8)},
        {"truncated JSON", true, R"({"formatVersion":1,"study":{"title":"T)"},
        {"empty bytes", true, ""},
        {"a JSON array", true, "[]"},
        {"null", true, "null"},
        {"invalid UTF-8 in a string", true, "{\"study\":{\"title\":\"\xff\"}}"},
        {"a case without id", true, R"({"cases":[{"group":"A"}]})"},
        {"an unknown member type", true, R"({"instrument":"likert"})"},
        {"nesting beyond the limit", true, deep},
        {"a huge text before a wrong type", true, hugeText},
        {"an updated time out of range", true, R"({"updatedAt":1e400})"},
        {"a media value named by a number", true, R"({"mediaValue":3})"},
        {"a media place without its size", true,
         R"({"mediaValue":{"key":"k","stamp":"s"},"mediaFiles":[{"fileName":"a","offset":0}]})"},
        {"a negative media place", true,
         R"({"mediaValue":{"key":"k","stamp":"s"},"mediaFiles":[{"fileName":"a","offset":-1,"size":1}]})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        InMemorySettingsStore settings;
        if (c.value) {
            // Each case gets a fresh store, so nothing carries over from the one before.
            ASSERT_TRUE(c.asData ? settings.writeData(kKey, *c.value) : settings.writeText(kKey, *c.value));
        }
        const auto before = Clock::now();
        // After the load, the value under the key is compared with what was written, to show that
        // loading did not write over it.
        const OrraFieldWorkspace w = Store::loadDraft(settings);
        expectDefaultWorkspace(w, before, Clock::now());
        // Nothing was written over the stored value.
        if (c.value) EXPECT_EQ(c.asData ? settings.readData(kKey) : settings.readText(kKey), c.value);
        else EXPECT_EQ(settings.readData(kKey), std::nullopt);
    }
}

TEST(FieldDraftStore, PartialDraftKeepsWhatItHoldsAndDefaultsTheRest) {
    InMemorySettingsStore settings;
    // An object holding nothing else: its formatVersion is kept and every other member takes its
    // default.
    ASSERT_TRUE(settings.writeData(kKey, R"({"formatVersion":3})"));
    const auto before = Clock::now();
    OrraFieldWorkspace w = Store::loadDraft(settings);
    EXPECT_EQ(w.formatVersion, 3);
    // Set back to 1 so that the rest can be compared with the default workspace.
    w.formatVersion = 1;
    expectDefaultWorkspace(w, before, Clock::now());

    // 4 << 20 is 4,194,304 characters, four times the huge id above: length alone does not make a
    // draft unusable.
    const std::string longTitle(4 << 20, 'T');
    ASSERT_TRUE(settings.writeData(kKey, R"({"study":{"title":")" + longTitle +
                                             R"(","purpose":"","consent":"","onDeviceTranscriptionOnly":false}})"));
    EXPECT_EQ(Store::loadDraft(settings).study.title, longTitle);
}

TEST(FieldDraftStore, NewStudyIsSavedAsTheDraft) {
    InMemorySettingsStore settings;
    ASSERT_TRUE(Store::saveDraft(settings, sampleWorkspace()));
    const auto before = Clock::now();
    // newStudy replaces the stored sample draft with a default workspace and reports whether that
    // save went through.
    const Store::NewStudy created = Store::newStudy(settings);
    const auto after = Clock::now();
    EXPECT_TRUE(created.draftSaved);
    expectDefaultWorkspace(created.workspace, before, after);

    OrraFieldWorkspace stored = Store::loadDraft(settings);
    // The stored copy is stamped when it is saved, so its time is at or after the returned
    // workspace's.
    EXPECT_GE(stored.updatedAt, created.workspace.updatedAt);
    stored.updatedAt = created.workspace.updatedAt;
    EXPECT_EQ(stored, created.workspace);

    InMemorySettingsStore failing;
    failing.setFailing(true);
    // With every write failing, a workspace is still returned, but draftSaved is false and nothing
    // is stored.
    const Store::NewStudy unsaved = Store::newStudy(failing);
    EXPECT_FALSE(unsaved.draftSaved);
    EXPECT_EQ(unsaved.workspace.cases.size(), 1u);
    EXPECT_EQ(failing.readData(kKey), std::nullopt);
}

TEST(FieldDraftStore, BlankCaseKeepsItsIdentifierAndIsDatedToday) {
    // An empty id, one with spaces and one with a non-ASCII character must all be kept as given,
    // neither trimmed nor normalized.
    for (const char* id : {"P001", "", " p 1 ", "P\u00e9"}) {
        const auto before = Clock::now();
        const OrraFieldCase c = OrraFieldCase::makeDefault(id);
        const auto after = Clock::now();
        EXPECT_EQ(c.id, id); // byte for byte
        EXPECT_TRUE(c.date == localShortDate(before) || c.date == localShortDate(after)) << c.date;
        // Apart from id and date, the case equals a default-constructed one.
        OrraFieldCase expected;
        expected.id = id;
        expected.date = c.date;
        EXPECT_EQ(c, expected);
        // No note, drawing or audio attachment is set on a blank case.
        EXPECT_FALSE(c.fieldNoteID || c.fieldNoteDrawingFileName || c.fieldNoteAudioAttachment);
    }
}

TEST(SettingsStore, InMemoryValuesKeepTheirKindAndFailuresChangeNothing) {
    InMemorySettingsStore settings;
    ASSERT_TRUE(settings.writeText("a.key", "text"));
    ASSERT_TRUE(settings.writeData("b.key", std::string("\0\1", 2)));
    EXPECT_EQ(settings.readText("a.key"), "text");
    EXPECT_EQ(settings.readData("a.key"), std::nullopt);
    EXPECT_EQ(settings.readData("b.key"), std::string("\0\1", 2));
    EXPECT_EQ(settings.readText("b.key"), std::nullopt);
    // Keys match exactly, so a lookup in other letter case finds nothing.
    EXPECT_EQ(settings.readText("A.KEY"), std::nullopt); // keys are exact

    // Data written under a text key replaces it, so the text can no longer be read.
    ASSERT_TRUE(settings.writeData("a.key", "bytes")); // replaces the text
    EXPECT_EQ(settings.readText("a.key"), std::nullopt);
    EXPECT_EQ(settings.readData("a.key"), "bytes");

    settings.setFailing(true);
    EXPECT_FALSE(settings.writeText("a.key", "other"));
    // remove fails as well while failures are on, and b.key stays.
    EXPECT_FALSE(settings.remove("b.key"));
    EXPECT_EQ(settings.readData("a.key"), "bytes");
    EXPECT_EQ(settings.readData("b.key"), std::string("\0\1", 2));

    settings.setFailing(false);
    EXPECT_TRUE(settings.remove("b.key"));
    // Removing a key that was never stored still succeeds.
    EXPECT_TRUE(settings.remove("never.stored"));
    EXPECT_EQ(settings.readData("b.key"), std::nullopt);
}
}  // namespace field_draft_store_tests
