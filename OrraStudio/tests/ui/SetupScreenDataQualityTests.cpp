// The Data Quality screen: tiles and the per-variable list against a pandas
// reference, the texts without numeric variables or without data, and a long
// list that can be scrolled to its end.

#include "SetupScreenTestSupport.hpp"

#include "OrraStudio/app/setup/OrraDataQualityScreen.hpp"

#include "VantrelCore/import/RowNames.hpp"
#include "VantrelCore/support/Files.hpp"
#include "testing/TestData.hpp"
#include "testing/Waiting.hpp"

#include <QElapsedTimer>
#include <QTest>
#include <QScrollBar>

#include <algorithm>
#include <cctype>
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

// The example survey with cells changed one way or the other: a number
// among the answers of a text column of any role (comments, gender,
// condition) makes no number column, and texts among the numbers of a column
// of numbers leave it one, its texts named; the tiles are R's complete.cases
// over the number columns (data/setup/mixed-columns.R), and stay so after
// "Numeric \u2192 Quant items", which gives the role only to the columns of numbers.
struct SurveyEdit {
    const char* what;
    std::vector<std::pair<std::string, std::string>> replaced; // in the survey's text, each once
    const char* mixed;                                         // the column holding the changed cells
    const char* complete;
    const char* percent;
    const char* missing;
    const char* leftOut; // the per-variable sentence of the mixed column, when it is a column of numbers
    friend void PrintTo(const SurveyEdit& e, std::ostream* out) { *out << e.what; }
};

const SurveyEdit kSurveyEdits[] = {
    {"comment \"10\"", {{"\"More time for questions, please.\",2026-04-23", "10,2026-04-23"}}, "comments", "36",
     "90.0%", "4 cells", nullptr},
    {"gender \"2\"", {{"P002,22,male,", "P002,22,2,"}}, "gender", "36", "90.0%", "4 cells", nullptr},
    {"condition \"1\"", {{"P003,30,female,control,", "P003,30,female,1,"}}, "condition", "36", "90.0%", "4 cells",
     nullptr},
    {"two sleep_hours \"refused\"",
     {{"P005,37,male,control,3,2,3,4,1,13,6.1,", "P005,37,male,control,3,2,3,4,1,13,refused,"},
      {"P009,41,female,control,3,4,3,3,2,15,7.1,", "P009,41,female,control,3,4,3,3,2,15,refused,"}},
     "sleep_hours", "34", "85.0%", "4 cells (+2 not numbers, left out)",
     "2 values are not numbers (\"refused\") and were left out."},
    {"eight sleep_hours \"refused\"",
     {{"P001,32,female,mindfulness,5,4,5,4,5,23,7.4,", "P001,32,female,mindfulness,5,4,5,4,5,23,refused,"},
      {"P002,22,male,control,3,4,4,3,4,18,6.0,", "P002,22,male,control,3,4,4,3,4,18,refused,"},
      {"P003,30,female,control,5,4,3,3,4,19,7.2,", "P003,30,female,control,5,4,3,3,4,19,refused,"},
      {"P004,48,male,mindfulness,5,5,3,4,3,20,6.5,", "P004,48,male,mindfulness,5,5,3,4,3,20,refused,"},
      {"P005,37,male,control,3,2,3,4,1,13,6.1,", "P005,37,male,control,3,2,3,4,1,13,refused,"},
      {"P006,39,non-binary,mindfulness,4,5,5,4,4,22,6.4,", "P006,39,non-binary,mindfulness,4,5,5,4,4,22,refused,"},
      {"P007,38,male,peer support,4,3,4,4,3,18,6.1,", "P007,38,male,peer support,4,3,4,4,3,18,refused,"},
      {"P008,27,male,peer support,2,4,NA,4,4,14,7.0,", "P008,27,male,peer support,2,4,NA,4,4,14,refused,"}},
     "sleep_hours", "29", "72.5%", "4 cells (+8 not numbers, left out)",
     "8 values are not numbers (\"refused\") and were left out."},
};

class MixedSurveyTest : public DataQualityScreenTest, public ::testing::WithParamInterface<SurveyEdit> {};

TEST_P(MixedSurveyTest, TilesAreRsCompleteCasesOverTheNumberColumns) {
    const SurveyEdit& edit = GetParam();
    std::string survey = vantrel::Files::readAll(orra::testing::sourceRoot() / "examples" / "wellbeing-survey.csv");
    for (const auto& [from, to] : edit.replaced) {
        ASSERT_NE(survey.find(from), std::string::npos) << from;
        survey.replace(survey.find(from), from.size(), to);
    }
    openWithCSV(survey);
    {
        for (const bool bulk : {false, true}) {
            SCOPED_TRACE(bulk ? "after Numeric \u2192 Quant items" : "as imported");
            if (bulk) state.applyStrandToNumericVariables(OrraVariableStrand::quantItem);
            OrraDataQualityScreen screen(state);
            const Rows tiles = screen.tileTexts();
            ASSERT_EQ(tiles.size(), 4u);
            EXPECT_EQ(tiles[0][0], QString::fromUtf8(edit.complete));
            EXPECT_EQ(tiles[0][2], QString::fromUtf8(edit.percent));
            EXPECT_EQ(tiles[1][2], QString::fromUtf8(edit.missing));
            EXPECT_EQ(tiles[3][0], QStringLiteral("40"));
            EXPECT_EQ(tiles[3][2], QStringLiteral("8 variables"));
            const VariableRows rows = screen.perVariableRows();
            const auto listed = std::find_if(rows.begin(), rows.end(), [&](const auto& row) {
                return row[0] == QString::fromUtf8(edit.mixed);
            });
            if (edit.leftOut) {
                ASSERT_NE(listed, rows.end());
                EXPECT_EQ((*listed)[3], QString::fromUtf8(edit.leftOut));
            } else {
                EXPECT_EQ(listed, rows.end());
                EXPECT_NE(variable(edit.mixed)->assignedType, vantrel::VariableKind::psychometricItem);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Edits, MixedSurveyTest, ::testing::ValuesIn(kSurveyEdits),
                         [](const ::testing::TestParamInfo<SurveyEdit>& info) {
                             std::string name = info.param.what;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

// Schooling in words with one "12": no number column, so the one number
// column left is complete in every row (R, data/setup/mixed-columns.R: 12 of 12).
TEST_F(DataQualityScreenTest, ANumberAmongWordsLeavesEveryCaseComplete) {
    openWithCSV("id,education,score\n1,High school,3\n2,Bachelor,4\n3,Master,5\n4,Bachelor,4\n5,12,2\n"
                "6,High school,3\n7,Master,5\n8,Bachelor,4\n9,High school,3\n10,Master,4\n11,Bachelor,5\n"
                "12,Master,4\n");
    OrraDataQualityScreen screen(state);
    const Rows tiles = {
        {QStringLiteral("12"), QStringLiteral("Complete cases"), QStringLiteral("100.0%")},
        {QStringLiteral("0.0%"), QStringLiteral("Missing cells"), QStringLiteral("0 cells")},
        {QStringLiteral("1"), QStringLiteral("Patterns"), QStringLiteral("distinct")},
        {QStringLiteral("12"), QStringLiteral("Rows"), QStringLiteral("1 variable")},
    };
    EXPECT_EQ(screen.tileTexts(), tiles);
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
    // nrow(unique(is.na(m))) 3; colSums(is.na(m)) x 1, y 1, z 0;
    // colSums(is.infinite(m)) x 1, y 1, z 1: z is listed for its ±∞ cell alone.
    const Rows tiles = {
        {QStringLiteral("26"), QStringLiteral("Complete cases"),
         QStringLiteral("86.7% (+2 with infinite values, left out)")},
        {QStringLiteral("2.2%"), QStringLiteral("Missing cells"), QStringLiteral("2 cells (+3 infinite, left out)")},
        {QStringLiteral("3"), QStringLiteral("Patterns"), QStringLiteral("distinct")},
        {QStringLiteral("30"), QStringLiteral("Rows"), QStringLiteral("3 variables")},
    };
    const QString oneInfinite = QStringLiteral("1 infinite value was left out.");
    const VariableRows list = {
        {QStringLiteral("x"), QStringLiteral("1"), QStringLiteral("3.3%"), oneInfinite},
        {QStringLiteral("y"), QStringLiteral("1"), QStringLiteral("3.3%"), oneInfinite},
        {QStringLiteral("z"), QStringLiteral("0"), QStringLiteral("0.0%"), oneInfinite},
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

// A column with an infinite value and a text among its numbers names both,
// beside its missing count; a column with only missing cells names none.
TEST_F(DataQualityScreenTest, EachLeftOutKindOfAVariableIsNamedOnItsRow) {
    const auto csv = root() / "both.csv";
    vantrel::Files::writeAtomically(csv, "id,x,y\n1,1.5,2\n2,Inf,3\n3,refused,4\n4,5,\n5,6,7\n6,7,8\n");
    openWithFile(csv);
    OrraDataQualityScreen screen(state);
    const VariableRows list = {
        {QStringLiteral("x"), QStringLiteral("0"), QStringLiteral("0.0%"),
         QStringLiteral("1 infinite value was left out. 1 value is not a number (\"refused\") and was left out.")},
        {QStringLiteral("y"), QStringLiteral("1"), QStringLiteral("16.7%"), QString()},
    };
    EXPECT_EQ(screen.perVariableRows(), list);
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

// carData's GSSvocab after na.omit, written by write.csv (rows named
// "1978.1", …; VantrelCore/tests/data/row-names): the rows' names are no
// variable, so the tiles count R's four columns of numbers, and after
// "Numeric → Quant items" too; given a role by hand, they are counted and
// the note says so.
TEST_F(DataQualityScreenTest, TheRowsNamesAreNoVariableUntilTheResearcherMakesThemOne) {
    openWithFile(orra::testing::engineTestData() / "row-names" / "r-write-csv-gssvocab.csv");
    OrraDataQualityScreen screen(state);
    uitest::settle(screen, {1100, 900});
    const QString offered = qs(vantrel::RowNames::noteTail("Column 1"));
    const auto noteEnding = [&](const QString& tail) {
        const QStringList lines = screen.importNoteLines();
        return std::any_of(lines.begin(), lines.end(), [&](const QString& line) { return line.endsWith(tail); });
    };
    const auto variablesTile = [&] {
        const auto tiles = screen.tileTexts();
        return tiles.size() == 4 ? tiles[3][2] : QString();
    };
    EXPECT_TRUE(noteEnding(offered));
    EXPECT_EQ(variablesTile(), QStringLiteral("4 variables")); // year, vocab, age, educ: R's read.csv(row.names = 1)
    state.applyStrandToNumericVariables(OrraVariableStrand::quantItem);
    uitest::settle(screen, {1100, 900});
    EXPECT_EQ(variablesTile(), QStringLiteral("4 variables"));
    EXPECT_TRUE(noteEnding(offered));

    state.setStrand(OrraVariableStrand::quantItem, state.dataset().variables.front().id);
    uitest::settle(screen, {1100, 900});
    EXPECT_EQ(variablesTile(), QStringLiteral("5 variables"));
    EXPECT_FALSE(noteEnding(offered));
    EXPECT_TRUE(noteEnding(qs(vantrel::RowNames::noteTailGivenRole("Column 1", "Quantitative item"))));
    screenshots(screen, screen.page(), QStringLiteral("dataquality-row-names-given-a-role"));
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
