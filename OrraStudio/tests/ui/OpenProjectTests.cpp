// Opening a project lands in its work, whichever door the user takes: a
// recent row (double click, or Open in its detail), a thumbnail of the open
// panel, the Open tile, File ▸ Open Project… and File ▸ New Project…; the
// pipeline shows the step the project was left at (Overview for a new one).
// A file handed over on the command line opens by its type.

#include "AppWindowTestSupport.hpp"

#include "OrraStudio/app/OrraStatusLine.hpp"
#include "OrraStudio/app/OrraStudioMenus.hpp"
#include "OrraStudio/app/OrraStudioShellView.hpp"
#include "OrraStudio/tests/ForeignFileNames.hpp"

#include "VantrelCore/support/Files.hpp"
#include "VantrelUI/kit/KitText.hpp"
#include "project-model/field/VorraFieldArchive.hpp"
#include "testing/TestData.hpp"

#include "testing/Waiting.hpp"
#include "testing/ui/UiTestSupport.hpp"

#include <QAbstractButton>
#include <QTest>

#include <fstream>
#include <functional>

namespace orra::apptest {
namespace open_project_tests {

namespace {

using Position = OrraStudioShellView::Position;

// Tests drive a launched studio app through each way of opening a project and check that it lands
// in the pipeline at the step the project was left at, or at Overview for a new project or one
// whose step its design no longer lists. The fixture holds the app in a unique_ptr that each case
// fills by launching and empties with reset, so every door or command-line case starts from a new
// window. Helpers find visible buttons by text, click them and let the window settle.
// expectPipelineAt waits for the router to reach the pipeline shell, then compares the state's
// step and screen and checks the field studio is off. Command-line cases wait for the app's
// pending open path to clear before judging.
class OpenProjectTest : public AppTest {
protected:
    std::unique_ptr<OrraStudioApp> app;

    OrraStudioWindow& window() { return app->window(); }
    OrraStudioState& state() { return app->legacyState(); }

    void show() {
        // The window must be shown before button() runs, because that lookup skips widgets that
        // are not visible; settling at a fixed size gives every run the same layout.
        window().show();
        uitest::settle(window(), QSize(1320, 860));
    }
    // The visible button with exactly this text, or the recent row of this name.
    QAbstractButton* button(const QString& text) {
        // The first match in findChildren order wins. Hidden buttons with the same text are passed
        // over, and nullptr comes back when nothing matches, which the ASSERT in click() then
        // reports under the caller's trace.
        for (auto* button : window().findChildren<QAbstractButton*>())
            if (button->text() == text && button->isVisible()) return button;
        return nullptr;
    }
    void click(QAbstractButton* button) {
        ASSERT_NE(button, nullptr);
        // The click lands on the centre of the button's own rect, so it hits the widget whatever
        // its size.
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        // Settling after each click lets queued layout and page switches finish before the next
        // lookup by text or visibility.
        uitest::settle(window(), window().size());
    }
    // The router shows the pipeline at the step, and the step's screen.
    void expectPipelineAt(OrraPipelineStepID step) {
        // The switch to the pipeline can come from queued events, so this polls rather than
        // checking once. On failure it prints the position the router is still at, cast to an int.
        ASSERT_TRUE(orra::testing::waitUntil([&] { return window().shellView()->position() == Position::pipelineShell; }))
            << "still at " << static_cast<int>(window().shellView()->position());
        EXPECT_EQ(state().activePipelineStepID(), step);
        // The selected screen must be the one the state maps from the step, not merely any
        // pipeline screen.
        EXPECT_EQ(state().selection(), OrraStudioState::screen(step));
        EXPECT_FALSE(state().isFieldStudioActive());
    }
};

TEST_F(OpenProjectTest, EveryDoorOpensTheProjectWhereItWasLeft) {
    // A project last at its Data Map, opened earlier.
    const auto package = makePackage("Wellbeing");
    // The first launch opens the package and leaves it at Data Map, then closes, so each later
    // launch starts on the start page with the package to reopen.
    app = launchAccepted();
    ASSERT_TRUE(state().openProjectReportingFailure(package));
    state().goToPipelineStep(OrraPipelineStepID::dataMap);
    app.reset();

    struct Door {
        const char* name;
        std::function<void()> open;
    };
    // Each door is a lambda capturing this, so it acts on whichever app the loop has just launched
    // rather than on the first one.
    const Door doors[] = {
        {"double click on the recent row",
         [this] {
             QAbstractButton* row = button(QStringLiteral("Wellbeing"));
             ASSERT_NE(row, nullptr);
             // No settle follows the double click; the waitUntil on the project URL after
             // door.open() covers the delay.
             QTest::mouseDClick(row, Qt::LeftButton, {}, row->rect().center());
         }},
        {"Open in the recent project's detail",
         [this] {
             // A single click on the row shows its detail, and that detail holds the plain Open
             // button.
             click(button(QStringLiteral("Wellbeing")));
             click(button(QStringLiteral("Open")));
         }},
        {"thumbnail of the open panel",
         [this] {
             // The startMode_open button switches to the open panel. Thumbnails are found by their
             // object name, and the last visible one named Wellbeing is kept.
             click(window().findChild<QAbstractButton*>(QStringLiteral("startMode_open")));
             QAbstractButton* thumb = nullptr;
             for (auto* candidate : window().findChildren<QAbstractButton*>(QStringLiteral("vorraThumb")))
                 if (candidate->text() == QStringLiteral("Wellbeing") && candidate->isVisible()) thumb = candidate;
             click(thumb);
         }},
        {"the Open tile",
         [this, &package] {
             // The answer is queued on the test dialogs before the click that asks for a file, so
             // the open dialog returns this package.
             dialogs->openAnswers.push_back(package);
             click(window().findChild<QAbstractButton*>(QStringLiteral("startMode_open")));
             // The ellipsis in the text sets the tile apart from the detail's plain Open button.
             click(button(QStringLiteral("Open\u2026")));
         }},
        {"File, Open Project, from the field studio",
         [this, &package] {
             // The field studio is switched on first, so expectPipelineAt's check that it is off
             // shows the menu action left it.
             state().setFieldStudioActive(true);
             dialogs->openAnswers.push_back(package);
             window().menus().action(QStringLiteral("File"), QStringLiteral("Open Project\u2026"))->trigger();
         }},
    };
    for (const Door& door : doors) {
        SCOPED_TRACE(door.name);
        app = launchAccepted();
        show();
        // Every door must start from the start page, or a door could pass merely because an
        // earlier launch left the project open.
        ASSERT_EQ(window().shellView()->position(), Position::startPageAtStart);
        door.open();
        ASSERT_TRUE(orra::testing::waitUntil([&] { return state().projectURL() == package; }));
        expectPipelineAt(OrraPipelineStepID::dataMap);
        app.reset();
    }
}

TEST_F(OpenProjectTest, ANewProjectOpensOnItsOverviewAndAStepNoLongerInTheDesignFallsBackToIt) {
    app = launchAccepted();
    show();
    // The save dialog answers with a bare name; the project appears as Pilot.vorra, which the
    // manifest edit below relies on.
    dialogs->saveAnswers.push_back(root() / "Pilot");
    window().menus().action(QStringLiteral("File"), QStringLiteral("New Project\u2026"))->trigger();
    expectPipelineAt(OrraPipelineStepID::overview);
    EXPECT_EQ(state().statusMessage(), "Created new project.");

    // Left at a step of the convergent design; the package's design then
    // changed to one without that step (by a colleague, say).
    state().applyStudyDesign(OrraStudyDesign::convergent);
    // mergeCompare is a convergent step. Once the manifest says explanatory, the reopened project
    // has no such step and must fall back to Overview.
    state().goToPipelineStep(OrraPipelineStepID::mergeCompare);
    app.reset();
    auto manifest = OrraProjectArchive::loadManifest(root() / "Pilot.vorra");
    manifest.design = OrraStudyDesign::explanatory;
    // The manifest is rewritten while no app is running, so the next launch reads the changed
    // design from disk.
    OrraProjectArchive::saveManifest(manifest, root() / "Pilot.vorra", fixedNow());
    app = launchAccepted();
    show();
    ASSERT_TRUE(state().openProjectReportingFailure(root() / "Pilot.vorra"));
    expectPipelineAt(OrraPipelineStepID::overview);
}

// What the command line hands over (the desktop and a second start hand it
// over the same way: see the desktop tests) opens by its type once the
// workspace shows; what cannot be opened says why in the status line.
TEST_F(OpenProjectTest, AFileOnTheCommandLineOpensByItsType) {
    const auto package = makePackage("Harbour");
    OrraFieldWorkspace field = OrraFieldWorkspace::makeDefault(fixedNow());
    field.study.title = "Harbour Crews";
    VorraFieldArchive::writePackage(field, root() / "crews.vorrafield");
    // This is the example survey from the source tree; the dataset case expects its 40 rows.
    const auto survey = orra::testing::sourceRoot() / "examples" / "wellbeing-survey.csv";
    auto statusText = [this] { return window().statusLine()->messageLabel()->text(); };

    struct Handed {
        const char* name;
        std::filesystem::path path;
        std::function<void()> check;
    };
    const Handed cases[] = {
        {"a project package", package, [&] { expectPipelineAt(OrraPipelineStepID::overview); }},
        {"its manifest", package / "manifest.json", [&] { expectPipelineAt(OrraPipelineStepID::overview); }},
        {"a field package",
         root() / "crews.vorrafield",
         [&] {
             // The field package is read on a worker, so state is checked only after importing
             // ends.
             ASSERT_TRUE(orra::testing::waitUntil([&] { return !state().isImporting(); })); // read on a worker
             EXPECT_TRUE(state().isFieldStudioActive());
             EXPECT_EQ(state().fieldWorkspaceStorage().study.title, "Harbour Crews");
         }},
        {"a dataset, with no project open",
         survey,
         [&] {
             ASSERT_TRUE(orra::testing::waitUntil([&] { return !state().isImporting(); }));
             // With no project open, the dataset needs one; the save answer Wellbeing queued in
             // the loop gives it its name.
             ASSERT_EQ(state().projectURL(), root() / "Wellbeing.vorra") << "the project panel made one for it";
             EXPECT_EQ(state().dataset().rowCount(), 40u);
             expectPipelineAt(OrraPipelineStepID::overview);
         }},
        {"a project that is not there",
         root() / "Gone.vorra",
         [&] {
             EXPECT_FALSE(state().hasOpenProject());
             EXPECT_EQ(statusText(), QString::fromStdString("Could not open the project: " + (root() / "Gone.vorra").string() +
                                                            " could not be found. It may have been moved or deleted."));
         }},
        {"a file that is not there",
         root() / "gone.csv",
         [&] {
             EXPECT_EQ(statusText(), QString::fromStdString("Could not open the file: " + (root() / "gone.csv").string() +
                                                            " could not be found. It may have been moved or deleted."));
         }},
        {"a damaged field package",
         root() / "broken.vorrafield",
         [&] {
             ASSERT_TRUE(orra::testing::waitUntil([&] { return !state().isImporting(); }));
             EXPECT_FALSE(state().isFieldStudioActive());
             EXPECT_TRUE(statusText().startsWith(QStringLiteral("Could not open broken.vorrafield: ")))
                 << statusText().toStdString();
         }},
    };
    {
        // The damaged package is written before the loop and holds plain text, not a package.
        std::ofstream broken(root() / "broken.vorrafield", std::ios::binary);
        broken << "not a package";
    }
    for (const Handed& handed : cases) {
        SCOPED_TRACE(handed.name);
        // Each case resets the save answer and deletes Wellbeing.vorra, so the dataset case makes
        // a new project every run and other cases find none left over.
        dialogs->saveAnswers = {root() / "Wellbeing"};
        std::filesystem::remove_all(root() / "Wellbeing.vorra");
        // The path is the third argument, after the program name and the legacy-native flag.
        app = launchAccepted({QStringLiteral("orra-studio"), QStringLiteral("-OrraStudioLegacyNative"),
                              QString::fromStdString(handed.path.string())});
        show();
        // The wait's result is not asserted, because the failure cases clear the path too;
        // processEvents then flushes what the open queued before the check.
        orra::testing::waitUntil([&] { return !app->pendingOpenPath(); });
        QCoreApplication::processEvents();
        handed.check();
        app.reset();
    }

    // Behind the agreement the path waits, and opens once it is accepted.
    ASSERT_TRUE(settings()->remove(OrraEULAAcceptanceView::acceptedKey));
    app = launch({QStringLiteral("orra-studio"), QStringLiteral("-OrraStudioLegacyNative"),
                  QString::fromStdString(package.string())});
    show();
    ASSERT_NE(window().agreementView(), nullptr);
    QCoreApplication::processEvents();
    // While the agreement shows, the handed-over package must stay unopened.
    EXPECT_FALSE(state().hasOpenProject());
    app->noteAccepted();
    ASSERT_TRUE(orra::testing::waitUntil([&] { return state().hasOpenProject(); }));
    expectPipelineAt(OrraPipelineStepID::overview);
}

// A name the system gives as bytes that are not UTF-8 (a Latin-1 or
// Shift-JIS disk) opens the file of those bytes, given as a name or as the
// desktop's "file:" address: the table imports and the project opens.
TEST_F(OpenProjectTest, AFileOnTheCommandLineOpensByTheBytesOfItsName) {
    auto statusText = [this] { return window().statusLine()->messageLabel()->text(); };
    // Acceptance is stored first, so the agreement does not hold the handed-over path back.
    ASSERT_TRUE(settings()->writeText(OrraEULAAcceptanceView::acceptedKey, "true"));
    const auto& names = orra::testing::foreignFileNames();
    orra::testing::RemovedAtEnd made;
    for (std::size_t index = 0; index < names.size(); ++index) {
        const auto& name = names[index];
        // Each name gets its own row count, 2 for the first and 3 for the second, so importing a
        // different file would show up as a wrong count.
        const std::size_t rows = index + 2;
        made.add(root() / (name.stem + ".csv"));
        made.add(root() / (name.stem + ".vorra"));
        vantrel::Files::writeAtomically(root() / (name.stem + ".csv"), orra::testing::csvOfRows(rows));
        OrraProjectArchive::createEmpty(root() / (name.stem + ".vorra"), "Harbour", fixedNow());
        const std::pair<const char*, std::string> forms[] = {
            {"the name", name.stem + ".csv"},
            {"its address", orra::testing::fileAddress(root(), name, ".csv").toStdString()},
        };
        for (const auto& [form, argument] : forms) {
            SCOPED_TRACE(std::string(name.encoding) + ", " + form);
            dialogs->saveAnswers = {root() / "Study"};
            std::filesystem::remove_all(root() / "Study.vorra");
            // launchCommandLine takes std::string arguments, so the name reaches the app as raw
            // bytes rather than through a QString.
            app = launchCommandLine({"orra-studio", "-OrraStudioLegacyNative", argument});
            show();
            ASSERT_TRUE(orra::testing::waitUntil([&] { return !app->pendingOpenPath() && !state().isImporting(); }));
            // The status text is printed on failure, because it holds the reason an open went
            // wrong.
            EXPECT_EQ(state().projectURL(), root() / "Study.vorra") << statusText().toStdString();
            EXPECT_EQ(state().dataset().rowCount(), rows);
            EXPECT_FALSE(statusText().contains(QStringLiteral("could not be found"))) << statusText().toStdString();
            app.reset();
        }
        // This trace stays in force to the end of the loop body, naming the project case for the
        // checks below.
        SCOPED_TRACE(std::string(name.encoding) + ", a project");
        app = launchCommandLine({"orra-studio", "-OrraStudioLegacyNative", name.stem + ".vorra"});
        show();
        ASSERT_TRUE(orra::testing::waitUntil([&] { return !app->pendingOpenPath() && !state().isImporting(); }));
        ASSERT_EQ(state().projectURL(), root() / (name.stem + ".vorra")) << statusText().toStdString();
        expectPipelineAt(OrraPipelineStepID::overview);
        app.reset();
    }
}

} // namespace
} // namespace open_project_tests
} // namespace orra::apptest
