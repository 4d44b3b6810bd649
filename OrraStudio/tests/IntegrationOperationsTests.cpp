// The integration operations of the workspace state: joint displays built,
// selected, refreshed and narrated over a real CSV import and a coded
// workspace; convergence notes; the rigor checklist; the readiness figures.
// Every edit is one change of the workspace, sets the flag and rewrites
// "integration/workspace.json" of the open project.

#include "StateTestSupport.hpp"
#include "testing/TestData.hpp"

#include "OrraStudio/tests/AnalysisWorkerGate.hpp"
#include "project-model/integration/OrraJointDisplayBuilder.hpp"

#include "VantrelCore/dataset/Table.hpp"

#include "VantrelCore/support/Files.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <map>
#include <set>

namespace integration_operations_tests {
namespace fs = std::filesystem;
using namespace orra;
using namespace orra::testing;
using vantrel::UUID;
using vantrel::VariableKind;

namespace {

// Fixture table that SetUp imports for every test of the fixture; SetUp stops the test unless it
// yields 16 rows, so the expected groups below assume exactly that table.
const fs::path kJointCSV = orra::testing::stateTestData() / "integration" / "joint-display.csv";

// One group of the fixture, as pandas computes it (see below).
struct ExpectedRow {
    // Compared exactly, case included, with the display row's group label, so "south" and "South"
    // are two separate groups.
    std::string label;
    // Absent where pandas gives NaN, as for group "2", which has no usable score and so n = 0.
    std::optional<double> mean;
    // Sample standard deviation; absent also for one-score groups such as "Solo" and "south",
    // where pandas' std with one value is NaN.
    std::optional<double> sd;
    // Number of non-missing scores in the group, matching pandas' "count"; a group can be listed
    // with 0, as "2" is.
    std::int64_t n;
    std::int64_t themeA; // cases with "support" or "peers"
    std::int64_t themeB; // cases with "workload"
};

// Frozen from data/integration/make-joint-display-reference.py:
//   df.groupby("group")["score"].agg(["mean", "std", "count"])
//   coded.merge(themes).merge(df).groupby(["group", "theme"])["row"].nunique()
// on the trimmed "site" cells without missing-value markers ("N/A", "",
// "missing"); listed in the order groups are listed everywhere, alphabetical
// with case aside ("10" < "2" < "North"; "south", met first, before "South");
// pandas' NaN is an absent value here.
const std::vector<ExpectedRow> kPandasRows = {
    {"10", 2.0, 0.7071067811865476, 2, 0, 1},
    {"2", std::nullopt, std::nullopt, 0, 0, 0},
    {"North", 4.583333333333333, 1.6266017746619281, 3, 2, 1},
    {"Solo", 7.0, std::nullopt, 1, 1, 0},
    {"south", 2.5, std::nullopt, 1, 0, 0},
    {"South", 4.5, 0.7071067811865476, 2, 1, 2},
};

// Compares optional doubles. Presence is asserted first, so a mismatch returns from this void
// helper before *actual is dereferenced. Present values must agree within an absolute 1e-12.
void expectNear(std::optional<double> actual, std::optional<double> expected, const std::string& what) {
    ASSERT_EQ(actual.has_value(), expected.has_value()) << what;
    if (expected) {
        EXPECT_NEAR(*actual, *expected, 1e-12) << what;
    }
}

// Builds one code application for the given (row, column) with a fresh random id. It does not
// check that the row exists, so SetUp can code row 40 of a 16-row table.
OrraQualCodeApplication coded(std::int64_t row, const std::string& column, const UUID& code) {
    OrraQualCodeApplication application;
    application.id = UUID::random();
    application.response = OrraQualResponseRef{row, column};
    application.codeID = code;
    return application;
}

// Fixture holding an opened project with the joint CSV imported and the qualitative coding listed
// in SetUp saved. Each test starts clean, and only changes made after SetUp reach the signal
// counter.
class IntegrationOperationsTest : public StateTest {
protected:
    // Fresh ids per test, so no test can depend on the UUID values themselves.
    UUID support = UUID::random();
    UUID peers = UUID::random();
    UUID workload = UUID::random();
    UUID themeA = UUID::random(); // support and peers
    UUID themeB = UUID::random(); // workload
    // Never added to the codebook; a display that lists it must still carry it with a count of 0.
    UUID unknownTheme = UUID::random();
    fs::path package;
    std::unique_ptr<OrraStudioState> state;
    // Counts integrationWorkspaceStorageChanged emissions. It is connected at the end of SetUp, so
    // the setup itself adds nothing.
    int workspaceChanges = 0;

    // Order matters here. The project is opened before the import so the data belongs to it, and
    // the coding is set after the import. Save and flush come before the not-dirty check, and the
    // signal is connected last.
    void SetUp() override {
        StateTest::SetUp();
        package = makePackage("Joint", "Joint study");
        state = makeState();
        state->openProject(package);
        state->importData(kJointCSV);
        // Stops the test if the import failed, printing the state's import error (or nothing) as
        // the reason.
        ASSERT_EQ(state->dataset().rowCount(), 16u) << state->importError().value_or("");

        // The coding the reference script lists: two codes of one theme on
        // row 0, a second text column on row 3, a case without a group (row
        // 6) and a row past the data (40).
        OrraQualWorkspace qual = state->qualWorkspaceStorage();
        // Code records are aggregate-initialised; the empty string and the empty braces leave the
        // remaining fields empty.
        qual.codes = {OrraQualCode{support, "Support", "", {}}, OrraQualCode{peers, "Peers", "", {}},
                      OrraQualCode{workload, "Workload", "", {}}};
        // Theme A groups two codes, so a case coded with both support and peers (row 0) adds only
        // one case to theme A.
        qual.themes = {OrraQualTheme{themeA, "Workplace support", "", {support, peers}, {}},
                       OrraQualTheme{themeB, "Pressure", "", {workload}, {}}};
        // Row 3 is coded in two columns, "comment" and "followup", and counts per case rather than
        // per application. Row 6 has no group, and row 40 lies past the 16 data rows; both must be
        // left out of every group.
        qual.applications = {coded(0, "comment", support),   coded(0, "comment", peers),
                             coded(1, "comment", workload),  coded(3, "comment", support),
                             coded(3, "followup", workload), coded(11, "comment", peers),
                             coded(4, "comment", workload),  coded(6, "comment", support),
                             coded(13, "comment", support),  coded(14, "comment", workload),
                             coded(40, "comment", support)};
        state->setQualWorkspaceStorage(qual);

        // Save and then flush, so the baseline is clean and nothing pending can land on disk
        // during a test.
        state->saveProject();
        state->flushAreaWrites();
        ASSERT_FALSE(state->isDirty());
        // The lambda captures this, so it relies on the fixture outliving the state, which the
        // state member guarantees.
        QObject::connect(state.get(), &OrraStudioState::integrationWorkspaceStorageChanged,
                         [this] { ++workspaceChanges; });
    }

    // The one file that every integration edit is expected to rewrite inside the package
    // directory.
    fs::path integrationFile() const { return package / "integration" / "workspace.json"; }

    // Removes the file so that a test can tell whether an operation wrote it.
    void forgetFile() {
        // Flushes before removing, so a queued write from an earlier step cannot recreate the
        // file. A file that exists afterwards then proves a new write.
        state->flushAreaWrites();
        fs::remove(integrationFile());
    }

    // The stored workspace must be the working copy (the store stamps its own time).
    void expectFileHoldsWorkingCopy() {
        state->flushAreaWrites();
        ASSERT_TRUE(fs::exists(integrationFile()));
        // Reads the stored workspace back through the store rather than parsing JSON here, so both
        // sides are compared as workspace values.
        auto loaded = OrraIntegrationWorkspaceStore::load(package);
        ASSERT_TRUE(loaded);
        // Copies the working copy's updatedAt onto the loaded value, because the store stamps its
        // own time when it writes. Every other field must match exactly.
        loaded->updatedAt = state->integrationWorkspaceStorage().updatedAt;
        EXPECT_EQ(*loaded, state->integrationWorkspaceStorage());
    }

    // An operation that names no record: nothing changes, yet the flag is set
    // and the file rewritten.
    void expectUnchangedButFlaggedAndWritten(const std::function<void()>& operation) {
        // Saves first so the dirty flag is clear. The later isDirty() check then proves that the
        // operation itself set it.
        state->saveProject();
        state->flushAreaWrites();
        forgetFile();
        const OrraIntegrationWorkspace before = state->integrationWorkspaceStorage();
        operation();
        // The whole workspace, selection and timestamps included, must equal the snapshot taken
        // before the operation.
        EXPECT_EQ(state->integrationWorkspaceStorage(), before);
        EXPECT_TRUE(state->isDirty());
        expectFileHoldsWorkingCopy();
    }

    // Reads through at(), so a missing index throws out_of_range instead of reading past the list.
    // Index 0 is the newest display, because builds go first.
    const OrraJointDisplay& display(std::size_t index) const {
        return state->integrationWorkspaceStorage().jointDisplays.at(index);
    }
};

// Builds over the site/score columns and checks each row against the frozen pandas figures: order,
// n, mean, SD, per-theme case counts, empty narratives and distinct row ids.
TEST_F(IntegrationOperationsTest, BuildGivesOneRowPerGroupAsPandasAndCountsThemedCases) {
    forgetFile();
    const std::vector<UUID> themes{themeB, themeA, unknownTheme};
    state->buildJointDisplay("  Site view ", "site", "score", themes);

    ASSERT_EQ(state->integrationWorkspaceStorage().jointDisplays.size(), 1u);
    const OrraJointDisplay& built = display(0);
    // The title is stored untrimmed, unlike convergence-note titles, which are trimmed.
    EXPECT_EQ(built.title, "  Site view ");
    EXPECT_EQ(built.groupVariableName, "site");
    EXPECT_EQ(built.outcomeVariableName, "score");
    EXPECT_EQ(built.qualThemeIDs, themes);
    EXPECT_EQ(built.summaryNarrative, "");
    // The build time is fixedNow() truncated to whole seconds, so sub-second parts are dropped.
    EXPECT_EQ(built.updatedAt, std::chrono::floor<std::chrono::seconds>(fixedNow()));
    // A fresh build becomes the selection, and selectedJointDisplay() must return that same
    // display.
    EXPECT_EQ(state->integrationWorkspaceStorage().selectedJointDisplayID, built.id);
    EXPECT_EQ(state->selectedJointDisplay(), built);

    ASSERT_EQ(built.rows.size(), kPandasRows.size());
    std::set<UUID> rowIDs;
    for (std::size_t i = 0; i < built.rows.size(); ++i) {
        const OrraJointDisplayRow& row = built.rows[i];
        const ExpectedRow& expected = kPandasRows[i];
        SCOPED_TRACE(expected.label);
        EXPECT_EQ(row.groupLabel, expected.label);
        EXPECT_EQ(row.quantN, expected.n);
        expectNear(row.quantMean, expected.mean, "mean");
        expectNear(row.quantSD, expected.sd, "sd");
        // Every theme passed to the build gets a map entry, with 0 where no case matched, so the
        // maps compare equal only when the unknown theme is present too.
        const std::map<UUID, std::int64_t> counts{{themeA, expected.themeA}, {themeB, expected.themeB}, {unknownTheme, 0}};
        EXPECT_EQ(row.themeCounts, counts);
        EXPECT_EQ(row.narrative, "");
        rowIDs.insert(row.id);
    }
    // The set removes duplicates, so equal sizes mean that every row got its own id.
    EXPECT_EQ(rowIDs.size(), built.rows.size());

    // One build emits exactly one change, even though it both adds a display and moves the
    // selection.
    EXPECT_EQ(workspaceChanges, 1);
    EXPECT_TRUE(state->isDirty());
    expectFileHoldsWorkingCopy();
}

// Each build, whatever its title or column names, is inserted at index 0 and selected. Unknown
// columns produce a display with no rows rather than a refusal.
TEST_F(IntegrationOperationsTest, EveryBuildGoesFirstAndIsSelectedWhateverItsNames) {
    state->buildJointDisplay("First", "site", "score", {});
    const UUID first = display(0).id;
    // The first build passed no themes, so its rows carry empty count maps rather than zero
    // entries.
    EXPECT_TRUE(display(0).rows.front().themeCounts.empty());

    struct Case {
        const char* title;
        const char* group;
        const char* outcome;
        std::size_t rows;
    };
    // Unknown names are not refused: an unknown group, or an outcome column
    // that does not exist, gives a display without rows.
    const std::vector<Case> cases = {
        {"", "site", "score", kPandasRows.size()},
        {"   ", "nowhere", "score", 0},
        {"No outcome", "site", "nowhere", 0},
    };
    // After each case the previous displays shift down by one, and the new one is at index 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const std::size_t before = state->integrationWorkspaceStorage().jointDisplays.size();
        state->buildJointDisplay(c.title, c.group, c.outcome, {themeA});
        ASSERT_EQ(state->integrationWorkspaceStorage().jointDisplays.size(), before + 1);
        EXPECT_EQ(display(0).title, c.title);
        EXPECT_EQ(display(0).rows.size(), c.rows);
        EXPECT_EQ(state->integrationWorkspaceStorage().selectedJointDisplayID, display(0).id);
        EXPECT_EQ(state->selectedJointDisplay()->id, display(0).id);
    }
    // Three later builds each went first, so the first build ended up last.
    EXPECT_EQ(state->integrationWorkspaceStorage().jointDisplays.back().id, first);
    // One change per build: the initial one plus three cases.
    EXPECT_EQ(workspaceChanges, 4);
    expectFileHoldsWorkingCopy();
}

// With a selection id, the matching display is returned. With none, index 0 is returned. An id
// that matches nothing returns nullopt and does not fall back.
TEST_F(IntegrationOperationsTest, SelectedDisplayFallsBackToTheFirstOnlyWithoutASelection) {
    // No displays and no selection: nothing is returned.
    EXPECT_EQ(state->selectedJointDisplay(), std::nullopt);
    state->buildJointDisplay("Older", "site", "score", {});
    state->buildJointDisplay("Newer", "site", "score", {});

    OrraIntegrationWorkspace workspace = state->integrationWorkspaceStorage();
    // Builds go first, so index 1 is "Older" and index 0 is "Newer".
    workspace.selectedJointDisplayID = workspace.jointDisplays[1].id;
    state->setIntegrationWorkspaceStorage(workspace);
    EXPECT_EQ(state->selectedJointDisplay()->title, "Older");

    workspace.selectedJointDisplayID.reset();
    state->setIntegrationWorkspaceStorage(workspace);
    // Without a selection the fallback is index 0, the newest display, not the oldest.
    EXPECT_EQ(state->selectedJointDisplay()->title, "Newer");

    workspace.selectedJointDisplayID = UUID::random();
    state->setIntegrationWorkspaceStorage(workspace);
    // A dangling id does not fall back to index 0.
    EXPECT_EQ(state->selectedJointDisplay(), std::nullopt);
}

// Regenerating recounts the themes from the current coding and codebook, gives every row a new id
// and keeps summary, title, themes, index and selection. Row narratives carry over by exact group
// label.
TEST_F(IntegrationOperationsTest, RefreshRecountsAndKeepsNarrativesByGroupLabel) {
    state->buildJointDisplay("Sites", "site", "score", {themeA, themeB});
    // Building "Other" second pushes "Sites" to index 1 and selects "Other", so the test can show
    // that a refresh moves neither.
    state->buildJointDisplay("Other", "site", "score", {});
    const UUID id = display(1).id;
    const UUID selected = display(0).id;

    // Narratives for "North" and "South" ("South" twice in a hand-edited
    // file: the first one is carried), a stale group "Gone", and "Solo"
    // missing from the stored rows so that it comes back as a new group.
    OrraIntegrationWorkspace workspace = state->integrationWorkspaceStorage();
    OrraJointDisplay& stored = workspace.jointDisplays[1];
    stored.summaryNarrative = "Sites differ.";
    // With "Solo" removed, the stored rows read 10, 2, North, south, South, so the last one is
    // "South".
    std::erase_if(stored.rows, [](const OrraJointDisplayRow& row) { return row.groupLabel == "Solo"; });
    for (OrraJointDisplayRow& row : stored.rows) {
        if (row.groupLabel == "North") row.narrative = "North feels supported.";
        if (row.groupLabel == "South") row.narrative = "South is stretched.";
    }
    // Copies the last row, id included, so the duplicate also shares South's id. Only the first
    // "South" narrative must survive.
    OrraJointDisplayRow duplicate = stored.rows.back();
    duplicate.groupLabel = "South";
    duplicate.narrative = "A second South.";
    stored.rows.push_back(duplicate);
    OrraJointDisplayRow gone;
    gone.id = UUID::random();
    gone.groupLabel = "Gone";
    gone.narrative = "Dropped with its group.";
    stored.rows.push_back(gone);
    std::set<UUID> oldRowIDs;
    for (const auto& row : stored.rows) oldRowIDs.insert(row.id);
    state->setIntegrationWorkspaceStorage(workspace);
    state->saveProject();
    state->flushAreaWrites();

    // New coding: "workload" on rows 0 and 12 (North, 10); theme A loses
    // "peers" in the codebook.
    OrraQualWorkspace qual = state->qualWorkspaceStorage();
    // Row 0 is North and row 12 is "10". With these, theme B goes from 1 to 2 for both groups.
    qual.applications.push_back(coded(0, "comment", workload));
    qual.applications.push_back(coded(12, "comment", workload));
    // Theme A keeps only support. North drops from 2 to 1 for theme A, which shows that one of its
    // two cases was coded only with peers.
    qual.themes[0].codeIDs = {support};
    state->setQualWorkspaceStorage(qual);

    forgetFile();
    workspaceChanges = 0;
    // Refreshes by id; the display stays at index 1.
    state->regenerateJointDisplay(id);

    const OrraJointDisplay& refreshed = display(1);
    EXPECT_EQ(refreshed.id, id);
    EXPECT_EQ(refreshed.title, "Sites");
    EXPECT_EQ(refreshed.qualThemeIDs, (std::vector<UUID>{themeA, themeB}));
    EXPECT_EQ(refreshed.summaryNarrative, "Sites differ.");
    // The refresh leaves the selection on "Other".
    EXPECT_EQ(state->integrationWorkspaceStorage().selectedJointDisplayID, selected);

    struct Row {
        std::string label;
        std::int64_t themeA;
        std::int64_t themeB;
        std::string narrative;
    };
    // Rows follow the same group order as the build. "Solo" returns with no narrative, and "Gone"
    // is dropped because the data has no such group.
    const std::vector<Row> expected = {
        {"10", 0, 2, ""},
        {"2", 0, 0, ""},
        {"North", 1, 2, "North feels supported."},
        {"Solo", 1, 0, ""},
        {"south", 0, 0, ""},
        {"South", 1, 2, "South is stretched."},
    };
    ASSERT_EQ(refreshed.rows.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].label);
        const OrraJointDisplayRow& row = refreshed.rows[i];
        EXPECT_EQ(row.groupLabel, expected[i].label);
        // The data is unchanged, so the quantitative n must still match pandas row by row.
        EXPECT_EQ(row.quantN, kPandasRows[i].n);
        EXPECT_EQ(row.themeCounts, (std::map<UUID, std::int64_t>{{themeA, expected[i].themeA}, {themeB, expected[i].themeB}}));
        EXPECT_EQ(row.narrative, expected[i].narrative);
        EXPECT_FALSE(oldRowIDs.contains(row.id));
    }
    // One change for the whole refresh.
    EXPECT_EQ(workspaceChanges, 1);
    EXPECT_TRUE(state->isDirty());
    expectFileHoldsWorkingCopy();

    // A theme deleted from the codebook stays listed and counts 0.
    qual.themes.erase(qual.themes.begin());
    state->setQualWorkspaceStorage(qual);
    state->regenerateJointDisplay(id);
    // at() throws if the entry is absent, so this also proves that the deleted theme keeps its
    // key, with a count of 0.
    for (const OrraJointDisplayRow& row : display(1).rows) EXPECT_EQ(row.themeCounts.at(themeA), 0) << row.groupLabel;
}

// Unlike the other operations given an unknown id, a refresh of an unknown display emits no
// change, leaves the flag clear and writes no file.
TEST_F(IntegrationOperationsTest, RefreshOfAnUnknownDisplayDoesNothingAtAll) {
    state->buildJointDisplay("Sites", "site", "score", {});
    state->saveProject();
    state->flushAreaWrites();
    forgetFile();
    workspaceChanges = 0;
    const OrraIntegrationWorkspace before = state->integrationWorkspaceStorage();

    state->regenerateJointDisplay(UUID::random());

    EXPECT_EQ(state->integrationWorkspaceStorage(), before);
    EXPECT_EQ(workspaceChanges, 0);
    EXPECT_FALSE(state->isDirty());
    // Flushes before the existence check, so a queued write would already have created the file.
    state->flushAreaWrites();
    EXPECT_FALSE(fs::exists(integrationFile()));
}

// A table too large for the window's thread: its two columns are read and
// the rows made on a worker, the display comes once they are, as the same
// rows made here would be; a build whose project was left meanwhile is dropped.
TEST_F(IntegrationOperationsTest, ALargeTablesDisplayIsMadeOnAWorkerAndComesOnceMade) {
    // root is the test's scratch directory, supplied by StateTest.
    const fs::path csv = root / "large.csv";
    {
        // Row r gets site "S" plus r % 4 and score r % 7. Row 9, for example, is "S1,2", so the
        // table has exactly four groups, S0 to S3.
        std::string text = "site,score,comment\n";
        // The table has exactly kBackgroundAnalysisRows rows, so a count equal to that constant
        // already takes the worker path.
        for (std::size_t row = 0; row < OrraStudioState::kBackgroundAnalysisRows; ++row)
            text += "S" + std::to_string(row % 4) + "," + std::to_string(row % 7) + ",an answer\n";
        vantrel::Files::writeAtomically(csv, text);
    }
    // Clears the coding, so that SetUp's applications, written for the 16-row fixture, do not
    // apply to the new table.
    state->setQualWorkspaceStorage({});
    state->importData(csv);
    ASSERT_EQ(state->dataset().rowCount(), OrraStudioState::kBackgroundAnalysisRows);
    OrraQualWorkspace qual;
    qual.codes = {OrraQualCode{support, "Support", "", {}}};
    qual.themes = {OrraQualTheme{themeA, "Workplace support", "", {support}, {}}};
    // Rows 0, 5 and 9 fall in S0, S1 and S1, so support reaches S0 once and S1 twice.
    qual.applications = {coded(0, "comment", support), coded(5, "comment", support), coded(9, "comment", support)};
    state->setQualWorkspaceStorage(qual);
    // The rows as the builder makes them from the columns, their ids aside.
    const auto expected = [&] {
        const std::vector<UUID> themes{themeA};
        auto rows = OrraJointDisplayBuilder::buildRows({}, state->dataset().values("site"),
                                                       state->dataset().numericValues("score"), themes,
                                                       state->qualWorkspaceStorage().themes,
                                                       state->qualWorkspaceStorage().applications);
        for (auto& row : rows) row.id = {};
        return rows;
    };
    // The display's current rows with ids cleared, so they can be compared with the builder's
    // output.
    const auto shown = [&] {
        auto rows = display(0).rows;
        for (auto& row : rows) row.id = {};
        return rows;
    };

    {
        // Counts table rows read while this object lives. The build call must return without
        // reading any, having handed the work off.
        const vantrel::TableReads reads;
        state->buildJointDisplay("Large", "site", "score", {themeA});
        EXPECT_EQ(reads.rows(), 0u) << "rows read on the window's thread";
    }
    // Right after the call the display does not exist yet; it appears only when the worker's
    // result arrives.
    EXPECT_TRUE(state->integrationWorkspaceStorage().jointDisplays.empty());
    EXPECT_TRUE(state->isJointDisplayRunning());
    // Spins until the display appears, failing the test if waitUntil gives up.
    ASSERT_TRUE(orra::testing::waitUntil([&] { return !state->integrationWorkspaceStorage().jointDisplays.empty(); }));
    EXPECT_EQ(display(0).title, "Large");
    EXPECT_EQ(shown(), expected());
    // One row per site value, S0 to S3.
    ASSERT_EQ(display(0).rows.size(), 4u);
    EXPECT_EQ(display(0).rows[0].themeCounts.at(themeA), 1); // "S0": row 0 coded

    // Refreshed after a new coding: on the worker again.
    state->toggleCode(support, {4, "comment"});
    {
        const vantrel::TableReads reads;
        // The refresh must also hand its reads off the calling thread, even though a display
        // already exists.
        state->regenerateJointDisplay(display(0).id);
        EXPECT_EQ(reads.rows(), 0u) << "rows read on the window's thread";
    }
    EXPECT_TRUE(state->isJointDisplayRunning());
    ASSERT_TRUE(orra::testing::waitUntil([&] { return !state->isJointDisplayRunning(); }));
    // expected() reruns the builder, so it now includes the row 4 coding added just above.
    EXPECT_EQ(shown(), expected());

    // Left before its rows came: the other project gets no display.
    {
        // While held is in scope, a worker stops at the point named "made". The project is
        // switched while the build is held there.
        orra::testing::AnalysisWorkerGate held("made");
        state->buildJointDisplay("Dropped", "site", "score", {});
        ASSERT_TRUE(orra::testing::waitUntil([&] { return held.held() > 0; }));
        // Opening another project while the worker is held, before the gate is released at the end
        // of this block.
        state->openProject(makePackage("Other", "Other study"));
    }
    ASSERT_TRUE(orra::testing::waitUntil([&] { return !state->isJointDisplayRunning(); }));
    // Delivers any queued worker result, so that a result wrongly applied to the new project would
    // show up before the check.
    QCoreApplication::processEvents();
    EXPECT_TRUE(state->integrationWorkspaceStorage().jointDisplays.empty());
}

TEST_F(IntegrationOperationsTest, NarrativesChangeOnlyTheNamedRowsAndUnknownIdsStillWrite) {
    state->buildJointDisplay("Sites", "site", "score", {});
    // A copy, so the row ids stay readable after the updates replace the stored display.
    const OrraJointDisplay built = display(0);
    // Row 0 is group "10" and row 2 is "North", following the pandas order.
    state->updateJointDisplayNarratives(built.id, "First pass", {{built.rows[0].id, "Ten"}, {built.rows[2].id, "North"}});
    // The second pass replaces the summary and row 2 only. The random row id matches nothing and
    // is skipped, and row 0 keeps "Ten" because it is not named.
    state->updateJointDisplayNarratives(built.id, "Second pass",
                                        {{built.rows[2].id, "North, again"}, {UUID::random(), "nobody"}});

    EXPECT_EQ(display(0).summaryNarrative, "Second pass");
    std::vector<std::string> narratives;
    for (const auto& row : display(0).rows) narratives.push_back(row.narrative);
    // Six rows in group order; only rows 0 and 2 have text.
    EXPECT_EQ(narratives, (std::vector<std::string>{"Ten", "", "North, again", "", "", ""}));
    expectFileHoldsWorkingCopy();

    // An id that names no display: nothing changes, yet the flag is set and
    // the file written.
    state->saveProject();
    state->flushAreaWrites();
    forgetFile();
    const OrraIntegrationWorkspace before = state->integrationWorkspaceStorage();
    // The display id matches nothing, so no narrative changes anywhere. The call still counts as
    // an edit.
    state->updateJointDisplayNarratives(UUID::random(), "Lost", {{built.rows[0].id, "Lost"}});
    EXPECT_EQ(state->integrationWorkspaceStorage(), before);
    EXPECT_TRUE(state->isDirty());
    expectFileHoldsWorkingCopy();
}

// Adding trims the title, inserts the note at index 0 with defaults, and refuses blank titles
// silently. Updating replaces the whole note, and deleting removes every note with the id.
TEST_F(IntegrationOperationsTest, ConvergenceNotesAreAddedTrimmedFirstReplacedWholeAndDeleted) {
    state->addConvergenceNote("Older");
    state->addConvergenceNote("  Support explains the gap \n");
    // A lambda returning a reference, so each call reads the current list.
    const auto& notes = [&]() -> const std::vector<OrraConvergenceNote>& {
        return state->integrationWorkspaceStorage().convergenceNotes;
    };
    ASSERT_EQ(notes().size(), 2u);
    // Copied by value, because later operations replace the stored list.
    const OrraConvergenceNote added = notes()[0];
    EXPECT_EQ(added.title, "Support explains the gap");
    // New notes default to partial convergence, with no theme, no codes and empty evidence texts.
    EXPECT_EQ(added.convergenceType, OrraConvergenceType::partial);
    EXPECT_EQ(added.themeID, std::nullopt);
    EXPECT_TRUE(added.codeIDs.empty());
    EXPECT_EQ(added.quantEvidence + added.qualEvidence + added.metaInference, "");
    // Creation time is fixedNow() truncated to whole seconds.
    EXPECT_EQ(added.createdAt, std::chrono::floor<std::chrono::seconds>(fixedNow()));
    EXPECT_EQ(notes()[1].title, "Older");
    expectFileHoldsWorkingCopy();

    // A blank title: no change, no flag, no write.
    state->saveProject();
    state->flushAreaWrites();
    forgetFile();
    workspaceChanges = 0;
    // Tabs, newlines and an em space (U+2003) all count as blank, so the title trims to nothing.
    state->addConvergenceNote(" \n\t\u2003 ");
    EXPECT_EQ(notes().size(), 2u);
    EXPECT_FALSE(state->isDirty());
    EXPECT_EQ(workspaceChanges, 0);
    state->flushAreaWrites();
    EXPECT_FALSE(fs::exists(integrationFile()));

    // Update replaces the whole note, its creation time included.
    OrraConvergenceNote edited = added;
    edited.title = "Edited";
    edited.themeID = themeA;
    edited.codeIDs = {support, peers};
    edited.convergenceType = OrraConvergenceType::discordance;
    edited.quantEvidence = "F(2, 9) = 4.1";
    edited.qualEvidence = "Seven of nine mention support.";
    edited.metaInference = "Support matters.";
    // An arbitrary past time. The update must store it, showing that creation times are not
    // protected.
    edited.createdAt = std::chrono::sys_seconds{std::chrono::seconds{1'000'000'000}};
    state->updateConvergenceNote(edited);
    // The edited note replaces the first in place; the second is untouched.
    EXPECT_EQ(notes()[0], edited);
    EXPECT_EQ(notes()[1].title, "Older");
    expectFileHoldsWorkingCopy();

    // Unknown ids change nothing but still set the flag and write.
    expectUnchangedButFlaggedAndWritten([&] {
        // Same content under a new id, so the update matches no stored note.
        OrraConvergenceNote stranger = edited;
        stranger.id = UUID::random();
        state->updateConvergenceNote(stranger);
    });
    expectUnchangedButFlaggedAndWritten([&] { state->deleteConvergenceNote(UUID::random()); });

    // Delete removes every note with the id and keeps the order of the rest.
    OrraIntegrationWorkspace workspace = state->integrationWorkspaceStorage();
    workspace.convergenceNotes.push_back(edited);
    // The list is now Newest, edited, Older, edited, so the edited id appears twice at separated
    // positions.
    workspace.convergenceNotes.insert(workspace.convergenceNotes.begin(), OrraConvergenceNote{UUID::random(), "Newest"});
    state->setIntegrationWorkspaceStorage(workspace);
    // Both copies go, and the survivors keep their relative order.
    state->deleteConvergenceNote(edited.id);
    std::vector<std::string> titles;
    for (const auto& note : notes()) titles.push_back(note.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Newest", "Older"}));
    expectFileHoldsWorkingCopy();
}

// Rigor items are found by comparing the given id to item ids exactly, with no trimming or case
// folding. Setting one changes only its completion and notes.
TEST_F(IntegrationOperationsTest, RigorItemsAreMatchedByTheirExactId) {
    const auto defaults = OrraIntegrationWorkspace::defaultRigorItems();
    // A fresh project starts with exactly the default checklist.
    ASSERT_EQ(state->integrationWorkspaceStorage().rigorItems, defaults);
    const std::string id = defaults[1].id;

    state->setRigorItemComplete(id, true, "Checked twice");
    auto items = state->integrationWorkspaceStorage().rigorItems;
    EXPECT_TRUE(items[1].isComplete);
    EXPECT_EQ(items[1].notes, "Checked twice");
    EXPECT_EQ(items[1].label, defaults[1].label);
    // Putting item 1 back to its default and comparing the whole list proves that no other item
    // changed.
    items[1] = defaults[1];
    EXPECT_EQ(items, defaults);
    // The readiness count follows the completed items: one checked gives 1.
    EXPECT_EQ(state->integrationReadiness().rigorComplete, 1);
    expectFileHoldsWorkingCopy();

    // Padded or differently cased ids name no item: unchanged, flagged, written.
    std::string capitalised = id;
    // The cast to unsigned char keeps std::toupper within its defined domain for any byte value.
    capitalised[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(capitalised[0])));
    for (const std::string& stranger : {" " + id, capitalised, std::string("nope")}) {
        SCOPED_TRACE(stranger);
        expectUnchangedButFlaggedAndWritten([&] { state->setRigorItemComplete(stranger, false, ""); });
    }

    // Unchecking keeps the item in place with its new notes.
    state->setRigorItemComplete(id, false, "Reopened");
    // The item stays at index 1 with its label, now incomplete.
    EXPECT_FALSE(state->integrationWorkspaceStorage().rigorItems[1].isComplete);
    EXPECT_EQ(state->integrationWorkspaceStorage().rigorItems[1].notes, "Reopened");
}

// A state that never opened a project still applies edits and sets the flag; there is no project
// to write to.
TEST_F(IntegrationOperationsTest, EditsWithoutAProjectStayInMemory) {
    auto loose = makeState();
    loose->buildJointDisplay("Loose", "site", "score", {});
    loose->addConvergenceNote("Note");
    loose->setRigorItemComplete(OrraIntegrationWorkspace::defaultRigorItems()[0].id, true, "");
    loose->flushAreaWrites();
    EXPECT_TRUE(loose->isDirty());
    EXPECT_EQ(loose->integrationWorkspaceStorage().jointDisplays.size(), 1u);
    EXPECT_EQ(loose->integrationWorkspaceStorage().convergenceNotes.size(), 1u);
    EXPECT_EQ(loose->integrationReadiness().rigorComplete, 1);
    // The fixture's own state is a separate instance and sees none of the loose state's displays.
    EXPECT_TRUE(state->integrationWorkspaceStorage().jointDisplays.empty());
}

// Readiness over small hand-made datasets: the quantitative side needs a
// numeric variable for descriptives, the qualitative side a codebook and a
// coded answer of the selected text variable.
using IntegrationReadinessTest = StateTest;

// Each case builds its own small project. Quantitative readiness needs a numeric column;
// qualitative readiness needs a codebook plus an application on a non-blank answer of the selected
// text variable.
TEST_F(IntegrationReadinessTest, NeedsNumbersACodebookAndACodedAnswerOfTheSelectedVariable) {
    const UUID code = UUID::random();
    struct Case {
        const char* name;
        bool withScore;
        bool withCodebook;
        std::optional<std::string> selected;
        std::vector<std::pair<std::int64_t, std::string>> coded; // row, column
        bool quantReady;
        bool qualReady;
    };
    const std::vector<Case> cases = {
        {"both", true, true, "why", {{0, "why"}}, true, true},
        {"no numbers", false, true, "why", {{2, "why"}}, false, true},
        {"codes, none used", true, true, "why", {}, true, false},
        {"coded, empty codebook", true, false, "why", {{0, "why"}}, true, false},
        {"coded another variable only", true, true, "why", {{0, "how"}}, true, false},
        {"coded, no variable selected", true, true, std::nullopt, {{0, "why"}}, true, false},
        {"coded a blank answer only", true, true, "why", {{1, "why"}}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<std::string, VariableKind>> columns = {{"why", VariableKind::textResponse},
                                                                      {"how", VariableKind::textResponse}};
        // Row 1's "why" answer is only spaces, so coding row 1 alone counts as coding a blank
        // answer.
        std::vector<std::vector<std::string>> rows = {{"Because", "So"}, {"  ", "Then"}, {"Well", ""}};
        if (c.withScore) {
            columns.emplace_back("score", VariableKind::outcome);
            // The score column is added only when the case asks for numbers, with "3" on every
            // row.
            for (auto& row : rows) row.push_back("3");
        }
        // The package name takes the case's index from the pointer difference, so each case opens
        // a separate project.
        const fs::path package = makePackage(std::string("R") + vantrel::numtext::integer(&c - cases.data()), "R");
        // The dataset is saved into the package before opening, so the state loads it with the
        // project.
        OrraProjectDatasetStore::save(makeDataset("D", columns, rows), package);
        auto state = makeState();
        state->openProject(package);

        OrraQualWorkspace qual = state->qualWorkspaceStorage();
        qual.selectedVariableName = c.selected;
        if (c.withCodebook) qual.codes = {OrraQualCode{code, "Code", "", {}}};
        for (const auto& [row, column] : c.coded) qual.applications.push_back(coded(row, column, code));
        state->setQualWorkspaceStorage(qual);

        auto workspace = state->integrationWorkspaceStorage();
        // Resizing to four fixes the total at 4, whatever the default list's length. Marking items
        // 0 and 3 gives a count of 2, provided items 1 and 2 are incomplete.
        workspace.rigorItems.resize(4);
        workspace.rigorItems[0].isComplete = true;
        workspace.rigorItems[3].isComplete = true;
        state->setIntegrationWorkspaceStorage(workspace);

        const auto readiness = state->integrationReadiness();
        EXPECT_EQ(readiness.quantReady, c.quantReady);
        EXPECT_EQ(readiness.qualReady, c.qualReady);
        EXPECT_EQ(readiness.rigorComplete, 2);
        EXPECT_EQ(readiness.rigorTotal, 4);
    }
}

// ---- mixed-methods step records ----

// One list family of step records, its operations type-erased so that one
// table of cases runs them all; records are compared as their JSON.
struct StepFamily {
    const char* name;
    // False for families whose add takes no text; those skip the blank-text check.
    bool takesText;
    std::function<void(OrraStudioState&, const std::string&)> add; // textless adds ignore the text
    // Compared with the first added record after its id is removed, so every default value is
    // pinned.
    nlohmann::json fresh; // a new record without its id; the text key holds "First"
    std::function<std::vector<nlohmann::json>(const OrraIntegrationWorkspace&)> records;
    std::function<UUID(const OrraIntegrationWorkspace&, std::size_t)> idAt;
    // Saves a copy of the record at the index with one text field set to the text.
    std::function<void(OrraStudioState&, std::size_t, const std::string&)> saveEdited;
    // Saves a copy of the record at the index under another id.
    std::function<void(OrraStudioState&, std::size_t)> saveStranger;
    std::function<void(OrraStudioState&, const UUID&)> remove;
    // A later save of the record now at the index, as a row's "Save" would send it.
    std::function<std::function<void()>(OrraStudioState&, std::size_t)> keep;
    // The list as the given records of the current list (by index).
    std::function<void(OrraStudioState&, const std::vector<std::size_t>&)> arrange;
};

// Wires one family from member pointers: the list in the workspace, the text field to edit, and
// the state's update and remove methods. The generic callables then act on the concrete record
// type.
template <typename Record>
StepFamily stepFamily(const char* name, std::vector<Record> OrraIntegrationWorkspace::*list, bool takesText,
                      std::function<void(OrraStudioState&, const std::string&)> add, nlohmann::json fresh,
                      std::string Record::*editedText, void (OrraStudioState::*update)(const Record&),
                      void (OrraStudioState::*remove)(const UUID&)) {
    StepFamily family;
    family.name = name;
    family.takesText = takesText;
    family.add = std::move(add);
    family.fresh = std::move(fresh);
    // Converts each record with toJSON, so comparisons see exactly what the store would write,
    // absent optional keys included.
    family.records = [list](const OrraIntegrationWorkspace& workspace) {
        std::vector<nlohmann::json> out;
        for (const Record& record : workspace.*list) out.push_back(toJSON(record));
        return out;
    };
    family.idAt = [list](const OrraIntegrationWorkspace& workspace, std::size_t index) {
        return (workspace.*list).at(index).id;
    };
    // Reads the record from the state's current list and changes one field. The update receives a
    // record that still carries its original id.
    family.saveEdited = [list, editedText, update](OrraStudioState& state, std::size_t index, const std::string& text) {
        Record record = (state.integrationWorkspaceStorage().*list).at(index);
        record.*editedText = text;
        (state.*update)(record);
    };
    // Same content under a random id, so the update finds no matching record.
    family.saveStranger = [list, update](OrraStudioState& state, std::size_t index) {
        Record record = (state.integrationWorkspaceStorage().*list).at(index);
        record.id = UUID::random();
        (state.*update)(record);
    };
    family.remove = [remove](OrraStudioState& state, const UUID& id) { (state.*remove)(id); };
    // Copies the record now and returns a closure that saves that copy later. The closure captures
    // the state by reference, so the state must still be alive when it runs.
    family.keep = [list, update](OrraStudioState& state, std::size_t index) -> std::function<void()> {
        Record record = (state.integrationWorkspaceStorage().*list).at(index);
        return [&state, record, update] { (state.*update)(record); };
    };
    // Rebuilds the list from a snapshot by index, so indices may repeat. {0, 1, 0}, for example,
    // produces a duplicate of the first record.
    family.arrange = [list](OrraStudioState& state, const std::vector<std::size_t>& order) {
        OrraIntegrationWorkspace workspace = state.integrationWorkspaceStorage();
        const std::vector<Record> before = workspace.*list;
        (workspace.*list).clear();
        for (std::size_t index : order) (workspace.*list).push_back(before.at(index));
        state.setIntegrationWorkspaceStorage(workspace);
    };
    return family;
}

// Six families. The merge rows and lens reviews add without text; the others need a non-blank
// title-like text.
std::vector<StepFamily> stepFamilies() {
    using S = OrraStudioState;
    using W = OrraIntegrationWorkspace;
    // The results-to-explain add passes "  score " as the variable name, and its fresh record
    // keeps those spaces while only the title is trimmed.
    return {
        stepFamily<OrraQuantResultToExplain>(
            "results to explain", &W::quantResultsToExplain, true,
            [](S& state, const std::string& text) { state.addQuantResultToExplain(text, "  score "); },
            {{"title", "First"}, {"variableName", "  score "}, {"findingSummary", ""}, {"priority", "medium"},
             {"selectedForFollowUp", true}},
            &OrraQuantResultToExplain::findingSummary, &S::updateQuantResultToExplain, &S::deleteQuantResultToExplain),
        stepFamily<OrraStrandLink>(
            "explanation links", &W::quantToQualLinks, true,
            [](S& state, const std::string& text) { state.addQuantToQualLink(text); },
            {{"quantLabel", "First"}, {"explanation", ""}}, &OrraStrandLink::explanation, &S::updateQuantToQualLink,
            &S::deleteQuantToQualLink),
        stepFamily<OrraThemeToMeasure>(
            "measures", &W::qualToQuantMeasures, true,
            [](S& state, const std::string& text) { state.addQualToQuantMeasure(text); },
            {{"proposedVariable", "First"}, {"operationalDefinition", ""}, {"items", ""}}, &OrraThemeToMeasure::items,
            &S::updateQualToQuantMeasure, &S::deleteQualToQuantMeasure),
        stepFamily<OrraMergeCompareRow>(
            "merge rows", &W::mergeCompareRows, false, [](S& state, const std::string&) { state.addMergeCompareRow(); },
            {{"quantSummary", ""}, {"qualSummary", ""}, {"comparison", "partial"}}, &OrraMergeCompareRow::qualSummary,
            &S::updateMergeCompareRow, &S::deleteMergeCompareRow),
        stepFamily<OrraContextualLensReview>(
            "lens reviews", &W::contextualLensReviews, false,
            [](S& state, const std::string&) { state.addContextualLensReview(); },
            {{"context", ""}, {"voice", ""}, {"consequences", ""}}, &OrraContextualLensReview::voice,
            &S::updateContextualLensReview, &S::deleteContextualLensReview),
        stepFamily<OrraMetaInference>(
            "meta-inferences", &W::metaInferences, true,
            [](S& state, const std::string& text) { state.addMetaInference(text); },
            {{"title", "First"}, {"inference", ""}, {"supportingEvidence", ""}}, &OrraMetaInference::supportingEvidence,
            &S::updateMetaInference, &S::deleteMetaInference),
    };
}

// Takes the JSON by value, so the caller's record keeps its id.
nlohmann::json withoutID(nlohmann::json record) {
    record.erase("id");
    return record;
}

// For each family: blank adds do nothing, adds trim and go first, updates replace in place with
// texts kept as passed, and unknown ids still flag and write. Deletes remove every match, and a
// later save of a deleted record does not bring it back.
TEST_F(IntegrationOperationsTest, StepRecordListsAddFirstReplaceInPlaceAndDeleteEveryMatch) {
    for (const StepFamily& family : stepFamilies()) {
        SCOPED_TRACE(family.name);
        auto list = [&] { return family.records(state->integrationWorkspaceStorage()); };
        ASSERT_TRUE(list().empty());

        // A blank required text changes nothing: no flag, no write.
        if (family.takesText) {
            state->saveProject();
            state->flushAreaWrites();
            forgetFile();
            // Blank text: nothing is added, the flag stays clear and the file is not rewritten.
            family.add(*state, " \n\t ");
            state->flushAreaWrites();
            EXPECT_TRUE(list().empty());
            EXPECT_FALSE(state->isDirty());
            EXPECT_FALSE(fs::exists(integrationFile()));
        }

        // Adds trim, take the defaults and go first (textless ones add on every call).
        state->saveProject();
        state->flushAreaWrites();
        forgetFile();
        // Padded text is trimmed to "First" by families that take text; textless families ignore
        // it.
        family.add(*state, "  First \n");
        ASSERT_EQ(list().size(), 1u);
        EXPECT_EQ(withoutID(list()[0]), family.fresh);
        // A record without a theme must omit the key rather than write null.
        EXPECT_FALSE(list()[0].contains("themeID")) << "no theme, and no null either";
        EXPECT_FALSE(list()[0].contains("qualThemeID"));
        EXPECT_TRUE(state->isDirty());
        expectFileHoldsWorkingCopy();
        const UUID older = family.idAt(state->integrationWorkspaceStorage(), 0);
        family.add(*state, "Second");
        ASSERT_EQ(list().size(), 2u);
        // The second add goes first and pushes the older record to index 1.
        EXPECT_NE(family.idAt(state->integrationWorkspaceStorage(), 0), older);
        EXPECT_EQ(family.idAt(state->integrationWorkspaceStorage(), 1), older);

        // Update replaces the record in place, texts as passed.
        family.saveEdited(*state, 1, "  Edited\n");
        ASSERT_EQ(list().size(), 2u);
        EXPECT_EQ(family.idAt(state->integrationWorkspaceStorage(), 1), older);
        // Searches the dump for the JSON-escaped form of the edited text, so a trimmed value would
        // not match.
        EXPECT_NE(list()[1].dump().find("\"  Edited\\n\""), std::string::npos) << list()[1].dump();
        expectFileHoldsWorkingCopy();

        expectUnchangedButFlaggedAndWritten([&] { family.saveStranger(*state, 0); });
        expectUnchangedButFlaggedAndWritten([&] { family.remove(*state, UUID::random()); });

        // Delete removes every match; saving the deleted record later does not bring it back.
        const UUID newer = family.idAt(state->integrationWorkspaceStorage(), 0);
        const std::function<void()> saveNewerLater = family.keep(*state, 0);
        // The list becomes newer, older, newer, so the delete must remove two matches.
        family.arrange(*state, {0, 1, 0});
        family.remove(*state, newer);
        ASSERT_EQ(list().size(), 1u);
        EXPECT_EQ(family.idAt(state->integrationWorkspaceStorage(), 0), older);
        state->saveProject();
        state->flushAreaWrites();
        forgetFile();
        // Saving the deleted record's stale copy finds no match. The list keeps only "older", but
        // the flag is set and the file rewritten.
        saveNewerLater();
        ASSERT_EQ(list().size(), 1u);
        EXPECT_EQ(family.idAt(state->integrationWorkspaceStorage(), 0), older);
        EXPECT_TRUE(state->isDirty());
        expectFileHoldsWorkingCopy();
        // Two copies of "older", both removed by one delete, leaving the list empty.
        family.arrange(*state, {0, 0});
        family.remove(*state, older);
        EXPECT_TRUE(list().empty());
        expectFileHoldsWorkingCopy();
    }
}

// Builds a UUID whose last group is n zero-padded to 12 digits; n = 91 gives
// "00000000-0000-4000-8000-000000000091". It is meant for non-negative n of at most 12 digits.
UUID fixedID(int n) {
    return *UUID::fromText("00000000-0000-4000-8000-" + std::string(12 - std::to_string(n).size(), '0') + std::to_string(n));
}

// Python's reading of the step records of the file written below, frozen. Made with
//   /usr/bin/python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); keys=["contextualLensReviews",
//     "evidenceStrength","mergeCompareRows","metaInferences","qualSamplingPlan","qualToQuantMeasures",
//     "quantResultsToExplain","quantToQualLinks"]; print(json.dumps({k: d[k] for k in keys}, sort_keys=True))' FILE
constexpr const char* kPythonStepRecords =
    R"py({"contextualLensReviews": [{"consequences": "", "context": "<b>site</b>", "id": "00000000-0000-4000-8000-000000000005", "voice": ""}], )py"
    R"py("evidenceStrength": {"integrationStrength": " integration ", "limitations": "Limits\n", "overallRating": 9, "qualStrength": "", "quantStrength": "Quant \u00e9"}, )py"
    R"py("mergeCompareRows": [{"comparison": "TENSION", "id": "00000000-0000-4000-8000-000000000004", "qualSummary": "", "quantSummary": "", "themeID": "00000000-0000-4000-8000-000000000091"}], )py"
    R"py("metaInferences": [{"id": "00000000-0000-4000-8000-000000000006", "inference": "", "supportingEvidence": "", "title": "Mixed"}], )py"
    R"py("qualSamplingPlan": {"linkedResultIDs": ["00000000-0000-4000-8000-000000000099", "00000000-0000-4000-8000-000000000001", "00000000-0000-4000-8000-000000000099"], )py"
    R"py("rationale": "  why\n", "strategy": "Snowball", "targetCases": ""}, )py"
    R"py("qualToQuantMeasures": [{"id": "00000000-0000-4000-8000-000000000003", "items": "Item 1\n\nItem 2  ", "operationalDefinition": "", "proposedVariable": ""}], )py"
    R"py("quantResultsToExplain": [{"findingSummary": "", "id": "00000000-0000-4000-8000-000000000001", "priority": "urgent", "selectedForFollowUp": false, "title": "Gap on \"engagement\"", "variableName": ""}], )py"
    R"py("quantToQualLinks": [{"explanation": "Peers \u2192 support", "id": "00000000-0000-4000-8000-000000000002", "qualThemeID": "00000000-0000-4000-8000-000000000090", "quantLabel": "r = .41"}]})py";

// Single records such as the sampling plan and the evidence review are stored whole, as passed.
// The step records written here must read back in Python exactly as the frozen JSON.
TEST_F(IntegrationOperationsTest, SingleRecordsAreStoredWholeAndTheFileReadsBackInPython) {
    OrraIntegrationWorkspace workspace = state->integrationWorkspaceStorage();
    workspace.quantResultsToExplain = {
        OrraQuantResultToExplain{fixedID(1), "Gap on \"engagement\"", "", "", "urgent", false}};
    // The link carries theme id 90, which appears as "qualThemeID" in the frozen JSON.
    workspace.quantToQualLinks = {OrraStrandLink{fixedID(2), "r = .41", fixedID(90), "Peers \u2192 support"}};
    // No theme, so the frozen JSON's measure has no theme key at all.
    workspace.qualToQuantMeasures = {OrraThemeToMeasure{fixedID(3), std::nullopt, "", "", "Item 1\n\nItem 2  "}};
    // "TENSION" is stored as given, and the frozen JSON keeps it in capitals.
    workspace.mergeCompareRows = {OrraMergeCompareRow{fixedID(4), fixedID(91), "", "", "TENSION"}};
    workspace.contextualLensReviews = {OrraContextualLensReview{fixedID(5), std::nullopt, "<b>site</b>", "", ""}};
    workspace.metaInferences = {OrraMetaInference{fixedID(6), "Mixed", "", ""}};
    state->setIntegrationWorkspaceStorage(workspace);
    state->saveProject();
    state->flushAreaWrites();

    // The plan keeps an unknown strategy, a stale id and a repeat; the rating is not clamped.
    const OrraQualSamplingPlan plan{"Snowball", "  why\n", "", {fixedID(99), fixedID(1), fixedID(99)}};
    forgetFile();
    state->updateQualSamplingPlan(plan);
    EXPECT_EQ(state->integrationWorkspaceStorage().qualSamplingPlan, plan);
    EXPECT_TRUE(state->isDirty());
    expectFileHoldsWorkingCopy();

    // Ratings 9, -3 and 2^40 (1099511627776) must each be stored unchanged, with the flag set and
    // the file rewritten each time.
    for (const std::int64_t rating : {std::int64_t{9}, std::int64_t{-3}, std::int64_t{1} << 40}) {
        const OrraEvidenceStrengthReview review{rating, "Quant \u00e9", "", " integration ", "Limits\n"};
        state->saveProject();
        state->flushAreaWrites();
        forgetFile();
        state->updateEvidenceStrength(review);
        EXPECT_EQ(state->integrationWorkspaceStorage().evidenceStrength, review);
        EXPECT_TRUE(state->isDirty());
        expectFileHoldsWorkingCopy();
    }
    // Ends on rating 9, the value the frozen Python reading expects.
    state->updateEvidenceStrength({9, "Quant \u00e9", "", " integration ", "Limits\n"});
    state->flushAreaWrites();

    // Reads the raw file after the flush, so the comparison covers what is actually on disk.
    const nlohmann::json written = nlohmann::json::parse(vantrel::Files::readAll(integrationFile()));
    nlohmann::json steps;
    // Copies only the eight step-record keys, leaving out displays, notes, rigor items and
    // timestamps.
    for (const char* key : {"contextualLensReviews", "evidenceStrength", "mergeCompareRows", "metaInferences",
                            "qualSamplingPlan", "qualToQuantMeasures", "quantResultsToExplain", "quantToQualLinks"})
        steps[key] = written.at(key);
    EXPECT_EQ(steps, nlohmann::json::parse(kPythonStepRecords));
}

} // namespace
}  // namespace integration_operations_tests
