#pragma once

// The open and save panels of the native workspace, behind an interface: the
// application shows Qt file dialogs, tests script the answers. Every call is
// modal and returns when the panel closes; absent means cancelled (or no
// location chosen).

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orra {

struct SavePanelRequest {
    std::string title;                          // "New Orra Studio Project"
    std::string message;                        // a line under the title; empty: none
    std::string proposedName;                   // "My Mixed Methods Study.vorra"
    std::vector<std::string> allowedExtensions; // without the dot: "vorra"
    bool canCreateDirectories = true;
    std::filesystem::path startingFolder;       // empty: where the last choice was
};

struct OpenPanelRequest {
    std::string title;                          // "Open Orra Studio Project"
    std::string message;                        // a line under the title; empty: none
    std::vector<std::string> allowedExtensions; // without the dot; empty: any file
    bool allowsOtherFileTypes = false;          // offer files outside allowedExtensions too
    bool canChooseFiles = true;
    bool canChooseDirectories = false;          // a ".vorra" package is a folder
    bool allowsMultipleSelection = false;       // chooseItemsToOpen only
    std::filesystem::path startingFolder;       // empty: where the last choice was
};

class FileDialogs {
public:
    virtual ~FileDialogs() = default;

    virtual std::optional<std::filesystem::path> chooseSaveLocation(const SavePanelRequest& request) = 0;
    virtual std::optional<std::filesystem::path> chooseFileToOpen(const OpenPanelRequest& request) = 0;
    // The chosen items in the panel's order (several when the request allows
    // it); absent when cancelled.
    virtual std::optional<std::vector<std::filesystem::path>> chooseItemsToOpen(const OpenPanelRequest& request) = 0;
};

// Cancels every panel: the state's default until the application injects real dialogs.
class CancellingFileDialogs : public FileDialogs {
public:
    std::optional<std::filesystem::path> chooseSaveLocation(const SavePanelRequest&) override { return std::nullopt; }
    std::optional<std::filesystem::path> chooseFileToOpen(const OpenPanelRequest&) override { return std::nullopt; }
    std::optional<std::vector<std::filesystem::path>> chooseItemsToOpen(const OpenPanelRequest&) override {
        return std::nullopt;
    }
};

} // namespace orra
