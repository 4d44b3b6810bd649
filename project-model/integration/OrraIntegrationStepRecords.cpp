#include "project-model/integration/OrraIntegrationStepRecords.hpp"

#include "VantrelCore/support/Text.hpp"
#include "project-model/integration/OrraIntegrationJSON.hpp"

namespace orra {

namespace integration_json {

bool sameText(const std::string& a, const std::string& b) { return vantrel::text::canonicallyEqual(a, b); }

nlohmann::json uuids(const std::vector<vantrel::UUID>& ids) {
    nlohmann::json array = nlohmann::json::array();
    for (const vantrel::UUID& id : ids) array.push_back(id.text());
    return array;
}

std::vector<vantrel::UUID> readUUIDs(const vantrel::json::Value& array) {
    array.requireArray();
    std::vector<vantrel::UUID> ids;
    ids.reserve(array.size());
    for (std::size_t i = 0; i < array.size(); ++i) ids.push_back(array.element(i).asUUID());
    return ids;
}

void putOptionalUUID(nlohmann::json& object, const char* key, const std::optional<vantrel::UUID>& id) {
    if (id) object[key] = id->text();
}

} // namespace integration_json

using integration_json::readUUIDs;
using integration_json::sameText;

// ---- findings to explain

OrraQuantResultToExplain OrraQuantResultToExplain::fromJSON(const vantrel::json::Value& value) {
    value.requireObject();
    return {value.requireUUID("id"),           value.requireString("title"),
            value.requireString("variableName"), value.requireString("findingSummary"),
            value.requireString("priority"),     value.requireBool("selectedForFollowUp")};
}

bool operator==(const OrraQuantResultToExplain& a, const OrraQuantResultToExplain& b) {
    return a.id == b.id && sameText(a.title, b.title) && sameText(a.variableName, b.variableName) &&
           sameText(a.findingSummary, b.findingSummary) && sameText(a.priority, b.priority) &&
           a.selectedForFollowUp == b.selectedForFollowUp;
}

nlohmann::json toJSON(const OrraQuantResultToExplain& r) {
    return {{"id", r.id.text()},
            {"title", r.title},
            {"variableName", r.variableName},
            {"findingSummary", r.findingSummary},
            {"priority", r.priority},
            {"selectedForFollowUp", r.selectedForFollowUp}};
}

// ---- sampling plan

OrraQualSamplingPlan OrraQualSamplingPlan::fromJSON(const vantrel::json::Value& value) {
    value.requireObject();
    OrraQualSamplingPlan plan;
    plan.strategy = value.requireString("strategy");
    plan.rationale = value.requireString("rationale");
    plan.targetCases = value.requireString("targetCases");
    plan.linkedResultIDs = readUUIDs(value.require("linkedResultIDs"));
    return plan;
}

bool operator==(const OrraQualSamplingPlan& a, const OrraQualSamplingPlan& b) {
    return sameText(a.strategy, b.strategy) && sameText(a.rationale, b.rationale) &&
           sameText(a.targetCases, b.targetCases) && a.linkedResultIDs == b.linkedResultIDs;
}

nlohmann::json toJSON(const OrraQualSamplingPlan& r) {
    return {{"strategy", r.strategy},
            {"rationale", r.rationale},
            {"targetCases", r.targetCases},
            {"linkedResultIDs", integration_json::uuids(r.linkedResultIDs)}};
}

// ---- strand links

OrraStrandLink OrraStrandLink::fromJSON(const vantrel::json::Value& value) {
    value.requireObject();
    OrraStrandLink link;
    link.id = value.requireUUID("id");
    link.quantLabel = value.requireString("quantLabel");
    link.qualThemeID = value.optionalUUID("qualThemeID");
    link.explanation = value.requireString("explanation");
    return link;
}

bool operator==(const OrraStrandLink& a, const OrraStrandLink& b) {
    return a.id == b.id && sameText(a.quantLabel, b.quantLabel) && a.qualThemeID == b.qualThemeID &&
           sameText(a.explanation, b.explanation);
}

nlohmann::json toJSON(const OrraStrandLink& r) {
    nlohmann::json object{{"id", r.id.text()}, {"quantLabel", r.quantLabel}, {"explanation", r.explanation}};
    integration_json::putOptionalUUID(object, "qualThemeID", r.qualThemeID);
    return object;
}

// ---- measures proposed from themes

OrraThemeToMeasure OrraThemeToMeasure::fromJSON(const vantrel::json::Value& value) {
    value.requireObject();
    OrraThemeToMeasure measure;
    measure.id = value.requireUUID("id");
    measure.themeID = value.optionalUUID("themeID");
    measure.proposedVariable = value.requireString("proposedVariable");
    measure.operationalDefinition = value.requireString("operationalDefinition");
    measure.items = value.requireString("items");
    return measure;
}

bool operator==(const OrraThemeToMeasure& a, const OrraThemeToMeasure& b) {
    return a.id == b.id && a.themeID == b.themeID && sameText(a.proposedVariable, b.proposedVariable) &&
           sameText(a.operationalDefinition, b.operationalDefinition) && sameText(a.items, b.items);
}

nlohmann::json toJSON(const OrraThemeToMeasure& r) {
    nlohmann::json object{{"id", r.id.text()},
                          {"proposedVariable", r.proposedVariable},
                          {"operationalDefinition", r.operationalDefinition},
                          {"items", r.items}};
    integration_json::putOptionalUUID(object, "themeID", r.themeID);
    return object;
}

// ---- merge-compare rows

OrraMergeCompareRow OrraMergeCompareRow::fromJSON(const vantrel::json::Value& value) {
    value.requireObject();
    OrraMergeCompareRow row;
    row.id = value.requireUUID("id");
    row.themeID = value.optionalUUID("themeID");
    row.quantSummary = value.requireString("quantSummary");
    row.qualSummary = value.requireString("qualSummary");
    row.comparison = value.requireString("comparison");
    return row;
}

bool operator==(const OrraMergeCompareRow& a, const OrraMergeCompareRow& b) {
    return a.id == b.id && a.themeID == b.themeID && sameText(a.quantSummary, b.quantSummary) &&
           sameText(a.qualSummary, b.qualSummary) && sameText(a.comparison, b.comparison);
}

nlohmann::json toJSON(const OrraMergeCompareRow& r) {
    nlohmann::json object{{"id", r.id.text()},
                          {"quantSummary", r.quantSummary},
                          {"qualSummary", r.qualSummary},
                          {"comparison", r.comparison}};
    integration_json::putOptionalUUID(object, "themeID", r.themeID);
    return object;
}

// ---- contextual lens reviews

OrraContextualLensReview OrraContextualLensReview::fromJSON(const vantrel::json::Value& value) {
    value.requireObject();
    OrraContextualLensReview review;
    review.id = value.requireUUID("id");
    review.themeID = value.optionalUUID("themeID");
    review.context = value.requireString("context");
    review.voice = value.requireString("voice");
    review.consequences = value.requireString("consequences");
    return review;
}

bool operator==(const OrraContextualLensReview& a, const OrraContextualLensReview& b) {
    return a.id == b.id && a.themeID == b.themeID && sameText(a.context, b.context) && sameText(a.voice, b.voice) &&
           sameText(a.consequences, b.consequences);
}

nlohmann::json toJSON(const OrraContextualLensReview& r) {
    nlohmann::json object{
        {"id", r.id.text()}, {"context", r.context}, {"voice", r.voice}, {"consequences", r.consequences}};
    integration_json::putOptionalUUID(object, "themeID", r.themeID);
    return object;
}

// ---- meta-inferences

OrraMetaInference OrraMetaInference::fromJSON(const vantrel::json::Value& value) {
    value.requireObject();
    return {value.requireUUID("id"), value.requireString("title"), value.requireString("inference"),
            value.requireString("supportingEvidence")};
}

bool operator==(const OrraMetaInference& a, const OrraMetaInference& b) {
    return a.id == b.id && sameText(a.title, b.title) && sameText(a.inference, b.inference) &&
           sameText(a.supportingEvidence, b.supportingEvidence);
}

nlohmann::json toJSON(const OrraMetaInference& r) {
    return {{"id", r.id.text()},
            {"title", r.title},
            {"inference", r.inference},
            {"supportingEvidence", r.supportingEvidence}};
}

// ---- evidence strength review

OrraEvidenceStrengthReview OrraEvidenceStrengthReview::fromJSON(const vantrel::json::Value& value) {
    value.requireObject();
    OrraEvidenceStrengthReview review;
    review.overallRating = value.requireInt("overallRating");
    review.quantStrength = value.requireString("quantStrength");
    review.qualStrength = value.requireString("qualStrength");
    review.integrationStrength = value.requireString("integrationStrength");
    review.limitations = value.requireString("limitations");
    return review;
}

bool operator==(const OrraEvidenceStrengthReview& a, const OrraEvidenceStrengthReview& b) {
    return a.overallRating == b.overallRating && sameText(a.quantStrength, b.quantStrength) &&
           sameText(a.qualStrength, b.qualStrength) && sameText(a.integrationStrength, b.integrationStrength) &&
           sameText(a.limitations, b.limitations);
}

nlohmann::json toJSON(const OrraEvidenceStrengthReview& r) {
    return {{"overallRating", r.overallRating},
            {"quantStrength", r.quantStrength},
            {"qualStrength", r.qualStrength},
            {"integrationStrength", r.integrationStrength},
            {"limitations", r.limitations}};
}

} // namespace orra
