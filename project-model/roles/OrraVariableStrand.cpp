#include "project-model/roles/OrraVariableStrand.hpp"

namespace orra {
namespace {

using vantrel::VariableKind;

struct RoleInfo {
    OrraVariableStrand value;
    std::string_view detail;
    VariableKind kind;
};

constexpr RoleInfo kRoles[] = {
    {OrraVariableStrand::quantOutcome, "A numeric outcome or scale total for quant analysis.", VariableKind::outcome},
    {OrraVariableStrand::quantItem, "A Likert or numeric item for descriptives and reliability.",
     VariableKind::psychometricItem},
    {OrraVariableStrand::qualText, "Open-ended narrative for human coding (Phase 3).", VariableKind::textResponse},
    {OrraVariableStrand::demographic, "Groups, demographics, or covariates.", VariableKind::demographicBackground},
    {OrraVariableStrand::identifier, "IDs and linkage fields \u2014 not analyzed directly.",
     VariableKind::administrative},
    {OrraVariableStrand::exclude, "Administrative or unused fields.", VariableKind::exclude},
};

static_assert(vantrel::listsEveryCaseInOrder(kRoles));

const RoleInfo& info(OrraVariableStrand role) { return kRoles[static_cast<std::size_t>(role)]; }

} // namespace

std::string_view detail(OrraVariableStrand role) { return info(role).detail; }
VariableKind variableKind(OrraVariableStrand role) { return info(role).kind; }

OrraVariableStrand strand(VariableKind kind) {
    switch (kind) {
    case VariableKind::demographicBackground:
    case VariableKind::status:
    case VariableKind::grouping: return OrraVariableStrand::demographic;
    case VariableKind::psychometricItem:
    case VariableKind::testItem:
    case VariableKind::rubricItem: return OrraVariableStrand::quantItem;
    case VariableKind::outcome: return OrraVariableStrand::quantOutcome;
    case VariableKind::textResponse: return OrraVariableStrand::qualText;
    case VariableKind::administrative: return OrraVariableStrand::identifier;
    case VariableKind::exclude: return OrraVariableStrand::exclude;
    }
    return OrraVariableStrand::exclude;
}

OrraVariableStrand analysisStrand(const vantrel::DataVariable& variable) {
    if (variable.inferredType == VariableKind::status)
        return variable.holdsNumbers() ? OrraVariableStrand::quantItem : OrraVariableStrand::demographic;
    return strand(variable.inferredType);
}

void applyStrand(OrraVariableStrand role, vantrel::DataVariable& variable) {
    variable.assignedType = variableKind(role);
    variable.includeInReliability = role == OrraVariableStrand::quantItem;
    variable.includeInDescriptives = role == OrraVariableStrand::quantOutcome || role == OrraVariableStrand::quantItem;
}

void applyAnalysisStrands(std::vector<vantrel::DataVariable>& variables) {
    for (vantrel::DataVariable& variable : variables) applyStrand(analysisStrand(variable), variable);
}

} // namespace orra
