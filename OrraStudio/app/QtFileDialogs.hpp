#pragma once

// The open and save panels of the native workspace on Qt file dialogs. A
// request that allows choosing folders is one for a ".vorra" project, which is
// a folder here: the panel then chooses a folder (or a file inside the
// package, such as its manifest, which is taken as the package). Every other
// request chooses one file. chooseItemsToOpen chooses files or folders, one
// or several, as asked. A panel starts in the requested folder; otherwise the
// first in the home folder, each later one in the folder of the last choice.

#include "OrraStudio/state/FileDialogs.hpp"

#include <QString>

class QFileDialog;
class QWidget;

namespace orra {

class QtFileDialogs : public FileDialogs {
public:
    // Panels are modal to the window of parent (none: application modal).
    explicit QtFileDialogs(QWidget* parent = nullptr) : parent_(parent) {}
    void setParent(QWidget* parent) { parent_ = parent; }

    std::optional<std::filesystem::path> chooseSaveLocation(const SavePanelRequest& request) override;
    std::optional<std::filesystem::path> chooseFileToOpen(const OpenPanelRequest& request) override;
    std::optional<std::vector<std::filesystem::path>> chooseItemsToOpen(const OpenPanelRequest& request) override;

private:
    // Starts the panel in the requested folder, else where the last choice
    // was; notes the folder of a choice.
    void startIn(QFileDialog& dialog, const std::filesystem::path& startingFolder) const;
    void noteChoice(const QString& chosen);
    QWidget* parent_;
    QString lastFolder_;
};

} // namespace orra
