/*
 * Tests what OrraFieldWorkspace derives from its contents and how it is read from JSON.
 * collectionFixture builds four cases, each exercising one counting rule, and the progress and
 * joint-row tests trace them. The reading tests pass an explicit now, because missing members take
 * defaults stamped with that time. The last test pins updatedAt to the number stored in JSON,
 * seconds since 2001-01-01 UTC.
 */
#include "VantrelCore/support/LocaleDate.hpp"
#include "project-model/field/OrraFieldWorkspace.hpp"

#include "VantrelCore/support/ISODate.hpp"
#include "VantrelCore/support/JSON.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>

namespace field_workspace_tests {
using namespace orra;
using vantrel::json::JSONDecodingError;
using vantrel::json::Value;
using Progress = OrraFieldWorkspace::CollectionProgress;

namespace {

// The date a case made at that moment carries.
std::string localShortDate(std::chrono::system_clock::time_point time) {
    // The date depends on the machine's time zone, so the expected value is computed the same way
    // rather than written out.
    return vantrel::LocaleDate::shortDate(vantrel::LocaleDate::localDay(time));
}

// These extreme indexes test out-of-range handling at both ends of int64.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// Every item made here has the disposition "Explains" and no choices; only the id, type and
// follow-up vary.
OrraFieldInstrumentItem item(std::string id, std::string type, std::string follow) {
    return {std::move(id), "label", std::move(type), std::move(follow), "Explains", {}};
}

// Every rating made here has an empty disposition and no recording.
OrraFieldRating rating(std::string value, std::string follow) { return {std::move(value), std::move(follow), "", {}}; }

OrraFieldCase fieldCase(std::string id) {
    OrraFieldCase c;
    c.id = std::move(id);
    return c;
}

// Two prompts and four items, of which only "I1" is linked ("I4"'s follow-up
// is white space and a line break).
OrraFieldWorkspace collectionFixture() {
    OrraFieldWorkspace w;
    w.prompts = {{"Q1", "Good day?", "Expands"}, {"Q2", "Bad day?", "Expands"}};
    // The last id is "IÉ" with a composed É. Its follow-up is only white space, so the item is not
    // linked.
    w.instrument = {item("I1", "likert", "Why?"), item("I2", "numeric", ""), item("I3", "choice", ""),
                    item("I\u00c9", "likert", "   \n")};

    OrraFieldCase valueOnly = fieldCase("P001"); // linked answer with a blank follow-up
    valueOnly.ratings["I1"] = rating("4", "   ");
    valueOnly.ratings["I2"] = rating(" 12 ", "");

    OrraFieldCase followOnly = fieldCase("P002"); // follow-up without an answer
    followOnly.ratings["I1"] = rating("", "because");
    followOnly.openResponses["Q1"] = " \t\n";

    OrraFieldCase mixed = fieldCase("P003");
    mixed.openResponses["Q1"] = "Quiet mornings.";
    mixed.openResponses["Q-deleted"] = "stale answer";
    mixed.standaloneQualAudioAttachments["Q2"] = {"q2.m4a", 1000, {}}; // recording only
    OrraFieldRating recordingOnly = rating("", "");
    recordingOnly.audioAttachment = OrraFieldAudioAttachment{"i3.m4a", 500, {}};
    mixed.ratings["I3"] = recordingOnly;
    mixed.ratings["I-deleted"] = rating("5", "yes");

    OrraFieldCase complete = fieldCase("P004");
    complete.openResponses["Q1"] = "a";
    complete.openResponses["Q2"] = "b";
    complete.ratings["I1"] = rating("5", "Great team.");
    complete.ratings["I2"] = rating("3", "");
    complete.ratings["I3"] = rating("Late", "");
    complete.ratings["IE\u0301"] = rating("2", "x"); // the key of "IÉ", decomposed

    w.cases = {valueOnly, followOnly, mixed, complete};
    return w;
}

OrraFieldWorkspace readWorkspace(const std::string& text, std::chrono::system_clock::time_point now) {
    const nlohmann::json json = nlohmann::json::parse(text);
    return OrraFieldWorkspace::fromJSON(Value(json, "field-study draft"), now);
}

std::chrono::sys_seconds at(const char* iso) { return *vantrel::ISODate::parse(iso); }

} // namespace

// Only indexes 0 to size-1 give a case. Negative indexes, the end index and both int64 extremes
// give none.
TEST(FieldWorkspace, ActiveCaseOnlyForAnIndexInRange) {
    OrraFieldWorkspace w;
    w.cases = {fieldCase("P001"), fieldCase("P002"), fieldCase("P003")};
    const struct {
        std::int64_t index;
        const char* expected; // nullptr: no active case
    } cases[] = {{0, "P001"}, {2, "P003"}, {3, nullptr}, {-1, nullptr}, {kMax, nullptr}, {kMin, nullptr}};
    for (const auto& c : cases) {
        w.activeCaseIndex = c.index;
        const std::optional<OrraFieldCase> active = w.activeCase();
        if (c.expected) {
            ASSERT_TRUE(active) << c.index;
            EXPECT_EQ(active->id, c.expected);
        } else {
            EXPECT_FALSE(active) << c.index;
        }
    }
}

TEST(FieldWorkspace, BlueprintCountsTypesExactlyAndLinkedItemsByTrimmedFollowUp) {
    OrraFieldWorkspace w;
    w.prompts = {{"Q1", "", ""}, {"Q2", "", ""}, {"Q3", "", ""}};
    w.instrument = {item("a", "likert", "Why?"), item("b", "Likert", ""), item("c", "numeric", "   \n"),
                    item("d", " choice", "\u3000\u2028"), item("e", "choice", "\nHow so?\n"), item("f", "", "")};
    // Three prompts give the 3. Items a and e are linked because their follow-ups keep text after
    // trimming, while Unicode-only white space counts as blank, which gives the 2. There is one
    // each of likert, numeric and choice, since "Likert", " choice" and the empty type match no
    // type exactly.
    EXPECT_EQ(w.blueprintCounts(), (OrraFieldWorkspace::BlueprintCounts{3, 2, 1, 1, 1}));
}

TEST(FieldWorkspace, CollectionProgressCountsGivenAnswersOfCurrentItemsAndPrompts) {
    const OrraFieldWorkspace w = collectionFixture();
    const struct {
        std::int64_t index;
        Progress expected; // qualAnswered, qualTotal, quantAnswered, quantTotal, linkedAnswered, linkedTotal
    } cases[] = {
        {0, {0, 2, 2, 4, 0, 1}}, // "4" with a blank follow-up counts for quant only
        {1, {0, 2, 0, 4, 1, 1}}, // follow-up without an answer counts for linked only
        {2, {1, 2, 0, 4, 0, 1}}, // stale entries and recordings count for nothing
        {3, {2, 2, 3, 4, 1, 1}}, // a decomposed key is another id: it answers no item
        {-1, {0, 2, 0, 4, 0, 1}},
        {4, {0, 2, 0, 4, 0, 1}},
        {kMax, {0, 2, 0, 4, 0, 1}},
        {kMin, {0, 2, 0, 4, 0, 1}},
    };
    // Totals depend only on the workspace: two prompts, four items and one linked item. The
    // answered counts come from the given case, and an out-of-range index answers nothing. For
    // P004, Q1 and Q2 give qual 2, I1 to I3 give quant 3, and I1 with both a value and a follow-up
    // gives linked 1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(w.collectionProgress(c.index), c.expected);
    }
}

TEST(FieldWorkspace, LinkedJointRowsNeedALinkedItemWithAnswerAndFollowUp) {
    OrraFieldWorkspace w = collectionFixture();
    EXPECT_EQ(w.linkedJointRowCount(), 1); // only P004's "I1"

    OrraFieldCase second = fieldCase("P005");
    // P005 answers the linked I1 with both a value and a follow-up, so each copy adds one row: 1 +
    // 2 = 3.
    second.ratings["I1"] = rating("2", "x");
    second.ratings["I2"] = rating("2", "x"); // not a linked item
    w.cases.push_back(second);
    w.cases.push_back(second); // the same answers in another case count again
    EXPECT_EQ(w.linkedJointRowCount(), 3);

    OrraFieldWorkspace noItems = w;
    noItems.instrument.clear();
    // With no items or no cases there is nothing to count.
    EXPECT_EQ(noItems.linkedJointRowCount(), 0);
    OrraFieldWorkspace noCases = w;
    noCases.cases.clear();
    EXPECT_EQ(noCases.linkedJointRowCount(), 0);
}

TEST(FieldWorkspace, ConstructionSetsTheCurrentFormatVersion) {
    // The index 5 is kept as given, and formatVersion is expected to be 1 straight after
    // construction.
    OrraFieldWorkspace w(OrraFieldStudyInfo::makeDefault(), {}, {}, {}, 5, {}, {});
    EXPECT_EQ(w.formatVersion, 1);
    EXPECT_EQ(w.activeCaseIndex, 5);
}

TEST(FieldWorkspace, MissingOrNullMembersTakeTheirDefaults) {
    // The seven microseconds show that updatedAt takes now at sub-second precision.
    const auto now = at("2026-12-05T12:00:00Z") + std::chrono::microseconds(7);
    // An empty object and an object with every member null plus an unknown member must read the
    // same way.
    for (const char* text : {"{}", R"({"formatVersion":null,"study":null,"instrument":null,"prompts":null,"cases":null,
                                       "activeCaseIndex":null,"updatedAt":null,"mediaFiles":null,"unknown":{"x":1}})"}) {
        SCOPED_TRACE(text);
        const OrraFieldWorkspace w = readWorkspace(text, now);
        EXPECT_EQ(w.formatVersion, 1);
        EXPECT_EQ(w.study.title, "Untitled Mixed Methods Study");
        EXPECT_EQ(w.study.purpose, "Describe the study purpose before field collection begins.");
        EXPECT_EQ(w.study.consent, "Participation is voluntary. You may skip any question or stop at any time.");
        EXPECT_TRUE(w.study.onDeviceTranscriptionOnly);
        EXPECT_TRUE(w.instrument.empty());
        EXPECT_TRUE(w.prompts.empty());
        // Missing cases give one default case, P001, stamped with now, and the active index -1
        // selects none.
        ASSERT_EQ(w.cases.size(), 1u);
        EXPECT_EQ(w.cases[0], OrraFieldCase::makeDefault("P001", now));
        EXPECT_EQ(w.cases[0].date, localShortDate(now));
        EXPECT_EQ(w.activeCaseIndex, -1);
        EXPECT_EQ(w.updatedAt, now);
        EXPECT_TRUE(w.mediaFiles.empty());
        EXPECT_EQ(w, OrraFieldWorkspace::makeDefault(now));
    }
}

TEST(FieldWorkspace, PresentMembersAreKeptAsRead) {
    const auto now = std::chrono::system_clock::now();
    // A present empty list stays empty instead of getting the default case. The format version and
    // active index are kept as read, with no range check.
    EXPECT_TRUE(readWorkspace(R"({"cases":[]})", now).cases.empty());
    EXPECT_EQ(readWorkspace(R"({"formatVersion":7})", now).formatVersion, 7);
    EXPECT_EQ(readWorkspace(R"({"formatVersion":-2})", now).formatVersion, -2);
    EXPECT_EQ(readWorkspace(R"({"activeCaseIndex":40})", now).activeCaseIndex, 40);
    // updatedAt counts seconds from 2001-01-01 UTC, so -31622400.5 is 366 days and half a second
    // before it, 2000 being a leap year.
    EXPECT_EQ(readWorkspace(R"({"updatedAt":-31622400.5})", now).updatedAt, at("1999-12-31T23:59:59Z") +
                                                                               std::chrono::milliseconds(500));
    EXPECT_EQ(readWorkspace(R"({"updatedAt":0})", now).updatedAt, at("2001-01-01T00:00:00Z"));
}

TEST(FieldWorkspace, PresentMembersOfTheWrongShapeFailTheWholeDocument) {
    const struct {
        const char* json;
        const char* path;
    } cases[] = {
        {R"({"study":"x"})", "study"},
        {R"({"study":{"title":"t"}})", "study.purpose"},
        {R"({"instrument":{}})", "instrument"},
        {R"({"prompts":[{"id":"Q","prompt":"p","disposition":"d"},7]})", "prompts[1]"},
        {R"({"cases":[{"group":"A"}]})", "cases[0].id"},
        {R"({"cases":[{"id":"P1"},{"id":"P2","consent":{}}]})", "cases[1].consent.participate"},
        {R"({"activeCaseIndex":"0"})", "activeCaseIndex"},
        {R"({"activeCaseIndex":1.5})", "activeCaseIndex"},
        {R"({"formatVersion":true})", "formatVersion"},
        {R"({"updatedAt":"2026-12-05T12:00:00Z"})", "updatedAt"},
        {R"({"updatedAt":"NaN"})", "updatedAt"},
        {R"({"updatedAt":1e300})", "updatedAt"},
        {R"({"updatedAt":-1e13})", "updatedAt"},
        {R"({"mediaFiles":[{"fileName":"a","data":"***="}]})", "mediaFiles[0].data"},
        {R"([])", ""},
        {R"("workspace")", ""},
    };
    // A present member of the wrong type fails the whole read at its key path. This includes text
    // where updatedAt needs a number, and numbers outside the range the time conversion accepts.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        try {
            readWorkspace(c.json, std::chrono::system_clock::now());
            ADD_FAILURE() << "read without error";
        } catch (const JSONDecodingError& error) {
            EXPECT_EQ(error.keyPath(), c.path);
        }
    }
}

TEST(FieldWorkspace, UpdatedTimeIsSecondsSince2001) {
    // (when - datetime(2001, 1, 1, tzinfo=utc)).total_seconds() in Python.
    const struct {
        const char* iso;
        std::int64_t micros;
        double seconds;
    } cases[] = {
        {"2001-01-01T00:00:00Z", 0, 0.0},
        {"2026-12-12T17:30:00Z", 250000, 818789400.25},
        {"1999-12-31T23:59:59Z", 500000, -31622400.5},
        {"2100-03-01T00:00:00Z", 1, 3129235200.000001},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.iso);
        const OrraFieldWorkspace::Time time = at(c.iso) + std::chrono::microseconds(c.micros);
        // Exact double equality holds for these values; the last case shows a single microsecond
        // surviving at about 3.1e9 seconds.
        EXPECT_EQ(referenceSeconds(time), c.seconds);
        EXPECT_EQ(timeFromReferenceSeconds(c.seconds), time);
    }
    // Infinite, NaN and out-of-range seconds give no time.
    for (double bad : {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(), 1e13, -1e300})
        EXPECT_EQ(timeFromReferenceSeconds(bad), std::nullopt) << bad;
}
}  // namespace field_workspace_tests

