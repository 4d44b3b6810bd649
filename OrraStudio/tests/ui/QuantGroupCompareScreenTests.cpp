// The group comparison screen: F, p and η² against R for a classic and a
// Welch fixture, each test named in words, ε² under Kruskal-Wallis, the p texts, the "Not ready" card,
// the post-hoc cap, the picker binding and the settings file, and the time a
// switch of outcome takes on a large dataset.

#include "QuantScreenTestSupport.hpp"

#include "OrraStudio/app/quant/OrraQuantGroupCompareScreen.hpp"

#include "OrraStudio/state/QuantVariables.hpp"
#include "project-model/report/OrraReportComposer.hpp"

#include "VantrelCore/stats/GroupComparisonRecords.hpp"
#include "VantrelCore/support/WorkerThread.hpp"
#include "testing/Waiting.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <cmath>
#include <cstdio>
#include <limits>

namespace orra::apptest {
namespace quant_group_compare_screen_tests {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class QuantGroupCompareScreenTest : public QuantScreenTest {
protected:
    void openGroups(const std::string& file, const std::string& group) {
        openWithFile(quantFixture(file));
        setRoles({{group, OrraVariableStrand::demographic}, {"score", OrraVariableStrand::quantOutcome}});
    }
};

// data/quant/quant-reference.R: oneway.test(score ~ g, var.equal = TRUE / FALSE) and
// eta² = SS between / SS total of summary(aov(score ~ g)).
struct OmnibusCase {
    const char* file;
    const char* group;
    const char* variant;
    const char* testName; // as the F tile names it
    double f;
    double p;
    double classicEta;
    const char* n;
    const char* postHoc;
};
const OmnibusCase kOmnibus[] = {
    {"groups-classic.csv", "region", "classic_one_way_anova", "Classic one-way ANOVA", 8.53533211158975,
     0.00102885622368874, 0.340931451340262, "36", "Tukey HSD"},
    {"groups-welch.csv", "arm", "welch_anova", "Welch ANOVA", 2.53880535472037, 0.10558300808081,
     0.0402109286642318, "45", "Games-Howell"},
};

class QuantOmnibusTest : public QuantGroupCompareScreenTest, public ::testing::WithParamInterface<OmnibusCase> {};

TEST_P(QuantOmnibusTest, TilesEqualR) {
    const OmnibusCase& c = GetParam();
    {
        openGroups(c.file, c.group);
        OrraQuantGroupCompareScreen screen(state);
        const auto result = state.groupComparisonResult();
        ASSERT_TRUE(result);
        EXPECT_NEAR(result->selectedANOVA.f, c.f, 1e-9);
        EXPECT_NEAR(result->selectedANOVA.pValue, c.p, 1e-9);
        const std::vector<std::array<QString, 3>> tiles = {
            {QStringLiteral("F"), number(c.f, 3), QString::fromUtf8(c.testName)},
            {QStringLiteral("p"), QString::fromStdString(OrraStatFormat::pValue(c.p)), QStringLiteral("Omnibus")},
            // The classic η² also under Welch, whose own result carries none.
            {QStringLiteral("\u03B7\u00B2"), number(c.classicEta, 3), QStringLiteral("Effect size")},
            {QStringLiteral("N"), QString::fromUtf8(c.n), QStringLiteral("3 groups")},
        };
        EXPECT_EQ(screen.tiles()->texts(), tiles);
        EXPECT_NE(screen.tiles()->texts()[2][1], QStringLiteral("0.000"));
        EXPECT_EQ(screen.postHocCard()->tagChip()->text(), QString::fromUtf8(c.postHoc));
        EXPECT_EQ(rowsOf(screen.postHocRows()).size(), 3u);
        EXPECT_EQ(rowsOf(screen.groupRows()).size(), 3u);
        EXPECT_FALSE(screen.notReadyCard()->isVisibleTo(&screen));
        screenshots(screen, screen.page(),
                    QStringLiteral("quant-groups-") + QString::fromUtf8(c.variant), {1100, 1200});
    }
}

INSTANTIATE_TEST_SUITE_P(QuantClassicAndWelch, QuantOmnibusTest, ::testing::ValuesIn(kOmnibus));

TEST_F(QuantGroupCompareScreenTest, GroupRowsRecomputeMeanAndSDFromTheValidValues) {
    openWithCSV("g,score\nA,1\nA,2\nA,4\nB,10\nB,\nB,13\nB,NA\n");
    setRoles({{"g", OrraVariableStrand::demographic}, {"score", OrraVariableStrand::quantOutcome}});
    OrraQuantGroupCompareScreen screen(state);
    // A: 1, 2, 4 (mean 2.33, sd 1.53); B: 10, 13 (mean 11.5, sd 2.12).
    EXPECT_EQ(rowsOf(screen.groupRows()),
              (std::vector<QStringList>{{QStringLiteral("A"), QStringLiteral("n=3"), QStringLiteral("M=2.33"),
                                         QStringLiteral("SD=1.53")},
                                        {QStringLiteral("B"), QStringLiteral("n=2"), QStringLiteral("M=11.50"),
                                         QStringLiteral("SD=2.12")}}));
}

TEST_F(QuantGroupCompareScreenTest, KruskalWallisShowsEpsilonSquaredUnderItsOwnName) {
    // Groups without spread: no F test can be computed, Kruskal-Wallis is selected.
    // R: kruskal.test(score ~ arm) H = 5, p = 0.0820849986238987; ε² = (H - k + 1) / (n - k) = 1.
    openGroups("kruskal.csv", "arm");
    OrraQuantGroupCompareScreen screen(state);
    const auto result = state.groupComparisonResult();
    ASSERT_TRUE(result);
    ASSERT_EQ(result->selectedVariant, vantrel::ANOVAVariant::kruskalWallis);
    const auto tiles = screen.tiles()->texts();
    EXPECT_EQ(tiles[0][1], number(5, 3));
    EXPECT_EQ(tiles[0][2], QStringLiteral("Kruskal-Wallis"));
    EXPECT_EQ(tiles[1][1], QStringLiteral("0.082"));
    EXPECT_EQ(tiles[2][0], QStringLiteral("\u03B5\u00B2"));
    EXPECT_EQ(tiles[2][1], number(1, 3));
    EXPECT_EQ(screen.postHocCard()->tagChip()->text(), QStringLiteral("Dunn test"));
}

TEST(QuantGroupCompareEffectSize, WelchWithoutAClassicResultShowsADash) {
    vantrel::GroupComparisonAnalysisResult result;
    result.selectedVariant = vantrel::ANOVAVariant::welch;
    result.selectedANOVA.etaSquared = 0; // what the Welch result carries
    EXPECT_EQ(OrraQuantGroupCompareScreen::effectSizeTile(result),
              std::make_pair(QStringLiteral("\u03B7\u00B2"), QStringLiteral("\u2014")));
    // The effect size of the groups the test compared, not the classic ANOVA's of all groups.
    result.classicANOVA = vantrel::ANOVAResult{};
    result.classicANOVA->etaSquared = 0.5;
    result.effectSizes.etaSquared = 0.25;
    EXPECT_EQ(OrraQuantGroupCompareScreen::effectSizeTile(result).second, QStringLiteral("0.250"));
}

TEST(QuantGroupCompareText, PValuesComeFromTheOneFormatter) {
    const struct {
        double p;
        const char* text;
    } cases[] = {
        {0.0004, "< .001***"},
        {0.0123, "0.012*"},
        {0.2, "0.200"},
        {0.004, "0.004**"},
        {std::numeric_limits<double>::quiet_NaN(), "\u2014"},
        {std::numeric_limits<double>::infinity(), "\u2014"},
    };
    for (const auto& c : cases) EXPECT_EQ(quant::pText(c.p), QString::fromUtf8(c.text)) << c.p;
}

TEST_F(QuantGroupCompareScreenTest, OneValidGroupShowsNotReadyAndNothingElse) {
    openWithCSV("g,score\nA,1\nA,2\nA,4\nB,10\nB,\n");
    setRoles({{"g", OrraVariableStrand::demographic}, {"score", OrraVariableStrand::quantOutcome}});
    OrraQuantGroupCompareScreen screen(state);
    EXPECT_TRUE(screen.notReadyCard()->isVisibleTo(&screen));
    EXPECT_TRUE(showsLabel(&screen, QStringLiteral("Need at least two groups with two valid outcome values each. "
                                                   "Review variable roles and missing data.")));
    EXPECT_FALSE(screen.results()->isVisibleTo(&screen));
    screenshots(screen, screen.page(), QStringLiteral("quant-groups-not-ready"), {1000, 600});

    // Without a grouping candidate: the way to the roles and nothing below the setup card.
    setRoles({{"g", OrraVariableStrand::qualText}});
    EXPECT_TRUE(showsLabel(&screen, QStringLiteral("Assign outcome and grouping variables")));
    EXPECT_FALSE(screen.notReadyCard()->isVisibleTo(&screen));
    EXPECT_FALSE(screen.results()->isVisibleTo(&screen));
    const auto step = state.activePipelineStepID();
    auto* roles = visibleButton(&screen, QStringLiteral("Variable Roles"));
    ASSERT_NE(roles, nullptr);
    roles->click();
    EXPECT_EQ(state.selection(), OrraStudioScreen::variableRoles);
    EXPECT_EQ(state.activePipelineStepID(), step);
}

TEST_F(QuantGroupCompareScreenTest, PostHocListStopsAtTwentyPairs) {
    openGroups("groups-eight.csv", "site");
    OrraQuantGroupCompareScreen screen(state);
    const auto result = state.groupComparisonResult();
    ASSERT_TRUE(result);
    ASSERT_EQ(result->pairwiseComparisons.size(), 28u);
    const auto rows = rowsOf(screen.postHocRows());
    ASSERT_EQ(rows.size(), 20u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& pair = result->pairwiseComparisons[i];
        EXPECT_EQ(rows[i], (QStringList{QString::fromStdString(pair.groupA + " vs " + pair.groupB),
                                        quant::pText(pair.adjustedPValue), QString()}));
    }
}

// A label holding a line or paragraph separator, or another control, stays
// one row of the groups and of the post-hoc list, on one line.
TEST_F(QuantGroupCompareScreenTest, ALabelWithALineBreakStaysOneRowOnOneLine) {
    openWithCSV("grp,score\nGenf\u2028Zug,1\nGenf\u2028Zug,2\nGenf\u2028Zug,3\nBasel,4\nBasel,5\nBasel,6.5\n"
                "Bern\u2029Thun\x07,7\nBern\u2029Thun\x07,8\nBern\u2029Thun\x07,9.5\n");
    setRoles({{"grp", OrraVariableStrand::demographic}, {"score", OrraVariableStrand::quantOutcome}});
    OrraQuantGroupCompareScreen screen(state);
    const auto result = state.groupComparisonResult();
    ASSERT_TRUE(result);
    ASSERT_EQ(result->pairwiseComparisons.size(), 3u);
    const auto oneLine = [](const QString& cell) {
        return std::none_of(cell.begin(), cell.end(), [](QChar c) {
            return c == QChar::LineSeparator || c == QChar::ParagraphSeparator || c.category() == QChar::Other_Control;
        });
    };
    const auto groups = rowsOf(screen.groupRows());
    ASSERT_EQ(groups.size(), 3u);
    for (const QStringList& row : groups)
        for (const QString& cell : row) EXPECT_TRUE(oneLine(cell)) << cell.toStdString();
    EXPECT_TRUE(std::any_of(groups.begin(), groups.end(), [](const QStringList& row) { return row.value(0) == QStringLiteral("GenfZug"); }));
    const auto pairs = rowsOf(screen.postHocRows());
    ASSERT_EQ(pairs.size(), 3u);
    for (const QStringList& row : pairs) {
        for (const QString& cell : row) EXPECT_TRUE(oneLine(cell)) << cell.toStdString();
        EXPECT_EQ(row.value(0).count(QStringLiteral(" vs ")), 1) << row.value(0).toStdString();
    }
}

TEST_F(QuantGroupCompareScreenTest, EveryPairIsListedAndAPairThatCannotBeTestedSaysWhy) {
    // Four teams, Ñandú-Team of two (data/quant/groups-small.R): Welch ANOVA
    // and Games-Howell by hand in R. The pairs with Ñandú-Team have about one
    // degree of freedom, where the studentized range (R's ptukey) gives none.
    openGroups("groups-small.csv", "team");
    OrraQuantGroupCompareScreen screen(state);
    const auto result = state.groupComparisonResult();
    ASSERT_TRUE(result);
    ASSERT_EQ(result->selectedVariant, vantrel::ANOVAVariant::welch);
    EXPECT_NEAR(result->selectedANOVA.f, 7.10349135815468, 1e-9);
    EXPECT_EQ(screen.postHocCard()->tagChip()->text(), QStringLiteral("Games-Howell"));
    EXPECT_EQ(screen.tiles()->texts()[3][2], QStringLiteral("4 groups"));

    const QString tooFew = QStringLiteral("too few cases in \u00D1and\u00FA-Team for this test");
    const struct {
        const char* pair;
        double df, q, p; // NaN p: not tested
    } expected[] = {
        // The groups in the screen's order (by name); df and q do not depend
        // on which group of a pair comes first.
        {"Café Nord vs Ñandú-Team", 1.00285014884338, 1.02729322320238, kNaN},
        {"Café Nord vs Øresund", 17.397008276038, 7.20800517958772, 0.000442411494555595},
        {"Café Nord vs Zürich-Süd", 9.24460247998569, 2.01827360073242, 0.513996325655452},
        {"Ñandú-Team vs Øresund", 1.02273614755371, 0.213466733374394, kNaN},
        {"Ñandú-Team vs Zürich-Süd", 1.21934628416209, 0.351873119327924, kNaN},
        {"Øresund vs Zürich-Süd", 10.9629032362354, 0.455246141117018, 0.98783169729048},
    };
    const auto rows = rowsOf(screen.postHocRows());
    ASSERT_EQ(rows.size(), 6u);
    ASSERT_EQ(result->pairwiseComparisons.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        const auto& e = expected[i];
        const auto& pair = result->pairwiseComparisons[i];
        SCOPED_TRACE(e.pair);
        EXPECT_EQ(rows[i][0], QString::fromUtf8(e.pair));
        if (std::isnan(e.p)) {
            EXPECT_EQ(rows[i][1], QStringLiteral("\u2014"));
            EXPECT_EQ(rows[i][2], tooFew);
            EXPECT_TRUE(pair.untestedReason);
            continue;
        }
        EXPECT_EQ(rows[i][1], quant::pText(e.p));
        EXPECT_EQ(rows[i][2], QString());
        ASSERT_TRUE(pair.degreesOfFreedom);
        EXPECT_NEAR(*pair.degreesOfFreedom, e.df, 1e-9 * e.df);
        EXPECT_NEAR(pair.testStatistic, e.q, 1e-9 * e.q);
        EXPECT_NEAR(pair.adjustedPValue, e.p, 1e-7 * std::max(e.p, 1e-3));
    }
    screenshots(screen, screen.page(), QStringLiteral("quant-groups-untested-pairs"), {1100, 1300});
}

// Groups whose members all gave one answer, whole or decimal: R's var of
// each is exactly 0, so oneway.test is NaN on all groups, and on the groups
// that vary it gives the Welch test shown, selected by the median-centred
// Levene test. η² and N are those of the groups it compared (aov of those
// groups), not of all groups: an effect size describes its test's groups.
struct FlatGroupsCase {
    std::filesystem::path file;
    const char* group;
    const char* outcome;
    double f, df2, p, eta;
    const char* evidence; // how the summary reads the p value
    const char* n;        // the values of the groups Welch's test compared
    const char* compared; // the N tile's detail: the groups Welch's test compared
    std::size_t rows;     // the descriptives list every group
    const char* caution;
    const char* firstGroup;
    const char* screenshot;
};
const FlatGroupsCase kFlatGroups[] = {
    // Four units rating 1-7, Z1 and Z2 (three members each) all giving one
    // answer (data/quant/groups-constant.R): F(1, 25.78) = 0.598, p = 0.446
    // on U1 and U2; Levene (median) p 0.0066.
    {quantFixture("groups-constant.csv"), "unit", "score", 0.598061811516615, 25.780414463981, 0.446351993897534,
     0.0197568389057751, "did not find", "30", "2 groups", 4,
     "Z1 and Z2 have no variation, so Welch's test cannot weigh them; it compares U1 and U2 only.", "U1",
     "quant-groups-without-variation"},
    // Five teams' grade point averages, Delta (3.3, 3.3, 3.3) and Elm (2.7,
    // 2.7) each giving one value (data/quant/groups-equal-decimals.R): F(2,
    // 10.26) = 0.922, p = 0.428 on the other three; Levene (median) p 0.0011.
    {quantFixture("groups-equal-decimals.csv"), "team", "gpa", 0.922084575496856, 10.2599836217981,
     0.428281719944854, 0.104952480540674, "did not find", "24", "3 groups", 5,
     "Delta and Elm have no variation, so Welch's test cannot weigh them; it compares Aspen, Birch and Cedar only.",
     "Aspen", "quant-groups-equal-decimals"},
    // na.omit(carData::Chile), population by region, as R's write.csv gives
    // it (the engine's data/stats/constant_group_reference.R): Santiago is
    // one value; F(3, 463.89) = 73.458 on the other four regions, whose η² is
    // .040 (.520 over all five).
    {orra::testing::engineTestData() / "stats" / "constant-group" / "chile.csv", "region", "population",
     73.4582221180422, 463.88912745737, 6.87624720283308e-39, 0.0398010554235923, "found", "1583", "4 groups", 5,
     "SA has no variation, so Welch's test cannot weigh it; it compares C, M, N and S only.", "C",
     "quant-groups-chile"},
};

class QuantFlatGroupsTest : public QuantGroupCompareScreenTest, public ::testing::WithParamInterface<FlatGroupsCase> {};

TEST_P(QuantFlatGroupsTest, AreNamedAndNotCountedOnTheScreenAndInTheReport) {
    {
        const FlatGroupsCase& c = GetParam();
        openWithFile(c.file);
        setRoles({{c.group, OrraVariableStrand::demographic}, {c.outcome, OrraVariableStrand::quantOutcome}});
        OrraQuantGroupCompareScreen screen(state);
        const auto result = state.groupComparisonResult();
        ASSERT_TRUE(result);
        ASSERT_EQ(result->selectedVariant, vantrel::ANOVAVariant::welch);
        EXPECT_NEAR(result->selectedANOVA.f, c.f, 1e-12);
        EXPECT_NEAR(result->selectedANOVA.dfDenominator, c.df2, 1e-12);
        EXPECT_NEAR(result->selectedANOVA.pValue, c.p, 1e-9);
        const std::vector<std::array<QString, 3>> tiles = {
            {QStringLiteral("F"), number(c.f, 3), QStringLiteral("Welch ANOVA")},
            {QStringLiteral("p"), quant::pText(c.p), QStringLiteral("Omnibus")},
            {QStringLiteral("\u03B7\u00B2"), number(c.eta, 3), QStringLiteral("Effect size")},
            {QStringLiteral("N"), QString::fromUtf8(c.n), QString::fromUtf8(c.compared)},
        };
        EXPECT_EQ(screen.tiles()->texts(), tiles);
        EXPECT_EQ(rowsOf(screen.groupRows()).size(), c.rows);

        // The caution follows the summary and the test choice.
        const QString caution = QString::fromUtf8(c.caution);
        const auto& lines = screen.interpretation()->lines();
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines[0].detail, QStringLiteral("Vantrel ") + QString::fromUtf8(c.evidence) +
                                       QStringLiteral(" evidence that average ") +
                                       QString::fromUtf8(c.outcome) + QStringLiteral(" differs across ") +
                                       QString::fromUtf8(c.group) + QStringLiteral(" groups using Welch ANOVA."));
        EXPECT_EQ(lines[1].title, QStringLiteral("Test choice"));
        EXPECT_EQ(lines[2].title, QStringLiteral("Caution"));
        EXPECT_EQ(lines[2].detail, caution);
        EXPECT_TRUE(lines[2].caution);
        EXPECT_TRUE(showsLabel(&screen, caution));

        // The report's line says which groups the F compares, above all of them.
        choose(screen.groupPicker(), QString::fromUtf8(c.group));
        const std::string report = OrraReportComposer::compose(state.reportComposerInput());
        const std::string line = "  " + std::string(c.outcome) + " by " + c.group + ": F(" +
                                 number(result->selectedANOVA.dfNumerator, 0).toStdString() + ", " +
                                 number(c.df2, 2).toStdString() + ") = " + number(c.f, 3).toStdString() +
                                 ", p = " + OrraStatFormat::pValue(c.p) + ", \u03B7\u00B2 = " +
                                 number(c.eta, 3).toStdString() + ". " + c.caution + "\n    " + c.firstGroup + ": M = ";
        EXPECT_NE(report.find(line), std::string::npos) << report;
        screenshots(screen, screen.page(), QString::fromUtf8(c.screenshot), {1100, 1300});
    }
}

INSTANTIATE_TEST_SUITE_P(QuantGroupsWithoutVariation, QuantFlatGroupsTest, ::testing::ValuesIn(kFlatGroups));

TEST_F(QuantGroupCompareScreenTest, TeamsOfOneDecimalKeepTheirRowsAndAreNotTestedAgainstEachOther) {
    openWithFile(quantFixture("groups-equal-decimals.csv"));
    setRoles({{"team", OrraVariableStrand::demographic}, {"gpa", OrraVariableStrand::quantOutcome}});
    OrraQuantGroupCompareScreen screen(state);
    // Delta keeps its row, at SD 0.00.
    const auto rows = rowsOf(screen.groupRows());
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[3], (QStringList{QStringLiteral("Delta"), QStringLiteral("n=3"), QStringLiteral("M=3.30"),
                                    QStringLiteral("SD=0.00")}));
    // Games-Howell does not test the two flat teams against each other.
    const auto pairs = rowsOf(screen.postHocRows());
    const auto flatPair = std::find_if(pairs.begin(), pairs.end(), [](const QStringList& row) {
        return row.value(0) == QStringLiteral("Delta vs Elm");
    });
    ASSERT_NE(flatPair, pairs.end());
    EXPECT_EQ(flatPair->value(1), QStringLiteral("\u2014"));
    EXPECT_EQ(flatPair->value(2), QStringLiteral("no variation within Delta and Elm for this test"));
}

TEST_F(QuantGroupCompareScreenTest, GroupsAndRowsLeftOutAreNamedOnTheScreenAndInTheReport) {
    // Leer has no valid score and two rows have no group. A: 1, 2, 3 and
    // B: 4, 5, 6 give F(1, 4) = 13.5, p = 0.0213 (R: pf(13.5, 1, 4, lower.tail
    // = FALSE) = 0.021311641128756), η² = 13.5 / 17.5.
    openWithCSV("grp,score\nA,1\nA,2\nA,3\nB,4\nB,5\nB,6\nLeer,\nLeer,\n,7\nNA,8\n");
    setRoles({{"grp", OrraVariableStrand::demographic}, {"score", OrraVariableStrand::quantOutcome}});
    OrraQuantGroupCompareScreen screen(state);
    const auto result = state.groupComparisonResult();
    ASSERT_TRUE(result);
    ASSERT_EQ(result->selectedVariant, vantrel::ANOVAVariant::classicOneWay);
    const double p = 0.021311641128756;
    EXPECT_NEAR(result->selectedANOVA.pValue, p, 1e-12);
    const QString tooFew = QStringLiteral("Leer has fewer than two valid outcome values.");
    const QString noGroup = QStringLiteral("2 rows were excluded because the group value was missing.");
    EXPECT_TRUE(showsLabel(&screen, tooFew));
    EXPECT_TRUE(showsLabel(&screen, noGroup));

    choose(screen.groupPicker(), QStringLiteral("grp"));
    const std::string report = OrraReportComposer::compose(state.reportComposerInput());
    const std::string line = "  score by grp: F(1, 4) = 13.500, p = " + OrraStatFormat::pValue(p) + ", \u03B7\u00B2 = " +
                             number(13.5 / 17.5, 3).toStdString() + ". " + tooFew.toStdString() + " " +
                             noGroup.toStdString() + "\n    A: M = ";
    EXPECT_NE(report.find(line), std::string::npos) << report;
}

TEST_F(QuantGroupCompareScreenTest, InfiniteOutcomesLeftOutAreNamedOnTheScreenAndInTheReport) {
    // 1e400 reads as infinity. R's aov refuses the rows ("NA/NaN/Inf in 'y'");
    // on the eight finite ones, A: 1-4 and B: 4-7, it gives F(1, 6) = 10.8,
    // p = 0.016689984315831 (pf(10.8, 1, 6, lower.tail = FALSE)).
    openWithCSV("grp,score\nA,1\nA,2\nA,3\nA,4\nA,1e400\nB,4\nB,5\nB,6\nB,7\nB,1e400\n");
    setRoles({{"grp", OrraVariableStrand::demographic}, {"score", OrraVariableStrand::quantOutcome}});
    OrraQuantGroupCompareScreen screen(state);
    const auto result = state.groupComparisonResult();
    ASSERT_TRUE(result);
    EXPECT_NEAR(result->selectedANOVA.f, 10.8, 1e-12);
    const double p = 0.016689984315831;
    EXPECT_NEAR(result->selectedANOVA.pValue, p, 1e-12);
    const QString infinite = QStringLiteral("2 rows have infinite outcome values and were left out.");
    EXPECT_TRUE(showsLabel(&screen, infinite));

    choose(screen.groupPicker(), QStringLiteral("grp"));
    const std::string report = OrraReportComposer::compose(state.reportComposerInput());
    EXPECT_NE(report.find("= 10.800, p = " + OrraStatFormat::pValue(p) + ", \u03B7\u00B2 = " +
                          number(18.0 / 28.0, 3).toStdString() + ". " + infinite.toStdString() + "\n"),
              std::string::npos)
        << report;
}

TEST_F(QuantGroupCompareScreenTest, PickerChangesSetDirtyRewriteSettingsAndTheResult) {
    openWithCSV("g,x,y\nA,1,10\nA,2,30\nA,3,20\nB,4,11\nB,6,31\nB,5,22\nC,9,12\nC,8,29\nC,7,21\n");
    setRoles({{"g", OrraVariableStrand::demographic},
              {"x", OrraVariableStrand::quantOutcome},
              {"y", OrraVariableStrand::quantOutcome}});
    state.saveProject();
    state.flushAreaWrites();
    ASSERT_FALSE(state.isDirty());
    OrraQuantGroupCompareScreen screen(state);
    EXPECT_EQ(screen.outcomePicker()->currentText(), QStringLiteral("x"));
    const QString before = screen.tiles()->texts()[0][1];
    choose(screen.outcomePicker(), QStringLiteral("y"));
    EXPECT_TRUE(state.isDirty());
    const auto file = settingsFile();
    EXPECT_EQ(file.value("selectedOutcomeVariableName", ""), "y");
    EXPECT_EQ(file.value("selectedGroupVariableName", ""), "g");
    EXPECT_NE(screen.tiles()->texts()[0][1], before);
    EXPECT_EQ(screen.tiles()->texts()[0][1],
              number(state.groupComparisonResult()->selectedANOVA.f, 3));
}

// Scale items only: the screen opens on q1 by q2, not q1 by q1. An outcome
// picked that is the group moves the group to the first other item; the
// group picker may still pick the outcome itself, which the screen shows and
// the report declines to state.
TEST_F(QuantGroupCompareScreenTest, PickersNeverPairAVariableWithItselfUnlessTheResearcherDoes) {
    openWithFile(orra::testing::stateTestData() / "quant" / "defaults" / "scale-items.csv");
    state.setStudyDesign(OrraStudyDesign::convergent);
    OrraQuantGroupCompareScreen screen(state);
    EXPECT_EQ(screen.outcomePicker()->currentText(), QStringLiteral("q1"));
    EXPECT_EQ(screen.groupPicker()->currentText(), QStringLiteral("q2"));
    ASSERT_TRUE(screen.results()->isVisibleTo(&screen));

    choose(screen.outcomePicker(), QStringLiteral("q2"));
    EXPECT_EQ(screen.groupPicker()->currentText(), QStringLiteral("q1"));
    EXPECT_EQ(settingsFile().value("selectedGroupVariableName", ""), "q1");
    choose(screen.outcomePicker(), QStringLiteral("q3"));
    EXPECT_EQ(screen.groupPicker()->currentText(), QStringLiteral("q1")) << "a group beside another outcome stays";

    choose(screen.groupPicker(), QStringLiteral("q3"));
    screen.appear(); // as when the screen is shown again
    EXPECT_EQ(screen.outcomePicker()->currentText(), QStringLiteral("q3"));
    EXPECT_EQ(screen.groupPicker()->currentText(), QStringLiteral("q3"));
    EXPECT_TRUE(screen.results()->isVisibleTo(&screen));
    const std::string report = OrraReportComposer::compose(state.reportComposerInput());
    EXPECT_NE(report.find("  q3 by q3: no comparison is reported, because q3 is both the outcome and the grouping "
                          "variable.\n"),
              std::string::npos)
        << report;
    EXPECT_EQ(report.find("H(4)"), std::string::npos) << report;
}

// Waits (events flowing) until the comparison on the worker has been kept.
bool waitForComparison(const OrraStudioState& state) {
    const bool kept = orra::testing::waitUntil([&] { return !state.isGroupComparisonRunning(); });
    QCoreApplication::processEvents();
    return kept;
}

TEST_F(QuantGroupCompareScreenTest, ALargeDatasetIsComparedOnAWorkerAndShowsTheLatestChoice) {
    openLargeDataset();
    OrraQuantGroupCompareScreen screen(state);
    // The first result is on its way: the busy line shows, no result and no "Not ready" yet.
    EXPECT_TRUE(screen.busyIndicator()->isVisibleTo(&screen));
    EXPECT_FALSE(screen.results()->isVisibleTo(&screen));
    EXPECT_FALSE(screen.notReadyCard()->isVisibleTo(&screen));
    screenshots(screen, screen.page(), QStringLiteral("quant-groups-busy"), {1000, 500});
    ASSERT_TRUE(waitForComparison(state));
    EXPECT_FALSE(screen.busyIndicator()->isVisibleTo(&screen));
    ASSERT_TRUE(screen.results()->isVisibleTo(&screen));

    // Two switches while the first runs: the screen ends on the last choice, with the
    // figures a synchronous run gives.
    choose(screen.outcomePicker(), QStringLiteral("m2"));
    EXPECT_TRUE(screen.busyIndicator()->isVisibleTo(&screen));
    choose(screen.outcomePicker(), QStringLiteral("m3"));
    ASSERT_TRUE(waitForComparison(state));
    EXPECT_FALSE(screen.busyIndicator()->isVisibleTo(&screen));
    const auto fresh = QuantVariables::groupComparisonResult(state.dataset(), state.quantSettingsStorage());
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->outcomeName, "m3");
    EXPECT_EQ(screen.tiles()->texts()[0][1], number(fresh->selectedANOVA.f, 3));
    EXPECT_EQ(screen.tiles()->texts()[3][1], QStringLiteral("20000"));
}

// When no worker can start (no memory or address space for its stack), the
// comparison of a large dataset is made here and shows at once: the screen
// never waits for a worker that is not there.
TEST_F(QuantGroupCompareScreenTest, ALargeDatasetWhoseWorkerCannotStartIsComparedHere) {
    openLargeDataset();
    vantrel::WorkerThread::failureSeam().set([](std::string_view) { return true; });
    OrraQuantGroupCompareScreen screen(state);
    choose(screen.outcomePicker(), QStringLiteral("m2"));
    vantrel::WorkerThread::failureSeam().set({});
    EXPECT_FALSE(state.isGroupComparisonRunning());
    EXPECT_FALSE(screen.busyIndicator()->isVisibleTo(&screen));
    ASSERT_TRUE(screen.results()->isVisibleTo(&screen));
    const auto fresh = QuantVariables::groupComparisonResult(state.dataset(), state.quantSettingsStorage());
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->outcomeName, "m2");
    EXPECT_EQ(screen.tiles()->texts()[0][1], number(fresh->selectedANOVA.f, 3));
}

// 100,000 rows × 40 columns, eight groups (the Tukey path): how long a switch
// of outcome holds the main thread, how long until the new result shows, and
// a keystroke in the report's author field read by the report input.
TEST_F(QuantGroupCompareScreenTest, DISABLED_SwitchingTheOutcomeOnALargeDataset) {
    const auto csv = root() / "large.csv";
    orra::testing::writeLargeQuantCSV(csv, 100000, 8, 39);
    QElapsedTimer timer;
    timer.start();
    openWithFile(csv);
    std::fprintf(stderr, "import: %lld ms\n", static_cast<long long>(timer.elapsed()));
    setRoles({{"site", OrraVariableStrand::demographic}});
    state.applyStrandToNumericVariables(OrraVariableStrand::quantOutcome);
    OrraQuantGroupCompareScreen screen(state);
    ASSERT_TRUE(waitForComparison(state));
    ASSERT_EQ(state.groupComparisonResult()->postHocMethod, vantrel::PostHocMethod::tukeyHSD);
    for (const char* outcome : {"m2", "m3", "m4", "m2"}) {
        timer.restart();
        choose(screen.outcomePicker(), QString::fromUtf8(outcome));
        const double blocked = timer.nsecsElapsed() / 1e6;
        ASSERT_TRUE(waitForComparison(state));
        const double shown = timer.nsecsElapsed() / 1e6;
        std::fprintf(stderr, "switch to %s: main thread held %.1f ms, result shown after %.1f ms\n", outcome, blocked,
                     shown);
        EXPECT_EQ(screen.tiles()->texts()[0][1], number(state.groupComparisonResult()->selectedANOVA.f, 3));
    }
    OrraReportWorkspace report = state.reportWorkspaceStorage();
    (void)state.reportComposerInput(); // the report's first read computes what it shows
    for (const char* author : {"A", "An", "Ann"}) {
        timer.restart();
        report.authorLine = author;
        state.setReportWorkspaceStorage(report);
        (void)state.reportComposerInput();
        std::fprintf(stderr, "author keystroke: %.1f ms\n", timer.nsecsElapsed() / 1e6);
    }
}

} // namespace
}  // namespace quant_group_compare_screen_tests
} // namespace orra::apptest
