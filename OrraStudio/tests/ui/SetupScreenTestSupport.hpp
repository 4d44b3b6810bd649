#pragma once

// A workspace state with an open project for the setup screens' tests, a CSV
// written into it on request, and the small probes the tests share.

#include "AppWindowTestSupport.hpp"

#include "OrraStudio/app/common/SetupScreenParts.hpp"
#include "OrraStudio/state/OrraStudioState.hpp"

#include "VantrelUI/kit/StudioButtons.hpp"
#include "testing/ui/UiTestSupport.hpp"

#include <nlohmann/json.hpp>

#include "VantrelUI/kit/StudioDesign.hpp"
#include "testing/TestData.hpp"

#include <QScrollArea>
#include <QScrollBar>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace orra::apptest {

inline std::filesystem::path setupFixture(const std::string& name) {
    return orra::testing::screenTestData() / "setup" / name;
}

class SetupScreenTest : public AppTest {
protected:
    OrraStudioState state{
        OrraStudioState::Services{.settings = settings(), .dialogs = dialogs, .now = fixedNow, .alerts = alerts}};

    // A project "Study" holding the CSV text as its dataset.
    void openWithCSV(const std::string& text) {
        const auto csv = root() / "input.csv";
        std::ofstream(csv, std::ios::binary) << text;
        openWithFile(csv);
    }
    void openWithFile(const std::filesystem::path& csv) {
        state.openProject(makePackage("Study"));
        state.importData(csv);
        ASSERT_FALSE(state.importError().has_value()) << *state.importError();
        ASSERT_FALSE(state.dataset().headers.empty());
    }

    // The package's "data/dataset.json" once the queued writes have landed.
    nlohmann::json datasetFile() {
        state.flushAreaWrites();
        std::ifstream in(*state.projectURL() / "data" / "dataset.json");
        std::stringstream text;
        text << in.rdbuf();
        return nlohmann::json::parse(text.str());
    }
    static const nlohmann::json& variableNamed(const nlohmann::json& dataset, const std::string& name) {
        for (const auto& variable : dataset.at("variables")) {
            if (variable.at("name") == name) return variable;
        }
        static const nlohmann::json none;
        ADD_FAILURE() << "no variable " << name;
        return none;
    }
    const vantrel::DataVariable* variable(const std::string& name) const {
        for (const auto& candidate : state.dataset().variables) {
            if (candidate.name == name) return &candidate;
        }
        return nullptr;
    }

    // Shows a visible button with the exact text, or nullptr.
    static QAbstractButton* visibleButton(QWidget* root, const QString& text) {
        for (auto* button : root->findChildren<QAbstractButton*>()) {
            if (button->text() == text && button->isVisibleTo(root)) return button;
        }
        return nullptr;
    }
    // Kit widgets carry no meta-object of their own: find them by dynamic type.
    template <typename T>
    static std::vector<T*> widgetsOf(QWidget* root) {
        std::vector<T*> found;
        for (auto* widget : root->findChildren<QWidget*>()) {
            if (auto* typed = dynamic_cast<T*>(widget)) found.push_back(typed);
        }
        return found;
    }
    template <typename T>
    static T* named(QWidget* root, const QString& name) {
        return dynamic_cast<T*>(root->findChild<QWidget*>(name));
    }
    static bool showsLabel(QWidget* root, const QString& text) {
        for (auto* label : root->findChildren<QLabel*>()) {
            if (label->text() == text && label->isVisibleTo(root)) return true;
        }
        return false;
    }

    // Grabs the whole scrolled page of a screen in both appearances.
    static void screenshots(QWidget& screen, QWidget* page, const QString& name, QSize size = {1100, 900}) {
        for (bool dark : {false, true}) {
            uitest::AppearanceGuard appearance(dark);
            uitest::settle(screen, size);
            page->adjustSize();
            uitest::settle(screen, size);
            uitest::grabAndSave(*page, name + (dark ? QStringLiteral("-dark") : QStringLiteral("-light")));
        }
    }
};

} // namespace orra::apptest
