#include "OrraStudio/state/OrraDataImporter.hpp"

#include <algorithm>

namespace orra::OrraDataImporter {

const std::vector<ContentType>& importContentTypes() {
    static const std::vector<ContentType> types = {
        {"Comma-separated text", {"csv"}},
        {"CSV file", {"csv"}},
        {"Tab-separated text", {"tsv", "tab"}},
        {"Plain text", {"txt", "text"}},
        {"Spreadsheet", {"xlsx", "xls", "numbers", "ods"}},
        {"Excel workbook", {"xlsx"}},
        {"Excel 97-2004 workbook", {"xls"}},
        {"SPSS data file", {"sav"}},
        {"Stata data file", {"dta"}},
        {"Orra Studio survey package", {"vorra"}},
        {"Orra field package", {"vorrafield"}},
    };
    return types;
}

OpenPanelRequest importPanelRequest() {
    OpenPanelRequest request;
    request.title = "Import Data";
    for (const ContentType& type : importContentTypes())
        for (const std::string& extension : type.extensions)
            if (std::find(request.allowedExtensions.begin(), request.allowedExtensions.end(), extension) ==
                request.allowedExtensions.end())
                request.allowedExtensions.push_back(extension);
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
