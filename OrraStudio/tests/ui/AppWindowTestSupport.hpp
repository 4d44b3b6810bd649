#pragma once

// The application under test: settings in an INI file of a temporary folder
// (so a second launch reads what the first stored), scripted file panels and
// questions, a fixed clock, a counted quit, and the light appearance restored
// afterwards.

#include "OrraStudio/tests/ScriptedAlerts.hpp"

#include "OrraStudio/app/OrraStudioApp.hpp"
#include "OrraStudio/app/OrraStudioWindow.hpp"
#include "OrraStudio/state/QSettingsStore.hpp"

#include "project-model/package/OrraProjectArchive.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include <chrono>
#include <deque>
#include <memory>
#include <string_view>

namespace orra::apptest {

class ScriptedDialogs : public FileDialogs {
public:
    std::deque<std::optional<std::filesystem::path>> saveAnswers;
    std::deque<std::optional<std::filesystem::path>> openAnswers;
    std::optional<std::filesystem::path> chooseSaveLocation(const SavePanelRequest&) override { return next(saveAnswers); }
    std::optional<std::filesystem::path> chooseFileToOpen(const OpenPanelRequest&) override { return next(openAnswers); }
    std::optional<std::vector<std::filesystem::path>> chooseItemsToOpen(const OpenPanelRequest&) override {
        return std::nullopt;
    }

private:
    static std::optional<std::filesystem::path> next(std::deque<std::optional<std::filesystem::path>>& answers) {
        if (answers.empty()) return std::nullopt;
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

inline std::chrono::system_clock::time_point fixedNow() {
    using namespace std::chrono;
    return sys_days{year{2026} / 3 / 4} + hours{5} + minutes{6} + seconds{7};
}

// A variable's id by its name. Taken before a role change, never inside a
// loop over the variables: every role change replaces the variables the loop
// would still be walking.
inline vantrel::UUID variableID(const OrraStudioState& state, std::string_view name) {
    for (const auto& variable : state.dataset().variables)
        if (variable.name == name) return variable.id;
    ADD_FAILURE() << "no variable " << name;
    return {};
}

class AppTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
    std::shared_ptr<orra::testing::ScriptedAlerts> alerts = std::make_shared<orra::testing::ScriptedAlerts>();
    int quits = 0;
    // Set before launch(): Qt's own file dialogs in place of the scripted
    // ones, and a stand-in for the engine's import.
    bool realFileDialogs = false;
    OrraStudioState::DatasetReader readDataset;
    std::optional<int> webLoadLimitMilliseconds; // none: the web view's own
    // The counted quit closes every window, as Qt's own quit does (each
    // top-level window is asked to close), so the window's close runs within it.
    bool quitClosesTheWindows = false;

    ~AppTest() override { Appearance([] { return false; }).apply(AppearanceSetting::light); }

    QString iniPath() const { return folder.filePath(QStringLiteral("settings.ini")); }
    std::filesystem::path root() const { return std::filesystem::path(folder.path().toStdString()); }

    // A fresh settings object on the same file: what the next launch reads.
    std::shared_ptr<QSettingsStore> settings() const { return std::make_shared<QSettingsStore>(iniPath()); }

    // One launch of the application with the given command line.
    std::unique_ptr<OrraStudioApp> launch(QStringList arguments = {QStringLiteral("orra-studio"),
                                                                   QStringLiteral("-OrraStudioLegacyNative")},
                                          bool systemDark = false) {
        return launchWith(OrraLaunchArguments::parse(arguments, folder.path()), systemDark);
    }
    // One launch with the command line read as main() reads it: bytes,
    // against the test's folder.
    std::unique_ptr<OrraStudioApp> launchCommandLine(std::vector<std::string> arguments) {
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        return launchWith(OrraLaunchArguments::parse(
            OrraLaunchArguments::commandLine(static_cast<int>(argv.size()), argv.data()), root()));
    }
    std::unique_ptr<OrraStudioApp> launchWith(OrraLaunchArguments arguments, bool systemDark = false) {
        OrraStudioApp::Services services;
        services.settings = settings();
        if (!realFileDialogs) services.dialogs = dialogs;
        services.alerts = alerts;
        services.readDataset = readDataset;
        services.systemPrefersDark = [systemDark] { return systemDark; };
        services.platform.quit = [this] {
            ++quits;
            if (quitClosesTheWindows) QApplication::closeAllWindows();
        };
        services.platform.openURL = [](const QUrl&) {};
        services.now = fixedNow;
        services.webLoadLimitMilliseconds = webLoadLimitMilliseconds;
        return std::make_unique<OrraStudioApp>(std::move(arguments), std::move(services));
    }

    // A launch that has accepted the agreement before.
    std::unique_ptr<OrraStudioApp> launchAccepted(QStringList arguments = {QStringLiteral("orra-studio"),
                                                                           QStringLiteral("-OrraStudioLegacyNative")}) {
        EXPECT_TRUE(settings()->writeText(OrraEULAAcceptanceView::acceptedKey, "true"));
        return launch(std::move(arguments));
    }

    // An empty package "<name>.vorra" in the folder.
    std::filesystem::path makePackage(const std::string& name) {
        const auto url = root() / (name + ".vorra");
        OrraProjectArchive::createEmpty(url, name, fixedNow());
        return url;
    }
};

} // namespace orra::apptest
