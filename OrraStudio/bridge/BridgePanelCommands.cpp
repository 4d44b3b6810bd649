// The router's open and save panels.

#include "OrraStudio/bridge/OrraDesktopBridgeRouter.hpp"

#include "OrraStudio/bridge/BridgeArguments.hpp"
#include "OrraStudio/state/FileDialogs.hpp"
#include "VantrelCore/support/Files.hpp"

#include <system_error>

namespace orra {

using nlohmann::json;
using namespace BridgeArguments;

namespace {

// The platform's built-in types as file-name extensions.
const std::string kCSV = "csv", kPlainText = "txt", kJSON = "json", kPDF = "pdf", kMPEG4Movie = "mp4",
                  kQuickTimeMovie = "mov";

// The extensions of "filters": an array of objects whose "extensions" are
// arrays of strings; "*" and "" stand for any type and are left out.
std::vector<std::string> contentTypes(const json& args) {
    std::vector<std::string> extensions;
    auto filters = args.find("filters");
    if (filters == args.end() || !filters->is_array()) return extensions;
    for (const json& filter : *filters) {
        if (!filter.is_object()) continue;
        auto list = filter.find("extensions");
        if (list == filter.end() || !list->is_array()) continue;
        if (!std::all_of(list->begin(), list->end(), [](const json& value) { return value.is_string(); })) continue;
        for (const json& value : *list) {
            const std::string& extension = value.get_ref<const std::string&>();
            if (!extension.empty() && extension != "*") extensions.push_back(extension);
        }
    }
    return extensions;
}

// An existing folder is the starting folder itself; anything else its parent.
std::filesystem::path startingFolderFor(const std::string& defaultPath) {
    if (defaultPath.empty()) return {};
    std::error_code error;
    if (std::filesystem::is_directory(defaultPath, error)) return defaultPath;
    return std::filesystem::path(defaultPath).parent_path();
}

json pathsArray(const std::vector<std::filesystem::path>& paths) {
    json array = json::array();
    for (const auto& path : paths) array.push_back(path.string());
    return array;
}

} // namespace

json OrraDesktopBridgeRouter::pickDataFile(const json&) {
    OpenPanelRequest request;
    request.allowedExtensions = {kCSV, kPlainText, kJSON, "tsv", "xlsx", "xls", "sav", "dta", "vorrafield"};
    std::optional<std::filesystem::path> chosen = services_.dialogs->chooseFileToOpen(request);
    return chosen ? json(chosen->string()) : json(nullptr);
}

json OrraDesktopBridgeRouter::pickImportFiles(const json&) {
    OpenPanelRequest request;
    request.allowsMultipleSelection = true;
    request.allowedExtensions = {"vorra", "vorrafield", kCSV, kPlainText, kJSON, "tsv", "xlsx", "xls",
                                 "sav", "dta", "docx", kPDF, "m4a", "mp3", "wav", "aiff",
                                 "aac", kMPEG4Movie, kQuickTimeMovie, "m4v", "mpg"};
    std::optional<std::vector<std::filesystem::path>> chosen = services_.dialogs->chooseItemsToOpen(request);
    return pathsArray(chosen.value_or(std::vector<std::filesystem::path>{}));
}

json OrraDesktopBridgeRouter::pickSavePath(const json& args) {
    SavePanelRequest request;
    // The page's name, made one the disk takes.
    request.proposedName =
        vantrel::Files::proposedName(stringArg(args, {"defaultName", "default_name"}).value_or(""), {}, vantrel::Files::kFileNameBytes);
    if (std::optional<std::string> extension = stringArg(args, {"ext"}); extension && !extension->empty() &&
                                                                          *extension != "*")
        request.allowedExtensions = {*extension};
    std::optional<std::filesystem::path> chosen = services_.dialogs->chooseSaveLocation(request);
    return chosen ? json(chosen->string()) : json(nullptr);
}

json OrraDesktopBridgeRouter::dialogOpen(const json& args) {
    const bool directory = boolArg(args, {"directory"}).value_or(false);
    const bool multiple = boolArg(args, {"multiple"}).value_or(false);
    OpenPanelRequest request;
    request.canChooseDirectories = directory;
    request.canChooseFiles = !directory;
    request.allowsMultipleSelection = multiple;
    request.title = stringArg(args, {"title"}).value_or("");
    request.startingFolder = startingFolderFor(stringArg(args, {"defaultPath", "default_path"}).value_or(""));
    if (!directory) request.allowedExtensions = contentTypes(args);
    std::optional<std::vector<std::filesystem::path>> chosen = services_.dialogs->chooseItemsToOpen(request);
    if (!chosen) return nullptr;
    if (multiple) return pathsArray(*chosen);
    return chosen->empty() ? json(nullptr) : json(chosen->front().string());
}

json OrraDesktopBridgeRouter::dialogSave(const json& args) {
    SavePanelRequest request;
    request.canCreateDirectories = true;
    request.title = stringArg(args, {"title"}).value_or("");
    const std::string defaultPath = stringArg(args, {"defaultPath", "default_path"}).value_or("");
    if (defaultPath.find('/') != std::string::npos) {
        const std::filesystem::path path(defaultPath);
        request.startingFolder = path.parent_path();
        request.proposedName = vantrel::Files::proposedName(path.filename().string(), {}, vantrel::Files::kFileNameBytes);
    } else {
        request.proposedName = vantrel::Files::proposedName(defaultPath, {}, vantrel::Files::kFileNameBytes);
    }
    request.allowedExtensions = contentTypes(args);
    std::optional<std::filesystem::path> chosen = services_.dialogs->chooseSaveLocation(request);
    return chosen ? json(chosen->string()) : json(nullptr);
}

} // namespace orra
