/*
 * Gives each integration step record its JSON reading, writing and equality, and defines sameText
 * for the shared header. Reading goes through readRecord and writing through recordToDOM, each
 * called with the record's own type. Equality is written out field by field, so a field added to a
 * record's jsonFields must also be added to its operator==, or two records that differ only in
 * that field compare equal. In every operator==, texts compare through sameText, while ids, flags,
 * the rating and id lists compare exactly.
 */
#include "project-model/integration/OrraIntegrationStepRecords.hpp"

#include "VantrelCore/support/Text.hpp"
#include "project-model/integration/OrraIntegrationJSON.hpp"

#include "VantrelCore/support/RecordDOM.hpp"

namespace orra {

namespace integration_json {

// Under canonical equivalence, a letter stored precomposed equals the same letter stored as base
// plus combining mark, so a text whose normalization changed between save and read still compares
// equal; case is not folded.
bool sameText(const std::string& a, const std::string& b) { return vantrel::text::canonicallyEqual(a, b); }

} // namespace integration_json

using integration_json::sameText;

// ---- findings to explain

OrraQuantResultToExplain OrraQuantResultToExplain::fromJSON(const vantrel::json::Value& value) {
    // Keys and types come from the record's field list, so a missing or mistyped required key is
    // not filled with a default here.
    return vantrel::json::readRecord<OrraQuantResultToExplain>(value);
}

// The priority compares as text, so "high" and "High" are different values even though both read
// back.
bool operator==(const OrraQuantResultToExplain& a, const OrraQuantResultToExplain& b) {
    return a.id == b.id && sameText(a.title, b.title) && sameText(a.variableName, b.variableName) &&
           sameText(a.findingSummary, b.findingSummary) && sameText(a.priority, b.priority) &&
           a.selectedForFollowUp == b.selectedForFollowUp;
}

// The same helper writes every record below, so the keys written are the ones the matching
// fromJSON reads.
nlohmann::json toJSON(const OrraQuantResultToExplain& r) { return vantrel::json::recordToDOM(r); }

// ---- sampling plan

OrraQualSamplingPlan OrraQualSamplingPlan::fromJSON(const vantrel::json::Value& value) {
    return vantrel::json::readRecord<OrraQualSamplingPlan>(value);
}

// The id list compares element by element in order: [a, b] and [b, a] are unequal, as are lists
// that differ only by a repeated id.
bool operator==(const OrraQualSamplingPlan& a, const OrraQualSamplingPlan& b) {
    return sameText(a.strategy, b.strategy) && sameText(a.rationale, b.rationale) &&
           sameText(a.targetCases, b.targetCases) && a.linkedResultIDs == b.linkedResultIDs;
}

nlohmann::json toJSON(const OrraQualSamplingPlan& r) { return vantrel::json::recordToDOM(r); }

// ---- strand links

OrraStrandLink OrraStrandLink::fromJSON(const vantrel::json::Value& value) {
    return vantrel::json::readRecord<OrraStrandLink>(value);
}

// Two absent theme ids are equal; an absent id and any present id are unequal.
bool operator==(const OrraStrandLink& a, const OrraStrandLink& b) {
    return a.id == b.id && sameText(a.quantLabel, b.quantLabel) && a.qualThemeID == b.qualThemeID &&
           sameText(a.explanation, b.explanation);
}

nlohmann::json toJSON(const OrraStrandLink& r) { return vantrel::json::recordToDOM(r); }

// ---- measures proposed from themes

OrraThemeToMeasure OrraThemeToMeasure::fromJSON(const vantrel::json::Value& value) {
    return vantrel::json::readRecord<OrraThemeToMeasure>(value);
}

// The item lines compare as one text, so a reordered or re-wrapped line makes the records unequal.
bool operator==(const OrraThemeToMeasure& a, const OrraThemeToMeasure& b) {
    return a.id == b.id && a.themeID == b.themeID && sameText(a.proposedVariable, b.proposedVariable) &&
           sameText(a.operationalDefinition, b.operationalDefinition) && sameText(a.items, b.items);
}

nlohmann::json toJSON(const OrraThemeToMeasure& r) { return vantrel::json::recordToDOM(r); }

// ---- merge-compare rows

OrraMergeCompareRow OrraMergeCompareRow::fromJSON(const vantrel::json::Value& value) {
    return vantrel::json::readRecord<OrraMergeCompareRow>(value);
}

// The comparison label compares as text, with the same lack of case folding as the priority above.
bool operator==(const OrraMergeCompareRow& a, const OrraMergeCompareRow& b) {
    return a.id == b.id && a.themeID == b.themeID && sameText(a.quantSummary, b.quantSummary) &&
           sameText(a.qualSummary, b.qualSummary) && sameText(a.comparison, b.comparison);
}

nlohmann::json toJSON(const OrraMergeCompareRow& r) { return vantrel::json::recordToDOM(r); }

// ---- contextual lens reviews

OrraContextualLensReview OrraContextualLensReview::fromJSON(const vantrel::json::Value& value) {
    return vantrel::json::readRecord<OrraContextualLensReview>(value);
}

bool operator==(const OrraContextualLensReview& a, const OrraContextualLensReview& b) {
    // The theme id here compares as in the strand link: absent equals absent and nothing else.
    return a.id == b.id && a.themeID == b.themeID && sameText(a.context, b.context) && sameText(a.voice, b.voice) &&
           sameText(a.consequences, b.consequences);
}

nlohmann::json toJSON(const OrraContextualLensReview& r) { return vantrel::json::recordToDOM(r); }

// ---- meta-inferences

OrraMetaInference OrraMetaInference::fromJSON(const vantrel::json::Value& value) {
    return vantrel::json::readRecord<OrraMetaInference>(value);
}

bool operator==(const OrraMetaInference& a, const OrraMetaInference& b) {
    return a.id == b.id && sameText(a.title, b.title) && sameText(a.inference, b.inference) &&
           sameText(a.supportingEvidence, b.supportingEvidence);
}

nlohmann::json toJSON(const OrraMetaInference& r) { return vantrel::json::recordToDOM(r); }

// ---- evidence strength review

OrraEvidenceStrengthReview OrraEvidenceStrengthReview::fromJSON(const vantrel::json::Value& value) {
    return vantrel::json::readRecord<OrraEvidenceStrengthReview>(value);
}

// The rating compares as a plain integer, so 3 and 3 match whatever range it lies in.
bool operator==(const OrraEvidenceStrengthReview& a, const OrraEvidenceStrengthReview& b) {
    return a.overallRating == b.overallRating && sameText(a.quantStrength, b.quantStrength) &&
           sameText(a.qualStrength, b.qualStrength) && sameText(a.integrationStrength, b.integrationStrength) &&
           sameText(a.limitations, b.limitations);
}

nlohmann::json toJSON(const OrraEvidenceStrengthReview& r) { return vantrel::json::recordToDOM(r); }

} // namespace orra
