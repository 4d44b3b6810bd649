// Opening a project lands in its work, whichever door the user takes: a
// recent row (double click, or Open in its detail), a thumbnail of the open
// panel, the Open tile, File ▸ Open Project… and File ▸ New Project…; the
// pipeline shows the step the project was left at (Overview for a new one).

#include "AppWindowTestSupport.hpp"

#include "OrraStudio/app/OrraStudioMenus.hpp"
#include "OrraStudio/app/OrraStudioShellView.hpp"

#include "testing/Waiting.hpp"
#include "testing/ui/UiTestSupport.hpp"

#include <QAbstractButton>
#include <QTest>

#include <functional>

namespace orra::apptest {
namespace open_project_tests {

namespace {

using Position = OrraStudioShellView::Position;

class OpenProjectTest : public AppTest {
protected:
    std::unique_ptr<OrraStudioApp> app;

    OrraStudioWindow& window() { return app->window(); }
    OrraStudioState& state() { return app->legacyState(); }

    void show() {
        window().show();
        uitest::settle(window(), QSize(1320, 860));
    }
    // The visible button with exactly this text, or the recent row of this name.
    QAbstractButton* button(const QString& text) {
        for (auto* button : window().findChildren<QAbstractButton*>())
            if (button->text() == text && button->isVisible()) return button;
        return nullptr;
    }
    void click(QAbstractButton* button) {
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        uitest::settle(window(), window().size());
    }
    // The router shows the pipeline at the step, and the step's screen.
    void expectPipelineAt(OrraPipelineStepID step) {
        ASSERT_TRUE(orra::testing::waitUntil([&] { return window().shellView()->position() == Position::pipelineShell; }))
            << "still at " << static_cast<int>(window().shellView()->position());
        EXPECT_EQ(state().activePipelineStepID(), step);
        EXPECT_EQ(state().selection(), OrraStudioState::screen(step));
        EXPECT_FALSE(state().isFieldStudioActive());
    }
};

TEST_F(OpenProjectTest, EveryDoorOpensTheProjectWhereItWasLeft) {
    // A project last at its Data Map, opened earlier.
    const auto package = makePackage("Wellbeing");
    app = launchAccepted();
    ASSERT_TRUE(state().openProjectReportingFailure(package));
    state().goToPipelineStep(OrraPipelineStepID::dataMap);
    app.reset();

    struct Door {
        const char* name;
        std::function<void()> open;
    };
    const Door doors[] = {
        {"double click on the recent row",
         [this] {
             QAbstractButton* row = button(QStringLiteral("Wellbeing"));
             ASSERT_NE(row, nullptr);
             QTest::mouseDClick(row, Qt::LeftButton, {}, row->rect().center());
         }},
        {"Open in the recent project's detail",
         [this] {
             click(button(QStringLiteral("Wellbeing")));
             click(button(QStringLiteral("Open")));
         }},
        {"thumbnail of the open panel",
         [this] {
             click(window().findChild<QAbstractButton*>(QStringLiteral("startMode_open")));
             QAbstractButton* thumb = nullptr;
             for (auto* candidate : window().findChildren<QAbstractButton*>(QStringLiteral("vorraThumb")))
                 if (candidate->text() == QStringLiteral("Wellbeing") && candidate->isVisible()) thumb = candidate;
             click(thumb);
         }},
        {"the Open tile",
         [this, &package] {
             dialogs->openAnswers.push_back(package);
             click(window().findChild<QAbstractButton*>(QStringLiteral("startMode_open")));
             click(button(QStringLiteral("Open\u2026")));
         }},
        {"File, Open Project, from the field studio",
         [this, &package] {
             state().setFieldStudioActive(true);
             dialogs->openAnswers.push_back(package);
             window().menus().action(QStringLiteral("File"), QStringLiteral("Open Project\u2026"))->trigger();
         }},
    };
    for (const Door& door : doors) {
        SCOPED_TRACE(door.name);
        app = launchAccepted();
        show();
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
    dialogs->saveAnswers.push_back(root() / "Pilot");
    window().menus().action(QStringLiteral("File"), QStringLiteral("New Project\u2026"))->trigger();
    expectPipelineAt(OrraPipelineStepID::overview);
    EXPECT_EQ(state().statusMessage(), "Created new project.");

    // Left at a step of the convergent design; the package's design then
    // changed to one without that step (by a colleague, say).
    state().applyStudyDesign(OrraStudyDesign::convergent);
    state().goToPipelineStep(OrraPipelineStepID::mergeCompare);
    app.reset();
    auto manifest = OrraProjectArchive::loadManifest(root() / "Pilot.vorra");
    manifest.design = OrraStudyDesign::explanatory;
    OrraProjectArchive::saveManifest(manifest, root() / "Pilot.vorra", fixedNow());
    app = launchAccepted();
    show();
    ASSERT_TRUE(state().openProjectReportingFailure(root() / "Pilot.vorra"));
    expectPipelineAt(OrraPipelineStepID::overview);
}

} // namespace
} // namespace open_project_tests
} // namespace orra::apptest
