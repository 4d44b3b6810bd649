#pragma once

// One edit for each file a project's writes go to (OrraStudioState::
// projectWriteFiles, by the file's place in the package), what of that file
// a window holds, and the words the window's questions name it with: the
// tables of writes under way run each file with its edit and compare what a
// fresh window reads with what the first one held.

#include "StateTestSupport.hpp"

#include "OrraStudio/state/OrraStudioState.hpp"

#include "project-model/quant/OrraQuantSettings.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <map>
#include <string>

namespace orra::testing {

// An edit that goes to one file, the `n`th of the row (each differs from the
// one before), and what of that file a window holds.
struct FileEdit {
    std::function<void(OrraStudioState&, int n)> edit;
    std::function<std::string(const OrraStudioState&)> held;
    std::string named;    // as the window's questions name what stays as last saved
    int writesBefore = 0; // the writes its edit asks for ahead of its own file's
    // False when the edit writes its file at once while nothing else waits:
    // no older write of it is then under way to land late.
    bool queued = true;
};

inline std::string roleOf(const OrraStudioState& state, const std::string& name) {
    for (const auto& variable : state.dataset().variables)
        if (variable.name == name) return std::to_string(static_cast<int>(variable.assignedType));
    return "none";
}

// The edits by file, as the package names them; the project holds a survey
// with the variables "age" and "comment".
inline std::map<std::string, FileEdit> editsByFile() {
    return {
        {"data/dataset.json",
         {[](OrraStudioState& state, int n) {
              const auto age = std::ranges::find(state.dataset().variables, "age", &vantrel::DataVariable::name);
              state.setStrand(n % 2 ? OrraVariableStrand::exclude : OrraVariableStrand::quantOutcome, age->id);
          },
          [](const OrraStudioState& state) { return roleOf(state, "age"); }, "the dataset"}},
        {"analysis/quant-settings.json",
         {[](OrraStudioState& state, int n) {
              OrraQuantSettings settings = state.quantSettingsStorage();
              settings.constructName = "Scale " + std::to_string(n);
              state.setQuantSettingsStorage(std::move(settings));
              state.persistQuantSettingsIfNeeded();
          },
          // The whole record: a change of roles repairs the choices in it too.
          [](const OrraStudioState& state) { return toJSON(state.quantSettingsStorage()).dump(); },
          "the quantitative settings"}},
        {"qual/workspace.json",
         {[](OrraStudioState& state, int n) { codeAnswer(state, "Edit", n); },
          [](const OrraStudioState& state) {
              std::string codings;
              for (const auto& application : state.qualWorkspaceStorage().applications)
                  codings += std::to_string(application.response.rowIndex) + " ";
              return codings;
          },
          "the qualitative workspace"}},
        {"qual/ai-suggestions.json",
         {[](OrraStudioState& state, int n) {
              auto suggestions = state.qualAISuggestionsStorage();
              OrraQualAISuggestionDraft draft;
              draft.rationale = "Suggestion " + std::to_string(n);
              suggestions.push_back(OrraQualAISuggestion::make({1, "comment"}, draft));
              state.setQualAISuggestionsStorage(std::move(suggestions));
              state.persistQualAIDataIfNeeded();
          },
          [](const OrraStudioState& state) {
              std::string rationales;
              for (const auto& suggestion : state.qualAISuggestionsStorage()) rationales += suggestion.rationale + ";";
              return rationales;
          },
          "the AI suggestions"}},
        {"qual/ai-settings.json",
         {[](OrraStudioState& state, int n) {
              OrraQualAIProjectSettings settings = state.qualAIProjectSettingsStorage();
              settings.assistEnabled = n % 2 == 1;
              state.setQualAIProjectSettingsStorage(settings);
              state.persistQualAIDataIfNeeded();
          },
          [](const OrraStudioState& state) {
              return std::string(state.qualAIProjectSettingsStorage().assistEnabled ? "on" : "off");
          },
          "the AI settings", 1}}, // the suggestions' file is written first
        {"integration/workspace.json",
         {[](OrraStudioState& state, int n) {
              OrraIntegrationWorkspace workspace = state.integrationWorkspaceStorage();
              workspace.integrationNarrative = "Narrative " + std::to_string(n);
              state.setIntegrationWorkspaceStorage(std::move(workspace));
              state.persistIntegrationWorkspaceIfNeeded();
          },
          [](const OrraStudioState& state) { return state.integrationWorkspaceStorage().integrationNarrative; },
          "the integration workspace"}},
        {"report/workspace.json",
         {[](OrraStudioState& state, int n) {
              OrraReportWorkspace workspace = state.reportWorkspaceStorage();
              workspace.authorLine = "Author " + std::to_string(n);
              state.setReportWorkspaceStorage(std::move(workspace));
              state.persistReportWorkspaceIfNeeded();
          },
          [](const OrraStudioState& state) { return state.reportWorkspaceStorage().authorLine; },
          "the report settings"}},
        {"manifest.json",
         {[](OrraStudioState& state, int n) {
              state.setStudyDesign(n % 2 ? OrraStudyDesign::convergent : OrraStudyDesign::explanatory);
          },
          [](const OrraStudioState& state) {
              return std::to_string(static_cast<int>(state.selectedStudyDesign()));
          },
          "the study design", 0, false}},
    };
}

// What a window holds of every file.
inline std::map<std::string, std::string> heldByFile(const OrraStudioState& state,
                                                     const std::map<std::string, FileEdit>& edits) {
    std::map<std::string, std::string> held;
    for (const auto& [file, edit] : edits) held[file] = edit.held(state);
    return held;
}

} // namespace orra::testing
