/*
 * Saves and loads the AI suggestion list and the AI settings as two area files of the package.
 * File placement, reading and moving aside are handled by AreaFile; encoding and decoding come
 * from the records' JSON functions. Each load passes a record name both to AreaFile::load and to
 * the JSON value it decodes.
 */
#include "VantrelCore/support/JSONDOM.hpp"
#include "project-model/ai/OrraQualAISuggestionStore.hpp"

namespace orra::OrraQualAISuggestionStore {

namespace fs = std::filesystem;

namespace {

// The record names given with each load, to AreaFile::load and to the decoded JSON value.
constexpr std::string_view kSuggestionsRecord = "AI suggestions file";
constexpr std::string_view kSettingsRecord = "AI settings file";

} // namespace

void saveSuggestions(const std::vector<OrraQualAISuggestion>& suggestions, const OrraPackageFolder& in) {
    // Encodes the whole list, so the file always matches the list passed in, including an empty
    // one.
    AreaFile::save(in, kSuggestionsFile, toJSON(suggestions));
}

std::optional<std::vector<OrraQualAISuggestion>> loadSuggestions(const fs::path& from) {
    std::optional<nlohmann::json> json = AreaFile::load(from, kSuggestionsFile, kSuggestionsRecord);
    if (!json) return std::nullopt;
    // A decoding error is thrown as is; the file stays in place until the caller moves it aside
    // with `moveSuggestionsAside`.
    return qualAISuggestionsFromJSON(vantrel::json::Value(*json, kSuggestionsRecord));
}

void saveSettings(const OrraQualAIProjectSettings& settings, const OrraPackageFolder& in) {
    AreaFile::save(in, kSettingsFile, toJSON(settings));
}

std::optional<OrraQualAIProjectSettings> loadSettings(const fs::path& from) {
    std::optional<nlohmann::json> json = AreaFile::load(from, kSettingsFile, kSettingsRecord);
    if (!json) return std::nullopt;
    // Both flags are required, so a file missing either one throws instead of falling back to the
    // defaults.
    return OrraQualAIProjectSettings::fromJSON(vantrel::json::Value(*json, kSettingsRecord));
}

std::optional<fs::path> moveSuggestionsAside(const OrraPackageFolder& packageFolder, std::chrono::sys_seconds now) {
    // `now` is passed unchanged to AreaFile::moveAside.
    return AreaFile::moveAside(packageFolder, kSuggestionsFile, now);
}

std::optional<fs::path> moveSettingsAside(const OrraPackageFolder& packageFolder, std::chrono::sys_seconds now) {
    return AreaFile::moveAside(packageFolder, kSettingsFile, now);
}

} // namespace orra::OrraQualAISuggestionStore
