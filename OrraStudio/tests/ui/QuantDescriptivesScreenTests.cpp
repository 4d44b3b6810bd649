// The descriptives screen: tiles and interval against R/psych, grouped rows in
// alphabetical order without missing-value labels, the picker bindings and the
// settings file, the table of all variables capped at 80 rows, and the way to
// the roles when nothing is included.

#include "QuantScreenTestSupport.hpp"

#include "OrraStudio/app/quant/OrraQuantDescriptivesScreen.hpp"

#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/WorkerThread.hpp"
#include "testing/Waiting.hpp"

#include <QCoreApplication>

namespace orra::apptest {
namespace quant_descriptives_screen_tests {

namespace {

class QuantDescriptivesScreenTest : public QuantScreenTest {
protected:
    void openDescriptivesFixture() {
        openWithFile(quantFixture("descriptives.csv"));
        setRoles({{"id", OrraVariableStrand::identifier},
                  {"score", OrraVariableStrand::quantOutcome},
                  {"team", OrraVariableStrand::demographic},
                  {"note", OrraVariableStrand::qualText}});
    }
};

TEST_F(QuantDescriptivesScreenTest, TilesIntervalAndGroupsEqualRAndPsych) {
    openDescriptivesFixture();
    OrraQuantDescriptivesScreen screen(state);
    // First visit: the first variable, no grouping.
    EXPECT_EQ(screen.variablePicker()->currentText(), QStringLiteral("score"));
    EXPECT_EQ(screen.groupPicker()->currentText(), QStringLiteral("None"));
    EXPECT_FALSE(screen.groupedCard()->isVisibleTo(&screen));

    // data/quant/quant-reference.R: mean, median, sd, min, max, psych::skew(type = 2), t.test()$conf.int.
    const std::vector<std::array<QString, 3>> tiles = {
        {QStringLiteral("Valid n"), QStringLiteral("13"), QStringLiteral("Non-missing")},
        {QStringLiteral("Mean"), number(12.7692307692308, 2), QStringLiteral("score")},
        {QStringLiteral("Median"), number(12.5, 2), QStringLiteral("Middle value")},
        {QStringLiteral("SD"), number(3.57575973637879, 2), QStringLiteral("Sample SD")},
        {QStringLiteral("Min"), number(7.5, 2), QStringLiteral("Observed low")},
        {QStringLiteral("Max"), number(19, 2), QStringLiteral("Observed high")},
        {QStringLiteral("Missing"), QStringLiteral("2"), QStringLiteral("Blank cells")},
        {QStringLiteral("Skewness"), number(0.187152754313465, 2), QStringLiteral("Shape check")},
    };
    EXPECT_EQ(screen.tiles()->texts(), tiles);
    EXPECT_EQ(screen.tiles()->texts()[1][1], QStringLiteral("12.77"));
    EXPECT_EQ(screen.intervalText(), number(10.6084207864558, 2) + QStringLiteral(" to ") + number(14.9300407520057, 2));

    // Grouping by team: "  a  " joins "a"; blank, "NA" and "n/a" rows form no group; "A" and "a"
    // stay apart, "a" first as the data first shows it; the order is alphabetical, case aside,
    // as everywhere groups are listed: 10 before 2, "a" and "A" before "B".
    // psych::describeBy(score, trimws(team)) gives the same figures per kept group.
    choose(screen.groupPicker(), QStringLiteral("team"));
    EXPECT_TRUE(state.isDirty());
    EXPECT_EQ(settingsFile().value("selectedDescriptiveGroupName", ""), "team");
    ASSERT_TRUE(screen.groupedCard()->isVisibleTo(&screen));
    EXPECT_EQ(screen.groupedCard()->titleLabel()->text(), QStringLiteral("By team"));
    const std::vector<QStringList> grouped = {
        {QStringLiteral("10"), QStringLiteral("n=2"), "M=" + number(14.75, 2), "SD=" + number(3.18198051533946, 2)},
        {QStringLiteral("2"), QStringLiteral("n=2"), "M=" + number(15.375, 2), "SD=" + number(1.94454364826301, 2)},
        {QStringLiteral("a"), QStringLiteral("n=2"), "M=" + number(12.375, 2), "SD=" + number(4.41941738241592, 2)},
        {QStringLiteral("A"), QStringLiteral("n=1"), "M=" + number(12, 2), QStringLiteral("SD=\u2014")},
        {QStringLiteral("B"), QStringLiteral("n=2"), "M=" + number(10.75, 2), "SD=" + number(0.353553390593274, 2)},
        {QStringLiteral("Z"), QStringLiteral("n=1"), "M=" + number(19, 2), QStringLiteral("SD=\u2014")},
        // Rows 9, 10 and 14 (13, 8, 7.5): sd(c(13, 8, 7.5)) = 3.04138126514911.
        {QStringLiteral("Without a team value"), QStringLiteral("n=3"), "M=" + number(9.5, 2),
         "SD=" + number(3.04138126514911, 2)},
    };
    EXPECT_EQ(rowsOf(screen.groupedRows()), grouped);
    screenshots(screen, screen.page(), QStringLiteral("quant-descriptives"), {1100, 1100});

    // "None" removes the card and stores no grouping; a new visit does not pick one.
    choose(screen.groupPicker(), QStringLiteral("None"));
    EXPECT_FALSE(screen.groupedCard()->isVisibleTo(&screen));
    EXPECT_FALSE(settingsFile().contains("selectedDescriptiveGroupName"));
    OrraQuantDescriptivesScreen revisit(state);
    EXPECT_EQ(revisit.groupPicker()->currentText(), QStringLiteral("None"));
    EXPECT_FALSE(state.quantSettingsStorage().selectedDescriptiveGroupName.has_value());
}

TEST_F(QuantDescriptivesScreenTest, TheEmptyGroupAndTheRowsWithoutAGroupAreNamedOnTheCardAndInTheReport) {
    // Leer holds no score and two rows have no group (7 and 8: sd 0.7071068).
    openWithCSV("grp,score\nA,1\nA,2\nA,3\nB,4\nB,5\nB,6\nLeer,\nLeer,\n,7\nNA,8\n");
    setRoles({{"grp", OrraVariableStrand::demographic}, {"score", OrraVariableStrand::quantOutcome}});
    OrraQuantDescriptivesScreen screen(state);
    choose(screen.groupPicker(), QStringLiteral("grp"));
    const QString none = QStringLiteral("\u2014");
    const std::vector<QStringList> grouped = {
        {QStringLiteral("A"), QStringLiteral("n=3"), "M=" + number(2, 2), "SD=" + number(1, 2)},
        {QStringLiteral("B"), QStringLiteral("n=3"), "M=" + number(5, 2), "SD=" + number(1, 2)},
        {QStringLiteral("Leer"), QStringLiteral("n=0"), "M=" + none, "SD=" + none},
        {QStringLiteral("Without a grp value"), QStringLiteral("n=2"), "M=" + number(7.5, 2),
         "SD=" + number(0.707106781186548, 2)},
    };
    EXPECT_EQ(rowsOf(screen.groupedRows()), grouped);

    const std::vector<std::string> lines = state.reportComposerInput().quantSnapshot.descriptiveLines;
    EXPECT_EQ(lines, (std::vector<std::string>{"score: M = 4.50, SD = 2.45, n = 8.",
                                               "  grp = A: M = 2.00, SD = 1.00, n = 3.",
                                               "  grp = B: M = 5.00, SD = 1.00, n = 3.",
                                               "  grp = Leer: M = \u2014, SD = \u2014, n = 0.",
                                               "  Without a grp value: M = 7.50, SD = 0.71, n = 2."}));
}

TEST_F(QuantDescriptivesScreenTest, TheTableShowsEightyOfAHundredVariables) {
    std::string csv;
    for (int c = 1; c <= 100; ++c) csv += (c > 1 ? "," : "") + std::string(c < 10 ? "v00" : c < 100 ? "v0" : "v") + std::to_string(c);
    csv += "\n";
    for (int r = 0; r < 4; ++r) {
        for (int c = 1; c <= 100; ++c) csv += (c > 1 ? "," : "") + std::to_string(c + r);
        csv += "\n";
    }
    openWithCSV(csv);
    state.applyStrandToNumericVariables(OrraVariableStrand::quantItem);
    OrraQuantDescriptivesScreen screen(state);
    EXPECT_EQ(screen.tableCard()->tagChip()->text(), QStringLiteral("100 fields"));
    const auto rows = rowsOf(screen.tableRows());
    ASSERT_EQ(rows.size(), 80u);
    // v001 holds 1, 2, 3, 4: mean 2.5, sample SD 1.290994.
    EXPECT_EQ(rows.front(), (QStringList{QStringLiteral("v001"), QStringLiteral("n 4"), QStringLiteral("M 2.50"),
                                         QStringLiteral("SD 1.29")}));
    EXPECT_EQ(rows.back()[0], QStringLiteral("v080"));
    // The table is as tall as its rows: the page scrolls, not the table.
    EXPECT_EQ(screen.tableRows()->height(), 80 * 28);
}

TEST_F(QuantDescriptivesScreenTest, SingleValueAndNoIncludedVariables) {
    openWithCSV("name,x\nAnn,5\nBo,\nCy,NA\n");
    setRoles({{"x", OrraVariableStrand::quantOutcome}});
    OrraQuantDescriptivesScreen screen(state);
    const auto tiles = screen.tiles()->texts();
    EXPECT_EQ(tiles[0][1], QStringLiteral("1"));
    EXPECT_EQ(tiles[1][1], QStringLiteral("5.00"));
    EXPECT_EQ(tiles[3][1], QStringLiteral("\u2014")); // no SD of one value
    EXPECT_EQ(tiles[7][1], QStringLiteral("\u2014"));
    EXPECT_EQ(screen.intervalText(), QStringLiteral("Not enough valid values for a confidence interval."));
    EXPECT_EQ(rowsOf(screen.tableRows()),
              (std::vector<QStringList>{{QStringLiteral("x"), QStringLiteral("n 1"), QStringLiteral("M 5.00"),
                                         QStringLiteral("SD \u2014")}}));

    // Once x is excluded nothing is included: the way to the roles, no results, the table's message.
    setRoles({{"x", OrraVariableStrand::exclude}});
    EXPECT_TRUE(showsLabel(&screen, QStringLiteral("No quant variables for descriptives")));
    EXPECT_TRUE(showsLabel(&screen, QStringLiteral("No variables included yet.")));
    EXPECT_FALSE(screen.tiles()->isVisibleTo(&screen));
    EXPECT_EQ(screen.tableCard()->tagChip()->text(), QStringLiteral("0 fields"));
    screenshots(screen, screen.page(), QStringLiteral("quant-descriptives-empty"), {1000, 600});
    const auto step = state.activePipelineStepID();
    auto* open = visibleButton(&screen, QStringLiteral("Open Variable Roles"));
    ASSERT_NE(open, nullptr);
    open->click();
    EXPECT_EQ(state.selection(), OrraStudioScreen::variableRoles);
    EXPECT_EQ(state.activePipelineStepID(), step);
}

// A large dataset is summarised on a worker: the busy line shows, then the
// tiles and the table fill in; a change of roles shows its answer at once.
TEST_F(QuantDescriptivesScreenTest, ALargeDatasetIsSummarisedOnAWorker) {
    openLargeDataset();
    OrraQuantDescriptivesScreen screen(state);
    EXPECT_TRUE(screen.busyIndicator()->isVisibleTo(&screen));
    EXPECT_FALSE(screen.tiles()->isVisibleTo(&screen));
    EXPECT_TRUE(rowsOf(screen.tableRows()).empty());
    ASSERT_TRUE(orra::testing::waitUntil([&] { return !state.isDescriptivesRunning(); }));
    QCoreApplication::processEvents();
    screenshots(screen, screen.page(), QStringLiteral("quant-descriptives-large"), {1000, 900});
    EXPECT_FALSE(screen.busyIndicator()->isVisibleTo(&screen));
    ASSERT_TRUE(screen.tiles()->isVisibleTo(&screen));
    EXPECT_EQ(screen.tiles()->texts()[0][1], QStringLiteral("20000"));
    EXPECT_EQ(rowsOf(screen.tableRows()).size(), 3u);
    EXPECT_EQ(rowsOf(screen.tableRows())[2][0], QStringLiteral("m3"));

    setRoles({{"m2", OrraVariableStrand::exclude}});
    EXPECT_FALSE(screen.busyIndicator()->isVisibleTo(&screen));
    EXPECT_EQ(rowsOf(screen.tableRows()).size(), 2u);
}

// Infinite values are in no figure and no n, and the card names them: the
// valid-n tile under its count, each row beside its n (R on the finite
// values: mean(c(2, 3, 4, 6, 8)) = 4.6; a: 2.5, sd 0.707; b: 6, sd 2).
TEST_F(QuantDescriptivesScreenTest, InfiniteValuesAreCountedOutAndNamed) {
    const auto csv = root() / "infinite.csv";
    vantrel::Files::writeAtomically(csv, "id,score,team\n1,2,a\n2,3,a\n3,1e400,a\n4,4,b\n5,6,b\n6,8,b\n"
                                         "7,-1e400,b\n8,1e400,b\n");
    openWithFile(csv);
    setRoles({{"id", OrraVariableStrand::identifier},
              {"score", OrraVariableStrand::quantOutcome},
              {"team", OrraVariableStrand::demographic}});
    OrraQuantDescriptivesScreen screen(state);
    choose(screen.variablePicker(), QStringLiteral("score"));
    choose(screen.groupPicker(), QStringLiteral("team"));
    const auto tiles = screen.tiles()->texts();
    EXPECT_EQ(tiles[0][1], QStringLiteral("5"));
    EXPECT_EQ(tiles[0][2], QStringLiteral("3 infinite values were left out."));
    EXPECT_EQ(tiles[1][1], number(4.6, 2));
    EXPECT_EQ(tiles[5][1], number(8, 2));
    const std::vector<QStringList> grouped = {
        {QStringLiteral("a"), QStringLiteral("n=2 (+1 infinite, left out)"), "M=" + number(2.5, 2),
         "SD=" + number(0.707106781186548, 2)},
        {QStringLiteral("b"), QStringLiteral("n=3 (+2 infinite, left out)"), "M=" + number(6, 2), "SD=" + number(2, 2)},
    };
    EXPECT_EQ(rowsOf(screen.groupedRows()), grouped);
}

} // namespace
}  // namespace quant_descriptives_screen_tests
} // namespace orra::apptest
