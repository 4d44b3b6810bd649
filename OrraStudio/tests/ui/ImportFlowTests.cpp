// An import started from the Overview's buttons, in the application's window:
// the file is read on a worker while the window shows the busy cursor and
// keeps taking input, and replacing the data of a project whose answers are
// coded asks first (the question scripted, with its exact sentence). A Narrix
// bundle imported from the File menu opens as a project on the codebook.

#include "AppWindowTestSupport.hpp"

#include "OrraStudio/app/OrraStudioMenus.hpp"
#include "OrraStudio/app/OrraStudioShellView.hpp"
#include "OrraStudio/app/qual/OrraQualCodebookView.hpp"
#include "OrraStudio/app/shell/OrraStudioPipelineShellView.hpp"
#include "OrraStudio/tests/ReaderGate.hpp"

#include "testing/ui/UiTestSupport.hpp"

#include "testing/TestData.hpp"
#include "testing/Waiting.hpp"

#include <QAction>
#include <QCursor>
#include <QTest>

#include <algorithm>
#include <fstream>

namespace orra::apptest {
namespace import_flow_tests {

namespace {

// Runs imports through the real application window with file reading held behind a ReaderGate, so
// a test can watch the window while the read is still waiting. SetUp routes dataset reading
// through the gate, launches the app, opens a project and shows the Overview. The tests then click
// or trigger menu items, with file choices and alert answers scripted in queues. Each test waits
// until the state reports the import is over before checking data, status text and screens.
class ImportFlowTest : public AppTest {
protected:
    // The tests close it to hold a read, wait for hasWaiter to see the worker reach it, then open
    // it to let the read finish.
    orra::testing::ReaderGate gate;
    std::unique_ptr<OrraStudioApp> app;

    // With no animation, the inspector is hidden as soon as its button's click returns; the
    // destructor puts the duration back to 180.
    ImportFlowTest() { OrraStudioPipelineShellView::setAnimationDuration(0); }
    ~ImportFlowTest() override { OrraStudioPipelineShellView::setAnimationDuration(180); }

    void SetUp() override {
        // Assigned before launch so the app reads every file through the gate.
        readDataset = gate.reader();
        app = launchAccepted();
        app->legacyState().openProject(makePackage("Wellbeing Study"));
        app->legacyState().goToPipelineStep(OrraPipelineStepID::overview);
        app->window().show();
        uitest::settle(app->window(), QSize(1320, 860));
    }
    void TearDown() override {
        // Opening first lets any read still held by the gate finish before the app is destroyed.
        gate.open();
        app.reset();
    }

    OrraStudioState& state() { return app->legacyState(); }
    std::filesystem::path csv(const std::string& name, const std::string& text) {
        const auto path = root() / name;
        // Binary mode writes the text byte for byte, keeping its bare newlines.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // The visible button with the exact text, once the window shows it.
    QAbstractButton* button(const QString& text) {
        QAbstractButton* found = nullptr;
        // If the wait runs out, found stays null and the caller gets nullptr.
        orra::testing::waitUntil(
            [&] {
                // When several visible buttons share the text, the last one found is used.
                for (auto* candidate : app->window().findChildren<QAbstractButton*>())
                    if (candidate->text() == text && candidate->isVisible()) found = candidate;
                return found != nullptr;
            });
        return found;
    }
    void click(const QString& text) {
        QAbstractButton* target = button(text);
        // This assertion leaves only the helper, not the test, so the test goes on after a missing
        // button.
        ASSERT_NE(target, nullptr) << text.toStdString();
        QTest::mouseClick(target, Qt::LeftButton);
    }
    static bool busyCursorShown() {
        // With no override cursor set, the pointer is null, so it is checked before its shape is
        // read.
        return QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::BusyCursor;
    }
};

TEST_F(ImportFlowTest, TheFileIsReadWhileTheWindowKeepsWorking) {
    dialogs->openAnswers.push_back(csv("answers.csv", "id,comment\n1,Calm\n2,Busy week\n3,Slept well\n"));
    gate.close();
    click(QStringLiteral("Import data\u2026"));
    // The click has returned while the file is still being read.
    EXPECT_TRUE(state().isImporting());
    EXPECT_TRUE(busyCursorShown());
    ASSERT_TRUE(orra::testing::waitUntil([&] { return gate.hasWaiter(); }));

    // Meanwhile the window takes input: the inspector hides at a click.
    auto* pipeline = app->window().shellView()->findChild<OrraStudioPipelineShellView*>();
    ASSERT_NE(pipeline, nullptr);
    click(QStringLiteral("Hide Inspector"));
    EXPECT_FALSE(pipeline->isInspectorVisible());
    // Headers stay empty because the held read has not delivered anything yet.
    EXPECT_TRUE(state().dataset().headers.empty());

    gate.open();
    ASSERT_TRUE(orra::testing::waitUntil([&] { return !state().isImporting(); }));
    EXPECT_FALSE(busyCursorShown());
    EXPECT_EQ(state().dataset().columnCount(), 2u);
    EXPECT_EQ(state().statusMessage(), "Imported answers.csv: 3 rows, 2 variables.");
    EXPECT_NE(button(QStringLiteral("Replace data\u2026")), nullptr);
}

TEST_F(ImportFlowTest, ReplacingCodedDataAsksFirstAndCancelKeepsEverything) {
    // Called on the state directly, not through a button, and checked at once with no wait.
    state().importData(csv("answers.csv", "id,comment\n1,Calm\n2,Busy week\n3,Slept well\n"));
    ASSERT_EQ(state().dataset().columnCount(), 2u);
    // With nothing coded yet, the first import asks nothing.
    EXPECT_TRUE(alerts->requests.empty()) << "nothing coded: nothing asked";
    state().addCode("Rest", "");
    // Codes row 2 of the comment column and saves a quote there, giving one coded answer and one
    // quote for the question to count.
    state().toggleCode(state().qualWorkspaceStorage().codes.front().id, {2, "comment"});
    ASSERT_TRUE(state().saveQuote({2, "comment"}, ""));
    const auto newer = csv("newer.csv", "id,comment\n2,Busy week\n3,Slept well\n");

    // The scripted answer declines, so the replacement must not start.
    alerts->answers = {false};
    dialogs->openAnswers.push_back(newer);
    click(QStringLiteral("Replace data\u2026"));
    ASSERT_EQ(alerts->requests.size(), 1u);
    EXPECT_EQ(orra::testing::ScriptedAlerts::sentence(alerts->requests[0]),
              "Replace the data of Wellbeing Study? Its 1 coded answer and 1 quote stay tied to row numbers and may "
              "no longer match their answers.");
    // After the refusal no import has started, and the three rows and the old status message
    // remain.
    EXPECT_FALSE(state().isImporting());
    EXPECT_EQ(state().dataset().rowCount(), 3u);
    EXPECT_EQ(state().statusMessage(), "Imported answers.csv: 3 rows, 2 variables.");

    // This time the alert is accepted, so the newer two-row file replaces the data after one more
    // question.
    alerts->answers = {true};
    dialogs->openAnswers.push_back(newer);
    click(QStringLiteral("Replace data\u2026"));
    ASSERT_TRUE(orra::testing::waitUntil([&] { return !state().isImporting(); }));
    EXPECT_EQ(alerts->requests.size(), 2u);
    EXPECT_EQ(state().dataset().rowCount(), 2u);
    EXPECT_EQ(state().statusMessage(), "Imported newer.csv: 2 rows, 2 variables.");
}

TEST_F(ImportFlowTest, ANarrixBundleFromTheFileMenuOpensOnTheCodebook) {
    QAction* item = app->window().menus().action("File", QStringLiteral("Import from Narrix…"));
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isEnabled());
    QAction* importData = app->window().menus().action("File", QStringLiteral("Import Data…"));
    EXPECT_TRUE(importData->isEnabled());

    dialogs->openAnswers.push_back(orra::testing::modelTestData() / "handoff" / "Study.vqual-handoff");
    // The chosen save path gains the .vorra extension, as the project URL check below shows.
    dialogs->saveAnswers.push_back(root() / "Teachers");
    item->trigger();
    EXPECT_TRUE(state().isImporting());
    EXPECT_TRUE(busyCursorShown());
    // Import Data is disabled while this import runs.
    EXPECT_FALSE(importData->isEnabled()) << "one import at a time";
    ASSERT_TRUE(orra::testing::waitUntil([&] { return !state().isImporting(); }));
    EXPECT_FALSE(busyCursorShown());

    EXPECT_EQ(state().projectURL(), root() / "Teachers.vorra");
    EXPECT_EQ(state().statusMessage(),
              "Imported from Narrix: 12 cases, 5 codes. 1 link from a theme to a code the bundle does not contain was "
              "not imported. 1 link from a quote to a code the bundle does not contain was not imported.");
    OrraQualCodebookView* screen = nullptr;
    ASSERT_TRUE(orra::testing::waitUntil(
        [&] {
            // Cleared on each poll so a screen found earlier but no longer visible is not kept.
            screen = nullptr;
            // The screen has no meta-object of its own: find it by its C++ type.
            for (auto* widget : app->window().findChildren<QWidget*>())
                if (auto* candidate = dynamic_cast<OrraQualCodebookView*>(widget); candidate && candidate->isVisible())
                    screen = candidate;
            return screen && !screen->rows().empty();
        }));
    std::vector<vantrel::UUID> listed, imported;
    for (const CodebookRow* row : screen->rows()) listed.push_back(row->codeID());
    for (const auto& code : state().qualWorkspaceStorage().codes) imported.push_back(code.id);
    EXPECT_EQ(listed.size(), 5u);
    // Only the set of codes is compared; the codebook's row order is not checked.
    EXPECT_TRUE(std::is_permutation(listed.begin(), listed.end(), imported.begin(), imported.end()));
}

} // namespace
}  // namespace import_flow_tests
} // namespace orra::apptest
