#pragma once

// The research role a dataset variable plays in a mixed-methods study. The
// role is not stored by itself: it lives in the variable's assigned kind, and
// the functions here map between the two.

#include "VantrelCore/dataset/DataVariable.hpp"
#include "VantrelCore/dataset/VariableKind.hpp"

#include <string_view>
#include <vector>

namespace orra {

// The raw value (also the id) is the case name; the display name is the
// role's label.
enum class OrraVariableStrand {
    quantOutcome,
    quantItem,
    qualText,
    demographic,
    identifier,
    exclude,
};

} // namespace orra

template <> struct vantrel::EnumTable<orra::OrraVariableStrand> {
    static constexpr EnumCase<orra::OrraVariableStrand> cases[] = {
        {orra::OrraVariableStrand::quantOutcome, "quantOutcome", "Quantitative outcome"},
        {orra::OrraVariableStrand::quantItem, "quantItem", "Quantitative item"},
        {orra::OrraVariableStrand::qualText, "qualText", "Qualitative text"},
        {orra::OrraVariableStrand::demographic, "demographic", "Demographic / grouping"},
        {orra::OrraVariableStrand::identifier, "identifier", "Case identifier"},
        {orra::OrraVariableStrand::exclude, "exclude", "Exclude"},
    };
};

namespace orra {

inline std::string_view label(OrraVariableStrand role) { return displayName(role); }
std::string_view detail(OrraVariableStrand role);
// The engine kind that stands for the role.
vantrel::VariableKind variableKind(OrraVariableStrand role);

// The role a kind stands for. Several kinds share a role, so re-applying the
// role may replace the kind (testItem becomes psychometricItem).
OrraVariableStrand strand(vantrel::VariableKind kind);

// The role suggested by the variable's inferred kind: strand(inferredType),
// except that an inferred status is a quantitative item when its cells make it
// a column of numbers (DataVariable::holdsNumbers). The assigned kind is not consulted.
OrraVariableStrand analysisStrand(const vantrel::DataVariable& variable);

// Sets exactly the assigned kind and the two include flags: reliability for a
// quantitative item only, descriptives for quantitative items and outcomes.
// (Unlike DataVariable::assignType, which includes every analysed kind in the
// descriptives.)
void applyStrand(OrraVariableStrand role, vantrel::DataVariable& variable);

// Applies each variable's analysisStrand to it.
void applyAnalysisStrands(std::vector<vantrel::DataVariable>& variables);

} // namespace orra
