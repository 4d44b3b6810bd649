#pragma once

// The window's menu bar: File and Workflow items that address the
// browser-hosted workspace (enabled exactly while it is ready), the theme
// choice, the about panel and the update check, Quit, and the usual Edit and
// Window items that act on the focused control and the window.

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
    static const std::vector<Entry>& stages();
    // Theme choices: title and stored value.
    static const std::vector<Entry>& themeChoices();

    // What the items do. Absent members do nothing (workspaceReady: never ready).
    struct Handlers {
        std::function<bool()> workspaceReady;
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

    // Re-reads readiness and the stored appearance into the items.
    void refresh();

    // The item with this exact title in the given top-level menu ("File").
    QAction* action(const QString& menu, const QString& title) const;
    QMenu* menu(const QString& title) const;

private:
    QAction* addItem(QMenu* menu, const QString& title, const QKeySequence& shortcut, bool needsWorkspace,
                     std::function<void()> run);
    Handlers handlers_;
    std::map<QString, QMenu*> menus_;
    std::vector<QAction*> workspaceItems_;
    QAction* narrixItem_ = nullptr;
    QActionGroup* themeGroup_ = nullptr;
};

} // namespace orra
