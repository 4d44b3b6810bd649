// Bringing a dataset into the workspace and giving every variable its
// research role: the import panels, the project made for an import, the
// adoption of a dataset, the role operations and the data map's summaries.

#include "OrraStudio/state/OrraStudioState.hpp"

#include "OrraStudio/state/OrraDataImporter.hpp"
#include "OrraStudio/state/VariableRoles.hpp"

#include "VantrelCore/import/SpreadsheetImporter.hpp"
#include "project-model/package/OrraProjectArchive.hpp"
#include "project-model/package/OrraProjectError.hpp"

#include <algorithm>
#include <exception>

namespace orra {

namespace {

constexpr std::string_view kImportSourceLabel = "import";
constexpr std::string_view kImportCancelled = "Import cancelled. Save a project first, then import your data.";

} // namespace

std::optional<vantrel::ImportedDataset> OrraStudioState::pickAndImport() {
    return OrraDataImporter::pickAndImport(dialogs());
}

void OrraStudioState::importData() {
    setImportError(std::nullopt);
    std::optional<vantrel::ImportedDataset> dataset;
    try {
        dataset = pickAndImport();
        if (!dataset) return;
        ensureProjectForImport(dataset->name);
    } catch (const std::exception& error) {
        // The dataset read is dropped.
        setImportError(std::string(error.what()));
        setStatusMessage(std::nullopt);
        return;
    }
    adoptDataset(std::move(*dataset), std::string(kImportSourceLabel));
}

void OrraStudioState::importData(const std::filesystem::path& url) {
    setImportError(std::nullopt);
    vantrel::ImportedDataset dataset;
    try {
        dataset = vantrel::SpreadsheetImporter::importData(url);
    } catch (const std::exception& error) {
        setImportError(std::string(error.what()));
        return;
    }
    // Without an open project the dataset is adopted in memory only.
    const std::filesystem::path label = url.has_filename() ? url.filename() : url.parent_path().filename();
    adoptDataset(std::move(dataset), label.string());
}

void OrraStudioState::importDataInBackground(const std::filesystem::path& url) {
    if (importWorker_) return;
    setImportError(std::nullopt);
    const std::optional<std::filesystem::path> startedIn = projectURL_;
    // The worker touches nothing of the state: it reads the file and posts the
    // outcome back. The destructor joins it, so `this` outlives the post.
    importWorker_ = std::make_unique<std::jthread>([this, url, startedIn] {
        std::shared_ptr<vantrel::ImportedDataset> dataset;
        std::optional<std::string> error;
        try {
            dataset = std::make_shared<vantrel::ImportedDataset>(vantrel::SpreadsheetImporter::importData(url));
        } catch (const std::exception& failure) {
            error = failure.what();
        }
        QMetaObject::invokeMethod(
            this, [this, url, startedIn, dataset, error] { finishBackgroundImport(url, startedIn, dataset, error); },
            Qt::QueuedConnection);
    });
    emit isImportingChanged();
}

void OrraStudioState::finishBackgroundImport(const std::filesystem::path& url,
                                             std::optional<std::filesystem::path> startedIn,
                                             std::shared_ptr<vantrel::ImportedDataset> dataset,
                                             std::optional<std::string> error) {
    importWorker_.reset(); // the worker has posted its last word; joining is immediate
    emit isImportingChanged();
    if (projectURL_ != startedIn) return; // another project is open now: the result belongs to none
    if (error) {
        setImportError(std::move(*error));
        return;
    }
    const std::filesystem::path label = url.has_filename() ? url.filename() : url.parent_path().filename();
    adoptDataset(std::move(*dataset), label.string());
}

void OrraStudioState::importFieldPackage() {
    setImportError(std::nullopt);
    OpenPanelRequest request;
    request.title = "Open Field Package";
    request.allowedExtensions = {"vorrafield"};
    request.canChooseFiles = true;
    request.canChooseDirectories = true;
    const auto chosen = dialogs().chooseFileToOpen(request);
    if (!chosen || chosen->empty()) return;
    importData(*chosen);
}

void OrraStudioState::ensureProjectForImport(const std::string& suggestedTitle) {
    if (hasOpenProject()) return;

    SavePanelRequest request;
    request.title = "Save New Orra Studio Project";
    request.message = "Choose where to save your project. Your imported data will be stored inside it.";
    request.proposedName = sanitizedProjectFilename(suggestedTitle);
    request.allowedExtensions = {"vorra"};
    request.canCreateDirectories = true;
    const auto chosen = dialogs().chooseSaveLocation(request);
    if (!chosen || chosen->empty()) throw OrraProjectError::writeFailed(std::string(kImportCancelled));

    const std::filesystem::path location = VariableRoles::projectLocationForImport(*chosen);
    OrraProjectArchive::createEmpty(location, VariableRoles::projectTitleForLocation(location), now());
    openProject(location);
}

void OrraStudioState::adoptDataset(vantrel::ImportedDataset dataset, const std::string& sourceLabel) {
    setDataset(std::move(dataset));
    setDirty(true);
    setImportError(std::nullopt);

    // Inferred roles; refreshes the selections and writes the dataset.
    applyInferredStrands();

    if (hasOpenProject()) {
        if (!manifest_ || !manifest_->design) setStudyDesign(OrraStudyDesign::explanatory);
        goToPipelineStep(OrraPipelineStepID::overview);
    } else {
        setSelection(OrraStudioScreen::start);
        setActivePipelineStepID(OrraPipelineStepID::start);
    }

    setStatusMessage(VariableRoles::importedStatusMessage(sourceLabel, dataset_.rowCount(), dataset_.columnCount()));
}

void OrraStudioState::persistDatasetIfNeeded() {
    if (!projectURL_ || dataset_.headers.empty()) return; // the empty dataset is never written
    // A failure keeps the project dirty; the dataset stays adopted in memory and Save reports it.
    areaWriter_->enqueue((*projectURL_ / "dataset").string(), datasetWrite(*projectURL_));
}

void OrraStudioState::replaceVariables(std::vector<vantrel::DataVariable> variables) {
    if (variables == dataset_.variables) return;
    dataset_.variables = std::move(variables);
    ++datasetVersion_;
    emit datasetChanged();
}

void OrraStudioState::setStrand(OrraVariableStrand strand, const vantrel::UUID& variableID) {
    std::vector<vantrel::DataVariable> variables = dataset_.variables;
    const auto match = std::find_if(variables.begin(), variables.end(),
                                    [&](const vantrel::DataVariable& variable) { return variable.id == variableID; });
    if (match == variables.end()) return;
    applyStrand(strand, *match);
    replaceVariables(std::move(variables));

    setDirty(true);
    refreshQuantDefaults();
    refreshQualDefaults();
    persistDatasetIfNeeded();
}

void OrraStudioState::mutateAllStrands(const std::function<OrraVariableStrand(const vantrel::DataVariable&)>& rule) {
    std::vector<vantrel::DataVariable> variables = dataset_.variables;
    VariableRoles::applyStrandRule(variables, rule);
    replaceVariables(std::move(variables));

    setDirty(true);
    refreshQuantDefaults();
    refreshQualDefaults();
    persistDatasetIfNeeded();
}

void OrraStudioState::applyInferredStrands() { mutateAllStrands(VariableRoles::inferredRule); }

void OrraStudioState::applyStrandToTextVariables(OrraVariableStrand strand) {
    mutateAllStrands(VariableRoles::textVariablesRule(strand));
}

void OrraStudioState::applyStrandToNumericVariables(OrraVariableStrand strand) {
    mutateAllStrands(VariableRoles::numericVariablesRule(strand));
}

OrraStudioState::VariableRoleSummary OrraStudioState::variableRoleSummary() const {
    const VariableRoles::RoleCounts counts = VariableRoles::roleSummary(dataset_.variables);
    return {.quant = counts.quant,
            .text = counts.text,
            .grouping = counts.grouping,
            .identifier = counts.identifier,
            .excluded = counts.excluded,
            .total = counts.total};
}

std::string OrraStudioState::sampleValue(const vantrel::DataVariable& variable) const {
    return VariableRoles::sampleValue(dataset_, variable);
}

std::int64_t OrraStudioState::qualVariableCount() const { return VariableRoles::qualVariableCount(dataset_.variables); }

vantrel::MissingDataSummary OrraStudioState::missingSummary() const { return VariableRoles::missingSummary(dataset_); }

} // namespace orra
