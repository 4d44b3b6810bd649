#include "project-model/integration/OrraIntegrationWorkspace.hpp"

#include "VantrelCore/support/ISODate.hpp"
#include "project-model/integration/OrraIntegrationJSON.hpp"

namespace orra {
namespace {

constexpr std::string_view kRecord = "integration workspace";

std::chrono::sys_seconds currentTime() {
    return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
}

// Reads the key with `read` when present; a missing or null key keeps `target`.
template <typename T, typename Read>
void readOptional(const vantrel::json::Value& object, std::string_view key, T& target, Read read) {
    if (std::optional<vantrel::json::Value> member = object.optional(key)) target = read(*member);
}

template <typename R> auto listReader() {
    return [](const vantrel::json::Value& v) { return integration_json::readList<R>(v); };
}

} // namespace

const std::vector<OrraRigorChecklistItem>& OrraIntegrationWorkspace::defaultRigorItems() {
    static const std::vector<OrraRigorChecklistItem> items{
        {"data_quality", "Data quality reviewed for both strands", false, ""},
        {"roles", "Variable roles documented and defensible", false, ""},
        {"qual_audit", "Qual coding trail reviewed (human decisions primary)", false, ""},
        {"dissent", "Discordant evidence documented, not hidden", false, ""},
        {"limitations", "Integration limitations stated plainly", false, ""},
        {"meta", "Meta-inferences distinguish evidence from interpretation", false, ""},
    };
    return items;
}

OrraIntegrationWorkspace OrraIntegrationWorkspace::makeDefault() {
    OrraIntegrationWorkspace workspace;
    workspace.updatedAt = currentTime();
    return workspace;
}

bool operator==(const OrraIntegrationWorkspace& a, const OrraIntegrationWorkspace& b) {
    return a.formatVersion == b.formatVersion && a.jointDisplays == b.jointDisplays &&
           a.convergenceNotes == b.convergenceNotes && a.rigorItems == b.rigorItems &&
           integration_json::sameText(a.integrationNarrative, b.integrationNarrative) &&
           a.selectedJointDisplayID == b.selectedJointDisplayID && a.quantResultsToExplain == b.quantResultsToExplain &&
           a.qualSamplingPlan == b.qualSamplingPlan && a.quantToQualLinks == b.quantToQualLinks &&
           a.qualToQuantMeasures == b.qualToQuantMeasures && a.mergeCompareRows == b.mergeCompareRows &&
           a.contextualLensReviews == b.contextualLensReviews && a.metaInferences == b.metaInferences &&
           a.evidenceStrength == b.evidenceStrength && a.updatedAt == b.updatedAt;
}

OrraIntegrationWorkspace OrraIntegrationWorkspace::fromJSON(const vantrel::json::Value& value) {
    return fromJSON(value, currentTime());
}

OrraIntegrationWorkspace OrraIntegrationWorkspace::fromJSON(const vantrel::json::Value& value,
                                                            std::chrono::sys_seconds now) {
    using vantrel::json::Value;
    value.requireObject();
    OrraIntegrationWorkspace w;
    w.updatedAt = now;
    readOptional(value, "formatVersion", w.formatVersion, [](const Value& v) { return v.asInt(); });
    readOptional(value, "jointDisplays", w.jointDisplays, listReader<OrraJointDisplay>());
    readOptional(value, "convergenceNotes", w.convergenceNotes, listReader<OrraConvergenceNote>());
    readOptional(value, "rigorItems", w.rigorItems, listReader<OrraRigorChecklistItem>());
    readOptional(value, "integrationNarrative", w.integrationNarrative, [](const Value& v) { return v.asString(); });
    readOptional(value, "selectedJointDisplayID", w.selectedJointDisplayID,
                 [](const Value& v) { return std::optional<vantrel::UUID>(v.asUUID()); });
    readOptional(value, "quantResultsToExplain", w.quantResultsToExplain, listReader<OrraQuantResultToExplain>());
    readOptional(value, "qualSamplingPlan", w.qualSamplingPlan,
                 [](const Value& v) { return OrraQualSamplingPlan::fromJSON(v); });
    readOptional(value, "quantToQualLinks", w.quantToQualLinks, listReader<OrraStrandLink>());
    readOptional(value, "qualToQuantMeasures", w.qualToQuantMeasures, listReader<OrraThemeToMeasure>());
    readOptional(value, "mergeCompareRows", w.mergeCompareRows, listReader<OrraMergeCompareRow>());
    readOptional(value, "contextualLensReviews", w.contextualLensReviews, listReader<OrraContextualLensReview>());
    readOptional(value, "metaInferences", w.metaInferences, listReader<OrraMetaInference>());
    readOptional(value, "evidenceStrength", w.evidenceStrength,
                 [](const Value& v) { return OrraEvidenceStrengthReview::fromJSON(v); });
    readOptional(value, "updatedAt", w.updatedAt, [](const Value& v) { return v.asDate(); });
    return w;
}

OrraIntegrationWorkspace OrraIntegrationWorkspace::decode(std::string_view bytes) {
    const nlohmann::json json = vantrel::json::parse(bytes, kRecord);
    return fromJSON(vantrel::json::Value(json, kRecord));
}

nlohmann::json toJSON(const OrraIntegrationWorkspace& w) {
    using integration_json::listJSON;
    nlohmann::json object{{"formatVersion", w.formatVersion},
                          {"jointDisplays", listJSON(w.jointDisplays)},
                          {"convergenceNotes", listJSON(w.convergenceNotes)},
                          {"rigorItems", listJSON(w.rigorItems)},
                          {"integrationNarrative", w.integrationNarrative},
                          {"quantResultsToExplain", listJSON(w.quantResultsToExplain)},
                          {"qualSamplingPlan", toJSON(w.qualSamplingPlan)},
                          {"quantToQualLinks", listJSON(w.quantToQualLinks)},
                          {"qualToQuantMeasures", listJSON(w.qualToQuantMeasures)},
                          {"mergeCompareRows", listJSON(w.mergeCompareRows)},
                          {"contextualLensReviews", listJSON(w.contextualLensReviews)},
                          {"metaInferences", listJSON(w.metaInferences)},
                          {"evidenceStrength", toJSON(w.evidenceStrength)},
                          {"updatedAt", vantrel::ISODate::text(w.updatedAt)}};
    integration_json::putOptionalUUID(object, "selectedJointDisplayID", w.selectedJointDisplayID);
    return object;
}

namespace OrraIntegrationWorkspaceStore {

void save(const OrraIntegrationWorkspace& workspace, const std::filesystem::path& packageFolder) {
    OrraIntegrationWorkspace copy = workspace;
    copy.updatedAt = currentTime();
    AreaFile::save(packageFolder, location, toJSON(copy));
}

std::optional<OrraIntegrationWorkspace> load(const std::filesystem::path& packageFolder) {
    std::optional<std::string> bytes = AreaFile::loadBytes(packageFolder, location);
    if (!bytes) return std::nullopt;
    return OrraIntegrationWorkspace::decode(*bytes);
}

std::optional<std::filesystem::path> moveAsideUnreadable(const std::filesystem::path& packageFolder) {
    return AreaFile::moveAside(packageFolder, location, currentTime());
}

} // namespace OrraIntegrationWorkspaceStore
} // namespace orra
