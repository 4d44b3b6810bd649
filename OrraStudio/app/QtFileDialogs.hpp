#pragma once

// The open and save panels of the native workspace on Qt file dialogs. A
// ".vorra" package is a folder here: a request that allows choosing folders
// offers the package folder itself (or a file inside it, such as its manifest,
// which is taken as the package).

#include "OrraStudio/state/FileDialogs.hpp"

class QWidget;

namespace orra {

class QtFileDialogs : public FileDialogs {
public:
    // Panels are modal to the window of parent (none: application modal).
    explicit QtFileDialogs(QWidget* parent = nullptr) : parent_(parent) {}
    void setParent(QWidget* parent) { parent_ = parent; }

    std::optional<std::filesystem::path> chooseSaveLocation(const SavePanelRequest& request) override;
    std::optional<std::filesystem::path> chooseFileToOpen(const OpenPanelRequest& request) override;

private:
    QWidget* parent_;
};

} // namespace orra
