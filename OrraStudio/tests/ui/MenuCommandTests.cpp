// The menu bar: items that address the browser-hosted workspace are enabled
// exactly while it is ready, send their identifiers, and answer their
// shortcuts only then; in the native workspace they run the state's
// operations while those can run; the theme, about, update and quit items
// always work.

#include "AppWindowTestSupport.hpp"

#include "OrraStudio/app/OrraStatusLine.hpp"
#include "OrraStudio/app/OrraStudioMenus.hpp"
#include "OrraStudio/app/OrraStudioShellView.hpp"

#include "OrraStudio/tests/HeldRename.hpp"

#include "VantrelUI/kit/KitText.hpp"
#include "project-model/field/VorraFieldArchive.hpp"
#include "project-model/qual/OrraQualWorkspaceStore.hpp"
#include "testing/TestData.hpp"
#include "testing/Waiting.hpp"
#include "testing/ui/UiTestSupport.hpp"

#include <QAction>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <algorithm>

namespace orra::apptest {
namespace menu_command_tests {

namespace {

const QStringList kWorkspaceFileItems = {"New Project…",  "Open Project…",        "Open Field Study Package…",
                                          "Import from Narrix…", "Import Data…", "Import from Vantrel…",
                                          "Save Project", "Save a Copy…"};
const QStringList kAlwaysOn = {"About Orra Studio v6", "Check for Updates…"};

// A window with the menus over a readiness flag, recording what was sent.
struct RecordingMenus {
    bool ready = false;
    std::vector<std::string> commands;
    std::vector<std::string> stages;
    int narrix = 0;
    QMainWindow window;
    OrraStudioMenus* menus;

    RecordingMenus() {
        OrraStudioMenus::Handlers handlers;
        handlers.workspaceReady = [this] { return ready; };
        handlers.sendCommand = [this](const std::string& id) { commands.push_back(id); };
        handlers.loadStage = [this](const std::string& id) { stages.push_back(id); };
        handlers.importFromNarrix = [this] { ++narrix; };
        menus = new OrraStudioMenus(window.menuBar(), std::move(handlers), &window);
        window.setCentralWidget(new QWidget);
        window.resize(400, 300);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window, orra::testing::kWaitLimitMilliseconds));
    }
    QAction* item(const char* menu, const QString& title) const {
        QAction* found = menus->action(QString::fromUtf8(menu), title);
        EXPECT_NE(found, nullptr) << menu << " / " << title.toStdString();
        return found;
    }
};

TEST(MenuCommands, WorkspaceItemsFollowReadinessExactly) {
    RecordingMenus recording;
    for (const QString& title : kWorkspaceFileItems) EXPECT_FALSE(recording.item("File", title)->isEnabled()) << title.toStdString();
    for (const auto& stage : OrraStudioMenus::stages()) {
        EXPECT_FALSE(recording.item("Workflow", QString::fromUtf8(stage.title))->isEnabled()) << stage.title;
    }

    // Shortcuts of disabled items do nothing.
    QTest::keySequence(&recording.window, QKeySequence(QStringLiteral("Ctrl+S")));
    QTest::keySequence(&recording.window, QKeySequence(QStringLiteral("Ctrl+N")));
    EXPECT_TRUE(recording.commands.empty());

    recording.ready = true;
    recording.menus->refresh();
    for (const QString& title : kWorkspaceFileItems) EXPECT_TRUE(recording.item("File", title)->isEnabled()) << title.toStdString();
    QTest::keySequence(&recording.window, QKeySequence(QStringLiteral("Ctrl+S")));
    QTest::keySequence(&recording.window, QKeySequence(QStringLiteral("Shift+Ctrl+S")));
    QTest::keySequence(&recording.window, QKeySequence(QStringLiteral("Shift+Ctrl+I")));
    QTest::keySequence(&recording.window, QKeySequence(QStringLiteral("Shift+Ctrl+R")));
    QTest::keySequence(&recording.window, QKeySequence(QStringLiteral("Ctrl+O")));
    QTest::keySequence(&recording.window, QKeySequence(QStringLiteral("Ctrl+N")));
    EXPECT_EQ(recording.commands, (std::vector<std::string>{"file-save", "file-save-as", "file-import-data-csv",
                                                            "file-import-vantrel", "file-open-project",
                                                            "file-new-project"}));

    recording.ready = false;
    recording.menus->refresh();
    EXPECT_FALSE(recording.item("File", "Save Project")->isEnabled());
    EXPECT_FALSE(recording.item("Workflow", "Report Builder")->isEnabled());
}

TEST(MenuCommands, EveryItemSendsItsOwnIdentifier) {
    RecordingMenus recording;
    recording.ready = true;
    recording.menus->refresh();
    for (const auto& command : OrraStudioMenus::commands()) {
        recording.item("File", QString::fromUtf8(command.title))->trigger();
        ASSERT_FALSE(recording.commands.empty());
        EXPECT_EQ(recording.commands.back(), command.identifier);
    }
    recording.item("File", "Import from Narrix…")->trigger();
    EXPECT_EQ(recording.narrix, 1);
    EXPECT_EQ(recording.commands.size(), OrraStudioMenus::commands().size());

    const std::pair<const char*, const char*> stages[] = {
        {"Codebook & Evidence", "l_book"}, {"Qual Themes", "l_themes"}, {"Data Map", "data_map"},
        {"Quant Inferential", "q_inf"},    {"Joint Displays", "joint"}, {"Report Builder", "report"}};
    for (const auto& [title, id] : stages) {
        recording.item("Workflow", QString::fromUtf8(title))->trigger();
        EXPECT_EQ(recording.stages.back(), id) << title;
    }
    // The "&" of a title is shown as written, not taken as a mnemonic.
    EXPECT_EQ(recording.item("Workflow", "Codebook & Evidence")->text(), QStringLiteral("&Codebook && Evidence"));
}

// Alt and a letter open each menu, the titles reading as before; in an open
// menu every item without a shortcut has a letter of its own that chooses it.
TEST(MenuCommands, MenusOpenByAltAndALetterAndTheirItemsByTheirLetter) {
    RecordingMenus recording;
    recording.ready = true;
    recording.menus->refresh();
    QMenuBar* bar = recording.window.menuBar();
    QStringList titles;
    for (QAction* menu : bar->actions()) titles << OrraStudioMenus::visibleTitle(menu->text());
    EXPECT_EQ(titles, (QStringList{"File", "Edit", "View", "Workflow", "Window", "Help"}));

    const std::pair<Qt::Key, const char*> opens[] = {{Qt::Key_F, "File"},     {Qt::Key_E, "Edit"},
                                                     {Qt::Key_V, "View"},     {Qt::Key_W, "Workflow"},
                                                     {Qt::Key_I, "Window"},   {Qt::Key_H, "Help"}};
    for (const auto& [key, title] : opens) {
        SCOPED_TRACE(title);
        QMenu* menu = recording.menus->menu(QString::fromUtf8(title));
        ASSERT_NE(menu, nullptr);
        QTest::keyClick(&recording.window, key, Qt::AltModifier);
        EXPECT_TRUE(orra::testing::waitUntil([&] { return menu->isVisible(); }));
        QTest::keyClick(menu, Qt::Key_Escape);
        QTest::keyClick(bar, Qt::Key_Escape);
        EXPECT_TRUE(orra::testing::waitUntil([&] { return !menu->isVisible(); }));
    }

    // Within each menu the shortcut-less items' letters differ, so each one is chosen by its letter.
    for (const char* title : {"File", "View", "Theme", "Workflow", "Window", "Help"}) {
        QMenu* menu = recording.menus->menu(QString::fromUtf8(title));
        QStringList letters;
        for (QAction* item : menu->actions()) {
            if (item->isSeparator() || !item->shortcut().isEmpty()) continue;
            const QKeySequence letter = QKeySequence::mnemonic(item->text());
            EXPECT_FALSE(letter.isEmpty()) << title << " / " << item->text().toStdString();
            EXPECT_FALSE(letters.contains(letter.toString())) << title << " / " << item->text().toStdString();
            letters << letter.toString();
        }
    }
    QMenu* workflow = recording.menus->menu(QStringLiteral("Workflow"));
    QTest::keyClick(&recording.window, Qt::Key_W, Qt::AltModifier);
    ASSERT_TRUE(orra::testing::waitUntil([&] { return workflow->isVisible(); }));
    QTest::keyClick(workflow, Qt::Key_J);
    ASSERT_FALSE(recording.stages.empty());
    EXPECT_EQ(recording.stages.back(), "joint");
}

TEST(MenuCommands, EditItemsActOnTheFocusedControl) {
    RecordingMenus recording;
    auto* field = new QLineEdit(QStringLiteral("participant 12"));
    recording.window.setCentralWidget(field);
    field->setFocus();
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), field);

    recording.item("Edit", "Select All")->trigger();
    recording.item("Edit", "Copy")->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("participant 12"));
    recording.item("Edit", "Cut")->trigger();
    EXPECT_TRUE(field->text().isEmpty());
    recording.item("Edit", "Undo")->trigger();
    EXPECT_EQ(field->text(), QStringLiteral("participant 12"));
    field->end(false);
    recording.item("Edit", "Paste")->trigger();
    EXPECT_EQ(field->text(), QStringLiteral("participant 12participant 12"));

    // A control without editing is left alone.
    auto* button = new QPushButton(QStringLiteral("Go"), &recording.window);
    button->show();
    button->setFocus();
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), button);
    recording.item("Edit", "Paste")->trigger();
    EXPECT_EQ(field->text(), QStringLiteral("participant 12participant 12"));
}

class AppMenusTest : public AppTest {};

TEST_F(AppMenusTest, BehindTheAgreementOnlyThemeAboutUpdatesAndQuitWork) {
    auto app = launch();
    auto& menus = app->window().menus();
    ASSERT_NE(app->window().agreementView(), nullptr);
    for (const QString& title : kWorkspaceFileItems) EXPECT_FALSE(menus.action("File", title)->isEnabled());
    for (const auto& stage : OrraStudioMenus::stages()) {
        EXPECT_FALSE(menus.action("Workflow", QString::fromUtf8(stage.title))->isEnabled());
    }
    for (const QString& title : kAlwaysOn) EXPECT_TRUE(menus.action("Help", title)->isEnabled());
    for (QAction* choice : menus.menu("Theme")->actions()) EXPECT_TRUE(choice->isEnabled());

    menus.action("File", "Quit Orra Studio")->trigger();
    EXPECT_EQ(quits, 1);
    menus.action("Help", "Check for Updates…")->trigger();
    auto* updates = app->window().findChild<QMessageBox*>();
    ASSERT_NE(updates, nullptr);
    EXPECT_TRUE(updates->isVisible());
    // What is true of this copy: it is built from its source, and no package manager updates it.
    EXPECT_EQ(updates->text(), QStringLiteral("This copy of Orra Studio was built from its source, so it does not update "
                                              "itself. To update it, bring its source up to date and build it again with "
                                              "\"make run\", as its README describes."));
    EXPECT_FALSE(updates->text().contains(QStringLiteral("package")));
    EXPECT_EQ(updates->informativeText(), QStringLiteral("Installed version: 6.0.22"));
    orra::uitest::grabAndSave(*updates, QStringLiteral("update-check"));
    updates->close();
}

TEST_F(AppMenusTest, InTheNativeWorkspaceFileAndWorkflowItemsRunTheirOperationsWhileTheyCan) {
    auto app = launch();
    auto& window = app->window();
    auto& menus = window.menus();
    OrraStudioState& state = app->legacyState();
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, orra::testing::kWaitLimitMilliseconds));
    app->noteAccepted(); // the agreement gives way to the workspace
    ASSERT_NE(window.shellView(), nullptr);
    auto enabled = [&](const char* menu, const QString& title) { return menus.action(menu, title)->isEnabled(); };
    auto press = [&](const char* keys) {
        QTest::keySequence(&window, QKeySequence(QString::fromUtf8(keys)));
        QCoreApplication::processEvents();
    };
    auto status = [&] { return window.statusLine()->messageLabel()->text(); };

    // No project: what makes or opens one, and Start.
    for (const QString& title : kWorkspaceFileItems) {
        const bool needsProject = title == "Save Project" || title == "Save a Copy…";
        EXPECT_EQ(enabled("File", title), !needsProject) << title.toStdString();
    }
    for (const auto& stage : OrraStudioMenus::stages())
        EXPECT_EQ(enabled("Workflow", QString::fromUtf8(stage.title)), stage.identifier == "start") << stage.title;
    press("Ctrl+S");
    EXPECT_FALSE(state.statusMessage()) << "Save without a project is disabled, not run";

    // Ctrl+N: the new-project panel, and the new project is open.
    dialogs->saveAnswers.push_back(root() / "Study");
    press("Ctrl+N");
    ASSERT_EQ(state.projectURL(), root() / "Study.vorra");
    for (const QString& title : kWorkspaceFileItems) EXPECT_TRUE(enabled("File", title)) << title.toStdString();
    EXPECT_TRUE(enabled("Workflow", "Quant Inferential")); // the explanatory design lists it

    // Import Data…: the import panel; the item rests while the file is read.
    const auto survey = orra::testing::sourceRoot() / "examples" / "wellbeing-survey.csv";
    dialogs->openAnswers.push_back(survey);
    press("Shift+Ctrl+I");
    EXPECT_TRUE(state.isImporting());
    EXPECT_FALSE(enabled("File", "Import Data…"));
    ASSERT_TRUE(orra::testing::waitUntil([&] { return !state.isImporting(); }));
    EXPECT_TRUE(enabled("File", "Import Data…"));
    EXPECT_EQ(state.dataset().rowCount(), 40u);

    // Workflow items go to their step, from the field studio too.
    struct Stage {
        const char* title;
        OrraPipelineStepID step;
    };
    for (const Stage& stage : {Stage{"Data Map", OrraPipelineStepID::dataMap},
                               Stage{"Codebook & Evidence", OrraPipelineStepID::codebookEvidence},
                               Stage{"Report Builder", OrraPipelineStepID::report}}) {
        state.setFieldStudioActive(true);
        menus.action("Workflow", stage.title)->trigger();
        EXPECT_FALSE(state.isFieldStudioActive()) << stage.title;
        EXPECT_EQ(state.activePipelineStepID(), stage.step) << stage.title;
        EXPECT_EQ(state.selection(), OrraStudioState::screen(stage.step)) << stage.title;
    }
    // A step the design does not list cannot be chosen.
    state.applyStudyDesign(OrraStudyDesign::exploratory);
    EXPECT_FALSE(enabled("Workflow", "Quant Inferential"));
    EXPECT_TRUE(enabled("Workflow", "Qual Themes"));

    // Ctrl+S saves from any screen; Shift+Ctrl+S writes a copy and keeps the project.
    state.setDirty(true);
    press("Ctrl+S");
    state.flushAreaWrites(); // Save writes on the background writer
    EXPECT_FALSE(state.isDirty());
    EXPECT_EQ(status(), QStringLiteral("Saved."));
    dialogs->saveAnswers.push_back(root() / "Study copy");
    press("Shift+Ctrl+S");
    state.flushAreaWrites(); // so does Save a Copy
    EXPECT_EQ(status(), QStringLiteral("Saved a copy as Study copy.vorra."));
    EXPECT_EQ(state.projectURL(), root() / "Study.vorra");
    EXPECT_EQ(OrraProjectArchive::loadManifest(root() / "Study copy.vorra").title, "Study copy");

    // Open Project…: the open panel.
    const auto other = makePackage("Other");
    dialogs->openAnswers.push_back(other);
    press("Ctrl+O");
    EXPECT_EQ(state.projectURL(), other);

    // Open Field Study Package…: the package opens in the field studio.
    OrraFieldWorkspace field;
    field.study.title = "Harbour Crews";
    VorraFieldArchive::writePackage(field, root() / "harbour.vorrafield");
    dialogs->openAnswers.push_back(root() / "harbour.vorrafield");
    menus.action("File", "Open Field Study Package…")->trigger();
    ASSERT_TRUE(orra::testing::waitUntil([&] { return !state.isImporting(); })); // read on a worker
    EXPECT_TRUE(state.isFieldStudioActive());
    EXPECT_EQ(state.fieldWorkspaceStorage().study.title, "Harbour Crews");
    // The Workflow menu from the keyboard in the field studio: Alt+W, then the item's letter.
    QMenu* workflow = menus.menu("Workflow");
    QTest::keyClick(&window, Qt::Key_W, Qt::AltModifier);
    ASSERT_TRUE(orra::testing::waitUntil([&] { return workflow->isVisible(); }));
    const QKeySequence letter = QKeySequence::mnemonic(menus.action("Workflow", "Data Map")->text());
    ASSERT_FALSE(letter.isEmpty());
    QTest::keyClick(workflow, letter[0].key());
    QCoreApplication::processEvents();
    EXPECT_FALSE(state.isFieldStudioActive());
    EXPECT_EQ(state.activePipelineStepID(), OrraPipelineStepID::dataMap);
}

// Ctrl+Q right after Ctrl+S: the quit waits for the Save's unstoppable
// steps with the window answering. The Save is held at its qualitative
// workspace's write and let go only once the window has repainted during the
// quit (a repaint asked for when the wait began); then the quit goes on, with
// the Save landed and said.
TEST_F(AppMenusTest, QuitRightAfterSaveRepaintsTheWindowWhileItWaitsForTheSave) {
    auto app = launchAccepted();
    auto& window = app->window();
    OrraStudioState& state = app->legacyState();
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, orra::testing::kWaitLimitMilliseconds));
    const auto study = makePackage("Study");
    state.openProject(study);
    state.addCode("Trust", "");
    state.flushAreaWrites();

    const auto& files = OrraStudioState::projectWriteFiles();
    const auto qual = std::ranges::find(files, std::filesystem::path("qual/workspace.json"),
                                        &OrraStudioState::ProjectWriteFile::file);
    orra::testing::HeldRename saving(false, qual->saveStep);
    QTest::keySequence(&window, QKeySequence(QStringLiteral("Ctrl+S")));
    ASSERT_TRUE(orra::testing::waitUntil([&] { return saving.entered(); }, orra::testing::kWaitLimitMilliseconds));

    // Counts the window's repaints; the first lets the Save go.
    struct Repaints : QObject {
        orra::testing::HeldRename* held = nullptr;
        int count = 0;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Paint && ++count == 1) held->release();
            return QObject::eventFilter(watched, event);
        }
    } repaints;
    repaints.held = &saving;
    QTimer::singleShot(0, &window, [&] { window.installEventFilter(&repaints); window.update(); });
    {
        orra::testing::ReleasedIfStillHeld watchdog([&] { saving.release(); });
        QTest::keySequence(&window, QKeySequence(QStringLiteral("Ctrl+Q")));
        watchdog.stop();
        EXPECT_FALSE(watchdog.released()) << "the window did not repaint while the quit waited";
    }
    window.removeEventFilter(&repaints);
    EXPECT_GE(repaints.count, 1);
    EXPECT_EQ(quits, 1) << "the quit did not go on once the Save had landed";
    EXPECT_EQ(state.statusMessage(), "Saved.");
    const auto written = OrraQualWorkspaceStore::load(study);
    ASSERT_TRUE(written);
    ASSERT_EQ(written->codes.size(), 1u);
    EXPECT_EQ(written->codes.front().name, "Trust");
}

TEST_F(AppMenusTest, ThemeMarksTheStoredChoiceAndAppliesANewOneAtOnce) {
    ASSERT_TRUE(settings()->writeText(Appearance::settingsKey, "sepia"));
    auto app = launch();
    QMenu* theme = app->window().menus().menu("Theme");
    ASSERT_NE(theme, nullptr);
    QStringList titles;
    for (QAction* choice : theme->actions()) {
        titles << OrraStudioMenus::visibleTitle(choice->text());
        EXPECT_FALSE(choice->isChecked()) << choice->text().toStdString();
    }
    EXPECT_EQ(titles, (QStringList{"System", "Light", "Dark"}));

    app->window().menus().action("Theme", "Dark")->trigger();
    EXPECT_EQ(settings()->readText(Appearance::settingsKey), "dark");
    EXPECT_TRUE(app->appearance().isDark());
    EXPECT_LT(QApplication::palette().color(QPalette::Window).lightness(), 128);
    EXPECT_TRUE(app->window().menus().action("Theme", "Dark")->isChecked());
    EXPECT_FALSE(app->window().menus().action("Theme", "Light")->isChecked());

    app->window().menus().action("Theme", "Light")->trigger();
    EXPECT_EQ(settings()->readText(Appearance::settingsKey), "light");
    EXPECT_FALSE(app->appearance().isDark());
    EXPECT_FALSE(app->window().menus().action("Theme", "Dark")->isChecked());

    // The next start marks what was chosen.
    app.reset();
    auto next = launch();
    EXPECT_TRUE(next->window().menus().action("Theme", "Light")->isChecked());
}

} // namespace
}  // namespace menu_command_tests
} // namespace orra::apptest
