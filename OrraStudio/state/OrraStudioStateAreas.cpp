// Loading, writing and repairing the area files of the open project: the
// quantitative settings, the qualitative workspace, the AI suggestions and
// settings, the integration workspace and the report settings.
//
// A file that exists but cannot be loaded gives the area's defaults; before
// anything is written over it, it is moved aside in its folder and the open
// reports where it went, so a damaged file is never silently replaced.

#include "OrraStudio/state/OrraStudioState.hpp"

#include "VantrelCore/dataset/DatasetJSON.hpp"
#include "VantrelCore/support/Text.hpp"
#include "project-model/ai/OrraQualAISuggestionStore.hpp"
#include "project-model/package/OrraProjectDatasetStore.hpp"
#include "project-model/qual/OrraQualWorkspaceStore.hpp"
#include "project-model/report/OrraReportWorkspaceStore.hpp"

#include <algorithm>
#include <exception>
#include <set>

namespace orra {

namespace {

bool isBlank(std::string_view text) { return vantrel::text::trimmedView(text).empty(); }

} // namespace

std::string_view OrraStudioState::areaDescription(Area area) {
    switch (area) {
    case Area::quantSettings: return "the quantitative settings";
    case Area::qualWorkspace: return "the qualitative workspace";
    case Area::qualAISuggestions: return "the AI suggestions";
    case Area::qualAISettings: return "the AI settings";
    case Area::integration: return "the integration workspace";
    case Area::report: return "the report settings";
    }
    return "the area";
}

std::optional<std::filesystem::path> OrraStudioState::moveAreaFileAside(Area area, const std::filesystem::path& package,
                                                                        std::chrono::sys_seconds now) {
    switch (area) {
    case Area::quantSettings: return OrraQuantSettingsStore::moveAside(package, now);
    case Area::qualWorkspace: return OrraQualWorkspaceStore::moveAside(package, now);
    case Area::qualAISuggestions: return OrraQualAISuggestionStore::moveSuggestionsAside(package, now);
    case Area::qualAISettings: return OrraQualAISuggestionStore::moveSettingsAside(package, now);
    case Area::integration: return OrraIntegrationWorkspaceStore::moveAsideUnreadable(package);
    case Area::report: return OrraReportWorkspaceStore::moveAside(package, now);
    }
    return std::nullopt;
}

void OrraStudioState::setAsideUnreadable(Area area, const std::filesystem::path& package,
                                         const std::exception& failure) {
    // The failure's own sentence names the file and the reason.
    std::string note = failure.what();
    if (!note.empty() && note.back() != '.') note += '.';
    try {
        const auto movedTo = moveAreaFileAside(area, package, nowSeconds());
        if (movedTo) {
            const std::string keptAs = movedTo->lexically_relative(package).generic_string();
            note += " It was kept as \"" + keptAs + "\"; the defaults are used for " +
                    std::string(areaDescription(area)) + ".";
        } else {
            note += " The defaults are used for " + std::string(areaDescription(area)) + ".";
        }
        areasHeldBack_.erase(area);
    } catch (const std::exception&) {
        // The file stays where it is and nothing may be written over it.
        areasHeldBack_.insert(area);
        note += " It could not be moved aside and will not be overwritten.";
    }
    areaLoadNotes_.push_back(std::move(note));
}

std::optional<std::string> OrraStudioState::prepareAreaWrite(Area area, const std::filesystem::path& package) {
    if (!areasHeldBack_.contains(area)) return std::nullopt;
    // The unreadable file is still in place: try again to keep it.
    try {
        moveAreaFileAside(area, package, nowSeconds());
        areasHeldBack_.erase(area);
    } catch (const std::exception& error) {
        return "The file of " + std::string(areaDescription(area)) +
               " could not be read and could not be moved aside, so it was not overwritten: " + error.what();
    }
    return std::nullopt;
}

std::function<void()> OrraStudioState::areaWrite(Area area, const std::filesystem::path& package) const {
    switch (area) {
    case Area::quantSettings:
        return [record = quantSettingsStorage_, package] { OrraQuantSettingsStore::save(record, package); };
    case Area::qualWorkspace:
        return [record = qualWorkspaceStorage_, package] { OrraQualWorkspaceStore::save(record, package); };
    case Area::qualAISuggestions:
        return [record = qualAISuggestionsStorage_, package] {
            OrraQualAISuggestionStore::saveSuggestions(record, package);
        };
    case Area::qualAISettings:
        return [record = qualAIProjectSettingsStorage_, package] {
            OrraQualAISuggestionStore::saveSettings(record, package);
        };
    case Area::integration:
        return [record = integrationWorkspaceStorage_, package] { OrraIntegrationWorkspaceStore::save(record, package); };
    case Area::report:
        return [record = reportWorkspaceStorage_, package] { OrraReportWorkspaceStore::save(record, package); };
    }
    return [] {};
}

std::function<void()> OrraStudioState::datasetWrite(const std::filesystem::path& package) const {
    return [table = &dataset_, variables = dataset_.variables, package] {
        OrraProjectDatasetStore::save(
            vantrel::DatasetJSON::DatasetParts{table->name, table->headers, table->rows, variables,
                                               table->importMetadata},
            package);
    };
}

std::function<void()> OrraStudioState::projectDatasetWrite(const std::filesystem::path& package) const {
    return [this, write = datasetWrite(package), package, version = datasetVersion_] {
        write();
        noteDatasetInFile(package, version);
    };
}

void OrraStudioState::noteDatasetInFile(const std::filesystem::path& package, std::uint64_t version) const {
    std::lock_guard lock(datasetInFileMutex_);
    datasetInFile_ = std::pair{package, version};
}

bool OrraStudioState::datasetFileHolds(const std::filesystem::path& package, std::uint64_t version) const {
    {
        std::lock_guard lock(datasetInFileMutex_);
        if (datasetInFile_ != std::pair{package, version}) return false;
    }
    // A file removed behind the state's back is written again.
    return OrraProjectDatasetStore::hasDataset(package);
}

void OrraStudioState::writeAreaInBackground(Area area) {
    if (!projectURL_) return;
    const std::filesystem::path package = *projectURL_;
    if (prepareAreaWrite(area, package)) return; // held back: nothing may be written over the file
    areaWriter_->enqueue((package / areaDescription(area)).string(), areaWrite(area, package));
}

std::string OrraStudioState::saveFailureMessage(const std::string& reason) {
    constexpr std::string_view prefix = "Could not save project: ";
    return reason.starts_with(prefix) ? reason : std::string(prefix) + reason;
}

void OrraStudioState::collectBackgroundWrites() {
    for (auto& outcome : areaWriter_->takeOutcomes()) {
        if (outcome.reply) {
            outcome.reply();
            continue;
        }
        if (!outcome.failure) continue;
        if (outcome.key == kFieldDraftWriteKey) {
            setFieldStatusMessage("Could not save the local draft: " + *outcome.failure +
                                      ". Save a .vorrafield package to keep your changes.",
                                  true);
            continue;
        }
        // Keys start with the package's path; a failure of a project closed since is its own business.
        if (!projectURL_ || !outcome.key.starts_with(projectURL_->string())) continue;
        setDirty(true);
        // The edit looked saved: say that it is not.
        setStatusMessage(saveFailureMessage(*outcome.failure));
    }
}

void OrraStudioState::flushAreaWrites() {
    areaWriter_->waitUntilIdle();
    collectBackgroundWrites();
}

// ---- quantitative settings ----

void OrraStudioState::loadQuantSettings(const std::filesystem::path& from) {
    OrraQuantSettings settings;
    try {
        if (auto loaded = OrraQuantSettingsStore::load(from)) settings = std::move(*loaded);
    } catch (const std::exception& error) {
        setAsideUnreadable(Area::quantSettings, from, error);
    }
    setQuantSettingsStorage(std::move(settings));
    refreshQuantDefaults();
}

void OrraStudioState::persistQuantSettingsIfNeeded() { writeAreaInBackground(Area::quantSettings); }

// ---- qualitative workspace ----

void OrraStudioState::loadQualWorkspace(const std::filesystem::path& from) {
    OrraQualWorkspace workspace;
    workspace.updatedAt = nowSeconds();
    try {
        if (auto loaded = OrraQualWorkspaceStore::load(from)) workspace = std::move(*loaded);
    } catch (const std::exception& error) {
        setAsideUnreadable(Area::qualWorkspace, from, error);
    }
    setQualWorkspaceStorage(std::move(workspace));
    refreshQualDefaults();
}

void OrraStudioState::persistQualWorkspaceIfNeeded() { writeAreaInBackground(Area::qualWorkspace); }

std::vector<vantrel::DataVariable> OrraStudioState::qualTextVariables() const {
    std::vector<vantrel::DataVariable> result;
    for (const auto& variable : dataset_.variables) {
        if (variable.assignedType == vantrel::VariableKind::textResponse) result.push_back(variable);
    }
    return result;
}

void OrraStudioState::refreshQualDefaults() {
    OrraQualWorkspace workspace = qualWorkspaceStorage_;

    // The selected text variable, or the first one.
    bool selectionValid = false;
    std::optional<std::string> firstTextVariable;
    for (const auto& variable : dataset_.variables) {
        if (variable.assignedType != vantrel::VariableKind::textResponse) continue;
        if (!firstTextVariable) firstTextVariable = variable.name;
        if (workspace.selectedVariableName && *workspace.selectedVariableName == variable.name) selectionValid = true;
    }
    if (!selectionValid) workspace.selectedVariableName = firstTextVariable;

    // Codes with a blank name go, and every reference to them.
    std::erase_if(workspace.codes, [](const OrraQualCode& code) { return isBlank(code.name); });
    std::set<vantrel::UUID> codeIDs;
    for (const auto& code : workspace.codes) codeIDs.insert(code.id);
    auto unknownCode = [&](const vantrel::UUID& id) { return !codeIDs.contains(id); };

    std::erase_if(workspace.applications,
                  [&](const OrraQualCodeApplication& application) { return unknownCode(application.codeID); });
    for (auto& theme : workspace.themes) std::erase_if(theme.codeIDs, unknownCode);

    std::set<vantrel::UUID> themeIDs;
    for (const auto& theme : workspace.themes) themeIDs.insert(theme.id);
    for (auto& quote : workspace.quotes) {
        std::erase_if(quote.codeIDs, unknownCode);
        std::erase_if(quote.themeIDs, [&](const vantrel::UUID& id) { return !themeIDs.contains(id); });
    }

    setQualWorkspaceStorage(std::move(workspace));
}

// ---- AI suggestions and settings ----

void OrraStudioState::loadQualAIData(const std::filesystem::path& from) {
    // Another project: the requests of the last one end here, and its AI
    // status line goes with it.
    endQualAIRequests();
    setQualAIStatusMessage(std::nullopt);

    std::vector<OrraQualAISuggestion> suggestions;
    try {
        if (auto loaded = OrraQualAISuggestionStore::loadSuggestions(from)) suggestions = std::move(*loaded);
    } catch (const std::exception& error) {
        setAsideUnreadable(Area::qualAISuggestions, from, error);
    }
    setQualAISuggestionsStorage(std::move(suggestions));

    OrraQualAIProjectSettings settings{.assistEnabled = true, .preferCloudWhenAvailable = true};
    try {
        if (auto loaded = OrraQualAISuggestionStore::loadSettings(from)) settings = *loaded;
    } catch (const std::exception& error) {
        setAsideUnreadable(Area::qualAISettings, from, error);
    }
    setQualAIProjectSettingsStorage(settings);

    pruneQualAISuggestions();
}

void OrraStudioState::pruneQualAISuggestions() {
    std::set<vantrel::UUID> codeIDs;
    for (const auto& code : qualWorkspaceStorage_.codes) codeIDs.insert(code.id);
    std::vector<OrraQualAISuggestion> suggestions = qualAISuggestionsStorage_;
    for (auto& suggestion : suggestions) {
        std::erase_if(suggestion.suggestedCodeIDs, [&](const vantrel::UUID& id) { return !codeIDs.contains(id); });
    }
    setQualAISuggestionsStorage(std::move(suggestions));
}

void OrraStudioState::persistQualAIDataIfNeeded() {
    // Two files: the settings are written even when the list could not be.
    writeAreaInBackground(Area::qualAISuggestions);
    writeAreaInBackground(Area::qualAISettings);
}

// ---- integration workspace ----

void OrraStudioState::loadIntegrationWorkspace(const std::filesystem::path& from) {
    OrraIntegrationWorkspace workspace = OrraIntegrationWorkspace::makeDefault();
    workspace.updatedAt = nowSeconds();
    try {
        if (auto loaded = OrraIntegrationWorkspaceStore::load(from)) workspace = std::move(*loaded);
    } catch (const std::exception& error) {
        setAsideUnreadable(Area::integration, from, error);
    }
    setIntegrationWorkspaceStorage(std::move(workspace));
    refreshIntegrationDefaults();
}

void OrraStudioState::refreshIntegrationDefaults() {
    OrraIntegrationWorkspace workspace = integrationWorkspaceStorage_;
    if (workspace.rigorItems.empty()) workspace.rigorItems = OrraIntegrationWorkspace::defaultRigorItems();
    if (workspace.selectedJointDisplayID) {
        const auto& displays = workspace.jointDisplays;
        const bool exists = std::ranges::any_of(
            displays, [&](const OrraJointDisplay& display) { return display.id == *workspace.selectedJointDisplayID; });
        if (!exists) {
            workspace.selectedJointDisplayID =
                displays.empty() ? std::nullopt : std::optional<vantrel::UUID>(displays.front().id);
        }
    }
    setIntegrationWorkspaceStorage(std::move(workspace));
}

void OrraStudioState::persistIntegrationWorkspaceIfNeeded() { writeAreaInBackground(Area::integration); }

// ---- report settings ----

void OrraStudioState::loadReportWorkspace(const std::filesystem::path& from) {
    OrraReportWorkspace workspace;
    workspace.updatedAt = nowSeconds();
    try {
        if (auto loaded = OrraReportWorkspaceStore::load(from)) workspace = std::move(*loaded);
    } catch (const std::exception& error) {
        setAsideUnreadable(Area::report, from, error);
    }
    setReportWorkspaceStorage(std::move(workspace));
}

void OrraStudioState::persistReportWorkspaceIfNeeded() { writeAreaInBackground(Area::report); }

} // namespace orra
