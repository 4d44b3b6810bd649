#pragma once

// The start page of the native workspace: a sidebar of start modes and recent
// projects, a main panel that follows the selected mode (home, new project,
// open, import, field study, recent detail), the brand strip and the version
// line. Everything it changes goes through the workspace state; it writes no
// file itself. Its mode, selected recent project and search text live as long
// as the page.

#include "OrraStudio/app/start/StartPageModel.hpp"
#include "OrraStudio/state/OrraStudioState.hpp"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

class QVBoxLayout;
class QScrollArea;

namespace orra {

namespace startpage {
class SidebarButton;
class RecentRow;
} // namespace startpage

class OrraStartPage : public QWidget {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    static constexpr const char* version = "6.0.22";

    explicit OrraStartPage(OrraStudioState& state, QWidget* parent = nullptr);

    // Called by the shell right after it creates the page: selects the first
    // recent project when none is selected.
    void appear();

    OrraStartMode mode() const { return mode_; }
    const std::optional<std::filesystem::path>& selectedRecent() const { return selectedRecent_; }
    const QString& projectSearchQuery() const { return projectSearchQuery_; }

    // "Now" for the relative dates and the today/earlier grouping.
    void setClock(Clock clock);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setMode(OrraStartMode mode);
    void selectRecent(const std::filesystem::path& url);

    QWidget* buildSidebar();
    void rebuildRecentRows();
    void refreshRecentAges();
    void syncSidebarHighlight();

    void rebuildBanner();
    void rebuildPanel();
    void replacePanel(QWidget* panel);
    QWidget* inScrollArea(QWidget* content);

    QWidget* buildHome();
    QWidget* buildDatasetBar();
    QWidget* buildNewProjectPanel();
    QWidget* buildOpenProjectPanel();
    void rebuildOpenGroups();
    QWidget* buildOpenProjectGrid(const std::vector<std::filesystem::path>& urls);
    QWidget* buildImportDataPanel();
    QWidget* buildImportPanel(const QString& title, const QString& body, std::function<void()> action);
    QWidget* buildRecentDetailPanel();

    void performNewProjectAction(const OrraNewProjectAction& action);
    void startFromTemplate(const OrraProjectTemplate& projectTemplate);
    void performImportPath(const OrraImportPath& path);
    void continueWithDataset();
    void openRecent(const std::filesystem::path& url);
    void importDropped(const std::filesystem::path& url);

    std::chrono::system_clock::time_point now() const { return clock_(); }

    OrraStudioState& state_;
    Clock clock_;

    OrraStartMode mode_ = OrraStartMode::home;
    std::optional<std::filesystem::path> selectedRecent_;
    // The selected project left the list: no other one stands in for it
    // until the user picks one.
    bool recentPickNeeded_ = false;
    QString projectSearchQuery_;

    std::vector<startpage::SidebarButton*> modeButtons_;
    std::vector<startpage::RecentRow*> recentRows_;
    QVBoxLayout* recentRowsLayout_ = nullptr;
    QVBoxLayout* mainLayout_ = nullptr;
    QPointer<QWidget> banner_;
    QPointer<QWidget> panel_;
    // The open panel's grids and no-match text, rebuilt as the query changes.
    QPointer<QWidget> openGroupsHost_;
};

} // namespace orra
