#pragma once

// The five shortcut actions the desktop offers for the application (menu
// entry actions and org.freedesktop.Application's ActivateAction). Each brings
// the window to the front and posts one notification that the application
// turns into a stage to load or a command for the browser-hosted workspace.
// The launcher checks names against the same table; only the application,
// which has the window, links perform() (app/desktop/OrraShortcutIntentPerform.cpp).

#include <QString>
#include <QVariantMap>

#include <array>
#include <optional>
#include <string_view>

namespace orra {

class OrraStudioApp;

namespace OrraNotificationName {
inline constexpr std::string_view orraNavigate = "orra.navigate";
inline constexpr std::string_view orraAction = "orra.action";
} // namespace OrraNotificationName

// What one action is: its desktop action name, its title, and the one entry
// of the notification it posts.
struct OrraShortcutIntent {
    std::string_view actionName;
    std::string_view title;
    std::string_view notification;
    std::string_view userInfoKey;
    std::string_view userInfoValue;

    // Raises and activates the application's window (restored if minimised,
    // with the caller's activation token where the platform takes one), then
    // posts the notification to the default centre. Never fails.
    void perform(OrraStudioApp& app, const QVariantMap& platformData = {}) const;
};

inline constexpr OrraShortcutIntent OrraOpenJointDisplaysIntent{
    "open-joint-displays", "Open Joint Displays", OrraNotificationName::orraNavigate, "stage", "joint"};
inline constexpr OrraShortcutIntent OrraOpenReportBuilderIntent{
    "open-report-builder", "Open Report Builder", OrraNotificationName::orraNavigate, "stage", "report"};
inline constexpr OrraShortcutIntent OrraOpenOverviewIntent{
    "open-overview", "Open Project Overview", OrraNotificationName::orraNavigate, "stage", "overview"};
inline constexpr OrraShortcutIntent OrraNewProjectIntent{
    "new-project", "New Orra Studio Project", OrraNotificationName::orraAction, "command", "file-new-project"};
inline constexpr OrraShortcutIntent OrraImportDataIntent{
    "import-data", "Import Data in Orra Studio", OrraNotificationName::orraAction, "command", "file-import-data-csv"};

namespace OrraShortcutIntents {
// The five in the order the desktop lists them.
inline constexpr std::array<OrraShortcutIntent, 5> all{OrraOpenJointDisplaysIntent, OrraOpenReportBuilderIntent,
                                                        OrraOpenOverviewIntent, OrraNewProjectIntent,
                                                        OrraImportDataIntent};
std::optional<OrraShortcutIntent> named(const QString& actionName);
// "open-joint-displays, open-report-builder, …" for messages.
QString namesList();

// The exit status of a command line that names no known action.
inline constexpr int unknownActionExitCode = 2;
// The action "--action NAME" asks for; an unknown NAME is listed against the
// five on stderr, and the program then exits with unknownActionExitCode.
std::optional<OrraShortcutIntent> requested(const QString& actionName);
} // namespace OrraShortcutIntents

} // namespace orra
