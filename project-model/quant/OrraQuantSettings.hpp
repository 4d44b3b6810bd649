#pragma once

// The quantitative selections of one project (descriptives, reliability and
// group comparison), kept in the package as "analysis/quant-settings.json".
// Variables are named by their name, not their id: a name that no longer
// matches a candidate simply selects nothing.

#include "project-model/package/AreaFile.hpp"

#include "VantrelCore/stats/ReliabilityAnalyzer.hpp"
#include "VantrelCore/support/RecordFields.hpp"

#include "project-model/package/OrraPackageFolder.hpp"

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orra {

// A default-constructed record is the default record every project starts with.
struct OrraQuantSettings {
    std::optional<std::string> selectedDescriptiveVariableName;
    std::optional<std::string> selectedDescriptiveGroupName;
    std::vector<std::string> selectedReliabilityItemNames;
    std::string constructName = "Scale";
    std::optional<std::string> selectedOutcomeVariableName;
    std::optional<std::string> selectedGroupVariableName;
    vantrel::ReliabilityMissingDataRule reliabilityMissingDataRule = vantrel::ReliabilityMissingDataRule::listwiseDeletion;
    vantrel::ScaleScoreMethod scaleScoreMethod = vantrel::ScaleScoreMethod::mean;
    double minimumItemCompletion = 0.8;
    // Whether the researcher picked the scale's items, or the outcome and the
    // grouping of the comparison, on their screens (rather than keeping the
    // defaults). A design that has no screen for an analysis reports it only
    // when its variables were picked. Absent in older files: not picked.
    bool reliabilityItemsChosen = false;
    bool groupComparisonChosen = false;

    bool operator==(const OrraQuantSettings&) const = default;
    static constexpr auto jsonFields() {
        using namespace vantrel::json::fields;
        using R = OrraQuantSettings;
        return std::tuple{optional("selectedDescriptiveVariableName", &R::selectedDescriptiveVariableName),
                          optional("selectedDescriptiveGroupName", &R::selectedDescriptiveGroupName),
                          required("selectedReliabilityItemNames", &R::selectedReliabilityItemNames),
                          required("constructName", &R::constructName),
                          optional("selectedOutcomeVariableName", &R::selectedOutcomeVariableName),
                          optional("selectedGroupVariableName", &R::selectedGroupVariableName),
                          required("reliabilityMissingDataRule", &R::reliabilityMissingDataRule),
                          required("scaleScoreMethod", &R::scaleScoreMethod),
                          required("minimumItemCompletion", &R::minimumItemCompletion),
                          defaulted("reliabilityItemsChosen", &R::reliabilityItemsChosen),
                          defaulted("groupComparisonChosen", &R::groupComparisonChosen)};
    }
};

// Keys are the field names; absent optionals are left out; rule and method as
// their raw values.
nlohmann::json toJSON(const OrraQuantSettings& settings);

// Strict: the five non-optional keys are required with their JSON types and
// known raw values; the optional names may be missing or null, the two
// "chosen" flags missing (false); other keys are ignored. Throws vantrel::json::JSONDecodingError.
OrraQuantSettings quantSettingsFromJSON(const vantrel::json::Value& value);

namespace OrraQuantSettingsStore {

inline constexpr AreaFileLocation location{"analysis", "quant-settings.json"};
// Names the record in decoding errors ("The quantitative settings could not be read: ...").
inline constexpr std::string_view recordName = "quantitative settings";

// Creates "analysis" when needed and writes atomically; file-system and write
// errors reach the caller unchanged.
void save(const OrraQuantSettings& settings, const OrraPackageFolder& in);

// Absent when the file does not exist (nothing is created); read and decoding
// failures reach the caller unchanged and leave the file as it is.
std::optional<OrraQuantSettings> load(const std::filesystem::path& from);

// For a caller that fell back to defaults after a failed load: moves the file
// that could not be read out of the way ("quant-settings.unreadable-<time>.json"
// in the same folder) so the next save does not destroy it. Returns the new
// location, or absent when there is no file; throws filesystem_error when the
// file cannot be moved, in which case the caller must not save over it.
std::optional<std::filesystem::path> moveAside(const OrraPackageFolder& in, std::chrono::sys_seconds now);
std::optional<std::filesystem::path> moveAside(const OrraPackageFolder& in);

} // namespace OrraQuantSettingsStore
} // namespace orra
