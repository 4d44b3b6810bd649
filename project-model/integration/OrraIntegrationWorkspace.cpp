/*
 * Reads, compares and writes the integration workspace, and keeps it as one area file of a project
 * package. Decoding parses the bytes into a JSON value. fromJSON then starts from a default
 * workspace stamped with a given time and lets readFields overwrite whatever listed keys the file
 * holds, so a key left out keeps its default. Saving stamps a copy with the save time and hands
 * its DOM to AreaFile. Loading returns nothing only when the file is absent and otherwise decodes,
 * so decoding errors reach the caller of load.
 */
#include "project-model/integration/OrraIntegrationWorkspace.hpp"

#include "VantrelCore/support/RecordDOM.hpp"
#include "project-model/integration/OrraIntegrationJSON.hpp"

namespace orra {
namespace {

// Record name passed both to the parser and to the wrapped value built from the parsed DOM.
constexpr std::string_view kRecord = "integration workspace";

// Floored to whole seconds to match the sys_seconds type of updatedAt.
std::chrono::sys_seconds currentTime() {
    return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
}

} // namespace

const std::vector<OrraRigorChecklistItem>& OrraIntegrationWorkspace::defaultRigorItems() {
    // Function-local static, built on the first call; each later call returns the same vector,
    // whose six items all start incomplete with empty notes.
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
    // Member initialisers already supply the version and the six rigor items, so only the
    // timestamp needs setting.
    OrraIntegrationWorkspace workspace;
    workspace.updatedAt = currentTime();
    return workspace;
}

bool operator==(const OrraIntegrationWorkspace& a, const OrraIntegrationWorkspace& b) {
    // updatedAt takes part, so two workspaces differing only in their save time compare unequal.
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
    OrraIntegrationWorkspace w;
    // Set before readFields, so `now` survives only when the file's updatedAt key is missing or
    // null; a present key overwrites it.
    w.updatedAt = now;
    vantrel::json::readFields(value, w);
    return w;
}

OrraIntegrationWorkspace OrraIntegrationWorkspace::decode(std::string_view bytes) {
    const nlohmann::json json = vantrel::json::parse(bytes, kRecord);
    return fromJSON(vantrel::json::Value(json, kRecord));
}

nlohmann::json toJSON(const OrraIntegrationWorkspace& w) { return vantrel::json::recordToDOM(w); }

namespace OrraIntegrationWorkspaceStore {

void save(const OrraIntegrationWorkspace& workspace, const OrraPackageFolder& packageFolder,
          std::chrono::system_clock::time_point now) {
    OrraIntegrationWorkspace copy = workspace;
    // Only the copy is stamped and the caller's workspace is unchanged; flooring turns
    // 12:00:05.900 into 12:00:05.
    copy.updatedAt = std::chrono::floor<std::chrono::seconds>(now);
    AreaFile::save(packageFolder, location, toJSON(copy));
}

std::optional<OrraIntegrationWorkspace> load(const std::filesystem::path& packageFolder) {
    std::optional<std::string> bytes = AreaFile::loadBytes(packageFolder, location);
    // An absent file is the only case mapped to nullopt; decoding failures propagate from decode.
    if (!bytes) return std::nullopt;
    return OrraIntegrationWorkspace::decode(*bytes);
}

std::optional<std::filesystem::path> moveAsideUnreadable(const OrraPackageFolder& packageFolder,
                                                         std::chrono::sys_seconds now) {
    return AreaFile::moveAside(packageFolder, location, now);
}

} // namespace OrraIntegrationWorkspaceStore
} // namespace orra
