#pragma once

// The window's menu bar: File and Workflow items that address the workspace
// (the browser-hosted one's page while it is ready, or the native one's
// state, each item while its operation can run), the theme choice, the about
// panel and the update check, Quit, and the usual Edit and Window items that
// act on the focused control and the window.

#include "project-model/pipeline/OrraPipeline.hpp"

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class QAction;
class QActionGroup;
class QMenu;
class QMenuBar;

namespace orra {

class OrraStudioMenus : public QObject {
    Q_OBJECT
public:
    // Command identifiers the File items send, and the Workflow stages, with
    // their item titles, in menu order.
    struct Entry {
        std::string_view identifier;
        const char* title;
    };
    static const std::vector<Entry>& commands();
    // A Workflow stage: its identifier, its item title and the pipeline step it names.
    struct Stage {
        std::string_view identifier;
        const char* title;
        OrraPipelineStepID step;
    };
    static const std::vector<Stage>& stages();
    // Theme choices: title and stored value.
    static const std::vector<Entry>& themeChoices();

    // What the items do. Absent members do nothing (workspaceReady: never ready).
    struct Handlers {
        std::function<bool()> workspaceReady;
        // Whether the File or Workflow item of this command or stage
        // identifier is enabled; absent: workspaceReady.
        std::function<bool(std::string_view)> itemEnabled;
        std::function<void(const std::string&)> sendCommand;
        std::function<void(const std::string&)> loadStage;
        std::function<void()> importFromNarrix;
        // Whether "Import from Narrix…" is enabled; absent: workspaceReady.
        // The native workspace offers the import while it shows.
        std::function<bool()> narrixImportEnabled;
        std::function<std::string()> appearanceRaw;
        std::function<void(const std::string&)> setAppearanceRaw;
        std::function<void()> showAbout;
        std::function<void()> checkForUpdates;
        std::function<void()> quit;
    };

    OrraStudioMenus(QMenuBar* bar, Handlers handlers, QObject* parent = nullptr);

    // Re-reads what enables the items, and the stored appearance.
    void refresh();

    // The item with this exact title in the given top-level menu ("File").
    QAction* action(const QString& menu, const QString& title) const;
    QMenu* menu(const QString& title) const;
    // A menu or item text as the menu shows it: without its mnemonic marker,
    // a doubled "&" as one.
    static QString visibleTitle(const QString& text);

private:
    // workspaceItem: the command or stage identifier of an item that
    // addresses the workspace; empty for the others.
    QAction* addItem(QMenu* menu, const QString& title, const QKeySequence& shortcut, std::string_view workspaceItem,
                     std::function<void()> run);
    Handlers handlers_;
    std::map<QString, QMenu*> menus_;
    // The mnemonic characters each menu's items took so far.
    std::map<QMenu*, QString> mnemonics_;
    std::vector<std::pair<QAction*, std::string_view>> workspaceItems_;
    QAction* narrixItem_ = nullptr;
    QActionGroup* themeGroup_ = nullptr;
};

} // namespace orra
