// Every cell a figure reads is counted once, on every screen that shows
// figures and in the report: a value, a missing cell, an infinite value or a
// cell that is not a number, each kind left out named in the window's words.
// The table crosses the kinds of cells with the screens that read figures
// (the Data Quality, Descriptives, Reliability and Group comparison steps of
// OrraStudioScreen) and the report. The counts are R's on the same cells:
// data/quant/left-out-cells.R.

#include "QuantScreenTestSupport.hpp"

#include "OrraStudio/app/quant/OrraQuantDescriptivesScreen.hpp"
#include "OrraStudio/app/quant/OrraQuantGroupCompareScreen.hpp"
#include "OrraStudio/app/quant/OrraQuantReliabilityScreen.hpp"
#include "OrraStudio/app/setup/OrraDataQualityScreen.hpp"
#include "OrraStudio/state/OrraStudioScreen.hpp"

#include "VantrelCore/support/Files.hpp"
#include "project-model/report/OrraReportComposer.hpp"
#include "testing/Waiting.hpp"

#include <algorithm>

namespace orra::apptest {
namespace left_out_cells_screen_tests {

namespace {

// One kind of cell, written into q1 (or the comments) of a ten-row survey.
struct Kind {
    const char* name;
    char delimiter;
    const char* row4;      // q1 in row 4
    const char* row6;      // q1 in row 6
    const char* comment7;  // the comment in row 7
    // R (left-out-cells.R) on q1 as numbers: valid n, missing, infinite, not numbers,
    // and complete.cases over q1, q2, q3 (non-finite as NA).
    std::int64_t validN, missing, infinite, notNumbers, complete;
    const char* sentence;  // the window's words for the cells that are not numbers; "" for none
    friend void PrintTo(const Kind& k, std::ostream* out) { *out << k.name; }
};

const Kind kKinds[] = {
    {"text cells", ',', "refused", "<1", "good", 8, 0, 0, 2, 8,
     "2 values are not numbers (\"refused\", \"<1\") and were left out."},
    {"decimal comma", ';', "2,5", "4", "good", 9, 0, 0, 1, 9,
     "1 value is not a number (\"2,5\") and was left out."},
    {"stray number in a text column", ',', "4", "4", "10", 10, 0, 0, 0, 10, ""},
    {"infinite value", ',', "Inf", "4", "good", 9, 0, 1, 0, 9, ""},
    {"missing value", ',', "NA", "4", "good", 9, 1, 0, 0, 9, ""},
};

// The steps of the workflow whose screens read figures from the cells.
const OrraStudioScreen kFigureScreens[] = {OrraStudioScreen::dataQuality, OrraStudioScreen::quantDescriptives,
                                           OrraStudioScreen::quantReliability, OrraStudioScreen::quantGroups};

std::string survey(const Kind& kind) {
    const std::string d(1, kind.delimiter);
    const char* q1[] = {"4", "5", "3", kind.row4, "2", kind.row6, "5", "3", "4", "2"};
    const char* q2[] = {"3", "4", "3", "4", "2", "5", "4", "3", "4", "3"};
    const char* q3[] = {"4", "5", "2", "4", "3", "4", "5", "3", "5", "2"};
    const char* comments[] = {"fine", "good", "ok", "great", "nice", "so so", kind.comment7, "fine", "good", "ok"};
    std::string text = "id" + d + "group" + d + "q1" + d + "q2" + d + "q3" + d + "comments\n";
    for (int r = 0; r < 10; ++r)
        text += std::to_string(r + 1) + d + (r % 2 == 0 ? "A" : "B") + d + q1[r] + d + q2[r] + d + q3[r] + d +
                comments[r] + "\n";
    return text;
}

class LeftOutCellsTest : public QuantScreenTest, public ::testing::WithParamInterface<Kind> {
protected:
    void SetUp() override {
        QuantScreenTest::SetUp();
        const Kind& kind = GetParam();
        const auto csv = root() / "survey.csv";
        vantrel::Files::writeAtomically(csv, survey(kind));
        openWithFile(csv);
        setRoles({{"id", OrraVariableStrand::identifier},
                  {"group", OrraVariableStrand::demographic},
                  {"q1", OrraVariableStrand::quantItem},
                  {"q2", OrraVariableStrand::quantItem},
                  {"q3", OrraVariableStrand::quantItem},
                  {"comments", OrraVariableStrand::qualText}});
        OrraQuantSettings settings = state.quantSettingsStorage();
        settings.selectedDescriptiveVariableName = "q1";
        settings.selectedDescriptiveGroupName = "group";
        settings.selectedOutcomeVariableName = "q1";
        settings.selectedGroupVariableName = "group";
        settings.groupComparisonChosen = true;
        settings.selectedReliabilityItemNames = {"q1", "q2", "q3"};
        settings.reliabilityItemsChosen = true;
        state.commitQuantSettings(settings);
    }

    // Whether a line of the list names the cells that are not numbers, in the window's words.
    static bool names(const std::vector<quant::EvidenceItem>& lines, const QString& sentence) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const quant::EvidenceItem& line) { return line.detail.contains(sentence); });
    }
};

TEST_P(LeftOutCellsTest, EveryScreenCountsEachCellOnceAndNamesWhatItLeavesOut) {
    const Kind& kind = GetParam();
    const QString sentence = QString::fromUtf8(kind.sentence);
    const auto count = [](std::int64_t n) { return QString::number(n); };

    for (OrraStudioScreen step : kFigureScreens) {
        SCOPED_TRACE(std::string(vantrel::rawValue(step)));
        switch (step) {
        case OrraStudioScreen::dataQuality: {
            OrraDataQualityScreen screen(state);
            orra::testing::waitUntil([&] { return !screen.tileTexts().empty(); });
            const auto tiles = screen.tileTexts();
            // The stray number leaves the comments out: three number columns in every kind.
            EXPECT_EQ(tiles[3][2], QStringLiteral("3 variables"));
            EXPECT_EQ(tiles[0][0], count(kind.complete));
            QString cells = count(kind.missing) + (kind.missing == 1 ? QStringLiteral(" cell") : QStringLiteral(" cells"));
            if (kind.infinite > 0) cells += QStringLiteral(" (+") + count(kind.infinite) + QStringLiteral(" infinite, left out)");
            if (kind.notNumbers > 0)
                cells += QStringLiteral(" (+") + count(kind.notNumbers) +
                         (kind.notNumbers == 1 ? QStringLiteral(" not a number, left out)")
                                               : QStringLiteral(" not numbers, left out)"));
            EXPECT_EQ(tiles[1][2], cells);
            const auto rows = screen.perVariableRows();
            if (kind.missing > 0 || kind.notNumbers > 0) {
                ASSERT_EQ(rows.size(), 1u);
                EXPECT_EQ(rows[0][0], QStringLiteral("q1"));
                EXPECT_EQ(rows[0][1], count(kind.missing));
                EXPECT_EQ(rows[0][3], sentence);
            } else {
                EXPECT_TRUE(rows.empty());
            }
            break;
        }
        case OrraStudioScreen::quantDescriptives: {
            OrraQuantDescriptivesScreen screen(state);
            orra::testing::waitUntil([&] { return !screen.busyIndicator()->isVisibleTo(&screen); });
            const auto tiles = screen.tiles()->texts();
            EXPECT_EQ(tiles[0][1], count(kind.validN));
            EXPECT_EQ(tiles[6][1], count(kind.missing));
            QString detail = kind.infinite > 0 ? QStringLiteral("1 infinite value was left out.") : QString();
            if (!sentence.isEmpty()) detail = sentence;
            EXPECT_EQ(tiles[0][2], detail.isEmpty() ? QStringLiteral("Non-missing") : detail);
            // The table of every variable counts them beside the n.
            QString note;
            if (kind.infinite > 0) note = QStringLiteral(" (+1 infinite, left out)");
            if (kind.notNumbers > 0)
                note = QStringLiteral(" (+") + count(kind.notNumbers) +
                       (kind.notNumbers == 1 ? QStringLiteral(" not a number, left out)")
                                             : QStringLiteral(" not numbers, left out)"));
            const auto rows = rowsOf(screen.tableRows());
            ASSERT_FALSE(rows.empty());
            EXPECT_EQ(rows[0][0], QStringLiteral("q1"));
            EXPECT_EQ(rows[0][1], QStringLiteral("n ") + count(kind.validN) + note);
            // By group: every cell of the kind stands in a B row (rows 4 and 6).
            const auto grouped = rowsOf(screen.groupedRows());
            ASSERT_EQ(grouped.size(), 2u);
            EXPECT_EQ(grouped[0][1], QStringLiteral("n=5"));
            EXPECT_EQ(grouped[1][0], QStringLiteral("B"));
            EXPECT_EQ(grouped[1][1], QStringLiteral("n=") + count(kind.validN - 5) + note);
            break;
        }
        case OrraStudioScreen::quantReliability: {
            OrraQuantReliabilityScreen screen(state);
            orra::testing::waitUntil([&] { return !screen.busyIndicator()->isVisibleTo(&screen); });
            const auto result = state.reliabilityResult();
            ASSERT_TRUE(result);
            // Listwise: every row with a value left out of q1 is left out of the scale.
            EXPECT_EQ(result->casesUsed, kind.complete);
            if (!sentence.isEmpty())
                EXPECT_TRUE(names(screen.interpretation()->lines(), QStringLiteral("q1: ") + sentence));
            EXPECT_FALSE(names(screen.interpretation()->lines(), QStringLiteral("not a number (\"")) && sentence.isEmpty());
            break;
        }
        case OrraStudioScreen::quantGroups: {
            OrraQuantGroupCompareScreen screen(state);
            orra::testing::waitUntil([&] { return !screen.busyIndicator()->isVisibleTo(&screen); });
            const auto result = state.groupComparisonResult();
            ASSERT_TRUE(result);
            EXPECT_EQ(result->validN(), kind.validN);
            if (!sentence.isEmpty()) EXPECT_TRUE(names(screen.interpretation()->lines(), sentence));
            break;
        }
        default: FAIL() << "a figure screen without a case";
        }
    }

    // The report: the descriptive lines, the reliability line and the comparison's line name them alike.
    const std::string report = OrraReportComposer::compose(state.reportComposerInput());
    EXPECT_NE(report.find("q1: M = "), std::string::npos) << report;
    EXPECT_NE(report.find(", n = " + std::to_string(kind.validN) + "."), std::string::npos) << report;
    if (!sentence.isEmpty()) {
        const std::string words = sentence.toStdString();
        std::size_t named = 0;
        for (std::size_t at = report.find(words); at != std::string::npos; at = report.find(words, at + 1)) ++named;
        // The descriptives and their B line, the reliability and the comparison.
        EXPECT_EQ(named, 4u) << report;
    } else {
        EXPECT_EQ(report.find("not a number"), std::string::npos) << report;
        EXPECT_EQ(report.find("not numbers"), std::string::npos) << report;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, LeftOutCellsTest, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

// The stray number: one answer of a text response that parses makes no
// number column, on Data Quality or among the reliability candidates.
TEST_F(QuantScreenTest, AStrayNumberInATextResponseMakesNoNumberColumn) {
    const auto csv = root() / "survey.csv";
    vantrel::Files::writeAtomically(csv, survey(kKinds[2]));
    openWithFile(csv);
    setRoles({{"comments", OrraVariableStrand::qualText}});
    for (const auto& candidate : state.reliabilityCandidates()) EXPECT_NE(candidate.name, "comments");
    for (const auto& numeric : state.numericVariables()) EXPECT_NE(numeric.name, "comments");
}

} // namespace

} // namespace left_out_cells_screen_tests
} // namespace orra::apptest
