#include "project-model/roles/OrraVariableStrand.hpp"

namespace orra {
namespace {

using vantrel::VariableKind;

struct RoleInfo {
    OrraVariableStrand role;
    std::string_view raw;
    std::string_view label;
    std::string_view detail;
    VariableKind kind;
};

constexpr RoleInfo kRoles[] = {
    {OrraVariableStrand::quantOutcome, "quantOutcome", "Quantitative outcome",
     "A numeric outcome or scale total for quant analysis.", VariableKind::outcome},
    {OrraVariableStrand::quantItem, "quantItem", "Quantitative item",
     "A Likert or numeric item for descriptives and reliability.", VariableKind::psychometricItem},
    {OrraVariableStrand::qualText, "qualText", "Qualitative text", "Open-ended narrative for human coding (Phase 3).",
     VariableKind::textResponse},
    {OrraVariableStrand::demographic, "demographic", "Demographic / grouping", "Groups, demographics, or covariates.",
     VariableKind::demographicBackground},
    {OrraVariableStrand::identifier, "identifier", "Case identifier",
     "IDs and linkage fields \u2014 not analyzed directly.", VariableKind::administrative},
    {OrraVariableStrand::exclude, "exclude", "Exclude", "Administrative or unused fields.", VariableKind::exclude},
};

const RoleInfo& info(OrraVariableStrand role) { return kRoles[static_cast<int>(role)]; }

} // namespace

std::string_view rawValue(OrraVariableStrand role) { return info(role).raw; }
std::string_view label(OrraVariableStrand role) { return info(role).label; }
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
        return variable.numericSummary ? OrraVariableStrand::quantItem : OrraVariableStrand::demographic;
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

template <> std::optional<orra::OrraVariableStrand> vantrel::fromRawValue<orra::OrraVariableStrand>(std::string_view text) {
    for (const auto& r : orra::kRoles)
        if (r.raw == text) return r.role;
    return std::nullopt;
}
