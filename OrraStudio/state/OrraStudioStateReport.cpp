// Report operations: the composer's input, built fresh from the open project
// with new quantitative lines on every call, and the export of the composed
// text. The report settings' load and persist live with the other areas.

#include "OrraStudio/state/OrraReportSnapshotBuilder.hpp"
#include "OrraStudio/state/OrraStudioState.hpp"

#include "VantrelCore/support/Files.hpp"

#include <string_view>

namespace orra {

namespace {

constexpr std::string_view kUntitledStudy = "Untitled Study";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

} // namespace

OrraReportQuantSnapshot OrraStudioState::reportQuantSnapshot() const {
    const std::optional<vantrel::DataVariable> descriptive = selectedDescriptiveVariable();
    std::optional<std::string> descriptiveName;
    std::optional<std::string> groupName;
    if (descriptive) {
        descriptiveName = descriptive->name;
        if (const auto group = selectedDescriptiveGroupingVariable()) groupName = group->name;
    }
    return OrraReportSnapshotBuilder::build(dataset_, descriptiveName, groupName, reliabilityResult(),
                                            groupComparisonResult());
}

OrraReportComposerInput OrraStudioState::reportComposerInput() const {
    OrraReportComposerInput input;
    if (manifest_) {
        input.title = manifest_->title;
        if (manifest_->design) input.designLabel = std::string(label(*manifest_->design));
    } else {
        input.title = std::string(kUntitledStudy);
    }
    input.authorLine = reportWorkspaceStorage_.authorLine;
    input.customIntroduction = reportWorkspaceStorage_.customIntroduction;
    input.rowCount = static_cast<std::int64_t>(dataset_.rowCount());
    input.variableCount = static_cast<std::int64_t>(dataset_.columnCount());
    input.quantSnapshot = reportQuantSnapshot();
    input.qualWorkspace = qualWorkspaceStorage_;
    input.integrationWorkspace = integrationWorkspaceStorage_;
    input.reportWorkspace = reportWorkspaceStorage_;
    return input;
}

void OrraStudioState::exportReport(const std::filesystem::path& url) {
    std::string text = OrraReportComposer::compose(reportComposerInput());
    // The file is plain UTF-8 without a byte-order mark, even when a title
    // happens to begin with one (it is not white space, so composing keeps it).
    while (std::string_view(text).starts_with(kByteOrderMark)) text.erase(0, kByteOrderMark.size());
    vantrel::Files::writeAtomically(url, text);
    setStatusMessage("Exported report to " + url.filename().string() + ".");
}

} // namespace orra
