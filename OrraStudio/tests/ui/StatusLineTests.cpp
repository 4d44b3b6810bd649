// The window's status line: the outcome of project operations is always in
// view, so a failed save or open never passes for a success.

#include "AppWindowTestSupport.hpp"

#include "OrraStudio/app/OrraStatusLine.hpp"
#include "OrraStudio/app/OrraStudioMenus.hpp"
#include "OrraStudio/app/OrraStudioShellView.hpp"

#include "VantrelCore/support/Files.hpp"
#include "VantrelUI/kit/KitText.hpp"
#include "testing/TestData.hpp"
#include "testing/ui/UiTestSupport.hpp"
#include "testing/Waiting.hpp"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <functional>

namespace orra::apptest {
namespace status_line_tests {

namespace {

class StatusLineTest : public AppTest {
protected:
    ~StatusLineTest() override { vantrel::Files::setWriteFailureInjectionForTesting(nullptr); }
    std::unique_ptr<OrraStudioApp> app = launchAccepted();
    OrraStudioState& state = app->legacyState();
    OrraStatusLine* line() { return app->window().statusLine(); }
};

TEST_F(StatusLineTest, HiddenUntilThereIsSomethingToSay) {
    ASSERT_NE(line(), nullptr);
    EXPECT_FALSE(state.statusMessage());
    EXPECT_TRUE(line()->isHidden());
    state.openProject(makePackage("Wellbeing"));
    EXPECT_FALSE(line()->isHidden());
    EXPECT_EQ(line()->messageLabel()->text(), QStringLiteral("Opened Wellbeing."));
}

TEST_F(StatusLineTest, AFailedSaveShowsItsReasonNotSuccess) {
    state.openProject(makePackage("Wellbeing"));
    state.saveProject();
    state.flushAreaWrites();
    EXPECT_EQ(line()->messageLabel()->text(), QStringLiteral("Saved."));

    vantrel::Files::setWriteFailureInjectionForTesting([](std::string_view) { return true; });
    state.saveProject();
    state.flushAreaWrites();
    vantrel::Files::setWriteFailureInjectionForTesting(nullptr);
    EXPECT_TRUE(line()->messageLabel()->text().startsWith(QStringLiteral("Could not save project: ")))
        << line()->messageLabel()->text().toStdString();
    EXPECT_FALSE(line()->isHidden());
}

// A project another window holds, opened read-only: the open says so, a
// design switch that cannot be stored says so, and quitting or closing the
// window asks before the change is lost (Cancel keeps the window, Discard quits).
TEST_F(StatusLineTest, ChangesThatCouldNotBeStoredAreSaidAndAskedAboutAtQuit) {
    const auto package = makePackage("Wellbeing");
    OrraStudioState other; // the other window
    other.openProject(package);
    auto& window = app->window();
    window.show();
    alerts->choiceAnswers = {ChoiceAnswer::second};
    ASSERT_TRUE(state.openProjectReportingFailure(package));
    const QString opened = line()->messageLabel()->text();
    EXPECT_TRUE(opened.startsWith(QStringLiteral("Opened Wellbeing read-only: it is open in another window")))
        << opened.toStdString();

    state.applyStudyDesign(OrraStudyDesign::convergent);
    EXPECT_TRUE(line()->messageLabel()->text().startsWith(QStringLiteral("Could not save Wellbeing: it is open read-only")))
        << line()->messageLabel()->text().toStdString();

    QAction* quit = window.menus().action("File", "Quit Orra Studio");
    ASSERT_NE(quit, nullptr);
    alerts->choiceAnswers = {ChoiceAnswer::cancel};
    quit->trigger();
    EXPECT_EQ(quits, 0);
    ASSERT_EQ(alerts->choiceRequests.size(), 2u);
    EXPECT_EQ(alerts->choiceRequests[1].message, "Some changes to Wellbeing could not be saved.");
    alerts->choiceAnswers = {ChoiceAnswer::cancel};
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(alerts->choiceRequests.size(), 3u);
    alerts->choiceAnswers = {ChoiceAnswer::second};
    quit->trigger();
    EXPECT_EQ(quits, 1);
}

TEST_F(StatusLineTest, AFailedOpenIsShownAsPlainTextWithoutWideningTheWindow) {
    // A package name with markup and a very long name.
    const std::string name = "<b>x</b> " + std::string(400, 'w');
    dialogs->openAnswers.push_back(root() / (name + ".vorra"));
    auto& window = app->window();
    window.show();
    const int minimumWidth = window.minimumSizeHint().width();
    state.openProject();
    ASSERT_TRUE(state.statusMessage());
    EXPECT_FALSE(state.hasOpenProject());
    EXPECT_EQ(line()->messageLabel()->text(), QString::fromStdString(*state.statusMessage()));
    EXPECT_EQ(line()->messageLabel()->textFormat(), Qt::PlainText);
    EXPECT_FALSE(line()->isHidden());
    QCoreApplication::processEvents();
    EXPECT_LE(window.minimumSizeHint().width(), minimumWidth);
    EXPECT_EQ(window.width(), 1320);
}

// A failed "Replace data…" once cleared the status line and left its card
// below the fold: now the line says why and the card scrolls into view, at
// the smallest window and on a laptop screen; the next success is shown again.
TEST_F(StatusLineTest, AFailedReplaceDataSaysWhyAndBringsItsCardIntoView) {
    const auto survey = orra::testing::sourceRoot() / "examples" / "wellbeing-survey.csv";
    const auto unreadable = orra::testing::stateTestData() / "import" / "notes.foo";
    dialogs->saveAnswers.push_back(root() / "Wellbeing");
    state.importDataInBackground(survey);
    ASSERT_TRUE(orra::testing::waitUntil([&] { return state.hasOpenProject() && !state.isImporting(); }));
    ASSERT_EQ(state.activePipelineStepID(), OrraPipelineStepID::overview);
    auto& window = app->window();
    window.show();
    for (const QSize size : {QSize(1180, 760), QSize(1366, 768)}) {
        SCOPED_TRACE(size.width());
        uitest::settle(window, size);
        QAbstractButton* replace = uitest::findByText<QAbstractButton>(&window, QStringLiteral("Replace data\u2026"));
        ASSERT_NE(replace, nullptr);
        QScrollArea* scroll = nullptr;
        for (QWidget* up = replace->parentWidget(); up && !scroll; up = up->parentWidget())
            scroll = qobject_cast<QScrollArea*>(up);
        ASSERT_NE(scroll, nullptr);
        scroll->verticalScrollBar()->setValue(0);
        uitest::settle(window, size);
        ASSERT_TRUE(replace->isVisible());

        dialogs->openAnswers.push_back(unreadable);
        QTest::mouseClick(replace, Qt::LeftButton, {}, replace->rect().center());
        ASSERT_TRUE(orra::testing::waitUntil([&] { return !state.isImporting() && state.importError(); }));
        uitest::settle(window, size);

        const QString reason = QString::fromStdString(*state.importError());
        EXPECT_FALSE(line()->isHidden());
        EXPECT_EQ(line()->messageLabel()->text(), reason);
        QLabel* card = uitest::findByText<QLabel>(&window, reason);
        ASSERT_NE(card, nullptr);
        ASSERT_TRUE(orra::testing::waitUntil([&] {
            const QRect inViewport(card->mapTo(scroll->viewport(), QPoint(0, 0)), card->size());
            return scroll->viewport()->rect().contains(inViewport);
        })) << "the card's reason is out of sight";
        uitest::grabAndSave(window, QStringLiteral("replace-data-failed-%1").arg(size.width()));

        // What comes next is shown in its place.
        state.saveProject();
        state.flushAreaWrites();
        EXPECT_EQ(line()->messageLabel()->text(), QStringLiteral("Saved."));
    }
}

// A sentence stays while the user is where it was said, and goes when the
// user moves on to another screen; the move an operation makes itself (an
// open going to its step) keeps the operation's own sentence. The same
// failure said again shows again; an import's failure leaves the line but
// keeps its banner.
TEST_F(StatusLineTest, ASentenceGoesWhenTheUserMovesOn) {
    const auto package = makePackage("Wellbeing");
    dialogs->openAnswers.push_back(package);
    state.openProject();
    ASSERT_EQ(state.activePipelineStepID(), OrraPipelineStepID::overview);
    QCoreApplication::processEvents();
    EXPECT_EQ(line()->messageLabel()->text(), QStringLiteral("Opened Wellbeing."));
    EXPECT_FALSE(line()->isHidden());

    const auto gone = root() / "Gone.vorra";
    const QString notFound = QString::fromStdString("Could not open the project: " + gone.string() +
                                                    " could not be found. It may have been moved or deleted.");
    for (int time : {1, 2}) {
        SCOPED_TRACE(time);
        dialogs->openAnswers.push_back(gone);
        state.openProject();
        QCoreApplication::processEvents();
        EXPECT_FALSE(line()->isHidden());
        EXPECT_EQ(line()->messageLabel()->text(), notFound);
        state.goToPipelineStep(OrraPipelineStepID::dataMap); // the user moves on
        EXPECT_TRUE(line()->isHidden());
        EXPECT_EQ(state.statusMessage(), std::nullopt);
        state.goToPipelineStep(OrraPipelineStepID::overview);
    }

    state.importData(root() / "absent.csv");
    ASSERT_TRUE(state.importError().has_value());
    QCoreApplication::processEvents();
    EXPECT_EQ(line()->messageLabel()->text(), QString::fromStdString(*state.importError()));
    state.setSelection(OrraStudioScreen::dataPreview);
    EXPECT_TRUE(line()->isHidden());
    EXPECT_TRUE(state.importError().has_value()) << "the overview's banner keeps it";
}

class RecentProjectStatusTest : public AppTest {};

// A recent project clicked after its folder went: once reported as "not a
// valid project" and kept in the list; a damaged one that is still there is.
TEST_F(RecentProjectStatusTest, ARecentProjectThatFailsToOpenSaysWhyAndAGoneOneLeavesTheList) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> spoil;
        std::function<std::string(const std::filesystem::path&)> message;
        bool staysListed;
    };
    const Case cases[] = {
        {"moved away",
         [](const std::filesystem::path& package) { std::filesystem::rename(package, package.string() + ".moved"); },
         [](const std::filesystem::path& package) {
             return "Could not open the project: " + package.string() +
                    " could not be found. It may have been moved or deleted.";
         },
         false},
        {"its manifest damaged",
         [](const std::filesystem::path& package) { std::filesystem::remove(package / "manifest.json"); },
         [](const std::filesystem::path& package) {
             return "Could not open " + package.string() + ": this folder is not a valid Vantrel Orra Studio project.";
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A recent project that is there at launch and spoilt when it is clicked.
        const auto package = makePackage(std::string("Pilot ") + c.name);
        ASSERT_TRUE(settings()->writeText(OrraStudioState::kRecentProjectsKey, "[\"" + package.string() + "\"]"));
        auto app = launchAccepted();
        auto& window = app->window();
        window.show();
        uitest::settle(window, QSize(1320, 860));
        c.spoil(package);

        QTest::mouseClick(window.findChild<QAbstractButton*>(QStringLiteral("startMode_open")), Qt::LeftButton);
        QAbstractButton* thumb = nullptr;
        ASSERT_TRUE(orra::testing::waitUntil(
            [&] {
                thumb = window.findChild<QAbstractButton*>(QStringLiteral("vorraThumb"));
                return thumb && thumb->isVisible();
            }));
        QTest::mouseClick(thumb, Qt::LeftButton);
        uitest::settle(window, QSize(1320, 860));

        OrraStatusLine* line = window.statusLine();
        EXPECT_FALSE(line->isHidden());
        EXPECT_EQ(line->messageLabel()->text().toStdString(), c.message(package));
        EXPECT_FALSE(app->legacyState().hasOpenProject());
        EXPECT_EQ(app->legacyState().recentProjects().size(), c.staysListed ? 1u : 0u);
        // The sidebar's row follows the list.
        bool rowShown = false;
        for (auto* row : window.findChildren<QAbstractButton*>(QStringLiteral("startRecentRow")))
            rowShown = rowShown || (row->isVisible() && row->text() == QString::fromStdString(package.stem().string()));
        EXPECT_EQ(rowShown, c.staysListed);
    }
}

} // namespace
}  // namespace status_line_tests
} // namespace orra::apptest
