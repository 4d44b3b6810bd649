#pragma once

// A workspace state with an open project whose dataset has open-ended answers
// for the coding and codebook screens' tests: no AI key (suggestions come from
// the local engine), the qualitative file read back as written, and small
// probes shared by the tests.

#include "AppWindowTestSupport.hpp"

#include "OrraStudio/state/OrraStudioState.hpp"

#include "VantrelUI/kit/StudioDesign.hpp"
#include "testing/ui/UiTestSupport.hpp"

#include <nlohmann/json.hpp>

#include <QApplication>
#include <QLabel>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

namespace orra::apptest {

class QualScreenTest : public AppTest {
protected:
    OrraStudioState state{OrraStudioState::Services{settings(), dialogs, fixedNow,
                                                    [] { return std::optional<std::string>(); }}};

    // A project "Study" holding the CSV, with the named columns made text variables.
    void openWithCSV(const std::string& text, std::initializer_list<const char*> textColumns) {
        const auto csv = root() / "answers.csv";
        std::ofstream(csv, std::ios::binary) << text;
        state.openProject(makePackage("Study"));
        state.importData(csv);
        ASSERT_FALSE(state.importError().has_value()) << *state.importError();
        for (const char* name : textColumns) {
            const auto* variable = variableNamed(name);
            ASSERT_NE(variable, nullptr) << name;
            state.setStrand(OrraVariableStrand::qualText, variable->id);
        }
    }
    const vantrel::DataVariable* variableNamed(const std::string& name) const {
        for (const auto& variable : state.dataset().variables) {
            if (variable.name == name) return &variable;
        }
        return nullptr;
    }

    // "qual/workspace.json" of the open package, after every pending write.
    nlohmann::json workspaceFile() {
        state.flushAreaWrites();
        std::ifstream in(*state.projectURL() / "qual" / "workspace.json");
        std::stringstream text;
        text << in.rdbuf();
        return nlohmann::json::parse(text.str());
    }

    vantrel::UUID codeID(const std::string& name) const {
        for (const auto& code : state.qualWorkspaceStorage().codes) {
            if (code.name == name) return code.id;
        }
        ADD_FAILURE() << "no code " << name;
        return {};
    }
    static std::string idText(const vantrel::UUID& id) { return id.text(); }

    template <typename T>
    static std::vector<T*> widgetsOf(QWidget* root) {
        std::vector<T*> found;
        for (auto* widget : root->findChildren<QWidget*>()) {
            if (auto* typed = dynamic_cast<T*>(widget)) found.push_back(typed);
        }
        return found;
    }
    static bool showsLabel(QWidget* root, const QString& text) {
        for (auto* label : root->findChildren<QLabel*>()) {
            if (label->text() == text && label->isVisibleTo(root)) return true;
        }
        return false;
    }
    static QAbstractButton* visibleButton(QWidget* root, const QString& text) {
        for (auto* button : root->findChildren<QAbstractButton*>()) {
            if (button->text() == text && button->isVisibleTo(root)) return button;
        }
        return nullptr;
    }
    static StudioCard* card(QWidget* root, const QString& title) {
        for (auto* candidate : widgetsOf<StudioCard>(root)) {
            if (candidate->title() == title) return candidate;
        }
        return nullptr;
    }
    // Lets deferred deletions and queued work run, as the event loop would.
    static void settleEvents() {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
};

} // namespace orra::apptest
