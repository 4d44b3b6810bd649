#pragma once

// The AI suggestions and the AI settings of a project, kept in the folder
// "qual" of the package as "ai-suggestions.json" and "ai-settings.json".
// Neither record carries an updated time, so saving stamps nothing; the whole
// list is written on every save. Failures of the file system, the atomic write
// and JSON decoding are thrown unchanged.

#include "project-model/ai/OrraQualAISuggestion.hpp"
#include "project-model/package/AreaFile.hpp"

#include "project-model/package/OrraPackageFolder.hpp"

#include <chrono>
#include <filesystem>
#include <optional>
#include <vector>

namespace orra::OrraQualAISuggestionStore {

inline constexpr AreaFileLocation kSuggestionsFile{"qual", "ai-suggestions.json"};
inline constexpr AreaFileLocation kSettingsFile{"qual", "ai-settings.json"};

void saveSuggestions(const std::vector<OrraQualAISuggestion>& suggestions, const OrraPackageFolder& in);
// Absent when the file does not exist; an empty array reads as an empty list.
std::optional<std::vector<OrraQualAISuggestion>> loadSuggestions(const std::filesystem::path& from);

void saveSettings(const OrraQualAIProjectSettings& settings, const OrraPackageFolder& in);
std::optional<OrraQualAIProjectSettings> loadSettings(const std::filesystem::path& from);

// For a file that exists but could not be loaded: moves it aside in its folder
// (AreaFile::moveAside) so the next save does not destroy it. Returns the new
// location, or absent when there was no file.
std::optional<std::filesystem::path> moveSuggestionsAside(const OrraPackageFolder& packageFolder,
                                                          std::chrono::sys_seconds now);
std::optional<std::filesystem::path> moveSettingsAside(const OrraPackageFolder& packageFolder,
                                                       std::chrono::sys_seconds now);

} // namespace orra::OrraQualAISuggestionStore
