#pragma once

// Shared pieces of the workspace-state tests: scripted file panels and
// questions, a fixed clock, a state over in-memory settings in a fresh folder
// with an event loop for the work that finishes through it, and small
// hand-made datasets.

#include "ScriptedAlerts.hpp"

#include "OrraStudio/state/OrraStudioState.hpp"
#include "OrraStudio/state/QSettingsStore.hpp"

#include "project-model/OrraStudioCore.hpp"

#include "VantrelCore/support/NumberText.hpp"
#include "VantrelCore/tests/TemporaryFolderTest.hpp"

#include "testing/ScriptedFileDialogs.hpp"
#include "testing/Waiting.hpp"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace orra::testing {

// 2026-03-04 05:06:07 UTC.
inline std::chrono::system_clock::time_point fixedNow() {
    using namespace std::chrono;
    return sys_days{year{2026} / 3 / 4} + hours{5} + minutes{6} + seconds{7};
}

class StateTest : public vantrel::testing::TemporaryFolderTest {
protected:
    StateTest() {
        if (!QCoreApplication::instance()) application_ = std::make_unique<QCoreApplication>(argc_, argv_);
    }

    // Runs the events of this thread until the state's import has finished
    // (adopted, refused or dropped).
    static bool waitForImport(const OrraStudioState& state) {
        return orra::testing::waitUntil([&] { return !state.isImporting(); });
    }

    std::shared_ptr<InMemorySettingsStore> settings = std::make_shared<InMemorySettingsStore>();
    std::shared_ptr<ScriptedFileDialogs> dialogs = std::make_shared<ScriptedFileDialogs>();
    std::shared_ptr<ScriptedAlerts> alerts = std::make_shared<ScriptedAlerts>();

    // A state over the fixture's settings, panels and questions; `read`
    // stands in for the engine's import when given.
    std::unique_ptr<OrraStudioState> makeState(OrraStudioState::DatasetReader read = {}) {
        return std::make_unique<OrraStudioState>(OrraStudioState::Services{
            .settings = settings, .dialogs = dialogs, .now = fixedNow, .alerts = alerts, .readDataset = std::move(read)});
    }

    // A state over a settings file (not the fixture's settings), as a
    // process started on that file would be.
    std::unique_ptr<OrraStudioState> makeStateOn(const QString& settingsFile) {
        return std::make_unique<OrraStudioState>(OrraStudioState::Services{
            .settings = std::make_shared<QSettingsStore>(settingsFile), .dialogs = dialogs, .now = fixedNow,
            .alerts = alerts});
    }

    // An empty package "<name>.vorra" in the test folder.
    std::filesystem::path makePackage(const std::string& name, const std::string& title) {
        const auto url = root / (name + ".vorra");
        OrraProjectArchive::createEmpty(url, title, fixedNow());
        return url;
    }

private:
    static inline int argc_ = 1;
    static inline char name_[] = "OrraStudioStateTests";
    static inline char* argv_[] = {name_, nullptr};
    std::unique_ptr<QCoreApplication> application_;
};

// A table's rows, each in a folder of its own: the package Survey (empty, as
// created) and the settings file a window of the row starts on.
class SurveyPlaceTest : public StateTest {
public: // the table's steps reach them through the fixture
    std::filesystem::path place;
    std::filesystem::path package;
    QString ini;

    void freshPlace(const std::string& name) {
        place = root / name;
        std::filesystem::create_directories(place);
        package = place / "Survey.vorra";
        OrraProjectArchive::createEmpty(package, "Survey", fixedNow());
        ini = QString::fromStdString((place / "settings.ini").string());
    }
};

// A study package holding one dataset, opened in a fresh state; the
// qualitative file as the state wrote it.
class OpenStudyTest : public StateTest {
protected:
    std::filesystem::path package;
    std::unique_ptr<OrraStudioState> state;

    void openStudy(const vantrel::ImportedDataset& dataset) {
        package = makePackage("Study", "Study");
        OrraProjectDatasetStore::save(dataset, package);
        state = makeState();
        state->openProject(package);
        ASSERT_FALSE(state->isDirty());
    }

    // Once every write has landed.
    OrraQualWorkspace written() {
        state->flushAreaWrites();
        auto loaded = OrraQualWorkspaceStore::load(package);
        if (!loaded) throw std::runtime_error("no qualitative file");
        return *loaded;
    }
};

// Codes the answer in `column` of the row with the code of that name, added first when the codebook lacks it.
inline void codeAnswer(OrraStudioState& state, const std::string& name, std::int64_t row,
                       const std::string& column = "comment") {
    const auto named = [&] { return std::ranges::find(state.qualWorkspaceStorage().codes, name, &OrraQualCode::name); };
    if (named() == state.qualWorkspaceStorage().codes.end()) state.addCode(name, "");
    ASSERT_NE(named(), state.qualWorkspaceStorage().codes.end());
    state.toggleCode(named()->id, OrraQualResponseRef{row, column});
}

inline vantrel::DataVariable makeVariable(const std::string& name, vantrel::VariableKind kind, bool numeric) {
    vantrel::DataVariable variable;
    variable.id = vantrel::UUID::random();
    variable.name = name;
    variable.inferredType = kind;
    variable.assignedType = kind;
    if (numeric) {
        // A column of numbers: its one present cell a number.
        variable.numericSummary = vantrel::NumericSummary{};
        variable.nonMissingCount = variable.numberLikeCount = 1;
    }
    return variable;
}

// Columns of the given kinds (numeric when the kind is quantitative) and rows as given.
inline vantrel::ImportedDataset makeDataset(const std::string& name,
                                            const std::vector<std::pair<std::string, vantrel::VariableKind>>& columns,
                                            const std::vector<std::vector<std::string>>& rows) {
    vantrel::ImportedDataset dataset = OrraStudioState::emptyDataset();
    dataset.name = name;
    for (const auto& [header, kind] : columns) {
        const bool numeric = kind == vantrel::VariableKind::psychometricItem ||
                             kind == vantrel::VariableKind::outcome || kind == vantrel::VariableKind::testItem;
        dataset.headers.push_back(header);
        dataset.variables.push_back(makeVariable(header, kind, numeric));
    }
    for (const auto& cells : rows) dataset.rows.emplace_back(cells.begin(), cells.end());
    return dataset;
}

} // namespace orra::testing
