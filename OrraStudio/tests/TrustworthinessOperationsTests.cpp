// The trustworthiness operations of the workspace state: the member-checking
// log, the credibility notes, the audit trail built from the qualitative work,
// and the coding coverage over every text variable.

#include "StateTestSupport.hpp"

#include "VantrelCore/support/LocaleDate.hpp"

#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/tests/ScopedEnvironment.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace trustworthiness_operations_tests {
namespace {

using namespace orra;
namespace fs = std::filesystem;
using ::testing::ElementsAre;
using vantrel::UUID;
using vantrel::VariableKind;
using vantrel::testing::ScopedEnvironment;

// Floors the fixed clock to whole seconds before adding the offset, so at(-5) is exactly the
// sys_seconds value the trail reports for a record stamped with it; negative minutes reach back
// before the fixed moment.
std::chrono::sys_seconds at(int minute) {
    return std::chrono::floor<std::chrono::seconds>(orra::testing::fixedNow()) + std::chrono::minutes(minute);
}

// Fixed ids let the expected trail rows spell out their ids; the trail prints them in upper case
// behind a kind prefix, as in "code-AAAAAAAA-…".
UUID id(std::string_view text) { return UUID::fromText(text).value(); }

// Opens a study from a small survey and adds two helpers: a view of the member-check findings, and
// a way to plant workspace records directly.
class Trustworthiness : public orra::testing::OpenStudyTest {
protected:
    // Q1 and Q2 are text variables; Group is not.
    static vantrel::ImportedDataset dataset() {
        // Row four leaves Q1 blank and row two puts "n/a" in Q2; the coverage tests below count
        // neither as an answer, which gives Q1 three answers and Q2 two.
        return orra::testing::makeDataset("Survey",
                                    {{"Q1", VariableKind::textResponse},
                                     {"Q2", VariableKind::textResponse},
                                     {"Group", VariableKind::grouping}},
                                    {
                                        {"mentoring", "", "A"},
                                        {"timing", "n/a", "B"},
                                        {"peers", "late", "A"},
                                        {"", "ok", "B"},
                                    });
    }

    void openFixture() { openStudy(dataset()); }

    // Findings in stored order; the log keeps the newest check at the front, so the first element
    // is the latest added.
    std::vector<std::string> findings() const {
        std::vector<std::string> result;
        for (const auto& check : state->qualWorkspaceStorage().trustworthiness.memberChecks) {
            result.push_back(check.finding);
        }
        return result;
    }

    // Copies the stored workspace, edits the copy and stores it back in one call, so tests can
    // plant records exactly as written, skipping the trimming, dating and ordering that the add
    // and update operations apply.
    void putWorkspace(const std::function<void(OrraQualWorkspace&)>& change) {
        OrraQualWorkspace workspace = state->qualWorkspaceStorage();
        change(workspace);
        state->setQualWorkspaceStorage(std::move(workspace));
    }
};

// The date is the local day of the state's clock in the medium style, not the
// system's today; each change reaches the file at once.
TEST_F(Trustworthiness, MemberChecksAreAddedFirstTrimmedAndDatedFromTheStatesClock) {
    // Set before the study opens so the state's date formatting uses this locale's medium style
    // ("Mar 3, 2026") and this zone's local day.
    ScopedEnvironment locale("LC_ALL", "en_US.UTF-8");
    ScopedEnvironment zone("TZ", "HST10"); // 05:06 UTC is still the 3rd ten hours west
    openFixture();

    // Whitespace alone trims to nothing, so no check is added, the project stays clean and no
    // workspace file is written.
    state->addMemberCheck(" \n\t ");
    EXPECT_FALSE(state->isDirty()) << "a blank finding changes nothing";
    // Flushing first makes the missing file a real result: any queued write would have reached the
    // package by now.
    state->flushAreaWrites(); // a write would have landed by now
    EXPECT_FALSE(fs::exists(package / "qual" / "workspace.json"));

    // Trimmed on entry: the stored finding loses its surrounding spaces and newline.
    state->addMemberCheck("  Mentoring matters\n");
    state->addMemberCheck("Timing");
    EXPECT_TRUE(state->isDirty());
    // "Timing" was added last yet comes first, because each new check goes to the front of the
    // log.
    EXPECT_THAT(findings(), ElementsAre("Timing", "Mentoring matters"));
    const auto& newest = state->qualWorkspaceStorage().trustworthiness.memberChecks.front();
    // A new check starts as "Confirmed" with empty feedback, dated from the state's clock rather
    // than the system's.
    EXPECT_EQ(newest.outcome, "Confirmed");
    EXPECT_EQ(newest.date, "Mar 3, 2026");
    EXPECT_EQ(newest.feedback, "");
    EXPECT_EQ(written().trustworthiness, state->qualWorkspaceStorage().trustworthiness);
}

TEST_F(Trustworthiness, UpdateReplacesTheWholeFirstMatchAndDeleteRemovesEveryMatch) {
    openFixture();
    // Two entries share this id, to show that update and delete treat duplicates differently.
    const UUID twin = id("11111111-1111-4111-8111-111111111111");
    const UUID other = id("22222222-2222-4222-8222-222222222222");
    putWorkspace([&](OrraQualWorkspace& workspace) {
        workspace.trustworthiness.memberChecks = {
            OrraQualMemberCheck(twin, "d1", "first", "Confirmed", ""),
            OrraQualMemberCheck(other, "d2", "other", "Imported outcome", "kept"),
            OrraQualMemberCheck(twin, "d3", "second", "Confirmed", ""),
        };
    });

    // The date text is not checked: "not a date" is stored as it stands.
    const OrraQualMemberCheck edited(twin, "not a date", "edited", "Revised", "said so");
    state->updateMemberCheck(edited);
    const auto& checks = state->qualWorkspaceStorage().trustworthiness.memberChecks;
    // Every field of the first check with the id is replaced, the date included.
    EXPECT_EQ(checks[0], edited);
    EXPECT_EQ(checks[2].finding, "second") << "only the first match";
    EXPECT_EQ(checks[1].outcome, "Imported outcome");

    // An unknown id changes nothing in the log but still marks and rewrites.
    state->saveProject();
    state->flushAreaWrites();
    ASSERT_FALSE(state->isDirty());
    state->updateMemberCheck(OrraQualMemberCheck(UUID::random(), "d", "ghost", "Mixed", ""));
    EXPECT_TRUE(state->isDirty());
    EXPECT_THAT(findings(), ElementsAre("edited", "other", "second"));

    // Both entries with the twin id go ("edited" and "second"), leaving only "other".
    state->deleteMemberCheck(twin);
    EXPECT_THAT(findings(), ElementsAre("other"));
    EXPECT_EQ(written().trustworthiness.memberChecks, state->qualWorkspaceStorage().trustworthiness.memberChecks);
}

TEST_F(Trustworthiness, CredibilityNotesAreStoredUntrimmedBesideTheStoredChecks) {
    openFixture();
    state->addMemberCheck("Added during the visit");
    // Taken after the add, so the check below shows that saving notes leaves the workspace's
    // updatedAt where it was.
    const auto updatedAt = state->qualWorkspaceStorage().updatedAt;

    OrraQualTrustworthinessRecord draft; // loaded before the check was added: no checks
    draft.reflexivityNotes = "  I taught there \n";
    draft.limitationsNotes = "";
    draft.negativeCaseNotes = "Two dissenters";
    // Only the notes come from the draft; its empty check list does not replace the stored one, so
    // the check added above survives.
    state->saveCredibilityNotes(draft);

    const auto& record = state->qualWorkspaceStorage().trustworthiness;
    // Notes are stored byte for byte, leading spaces and trailing newline kept, unlike findings.
    EXPECT_EQ(record.reflexivityNotes, "  I taught there \n");
    EXPECT_EQ(record.negativeCaseNotes, "Two dissenters");
    EXPECT_THAT(findings(), ElementsAre("Added during the visit"));
    EXPECT_EQ(state->qualWorkspaceStorage().updatedAt, updatedAt);
    EXPECT_EQ(written().trustworthiness, record);
}

// A background write that fails used to leave the edit looking saved.
TEST_F(Trustworthiness, AFailedWriteKeepsTheProjectDirtyAndSaysSo) {
    openFixture();
    state->saveProject();
    state->flushAreaWrites();
    ASSERT_EQ(state->statusMessage(), "Saved.");
    // Only the step named "rename" reports failure, so the member check's background write fails
    // partway; the hook is cleared right after the flush so later saves work again.
    vantrel::Files::setWriteFailureInjectionForTesting([](std::string_view step) { return step == "rename"; });
    state->addMemberCheck("Lost?");
    state->flushAreaWrites();
    vantrel::Files::setWriteFailureInjectionForTesting(nullptr);

    // The failed write leaves the project dirty and puts the file error in the status message,
    // instead of "Saved.".
    EXPECT_TRUE(state->isDirty());
    ASSERT_TRUE(state->statusMessage());
    EXPECT_TRUE(state->statusMessage()->starts_with("Could not save the qualitative workspace: The file ")) << *state->statusMessage();

    // A save after the hook is cleared succeeds and writes the one check that earlier failed to
    // land.
    state->saveProject();
    state->flushAreaWrites();
    EXPECT_EQ(state->statusMessage(), "Saved.");
    EXPECT_THAT(written().trustworthiness.memberChecks, ::testing::SizeIs(1));
}

TEST_F(Trustworthiness, TheAuditTrailGathersEverySourceNewestFirst) {
    openFixture();
    const UUID code = id("aaaaaaaa-0000-4000-8000-000000000001");
    const UUID twinCode = id("aaaaaaaa-0000-4000-8000-000000000002");
    const UUID theme = id("bbbbbbbb-0000-4000-8000-000000000001");
    const UUID app1 = id("cccccccc-0000-4000-8000-000000000001");
    const UUID app2 = id("cccccccc-0000-4000-8000-000000000002");
    const UUID quote = id("dddddddd-0000-4000-8000-000000000001");
    const UUID check = id("eeeeeeee-0000-4000-8000-000000000001");
    const UUID laterCheck = id("eeeeeeee-0000-4000-8000-000000000002");
    const UUID earlierCheck = id("eeeeeeee-0000-4000-8000-000000000003");
    const std::string earlierDay = vantrel::LocaleDate::mediumDate(std::chrono::sys_days{
        std::chrono::year{2026} / 3 / 1});
    // The trail cuts a quote at 80 characters, counting "é" as one character although it is two
    // code points, so the cut keeps both code points and drops "tail".
    const std::string longQuote = std::string(79, 'x') + "e\u0301" + "tail"; // the 80th character is "é" in two code points
    // Sorted newest first, ties in gathering order: the two codes stamped at(-30) keep stored
    // order, and the "x" check, naming no day, takes the zero time and sorts last.
    putWorkspace([&](OrraQualWorkspace& workspace) {
        workspace.codes = {
            {.id = code, .name = "Mentoring", .definition = "", .createdAt = at(-30)},
            {.id = twinCode, .name = "Pace", .definition = "", .createdAt = at(-30)}, // same time: stored order
            {.id = code, .name = "Shadowed", .definition = "", .createdAt = at(-90)}, // a repeated id: the first names it
        };
        workspace.themes = {{.id = theme, .name = "Support", .memo = "", .codeIDs = {}, .createdAt = at(-10)}};
        // app2 names a column that is gone and a code that does not exist; it still appears,
        // labelled "Code" with its zero-based row 41 shown as Case 42.
        workspace.applications = {
            {.id = app1, .response = {0, "Q1"}, .codeID = code, .excerpt = {}, .memo = "", .createdAt = at(-20)},
            {.id = app2, .response = {41, "Gone"}, .codeID = UUID::random(), .excerpt = {}, .memo = "",
             .createdAt = at(-40)},
        };
        workspace.quotes = {{.id = quote, .response = {2, "Q1"}, .text = longQuote, .codeIDs = {}, .themeIDs = {},
                             .memo = "", .createdAt = at(-5)}};
        // Stamped with their stored day: one the app wrote (the locale's
        // medium style), one as ISO text, and one that names no day.
        workspace.trustworthiness.memberChecks = {
            OrraQualMemberCheck(check, "x", "Peers matter", "Mixed", ""),
            OrraQualMemberCheck(laterCheck, "2026-03-05", "Workload dominates", "Confirmed", ""),
            OrraQualMemberCheck(earlierCheck, earlierDay, "Support buffers", "Revised", ""),
        };
    });

    // The three checks are dated from their stored text: the ISO day and the medium-style day both
    // map to the start of that local day, keep their text as dayText, and place the 5 March check
    // above every minute-stamped record.
    const auto trail = state->qualAuditTrail();
    struct Row {
        std::string id;
        std::chrono::sys_seconds when;
        std::string event;
        std::string detail;
        std::optional<std::string> dayText = std::nullopt;
    };
    using vantrel::LocaleDate::startOfLocalDay;
    using namespace std::chrono;
    const std::vector<Row> expected = {
        {"member-EEEEEEEE-0000-4000-8000-000000000002", startOfLocalDay(sys_days{year{2026} / 3 / 5}), "Member check",
         "Workload dominates", "2026-03-05"},
        {"quote-DDDDDDDD-0000-4000-8000-000000000001", at(-5), "Quote saved", std::string(79, 'x') + "e\u0301"},
        {"theme-BBBBBBBB-0000-4000-8000-000000000001", at(-10), "Theme created", "Support"},
        {"app-CCCCCCCC-0000-4000-8000-000000000001", at(-20), "Response coded", "Mentoring \u00B7 Case 1"},
        {"code-AAAAAAAA-0000-4000-8000-000000000001", at(-30), "Code defined", "Mentoring"},
        {"code-AAAAAAAA-0000-4000-8000-000000000002", at(-30), "Code defined", "Pace"},
        {"app-CCCCCCCC-0000-4000-8000-000000000002", at(-40), "Response coded", "Code \u00B7 Case 42"},
        {"code-AAAAAAAA-0000-4000-8000-000000000001", at(-90), "Code defined", "Shadowed"},
        {"member-EEEEEEEE-0000-4000-8000-000000000003", startOfLocalDay(sys_days{year{2026} / 3 / 1}), "Member check",
         "Support buffers", earlierDay},
        {"member-EEEEEEEE-0000-4000-8000-000000000001", sys_seconds{}, "Member check", "Peers matter", "x"},
    };
    // Field by field, with the index traced, so a failure names the row and the field that differ.
    ASSERT_EQ(trail.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(trail[i].id, expected[i].id);
        EXPECT_EQ(trail[i].when, expected[i].when);
        EXPECT_EQ(trail[i].event, expected[i].event);
        EXPECT_EQ(trail[i].detail, expected[i].detail);
        EXPECT_EQ(trail[i].dayText, expected[i].dayText);
    }
}

// The screen shows the trail's first events and its count: the head is the
// trail's own first events, ties kept in gathering order, for every length,
// over records of every kind with few distinct moments (many ties).
TEST_F(Trustworthiness, TheAuditTrailsHeadIsTheTrailsFirstEvents) {
    openFixture();
    // A fixed seed keeps the records and their ties the same on every run.
    std::mt19937 random(5);
    // Only seven distinct moments, 0 to 6 minutes back, so hundreds of records tie and the head
    // has to keep gathering order inside each tie.
    const auto moment = [&] { return at(-static_cast<int>(random() % 7)); };
    putWorkspace([&](OrraQualWorkspace& workspace) {
        for (int i = 0; i < 30; ++i)
            workspace.codes.push_back({.id = UUID::random(), .name = "Code " + std::to_string(i), .definition = "",
                                       .createdAt = moment()});
        for (int i = 0; i < 5; ++i)
            workspace.themes.push_back({.id = UUID::random(), .name = "Theme " + std::to_string(i), .memo = "",
                                        .codeIDs = {}, .createdAt = moment()});
        for (int i = 0; i < 300; ++i)
            workspace.applications.push_back({.id = UUID::random(), .response = {i % 4, "Q1"},
                                              .codeID = workspace.codes[random() % 30].id, .excerpt = {}, .memo = "",
                                              .createdAt = moment()});
        for (int i = 0; i < 20; ++i)
            workspace.quotes.push_back({.id = UUID::random(), .response = {i % 4, "Q2"}, .text = "Quote " + std::to_string(i),
                                        .codeIDs = {}, .themeIDs = {}, .memo = "", .createdAt = moment()});
        workspace.trustworthiness.memberChecks = {
            OrraQualMemberCheck(UUID::random(), "no day", "Unread", "Mixed", ""),
            OrraQualMemberCheck(UUID::random(), "2026-03-05", "Read", "Confirmed", "")};
    });
    const auto trail = state->qualAuditTrail();
    // 30 codes, 5 themes, 300 applications, 20 quotes and 2 member checks: 357 events, the undated
    // check included.
    ASSERT_EQ(trail.size(), 357u);
    // Limits cover none, one, a typical page, one short of the whole trail, exactly the whole
    // trail, and more than it, which is clamped to 357.
    for (const std::size_t limit : {std::size_t{0}, std::size_t{1}, std::size_t{40}, std::size_t{356},
                                    std::size_t{357}, std::size_t{400}}) {
        SCOPED_TRACE(limit);
        const auto head = state->qualAuditTrailHead(limit);
        EXPECT_EQ(head.total, trail.size());
        // The head must equal a prefix of the full trail, which rules out any sort that orders
        // tied events differently.
        EXPECT_EQ(head.events, std::vector(trail.begin(), trail.begin() + static_cast<std::ptrdiff_t>(std::min(limit, trail.size()))));
    }
    // Without records: nothing, and a count of none.
    putWorkspace([](OrraQualWorkspace& workspace) { workspace = {}; });
    // An empty workspace gives no events and a total of zero.
    EXPECT_EQ(state->qualAuditTrailHead(40).total, 0u);
    EXPECT_TRUE(state->qualAuditTrailHead(40).events.empty());
}

// A member check used to be stamped with the moment the trail was read, so
// it always sorted first as "now"; it keeps its stored day whatever the clock.
TEST_F(Trustworthiness, MemberChecksKeepTheirDayWhateverTheClock) {
    package = makePackage("Clock", "Clock");
    // The counter lives behind a shared_ptr so the lambda can change it from a const call, and
    // every copy of the clock function advances the same count, one hour per read.
    auto tick = std::make_shared<int>(0);
    state = std::make_unique<OrraStudioState>(OrraStudioState::Services{
        .settings = settings, .dialogs = dialogs,
        .now = [tick] { return orra::testing::fixedNow() + std::chrono::hours((*tick)++); }, .alerts = alerts});
    putWorkspace([&](OrraQualWorkspace& workspace) {
        // Stamped from the fixed clock through at(), not the ticking one, so the quote stays one
        // minute before the fixed moment.
        workspace.quotes = {{.id = UUID::random(), .response = {0, "Q1"}, .text = "Short", .codeIDs = {},
                             .themeIDs = {}, .memo = "", .createdAt = at(-1)}};
        workspace.trustworthiness.memberChecks = {
            OrraQualMemberCheck(UUID::random(), "2025-01-10", "newer", "Confirmed", ""),
            OrraQualMemberCheck(UUID::random(), "2025-01-09", "older", "Confirmed", "")};
    });
    const auto trail = state->qualAuditTrail();
    ASSERT_EQ(trail.size(), 3u);
    EXPECT_EQ(trail[0].detail, "Short");
    // The 2025 checks sort after the quote by their stored days; a clock that has moved on by then
    // does not lift them to the top.
    EXPECT_EQ(trail[1].detail, "newer");
    EXPECT_EQ(trail[2].detail, "older");
    // A second read, with the clock hours later, gives the same trail, since no entry depends on
    // the moment of reading.
    EXPECT_EQ(state->qualAuditTrail(), trail) << "read again later: the same";
}

// Coverage counts answers of every text variable that carry an application;
// an application on a cell that is no longer an answer stays stored but does
// not count, so coded never passes total.
TEST_F(Trustworthiness, CoverageCountsCodedAnswersOverEveryTextVariable) {
    struct Case {
        std::string name;
        std::vector<std::vector<std::string>> rows;
        std::vector<OrraQualResponseRef> coded; // one application each
        OrraStudioState::QualCodingCoverage expected;
    };
    // Builds a single text column: the given number of answers followed by blank cells.
    const auto column = [](std::size_t answers, std::size_t blanks) {
        std::vector<std::vector<std::string>> rows(answers, {"answer"});
        rows.insert(rows.end(), blanks, {""});
        return rows;
    };
    // Coverage is coded over total as a percentage rounded half up: 1 of 8 is 12.5, giving 13; 2
    // of 3 is 66.7, giving 67. A blank cell, a row past the end and another column do not count,
    // so the fifth case is 1 of 2, 50; with no answers it is 0 of 0 and 0 percent.
    const std::vector<Case> cases = {
        {"one of eight rounds half up", column(8, 0), {{0, "Q"}}, {1, 8, 13}},
        {"one of three", column(3, 0), {{2, "Q"}}, {1, 3, 33}},
        {"two of three", column(3, 0), {{0, "Q"}, {1, "Q"}}, {2, 3, 67}},
        {"two codes on one answer count once", column(3, 0), {{1, "Q"}, {1, "Q"}}, {1, 3, 33}},
        {"a blank cell, a missing row, another column", column(2, 1), {{0, "Q"}, {2, "Q"}, {9, "Q"}, {0, "Other"}},
         {1, 2, 50}},
        {"no answers at all", column(0, 2), {{0, "Q"}, {1, "Q"}}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh state and a package named by case index, so one case's records never reach the
        // next.
        state = makeState();
        package = makePackage("Coverage" + vantrel::numtext::integer(static_cast<std::int64_t>(&c - cases.data())), "C");
        OrraProjectDatasetStore::save(orra::testing::makeDataset("C", {{"Q", VariableKind::textResponse}}, c.rows), package);
        state->openProject(package);
        const UUID code = UUID::random();
        putWorkspace([&](OrraQualWorkspace& workspace) {
            for (const auto& response : c.coded) {
                workspace.applications.push_back({.id = UUID::random(), .response = response, .codeID = code,
                                                  .excerpt = {}, .memo = "", .createdAt = at(0)});
            }
        });
        // All applications use one code; duplicates on an answer count once.
        EXPECT_EQ(state->qualCodingCoverage(), c.expected);
    }
}

// A column whose role changed takes its answers and its coded answers out.
TEST_F(Trustworthiness, CoverageFollowsTheTextVariablesAndIgnoresOtherColumns) {
    openFixture();
    const UUID code = UUID::random();
    putWorkspace([&](OrraQualWorkspace& workspace) {
        workspace.codes = {{.id = code, .name = "Kept", .definition = "", .createdAt = at(0)}};
        // Q1 row 0 and Q2 row 2 are answers; Group is no text variable, and Q2 row 1 holds "n/a",
        // which is missing, so 2 of Q1's 3 plus Q2's 2 answers gives 2 of 5, 40 percent.
        for (const OrraQualResponseRef& response : {OrraQualResponseRef{0, "Q1"}, {2, "Q2"}, {0, "Group"}, {1, "Q2"}}) {
            workspace.applications.push_back({.id = UUID::random(), .response = response, .codeID = code,
                                              .excerpt = {}, .memo = "", .createdAt = at(0)});
        }
    });
    // Q1: 3 answers; Q2: "late" and "ok" ("n/a" is missing); Group is no text variable.
    EXPECT_EQ(state->qualCodingCoverage(), (OrraStudioState::QualCodingCoverage{2, 5, 40}));
    // With the text variables excluded, no column is counted, so answers and coded answers both
    // fall to zero.
    state->applyStrandToTextVariables(OrraVariableStrand::exclude);
    EXPECT_EQ(state->qualCodingCoverage(), (OrraStudioState::QualCodingCoverage{0, 0, 0}));
    // Coverage only reads the applications; all four remain stored after the columns leave.
    EXPECT_EQ(state->qualWorkspaceStorage().applications.size(), 4u) << "applications stay stored";
}

} // namespace
} // namespace trustworthiness_operations_tests
