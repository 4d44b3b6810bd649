// The screens whose figures come from a worker (Data Quality's missing-data
// summary, Reliability): each shows its busy line at once and its figures
// once the worker is let go, and the figures shown are always those of the
// cells shown. New cells arrive at every point where the workers can stand:
// held before they read a cell, held with the old cells' figures made but not
// yet handed back, let go just before the new cells come, and done with their
// figures on screen.

#include "QuantScreenTestSupport.hpp"

#include "OrraStudio/app/quant/OrraQuantReliabilityScreen.hpp"
#include "OrraStudio/app/setup/OrraDataQualityScreen.hpp"
#include "OrraStudio/state/QuantVariables.hpp"
#include "OrraStudio/state/VariableRoles.hpp"
#include "OrraStudio/tests/AnalysisWorkerGate.hpp"

#include "VantrelUI/kit/KitText.hpp"
#include "testing/Waiting.hpp"

#include <QLabel>

namespace orra::apptest {
namespace analysis_worker_screen_tests {
namespace {

// Where the workers stand when the new cells come.
enum class Stop { heldBeforeReading, heldWithFiguresMade, releasedJustBefore, doneAndShown };

class AnalysisWorkerScreenTest : public QuantScreenTest, public ::testing::WithParamInterface<Stop> {
protected:
    // The large dataset with three items chosen for the scale.
    void openWithScale() {
        openLargeDataset();
        OrraQuantSettings settings = state.quantSettingsStorage();
        settings.selectedReliabilityItemNames = {"m1", "m2", "m3"};
        settings.reliabilityItemsChosen = true;
        state.commitQuantSettings(settings);
    }

    // Other cells: more rows and one more outcome, imported over the first.
    void importOtherCells() {
        const auto csv = root() / "other.csv";
        orra::testing::writeLargeQuantCSV(csv, static_cast<int>(OrraStudioState::kBackgroundAnalysisRows) + 700, 5, 4);
        state.importData(csv);
        ASSERT_FALSE(state.importError().has_value()) << *state.importError();
    }

    static bool busy(const QWidget& screen, const char* name) {
        const auto* line = screen.findChild<QWidget*>(QString::fromUtf8(name));
        return line && line->isVisibleTo(&screen);
    }
    static QString busyText(const QWidget& screen, const char* name) {
        const auto* line = screen.findChild<QWidget*>(QString::fromUtf8(name));
        if (!line) return {};
        for (const auto* label : line->findChildren<QLabel*>())
            if (!label->text().isEmpty()) return label->text();
        return {};
    }

    bool qualityShown(const OrraDataQualityScreen& screen) const { return !screen.tileTexts().empty(); }
    bool reliabilityShown(const OrraQuantReliabilityScreen& screen) const {
        return screen.results()->isVisibleTo(&screen);
    }

    // The invariant: each screen shows either its busy line and no figures,
    // or the figures of the cells in the state now, never both.
    void expectFiguresOfTheCellsShown(const OrraDataQualityScreen& quality,
                                      const OrraQuantReliabilityScreen& reliability) const {
        const bool qualityBusy = busy(quality, "missingnessBusy");
        EXPECT_NE(qualityShown(quality), qualityBusy);
        if (qualityShown(quality)) {
            const vantrel::MissingDataSummary fresh =
                VariableRoles::missingSummary(state.dataset(), VariableRoles::missingSummaryNames(state.dataset()));
            const auto tiles = quality.tileTexts();
            EXPECT_EQ(tiles.at(0)[0], integerText(fresh.completeCases));
            EXPECT_EQ(tiles.at(3)[0], integerText(fresh.nRows));
            EXPECT_EQ(tiles.at(3)[2], countText(fresh.nVariables, "variable", "variables"));
        }
        const bool reliabilityBusy = busy(reliability, "reliabilityBusy");
        EXPECT_NE(reliabilityShown(reliability), reliabilityBusy);
        if (reliabilityShown(reliability)) {
            const auto fresh = QuantVariables::reliabilityResult(state.dataset(), state.quantSettingsStorage());
            ASSERT_TRUE(fresh && fresh->alpha);
            const auto tiles = reliability.tiles()->texts();
            EXPECT_EQ(tiles.at(0)[1], number(*fresh->alpha, 3));
            EXPECT_EQ(tiles.at(1)[1], integerText(fresh->casesUsed));
        }
    }

    // Lets events flow until both screens show figures, checking the
    // invariant after every turn.
    void waitForFigures(const OrraDataQualityScreen& quality, const OrraQuantReliabilityScreen& reliability) {
        ASSERT_TRUE(orra::testing::waitUntil([&] {
            expectFiguresOfTheCellsShown(quality, reliability);
            return qualityShown(quality) && reliabilityShown(reliability) && !state.isMissingSummaryRunning() &&
                   !state.isReliabilityRunning();
        }));
        expectFiguresOfTheCellsShown(quality, reliability);
    }
};

TEST_P(AnalysisWorkerScreenTest, BusyAtOnceFiguresOnReleaseAndNeverTheOldCellsFigures) {
    openWithScale();
    const Stop stop = GetParam();
    orra::testing::AnalysisWorkerGate held(stop == Stop::heldBeforeReading ? "start" : "made");

    OrraDataQualityScreen quality(state);
    OrraQuantReliabilityScreen reliability(state);
    // Both show at once, with the busy line and without figures.
    EXPECT_TRUE(busy(quality, "missingnessBusy"));
    EXPECT_EQ(busyText(quality, "missingnessBusy"), QStringLiteral("Counting missing values\u2026"));
    EXPECT_TRUE(busy(reliability, "reliabilityBusy"));
    EXPECT_EQ(busyText(reliability, "reliabilityBusy"), QStringLiteral("Calculating reliability\u2026"));
    EXPECT_FALSE(qualityShown(quality));
    EXPECT_FALSE(reliabilityShown(reliability));
    ASSERT_TRUE(orra::testing::waitUntil([&] { return held.held() == 2; }));
    expectFiguresOfTheCellsShown(quality, reliability);

    switch (stop) {
    case Stop::heldBeforeReading:
    case Stop::heldWithFiguresMade:
        importOtherCells();
        expectFiguresOfTheCellsShown(quality, reliability);
        EXPECT_FALSE(qualityShown(quality));
        EXPECT_FALSE(reliabilityShown(reliability));
        held.open();
        break;
    case Stop::releasedJustBefore:
        // The old figures are made and on their way back when the cells change.
        held.open();
        importOtherCells();
        expectFiguresOfTheCellsShown(quality, reliability);
        break;
    case Stop::doneAndShown:
        held.open();
        waitForFigures(quality, reliability);
        importOtherCells();
        expectFiguresOfTheCellsShown(quality, reliability);
        EXPECT_FALSE(qualityShown(quality)) << "the figures of the cells that went";
        EXPECT_FALSE(reliabilityShown(reliability)) << "the figures of the cells that went";
        break;
    }
    waitForFigures(quality, reliability);
    EXPECT_EQ(quality.tileTexts().at(3)[0], QStringLiteral("20700"));
    EXPECT_EQ(reliability.tiles()->texts().at(1)[1], QStringLiteral("20700"));
}

INSTANTIATE_TEST_SUITE_P(EveryStop, AnalysisWorkerScreenTest,
                         ::testing::Values(Stop::heldBeforeReading, Stop::heldWithFiguresMade,
                                           Stop::releasedJustBefore, Stop::doneAndShown),
                         [](const ::testing::TestParamInfo<Stop>& info) {
                             switch (info.param) {
                             case Stop::heldBeforeReading: return "HeldBeforeReading";
                             case Stop::heldWithFiguresMade: return "HeldWithFiguresMade";
                             case Stop::releasedJustBefore: return "ReleasedJustBefore";
                             case Stop::doneAndShown: return "DoneAndShown";
                             }
                             return "";
                         });

} // namespace
} // namespace analysis_worker_screen_tests
} // namespace orra::apptest
