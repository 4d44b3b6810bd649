#include "project-model/field/OrraFieldWorkspaceStore.hpp"

#include "VantrelCore/support/JSON.hpp"
#include "VantrelCore/support/JSONDOM.hpp"

namespace orra::OrraFieldWorkspaceStore {
namespace {

constexpr std::string_view kRecord = "field-study draft";

} // namespace

std::optional<std::string> encodeDraft(const OrraFieldWorkspace& workspace) {
    try {
        return toJSON(workspace).dump();
    } catch (const nlohmann::json::exception&) {
        return std::nullopt; // invalid UTF-8 in a text
    }
}

bool saveDraft(SettingsStore& settings, const OrraFieldWorkspace& workspace) {
    OrraFieldWorkspace stamped = workspace;
    stamped.updatedAt = std::chrono::floor<std::chrono::microseconds>(std::chrono::system_clock::now());
    std::optional<std::string> bytes = encodeDraft(stamped);
    if (!bytes) return false;
    return settings.writeData(draftKey, *bytes);
}

OrraFieldWorkspace loadDraft(const SettingsStore& settings) {
    const auto now = std::chrono::system_clock::now();
    if (std::optional<std::string> bytes = settings.readData(draftKey)) {
        try {
            const nlohmann::json json = vantrel::json::parse(*bytes, kRecord);
            return OrraFieldWorkspace::fromJSON(vantrel::json::Value(json, kRecord), now);
        } catch (const vantrel::json::JSONDecodingError&) {
            // An unreadable draft gives way to a new study, as a missing one does.
        }
    }
    return OrraFieldWorkspace::makeDefault(now);
}

NewStudy newStudy(SettingsStore& settings) {
    NewStudy result{OrraFieldWorkspace::makeDefault(std::chrono::system_clock::now())};
    result.draftSaved = saveDraft(settings, result.workspace);
    return result;
}

} // namespace orra::OrraFieldWorkspaceStore
