// The reliability screen: alpha, average r and item diagnostics against
// psych::alpha on complete data, items in dataset order whatever the order of
// ticking, the "Select items" card below two items, and the settings edits.

#include "QuantScreenTestSupport.hpp"

#include "OrraStudio/app/quant/OrraQuantReliabilityScreen.hpp"
#include "OrraStudio/app/quant/OrraReliabilityItemsModel.hpp"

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
