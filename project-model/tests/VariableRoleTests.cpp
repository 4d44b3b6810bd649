#include "project-model/roles/OrraVariableStrand.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace variable_role_tests {
using namespace orra;
using vantrel::DataVariable;
using vantrel::VariableKind;

namespace {

struct ExpectedRole {
    const char* raw;
    const char* label;
    const char* detail;
    VariableKind kind;
};

// In declared order; the dash in the identifier's detail is U+2014.
const ExpectedRole kExpectedRoles[] = {
    {"quantOutcome", "Quantitative outcome", "A numeric outcome or scale total for quant analysis.", VariableKind::outcome},
    {"quantItem", "Quantitative item", "A Likert or numeric item for descriptives and reliability.", VariableKind::psychometricItem},
    {"qualText", "Qualitative text", "Open-ended narrative for human coding (Phase 3).", VariableKind::textResponse},
    {"demographic", "Demographic / grouping", "Groups, demographics, or covariates.", VariableKind::demographicBackground},
    {"identifier", "Case identifier", "IDs and linkage fields — not analyzed directly.", VariableKind::administrative},
    {"exclude", "Exclude", "Administrative or unused fields.", VariableKind::exclude},
};

// A variable with every field set, so a change to any other field shows.
DataVariable sampleVariable(VariableKind inferred, VariableKind assigned, bool flags, bool numeric) {
    DataVariable v;
    v.id = vantrel::UUID::fromText("0B0E5C6A-1D2F-4E3A-9B8C-7D6E5F4A3B2C").value();
    v.name = "q7";
    v.label = "How satisfied are you?";
    v.inferredType = inferred;
    v.assignedType = assigned;
    v.assignedConstruct = "Satisfaction";
    v.scaleRange = vantrel::ScaleRange{1.0, 5.0};
    v.includeInReliability = flags;
    v.includeInDescriptives = flags;
    v.missingCount = 3;
    v.nonMissingCount = 47;
    v.uniqueCount = 5;
    if (numeric) {
        v.numericSummary = vantrel::NumericSummary{1, 5, 3.4};
        v.numberLikeCount = 47;
    }
    v.sampleValues = {"1", "4", "5"};
    v.warnings = {"Three answers are missing."};
    return v;
}

TEST(VariableRoles, EveryRoleCarriesItsTextsAndKind) {
    const auto cases = vantrel::allCases<OrraVariableStrand>();
    ASSERT_EQ(cases.size(), std::size(kExpectedRoles));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const ExpectedRole& expected = kExpectedRoles[i];
        SCOPED_TRACE(expected.raw);
        EXPECT_EQ(rawValue(cases[i]), expected.raw);
        EXPECT_EQ(vantrel::fromRawValue<OrraVariableStrand>(expected.raw), cases[i]);
        EXPECT_EQ(label(cases[i]), expected.label);
        EXPECT_EQ(detail(cases[i]), expected.detail);
        EXPECT_EQ(variableKind(cases[i]), expected.kind);
        // Every role's own kind leads back to it.
        EXPECT_EQ(strand(expected.kind), cases[i]);
    }
    for (const char* text : {"QuantItem", "quantitem", "quant_item", "Exclude", "", " exclude"})
        EXPECT_FALSE(vantrel::fromRawValue<OrraVariableStrand>(text)) << '"' << text << '"';
}

TEST(VariableRoles, EveryKindMapsToItsRole) {
    using enum VariableKind;
    const std::pair<VariableKind, OrraVariableStrand> table[] = {
        {demographicBackground, OrraVariableStrand::demographic},
        {status, OrraVariableStrand::demographic},
        {psychometricItem, OrraVariableStrand::quantItem},
        {testItem, OrraVariableStrand::quantItem},
        {rubricItem, OrraVariableStrand::quantItem},
        {outcome, OrraVariableStrand::quantOutcome},
        {grouping, OrraVariableStrand::demographic},
        {textResponse, OrraVariableStrand::qualText},
        {administrative, OrraVariableStrand::identifier},
        {exclude, OrraVariableStrand::exclude},
    };
    ASSERT_EQ(std::size(table), vantrel::allCases<VariableKind>().size());
    for (const auto& [kind, role] : table) EXPECT_EQ(strand(kind), role) << vantrel::rawValue(kind);
}

TEST(VariableRoles, AnalysisStrandFollowsTheInferredKind) {
    using enum VariableKind;
    struct Case {
        const char* name;
        VariableKind inferred;
        VariableKind assigned;
        bool numeric;
        OrraVariableStrand expected;
    };
    const Case cases[] = {
        {"numeric status is an item", status, status, true, OrraVariableStrand::quantItem},
        {"text status is demographic", status, status, false, OrraVariableStrand::demographic},
        {"assigned kind is not consulted", status, textResponse, true, OrraVariableStrand::quantItem},
        {"assigned outcome ignored", grouping, outcome, true, OrraVariableStrand::demographic},
        {"summary matters for status only", textResponse, status, true, OrraVariableStrand::qualText},
        {"test item", testItem, exclude, false, OrraVariableStrand::quantItem},
        {"administrative", administrative, outcome, true, OrraVariableStrand::identifier},
    };
    for (const Case& c : cases)
        EXPECT_EQ(analysisStrand(sampleVariable(c.inferred, c.assigned, false, c.numeric)), c.expected) << c.name;
}

TEST(VariableRoles, ApplyingARoleSetsExactlyTheKindAndBothFlags) {
    struct Expected {
        OrraVariableStrand role;
        VariableKind kind;
        bool reliability;
        bool descriptives;
    };
    const Expected table[] = {
        {OrraVariableStrand::quantOutcome, VariableKind::outcome, false, true},
        {OrraVariableStrand::quantItem, VariableKind::psychometricItem, true, true},
        {OrraVariableStrand::qualText, VariableKind::textResponse, false, false},
        {OrraVariableStrand::demographic, VariableKind::demographicBackground, false, false},
        {OrraVariableStrand::identifier, VariableKind::administrative, false, false},
        {OrraVariableStrand::exclude, VariableKind::exclude, false, false},
    };
    for (const Expected& e : table) {
        // From both flag states, and from a kind (testItem) that no role stands for.
        for (bool flags : {false, true}) {
            SCOPED_TRACE(std::string(rawValue(e.role)) + (flags ? " from flags on" : " from flags off"));
            DataVariable variable = sampleVariable(VariableKind::status, VariableKind::testItem, flags, true);
            DataVariable expected = variable;
            expected.assignedType = e.kind;
            expected.includeInReliability = e.reliability;
            expected.includeInDescriptives = e.descriptives;
            applyStrand(e.role, variable);
            EXPECT_EQ(variable, expected);
            EXPECT_EQ(strand(variable.assignedType), e.role);
        }
    }
}

TEST(VariableRoles, InferredRolesForAllVariables) {
    std::vector<DataVariable> variables = {
        sampleVariable(VariableKind::status, VariableKind::exclude, false, true),
        sampleVariable(VariableKind::status, VariableKind::outcome, true, false),
        sampleVariable(VariableKind::rubricItem, VariableKind::textResponse, false, true),
    };
    applyAnalysisStrands(variables);
    EXPECT_EQ(variables[0].assignedType, VariableKind::psychometricItem);
    EXPECT_TRUE(variables[0].includeInReliability);
    EXPECT_TRUE(variables[0].includeInDescriptives);
    EXPECT_EQ(variables[1].assignedType, VariableKind::demographicBackground);
    EXPECT_FALSE(variables[1].includeInReliability);
    EXPECT_FALSE(variables[1].includeInDescriptives);
    EXPECT_EQ(variables[2].assignedType, VariableKind::psychometricItem);
    EXPECT_EQ(variables[2].inferredType, VariableKind::rubricItem);
}

} // namespace
}  // namespace variable_role_tests
