#include "OrraStudio/state/OrraDataImporter.hpp"

#include "VantrelCore/import/SpreadsheetImporter.hpp"

namespace orra::OrraDataImporter {

OpenPanelRequest importPanelRequest() {
    OpenPanelRequest request;
    request.title = "Import Data";
    for (const std::string_view extension : vantrel::SpreadsheetImporter::readableExtensions())
        request.allowedExtensions.emplace_back(extension);
    request.allowsOtherFileTypes = true;
    request.canChooseFiles = true;
    request.canChooseDirectories = false;
    return request;
}

std::optional<std::filesystem::path> pickFile(FileDialogs& dialogs) {
    auto chosen = dialogs.chooseFileToOpen(importPanelRequest());
    if (!chosen || chosen->empty()) return std::nullopt;
    return chosen;
}

} // namespace orra::OrraDataImporter
