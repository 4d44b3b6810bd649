// Qt's own dialogs (the non-native ones, offscreen) as a new researcher meets
// them: the start page's "Choose File…" opens the import panel in the home
// folder, a CSV is picked from the panel's file list, the project panel
// follows in the folder of that choice, and the data lands in the new project;
// "Open…" picks a project package as a folder; the question box before coded
// data is replaced.

#include "AppWindowTestSupport.hpp"

#include "OrraStudio/app/OrraStatusLine.hpp"
#include "OrraStudio/app/OrraStudioMenus.hpp"
#include "OrraStudio/app/QtAlerts.hpp"

#include "VantrelUI/kit/KitText.hpp"
#include "project-model/package/OrraProjectDatasetStore.hpp"
#include "testing/ui/UiTestSupport.hpp"
#include "testing/TestData.hpp"
#include "testing/Waiting.hpp"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>

namespace orra::apptest {
namespace real_dialog_tests {

namespace {

// Runs `act` on the next visible modal widget of type T for which `matches`
// holds, from inside the event loop that widget runs; the widget is closed
// afterwards whatever `act` did, so a failed step never leaves a test waiting.
// The watch lasts as long as the returned timer.
template <typename T>
std::unique_ptr<QTimer> answerNextModal(std::function<bool(T&)> matches, std::function<void(T&)> act, bool& handled) {
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(10);
    QObject::connect(timer.get(), &QTimer::timeout,
                     [watch = timer.get(), matches = std::move(matches), act = std::move(act), &handled] {
                         auto* widget = qobject_cast<T*>(QApplication::activeModalWidget());
                         if (!widget || !widget->isVisible() || !matches(*widget)) return;
                         watch->stop();
                         handled = true;
                         act(*widget);
                         if (widget->isVisible()) widget->reject();
                     });
    timer->start();
    return timer;
}

// The panel's file list as shown (list or detail view).
QAbstractItemView* fileList(QFileDialog& dialog) {
    for (auto* view : dialog.findChildren<QAbstractItemView*>()) {
        const QString name = view->objectName();
        if ((name == QStringLiteral("listView") || name == QStringLiteral("treeView")) && view->isVisible()) return view;
    }
    return nullptr;
}

// The entry of the list named `name`, once the panel has read its folder.
QModelIndex entryNamed(QAbstractItemView& view, const QString& name) {
    QModelIndex found;
    orra::testing::waitUntil(
        [&] {
            const QModelIndex root = view.rootIndex();
            for (int row = 0; row < view.model()->rowCount(root); ++row) {
                const QModelIndex index = view.model()->index(row, 0, root);
                if (index.data().toString() == name) {
                    found = index;
                    return true;
                }
            }
            return false;
        });
    return found;
}

QString canonical(const QString& folder) { return QFileInfo(folder).canonicalFilePath(); }

// Types a name over the save panel's proposal and saves.
void saveUnderName(QFileDialog& dialog, const QString& typed) {
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->clear();
    QTest::keyClicks(name, typed);
    QTest::mouseClick(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save), Qt::LeftButton);
}

class RealDialogTest : public AppTest {
protected:
    QTemporaryDir home;
    QByteArray savedHome = qgetenv("HOME");

    // A home folder of the test's own: the first panel starts there.
    RealDialogTest() { qputenv("HOME", home.path().toUtf8()); }
    ~RealDialogTest() override { qputenv("HOME", savedHome); }

    // examples/wellbeing-survey.csv copied into the folder; the copy's path.
    static QString surveyIn(const QString& folder) {
        const QString survey = folder + QStringLiteral("/wellbeing-survey.csv");
        EXPECT_TRUE(QFile::copy(
            QString::fromStdString((orra::testing::sourceRoot() / "examples" / "wellbeing-survey.csv").string()), survey));
        return survey;
    }
    // The application with Qt's own panels, its window shown at the size.
    std::unique_ptr<OrraStudioApp> launchShown(QSize size) {
        realFileDialogs = true;
        auto app = launchAccepted();
        app->window().show();
        uitest::settle(app->window(), size);
        return app;
    }
};

TEST_F(RealDialogTest, TheImportPanelPicksACsvFromItsListAndTheDataLandsInTheNewProject) {
    const QString surveys = home.filePath(QStringLiteral("Surveys"));
    ASSERT_TRUE(QDir().mkpath(surveys));
    surveyIn(surveys);
    auto app = launchShown(QSize(1320, 860));
    auto& window = app->window();
    OrraStudioState& state = app->legacyState();

    bool importPanel = false;
    const auto importWatch = answerNextModal<QFileDialog>(
        [](QFileDialog& dialog) { return dialog.acceptMode() == QFileDialog::AcceptOpen; },
        [&](QFileDialog& dialog) {
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Import Data"));
            EXPECT_EQ(canonical(dialog.directory().absolutePath()), canonical(home.path())) << "starts at home";
            QAbstractItemView* list = fileList(dialog);
            ASSERT_NE(list, nullptr);
            // Into the folder, as a double click does.
            const QModelIndex folder = entryNamed(*list, QStringLiteral("Surveys"));
            ASSERT_TRUE(folder.isValid());
            const QPoint onFolder = list->visualRect(folder).center();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, onFolder);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, onFolder);
            const QModelIndex file = entryNamed(*list, QStringLiteral("wellbeing-survey.csv"));
            ASSERT_TRUE(file.isValid());
            // A data file is offered, not greyed out as in a folder chooser.
            EXPECT_TRUE(file.flags().testFlag(Qt::ItemIsEnabled));
            EXPECT_TRUE(file.flags().testFlag(Qt::ItemIsSelectable));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(file).center());
            auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            EXPECT_EQ(name->text(), QStringLiteral("wellbeing-survey.csv"));
            QPushButton* open = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open);
            ASSERT_NE(open, nullptr);
            ASSERT_TRUE(open->isEnabled());
            uitest::grabAndSave(dialog, QStringLiteral("real-import-panel"));
            QTest::mouseClick(open, Qt::LeftButton);
        },
        importPanel);
    bool projectPanel = false;
    const auto projectWatch = answerNextModal<QFileDialog>(
        [](QFileDialog& dialog) { return dialog.acceptMode() == QFileDialog::AcceptSave; },
        [&](QFileDialog& dialog) {
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Save New Orra Studio Project"));
            EXPECT_EQ(canonical(dialog.directory().absolutePath()), canonical(surveys)) << "where the last choice was";
            auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            EXPECT_EQ(name->text(), QStringLiteral("wellbeing-survey.vorra"));
            // The panel's message is a line of its own above the folder row,
            // which keeps its label and its room.
            const auto* message = uitest::findByText<QLabel>(
                &dialog,
                QStringLiteral("Choose where to save your project. Your imported data will be stored inside it."));
            ASSERT_NE(message, nullptr);
            EXPECT_TRUE(message->isVisible());
            EXPECT_EQ(dialog.labelText(QFileDialog::LookIn), QStringLiteral("Look in:"));
            const auto* folders = dialog.findChild<QComboBox*>(QStringLiteral("lookInCombo"));
            ASSERT_NE(folders, nullptr);
            EXPECT_GE(folders->width(), dialog.width() / 2);
            EXPECT_GE(name->width(), dialog.width() / 2);
            EXPECT_LE(message->mapTo(&dialog, QPoint(0, message->height())).y(), folders->mapTo(&dialog, QPoint(0, 0)).y());
            uitest::grabAndSave(dialog, QStringLiteral("real-project-panel"));
            saveUnderName(dialog, QStringLiteral("Wellbeing Study"));
        },
        projectPanel);

    QTest::mouseClick(window.findChild<QAbstractButton*>(QStringLiteral("startMode_new")), Qt::LeftButton);
    QAbstractButton* choose = nullptr;
    ASSERT_TRUE(orra::testing::waitUntil(
        [&] {
            for (auto* button : window.findChildren<QAbstractButton*>())
                if (button->text() == QStringLiteral("Choose File\u2026") && button->isVisible()) choose = button;
            return choose != nullptr;
        }));
    QTest::mouseClick(choose, Qt::LeftButton);
    EXPECT_TRUE(importPanel);

    ASSERT_TRUE(orra::testing::waitUntil([&] { return !state.isImporting() && state.hasOpenProject(); }));
    EXPECT_TRUE(projectPanel);
    EXPECT_EQ(canonical(QString::fromStdString(state.projectURL()->string())),
              canonical(surveys + QStringLiteral("/Wellbeing Study.vorra")));
    EXPECT_EQ(state.importError(), std::nullopt);
    EXPECT_EQ(state.dataset().rowCount(), 40u); // Python's csv module reads 40 rows of 13 columns
    EXPECT_EQ(state.dataset().columnCount(), 13u);
    EXPECT_EQ(state.activePipelineStepID(), OrraPipelineStepID::overview);
    EXPECT_EQ(window.statusLine()->messageLabel()->text(), QStringLiteral("Imported wellbeing-survey.csv: 40 rows, 13 variables."));
    state.flushAreaWrites();
    EXPECT_TRUE(std::filesystem::is_regular_file(*state.projectURL() / "data" / "dataset.json"));
}

TEST_F(RealDialogTest, TheOpenPanelPicksAProjectPackageAsAFolder) {
    const auto package = std::filesystem::path(home.path().toStdString()) / "Pilot Study.vorra";
    OrraProjectArchive::createEmpty(package, "Pilot Study", fixedNow());
    realFileDialogs = true;
    auto app = launchAccepted();
    auto& window = app->window();
    window.show();
    uitest::settle(window, QSize(1320, 860));

    bool openPanel = false;
    const auto watch = answerNextModal<QFileDialog>(
        [](QFileDialog&) { return true; },
        [&](QFileDialog& dialog) {
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Open Orra Studio Project"));
            EXPECT_EQ(dialog.fileMode(), QFileDialog::Directory);
            EXPECT_EQ(canonical(dialog.directory().absolutePath()), canonical(home.path()));
            QAbstractItemView* list = fileList(dialog);
            ASSERT_NE(list, nullptr);
            const QModelIndex folder = entryNamed(*list, QStringLiteral("Pilot Study.vorra"));
            ASSERT_TRUE(folder.isValid());
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(folder).center());
            QPushButton* choose = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open);
            ASSERT_NE(choose, nullptr);
            ASSERT_TRUE(choose->isEnabled());
            QTest::mouseClick(choose, Qt::LeftButton);
        },
        openPanel);

    QTest::mouseClick(window.findChild<QAbstractButton*>(QStringLiteral("startMode_open")), Qt::LeftButton);
    QAbstractButton* browse = nullptr;
    ASSERT_TRUE(orra::testing::waitUntil(
        [&] {
            for (auto* button : window.findChildren<QAbstractButton*>())
                if (button->text() == QStringLiteral("Open\u2026") && button->isVisible()) browse = button;
            return browse != nullptr;
        }));
    QTest::mouseClick(browse, Qt::LeftButton);
    EXPECT_TRUE(openPanel);
    ASSERT_TRUE(app->legacyState().hasOpenProject());
    EXPECT_EQ(canonical(QString::fromStdString(app->legacyState().projectURL()->string())),
              canonical(QString::fromStdString(package.string())));
}

// A dataset dropped with no project open goes the way "Choose File…" goes:
// the project panel asks where the new project goes and the rows land in it
// (they were once adopted in memory only, and the next new project held none).
TEST_F(RealDialogTest, ADatasetDroppedWithoutAProjectLandsInTheProjectThePanelMakes) {
    const QString survey = surveyIn(home.path());
    auto app = launchShown(QSize(1366, 768));
    auto& window = app->window();
    OrraStudioState& state = app->legacyState();

    bool projectPanel = false;
    const auto projectWatch = answerNextModal<QFileDialog>(
        [](QFileDialog& dialog) { return dialog.acceptMode() == QFileDialog::AcceptSave; },
        [&](QFileDialog& dialog) {
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Save New Orra Studio Project"));
            EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text(),
                      QStringLiteral("wellbeing-survey.vorra"));
            saveUnderName(dialog, QStringLiteral("Wellbeing Study"));
        },
        projectPanel);

    QTest::mouseClick(window.findChild<QAbstractButton*>(QStringLiteral("startMode_new")), Qt::LeftButton);
    QWidget* zone = nullptr;
    ASSERT_TRUE(orra::testing::waitUntil([&] {
        zone = window.findChild<QWidget*>(QStringLiteral("datasetDropZone"));
        return zone && zone->isVisible();
    }));
    ASSERT_NE(uitest::findByText<QLabel>(zone, QStringLiteral("Drop a dataset to start")), nullptr);
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(survey)});
    const QPoint at = zone->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(zone, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(zone, &drop);

    ASSERT_TRUE(orra::testing::waitUntil([&] { return !state.isImporting() && state.hasOpenProject(); }));
    EXPECT_TRUE(projectPanel);
    const QString package = canonical(home.path()) + QStringLiteral("/Wellbeing Study.vorra");
    EXPECT_EQ(canonical(QString::fromStdString(state.projectURL()->string())), package);
    EXPECT_EQ(state.importError(), std::nullopt);
    EXPECT_EQ(window.statusLine()->messageLabel()->text(),
              QStringLiteral("Imported wellbeing-survey.csv: 40 rows, 13 variables."));
    EXPECT_EQ(state.activePipelineStepID(), OrraPipelineStepID::overview);

    // On disk: the 40 rows of 13 columns that Python's csv module reads.
    state.flushAreaWrites();
    const auto stored = OrraProjectDatasetStore::load(package.toStdString());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->rowCount(), 40u);
    EXPECT_EQ(stored->columnCount(), 13u);
}

// A new project in a folder that cannot be written: once the file system's
// "filesystem error: cannot create directory: Operation not permitted [...]".
TEST_F(RealDialogTest, ANewProjectWhereNoFolderCanBeMadeSaysWhichFolderCannotBeWritten) {
    auto app = launchShown(QSize(1366, 768));
    auto& window = app->window();
    bool projectPanel = false;
    const auto watch = answerNextModal<QFileDialog>(
        [](QFileDialog& dialog) { return dialog.acceptMode() == QFileDialog::AcceptSave; },
        [&](QFileDialog& dialog) {
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("New Orra Studio Project"));
            // In a folder where sysfs takes no new folders, whoever asks (even
            // root, whom no mode bit stops).
            dialog.setDirectory(QStringLiteral("/sys"));
            saveUnderName(dialog, QStringLiteral("Study"));
        },
        projectPanel);
    window.menus().action(QStringLiteral("File"), QStringLiteral("New Project…"))->trigger();
    EXPECT_TRUE(projectPanel);
    EXPECT_FALSE(app->legacyState().hasOpenProject());
    EXPECT_EQ(window.statusLine()->messageLabel()->text(),
              QStringLiteral("Could not create the project: the folder /sys cannot be written."));
}

TEST_F(RealDialogTest, TheQuestionBoxReplacesOnlyOnItsReplaceButton) {
    const ConfirmationRequest request =
        OrraStudioState::replaceDataConfirmation("Wellbeing Study", 12, 3);
    struct Case {
        const char* name;
        std::function<void(QMessageBox&)> answer;
        bool replaces;
    };
    const Case cases[] = {
        {"Replace clicked",
         [](QMessageBox& box) {
             for (auto* button : box.buttons())
                 if (button->text() == QStringLiteral("Replace")) QTest::mouseClick(button, Qt::LeftButton);
         },
         true},
        {"Cancel clicked",
         [](QMessageBox& box) {
             for (auto* button : box.buttons())
                 if (button->text() == QStringLiteral("Cancel")) QTest::mouseClick(button, Qt::LeftButton);
         },
         false},
        {"Return pressed", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); }, false},
        {"Escape pressed", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool shown = false;
        const auto watch = answerNextModal<QMessageBox>(
            [](QMessageBox&) { return true; },
            [&](QMessageBox& box) {
                EXPECT_EQ(box.text() + QLatin1Char(' ') + box.informativeText(),
                          QStringLiteral("Replace the data of Wellbeing Study? Its 12 coded answers and 3 quotes stay "
                                         "tied to row numbers and may no longer match their answers."));
                EXPECT_EQ(box.textFormat(), Qt::PlainText);
                c.answer(box);
            },
            shown);
        QtAlerts alerts;
        EXPECT_EQ(alerts.confirm(request), c.replaces);
        EXPECT_TRUE(shown);
    }
}

} // namespace
}  // namespace real_dialog_tests
} // namespace orra::apptest
