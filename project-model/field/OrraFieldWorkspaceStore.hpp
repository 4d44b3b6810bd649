#pragma once

// The field-study draft: the study being worked on, kept in the user's
// preferences so that no edit is lost between saves of a field package. One
// draft per user, replaced whole by every save.
//
// Stored as data (not text) under draftKey: the compact UTF-8 JSON of one
// OrraFieldWorkspace, "updatedAt" in seconds since 2001-01-01 00:00:00 UTC.

#include "project-model/field/OrraFieldWorkspace.hpp"
#include "project-model/settings/SettingsStore.hpp"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace orra::OrraFieldWorkspaceStore {

inline constexpr std::string_view draftKey = "vantrel.orra.desktop.fieldStudio.v6";

// The compact JSON of the workspace; absent when it cannot be encoded (a text
// that is not valid UTF-8).
std::optional<std::string> encodeDraft(const OrraFieldWorkspace& workspace);

// Stores a copy stamped with the current time; the caller's workspace keeps
// its own updatedAt. Returns false when nothing was stored, because the
// workspace could not be encoded or the settings refused the value; the
// previous draft then stays, and the caller must not report the draft as saved.
[[nodiscard]] bool saveDraft(SettingsStore& settings, const OrraFieldWorkspace& workspace);

// The stored draft, read tolerantly; the default workspace when there is no
// draft, the value is not data, or it cannot be decoded. Never writes.
OrraFieldWorkspace loadDraft(const SettingsStore& settings);

struct NewStudy {
    OrraFieldWorkspace workspace; // the default workspace, as built (not the stamped stored copy)
    bool draftSaved = false;      // the result of saveDraft
};

// A new default study, saved as the draft.
[[nodiscard]] NewStudy newStudy(SettingsStore& settings);

} // namespace orra::OrraFieldWorkspaceStore
