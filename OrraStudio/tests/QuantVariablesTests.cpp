#include "OrraStudio/state/QuantVariables.hpp"

#include "VantrelCore/support/UUID.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace orra {
namespace quant_variables_tests {

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using vantrel::DataVariable;
using vantrel::ImportedDataset;
using vantrel::VariableKind;
using namespace QuantVariables;

struct Var {
    std::string name;
    VariableKind assigned;
    bool numeric = true;
    std::int64_t nonMissing = 10;
    std::int64_t unique = 3;
    bool reliability = false;
    bool descriptives = true;
};

DataVariable makeVariable(const Var& v) {
    DataVariable variable = DataVariable::make({.id = vantrel::UUID::random(), .name = v.name, .inferredType = v.assigned});
    variable.assignedType = v.assigned;
    variable.nonMissingCount = v.nonMissing;
    variable.uniqueCount = v.unique;
    if (v.numeric) {
        variable.numericSummary = vantrel::NumericSummary{1, 5, 3};
        variable.numberLikeCount = v.nonMissing;
    }
    variable.includeInReliability = v.reliability;
    variable.includeInDescriptives = v.descriptives;
    return variable;
}

// Headers from the variables; `rows` rows of empty cells unless given.
ImportedDataset makeDataset(const std::vector<Var>& vars, std::size_t rows = 10) {
    ImportedDataset dataset;
    dataset.name = "fixture";
    for (const Var& v : vars) {
        dataset.headers.push_back(v.name);
        dataset.variables.push_back(makeVariable(v));
    }
    dataset.rows.assign(rows, vantrel::Row(vars.size()));
    return dataset;
}

std::vector<std::string> names(const Variables& list) {
    std::vector<std::string> result;
    for (const auto& v : list) result.push_back(v.name);
    return result;
}

// The distinct-value limit a grouping variable may reach, by row count.
TEST(QuantVariableLists, GroupingLimitFollowsTheRowCount) {
    struct Case {
        std::size_t rows;
        std::int64_t limit;
    };
    const Case cases[] = {{23, 12}, {24, 12}, {25, 12}, {26, 13}, {58, 29}, {59, 29}, {60, 30}, {0, 12}, {1000, 30}};
    for (const Case& c : cases) {
        const ImportedDataset dataset = makeDataset(
            {{"atLimit", VariableKind::grouping, false, 5, c.limit}, {"overLimit", VariableKind::grouping, false, 5, c.limit + 1}},
            c.rows);
        EXPECT_EQ(groupingLevelLimit(static_cast<std::int64_t>(c.rows)), c.limit) << c.rows << " rows";
        EXPECT_THAT(names(groupingVariables(dataset)), ElementsAre("atLimit")) << c.rows << " rows";
    }
}

TEST(QuantVariableLists, MembershipByKindCountsAndSummary) {
    using K = VariableKind;
    // name, assigned kind, numeric, non-missing, unique, reliability flag, descriptives flag
    const ImportedDataset dataset = makeDataset({
        {"status", K::status, true, 10, 3},
        {"statusText", K::status, false, 10, 3},
        {"itemText", K::psychometricItem, false, 10, 3, true},
        {"test", K::testItem, true, 10, 3},
        {"outcomeFew", K::outcome, true, 10, 2},
        {"group", K::grouping, true, 10, 4},
        {"background", K::demographicBackground, false, 10, 2},
        {"single", K::grouping, false, 10, 1},
        {"emptyItem", K::rubricItem, true, 0, 0},
        {"adminNum", K::administrative, true, 10, 3},
        {"excludedNum", K::exclude, true, 10, 3},
        {"text", K::textResponse, false, 10, 3},
        {"notDescribed", K::outcome, true, 10, 40, false, false},
    });

    // A column with no cell present is no column of numbers, whatever its role.
    EXPECT_THAT(names(numericVariables(dataset)),
                ElementsAre("status", "test", "outcomeFew", "group", "notDescribed"));
    EXPECT_THAT(names(descriptiveNumericVariables(dataset)), ElementsAre("status", "test", "outcomeFew", "group"));
    // An outcome is never a grouping variable, however few its values; one
    // distinct value or none present is never enough.
    EXPECT_THAT(names(groupingVariables(dataset)), ElementsAre("status", "statusText", "itemText", "test", "group", "background"));
    // A grouping variable is never an outcome; a status without numbers neither.
    EXPECT_THAT(names(outcomeVariables(dataset)), ElementsAre("status", "test", "outcomeFew", "notDescribed"));
    // Items count with or without numbers; other numeric analysed kinds too.
    EXPECT_THAT(names(reliabilityCandidates(dataset)),
                ElementsAre("status", "itemText", "test", "outcomeFew", "group", "emptyItem", "notDescribed"));
}

TEST(QuantVariableSelections, GettersNeedTheNameInTheirOwnList) {
    const ImportedDataset dataset = makeDataset({{"score", VariableKind::outcome, true, 10, 40},
                                                 {"team", VariableKind::grouping, false, 10, 3},
                                                 {"score", VariableKind::outcome, true, 10, 5}});
    OrraQuantSettings settings;
    settings.selectedDescriptiveVariableName = "score";
    settings.selectedDescriptiveGroupName = "score"; // an outcome: not offered for grouping
    settings.selectedOutcomeVariableName = "team";   // not numeric: not offered as outcome
    settings.selectedGroupVariableName = "team";

    ASSERT_TRUE(selectedDescriptiveVariable(dataset, settings));
    EXPECT_EQ(selectedDescriptiveVariable(dataset, settings)->uniqueCount, 40) << "first match wins";
    EXPECT_FALSE(selectedDescriptiveGroupingVariable(dataset, settings));
    EXPECT_FALSE(selectedOutcomeVariable(dataset, settings));
    ASSERT_TRUE(selectedGroupVariable(dataset, settings));
    EXPECT_EQ(selectedGroupVariable(dataset, settings)->name, "team");

    settings.selectedDescriptiveVariableName = "Score"; // names compare exactly
    EXPECT_FALSE(selectedDescriptiveVariable(dataset, settings));
}

TEST(QuantVariableSelections, RefreshKeepsValidChoicesAndRepairsTheRest) {
    ImportedDataset dataset = makeDataset(
        {
            {"age", VariableKind::outcome, true, 10, 8},
            {"q1", VariableKind::psychometricItem, true, 10, 4, true},
            {"q2", VariableKind::psychometricItem, true, 10, 4, true},
            {"q3", VariableKind::psychometricItem, true, 10, 4, false},
            {"team", VariableKind::grouping, false, 10, 3},
        },
        0);
    // The flagged items hold five-point answers, so they read as scale items.
    for (int r = 0; r < 10; ++r) {
        const std::string answer = std::to_string(1 + r % 5);
        dataset.rows.push_back(vantrel::Row{std::to_string(20 + r), answer, answer, answer, r % 2 ? "A" : "B"});
    }

    OrraQuantSettings stored;
    stored.selectedDescriptiveVariableName = "q2";
    stored.selectedDescriptiveGroupName = "team";
    stored.selectedOutcomeVariableName = "q3";
    stored.selectedGroupVariableName = "q1";
    stored.selectedReliabilityItemNames = {"q3", "gone", "q3"};
    stored.constructName = " Wellbeing ";
    stored.scaleScoreMethod = vantrel::ScaleScoreMethod::sum;
    stored.minimumItemCompletion = 0.5;

    // Still-offered names stay, duplicates included; the flags are not consulted.
    OrraQuantSettings kept = refreshedSettings(dataset, stored);
    EXPECT_EQ(kept.selectedDescriptiveVariableName, "q2");
    EXPECT_EQ(kept.selectedDescriptiveGroupName, "team");
    EXPECT_EQ(kept.selectedOutcomeVariableName, "q3");
    EXPECT_EQ(kept.selectedGroupVariableName, "q1");
    EXPECT_THAT(kept.selectedReliabilityItemNames, ElementsAre("q3", "q3"));
    EXPECT_EQ(kept.constructName, " Wellbeing ");
    EXPECT_EQ(kept.scaleScoreMethod, vantrel::ScaleScoreMethod::sum);
    EXPECT_EQ(kept.minimumItemCompletion, 0.5);

    // Vanished names: the optional grouping becomes none, the others the first
    // candidate (for the group one in a background role, so "team" before the
    // item q1), the items the flagged scale items in dataset order.
    OrraQuantSettings vanished = stored;
    vanished.selectedDescriptiveVariableName = "old";
    vanished.selectedDescriptiveGroupName = "old";
    vanished.selectedOutcomeVariableName = "team"; // present but not an outcome
    vanished.selectedGroupVariableName = std::nullopt;
    vanished.selectedReliabilityItemNames = {"gone", "age2"};
    const OrraQuantSettings repaired = refreshedSettings(dataset, vanished);
    EXPECT_EQ(repaired.selectedDescriptiveVariableName, "age");
    EXPECT_EQ(repaired.selectedDescriptiveGroupName, std::nullopt);
    EXPECT_EQ(repaired.selectedOutcomeVariableName, "age");
    EXPECT_EQ(repaired.selectedGroupVariableName, "team");
    EXPECT_THAT(repaired.selectedReliabilityItemNames, ElementsAre("q1", "q2"));

    // An empty dataset clears every selection.
    const OrraQuantSettings empty = refreshedSettings(ImportedDataset{}, stored);
    EXPECT_EQ(empty.selectedDescriptiveVariableName, std::nullopt);
    EXPECT_EQ(empty.selectedDescriptiveGroupName, std::nullopt);
    EXPECT_EQ(empty.selectedOutcomeVariableName, std::nullopt);
    EXPECT_EQ(empty.selectedGroupVariableName, std::nullopt);
    EXPECT_THAT(empty.selectedReliabilityItemNames, IsEmpty());
}

// The files on which defaults used to compare a variable with itself: scale
// items only ("q1 by q1"), one column that is both the only outcome and the
// only grouping candidate ("x by x", "stunden by stunden"), number columns
// only. Every data column takes the role under test; an identifier stays
// administrative.
struct FileShape {
    const char* name;
    std::vector<Var> columns; // `assigned` administrative: kept; any other kind: the role under test
};
const FileShape kShapes[] = {
    {"items only",
     {{"id", VariableKind::administrative, true, 40, 40},
      {"q1", VariableKind::psychometricItem, true, 40, 5},
      {"q2", VariableKind::psychometricItem, true, 40, 5},
      {"q3", VariableKind::psychometricItem, true, 40, 5},
      {"q4", VariableKind::psychometricItem, true, 40, 5},
      {"q5", VariableKind::psychometricItem, true, 40, 5}}},
    {"one grouping candidate",
     {{"name", VariableKind::administrative, false, 40, 40}, {"stunden", VariableKind::status, true, 40, 5}}},
    {"number columns only",
     {{"x", VariableKind::status, true, 40, 3},
      {"y", VariableKind::status, true, 40, 6},
      {"z", VariableKind::status, true, 40, 38}}},
};

ImportedDataset shapedAs(const FileShape& shape, VariableKind role) {
    std::vector<Var> columns = shape.columns;
    for (Var& column : columns)
        if (column.assigned != VariableKind::administrative) column.assigned = role;
    return makeDataset(columns, 40);
}

bool offers(const Variables& list, const std::optional<std::string>& name) {
    return name && std::any_of(list.begin(), list.end(), [&](const DataVariable& v) { return v.name == *name; });
}

// What every default selection of the comparison and the descriptives keeps
// to: the outcome is offered when any is; the group is offered, is never the
// outcome, and is there whenever a grouping variable other than the outcome
// is; the descriptives never group a variable by itself.
void expectNoDefaultSelfPair(const ImportedDataset& dataset, const OrraQuantSettings& settings) {
    const Variables outcomes = outcomeVariables(dataset);
    const Variables groupings = groupingVariables(dataset);
    const auto& outcome = settings.selectedOutcomeVariableName;
    const auto& group = settings.selectedGroupVariableName;
    EXPECT_EQ(outcome.has_value(), !outcomes.empty());
    if (outcome) EXPECT_TRUE(offers(outcomes, outcome)) << *outcome;
    if (group) EXPECT_TRUE(offers(groupings, group)) << *group;
    EXPECT_FALSE(outcome && outcome == group) << "compares " << *outcome << " with itself";
    const bool otherGroup = std::any_of(groupings.begin(), groupings.end(),
                                        [&](const DataVariable& v) { return v.name != outcome.value_or(""); });
    EXPECT_EQ(group.has_value(), otherGroup);
    const auto& described = settings.selectedDescriptiveVariableName;
    EXPECT_FALSE(described && described == settings.selectedDescriptiveGroupName)
        << "describes " << *described << " by itself";
}

// Every road by which a default selection is made or repaired, for every role
// the program has, on each file shape.
TEST(QuantVariableSelections, NoDefaultComparesAVariableWithItself) {
    for (const FileShape& shape : kShapes) {
        for (const VariableKind role : vantrel::allCases<VariableKind>()) {
            SCOPED_TRACE(std::string(shape.name) + ", every column " + std::string(vantrel::rawValue(role)));
            const ImportedDataset dataset = shapedAs(shape, role);
            const Variables outcomes = outcomeVariables(dataset);
            const Variables groupings = groupingVariables(dataset);

            // A new import.
            const OrraQuantSettings imported = refreshedSettings(dataset, {});
            {
                SCOPED_TRACE("a new import");
                expectNoDefaultSelfPair(dataset, imported);
            }
            // A role change: the choices of the same file under another role.
            for (const VariableKind before : vantrel::allCases<VariableKind>()) {
                SCOPED_TRACE("a role change from " + std::string(vantrel::rawValue(before)));
                expectNoDefaultSelfPair(dataset, refreshedSettings(dataset, refreshedSettings(shapedAs(shape, before), {})));
            }
            // Older stored settings that name one variable twice, not picked by the researcher.
            for (const DataVariable& both : outcomes) {
                SCOPED_TRACE("stored " + both.name + " by " + both.name);
                OrraQuantSettings stored;
                stored.selectedOutcomeVariableName = both.name;
                stored.selectedGroupVariableName = both.name;
                stored.selectedDescriptiveVariableName = "gone";
                stored.selectedDescriptiveGroupName = offers(groupings, both.name) ? std::optional(both.name) : std::nullopt;
                const OrraQuantSettings repaired = refreshedSettings(dataset, stored);
                expectNoDefaultSelfPair(dataset, repaired);
                EXPECT_EQ(repaired.selectedOutcomeVariableName, both.name) << "the outcome stands";
            }
            // A dataset that changes under the researcher's choices: the
            // outcome or the group they picked is gone.
            for (const DataVariable& kept : groupings) {
                SCOPED_TRACE("picked group " + kept.name + ", outcome gone");
                OrraQuantSettings picked;
                picked.groupComparisonChosen = true;
                picked.selectedOutcomeVariableName = "gone";
                picked.selectedGroupVariableName = kept.name;
                expectNoDefaultSelfPair(dataset, refreshedSettings(dataset, picked));
            }
            for (const DataVariable& kept : outcomes) {
                SCOPED_TRACE("picked outcome " + kept.name + ", group gone");
                OrraQuantSettings picked;
                picked.groupComparisonChosen = true;
                picked.selectedOutcomeVariableName = kept.name;
                picked.selectedGroupVariableName = "gone";
                const OrraQuantSettings repaired = refreshedSettings(dataset, picked);
                expectNoDefaultSelfPair(dataset, repaired);
                EXPECT_EQ(repaired.selectedOutcomeVariableName, kept.name);
            }
            // The outcome changed by the researcher, to each candidate in turn.
            for (const DataVariable& outcome : outcomes) {
                SCOPED_TRACE("outcome " + outcome.name + " picked");
                const OrraQuantSettings picked = withOutcomePicked(dataset, imported, outcome.name);
                EXPECT_TRUE(picked.groupComparisonChosen);
                EXPECT_EQ(picked.selectedOutcomeVariableName, outcome.name);
                expectNoDefaultSelfPair(dataset, picked);
                expectNoDefaultSelfPair(dataset, refreshedSettings(dataset, picked)); // as the screen appears again
            }
        }
    }
}

// The defaults on the three files, as a researcher meets them; and the pair a
// researcher picks stands, even one variable twice.
TEST(QuantVariableSelections, DefaultGroupIsTheFirstGroupingVariableOtherThanTheOutcome) {
    const ImportedDataset items = shapedAs(kShapes[0], VariableKind::psychometricItem);
    const OrraQuantSettings onItems = refreshedSettings(items, {});
    EXPECT_EQ(onItems.selectedOutcomeVariableName, "q1");
    EXPECT_EQ(onItems.selectedGroupVariableName, "q2");
    // Picking the group as the outcome moves the group to the first other item;
    // an outcome beside another group keeps that group.
    EXPECT_EQ(withOutcomePicked(items, onItems, "q2").selectedGroupVariableName, "q1");
    EXPECT_EQ(withOutcomePicked(items, onItems, "q4").selectedGroupVariableName, "q2");

    // "stunden" is the only outcome and the only grouping candidate: no group.
    const ImportedDataset stunden = shapedAs(kShapes[1], VariableKind::status);
    const OrraQuantSettings onStunden = refreshedSettings(stunden, {});
    EXPECT_EQ(onStunden.selectedOutcomeVariableName, "stunden");
    EXPECT_EQ(onStunden.selectedGroupVariableName, std::nullopt);

    // Number columns only: z has too many values to group.
    const ImportedDataset numbers = shapedAs(kShapes[2], VariableKind::status);
    const OrraQuantSettings onNumbers = refreshedSettings(numbers, {});
    EXPECT_EQ(onNumbers.selectedOutcomeVariableName, "x");
    EXPECT_EQ(onNumbers.selectedGroupVariableName, "y");
    // An outcome in the outcome role is preferred, and the group passes over it.
    ImportedDataset withOutcome = numbers;
    withOutcome.variables[1].assignedType = VariableKind::outcome; // y: no longer a grouping candidate
    withOutcome.variables[2].assignedType = VariableKind::outcome;
    const OrraQuantSettings onOutcome = refreshedSettings(withOutcome, {});
    EXPECT_EQ(onOutcome.selectedOutcomeVariableName, "y");
    EXPECT_EQ(onOutcome.selectedGroupVariableName, "x");

    // The researcher's own pair stands, one variable twice included.
    OrraQuantSettings picked = onItems;
    picked.selectedGroupVariableName = "q1";
    picked.groupComparisonChosen = true;
    const OrraQuantSettings kept = refreshedSettings(items, picked);
    EXPECT_EQ(kept.selectedOutcomeVariableName, "q1");
    EXPECT_EQ(kept.selectedGroupVariableName, "q1");
    // The same pair not picked (an older version's defaults) is repaired.
    picked.groupComparisonChosen = false;
    EXPECT_EQ(refreshedSettings(items, picked).selectedGroupVariableName, "q2");

    // A described variable that is gone gives way to one other than its chosen
    // grouping; when the grouping is the only one left, the grouping goes.
    OrraQuantSettings described;
    described.selectedDescriptiveVariableName = "gone";
    described.selectedDescriptiveGroupName = "q1";
    EXPECT_EQ(refreshedSettings(items, described).selectedDescriptiveVariableName, "q2");
    EXPECT_EQ(refreshedSettings(items, described).selectedDescriptiveGroupName, "q1");
    described.selectedDescriptiveGroupName = "stunden";
    const OrraQuantSettings alone = refreshedSettings(stunden, described);
    EXPECT_EQ(alone.selectedDescriptiveVariableName, "stunden");
    EXPECT_EQ(alone.selectedDescriptiveGroupName, std::nullopt);
}

TEST(QuantVariableSelections, ToggleRemovesEveryOccurrenceOrAppends) {
    OrraQuantSettings settings;
    settings.selectedReliabilityItemNames = {"a", "b", "a", "c"};
    toggleReliabilityItem(settings, "a");
    EXPECT_THAT(settings.selectedReliabilityItemNames, ElementsAre("b", "c"));
    toggleReliabilityItem(settings, "not a variable");
    EXPECT_THAT(settings.selectedReliabilityItemNames, ElementsAre("b", "c", "not a variable"));
}

// Items A, B, C with a short last row; the figures are in data/quant/make-references.py.
ImportedDataset itemDataset() {
    ImportedDataset dataset = makeDataset({{"A", VariableKind::psychometricItem, true, 6, 5, true},
                                           {"B", VariableKind::psychometricItem, true, 5, 4, true},
                                           {"C", VariableKind::psychometricItem, true, 4, 4, true}},
                                          0);
    dataset.rows = {{"1", "2", "5"}, {"2", "2", "3"}, {"3", "4", "NA"}, {"4", "4", "1"}, {"5", "5", "2"}, {"2"}};
    return dataset;
}

TEST(QuantReliability, ItemsInDatasetOrderAndMatrixPadsShortRows) {
    const ImportedDataset dataset = itemDataset();
    OrraQuantSettings settings;
    settings.selectedReliabilityItemNames = {"B", "A", "B"};
    const Variables items = selectedReliabilityItems(dataset, settings);
    EXPECT_THAT(names(items), ElementsAre("A", "B"));

    const vantrel::ItemMatrix matrix = reliabilityMatrix(dataset, items);
    ASSERT_EQ(matrix.size(), 6u);
    EXPECT_THAT(matrix[0], ElementsAre(1.0, 2.0));
    EXPECT_THAT(matrix[5], ElementsAre(2.0, std::nullopt));

    // A missing marker is a missing value; an unknown name an all-missing column.
    DataVariable unknown = dataset.variables[0];
    unknown.name = "nope";
    const vantrel::ItemMatrix withC = reliabilityMatrix(dataset, {dataset.variables[2], unknown});
    ASSERT_EQ(withC.size(), 6u);
    EXPECT_EQ(withC[2][0], std::nullopt);
    EXPECT_EQ(withC[0][1], std::nullopt);

    ImportedDataset noRows = dataset;
    noRows.rows.clear();
    EXPECT_THAT(reliabilityMatrix(noRows, items), IsEmpty());
}

TEST(QuantReliability, RunsFromTwoItemsWithTheStoredOptions) {
    const ImportedDataset dataset = itemDataset();
    OrraQuantSettings settings;
    settings.constructName = " Mood ";
    settings.selectedReliabilityItemNames = {"B"};
    EXPECT_FALSE(reliabilityResult(dataset, settings)) << "one item gives no result";

    settings.selectedReliabilityItemNames = {"B", "A"};
    const auto result = reliabilityResult(dataset, settings);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->constructName, " Mood ");
    EXPECT_THAT(result->itemNames, ElementsAre("A", "B"));
    EXPECT_EQ(result->casesUsed, 5);
    ASSERT_TRUE(result->alpha);
    EXPECT_NEAR(*result->alpha, 0.9638554216867472, 1e-12);

    // No rows: the analysis still runs (and reports that nothing could be used).
    ImportedDataset noRows = dataset;
    noRows.rows.clear();
    const auto empty = reliabilityResult(noRows, settings);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->casesUsed, 0);
}

TEST(QuantGroupComparison, ComparesTheSelectedOutcomeAcrossRawGroups) {
    ImportedDataset dataset = makeDataset({{"group", VariableKind::grouping, false, 9, 3},
                                           {"score", VariableKind::outcome, true, 10, 10}},
                                          0);
    const char* groups[] = {"a", "a", "a", "b", "b", "b", "c", "c", "c", "NA"};
    const char* scores[] = {"1", "2", "3", "2", "4", "6", "5", "7", "9", "100"};
    for (int i = 0; i < 10; ++i) dataset.rows.push_back({groups[i], scores[i]});

    OrraQuantSettings settings;
    EXPECT_FALSE(groupComparisonResult(dataset, settings)) << "nothing selected";
    settings.selectedOutcomeVariableName = "score";
    EXPECT_FALSE(groupComparisonResult(dataset, settings)) << "no group selected";
    settings.selectedGroupVariableName = "group";

    const auto result = groupComparisonResult(dataset, settings);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->outcomeName, "score");
    EXPECT_EQ(result->groupName, "group");
    std::vector<std::string> labels;
    for (const auto& g : result->groupSummaries) labels.push_back(g.groupLabel);
    EXPECT_THAT(labels, ElementsAre("a", "b", "c")) << "the NA row forms no group";
    ASSERT_TRUE(result->classicANOVA);
    EXPECT_NEAR(result->classicANOVA->f, 6.333333333333333, 1e-9);
    EXPECT_NEAR(result->classicANOVA->etaSquared, 0.6785714285714286, 1e-9);
}

} // namespace
}  // namespace quant_variables_tests
} // namespace orra
