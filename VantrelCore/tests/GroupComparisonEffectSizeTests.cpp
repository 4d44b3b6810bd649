// Every effect size describes the groups its test compared. With a group that
// has no variation, Welch's test compares the others (its weight n / s² would
// be infinite), so the eta and omega squared beside it, and the sentence on
// the size of the effect, are those of the others' classic sums of squares;
// the classic ANOVA and Kruskal-Wallis compare every group, and so do their
// effect sizes. The pairwise procedures' standardized differences are over
// the pair.
//
// Data frames shipped with R, each with a group of one value, written by
// data/stats/constant_group_reference.R into data/stats/constant-group/; the
// figures are R's (oneway.test, summary(aov()) on the groups compared,
// kruskal.test), frozen in constant_group_reference.out.
#include "VantrelCore/stats/GroupComparisonEngine.hpp"
#include "VantrelCore/stats/PostHocComparisons.hpp"

#include "VantrelCore/import/SpreadsheetImporter.hpp"
#include "testing/TestData.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace vantrel {
namespace group_comparison_effect_size_tests {

namespace {

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

const std::string kSmall = "The estimated effect appears small; context matters.";
const std::string kLarge = "The estimated effect appears large by conventional rules of thumb; context still matters.";

struct Frame {
    ImportedDataset dataset;
    std::optional<GroupComparisonAnalysisResult> result;
};

Frame analysed(const std::string& name) {
    Frame frame{SpreadsheetImporter::importData(orra::testing::engineTestData() / "stats" / "constant-group" /
                                                (name + ".csv")),
                std::nullopt};
    // The outcome, then the group.
    const std::string& outcome = frame.dataset.headers.at(0);
    const std::string& group = frame.dataset.headers.at(1);
    const NumberColumn y = frame.dataset.numberColumn(outcome);
    frame.result = GroupComparisonEngine::analyze(outcome, group, frame.dataset.values(group), y.values,
                                                  "analysis-by-analysis deletion", y.notNumbers);
    return frame;
}

std::vector<std::string> labels(const std::vector<const GroupSummary*>& groups) {
    std::vector<std::string> result;
    for (const GroupSummary* group : groups) result.push_back(group->groupLabel);
    return result;
}

void expectNear(std::optional<double> actual, double expected, const char* what) {
    if (std::isnan(expected)) {
        EXPECT_FALSE(actual.has_value()) << what;
        return;
    }
    ASSERT_TRUE(actual.has_value()) << what;
    EXPECT_NEAR(*actual, expected, 1e-9 * std::max(1.0, std::abs(expected))) << what;
}

struct ConstantGroupCase {
    const char* frame;
    ANOVAVariant selected;
    std::vector<std::string> compared; // the groups the selected test compared
    double statistic, p;
    double eta, omega;   // the classic ANOVA's of the compared groups (none under Kruskal-Wallis)
    double allGroupsEta; // the classic ANOVA's own, over every group (none without it)
    double epsilon;      // Kruskal-Wallis's, over every group
    const std::string& sentence;
};

const ConstantGroupCase kCases[] = {
    // na.omit(carData::Chile), population by region: Santiago (SA) is one
    // value, 848 times. Welch F(3, 463.89) = 73.458 on C, M, N and S, whose
    // eta squared is .040, not the .520 of all five regions.
    {"chile", ANOVAVariant::welch, {"C", "M", "N", "S"}, 73.4582221180422, 6.87624720283308e-39,
     0.0398010554235923, 0.0379536584023953, 0.519810934144963, 0.511858161986582, kSmall},
    // na.omit(carData::Highway1), shld by htype: FAI has one shoulder width.
    {"shoulder", ANOVAVariant::welch, {"MA", "MC", "PA"}, 7.94141109014543, 0.0736776679198973,
     0.378702365207763, 0.331965442186862, 0.478227459016393, 0.460874532319929, kLarge},
    // na.omit(MASS::fgl), K by type: the nine tableware glasses hold no potassium.
    {"potassium", ANOVAVariant::welch, {"Con", "Head", "Veh", "WinF", "WinNF"}, 2.50184067818484,
     0.0555835994822297, 0.152027547462171, 0.134497846069452, 0.173752788573078, 0.22159544887811, kLarge},
    // na.omit(carData::Highway1), lane by htype: MC is constant, but the spreads
    // pass the median-centred Levene test (p .18): the classic ANOVA compares all four.
    {"lane", ANOVAVariant::classicOneWay, {"FAI", "MA", "MC", "PA"}, 13.2731964398959, 6.05414400333952e-06,
     0.532208071198404, 0.485621059808708,
     0.532208071198404, 0.486272289903011, kLarge},
    // na.omit(MASS::UScereal), sodium by vitamins: the three cereals of "none"
    // hold 0 mg; Levene p .18, the classic ANOVA over all three groups.
    {"sodium", ANOVAVariant::classicOneWay, {"100%", "enriched", "none"}, 6.14005248416893, 0.00369057981419447,
     0.165321588783057,
     0.136558058369626, 0.165321588783057, 0.101132100032463, kLarge},
    // datasets::CO2, Type by Plant: every plant is one type, so neither F test
    // exists and Kruskal-Wallis, H(11) = 83 over all twelve plants, is selected.
    {"co2type", ANOVAVariant::kruskalWallis,
     {"Mc1", "Mc2", "Mc3", "Mn1", "Mn2", "Mn3", "Qc1", "Qc2", "Qc3", "Qn1", "Qn2", "Qn3"}, 83, 3.86935575313985e-13,
     kNone, kNone, kNone, 1, kLarge},
};

void PrintTo(const ConstantGroupCase& c, std::ostream* out) { *out << c.frame; }

class EffectSizeOverComparedGroups : public ::testing::TestWithParam<ConstantGroupCase> {};

TEST_P(EffectSizeOverComparedGroups, MatchesRBesideTheSelectedTest) {
    const ConstantGroupCase& c = GetParam();
    const Frame frame = analysed(c.frame);
    ASSERT_TRUE(frame.result.has_value());
    const GroupComparisonAnalysisResult& result = *frame.result;
    ASSERT_EQ(result.selectedVariant, c.selected);
    EXPECT_EQ(labels(GroupComparisonEngine::comparedGroups(result.selectedANOVA, result.groupSummaries)), c.compared);
    EXPECT_NEAR(result.selectedANOVA.f, c.statistic, 1e-9 * c.statistic);
    EXPECT_NEAR(result.selectedANOVA.pValue, c.p, 1e-7 * c.p);

    const GroupComparisonEngine::ShownEffectSize shown = GroupComparisonEngine::shownEffectSize(result);
    const bool ranks = c.selected == ANOVAVariant::kruskalWallis;
    EXPECT_EQ(shown.symbol, ranks ? "\u03B5\u00B2" : "\u03B7\u00B2");
    expectNear(shown.value, ranks ? c.epsilon : c.eta, "shown effect size");
    expectNear(result.effectSizes.etaSquared, c.eta, "eta squared");
    expectNear(result.effectSizes.omegaSquared, c.omega, "omega squared");
    expectNear(result.effectSizes.epsilonSquared, c.epsilon, "epsilon squared");
    EXPECT_EQ(result.effectSizes.interpretation, c.sentence);

    // The classic ANOVA keeps its own eta squared, over every group it compared.
    expectNear(result.classicANOVA ? std::optional(result.classicANOVA->etaSquared) : std::nullopt, c.allGroupsEta,
               "classic ANOVA's eta squared");
    // The method record says whose sums of squares they are.
    if (c.selected == ANOVAVariant::welch)
        EXPECT_EQ(result.methodFile.effectSizeMethods.front(),
                  "eta squared from classic one-way ANOVA sums of squares of the groups Welch ANOVA compared");
    else if (!ranks)
        EXPECT_EQ(result.methodFile.effectSizeMethods.front(), "eta squared from classic one-way ANOVA sums of squares");
}

INSTANTIATE_TEST_SUITE_P(FramesShippedWithR, EffectSizeOverComparedGroups, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.frame); });

// Every omnibus test of the engine meets a constant group in the table above:
// each one the driver can select is selected by some frame, and the
// Brown-Forsythe test, never selected and so never shown with an effect
// size, leaves out the same groups as Welch's.
TEST(EffectSizeOverComparedGroups, EveryOmnibusTestMeetsAConstantGroup) {
    for (const ANOVAVariant variant : allCases<ANOVAVariant>()) {
        SCOPED_TRACE(rawValue(variant));
        const bool selectedSomewhere =
            std::any_of(std::begin(kCases), std::end(kCases), [&](const auto& c) { return c.selected == variant; });
        EXPECT_EQ(selectedSomewhere, variant != ANOVAVariant::brownForsythe);
    }
    for (const ConstantGroupCase& c : kCases) {
        SCOPED_TRACE(c.frame);
        const Frame frame = analysed(c.frame);
        ASSERT_TRUE(frame.result.has_value());
        const auto& welch = frame.result->welchANOVA;
        const auto& brownForsythe = frame.result->brownForsytheANOVA;
        ASSERT_EQ(welch.has_value(), brownForsythe.has_value());
        if (welch) EXPECT_EQ(brownForsythe->groupsLeftOut, welch->groupsLeftOut);
    }
}

// Each pairwise procedure beside a constant group (MC, lanes 2 and 2, of
// "lane"): its standardized difference and Hedges' g are over the pair, by
// the procedure's own formula (constant_group_reference.R): Tukey's d over
// the classic ANOVA's root mean square of all four groups, Games-Howell's over
// the pair's mean variance, the t-tests' over the pair's pooled SD; Dunn's
// rank test has none.
TEST(EffectSizeOverComparedGroups, EveryPairwiseProcedureBesideAConstantGroupMatchesR) {
    const Frame frame = analysed("lane");
    ASSERT_TRUE(frame.result.has_value() && frame.result->classicANOVA.has_value());
    std::vector<NamedNumericGroup> groups;
    for (const GroupSummary& group : frame.result->groupSummaries) groups.push_back(group.namedGroup());
    const ANOVAResult& classic = *frame.result->classicANOVA;

    struct Pair {
        const char* a;
        const char* b;
        double d, g;
    };
    struct ProcedureCase {
        PostHocMethod method;
        bool equalVariances;
        std::vector<Pair> pairs; // d and g of each pair with MC; NaN: none
    };
    const std::vector<Pair> tTests = {{"FAI", "MC", 2, 1.68421052631579},
                                      {"MA", "MC", 0.288675134594813, 0.27169424432453},
                                      {"MC", "PA", -1.47196014438797, -1.41308173861246}};
    const std::vector<Pair> welchTTests = {{"FAI", "MC", 2, 1.6},
                                           {"MA", "MC", 0.288675134594813, 0.270249062173867},
                                           {"MC", "PA", -1.47196014438797, -1.40976464532933}};
    const ProcedureCase cases[] = {
        {PostHocMethod::tukeyHSD, true,
         {{"FAI", "MC", 3.29987803416224, 3.22865764493571},
          {"MA", "MC", 0.158647982411646, 0.155223925237294},
          {"MC", "PA", -1.41113205408253, -1.38067596658435}}},
        {PostHocMethod::gamesHowell, false,
         {{"FAI", "MC", 2.5298221281347, 2.02385770250776},
          {"MA", "MC", 0.392232270276368, 0.367196167918302},
          {"MC", "PA", -2.02614490051791, -1.940533144158}}},
        {PostHocMethod::holmPairwiseT, true, tTests},
        {PostHocMethod::holmPairwiseT, false, welchTTests},
        {PostHocMethod::bonferroniPairwiseT, true, tTests},
        {PostHocMethod::bonferroniPairwiseT, false, welchTTests},
        {PostHocMethod::dunn, true, {{"FAI", "MC", kNone, kNone}, {"MA", "MC", kNone, kNone}, {"MC", "PA", kNone, kNone}}},
    };
    for (const PostHocMethod method : allCases<PostHocMethod>())
        EXPECT_TRUE(std::any_of(std::begin(cases), std::end(cases), [&](const auto& c) { return c.method == method; }))
            << rawValue(method);

    for (const ProcedureCase& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.method)) + (c.equalVariances ? " pooled" : " Welch"));
        std::vector<PairwiseComparisonResult> rows;
        switch (c.method) {
        case PostHocMethod::tukeyHSD:
            rows = GroupComparisonEngine::tukeyHSD(groups, classic.msWithin(), static_cast<double>(classic.dfWithin));
            break;
        case PostHocMethod::gamesHowell: rows = GroupComparisonEngine::gamesHowell(groups); break;
        case PostHocMethod::dunn: rows = GroupComparisonEngine::dunnTest(groups); break;
        default: rows = GroupComparisonEngine::pairwiseTTests(groups, c.method, c.equalVariances); break;
        }
        ASSERT_EQ(rows.size(), 6u);
        for (const Pair& pair : c.pairs) {
            SCOPED_TRACE(std::string(pair.a) + " vs " + pair.b);
            const auto row = std::find_if(rows.begin(), rows.end(), [&](const PairwiseComparisonResult& r) {
                return r.groupA == pair.a && r.groupB == pair.b;
            });
            ASSERT_NE(row, rows.end());
            EXPECT_FALSE(row->untestedReason.has_value());
            expectNear(row->effectSize, pair.d, "standardized difference");
            expectNear(row->hedgesG, pair.g, "Hedges' g");
        }
    }
}

} // namespace

} // namespace group_comparison_effect_size_tests
} // namespace vantrel
