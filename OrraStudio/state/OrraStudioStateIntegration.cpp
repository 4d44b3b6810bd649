// The integration area: joint displays (built, switched, refreshed and
// narrated), convergence notes, the rigor checklist, the readiness figures
// of the integration overview and the records of the mixed-methods steps.
// Every edit stores the changed copy of the workspace back whole, sets the
// flag and writes the integration file.

#include "OrraStudio/state/OrraStudioState.hpp"
#include "OrraStudio/state/OrraQualCodingIndex.hpp"
#include "OrraStudio/state/QualAnswers.hpp"

#include "VantrelCore/support/Text.hpp"

#include <algorithm>
#include <map>

namespace orra {

std::optional<OrraJointDisplay> OrraStudioState::selectedJointDisplay() const {
    const OrraIntegrationWorkspace& workspace = integrationWorkspaceStorage_;
    if (!workspace.selectedJointDisplayID) {
        if (workspace.jointDisplays.empty()) return std::nullopt;
        return workspace.jointDisplays.front();
    }
    const auto it = std::ranges::find(workspace.jointDisplays, *workspace.selectedJointDisplayID, &OrraJointDisplay::id);
    if (it == workspace.jointDisplays.end()) return std::nullopt;
    return *it;
}

OrraStudioState::IntegrationReadiness OrraStudioState::integrationReadiness() const {
    IntegrationReadiness readiness;
    readiness.quantReady = !descriptiveNumericVariables().empty();
    // A coded answer of the selected text variable: its cell read, answer by
    // answer, until one is still an answer (no column is read).
    if (const auto variable = selectedQualVariable(); variable && !qualWorkspaceStorage_.codes.empty()) {
        const auto column = dataset_->columnIndex(variable->name);
        readiness.qualReady = column && qualCodingIndex().anyCodedResponse([&](const OrraQualResponseRef& response) {
            return response.variableName == variable->name && response.rowIndex >= 0 &&
                   static_cast<std::uint64_t>(response.rowIndex) < dataset_->rowCount() &&
                   QualAnswers::isAnswer(*dataset_, static_cast<std::size_t>(response.rowIndex), *column);
        });
    }
    const auto& items = integrationWorkspaceStorage_.rigorItems;
    readiness.rigorComplete = std::ranges::count_if(items, [](const OrraRigorChecklistItem& item) { return item.isComplete; });
    readiness.rigorTotal = static_cast<std::int64_t>(items.size());
    return readiness;
}

void OrraStudioState::commitIntegrationWorkspace(OrraIntegrationWorkspace workspace) {
    setIntegrationWorkspaceStorage(std::move(workspace));
    setDirty(true);
    persistIntegrationWorkspaceIfNeeded();
}

void OrraStudioState::buildJointDisplay(const std::string& title, const std::string& groupVariableName,
                                        const std::string& outcomeVariableName,
                                        const std::vector<vantrel::UUID>& themeIDs) {
    // Asked again once a worker made the rows, in the project it was asked in.
    auto rows = jointDisplayRowsOrStart(
        groupVariableName, outcomeVariableName, themeIDs,
        [this, project = projectURL_, title, groupVariableName, outcomeVariableName, themeIDs] {
            if (projectURL_ == project) buildJointDisplay(title, groupVariableName, outcomeVariableName, themeIDs);
        });
    if (!rows) return;
    OrraJointDisplay display;
    display.id = vantrel::UUID::random();
    display.title = title;
    display.groupVariableName = groupVariableName;
    display.outcomeVariableName = outcomeVariableName;
    display.qualThemeIDs = themeIDs;
    display.rows = std::move(*rows);
    display.updatedAt = nowSeconds();

    OrraIntegrationWorkspace workspace = integrationWorkspaceStorage_;
    workspace.selectedJointDisplayID = display.id;
    workspace.jointDisplays.insert(workspace.jointDisplays.begin(), std::move(display));
    commitIntegrationWorkspace(std::move(workspace));
}

void OrraStudioState::regenerateJointDisplay(const vantrel::UUID& id) {
    const auto& displays = integrationWorkspaceStorage_.jointDisplays;
    const auto shown = std::ranges::find(displays, id, &OrraJointDisplay::id);
    if (shown == displays.end()) return;
    // Asked again once a worker made the rows (a display gone by then is left alone).
    auto rows = jointDisplayRowsOrStart(shown->groupVariableName, shown->outcomeVariableName, shown->qualThemeIDs,
                                        [this, id] { regenerateJointDisplay(id); });
    if (!rows) return;

    OrraIntegrationWorkspace workspace = integrationWorkspaceStorage_;
    const auto it = std::ranges::find(workspace.jointDisplays, id, &OrraJointDisplay::id);
    // A stored display may repeat a group label (never built that way); the
    // first row's narrative is the one carried over.
    std::map<std::string, std::string> narrativeByLabel;
    for (const OrraJointDisplayRow& row : it->rows) narrativeByLabel.try_emplace(row.groupLabel, row.narrative);
    for (OrraJointDisplayRow& row : *rows) {
        const auto kept = narrativeByLabel.find(row.groupLabel);
        if (kept != narrativeByLabel.end()) row.narrative = kept->second;
    }
    it->rows = std::move(*rows);
    it->updatedAt = nowSeconds();
    commitIntegrationWorkspace(std::move(workspace));
}

void OrraStudioState::updateJointDisplayNarratives(const vantrel::UUID& id, const std::string& summary,
                                                   const std::map<vantrel::UUID, std::string>& rowNarratives) {
    OrraIntegrationWorkspace workspace = integrationWorkspaceStorage_;
    const auto it = std::ranges::find(workspace.jointDisplays, id, &OrraJointDisplay::id);
    if (it != workspace.jointDisplays.end()) {
        it->summaryNarrative = summary;
        for (OrraJointDisplayRow& row : it->rows) {
            const auto text = rowNarratives.find(row.id);
            if (text != rowNarratives.end()) row.narrative = text->second;
        }
        it->updatedAt = nowSeconds();
    }
    commitIntegrationWorkspace(std::move(workspace));
}

void OrraStudioState::addConvergenceNote(const std::string& title) {
    const std::string_view trimmed = vantrel::text::trimmedView(title);
    if (trimmed.empty()) return;
    OrraConvergenceNote note;
    note.id = vantrel::UUID::random();
    note.title = std::string(trimmed);
    note.convergenceType = OrraConvergenceType::partial;
    note.createdAt = nowSeconds();

    OrraIntegrationWorkspace workspace = integrationWorkspaceStorage_;
    workspace.convergenceNotes.insert(workspace.convergenceNotes.begin(), std::move(note));
    commitIntegrationWorkspace(std::move(workspace));
}

void OrraStudioState::updateConvergenceNote(const OrraConvergenceNote& note) {
    OrraIntegrationWorkspace workspace = integrationWorkspaceStorage_;
    const auto it = std::ranges::find(workspace.convergenceNotes, note.id, &OrraConvergenceNote::id);
    if (it != workspace.convergenceNotes.end()) *it = note;
    commitIntegrationWorkspace(std::move(workspace));
}

void OrraStudioState::deleteConvergenceNote(const vantrel::UUID& id) {
    OrraIntegrationWorkspace workspace = integrationWorkspaceStorage_;
    std::erase_if(workspace.convergenceNotes, [&](const OrraConvergenceNote& note) { return note.id == id; });
    commitIntegrationWorkspace(std::move(workspace));
}

void OrraStudioState::setRigorItemComplete(const std::string& itemID, bool complete, const std::string& notes) {
    OrraIntegrationWorkspace workspace = integrationWorkspaceStorage_;
    const auto it = std::ranges::find(workspace.rigorItems, itemID, &OrraRigorChecklistItem::id);
    if (it != workspace.rigorItems.end()) {
        it->isComplete = complete;
        it->notes = notes;
    }
    commitIntegrationWorkspace(std::move(workspace));
}

// ---- mixed-methods step records ----

template <typename Record>
void OrraStudioState::insertStepRecord(std::vector<Record> OrraIntegrationWorkspace::*list, Record record) {
    record.id = vantrel::UUID::random();
    OrraIntegrationWorkspace workspace = integrationWorkspaceStorage_;
    auto& records = workspace.*list;
    records.insert(records.begin(), std::move(record));
    commitIntegrationWorkspace(std::move(workspace));
}

template <typename Record>
void OrraStudioState::replaceStepRecord(std::vector<Record> OrraIntegrationWorkspace::*list, const Record& record) {
    OrraIntegrationWorkspace workspace = integrationWorkspaceStorage_;
    auto& records = workspace.*list;
    const auto it = std::ranges::find(records, record.id, &Record::id);
    if (it != records.end()) *it = record;
    commitIntegrationWorkspace(std::move(workspace));
}

template <typename Record>
void OrraStudioState::removeStepRecords(std::vector<Record> OrraIntegrationWorkspace::*list, const vantrel::UUID& id) {
    OrraIntegrationWorkspace workspace = integrationWorkspaceStorage_;
    std::erase_if(workspace.*list, [&](const Record& record) { return record.id == id; });
    commitIntegrationWorkspace(std::move(workspace));
}

void OrraStudioState::addQuantResultToExplain(const std::string& title, const std::string& variableName) {
    const std::string_view trimmed = vantrel::text::trimmedView(title);
    if (trimmed.empty()) return;
    OrraQuantResultToExplain record;
    record.title = std::string(trimmed);
    record.variableName = variableName;
    record.priority = "medium";
    record.selectedForFollowUp = true;
    insertStepRecord(&OrraIntegrationWorkspace::quantResultsToExplain, std::move(record));
}

void OrraStudioState::updateQuantResultToExplain(const OrraQuantResultToExplain& record) {
    replaceStepRecord(&OrraIntegrationWorkspace::quantResultsToExplain, record);
}

void OrraStudioState::deleteQuantResultToExplain(const vantrel::UUID& id) {
    removeStepRecords(&OrraIntegrationWorkspace::quantResultsToExplain, id);
}

void OrraStudioState::addQuantToQualLink(const std::string& quantLabel) {
    const std::string_view trimmed = vantrel::text::trimmedView(quantLabel);
    if (trimmed.empty()) return;
    OrraStrandLink record;
    record.quantLabel = std::string(trimmed);
    insertStepRecord(&OrraIntegrationWorkspace::quantToQualLinks, std::move(record));
}

void OrraStudioState::updateQuantToQualLink(const OrraStrandLink& record) {
    replaceStepRecord(&OrraIntegrationWorkspace::quantToQualLinks, record);
}

void OrraStudioState::deleteQuantToQualLink(const vantrel::UUID& id) {
    removeStepRecords(&OrraIntegrationWorkspace::quantToQualLinks, id);
}

void OrraStudioState::addQualToQuantMeasure(const std::string& proposedVariable) {
    const std::string_view trimmed = vantrel::text::trimmedView(proposedVariable);
    if (trimmed.empty()) return;
    OrraThemeToMeasure record;
    record.proposedVariable = std::string(trimmed);
    insertStepRecord(&OrraIntegrationWorkspace::qualToQuantMeasures, std::move(record));
}

void OrraStudioState::updateQualToQuantMeasure(const OrraThemeToMeasure& record) {
    replaceStepRecord(&OrraIntegrationWorkspace::qualToQuantMeasures, record);
}

void OrraStudioState::deleteQualToQuantMeasure(const vantrel::UUID& id) {
    removeStepRecords(&OrraIntegrationWorkspace::qualToQuantMeasures, id);
}

void OrraStudioState::addMergeCompareRow() {
    OrraMergeCompareRow record;
    record.comparison = "partial";
    insertStepRecord(&OrraIntegrationWorkspace::mergeCompareRows, std::move(record));
}

void OrraStudioState::updateMergeCompareRow(const OrraMergeCompareRow& record) {
    replaceStepRecord(&OrraIntegrationWorkspace::mergeCompareRows, record);
}

void OrraStudioState::deleteMergeCompareRow(const vantrel::UUID& id) {
    removeStepRecords(&OrraIntegrationWorkspace::mergeCompareRows, id);
}

void OrraStudioState::addContextualLensReview() {
    insertStepRecord(&OrraIntegrationWorkspace::contextualLensReviews, OrraContextualLensReview{});
}

void OrraStudioState::updateContextualLensReview(const OrraContextualLensReview& record) {
    replaceStepRecord(&OrraIntegrationWorkspace::contextualLensReviews, record);
}

void OrraStudioState::deleteContextualLensReview(const vantrel::UUID& id) {
    removeStepRecords(&OrraIntegrationWorkspace::contextualLensReviews, id);
}

void OrraStudioState::addMetaInference(const std::string& title) {
    const std::string_view trimmed = vantrel::text::trimmedView(title);
    if (trimmed.empty()) return;
    OrraMetaInference record;
    record.title = std::string(trimmed);
    insertStepRecord(&OrraIntegrationWorkspace::metaInferences, std::move(record));
}

void OrraStudioState::updateMetaInference(const OrraMetaInference& record) {
    replaceStepRecord(&OrraIntegrationWorkspace::metaInferences, record);
}

void OrraStudioState::deleteMetaInference(const vantrel::UUID& id) {
    removeStepRecords(&OrraIntegrationWorkspace::metaInferences, id);
}

void OrraStudioState::updateQualSamplingPlan(const OrraQualSamplingPlan& plan) {
    OrraIntegrationWorkspace workspace = integrationWorkspaceStorage_;
    workspace.qualSamplingPlan = plan;
    commitIntegrationWorkspace(std::move(workspace));
}

void OrraStudioState::updateEvidenceStrength(const OrraEvidenceStrengthReview& review) {
    OrraIntegrationWorkspace workspace = integrationWorkspaceStorage_;
    workspace.evidenceStrength = review;
    commitIntegrationWorkspace(std::move(workspace));
}

} // namespace orra
