#include "OrraStudio/app/QtFileDialogs.hpp"

#include "VantrelUI/kit/KitText.hpp"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QStringList>

#include <vector>

namespace orra {

namespace {

// "Supported files (*.csv *.xlsx)" for the allowed extensions, then "All
// files (*)" when other types may be chosen too; empty when any file goes.
QStringList nameFilters(const std::vector<std::string>& extensions, bool allowsOthers) {
    QStringList filters;
    if (extensions.empty()) return filters;
    QStringList patterns;
    for (const auto& extension : extensions) patterns << QStringLiteral("*.") + qs(extension);
    filters << QStringLiteral("Supported files (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    if (allowsOthers) filters << QStringLiteral("All files (*)");
    return filters;
}

std::filesystem::path localPath(const QString& path) { return std::filesystem::path(path.toStdString()); }

// The package folder for a chosen file that lies inside one ("…/Study.vorra/manifest.json").
std::filesystem::path packageOf(const std::filesystem::path& chosen, const std::vector<std::string>& extensions) {
    for (auto folder = chosen.parent_path(); !folder.empty() && folder != folder.root_path();
         folder = folder.parent_path()) {
        for (const auto& extension : extensions) {
            if (folder.extension() == "." + extension) return folder;
        }
    }
    return chosen;
}

// The panel's message as a line of its own above the folder row. (Qt's
// "Look in:" label would take it, squeezing the folder box and the name field.)
void showMessage(QFileDialog& dialog, const std::string& message) {
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    if (message.empty() || !grid) return;
    struct Placed {
        QLayoutItem* item;
        int row, column, rowSpan, columnSpan;
    };
    std::vector<Placed> placed;
    const int columns = grid->columnCount();
    while (grid->count() > 0) {
        Placed p{};
        grid->getItemPosition(0, &p.row, &p.column, &p.rowSpan, &p.columnSpan);
        p.item = grid->takeAt(0);
        placed.push_back(p);
    }
    auto* line = new QLabel(qs(message), &dialog);
    line->setObjectName(QStringLiteral("panelMessage"));
    line->setTextFormat(Qt::PlainText);
    line->setWordWrap(true);
    grid->addWidget(line, 0, 0, 1, columns);
    for (const Placed& p : placed) grid->addItem(p.item, p.row + 1, p.column, p.rowSpan, p.columnSpan);
}

} // namespace

void QtFileDialogs::startIn(QFileDialog& dialog, const std::filesystem::path& startingFolder) const {
    QString folder = lastFolder_.isEmpty() || !QFileInfo(lastFolder_).isDir() ? QDir::homePath() : lastFolder_;
    if (!startingFolder.empty()) folder = QString::fromStdString(startingFolder.string());
    dialog.setDirectory(folder);
    // Room for long file names and the detail columns.
    dialog.resize(dialog.size().expandedTo(QSize(820, 520)));
}

void QtFileDialogs::noteChoice(const QString& chosen) { lastFolder_ = QFileInfo(chosen).absolutePath(); }

std::optional<std::filesystem::path> QtFileDialogs::chooseSaveLocation(const SavePanelRequest& request) {
    QFileDialog dialog(parent_, qs(request.title));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    if (!request.canCreateDirectories) dialog.setOption(QFileDialog::ReadOnly, true);
    showMessage(dialog, request.message);
    const QStringList filters = nameFilters(request.allowedExtensions, false);
    if (!filters.isEmpty()) dialog.setNameFilters(filters);
    if (!request.allowedExtensions.empty()) dialog.setDefaultSuffix(qs(request.allowedExtensions.front()));
    startIn(dialog, request.startingFolder);
    dialog.selectFile(qs(request.proposedName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    noteChoice(dialog.selectedFiles().front());
    return localPath(dialog.selectedFiles().front());
}

std::optional<std::filesystem::path> QtFileDialogs::chooseFileToOpen(const OpenPanelRequest& request) {
    QFileDialog dialog(parent_, qs(request.title));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    showMessage(dialog, request.message);
    const QStringList filters = nameFilters(request.allowedExtensions, request.allowsOtherFileTypes);
    if (request.canChooseDirectories) {
        // A project package is a folder: list folders, and the package's own
        // files so that one inside a package can be picked as well.
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, false);
    } else {
        // Files only: a folder's name typed in the panel opens that folder.
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (!filters.isEmpty()) dialog.setNameFilters(filters);
    startIn(dialog, request.startingFolder);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    noteChoice(dialog.selectedFiles().front());
    const std::filesystem::path chosen = localPath(dialog.selectedFiles().front());
    if (request.canChooseDirectories && !QFileInfo(dialog.selectedFiles().front()).isDir()) {
        return packageOf(chosen, request.allowedExtensions);
    }
    return chosen;
}

std::optional<std::vector<std::filesystem::path>> QtFileDialogs::chooseItemsToOpen(const OpenPanelRequest& request) {
    QFileDialog dialog(parent_, qs(request.title));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    showMessage(dialog, request.message);
    if (request.canChooseDirectories) {
        // Qt's panel picks one folder at a time.
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, !request.canChooseFiles);
    } else {
        dialog.setFileMode(request.allowsMultipleSelection ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        const QStringList filters = nameFilters(request.allowedExtensions, request.allowsOtherFileTypes);
        if (!filters.isEmpty()) dialog.setNameFilters(filters);
    }
    startIn(dialog, request.startingFolder);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList selected = dialog.selectedFiles();
    if (!selected.isEmpty()) noteChoice(selected.front());
    std::vector<std::filesystem::path> chosen;
    for (const QString& path : selected) chosen.push_back(localPath(path));
    return chosen;
}

} // namespace orra
