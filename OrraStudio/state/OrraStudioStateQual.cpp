#include "OrraStudio/state/OrraQualCodingIndex.hpp"
#include "OrraStudio/state/OrraStudioState.hpp"

#include "VantrelCore/dataset/MissingValue.hpp"
#include "VantrelCore/support/Text.hpp"

#include <algorithm>
#include <utility>

namespace orra {

namespace {

// The first column whose header equals the name (canonically, as
// ImportedDataset::values matches it).
std::optional<std::size_t> columnIndex(const vantrel::ImportedDataset& dataset, std::string_view name) {
    for (std::size_t index = 0; index < dataset.headers.size(); ++index) {
        if (vantrel::text::canonicallyEqual(dataset.headers[index], name)) return index;
    }
    return std::nullopt;
}

} // namespace

// ---- the index and the edit rule ----

const OrraStudioState::QualCodingIndex& OrraStudioState::qualCodingIndex() const {
    if (!qualCodingIndex_) qualCodingIndex_ = std::make_shared<QualCodingIndex>(qualWorkspaceStorage_.applications);
    return *qualCodingIndex_;
}

void OrraStudioState::commitQualWorkspace(OrraQualWorkspace workspace, bool indexUpdated) {
    keepQualCodingIndexOnce_ = indexUpdated && qualCodingIndex_ != nullptr;
    setQualWorkspaceStorage(std::move(workspace));
    keepQualCodingIndexOnce_ = false;
    setDirty(true);
    persistQualWorkspaceIfNeeded();
}

// ---- queries ----

std::optional<vantrel::DataVariable> OrraStudioState::selectedQualVariable() const {
    const auto& selected = qualWorkspaceStorage_.selectedVariableName;
    if (!selected) return std::nullopt;
    for (const auto& variable : dataset_.variables) {
        if (variable.assignedType == vantrel::VariableKind::textResponse && variable.name == *selected) return variable;
    }
    return std::nullopt;
}

std::shared_ptr<const std::vector<OrraQualResponseRef>>
OrraStudioState::cachedQualResponses(const std::string& variableName) const {
    auto& cache = qualResponsesCache_;
    if (cache.responses && cache.datasetVersion == datasetVersion_ && cache.variableName == variableName) {
        return cache.responses;
    }
    auto responses = std::make_shared<std::vector<OrraQualResponseRef>>();
    if (const auto column = columnIndex(dataset_, variableName)) {
        for (std::size_t row = 0; row < dataset_.rows.size(); ++row) {
            const auto& cells = dataset_.rows[row];
            if (*column >= cells.size()) continue; // a short row reads as ""
            const std::string_view text = vantrel::text::trimmedView(cells[*column].view());
            if (text.empty() || vantrel::MissingValue::isMissing(text)) continue;
            responses->push_back(OrraQualResponseRef{static_cast<std::int64_t>(row), variableName});
        }
    }
    cache = QualResponsesCache{datasetVersion_, variableName, responses};
    return responses;
}

std::vector<OrraQualResponseRef> OrraStudioState::qualResponses(const std::string& variableName) const {
    return *cachedQualResponses(variableName);
}

std::string OrraStudioState::qualResponseText(const OrraQualResponseRef& response) const {
    const auto column = columnIndex(dataset_, response.variableName);
    if (!column || response.rowIndex < 0 || static_cast<std::uint64_t>(response.rowIndex) >= dataset_.rows.size()) {
        return {};
    }
    const auto& cells = dataset_.rows[static_cast<std::size_t>(response.rowIndex)];
    return *column < cells.size() ? cells[*column].str() : std::string();
}

OrraStudioState::QualCodingProgress OrraStudioState::qualCodingProgress() const {
    const auto variable = selectedQualVariable();
    if (!variable) return {};
    const auto responses = cachedQualResponses(variable->name);
    const auto& index = qualCodingIndex();
    QualCodingProgress progress;
    progress.total = static_cast<std::int64_t>(responses->size());
    progress.coded = std::ranges::count_if(
        *responses, [&](const OrraQualResponseRef& response) { return index.hasApplications(response); });
    return progress;
}

std::optional<OrraQualCode> OrraStudioState::code(const vantrel::UUID& id) const {
    const auto& codes = qualWorkspaceStorage_.codes;
    const auto found = std::ranges::find(codes, id, &OrraQualCode::id);
    if (found == codes.end()) return std::nullopt;
    return *found;
}

std::optional<OrraQualTheme> OrraStudioState::theme(const vantrel::UUID& id) const {
    const auto& themes = qualWorkspaceStorage_.themes;
    const auto found = std::ranges::find(themes, id, &OrraQualTheme::id);
    if (found == themes.end()) return std::nullopt;
    return *found;
}

std::vector<OrraQualCodeApplication> OrraStudioState::applications(const OrraQualResponseRef& response) const {
    return qualCodingIndex().applications(response);
}

bool OrraStudioState::isCodeApplied(const vantrel::UUID& codeID, const OrraQualResponseRef& response) const {
    return qualCodingIndex().isApplied(codeID, response);
}

bool OrraStudioState::hasApplications(const OrraQualResponseRef& response) const {
    return qualCodingIndex().hasApplications(response);
}

std::int64_t OrraStudioState::applicationCount(const vantrel::UUID& codeID) const {
    return qualCodingIndex().useCount(codeID);
}

// ---- edits ----

void OrraStudioState::setSelectedQualVariableName(const std::string& name) {
    OrraQualWorkspace workspace = qualWorkspaceStorage_;
    workspace.selectedVariableName = name.empty() ? std::nullopt : std::optional<std::string>(name);
    commitQualWorkspace(std::move(workspace), true); // no application changes
}

void OrraStudioState::addCode(const std::string& name, const std::string& definition) {
    std::string trimmedName = vantrel::text::trimmed(name);
    if (trimmedName.empty()) return;
    OrraQualWorkspace workspace = qualWorkspaceStorage_;
    workspace.codes.push_back(OrraQualCode{
        .id = vantrel::UUID::random(), .name = std::move(trimmedName), .definition = definition, .createdAt = nowSeconds()});
    commitQualWorkspace(std::move(workspace), true);
}

void OrraStudioState::updateCode(const vantrel::UUID& id, const std::string& name, const std::string& definition) {
    OrraQualWorkspace workspace = qualWorkspaceStorage_;
    if (const auto found = std::ranges::find(workspace.codes, id, &OrraQualCode::id); found != workspace.codes.end()) {
        // A blank name keeps the old one: an empty name would make the next
        // refresh delete the code together with every answer coded with it.
        if (std::string trimmedName = vantrel::text::trimmed(name); !trimmedName.empty()) {
            found->name = std::move(trimmedName);
        }
        found->definition = definition;
    }
    commitQualWorkspace(std::move(workspace), true);
}

void OrraStudioState::deleteCode(const vantrel::UUID& id) {
    OrraQualWorkspace workspace = qualWorkspaceStorage_;
    std::erase_if(workspace.codes, [&](const OrraQualCode& code) { return code.id == id; });
    const auto removedApplications = std::erase_if(
        workspace.applications, [&](const OrraQualCodeApplication& application) { return application.codeID == id; });
    for (auto& theme : workspace.themes) std::erase(theme.codeIDs, id);
    for (auto& quote : workspace.quotes) std::erase(quote.codeIDs, id);
    commitQualWorkspace(std::move(workspace), removedApplications == 0);
}

void OrraStudioState::toggleCode(const vantrel::UUID& codeID, const OrraQualResponseRef& response) {
    const bool applied = qualCodingIndex().isApplied(codeID, response);
    OrraQualWorkspace workspace = qualWorkspaceStorage_;
    if (applied) {
        auto& list = workspace.applications;
        const auto found = std::ranges::find_if(list, [&](const OrraQualCodeApplication& application) {
            return application.codeID == codeID && application.response == response;
        });
        if (found != list.end()) list.erase(found);
        qualCodingIndex_->removeFirst(codeID, response);
    } else {
        OrraQualCodeApplication application{.id = vantrel::UUID::random(),
                                            .response = response,
                                            .codeID = codeID,
                                            .excerpt = std::nullopt,
                                            .memo = "",
                                            .createdAt = nowSeconds()};
        qualCodingIndex_->add(application);
        workspace.applications.push_back(std::move(application));
    }
    commitQualWorkspace(std::move(workspace), true);
}

void OrraStudioState::addTheme(const std::string& name, const std::string& memo) {
    std::string trimmedName = vantrel::text::trimmed(name);
    if (trimmedName.empty()) return;
    OrraQualWorkspace workspace = qualWorkspaceStorage_;
    workspace.themes.push_back(OrraQualTheme{.id = vantrel::UUID::random(),
                                             .name = std::move(trimmedName),
                                             .memo = memo,
                                             .codeIDs = {},
                                             .createdAt = nowSeconds()});
    commitQualWorkspace(std::move(workspace), true);
}

void OrraStudioState::updateTheme(const vantrel::UUID& id, const std::string& name, const std::string& memo,
                                  std::vector<vantrel::UUID> codeIDs) {
    OrraQualWorkspace workspace = qualWorkspaceStorage_;
    if (const auto found = std::ranges::find(workspace.themes, id, &OrraQualTheme::id);
        found != workspace.themes.end()) {
        found->name = vantrel::text::trimmed(name);
        found->memo = memo;
        found->codeIDs = std::move(codeIDs);
    }
    commitQualWorkspace(std::move(workspace), true);
}

void OrraStudioState::deleteTheme(const vantrel::UUID& id) {
    OrraQualWorkspace workspace = qualWorkspaceStorage_;
    std::erase_if(workspace.themes, [&](const OrraQualTheme& theme) { return theme.id == id; });
    for (auto& quote : workspace.quotes) std::erase(quote.themeIDs, id);
    commitQualWorkspace(std::move(workspace), true);
}

void OrraStudioState::deleteQuote(const vantrel::UUID& id) {
    OrraQualWorkspace workspace = qualWorkspaceStorage_;
    std::erase_if(workspace.quotes, [&](const OrraQualQuote& quote) { return quote.id == id; });
    commitQualWorkspace(std::move(workspace), true);
}

bool OrraStudioState::saveQuote(const OrraQualResponseRef& response, const std::string& draft) {
    std::string text = vantrel::text::trimmed(draft.empty() ? qualResponseText(response) : draft);
    if (text.empty()) return false;
    std::vector<vantrel::UUID> codeIDs;
    for (const auto& application : qualCodingIndex().applications(response)) codeIDs.push_back(application.codeID);
    OrraQualWorkspace workspace = qualWorkspaceStorage_;
    workspace.quotes.push_back(OrraQualQuote{.id = vantrel::UUID::random(),
                                             .response = response,
                                             .text = std::move(text),
                                             .codeIDs = std::move(codeIDs),
                                             .themeIDs = {},
                                             .memo = "",
                                             .createdAt = nowSeconds()});
    commitQualWorkspace(std::move(workspace), true);
    return true;
}

} // namespace orra
