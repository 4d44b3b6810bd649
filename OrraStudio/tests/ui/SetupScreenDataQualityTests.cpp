// The Data Quality screen: tiles and the per-variable list against a pandas
// reference, the texts without numeric variables or without data, and a long
// list that can be scrolled to its end.

#include "SetupScreenTestSupport.hpp"

#include "OrraStudio/app/setup/OrraDataQualityScreen.hpp"

#include "VantrelCore/support/Files.hpp"
#include "testing/TestData.hpp"
#include "testing/Waiting.hpp"

#include <QElapsedTimer>
#include <QTest>
#include <QScrollBar>

#include <cstdio>

namespace orra::apptest {
namespace setup_screen_data_quality_tests {

namespace {

using Rows = std::vector<std::array<QString, 3>>;
using VariableRows = std::vector<std::array<QString, 4>>;

class DataQualityScreenTest : public SetupScreenTest {};

TEST_F(DataQualityScreenTest, TilesAndListEqualThePandasReference) {
    openWithFile(setupFixture("quality.csv"));
    // id is a case identifier, group and comment are not numeric: four variables remain.
    ASSERT_EQ(variable("id")->assignedType, vantrel::VariableKind::administrative);
    OrraDataQualityScreen screen(state);
    // data/setup/quality-reference.py (pandas read_csv(dtype=str, keep_default_na=False);
    // missing = one of the 17 markers after strip().lower(); not a number = no marker and
    // pd.to_numeric unreadable; complete = neither in any of the four).
    const Rows tiles = {
        {QStringLiteral("5"), QStringLiteral("Complete cases"), QStringLiteral("41.7%")},
        {QStringLiteral("16.7%"), QStringLiteral("Missing cells"), QStringLiteral("8 cells (+1 not a number, left out)")},
        {QStringLiteral("6"), QStringLiteral("Patterns"), QStringLiteral("distinct")},
        {QStringLiteral("12"), QStringLiteral("Rows"), QStringLiteral("4 variables")},
    };
    EXPECT_EQ(screen.tileTexts(), tiles);
    // rating has no missing cell, so it is not listed; dataset order, no sorting. mixed's "abc"
    // is no number and not missing either: named beside its missing count.
    const VariableRows list = {
        {QStringLiteral("age"), QStringLiteral("3"), QStringLiteral("25.0%"), QString()},
        {QStringLiteral("score"), QStringLiteral("4"), QStringLiteral("33.3%"), QString()},
        {QStringLiteral("mixed"), QStringLiteral("1"), QStringLiteral("8.3%"),
         QStringLiteral("1 value is not a number (\"abc\") and was left out.")},
    };
    EXPECT_EQ(screen.perVariableRows(), list);
    EXPECT_TRUE(showsLabel(&screen, QStringLiteral("Per-variable missingness")));
    screenshots(screen, screen.page(), QStringLiteral("dataquality"));

    // A role change updates the screen at once: an excluded variable leaves the diagnosis.
    state.setStrand(OrraVariableStrand::exclude, variable("score")->id);
    EXPECT_EQ(screen.tileTexts()[3][2], QStringLiteral("3 variables"));
    EXPECT_EQ(screen.perVariableRows().size(), 2u);
}

// A number among the answers of a text response makes no number column: the
// example survey with one comment changed to "10" has the tiles of the file as
// it is. R: the survey read with colClasses = "character", one comment set to
// "10", complete.cases over age, Q1-Q5, total_score and sleep_hours read with
// as.numeric: 40 rows, 36 complete, 4 missing cells.
TEST_F(DataQualityScreenTest, ANumberAmongTextAnswersLeavesTheTilesAsTheyWere) {
    std::string survey = vantrel::Files::readAll(orra::testing::sourceRoot() / "examples" / "wellbeing-survey.csv");
    const std::string answer = "\"More time for questions, please.\"";
    ASSERT_NE(survey.find(answer), std::string::npos);
    survey.replace(survey.find(answer), answer.size(), "10");
    openWithCSV(survey);
    ASSERT_EQ(variable("comments")->assignedType, vantrel::VariableKind::textResponse);
    ASSERT_TRUE(variable("comments")->numericSummary);
    OrraDataQualityScreen screen(state);
    const Rows tiles = screen.tileTexts();
    ASSERT_EQ(tiles.size(), 4u);
    EXPECT_EQ(tiles[0][0], QStringLiteral("36"));
    EXPECT_EQ(tiles[0][2], QStringLiteral("90.0%"));
    EXPECT_EQ(tiles[1][2], QStringLiteral("4 cells"));
    EXPECT_EQ(tiles[3][0], QStringLiteral("40"));
    EXPECT_EQ(tiles[3][2], QStringLiteral("8 variables"));
    for (const auto& row : screen.perVariableRows()) EXPECT_NE(row[0], QStringLiteral("comments"));
}

TEST_F(DataQualityScreenTest, CompleteDataShowsFullTilesAndNoList) {
    openWithCSV("a,b\n1,2\n3,4\n5,6\n");
    OrraDataQualityScreen screen(state);
    const Rows tiles = {
        {QStringLiteral("3"), QStringLiteral("Complete cases"), QStringLiteral("100.0%")},
        {QStringLiteral("0.0%"), QStringLiteral("Missing cells"), QStringLiteral("0 cells")},
        {QStringLiteral("1"), QStringLiteral("Patterns"), QStringLiteral("distinct")},
        {QStringLiteral("3"), QStringLiteral("Rows"), QStringLiteral("2 variables")},
    };
    EXPECT_EQ(screen.tileTexts(), tiles);
    EXPECT_TRUE(screen.perVariableRows().empty());
    EXPECT_FALSE(showsLabel(&screen, QStringLiteral("Per-variable missingness")));
}

// ±∞ cells, as R writes them (Inf, -Inf) and as pandas does (inf, -inf), are
// counted apart from the missing ones and keep their rows out of the complete
// cases, as every analysis leaves them out.
TEST_F(DataQualityScreenTest, InfiniteCellsAreCountedApartAndNoRowHoldingOneIsComplete) {
    // data/setup/make-infinite.R, on the values is.finite keeps:
    // sum(complete.cases(finite)) 26 (86.7%); sum(is.na(m)) 2 (2.2%);
    // sum(is.infinite(m)) 3; complete.cases(m) less complete.cases(finite) 2;
    // nrow(unique(is.na(m))) 3; colSums(is.na(m)) x 1, y 1, z 0.
    const Rows tiles = {
        {QStringLiteral("26"), QStringLiteral("Complete cases"),
         QStringLiteral("86.7% (+2 with infinite values, left out)")},
        {QStringLiteral("2.2%"), QStringLiteral("Missing cells"), QStringLiteral("2 cells (+3 infinite, left out)")},
        {QStringLiteral("3"), QStringLiteral("Patterns"), QStringLiteral("distinct")},
        {QStringLiteral("30"), QStringLiteral("Rows"), QStringLiteral("3 variables")},
    };
    const VariableRows list = {
        {QStringLiteral("x"), QStringLiteral("1"), QStringLiteral("3.3%"), QString()},
        {QStringLiteral("y"), QStringLiteral("1"), QStringLiteral("3.3%"), QString()},
    };
    state.openProject(makePackage("Study"));
    for (const char* file : {"infinite-r.csv", "infinite-pandas.csv"}) {
        SCOPED_TRACE(file);
        state.importData(setupFixture(file));
        ASSERT_FALSE(state.importError().has_value()) << *state.importError();
        OrraDataQualityScreen screen(state);
        EXPECT_EQ(screen.tileTexts(), tiles);
        EXPECT_EQ(screen.perVariableRows(), list);
        // Nothing on the screen says they are imputed: no road does that.
        for (auto* label : screen.findChildren<QLabel*>())
            EXPECT_FALSE(label->text().contains(QStringLiteral("imput"))) << label->text().toStdString();
        screenshots(screen, screen.page(), QStringLiteral("dataquality-infinite"));
    }
}

TEST_F(DataQualityScreenTest, WithoutNumericVariablesOrWithoutDataOnlyTheMessageShows) {
    OrraDataQualityScreen screen(state);
    EXPECT_TRUE(showsLabel(&screen, QStringLiteral("No data")));
    EXPECT_NE(visibleButton(&screen, QStringLiteral("Import data\u2026")), nullptr);
    EXPECT_FALSE(showsLabel(&screen, QStringLiteral("Missing-data diagnostics")));
    screenshots(screen, screen.page(), QStringLiteral("dataquality-no-dataset"), {1000, 500});

    openWithCSV("name,comment\nAnn,Fine\nBo,Good\n");
    EXPECT_FALSE(showsLabel(&screen, QStringLiteral("No data")));
    EXPECT_TRUE(showsLabel(&screen, QStringLiteral("Missing-data diagnostics")));
    EXPECT_TRUE(showsLabel(&screen, QStringLiteral("No numeric quant variables assigned yet. Set variable roles first.")));
    EXPECT_TRUE(screen.tileTexts().empty());
    screenshots(screen, screen.page(), QStringLiteral("dataquality-no-numeric"), {1000, 500});
}

TEST_F(DataQualityScreenTest, ALongListScrollsToItsLastRow) {
    // 120 numeric variables, each missing one cell.
    std::string csv;
    for (int c = 0; c < 120; ++c) csv += (c ? ",item_" : "item_") + std::to_string(c);
    csv += '\n';
    for (int r = 0; r < 240; ++r) {
        for (int c = 0; c < 120; ++c) {
            if (c) csv += ',';
            csv += (r == c * 2) ? std::string("NA") : std::to_string((r + c) % 9);
        }
        csv += '\n';
    }
    openWithCSV(csv);
    OrraDataQualityScreen screen(state);
    uitest::settle(screen, {1000, 700});
    ASSERT_EQ(screen.perVariableRows().size(), 120u);
    auto* scroll = screen.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    auto* list = screen.findChild<QWidget*>(QStringLiteral("missingnessList"));
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    QApplication::processEvents();
    // The list's last row lies inside the viewport once scrolled to the end.
    const QPoint bottom = list->mapTo(scroll->viewport(), QPoint(0, list->height() - 1));
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    EXPECT_LT(bottom.y(), scroll->viewport()->height());
    EXPECT_GE(bottom.y(), 0);
}

TEST_F(DataQualityScreenTest, ImportNotesSayWhatTheReaderChangedAndWhichEncodingItRead) {
    const auto package = makePackage("Study");
    state.openProject(package);
    OrraDataQualityScreen screen(state);
    uitest::settle(screen, {1100, 900});
    EXPECT_TRUE(screen.importNoteLines().empty());

    // The no-data card's button: an SPSS file written by haven with declared
    // user-missing values (VantrelCore/tests/data/spss/make-fixtures.R).
    dialogs->openAnswers.push_back(orra::testing::engineTestData() / "spss" / "haven-byte.sav");
    QAbstractButton* importButton = visibleButton(&screen, QStringLiteral("Import data\u2026"));
    ASSERT_NE(importButton, nullptr);
    QTest::mouseClick(importButton, Qt::LeftButton);
    ASSERT_TRUE(orra::testing::waitUntil([&] { return !state.isImporting(); }));
    ASSERT_FALSE(state.importError().has_value()) << *state.importError();
    EXPECT_TRUE(showsLabel(&screen, QStringLiteral("Import notes")));
    EXPECT_TRUE(showsLabel(&screen, QStringLiteral("Variable answer: 1 declared user-missing value was set to the empty cell.")));
    EXPECT_TRUE(showsLabel(&screen, QStringLiteral("Variable rating: 2 declared user-missing values were set to the empty cell.")));
    screenshots(screen, screen.page(), QStringLiteral("dataquality-import-notes"));

    // A UTF-8 survey with one 0xFF byte (make-one-invalid-byte.py; Python's
    // decoder and pandas stop at byte 417, line 20) is still read, as Windows-1252.
    const QString encodingNote = QStringLiteral(
        "The file is not valid UTF-8 (the first invalid byte is at byte offset 417, line 20), so it was read as "
        "Windows-1252. If letters with accents look wrong, save the file as UTF-8 and import it again.");
    dialogs->openAnswers.push_back(setupFixture("one-invalid-byte.csv"));
    state.importData();
    ASSERT_TRUE(orra::testing::waitUntil([&] { return !state.isImporting(); }));
    ASSERT_FALSE(state.importError().has_value()) << *state.importError();
    EXPECT_EQ(screen.importNoteLines(), QStringList{encodingNote});
    EXPECT_TRUE(showsLabel(&screen, encodingNote));
    EXPECT_EQ(state.dataset().rowCount(), 30u);

    // The notes are stored with the dataset: a reopened project shows them.
    state.flushAreaWrites();
    OrraStudioState reopened{
        OrraStudioState::Services{.settings = settings(), .dialogs = dialogs, .now = fixedNow, .alerts = alerts}};
    // Another window while the first still has the project: opened read-only.
    alerts->choiceAnswers = {ChoiceAnswer::second};
    reopened.openProject(package);
    OrraDataQualityScreen again(reopened);
    EXPECT_EQ(again.importNoteLines(), QStringList{encodingNote});
}

// Value labels left out of an SPSS file written by haven::write_sav(iris)
// (VantrelCore/tests/data/spss/make-iris.R) are named on the Import notes card.
TEST_F(DataQualityScreenTest, LeftOutValueLabelsAreNamedOnTheImportNotesCard) {
    openWithFile(orra::testing::engineTestData() / "spss" / "iris.sav");
    OrraDataQualityScreen screen(state);
    uitest::settle(screen, {1100, 900});
    const QString note = QStringLiteral("Species: value labels were not imported; the codes 1\u20133 are kept.");
    EXPECT_TRUE(screen.importNoteLines().contains(note)) << screen.importNoteLines().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(showsLabel(&screen, note));
    screenshots(screen, screen.page(), QStringLiteral("dataquality-value-labels"));
}

TEST_F(DataQualityScreenTest, ALongListOfImportNotesShowsItsStartAndCountsTheRest) {
    // 30 rows one field short: one note each.
    std::string csv = "a,b,c\n";
    for (int r = 0; r < 30; ++r) csv += std::to_string(r) + ",1\n";
    openWithCSV(csv);
    OrraDataQualityScreen screen(state);
    const QStringList lines = screen.importNoteLines();
    ASSERT_EQ(lines.size(), 21);
    EXPECT_EQ(lines.front(), QStringLiteral("Row 2 has 1 fewer field(s) than the header; missing cells were padded as blank."));
    EXPECT_EQ(lines.back(), QStringLiteral("\u2026and 10 more."));
}

// A measurement, run on request (--gtest_also_run_disabled_tests): how long the
// screen of a 200,000 x 40 dataset takes to appear. The figure is logged only.
TEST_F(DataQualityScreenTest, DISABLED_MeasureLargeDatasetAppears) {
    std::string csv;
    for (int c = 0; c < 40; ++c) csv += (c ? ",q" : "q") + std::to_string(c);
    csv += '\n';
    csv.reserve(200'000 * 40 * 3);
    for (int r = 0; r < 200'000; ++r) {
        for (int c = 0; c < 40; ++c) {
            if (c) csv += ',';
            const int v = (r * 31 + c * 17) % 101;
            csv += v == 0 ? std::string("NA") : std::to_string(v % 7 + 1);
        }
        csv += '\n';
    }
    openWithCSV(csv);
    QElapsedTimer timer;
    timer.start();
    const auto summary = state.missingSummary();
    const auto summaryOnly = timer.elapsed();
    EXPECT_EQ(summary->nVariables, 40);
    timer.restart();
    OrraDataQualityScreen screen(state);
    uitest::settle(screen, {1100, 900});
    screen.repaint();
    const auto elapsed = timer.elapsed();
    std::printf("[ measure  ] Data Quality screen of 200000 x 40 appears: %lld ms (the state's missing-data summary "
                "alone: %lld ms)\n",
                static_cast<long long>(elapsed), static_cast<long long>(summaryOnly));
    EXPECT_EQ(screen.tileTexts().at(3)[0], QStringLiteral("200000"));
}

} // namespace
}  // namespace setup_screen_data_quality_tests
} // namespace orra::apptest
