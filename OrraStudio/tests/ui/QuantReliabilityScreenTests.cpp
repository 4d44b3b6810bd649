// The reliability screen: alpha, average r and item diagnostics against
// psych::alpha on complete data, items in dataset order whatever the order of
// ticking, the "Select items" card below two items, the settings edits, and
// the items that correlate negatively with the rest of the scale named on the
// screen and in the report.

#include "QuantScreenTestSupport.hpp"

#include "OrraStudio/app/quant/OrraQuantReliabilityScreen.hpp"
#include "OrraStudio/app/quant/OrraReliabilityItemsModel.hpp"
#include "project-model/report/OrraReportComposer.hpp"

#include "VantrelCore/stats/ReliabilityAnalyzer.hpp"

#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QTest>

namespace orra::apptest {
namespace quant_reliability_screen_tests {

namespace {

class QuantReliabilityScreenTest : public QuantScreenTest {
protected:
    void tick(OrraQuantReliabilityScreen& screen, const std::string& name, bool on) {
        auto* model = screen.itemsModel();
        const auto& names = model->names();
        const auto at = std::find(names.begin(), names.end(), name);
        ASSERT_NE(at, names.end()) << name;
        ASSERT_TRUE(model->setData(model->index(static_cast<int>(at - names.begin())), on ? Qt::Checked : Qt::Unchecked,
                                   Qt::CheckStateRole));
    }
};

TEST_F(QuantReliabilityScreenTest, AlphaAndItemDiagnosticsEqualPsych) {
    openWithFile(quantFixture("reliability.csv"));
    state.applyStrandToNumericVariables(OrraVariableStrand::quantItem);
    OrraQuantReliabilityScreen screen(state);
    // data/quant/quant-reference.R: a <- psych::alpha(read.csv("reliability.csv")).
    const std::vector<std::array<QString, 3>> tiles = {
        {QStringLiteral("Cronbach \u03B1"), number(0.84144697423607, 3), QStringLiteral("Scale")},
        {QStringLiteral("Cases used"), QStringLiteral("20"), QStringLiteral("After missing rule")},
        {QStringLiteral("Items"), QStringLiteral("5"), QStringLiteral("In scale")},
        {QStringLiteral("Avg r"), number(0.523181849804528, 3), QStringLiteral("Inter-item")},
    };
    EXPECT_EQ(screen.tiles()->texts(), tiles);
    const auto result = state.reliabilityResult();
    ASSERT_TRUE(result && result->alpha && result->averageInterItemCorrelation);
    EXPECT_NEAR(*result->alpha, 0.84144697423607, 1e-12);
    EXPECT_NEAR(*result->averageInterItemCorrelation, 0.523181849804528, 1e-12);

    // a$item.stats$mean, $sd, $r.drop and a$alpha.drop$raw_alpha.
    const struct {
        const char* item;
        double mean, sd, rDrop, alphaDrop;
    } items[] = {
        {"q1", 2.9, 0.911909506128991, 0.522980054526163, 0.83968253968254},
        {"q2", 3, 1.1697953037312, 0.749219968587705, 0.778778778778779},
        {"q3", 3.1, 1.25236618152662, 0.696593904202979, 0.797160243407708},
        {"q4", 2.85, 0.875093979915421, 0.741170194101261, 0.792158546183015},
        {"q5", 3.05, 1.09904264559757, 0.568182537233969, 0.830744548968132},
    };
    std::vector<QStringList> expected;
    for (const auto& i : items)
        expected.push_back({QString::fromUtf8(i.item), number(i.mean, 3), number(i.sd, 3), number(i.rDrop, 3),
                            number(i.alphaDrop, 3)});
    EXPECT_EQ(rowsOf(screen.itemRows()), expected);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(*result->itemStatistics[i].correctedItemTotalCorrelation, items[i].rDrop, 1e-12);
        EXPECT_NEAR(*result->itemStatistics[i].alphaIfDeleted, items[i].alphaDrop, 1e-12);
    }
    // Upper-cased headers, the α becoming a capital Greek alpha.
    auto* model = screen.itemRows()->model();
    QStringList headers;
    for (int c = 0; c < 5; ++c) headers << model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_EQ(headers, (QStringList{QStringLiteral("ITEM"), QStringLiteral("MEAN"), QStringLiteral("SD"),
                                    QStringLiteral("R(ITEM-TOTAL)"), QStringLiteral("\u0391 IF DELETED")}));
    EXPECT_EQ(screen.setupCard()->tagChip()->text(), QStringLiteral("5 items"));
    EXPECT_FALSE(screen.selectItemsCard()->isVisibleTo(&screen));
    screenshots(screen, screen.page(), QStringLiteral("quant-reliability"), {1100, 1300});
}

TEST_F(QuantReliabilityScreenTest, ItemsThatWorkAgainstTheScaleAreNamedBesideAlphaAndInTheReport) {
    // Eight Likert items, Q3r and Q6r reverse-worded (data/quant/reverse-worded.R):
    // a <- psych::alpha(read.csv("reverse-worded.csv"), check.keys = FALSE).
    openWithFile(quantFixture("reverse-worded.csv"));
    state.applyStrandToNumericVariables(OrraVariableStrand::quantItem);
    OrraQuantReliabilityScreen screen(state);
    const double alpha = 0.462098891960832;
    const double rDrop[] = {0.587424537860478, 0.575929344726528, -0.604641739390732, 0.521398090936798,
                            0.578281356072157, -0.550858536415134, 0.547258150649097, 0.550072394689343};
    const auto result = state.reliabilityResult();
    ASSERT_TRUE(result && result->alpha);
    EXPECT_NEAR(*result->alpha, alpha, 1e-12);
    ASSERT_EQ(result->itemStatistics.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_NEAR(*result->itemStatistics[i].correctedItemTotalCorrelation, rDrop[i], 1e-12) << i;
    EXPECT_EQ(screen.tiles()->texts()[0][1], number(alpha, 3));

    // Beside alpha: the first caution under the summary and the next step.
    const QString warning =
        QStringLiteral("Q3r and Q6r correlate negatively with the rest of the scale; they may be reverse-worded.");
    const auto& lines = screen.interpretation()->lines();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[2].detail, QStringLiteral("Reliability evidence does not prove validity."));
    EXPECT_EQ(lines[3].title, QStringLiteral("Caution"));
    EXPECT_EQ(lines[3].detail, warning);
    EXPECT_TRUE(lines[3].caution);
    EXPECT_TRUE(showsLabel(&screen, warning));

    // The report's reliability line says it too, once the researcher has
    // looked at the items (the design has no scale step).
    tick(screen, "Q8", false);
    tick(screen, "Q8", true);
    const std::string report = OrraReportComposer::compose(state.reportComposerInput());
    EXPECT_NE(report.find("(8 items: Q1, Q2, Q3r, Q4, Q5, Q6r, Q7, Q8): \u03B1 = 0.462, n = " +
                          std::to_string(result->casesUsed) + ". " + warning.toStdString()),
              std::string::npos)
        << report;

    // Reversed (6 - x), the two items give psych's alpha with keys = c("Q3r", "Q6r").
    vantrel::ItemMatrix reversed(state.dataset().rowCount());
    for (const std::string name : {"Q1", "Q2", "Q3r", "Q4", "Q5", "Q6r", "Q7", "Q8"}) {
        const auto values = state.dataset().numericValues(name);
        for (std::size_t r = 0; r < reversed.size(); ++r)
            reversed[r].push_back(name.back() == 'r' ? std::optional<double>(6 - *values[r]) : values[r]);
    }
    EXPECT_NEAR(*vantrel::ReliabilityAnalyzer::cronbachAlpha(reversed), 0.886544163077347, 1e-12);
    screenshots(screen, screen.page(), QStringLiteral("quant-reliability-reverse-worded"), {1100, 1300});
}

TEST_F(QuantReliabilityScreenTest, ItemsThatCarryNothingOrCostMostCasesAreNamedBesideAlphaAndInTheReport) {
    // Q1-Q5, Qc answered 4 by all 400 cases, Qfew answered by 20
    // (data/quant/flat-and-sparse-items.R). psych::alpha deletes Qc ("Item =
    // Qc had no variance and was deleted"): its alpha is Qc's alpha if
    // deleted; alpha itself keeps Qc, by its formula in R.
    openWithFile(quantFixture("flat-and-sparse-items.csv"));
    state.applyStrandToNumericVariables(OrraVariableStrand::quantItem);
    OrraQuantReliabilityScreen screen(state);
    // A constant column is no default item; the researcher ticks it.
    tick(screen, "Qc", true);
    tick(screen, "Qfew", false);
    auto result = state.reliabilityResult();
    ASSERT_TRUE(result && result->alpha);
    ASSERT_EQ(result->itemStatistics.size(), 6u);
    EXPECT_NEAR(*result->alpha, 0.714767747450577, 1e-12);
    EXPECT_NEAR(*result->itemStatistics[5].alphaIfDeleted, 0.744549736927684, 1e-12);
    EXPECT_EQ(screen.tiles()->texts()[0][1], number(0.714767747450577, 3));
    const QStringList qc = rowsOf(screen.itemRows())[5];
    EXPECT_EQ(qc, (QStringList{QStringLiteral("Qc"), QStringLiteral("4.000"), QStringLiteral("0.000"),
                               QStringLiteral("\u2014"), number(0.744549736927684, 3)}));

    // Beside alpha, where the reverse-worded items are named.
    const QString flat = QStringLiteral("Qc has no variation; it adds nothing to the scale and lowers \u03B1.");
    const auto cautionsAfterValidity = [&screen](std::size_t count) {
        const auto& lines = screen.interpretation()->lines();
        std::vector<QString> cautions;
        for (std::size_t i = 3; i < lines.size() && cautions.size() < count; ++i) {
            EXPECT_EQ(lines[i].title, QStringLiteral("Caution"));
            cautions.push_back(lines[i].detail);
        }
        EXPECT_EQ(lines[2].detail, QStringLiteral("Reliability evidence does not prove validity."));
        return cautions;
    };
    EXPECT_EQ(cautionsAfterValidity(1), std::vector<QString>{flat});
    EXPECT_TRUE(showsLabel(&screen, flat));

    // With Qfew listwise deletion keeps the 20 cases that answered it.
    tick(screen, "Qfew", true);
    result = state.reliabilityResult();
    ASSERT_TRUE(result && result->alpha);
    EXPECT_EQ(result->casesUsed, 20);
    EXPECT_NEAR(*result->alpha, 0.59120654396728, 1e-12);
    const QString sparse = QStringLiteral("Qfew alone leaves out 380 of 400 cases.");
    EXPECT_EQ(cautionsAfterValidity(2), (std::vector<QString>{flat, sparse}));
    EXPECT_TRUE(showsLabel(&screen, sparse));

    const std::string report = OrraReportComposer::compose(state.reportComposerInput());
    EXPECT_NE(report.find("(7 items: Q1, Q2, Q3, Q4, Q5, Qc, Qfew): \u03B1 = 0.591, n = 20. " + flat.toStdString() + " " +
                          sparse.toStdString() + "\n"),
              std::string::npos)
        << report;
    screenshots(screen, screen.page(), QStringLiteral("quant-reliability-flat-and-sparse"), {1100, 1300});
}

TEST_F(QuantReliabilityScreenTest, ListwiseDeletionThatLeavesOutMostCasesIsNamedWithItsCostliestItems) {
    // Q1-Q5 answered by all 400 cases, Qh1 and Qh2 each missing in 160 others
    // (data/quant/listwise-costly-items.R): neither leaves out half alone, but
    // listwise deletion keeps 80; alpha by its formula on those in R.
    openWithFile(quantFixture("listwise-costly-items.csv"));
    state.applyStrandToNumericVariables(OrraVariableStrand::quantItem);
    OrraQuantReliabilityScreen screen(state);
    // The researcher's own pick, which the report then states.
    tick(screen, "Qh2", false);
    tick(screen, "Qh2", true);
    const auto result = state.reliabilityResult();
    ASSERT_TRUE(result && result->alpha);
    EXPECT_EQ(result->casesUsed, 80);
    EXPECT_NEAR(*result->alpha, 0.795910831147497, 1e-12);

    const QString caution = QStringLiteral("Listwise deletion leaves out 320 of 400 cases; Qh1 and Qh2 cost the most.");
    const auto& lines = screen.interpretation()->lines();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[2].detail, QStringLiteral("Reliability evidence does not prove validity."));
    EXPECT_EQ(lines[3].title, QStringLiteral("Caution"));
    EXPECT_EQ(lines[3].detail, caution);
    EXPECT_TRUE(showsLabel(&screen, caution));

    const std::string report = OrraReportComposer::compose(state.reportComposerInput());
    EXPECT_NE(report.find("(7 items: Q1, Q2, Q3, Q4, Q5, Qh1, Qh2): \u03B1 = 0.796, n = 80. " + caution.toStdString() + "\n"),
              std::string::npos)
        << report;
    screenshots(screen, screen.page(), QStringLiteral("quant-reliability-listwise-costly"), {1100, 1300});
}

TEST_F(QuantReliabilityScreenTest, EveryMissingDataRuleThatLeavesOutMostCasesIsNamed) {
    // Q1-Q3 answered by all 400 cases, Qt1-Qt3 missing together in 300
    // (data/quant/threshold-costly-items.R): under the missing threshold and
    // the available-item mean alike 100 complete cases remain; alpha by its
    // formula on them in R.
    openWithFile(quantFixture("threshold-costly-items.csv"));
    state.applyStrandToNumericVariables(OrraVariableStrand::quantItem);
    OrraQuantReliabilityScreen screen(state);
    // The researcher's own pick, which the report then states.
    tick(screen, "Qt3", false);
    tick(screen, "Qt3", true);
    for (const auto& [rule, sentence] :
         {std::pair{QStringLiteral("Missing threshold"), QStringLiteral("The missing threshold rule")},
          std::pair{QStringLiteral("Available-item mean"), QStringLiteral("The available-item mean rule")}}) {
        SCOPED_TRACE(rule.toStdString());
        choose(screen.missingRulePicker(), rule);
        const auto result = state.reliabilityResult();
        ASSERT_TRUE(result && result->alpha);
        EXPECT_EQ(result->casesUsed, 100);
        EXPECT_NEAR(*result->alpha, 0.773581452104942, 1e-12);
        const QString caution = sentence + QStringLiteral(" leaves out 300 of 400 cases; Qt1, Qt2 and Qt3 cost the most.");
        EXPECT_TRUE(showsLabel(&screen, caution));
        const std::string report = OrraReportComposer::compose(state.reportComposerInput());
        EXPECT_NE(report.find("\u03B1 = 0.774, n = 100. " + caution.toStdString() + "\n"), std::string::npos) << report;
    }
}

TEST_F(QuantReliabilityScreenTest, ItemsListInDatasetOrderAndTwoAreNeeded) {
    // Outcomes are candidates but none is ticked by default.
    openWithCSV("A,B,C\n1,2,2\n2,2,3\n3,4,3\n4,5,5\n2,1,2\n");
    setRoles({{"A", OrraVariableStrand::quantOutcome},
              {"B", OrraVariableStrand::quantOutcome},
              {"C", OrraVariableStrand::quantOutcome}});
    OrraQuantSettings settings = state.quantSettingsStorage();
    settings.selectedReliabilityItemNames.clear();
    state.setQuantSettingsStorage(settings);
    OrraQuantReliabilityScreen screen(state);
    EXPECT_EQ(screen.setupCard()->tagChip()->text(), QStringLiteral("0 items"));
    EXPECT_TRUE(screen.selectItemsCard()->isVisibleTo(&screen));

    tick(screen, "C", true);
    EXPECT_EQ(screen.setupCard()->tagChip()->text(), QStringLiteral("1 item"));
    EXPECT_TRUE(screen.selectItemsCard()->isVisibleTo(&screen));
    EXPECT_FALSE(screen.results()->isVisibleTo(&screen));
    EXPECT_TRUE(showsLabel(&screen, QStringLiteral("Pick at least two scale items")));
    screenshots(screen, screen.page(), QStringLiteral("quant-reliability-select-items"), {1000, 700});

    tick(screen, "A", true);
    EXPECT_FALSE(screen.selectItemsCard()->isVisibleTo(&screen));
    EXPECT_TRUE(screen.results()->isVisibleTo(&screen));
    tick(screen, "B", true);
    EXPECT_TRUE(state.isDirty());
    EXPECT_EQ(settingsFile().at("selectedReliabilityItemNames"), nlohmann::json({"C", "A", "B"}));
    const auto rows = rowsOf(screen.itemRows());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ((QStringList{rows[0][0], rows[1][0], rows[2][0]}),
              (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));

    tick(screen, "A", false);
    EXPECT_EQ(settingsFile().at("selectedReliabilityItemNames"), nlohmann::json({"C", "B"}));
    EXPECT_EQ(screen.setupCard()->tagChip()->text(), QStringLiteral("2 items"));
}

// The item Space ticks stands out from the others at 3 : 1 all round, in
// both appearances, as the keyboard moves down the list.
TEST_F(QuantReliabilityScreenTest, TheCurrentItemStandsOutAtThreeToOne) {
    openWithCSV("A,B,C,D\n1,2,2,1\n2,2,3,2\n3,4,3,3\n4,5,5,4\n2,1,2,2\n");
    setRoles({{"A", OrraVariableStrand::quantItem}, {"B", OrraVariableStrand::quantItem},
              {"C", OrraVariableStrand::quantItem}, {"D", OrraVariableStrand::quantItem}});
    OrraQuantReliabilityScreen screen(state);
    screen.resize(1000, 800);
    screen.show();
    screen.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&screen, orra::testing::kWaitLimitMilliseconds));
    QListView* list = screen.itemList();
    ASSERT_EQ(list->model()->rowCount(), 4);
    for (bool dark : {false, true}) {
        uitest::AppearanceGuard appearance(dark);
        list->setFocus(Qt::TabFocusReason);
        list->setCurrentIndex(list->model()->index(0, 0));
        QCoreApplication::processEvents();
        for (int row = 1; row < 4; ++row) {
            SCOPED_TRACE(std::to_string(row) + (dark ? " dark" : " light"));
            const QImage before = list->viewport()->grab().toImage();
            QTest::keyClick(list, Qt::Key_Down);
            ASSERT_EQ(list->currentIndex().row(), row);
            const QImage after = list->viewport()->grab().toImage();
            // The row alone, so the ring leaving the row above counts for nothing.
            const QRect rect = list->visualRect(list->currentIndex());
            const uitest::FocusLook look =
                uitest::measureFocus(before.copy(rect), after.copy(rect), QRect(QPoint(0, 0), rect.size()));
            EXPECT_TRUE(look.isVisible()) << look.strongPixels << " of " << look.perimeter << ", missing \""
                                          << look.sidesMissing << "\", " << look.againstSurroundings << ":1";
        }
        uitest::grabAndSave(*list, dark ? QStringLiteral("reliability-current-item-dark")
                                        : QStringLiteral("reliability-current-item-light"));
    }
}

TEST_F(QuantReliabilityScreenTest, ConstructNameAndPickersWriteTheSettings) {
    openWithFile(quantFixture("reliability.csv"));
    state.applyStrandToNumericVariables(OrraVariableStrand::quantItem);
    OrraQuantReliabilityScreen screen(state);
    const auto runs = state.quantAnalysisRuns().reliability;
    QLineEdit* field = screen.constructField();
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(settingsFile().at("constructName"), "");
    QTest::keyClicks(field, "Wellbeing");
    EXPECT_EQ(settingsFile().at("constructName"), "Wellbeing");
    EXPECT_EQ(screen.tiles()->texts()[0][2], QStringLiteral("Wellbeing"));
    EXPECT_EQ(field->cursorPosition(), 9);
    // Typing relabels the kept result; the analysis does not run again.
    EXPECT_EQ(state.quantAnalysisRuns().reliability, runs);

    choose(screen.missingRulePicker(), QStringLiteral("Missing threshold"));
    EXPECT_EQ(settingsFile().at("reliabilityMissingDataRule"), "exclude case if missing more than threshold");
    choose(screen.scoreMethodPicker(), QStringLiteral("Sum score"));
    EXPECT_EQ(state.quantSettingsStorage().scaleScoreMethod, vantrel::ScaleScoreMethod::sum);
    EXPECT_TRUE(state.isDirty());
}

} // namespace
}  // namespace quant_reliability_screen_tests
} // namespace orra::apptest
