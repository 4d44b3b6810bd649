#include "OrraStudio/state/OrraStudioState.hpp"

#include "OrraStudio/state/PostToThread.hpp"

#include "VantrelCore/dataset/MissingValue.hpp"
#include "VantrelCore/import/SpreadsheetImporter.hpp"
#include "project-model/field/OrraFieldWorkspaceStore.hpp"
#include "project-model/settings/InMemorySettingsStore.hpp"

#include <utility>

namespace orra {

namespace {

// Stores the value and announces it only when it differs from the old one.
// The value is stored even then: some records compare texts under canonical
// equivalence, and the bytes the screen passed are the ones to keep.
template <typename T, typename Signal>
bool assignAndAnnounce(OrraStudioState* state, T& field, T value, Signal signal) {
    const bool changed = !(field == value);
    field = std::move(value);
    if (changed) emit(state->*signal)();
    return changed;
}

} // namespace

vantrel::ImportedDataset OrraStudioState::emptyDataset() {
    vantrel::ImportedDataset dataset;
    dataset.name = "No dataset";
    dataset.importMetadata.sourceKind = vantrel::ImportSourceKind::unknown;
    dataset.importMetadata.missingValueMarkers = vantrel::MissingValue::displayMarkers();
    return dataset;
}

OrraStudioState::OrraStudioState(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {
    if (!services_.settings) services_.settings = std::make_shared<InMemorySettingsStore>();
    if (!services_.dialogs) services_.dialogs = std::make_shared<CancellingFileDialogs>();
    if (!services_.now) services_.now = [] { return std::chrono::system_clock::now(); };
    if (!services_.alerts) services_.alerts = std::make_shared<CancellingAlerts>();
    if (!services_.readDataset) {
        services_.readDataset = [](const std::filesystem::path& url) { return vantrel::SpreadsheetImporter::importData(url); };
    }

    const auto created = nowSeconds();
    dataset_ = std::make_shared<vantrel::ImportedDataset>(emptyDataset());
    qualWorkspaceStorage_.updatedAt = created;
    qualAIProjectSettingsStorage_ = OrraQualAIProjectSettings{.assistEnabled = true, .preferCloudWhenAvailable = true};
    integrationWorkspaceStorage_ = OrraIntegrationWorkspace::makeDefault();
    integrationWorkspaceStorage_.updatedAt = created;
    reportWorkspaceStorage_.updatedAt = created;
    loadFieldDraft();

    // A failed background write, and a save's end, are taken in on this object's thread.
    areaWriter_ = std::make_unique<OrraAreaWriter>([this] {
        postToThreadOf(this, [this] { collectBackgroundWrites(); });
    });

    loadRecents();
}

// A background import still running is asked to stop and waited for; its
// result is dropped.
// Queued file writes are finished before the records they read go away, and
// before the project's lock is let go.
OrraStudioState::~OrraStudioState() {
    // The window goes: no road that asked about leaving comes back.
    agreedLeave_.reset();
    openWorkerRoad_.reset();
    narrixRoad_.reset();
    // The descriptives' worker reads the dataset's cells in place.
    stopReadingCells();
    importWorker_.reset();
    openWorker_.reset();
    // A large table takes seconds to free: the writer lets it go while it finishes.
    areaWriter_->release(std::exchange(dataset_, nullptr));
    areaWriter_.reset();
    projectLock_.reset();
    // The draft's last write has landed: another window may keep it now.
    fieldDraftHold_.reset();
}

std::chrono::system_clock::time_point OrraStudioState::now() const { return services_.now(); }

std::chrono::sys_seconds OrraStudioState::nowSeconds() const {
    return std::chrono::floor<std::chrono::seconds>(now());
}

void OrraStudioState::setSelection(std::optional<OrraStudioScreen> selection) {
    // The screen shown goes with its drafts: they are stored first.
    if (selection != selection_) storeDrafts();
    assignAndAnnounce(this, selection_, std::move(selection), &OrraStudioState::selectionChanged);
}
void OrraStudioState::setManifest(std::optional<OrraProjectManifest> manifest) {
    assignAndAnnounce(this, manifest_, std::move(manifest), &OrraStudioState::manifestChanged);
}
void OrraStudioState::setProjectURL(std::optional<std::filesystem::path> url) {
    // The cards' held texts changed with it (switchHeldDrafts).
    assignAndAnnounce(this, projectURL_, std::move(url), &OrraStudioState::projectURLChanged);
}
bool OrraStudioState::sameCells(const vantrel::ImportedDataset& a, const vantrel::ImportedDataset& b) {
    return a.name == b.name && a.headers == b.headers && a.importMetadata == b.importMetadata && a.rows == b.rows;
}

void OrraStudioState::setDataset(vantrel::ImportedDataset dataset, bool cellsKnownSame) {
    // Variables of a new import differ (their ids are new): the rows are
    // compared only when they do not, and the caller has not compared them.
    const bool changed =
        dataset_->variables != dataset.variables || (!cellsKnownSame && !sameCells(*dataset_, dataset));
    // The descriptives' worker reads the cells in place: it stops and reads no more.
    stopReadingCells();
    // A write queued for the dataset that goes keeps it alive and writes it
    // whole: nothing waits for it here. The table is freed on the writer's
    // thread, by it or by the last write that holds it.
    areaWriter_->release(std::exchange(dataset_, std::make_shared<vantrel::ImportedDataset>(std::move(dataset))));
    // Worked out for the cells that went; cells known to be the same keep it
    // (it names its candidates, so a refresh over other roles makes it again).
    if (changed && !cellsKnownSame) defaultScale_.reset();
    // Data brought in: the choices may be repaired against it (an open says otherwise after this).
    datasetAvailable_ = true;
    if (!changed) return;
    ++datasetVersion_;
    ++datasetCellsVersion_;
    emit datasetChanged();
}
void OrraStudioState::setRecentProjects(std::vector<std::filesystem::path> recents) {
    assignAndAnnounce(this, recentProjects_, std::move(recents), &OrraStudioState::recentProjectsChanged);
}
void OrraStudioState::setStatusMessage(std::optional<std::string> message) {
    assignAndAnnounce(this, statusMessage_, std::move(message), &OrraStudioState::statusMessageChanged);
}
void OrraStudioState::setImportError(std::optional<std::string> message) {
    assignAndAnnounce(this, importError_, std::move(message), &OrraStudioState::importErrorChanged);
}
void OrraStudioState::setDirty(bool dirty) {
    if (dirty) ++edits_;
    assignAndAnnounce(this, isDirty_, dirty, &OrraStudioState::isDirtyChanged);
}
void OrraStudioState::setQuantSettingsStorage(OrraQuantSettings settings) {
    assignAndAnnounce(this, quantSettingsStorage_, std::move(settings), &OrraStudioState::quantSettingsStorageChanged);
}
void OrraStudioState::setQualWorkspaceStorage(OrraQualWorkspace workspace) {
    replaceQualWorkspace(std::move(workspace), nullptr);
}
void OrraStudioState::replaceQualWorkspace(OrraQualWorkspace workspace, std::shared_ptr<QualCodingIndex> index) {
    // Replaced whole: the index goes (or the one made with it comes) before
    // anyone reads it, and the writer's copy starts over at the next write.
    if (qualWorkspaceStorage_ == workspace) {
        qualWorkspaceStorage_ = std::move(workspace);
        qualJournalInStep_ = false;
        if (index) qualCodingIndex_ = std::move(index);
        return;
    }
    qualWorkspaceStorage_ = std::move(workspace);
    qualJournalInStep_ = false;
    resetQualCodingIndex();
    qualCodingIndex_ = std::move(index);
    emit qualWorkspaceStorageChanged();
}
void OrraStudioState::setQualAISuggestionsStorage(std::vector<OrraQualAISuggestion> suggestions) {
    assignAndAnnounce(this, qualAISuggestionsStorage_, std::move(suggestions),
                      &OrraStudioState::qualAISuggestionsStorageChanged);
}
void OrraStudioState::setQualAIProjectSettingsStorage(OrraQualAIProjectSettings settings) {
    assignAndAnnounce(this, qualAIProjectSettingsStorage_, settings,
                      &OrraStudioState::qualAIProjectSettingsStorageChanged);
}
void OrraStudioState::setQualAIStatusMessage(std::optional<std::string> message,
                                             std::optional<OrraQualResponseRef> about) {
    // One announcement for the pair: the text and the answer it is about.
    const bool changed = qualAIStatusMessage_ != message || qualAIStatusResponse_ != about;
    qualAIStatusMessage_ = std::move(message);
    qualAIStatusResponse_ = std::move(about);
    if (changed) emit qualAIStatusMessageChanged();
}
void OrraStudioState::setQualAIWorking(bool working) {
    assignAndAnnounce(this, isQualAIWorking_, working, &OrraStudioState::isQualAIWorkingChanged);
}
void OrraStudioState::setIntegrationWorkspaceStorage(OrraIntegrationWorkspace workspace) {
    assignAndAnnounce(this, integrationWorkspaceStorage_, std::move(workspace),
                      &OrraStudioState::integrationWorkspaceStorageChanged);
}
void OrraStudioState::setReportWorkspaceStorage(OrraReportWorkspace workspace) {
    assignAndAnnounce(this, reportWorkspaceStorage_, std::move(workspace),
                      &OrraStudioState::reportWorkspaceStorageChanged);
}
void OrraStudioState::setFieldStudioActive(bool active) {
    if (active != isFieldStudioActive_) storeDrafts();
    assignAndAnnounce(this, isFieldStudioActive_, active, &OrraStudioState::isFieldStudioActiveChanged);
}
void OrraStudioState::setFieldWorkspaceStorage(OrraFieldWorkspace workspace) {
    fieldDraft_.reset(workspace);
    assignAndAnnounce(this, fieldWorkspaceStorage_, std::move(workspace),
                      &OrraStudioState::fieldWorkspaceStorageChanged);
}
void OrraStudioState::setFieldScreen(OrraFieldScreen screen) {
    assignAndAnnounce(this, fieldScreen_, screen, &OrraStudioState::fieldScreenChanged);
}
void OrraStudioState::setFieldStatusMessage(std::optional<std::string> message, bool failure) {
    const bool kindChanged = failure != fieldStatusIsFailure_;
    fieldStatusIsFailure_ = failure;
    if (!assignAndAnnounce(this, fieldStatusMessage_, std::move(message), &OrraStudioState::fieldStatusMessageChanged) &&
        kindChanged)
        emit fieldStatusMessageChanged();
}
void OrraStudioState::setActivePipelineStepID(OrraPipelineStepID step) {
    if (step != activePipelineStepID_) storeDrafts();
    assignAndAnnounce(this, activePipelineStepID_, step, &OrraStudioState::activePipelineStepIDChanged);
}

} // namespace orra
