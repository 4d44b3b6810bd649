// Whatever the researcher types into a card that keeps a draft until its own
// button is stored by every road out of it: the window's Save (its top bar,
// Ctrl+S, File ▸ Save Project), another step or screen, the start page, the
// field studio, another project opened, made or imported from Narrix, Ctrl+Q,
// the window closed and SIGTERM. None of them asks: each stores the drafts as
// the cards' own buttons would, and a fresh window then shows what was typed.
// What no button may store (an add card's text under a blank name, the joint
// display builder) is held with the project: a fresh window shows it again on
// its card, still "Unsaved changes", no record made of it, and the window's
// Save says so in place of "Saved.".
//
// The table's rows are the editors the screens list with the state
// (OrraStudioState::drafts()), found by showing every screen of the shell on a
// project with a record in every list: an editor added later joins it, with a
// row for what its button stores and one for what it may hold. Each road is
// a test of its own.

#include "AppWindowTestSupport.hpp"

#include "OrraStudio/app/OrraStudioMenus.hpp"
#include "OrraStudio/app/common/CardDraft.hpp"
#include "OrraStudio/app/common/SaveConfirmation.hpp"
#include "OrraStudio/app/desktop/OrraQuitSignals.hpp"
#include "OrraStudio/app/integration/OrraPipelineStepScreens.hpp"
#include "OrraStudio/app/qual/OrraQualTrustworthinessView.hpp"
#include "OrraStudio/app/shell/OrraPipelineInspector.hpp"
#include "OrraStudio/app/shell/OrraPipelineStepperAndSidebar.hpp"
#include "OrraStudio/app/shell/OrraStudioPipelineShellView.hpp"

#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/Text.hpp"
#include "testing/TestData.hpp"
#include "testing/Waiting.hpp"
#include "testing/ui/UiTestSupport.hpp"

#include <QAbstractItemView>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <algorithm>

#include <gmock/gmock.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <map>
#include <set>

namespace orra::apptest {
namespace draft_roads_tests {

namespace fs = std::filesystem;

namespace {

// One editor of one screen: the table's row, typed so that its button stores
// the draft, or (`held`) so that it may not.
struct Editor {
    OrraStudioScreen screen;
    std::string name;
    bool held = false;
};

std::string rowName(const Editor& editor) {
    return std::string(rawValue(editor.screen)) + " / " + editor.name + (editor.held ? " (held)" : "");
}

// The form of the editor of that name on the window's screen (the first when several rows have it).
QWidget* editorNamed(QWidget& window, const std::string& name) {
    for (auto* form : window.findChildren<QWidget*>())
        if (form->property(kDraftEditorProperty).toString().toStdString() == name) return form;
    return nullptr;
}

// The line beside the editor's button, for a card that has one.
SaveConfirmation* lineOf(QWidget& window, QWidget* form) {
    // The line has no meta-object of its own: found by its C++ type.
    for (auto* label : window.findChildren<QLabel*>())
        if (auto* line = dynamic_cast<SaveConfirmation*>(label); line && line->form() == form) return line;
    return nullptr;
}

bool isDraftName(QWidget* field) { return field->property(kDraftNameProperty).toBool(); }

// The field the row types into: for a draft the button stores, the name the
// button needs when the card has one, else the first text area, else the
// first line; for a held draft, the first of those that is no such name.
QWidget* fieldToType(QWidget* form, bool held) {
    QList<QWidget*> fields;
    if (qobject_cast<QPlainTextEdit*>(form) || qobject_cast<QLineEdit*>(form)) fields << form;
    for (auto* area : form->findChildren<QPlainTextEdit*>()) fields << area;
    for (auto* line : form->findChildren<QLineEdit*>()) fields << line;
    if (!held)
        for (QWidget* field : fields)
            if (isDraftName(field)) return field;
    for (QWidget* field : fields)
        if (!isDraftName(field)) return field;
    return nullptr;
}

QString textOf(QWidget* field) {
    if (auto* area = qobject_cast<QPlainTextEdit*>(field)) return area->toPlainText();
    if (auto* line = qobject_cast<QLineEdit*>(field)) return line->text();
    return {};
}

// Every text the screen shows: fields, labels and the cells of its lists.
QString shownTexts(QWidget* root) {
    QStringList texts;
    for (auto* field : root->findChildren<QWidget*>())
        if (field->isVisibleTo(root)) texts << textOf(field);
    for (auto* label : root->findChildren<QLabel*>())
        if (label->isVisibleTo(root)) texts << label->text();
    for (auto* view : root->findChildren<QAbstractItemView*>()) {
        const QAbstractItemModel* model = view->model();
        if (!model) continue;
        for (int row = 0; row < model->rowCount(); ++row)
            for (int column = 0; column < model->columnCount(); ++column)
                texts << model->data(model->index(row, column)).toString();
    }
    return texts.join(QChar('\n'));
}

class DraftWindowTest : public AppTest {
protected:
    DraftWindowTest() { OrraStudioPipelineShellView::setAnimationDuration(0); }
    ~DraftWindowTest() override {
        OrraStudioPipelineShellView::setAnimationDuration(180);
        windowSize = {1320, 860};
    }

    static inline QSize windowSize{1320, 860};

    static void settle(QWidget& window) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        uitest::settle(window, windowSize);
    }

    // A project with a record in every list a card edits: a code, a coded
    // answer, a theme, a member check, a joint display and one record of
    // each mixed-methods step list. Made once; each row works on a copy.
    fs::path study() {
        const fs::path made = root() / "Study.vorra";
        if (fs::exists(made)) return made;
        const auto csv = root() / "answers.csv";
        std::ofstream(csv, std::ios::binary)
            << "id,team,score,comment\n1,A,3,Loved the friendly staff\n2,B,5,Parking was hard\n3,A,4,Too busy\n";
        OrraStudioState state{OrraStudioState::Services{settings(), dialogs, fixedNow,
                                                        [] { return std::optional<std::string>(); }}};
        state.openProject(makePackage("Study"));
        state.importData(csv);
        EXPECT_FALSE(state.importError().has_value());
        const auto roles = {std::pair{"team", OrraVariableStrand::demographic},
                            std::pair{"score", OrraVariableStrand::quantOutcome},
                            std::pair{"comment", OrraVariableStrand::qualText}};
        for (const auto& [name, role] : roles) state.setStrand(role, variableID(state, name));
        state.addCode("Staff", "People who help");
        state.toggleCode(state.qualWorkspaceStorage().codes[0].id, {0, "comment"});
        state.addTheme("Support", "Help at hand.");
        state.addMemberCheck("Staff matter");
        state.buildJointDisplay("Score by team", "team", "score", {state.qualWorkspaceStorage().themes[0].id});
        state.addConvergenceNote("Workload explains stress");
        state.addQuantResultToExplain("Group gap", "score");
        state.addQuantToQualLink("Gap on score");
        state.addQualToQuantMeasure("support_index");
        state.addMergeCompareRow();
        state.addContextualLensReview();
        state.addMetaInference("Support narrows the gap");
        state.saveProject();
        EXPECT_TRUE(orra::testing::waitUntil([&] {
            QCoreApplication::processEvents();
            return state.statusMessage() == "Saved.";
        }));
        state.flushAreaWrites();
        return made;
    }

    // A copy of the study for one row (without the lock record of the window that made it).
    fs::path copyOfStudy(const std::string& name) {
        const fs::path source = study();
        const fs::path copy = root() / (name + ".vorra");
        fs::copy(source, copy, fs::copy_options::recursive);
        fs::remove(copy / ".orra-lock");
        return copy;
    }

    // The window open on the package, at the screen.
    std::unique_ptr<OrraStudioApp> openAt(const fs::path& package, OrraStudioScreen screen) {
        auto app = launchAccepted();
        app->window().show();
        app->window().activateWindow();
        OrraStudioState& state = app->legacyState();
        state.openProject(package);
        state.goToPipelineStep(OrraPipelineStepID::overview);
        state.setSelection(screen);
        settle(app->window());
        return app;
    }

    // Every editor the shell's screens list, with the screen that shows it.
    std::vector<Editor> editors() {
        std::vector<Editor> found;
        const auto app = openAt(copyOfStudy("Walk"), OrraStudioScreen::overview);
        OrraStudioState& state = app->legacyState();
        for (OrraStudioScreen screen : vantrel::allCases<OrraStudioScreen>()) {
            if (screen == OrraStudioScreen::start) continue;
            state.setSelection(screen);
            settle(app->window());
            std::set<std::string> names;
            const auto collect = [&] {
                for (const DraftEditors::Listed& listed : state.drafts().listed()) {
                    if (!names.insert(listed.name).second) continue;
                    EXPECT_NE(editorNamed(app->window(), listed.name), nullptr) << "listed, not shown: " << listed.name;
                    EXPECT_TRUE(listed.stores || listed.holds) << listed.name;
                    if (listed.stores) found.push_back({screen, listed.name, false});
                    if (listed.holds) found.push_back({screen, listed.name, true});
                }
            };
            collect();
            // The trustworthiness screen builds a section's cards as it shows it.
            auto* shell = app->window().findChild<OrraStudioPipelineShellView*>();
            if (auto* trust = dynamic_cast<OrraQualTrustworthinessView*>(shell->contentView())) {
                for (auto section : vantrel::allCases<OrraQualTrustworthinessSection>()) {
                    trust->showSection(section);
                    settle(app->window());
                    collect();
                }
            }
        }
        return found;
    }

    // The editor's card on show (a section of the trustworthiness screen
    // shows only its own cards), scrolled into view; its form.
    static QWidget* reveal(OrraStudioApp& app, const std::string& name) {
        QWidget& window = app.window();
        QWidget* editor = editorNamed(window, name);
        auto* shell = window.findChild<OrraStudioPipelineShellView*>();
        if (auto* trust = shell ? dynamic_cast<OrraQualTrustworthinessView*>(shell->contentView()) : nullptr) {
            for (auto section : vantrel::allCases<OrraQualTrustworthinessSection>()) {
                if (editor && editor->isVisibleTo(&window)) break;
                trust->showSection(section);
                settle(window);
                editor = editorNamed(window, name);
            }
        }
        if (!editor) return nullptr;
        QWidget* field = fieldToType(editor, false);
        for (QWidget* up = field; up; up = up->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(up)) area->ensureWidgetVisible(field);
        settle(window);
        return editor;
    }

    QAbstractButton* headerButton(QWidget& window, const QString& text) {
        auto* header = window.findChild<QWidget*>(QStringLiteral("pipelineHeader"));
        if (!header) return nullptr;
        for (auto* button : header->findChildren<QAbstractButton*>())
            if (button->text() == text && button->isVisibleTo(&window)) return button;
        return nullptr;
    }

    // What the window's Save says: "Saved.", or for a row whose card holds
    // what it cannot store, the sentence that names the card.
    std::string saved = "Saved.";

    void waitForSaved(OrraStudioState& state) const {
        EXPECT_TRUE(orra::testing::waitUntil([&] {
            QCoreApplication::processEvents();
            return state.statusMessage() == saved;
        })) << state.statusMessage().value_or("");
    }

    static void trigger(OrraStudioApp& app, const char* menu, const QString& item) {
        QAction* action = app.window().menus().action(menu, item);
        ASSERT_NE(action, nullptr) << item.toStdString();
        action->trigger();
        settle(app.window());
    }

    static void waitForProject(OrraStudioState& state, const fs::path& package) {
        EXPECT_TRUE(orra::testing::waitUntil([&] {
            QCoreApplication::processEvents();
            return !state.isImporting() && state.projectURL() == package;
        })) << state.statusMessage().value_or("");
    }

};

class DraftRoadsTest : public DraftWindowTest, public ::testing::WithParamInterface<std::string> {
public:
    // The roads out, by name: each leaves the card's screen or the window as the researcher would.
    using Road = std::function<void(DraftRoadsTest&, OrraStudioApp&, const std::string& row)>;
    static const std::map<std::string, Road>& roads() {
        static const std::map<std::string, Road> all = {
            {"TopBarSave",
             [](DraftRoadsTest& test, OrraStudioApp& app, const std::string&) {
                 QAbstractButton* save = test.headerButton(app.window(), QStringLiteral("Save"));
                 ASSERT_NE(save, nullptr);
                 QTest::mouseClick(save, Qt::LeftButton, {}, save->rect().center());
                 test.waitForSaved(app.legacyState());
             }},
            {"CtrlS",
             [](DraftRoadsTest& test, OrraStudioApp& app, const std::string&) {
                 QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
                 test.waitForSaved(app.legacyState());
             }},
            {"FileSaveProject",
             [](DraftRoadsTest& test, OrraStudioApp& app, const std::string&) {
                 trigger(app, "File", QStringLiteral("Save Project"));
                 test.waitForSaved(app.legacyState());
             }},
            {"AnotherStep",
             [](DraftRoadsTest&, OrraStudioApp& app, const std::string&) {
                 for (auto* widget : app.window().findChildren<QWidget*>()) {
                     auto* row = dynamic_cast<OrraPipelineSidebarRow*>(widget);
                     if (row && row->text() == QStringLiteral("Overview") && row->isVisibleTo(&app.window())) {
                         QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
                         settle(app.window());
                         EXPECT_EQ(app.legacyState().selection(), OrraStudioScreen::overview);
                         return;
                     }
                 }
                 FAIL() << "no sidebar row Overview";
             }},
            {"AnotherScreen",
             [](DraftRoadsTest& test, OrraStudioApp& app, const std::string&) {
                 QAbstractButton* report = test.headerButton(app.window(), QStringLiteral("Report"));
                 ASSERT_NE(report, nullptr);
                 QTest::mouseClick(report, Qt::LeftButton, {}, report->rect().center());
                 settle(app.window());
                 EXPECT_EQ(app.legacyState().selection(), OrraStudioScreen::report);
             }},
            {"StartPage",
             [](DraftRoadsTest&, OrraStudioApp& app, const std::string&) {
                 app.legacyState().goToPipelineStep(OrraPipelineStepID::start);
                 settle(app.window());
             }},
            {"FieldStudio",
             [](DraftRoadsTest&, OrraStudioApp& app, const std::string&) {
                 app.legacyState().setFieldStudioActive(true);
                 settle(app.window());
             }},
            {"OpenAnotherProject",
             [](DraftRoadsTest& test, OrraStudioApp& app, const std::string& row) {
                 const fs::path other = test.makePackage("Other " + row);
                 test.dialogs->openAnswers.push_back(other);
                 trigger(app, "File", QStringLiteral("Open Project…"));
                 waitForProject(app.legacyState(), other);
             }},
            {"NewProject",
             [](DraftRoadsTest& test, OrraStudioApp& app, const std::string& row) {
                 const fs::path made = test.root() / ("New " + row + ".vorra");
                 test.dialogs->saveAnswers.push_back(made);
                 trigger(app, "File", QStringLiteral("New Project…"));
                 waitForProject(app.legacyState(), made);
             }},
            {"NarrixImport",
             [](DraftRoadsTest& test, OrraStudioApp& app, const std::string& row) {
                 const fs::path made = test.root() / ("Narrix " + row + ".vorra");
                 test.dialogs->openAnswers.push_back(orra::testing::modelTestData() / "handoff" /
                                                     "Study.vqual-handoff");
                 test.dialogs->saveAnswers.push_back(made);
                 trigger(app, "File", QStringLiteral("Import from Narrix…"));
                 waitForProject(app.legacyState(), made);
             }},
            {"CtrlQ",
             [](DraftRoadsTest& test, OrraStudioApp&, const std::string&) {
                 QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q, Qt::ControlModifier);
                 EXPECT_EQ(test.quits, 1);
             }},
            {"WindowClosed",
             [](DraftRoadsTest&, OrraStudioApp& app, const std::string&) {
                 EXPECT_TRUE(app.window().close());
             }},
            {"SIGTERM",
             [](DraftRoadsTest&, OrraStudioApp& app, const std::string&) {
                 // As in the running program, where the signal's quit closes the window.
                 OrraQuitSignals quitOnSignal([&app] { app.window().close(); });
                 ::raise(SIGTERM);
                 EXPECT_TRUE(orra::testing::waitUntil([&] {
                     QCoreApplication::processEvents();
                     return !app.window().isVisible();
                 }));
             }},
        };
        return all;
    }

protected:
    // Where a card's stored text shows afterwards: in the card itself, but a
    // quote excerpt becomes a quote of the bank.
    static OrraStudioScreen shownOn(const Editor& editor) {
        return editor.name == "Quote excerpt" ? OrraStudioScreen::qualQuotes : editor.screen;
    }
};

TEST_P(DraftRoadsTest, WhatACardHoldsIsStoredByTheRoad) {
    const std::string roadName = GetParam();
    const Road& road = roads().at(roadName);
    const std::vector<Editor> rows = editors();
    // Every card with a button of its own is listed (the eleven with a Save, the
    // add cards), and the cards that hold what no button may store.
    ASSERT_GE(rows.size(), 11u);
    ASSERT_TRUE(std::ranges::any_of(rows, [](const Editor& row) { return row.held; }));
    int n = 0;
    for (const Editor& row : rows) {
        SCOPED_TRACE(rowName(row));
        const std::string id = std::to_string(++n);
        const fs::path package = copyOfStudy("Row " + id);
        const QString typed = QStringLiteral(" Typed-%1-%2").arg(qs(roadName)).arg(n);
        alerts->choiceRequests.clear();
        alerts->requests.clear();
        quits = 0;
        const std::string_view cardName = row.name;
        saved = row.held ? "Saved all but the unsaved changes in " + vantrel::text::joinedList({&cardName, 1}) +
                               ", which cannot be stored yet: they stay on its card."
                         : "Saved.";
        std::optional<fs::path> other;
        {
            auto app = openAt(package, row.screen);
            QWidget* editor = reveal(*app, row.name);
            ASSERT_NE(editor, nullptr);
            QWidget* field = fieldToType(editor, row.held);
            ASSERT_NE(field, nullptr);
            field->setFocus(Qt::OtherFocusReason);
            ASSERT_TRUE(orra::testing::waitUntil([&] {
                QCoreApplication::processEvents();
                return field->hasFocus();
            }));
            QTest::keyClick(field, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClicks(field, typed);
            settle(app->window());
            // The card says it holds what is not stored yet (a one-field add card by the name in its field).
            if (SaveConfirmation* line = lineOf(app->window(), editor)) {
                EXPECT_TRUE(line->isVisibleTo(&app->window()));
                EXPECT_EQ(line->text(), SaveConfirmation::unsavedText());
            } else {
                EXPECT_FALSE(row.held) << "a card that holds a draft shows it has one";
            }
            EXPECT_THAT(app->legacyState().drafts().namesWithDrafts(), ::testing::Contains(row.name));

            road(*this, *app, id);
            EXPECT_TRUE(alerts->choiceRequests.empty()) << "asked: " << alerts->choiceRequests.front().message;
            EXPECT_TRUE(alerts->requests.empty()) << "asked: " << alerts->requests.front().message;
            other = app->legacyState().projectURL();
            // The project opened in its place holds none of the drafts of the one left.
            if (other && *other != package) {
                EXPECT_TRUE(app->legacyState().drafts().held().empty());
            }
        }
        // A project opened in its place gets none of the drafts of the one left.
        if (other && *other != package) {
            for (const auto& entry : fs::recursive_directory_iterator(*other)) {
                if (!entry.is_regular_file()) continue;
                EXPECT_FALSE(qs(vantrel::Files::readAll(entry.path())).contains(typed.trimmed())) << entry.path();
            }
        }
        // A fresh window on the project shows what was typed.
        const auto again = openAt(package, shownOn(row));
        auto* shell = again->window().findChild<OrraStudioPipelineShellView*>();
        ASSERT_NE(shell, nullptr);
        if (row.screen == shownOn(row)) {
            QWidget* editor = reveal(*again, row.name);
            ASSERT_NE(editor, nullptr);
            if (row.held) {
                // Still a draft on its card, and no record made of it.
                EXPECT_THAT(again->legacyState().drafts().namesWithDrafts(), ::testing::ElementsAre(row.name));
                SaveConfirmation* line = lineOf(again->window(), editor);
                ASSERT_NE(line, nullptr);
                EXPECT_TRUE(line->isVisibleTo(&again->window()));
                EXPECT_EQ(line->text(), SaveConfirmation::unsavedText());
                EXPECT_TRUE(textOf(fieldToType(editor, true)).contains(typed.trimmed()));
                const OrraStudioState& state = again->legacyState();
                EXPECT_EQ(state.qualWorkspaceStorage().codes.size(), 1u);
                EXPECT_EQ(state.qualWorkspaceStorage().themes.size(), 1u);
                EXPECT_EQ(state.integrationWorkspaceStorage().jointDisplays.size(), 1u);
            } else {
                EXPECT_TRUE(again->legacyState().drafts().namesWithDrafts().empty());
            }
        }
        const QString shown = shownTexts(shell->contentView());
        EXPECT_TRUE(shown.contains(typed.trimmed())) << shown.toStdString();
    }
}

// At 1366 × 768 a meta-inference's card ends under the bottom bar: its Save,
// once it has the keyboard focus (by Tab from the claim, or handed to it as a
// screen reader does), comes whole into the page's view above the bar, and
// the claim typed is stored from there.
TEST_F(DraftWindowTest, ACardsSaveComesIntoViewWhenFocusedOnALaptop) {
    windowSize = {1366, 768};
    const auto app = openAt(copyOfStudy("Laptop"), OrraStudioScreen::metaInferences);
    QWidget& window = app->window();
    QWidget* row = editorNamed(window, "Step record");
    ASSERT_NE(row, nullptr);
    const auto fields = row->findChildren<QPlainTextEdit*>();
    ASSERT_EQ(fields.size(), 2) << "the claim and its evidence";
    QPlainTextEdit* claim = fields[0];
    ASSERT_EQ(claim->accessibleName(), QStringLiteral("Integrated claim"));
    QAbstractButton* save = nullptr;
    for (auto* button : row->findChildren<QAbstractButton*>())
        if (button->text() == QStringLiteral("Save")) save = button;
    ASSERT_NE(save, nullptr);
    auto* shell = window.findChild<OrraStudioPipelineShellView*>();
    ASSERT_NE(shell, nullptr);
    const QRect bar(shell->footer()->mapTo(&window, QPoint(0, 0)), shell->footer()->size());
    QScrollArea* page = nullptr;
    for (QWidget* up = save->parentWidget(); up && !page; up = up->parentWidget()) page = qobject_cast<QScrollArea*>(up);
    ASSERT_NE(page, nullptr);
    const auto inView = [&] {
        const QRect button(save->mapTo(&window, QPoint(0, 0)), save->size());
        const QRect viewport(page->viewport()->mapTo(&window, QPoint(0, 0)), page->viewport()->size());
        return viewport.contains(button) && button.bottom() < bar.top();
    };
    ASSERT_FALSE(inView()) << "the card fits: nothing to bring into view";

    QTest::mouseClick(claim->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    ASSERT_TRUE(orra::testing::waitUntil([&] {
        QCoreApplication::processEvents();
        return claim->hasFocus();
    }));
    QTest::keyClicks(claim, QStringLiteral("Support narrows the gap for both teams."));
    QTest::keyClick(claim, Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    settle(window);
    ASSERT_EQ(QApplication::focusWidget(), save);
    EXPECT_TRUE(inView()) << "the Save lies under the bottom bar or past the page's edge";
    // A click at the button's middle lands on it.
    EXPECT_EQ(window.childAt(save->mapTo(&window, save->rect().center())), save);
    QTest::keyClick(save, Qt::Key_Space);
    settle(window);
    const auto& inferences = app->legacyState().integrationWorkspaceStorage().metaInferences;
    ASSERT_EQ(inferences.size(), 1u);
    EXPECT_EQ(inferences[0].inference, "Support narrows the gap for both teams.");

    // The page back at its top, the focus handed to the Save as a screen reader hands it.
    claim->setFocus(Qt::OtherFocusReason);
    page->verticalScrollBar()->setValue(0);
    settle(window);
    ASSERT_FALSE(inView());
    save->setFocus(Qt::OtherFocusReason);
    settle(window);
    EXPECT_TRUE(inView());
}

std::vector<std::string> roadNames() {
    std::vector<std::string> names;
    for (const auto& [name, road] : DraftRoadsTest::roads()) names.push_back(name);
    return names;
}

INSTANTIATE_TEST_SUITE_P(Roads, DraftRoadsTest, ::testing::ValuesIn(roadNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace
} // namespace draft_roads_tests
} // namespace orra::apptest
