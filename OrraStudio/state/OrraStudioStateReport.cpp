// Report operations: the composer's input, built fresh from the open project
// with new quantitative lines on every call, and the export of the composed
// text. The report settings' load and persist live with the other areas.

#include "OrraStudio/state/OrraReportSnapshotBuilder.hpp"
#include "OrraStudio/state/OrraStudioState.hpp"

#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/Text.hpp"

#include <string_view>

namespace orra {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kReportFileSuffix = " \u2014 Orra Report.txt";
// The writer's key of an export: the file it writes, apart from the project's files.
constexpr std::string_view kReportExportWriteKeyPrefix = "report-export:";

} // namespace

OrraStudioState::ReportDescriptiveLines OrraStudioState::reportDescriptiveLinesKey() const {
    ReportDescriptiveLines key{datasetVersion_, std::nullopt, std::nullopt, {}};
    if (const std::optional<vantrel::DataVariable> descriptive = selectedDescriptiveVariable()) {
        key.variableName = descriptive->name;
        if (const auto group = selectedDescriptiveGroupingVariable()) key.groupName = group->name;
    }
    return key;
}

const OrraStudioState::ReportDescriptiveLines& OrraStudioState::keepReportLinesHere() const {
    auto& cached = reportDescriptiveLines_;
    ReportDescriptiveLines key = reportDescriptiveLinesKey();
    if (!cached || cached->datasetVersion != key.datasetVersion || cached->variableName != key.variableName ||
        cached->groupName != key.groupName) {
        key.lines = OrraReportSnapshotBuilder::descriptiveLines(*dataset_, key.variableName, key.groupName);
        cached = std::move(key);
    }
    return *cached;
}

OrraReportQuantSnapshot OrraStudioState::reportQuantSnapshot() const {
    const ReportDescriptiveLines& lines = keepReportLinesHere();
    // An analysis whose screen is no step of the design is reported only when
    // the researcher picked its variables: the report states no figure the
    // researcher could neither see nor change.
    const OrraQuantSettings& settings = quantSettingsStorage_;
    std::optional<std::string> reliability;
    if (settings.reliabilityItemsChosen || designLists(OrraPipelineStepID::buildMeasures))
        reliability = OrraReportSnapshotBuilder::reliabilityLine(reliabilityResult().get());
    std::vector<std::string> comparison;
    if (settings.groupComparisonChosen || designLists(OrraPipelineStepID::quantInferential))
        comparison = OrraReportSnapshotBuilder::groupComparisonLines(groupComparisonResult().get());
    // The columns of numbers no figure reads are named where their figures would be.
    std::vector<std::string> descriptive = lines.lines;
    if (std::string unread = unreadColumnsSentence(NumberColumnReader::reportDescriptiveLines); !unread.empty())
        descriptive.push_back(std::move(unread));
    return OrraReportQuantSnapshot{std::move(descriptive), std::move(reliability), std::move(comparison)};
}

OrraReportComposerInput OrraStudioState::reportComposerInput() const { return reportComposerInput(reportQuantSnapshot()); }

std::optional<OrraReportComposerInput> OrraStudioState::reportComposerInputOrStart(std::function<void()> ready) {
    auto snapshot = reportQuantSnapshotOrStart(ready);
    if (!snapshot) return std::nullopt;
    return reportComposerInput(std::move(*snapshot));
}

OrraReportComposerInput OrraStudioState::reportComposerInput(OrraReportQuantSnapshot snapshot) const {
    OrraReportComposerInput input;
    if (manifest_) {
        input.title = manifest_->title;
        if (manifest_->design) input.designLabel = std::string(label(*manifest_->design));
    } else {
        input.title = std::string(kUntitledStudy);
    }
    input.authorLine = reportWorkspaceStorage_.authorLine;
    input.customIntroduction = reportWorkspaceStorage_.customIntroduction;
    input.rowCount = static_cast<std::int64_t>(dataset_->rowCount());
    input.variableCount = static_cast<std::int64_t>(dataset_->columnCount());
    input.quantSnapshot = std::move(snapshot);
    input.qualWorkspace = qualWorkspaceStorage_;
    input.integrationWorkspace = integrationWorkspaceStorage_;
    input.reportWorkspace = reportWorkspaceStorage_;
    return input;
}

void OrraStudioState::exportReport(const std::filesystem::path& url, ExportDone done) {
    vantrel::Files::checkChosenName(url);
    std::string text = OrraReportComposer::compose(reportComposerInput());
    // The file is plain UTF-8 without a byte-order mark, even when a title
    // happens to begin with one (it is not white space, so composing keeps it).
    while (std::string_view(text).starts_with(kByteOrderMark)) text.erase(0, kByteOrderMark.size());
    // Written and synced on the writer, never on this thread; the status line
    // says it once the file is on disk.
    areaWriter_->enqueueTask(std::string(kReportExportWriteKeyPrefix) + url.string(),
                             [this, url, text = std::move(text), done = std::move(done)]() -> std::function<void()> {
                                 std::optional<std::string> failure;
                                 try {
                                     vantrel::Files::writeAtomically(url, text);
                                 } catch (const std::exception& error) {
                                     failure = error.what();
                                 }
                                 return [this, url, failure, done] {
                                     if (!failure) setStatusMessage("Exported report to " + url.filename().string() + ".");
                                     if (done) done(failure);
                                 };
                             });
}

std::string OrraStudioState::suggestedReportFilename(const std::optional<OrraProjectManifest>& manifest) {
    return vantrel::Files::proposedName(manifest ? std::string_view(manifest->title) : kUntitledStudy, kReportFileSuffix,
                                        kUntitledStudy);
}

std::optional<std::filesystem::path> OrraStudioState::chooseReportExportLocation() {
    SavePanelRequest request;
    request.title = "Export Report";
    request.proposedName = suggestedReportFilename(manifest_);
    request.allowedExtensions = {"txt"};
    return dialogs().chooseSaveLocation(request);
}

} // namespace orra
