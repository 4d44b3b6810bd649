#include "VantrelCore/dataset/DataVariable.hpp"

#include "VantrelCore/support/NumberText.hpp"

namespace vantrel {

std::string ScaleRange::displayText() const {
    if (!minimum && !maximum) return "Not set";
    if (!minimum) return "up to " + numtext::cleanText(*maximum);
    if (!maximum) return numtext::cleanText(*minimum) + "+";
    return numtext::cleanText(*minimum) + "-" + numtext::cleanText(*maximum);
}

DataVariable DataVariable::make(Fields f) {
    DataVariable v;
    v.id = f.id;
    v.name = std::move(f.name);
    v.label = std::move(f.label);
    v.inferredType = f.inferredType;
    v.assignedType = f.assignedType.value_or(f.inferredType);
    v.assignedConstruct = std::move(f.assignedConstruct);
    v.scaleRange = f.scaleRange;
    v.includeInReliability = f.includeInReliability.value_or(true) && isReliabilityEligible(v.assignedType);
    v.includeInDescriptives = f.includeInDescriptives.value_or(includedInDescriptivesByDefault(v.assignedType));
    v.missingCount = f.missingCount;
    v.nonMissingCount = f.nonMissingCount;
    v.uniqueCount = f.uniqueCount;
    v.numericSummary = f.numericSummary;
    v.sampleValues = std::move(f.sampleValues);
    v.warnings = std::move(f.warnings);
    v.numberLikeCount = f.numberLikeCount;
    v.decimalCommaCount = f.decimalCommaCount;
    v.thousandsMarkCount = f.thousandsMarkCount;
    v.numbersUnread = f.numbersUnread;
    return v;
}

void DataVariable::assignType(VariableKind kind) {
    assignedType = kind;
    includeInReliability = isReliabilityEligible(kind);
    includeInDescriptives = includedInDescriptivesByDefault(kind);
}

bool DataVariable::mostlyNumbers(std::int64_t numberLike, std::int64_t present) {
    return present > 0 && numberLike > present - numberLike;
}

bool DataVariable::isNumberColumn() const {
    return holdsNumbers() && !numbersUnread && !isIgnoredForAnalysis(assignedType);
}

bool DataVariable::isUnreadNumberColumn() const {
    return holdsNumbers() && numbersUnread && !isIgnoredForAnalysis(assignedType);
}

bool DataVariable::isOutcomeSelectionCandidate() const {
    return isNumberColumn() && numericSummary.has_value() && nonMissingCount >= 1 &&
           canServeAsDependentVariable(assignedType);
}

bool DataVariable::isGroupingSelectionCandidate(std::int64_t rowCount) const {
    return canServeAsIndependentGroupingVariable(assignedType) && nonMissingCount >= 1 && uniqueCount >= 2 &&
           uniqueCount <= maximumGroupingLevelCount(rowCount);
}

std::int64_t DataVariable::maximumGroupingLevelCount(std::int64_t rowCount) {
    if (rowCount < 24) return 12;
    if (rowCount < 60) return rowCount / 2;
    return 30;
}

} // namespace vantrel
