#pragma once

// Everything the integration stage of a project produces, and its area file
// "integration/workspace.json". Reading is tolerant at the top level (a
// missing or null key takes its default) and strict inside every record (one
// bad record fails the whole file).

#include "project-model/integration/OrraIntegrationStepRecords.hpp"
#include "project-model/integration/OrraJointDisplay.hpp"
#include "project-model/package/AreaFile.hpp"

#include "VantrelCore/support/RecordFields.hpp"
#include "VantrelCore/support/UUID.hpp"

#include "project-model/package/OrraPackageFolder.hpp"

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orra {

struct OrraIntegrationWorkspace {
    static constexpr std::int64_t currentVersion = 1;
    // The six checklist lines a new workspace starts with; built once.
    static const std::vector<OrraRigorChecklistItem>& defaultRigorItems();

    std::int64_t formatVersion = currentVersion; // kept as read, never checked
    std::vector<OrraJointDisplay> jointDisplays;        // newest first
    std::vector<OrraConvergenceNote> convergenceNotes;  // newest first
    std::vector<OrraRigorChecklistItem> rigorItems = defaultRigorItems();
    std::string integrationNarrative;
    std::optional<vantrel::UUID> selectedJointDisplayID;
    std::vector<OrraQuantResultToExplain> quantResultsToExplain;
    OrraQualSamplingPlan qualSamplingPlan;
    std::vector<OrraStrandLink> quantToQualLinks;
    std::vector<OrraThemeToMeasure> qualToQuantMeasures;
    std::vector<OrraMergeCompareRow> mergeCompareRows;
    std::vector<OrraContextualLensReview> contextualLensReviews;
    std::vector<OrraMetaInference> metaInferences;
    OrraEvidenceStrengthReview evidenceStrength;
    std::chrono::sys_seconds updatedAt{};

    // The default workspace, updated now.
    static OrraIntegrationWorkspace makeDefault();

    static constexpr auto jsonFields() {
        using namespace vantrel::json::fields;
        using R = OrraIntegrationWorkspace;
        return std::tuple{defaulted("formatVersion", &R::formatVersion), defaulted("jointDisplays", &R::jointDisplays),
                          defaulted("convergenceNotes", &R::convergenceNotes), defaulted("rigorItems", &R::rigorItems),
                          defaulted("integrationNarrative", &R::integrationNarrative),
                          optional("selectedJointDisplayID", &R::selectedJointDisplayID),
                          defaulted("quantResultsToExplain", &R::quantResultsToExplain),
                          defaulted("qualSamplingPlan", &R::qualSamplingPlan),
                          defaulted("quantToQualLinks", &R::quantToQualLinks),
                          defaulted("qualToQuantMeasures", &R::qualToQuantMeasures),
                          defaulted("mergeCompareRows", &R::mergeCompareRows),
                          defaulted("contextualLensReviews", &R::contextualLensReviews),
                          defaulted("metaInferences", &R::metaInferences),
                          defaulted("evidenceStrength", &R::evidenceStrength), defaulted("updatedAt", &R::updatedAt)};
    }
    // Missing or null keys take the defaults ("updatedAt": the current time).
    static OrraIntegrationWorkspace fromJSON(const vantrel::json::Value& value);
    static OrraIntegrationWorkspace fromJSON(const vantrel::json::Value& value, std::chrono::sys_seconds now);

    // The file's bytes; refusals are vantrel::json::JSONDecodingError.
    static OrraIntegrationWorkspace decode(std::string_view bytes);

    // Field by field; the narrative compares under canonical equivalence.
    friend bool operator==(const OrraIntegrationWorkspace&, const OrraIntegrationWorkspace&);
};

nlohmann::json toJSON(const OrraIntegrationWorkspace& workspace);

// The area file "integration/workspace.json" of a project package.
namespace OrraIntegrationWorkspaceStore {

inline constexpr AreaFileLocation location{"integration", "workspace.json"};

// Writes a copy stamped with `now` to the whole second (the caller's workspace
// keeps its own `updatedAt`): folder created, keys sorted, atomic replacement.
// Failures are thrown unchanged (std::filesystem::filesystem_error,
// vantrel::FileWriteError, OrraProjectError::packageMissing).
void save(const OrraIntegrationWorkspace& workspace, const OrraPackageFolder& packageFolder,
          std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// Absent when the package has no integration file; read and decoding errors
// (vantrel::FileReadError, vantrel::json::JSONDecodingError) are thrown unchanged.
std::optional<OrraIntegrationWorkspace> load(const std::filesystem::path& packageFolder);

// Moves a file that could not be read out of the way, so that the next save
// does not overwrite it; returns where it went, absent when there was no file.
std::optional<std::filesystem::path> moveAsideUnreadable(const OrraPackageFolder& packageFolder,
                                                         std::chrono::sys_seconds now);

} // namespace OrraIntegrationWorkspaceStore

} // namespace orra
