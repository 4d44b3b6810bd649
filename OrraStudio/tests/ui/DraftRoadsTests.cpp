// Whatever the researcher types into a card that keeps a draft until its own
// button is the researcher's text for the record it was typed on, and goes
// nowhere else. Every road out stores it for that record, as the card's own
// button would: the window's Save (its top bar, Ctrl+S, File ▸ Save Project),
// Save a Copy, another step or screen, the start page, the field studio,
// another project opened, made or imported from Narrix, Ctrl+Q, the window
// closed and SIGTERM, and a change of what the screen shows (another answer,
// field or display) before the window's Save. None of them asks but a data
// replace (File ▸ Import Data… with the rows in another order, then the
// window's Save), whose question names the excerpt typed on an answer the new
// data moves and lets it go on Replace: no draft is filed under another
// participant, and every other draft goes to its own record. What no
// button may store (an add card's text under a blank name or a name another
// record has, a row renamed to another's name, the joint display builder) is
// held with the project: a fresh window shows it again on its card, still
// "Unsaved changes", no record made of it, and the window's Save names it in
// place of "Saved.". An excerpt or name typed and erased again is no draft:
// nothing is stored of it and nothing said.
//
// The table's rows are the editors the screens list with the state
// (OrraStudioState::drafts()), found by building every screen of the shell on a
// project with a record in every list: an editor added later joins it, with a
// row for what its button stores and one for what it may hold. The selection
// changes are the controls the screens mark as changing what their cards
// edit. Each road is a test of its own, and each of its edits (typed, typed
// then erased, a name another record has) one project: the rows of a screen
// are typed together, the road taken, and one fresh window on the project
// then checks every row.
//
// What the researcher did not do goes nowhere either: a wheel turn passing
// over the pickers, sliders and text areas of every screen (found by walking
// each screen's widgets) changes no value, says no "Unsaved changes", and
// scrolls the page; the roads then store nothing. With the keyboard on the
// control, or by a click, the wheel and the pick still edit, and the road
// stores the edit.

#include "AppWindowTestSupport.hpp"

#include "OrraStudio/app/OrraStudioMenus.hpp"
#include "OrraStudio/app/common/CardDraft.hpp"
#include "OrraStudio/app/common/SaveConfirmation.hpp"
#include "OrraStudio/app/desktop/OrraQuitSignals.hpp"
#include "OrraStudio/app/integration/OrraPipelineStepScreens.hpp"
#include "OrraStudio/app/qual/OrraQualCodingView.hpp"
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
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOptionSlider>
#include <QTest>

#include <algorithm>
#include <array>

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>

namespace orra::apptest {
namespace draft_roads_tests {

namespace fs = std::filesystem;

namespace {

// One editor of one screen: the table's row, typed so that its button stores
// the draft, or (`held`) so that it may not. `names`: the editor has a name
// field its button refuses when another record has the name.
struct Editor {
    OrraStudioScreen screen;
    std::string name;
    bool held = false;
    bool names = false;
    bool onAnswers = false; // its drafts are typed on answers: a replace that moves them lets them go
};

std::string rowName(const Editor& editor) {
    return std::string(rawValue(editor.screen)) + " / " + editor.name + (editor.held ? " (held)" : "");
}

// What the row does in its field.
enum class Edit {
    typed,     // text added
    erased,    // text added, then erased again
    takenName, // the name field given a name another record of its kind has
};

const char* nameOf(Edit edit) {
    switch (edit) {
    case Edit::typed: return "typed";
    case Edit::erased: return "typed then erased";
    case Edit::takenName: return "a name another has";
    }
    return "?";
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

QList<QWidget*> fieldsOf(QWidget* form) {
    QList<QWidget*> fields;
    if (qobject_cast<QPlainTextEdit*>(form) || qobject_cast<QLineEdit*>(form)) fields << form;
    for (auto* area : form->findChildren<QPlainTextEdit*>()) fields << area;
    for (auto* line : form->findChildren<QLineEdit*>()) fields << line;
    return fields;
}

// The field the row types into: for a draft the button stores, the name the
// button needs when the card has one, else the first text area, else the
// first line; for a held draft, the first of those that is no such name.
QWidget* fieldToType(QWidget* form, bool held) {
    const QList<QWidget*> fields = fieldsOf(form);
    if (!held)
        for (QWidget* field : fields)
            if (isDraftName(field)) return field;
    for (QWidget* field : fields)
        if (!isDraftName(field)) return field;
    return nullptr;
}

// The field whose name the button refuses when another record has it.
QLineEdit* namesField(QWidget* form) {
    for (QWidget* field : fieldsOf(form))
        if (auto* line = qobject_cast<QLineEdit*>(field); line && !line->property(kDraftNamesProperty).isNull())
            return line;
    return nullptr;
}

// A name another record of the field's kind has: the name field of another record's card on the screen.
QString takenNameFor(QWidget& window, QWidget* form, QLineEdit* field) {
    const QVariant kind = field->property(kDraftNamesProperty);
    for (auto* other : window.findChildren<QWidget*>()) {
        if (other == form || other->property(kDraftEditorProperty).isNull() ||
            other->property(kDraftRecordProperty).toString().isEmpty())
            continue;
        if (QLineEdit* name = namesField(other); name && name->property(kDraftNamesProperty) == kind)
            return name->text();
    }
    return {};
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

// Every file under the folder, as text.
QString filesUnder(const fs::path& folder) {
    QString all;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) all += qs(vantrel::Files::readAll(entry.path())) + QChar('\n');
    return all;
}

// The package's records: every object of its JSON files that has an id, by that id.
void collectRecords(const nlohmann::json& json, std::multimap<std::string, nlohmann::json>& into) {
    if (json.is_object()) {
        if (const auto id = json.find("id"); id != json.end() && id->is_string()) into.emplace(id->get<std::string>(), json);
        for (const auto& [key, value] : json.items()) collectRecords(value, into);
    } else if (json.is_array()) {
        for (const auto& value : json) collectRecords(value, into);
    }
}
std::multimap<std::string, nlohmann::json> recordsOf(const fs::path& package) {
    std::multimap<std::string, nlohmann::json> records;
    for (const auto& entry : fs::recursive_directory_iterator(package))
        if (entry.is_regular_file() && entry.path().extension() == ".json")
            collectRecords(nlohmann::json::parse(vantrel::Files::readAll(entry.path()), nullptr, false), records);
    return records;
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

    // A project with two records in every list a card edits (two codes, one
    // coded answer, two themes, two joint displays), a member check, one
    // record of each mixed-methods step list, and two open-answer fields.
    // Made once; each project of a test is a copy.
    fs::path study() {
        const fs::path made = root() / "Study.vorra";
        if (fs::exists(made)) return made;
        const auto csv = root() / "answers.csv";
        std::ofstream(csv, std::ios::binary)
            << "id,team,score,comment,visit\n1,A,3,Loved the friendly staff,Came for the garden\n"
               "2,B,5,Parking was hard,Stayed two nights\n3,A,4,Too busy,Met the nurse\n";
        OrraStudioState state{OrraStudioState::Services{settings(), dialogs, fixedNow,
                                                        [] { return std::optional<std::string>(); }}};
        state.openProject(makePackage("Study"));
        state.importData(csv);
        EXPECT_FALSE(state.importError().has_value());
        const auto roles = {std::pair{"team", OrraVariableStrand::demographic},
                            std::pair{"score", OrraVariableStrand::quantOutcome},
                            std::pair{"comment", OrraVariableStrand::qualText},
                            std::pair{"visit", OrraVariableStrand::qualText}};
        for (const auto& [name, role] : roles) state.setStrand(role, variableID(state, name));
        state.setSelectedQualVariableName("comment");
        state.addCode("Staff", "People who help");
        state.addCode("Parking", "Getting there");
        state.toggleCode(state.qualWorkspaceStorage().codes[0].id, {0, "comment"});
        state.addTheme("Support", "Help at hand.");
        state.addTheme("Access", "Getting in.");
        state.addMemberCheck("Staff matter");
        const auto& themes = state.qualWorkspaceStorage().themes;
        state.buildJointDisplay("Score by team", "team", "score", {themes[0].id});
        state.buildJointDisplay("Access by team", "team", "score", {themes[1].id});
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

    // A copy of the study (without the lock record of the window that made it).
    fs::path copyOfStudy(const std::string& name) {
        const fs::path source = study();
        const fs::path copy = root() / (name + ".vorra");
        fs::copy(source, copy, fs::copy_options::recursive);
        fs::remove(copy / ".orra-lock");
        return copy;
    }

    // The window's screen, from wherever it is.
    static void show(OrraStudioApp& app, OrraStudioScreen screen) {
        OrraStudioState& state = app.legacyState();
        state.setFieldStudioActive(false);
        state.goToPipelineStep(OrraPipelineStepID::overview);
        state.setSelection(screen);
        settle(app.window());
    }

    // The window open on the package, at the screen.
    std::unique_ptr<OrraStudioApp> openAt(const fs::path& package, OrraStudioScreen screen) {
        auto app = launchAccepted();
        app->window().show();
        app->window().activateWindow();
        app->legacyState().openProject(package);
        show(*app, screen);
        return app;
    }

    // Every editor the shell's screens list, with the screen that shows it.
    // The screens are built and laid out in a window never shown: what they
    // list and hold is the same, and nothing is painted (the rows are typed
    // and checked in shown windows).
    std::vector<Editor> editors() {
        std::vector<Editor> found;
        const auto app = launchAccepted();
        OrraStudioState& state = app->legacyState();
        const auto build = [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            app->window().resize(windowSize);
            QCoreApplication::processEvents();
        };
        state.openProject(copyOfStudy("Walk"));
        state.setFieldStudioActive(false);
        state.goToPipelineStep(OrraPipelineStepID::overview);
        for (OrraStudioScreen screen : vantrel::allCases<OrraStudioScreen>()) {
            if (screen == OrraStudioScreen::start) continue;
            state.setSelection(screen);
            build();
            std::set<std::string> names;
            const auto collect = [&] {
                for (const DraftEditors::Listed& listed : state.drafts().listed()) {
                    if (!names.insert(listed.name).second) continue;
                    QWidget* form = editorNamed(app->window(), listed.name);
                    EXPECT_NE(form, nullptr) << "listed, not shown: " << listed.name;
                    EXPECT_TRUE(listed.stores || listed.holds) << listed.name;
                    const bool named = form && namesField(form);
                    if (listed.stores) found.push_back({screen, listed.name, false, named, listed.onAnswers});
                    // Held by what its fields hold: a text under a blank name, or a card no button stores.
                    // (A card that holds only a name another has is held by the takenName edit.)
                    const bool blankName = form && std::ranges::any_of(fieldsOf(form), isDraftName);
                    if (listed.holds && (blankName || !listed.stores)) found.push_back({screen, listed.name, true, named, listed.onAnswers});
                }
            };
            collect();
            // The trustworthiness screen builds a section's cards as it shows it.
            auto* shell = app->window().findChild<OrraStudioPipelineShellView*>();
            if (auto* trust = dynamic_cast<OrraQualTrustworthinessView*>(shell->contentView())) {
                for (auto section : vantrel::allCases<OrraQualTrustworthinessSection>()) {
                    trust->showSection(section);
                    build();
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

    // What the window's Save is to say after the road.
    std::string saved = "Saved.";

    void waitForSaved(OrraStudioState& state) const {
        EXPECT_TRUE(orra::testing::waitUntil([&] {
            QCoreApplication::processEvents();
            return state.statusMessage() == saved;
        })) << state.statusMessage().value_or("") << "\nexpected: " << saved;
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

// The road's place in the window's life: afterwards the window shows the
// same project, another project, or is gone.
enum class After { sameProject, anotherProject, gone };

class DraftRoadsTest : public DraftWindowTest, public ::testing::WithParamInterface<std::string> {
public:
    // The road from the window and, for a change of selection, the control the screen marks.
    using Go = std::function<void(DraftRoadsTest&, OrraStudioApp&, const std::string& batch, QWidget* selection)>;
    struct Road {
        Go go;
        After after = After::sameProject;
        bool saves = false;     // says the window's Save sentence
        bool selection = false; // runs once per control that changes what the screen's cards edit
        bool replaces = false;  // replaces the project's data, asked about (moving the answers under the excerpt)
    };
    // The roads out, by name: each leaves the card's screen or the window as the researcher would.
    static const std::map<std::string, Road>& roads() {
        static const std::map<std::string, Road> all = {
            {"TopBarSave",
             {[](DraftRoadsTest& test, OrraStudioApp& app, const std::string&, QWidget*) {
                  QAbstractButton* save = test.headerButton(app.window(), QStringLiteral("Save"));
                  ASSERT_NE(save, nullptr);
                  QTest::mouseClick(save, Qt::LeftButton, {}, save->rect().center());
                  test.waitForSaved(app.legacyState());
              },
              After::sameProject, true}},
            {"CtrlS",
             {[](DraftRoadsTest& test, OrraStudioApp& app, const std::string&, QWidget*) {
                  QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
                  test.waitForSaved(app.legacyState());
              },
              After::sameProject, true}},
            {"FileSaveProject",
             {[](DraftRoadsTest& test, OrraStudioApp& app, const std::string&, QWidget*) {
                  trigger(app, "File", QStringLiteral("Save Project"));
                  test.waitForSaved(app.legacyState());
              },
              After::sameProject, true}},
            // The copy holds what the window's Save would write.
            {"SaveACopy",
             {[](DraftRoadsTest& test, OrraStudioApp& app, const std::string& batch, QWidget*) {
                  const fs::path copy = test.root() / ("Copy " + batch + ".vorra");
                  test.dialogs->saveAnswers.push_back(copy);
                  trigger(app, "File", QStringLiteral("Save a Copy…"));
                  EXPECT_TRUE(orra::testing::waitUntil([&] {
                      QCoreApplication::processEvents();
                      return app.legacyState().statusMessage() == "Saved a copy as " + copy.filename().string() + ".";
                  })) << app.legacyState().statusMessage().value_or("");
                  test.copies.push_back(copy);
              }}},
            // Another answer, field or display, then the window's Save.
            {"AnotherSelectionThenSave",
             {[](DraftRoadsTest& test, OrraStudioApp& app, const std::string&, QWidget* selection) {
                  if (auto* picker = qobject_cast<QComboBox*>(selection)) {
                      ASSERT_GE(picker->count(), 2);
                      const int other = picker->currentIndex() == 0 ? 1 : 0;
                      picker->setCurrentIndex(other);
                      emit picker->activated(other);
                  } else if (auto* list = qobject_cast<QAbstractItemView*>(selection)) {
                      ASSERT_GE(list->model()->rowCount(), 2);
                      const int other = list->currentIndex().row() == 0 ? 1 : 0;
                      const QRect place = list->visualRect(list->model()->index(other, 0));
                      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, place.center());
                  } else {
                      FAIL() << "a selection control of no known kind";
                  }
                  settle(app.window());
                  QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
                  test.waitForSaved(app.legacyState());
              },
              After::sameProject, true, true}},
            // The data replaced by File ▸ Import Data… with the first two rows
            // swapped, answered Replace, then the window's Save.
            {"ImportDataReplaced",
             {[](DraftRoadsTest& test, OrraStudioApp& app, const std::string& batch, QWidget*) {
                  OrraStudioState& state = app.legacyState();
                  test.dialogs->openAnswers.push_back(test.firstRowsSwapped(state, batch));
                  test.alerts->answers = {true};
                  trigger(app, "File", QStringLiteral("Import Data…"));
                  EXPECT_TRUE(orra::testing::waitUntil([&] {
                      QCoreApplication::processEvents();
                      return !state.isImporting();
                  }));
                  settle(app.window());
                  QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
                  test.waitForSaved(state);
              },
              After::sameProject, true, false, true}},
            {"AnotherStep",
             {[](DraftRoadsTest&, OrraStudioApp& app, const std::string&, QWidget*) {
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
              }}},
            {"AnotherScreen",
             {[](DraftRoadsTest& test, OrraStudioApp& app, const std::string&, QWidget*) {
                  QAbstractButton* report = test.headerButton(app.window(), QStringLiteral("Report"));
                  ASSERT_NE(report, nullptr);
                  QTest::mouseClick(report, Qt::LeftButton, {}, report->rect().center());
                  settle(app.window());
                  EXPECT_EQ(app.legacyState().selection(), OrraStudioScreen::report);
              }}},
            {"StartPage",
             {[](DraftRoadsTest&, OrraStudioApp& app, const std::string&, QWidget*) {
                  app.legacyState().goToPipelineStep(OrraPipelineStepID::start);
                  settle(app.window());
              }}},
            {"FieldStudio",
             {[](DraftRoadsTest&, OrraStudioApp& app, const std::string&, QWidget*) {
                  app.legacyState().setFieldStudioActive(true);
                  settle(app.window());
              }}},
            {"OpenAnotherProject",
             {[](DraftRoadsTest& test, OrraStudioApp& app, const std::string& batch, QWidget*) {
                  const fs::path other = test.makePackage("Other " + batch);
                  test.dialogs->openAnswers.push_back(other);
                  trigger(app, "File", QStringLiteral("Open Project…"));
                  waitForProject(app.legacyState(), other);
              },
              After::anotherProject}},
            {"NewProject",
             {[](DraftRoadsTest& test, OrraStudioApp& app, const std::string& batch, QWidget*) {
                  const fs::path made = test.root() / ("New " + batch + ".vorra");
                  test.dialogs->saveAnswers.push_back(made);
                  trigger(app, "File", QStringLiteral("New Project…"));
                  waitForProject(app.legacyState(), made);
              },
              After::anotherProject}},
            {"NarrixImport",
             {[](DraftRoadsTest& test, OrraStudioApp& app, const std::string& batch, QWidget*) {
                  const fs::path made = test.root() / ("Narrix " + batch + ".vorra");
                  test.dialogs->openAnswers.push_back(orra::testing::modelTestData() / "handoff" /
                                                      "Study.vqual-handoff");
                  test.dialogs->saveAnswers.push_back(made);
                  trigger(app, "File", QStringLiteral("Import from Narrix…"));
                  waitForProject(app.legacyState(), made);
              },
              After::anotherProject}},
            {"CtrlQ",
             {[](DraftRoadsTest& test, OrraStudioApp&, const std::string&, QWidget*) {
                  const int before = test.quits;
                  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q, Qt::ControlModifier);
                  EXPECT_EQ(test.quits, before + 1);
              },
              After::gone}},
            {"WindowClosed",
             {[](DraftRoadsTest&, OrraStudioApp& app, const std::string&, QWidget*) {
                  EXPECT_TRUE(app.window().close());
              },
              After::gone}},
            {"SIGTERM",
             {[](DraftRoadsTest&, OrraStudioApp& app, const std::string&, QWidget*) {
                  // As in the running program, where the signal's quit closes the window.
                  OrraQuitSignals quitOnSignal([&app] { app.window().close(); });
                  ::raise(SIGTERM);
                  EXPECT_TRUE(orra::testing::waitUntil([&] {
                      QCoreApplication::processEvents();
                      return !app.window().isVisible();
                  }));
              },
              After::gone}},
        };
        return all;
    }

protected:
    // The copies a Save a Copy made, the last one's first stores checked at once.
    std::vector<fs::path> copies;

    // The project's data as a CSV file, its first two rows swapped: each of
    // their answers now in the other's row.
    fs::path firstRowsSwapped(const OrraStudioState& state, const std::string& batch) const {
        const vantrel::ImportedDataset& data = state.dataset();
        const auto quoted = [](const std::vector<std::string>& cells) {
            std::string line;
            for (const std::string& cell : cells) {
                std::string escaped;
                for (const char c : cell) escaped += c == '"' ? std::string("\"\"") : std::string(1, c);
                line += (line.empty() ? "\"" : ",\"") + escaped + "\"";
            }
            return line + "\n";
        };
        std::vector<std::vector<std::string>> columns;
        for (const std::string& header : data.headers) columns.push_back(data.values(header));
        std::vector<std::vector<std::string>> rows(data.rows.size());
        for (std::size_t row = 0; row < rows.size(); ++row)
            for (const auto& column : columns) rows[row].push_back(column[row]);
        EXPECT_GE(rows.size(), 2u);
        if (rows.size() >= 2) std::swap(rows[0], rows[1]);
        std::string text = quoted(data.headers);
        for (const auto& cells : rows) text += quoted(cells);
        const fs::path file = root() / ("Swapped " + batch + ".csv");
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }

    // One row as typed: what went into which field of which record.
    struct Typed {
        Editor row;
        Edit edit;
        QString text;   // what was typed (the excerpt, the name), as the field holds it after
        QString marker; // the text added, unique to the row; the taken name for takenName
        QString record; // the record the draft is for (kDraftRecordProperty); empty: none
    };

    // The rows typed together: one screen's, none twice of one editor.
    static std::vector<std::vector<Editor>> batchesOf(const std::vector<Editor>& rows, Edit edit) {
        std::vector<std::vector<Editor>> batches;
        for (const Editor& row : rows) {
            if (edit == Edit::takenName && (!row.names || row.held)) continue;
            auto batch = std::ranges::find_if(batches, [&](const std::vector<Editor>& batch) {
                return batch.front().screen == row.screen &&
                       std::ranges::none_of(batch, [&](const Editor& other) { return other.name == row.name; });
            });
            if (batch == batches.end()) batches.push_back({row});
            else batch->push_back(row);
        }
        return batches;
    }

    // Types the row's edit into its editor on the window's screen.
    Typed type(OrraStudioApp& app, const Editor& row, Edit edit, const QString& marker) {
        Typed typed{row, edit, {}, marker, {}};
        QWidget* editor = reveal(app, row.name);
        if (!editor) {
            ADD_FAILURE() << "no editor " << rowName(row);
            return typed;
        }
        typed.record = editor->property(kDraftRecordProperty).toString();
        QWidget* field = edit == Edit::takenName ? namesField(editor) : fieldToType(editor, row.held);
        if (!field) {
            ADD_FAILURE() << "no field to type in " << rowName(row);
            return typed;
        }
        QString text = marker;
        if (row.name == "Quote excerpt") {
            // An excerpt of the answer shown: its last two words.
            const QStringList words =
                app.window().findChild<QLabel*>(QStringLiteral("fullText"))->text().split(QChar(' '));
            text = words.mid(words.size() - 2).join(QChar(' '));
            typed.marker = text;
        } else if (edit == Edit::takenName) {
            // Another record's name, in other letters and with spaces around.
            text = QStringLiteral(" ") + takenNameFor(app.window(), editor, qobject_cast<QLineEdit*>(field)).toUpper() +
                   QStringLiteral(" ");
            typed.marker = text.trimmed();
            EXPECT_FALSE(typed.marker.isEmpty()) << "no other name for " << rowName(row);
        }
        field->setFocus(Qt::OtherFocusReason);
        EXPECT_TRUE(orra::testing::waitUntil([&] {
            QCoreApplication::processEvents();
            return field->hasFocus();
        }));
        if (edit == Edit::takenName) QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        else QTest::keyClick(field, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(field, text);
        if (edit == Edit::erased)
            for (int i = 0; i < text.size(); ++i) QTest::keyClick(field, Qt::Key_Backspace);
        settle(app.window());
        typed.text = textOf(field);
        // The card says it holds what is not stored yet (a one-field add card by the name in its field);
        // a text erased again is no draft.
        const bool draft = edit != Edit::erased;
        if (SaveConfirmation* line = lineOf(app.window(), editor); line && draft) {
            EXPECT_TRUE(line->isVisibleTo(&app.window())) << rowName(row);
            EXPECT_EQ(line->text(), SaveConfirmation::unsavedText()) << rowName(row);
        } else if (!line) {
            EXPECT_FALSE(row.held || edit == Edit::takenName) << "a card that holds a draft shows it has one";
        }
        if (draft) EXPECT_THAT(app.legacyState().drafts().namesWithDrafts(), ::testing::Contains(row.name));
        else if (row.name == "Quote excerpt" || row.held)
            EXPECT_THAT(app.legacyState().drafts().namesWithDrafts(), ::testing::Not(::testing::Contains(row.name)));
        return typed;
    }

    // The window's Save sentence once the rows held so far are held.
    static std::string savedSentence(const std::set<std::string>& held) {
        if (held.empty()) return "Saved.";
        std::vector<std::string_view> names(held.begin(), held.end());
        return "Saved all but the unsaved changes in " + vantrel::text::joinedList(names) +
               ", which cannot be stored yet: they stay on " + (held.size() == 1 ? "its card." : "their cards.");
    }

    // Whether the row leaves its text held rather than stored.
    static bool holds(const Typed& typed) { return typed.edit == Edit::takenName || (typed.row.held && typed.edit == Edit::typed); }

    // Whether the screen shows the record's card (a card of its own: always).
    static bool shows(QWidget& window, const QString& record) {
        if (record.isEmpty()) return true;
        const auto forms = window.findChildren<QWidget*>();
        return std::ranges::any_of(forms, [&](QWidget* form) {
            return !form->property(kDraftEditorProperty).isNull() && form->property(kDraftRecordProperty) == record;
        });
    }

    // Every row of the project, in a fresh window.
    void checkAfterwards(const fs::path& package, const std::vector<Typed>& typed, std::size_t recordsBefore) {
        const QString onDisk = filesUnder(package);
        const QString everywhere = filesUnder(root());
        const auto records = recordsOf(package);
        const auto again = openAt(package, OrraStudioScreen::overview);
        OrraStudioState& state = again->legacyState();
        auto* shell = again->window().findChild<OrraStudioPipelineShellView*>();
        ASSERT_NE(shell, nullptr);

        // Each quote on the answer it was typed on; no two codes or themes of one name.
        const OrraQualWorkspace& qual = state.qualWorkspaceStorage();
        for (const OrraQualQuote& quote : qual.quotes)
            EXPECT_TRUE(qs(state.qualResponseText(quote.response)).contains(qs(quote.text)))
                << "\"" << quote.text << "\" filed under case " << quote.response.rowIndex + 1 << " of "
                << quote.response.variableName << ", which reads \"" << state.qualResponseText(quote.response) << "\"";
        std::set<std::string> codeNames, themeNames;
        for (const OrraQualCode& code : qual.codes)
            EXPECT_TRUE(codeNames.insert(vantrel::text::foldedKey(code.name)).second) << "two codes named " << code.name;
        for (const OrraQualTheme& theme : qual.themes)
            EXPECT_TRUE(themeNames.insert(vantrel::text::foldedKey(theme.name)).second) << "two themes named " << theme.name;

        for (const Typed& t : typed) {
            SCOPED_TRACE(rowName(t.row) + ", " + nameOf(t.edit));
            const std::string marker = t.marker.trimmed().toStdString();
            if (t.row.name == "Quote excerpt") {
                // A replace that moved its answer let it go, as its question said.
                const bool letGo = t.row.onAnswers && roads().at(GetParam()).replaces;
                const auto quoted = std::ranges::count(qual.quotes, marker, &OrraQualQuote::text);
                EXPECT_EQ(quoted, t.edit == Edit::erased || letGo ? 0 : 1) << "quotes of \"" << marker << "\"";
                continue;
            }
            if (t.edit == Edit::erased) {
                // Nothing of it anywhere, in the project or the settings.
                EXPECT_FALSE(everywhere.contains(qs(marker)));
                continue;
            }
            if (!holds(t)) {
                EXPECT_TRUE(onDisk.contains(qs(marker))) << "not stored";
                // In the record it was typed on.
                if (!t.record.isEmpty()) {
                    const auto [from, to] = records.equal_range(t.record.toStdString());
                    EXPECT_TRUE(std::any_of(from, to, [&](const auto& entry) {
                        return entry.second.dump().find(marker) != std::string::npos;
                    })) << "not in its record " << t.record.toStdString();
                }
            } else if (t.edit == Edit::typed) {
                EXPECT_FALSE(onDisk.contains(qs(marker))) << "a record made of what no button may store";
            }
        }
        if (typed.front().edit == Edit::erased) EXPECT_EQ(records.size(), recordsBefore) << "a record of nothing typed";

        // Each screen shows what was typed; a held draft on its card, still unsaved.
        std::set<OrraStudioScreen> screens;
        for (const Typed& t : typed) screens.insert(t.row.screen);
        for (const OrraStudioScreen screen : screens) {
            show(*again, screen);
            std::set<std::string> heldHere;
            for (const Typed& t : typed)
                if (t.row.screen == screen && holds(t)) heldHere.insert(t.row.name);
            for (const Typed& t : typed) {
                if (t.row.screen != screen || t.row.name == "Quote excerpt") continue;
                SCOPED_TRACE(rowName(t.row) + ", " + nameOf(t.edit));
                QWidget* editor = reveal(*again, t.row.name);
                ASSERT_NE(editor, nullptr);
                if (holds(t)) {
                    // The card the text was typed on (a row by its record) shows it, unsaved.
                    QWidget* card = editor;
                    for (auto* form : again->window().findChildren<QWidget*>())
                        if (form->property(kDraftEditorProperty).toString().toStdString() == t.row.name &&
                            form->property(kDraftRecordProperty).toString() == t.record)
                            card = form;
                    SaveConfirmation* line = lineOf(again->window(), card);
                    ASSERT_NE(line, nullptr);
                    EXPECT_TRUE(line->isVisibleTo(&again->window()));
                    EXPECT_EQ(line->text(), SaveConfirmation::unsavedText());
                    QWidget* field = t.edit == Edit::takenName ? namesField(card) : fieldToType(card, true);
                    ASSERT_NE(field, nullptr);
                    EXPECT_EQ(textOf(field).trimmed(), t.text.trimmed());
                } else if (t.edit == Edit::typed && shows(again->window(), t.record)) {
                    EXPECT_TRUE(shownTexts(shell->contentView()).contains(t.marker.trimmed()));
                }
            }
            std::vector<std::string> drafts = state.drafts().namesWithDrafts();
            std::ranges::sort(drafts);
            drafts.erase(std::unique(drafts.begin(), drafts.end()), drafts.end());
            EXPECT_THAT(drafts, ::testing::ElementsAreArray(heldHere)) << "drafts on " << rawValue(screen);
        }
    }
};

TEST_P(DraftRoadsTest, WhatACardHoldsGoesToItsOwnRecordByTheRoad) {
    const std::string roadName = GetParam();
    const Road& road = roads().at(roadName);
    const std::vector<Editor> rows = editors();
    // Every card with a button of its own is listed (the eleven with a Save, the
    // add cards), the cards that hold what no button may store, and the name
    // fields that refuse a name another record has.
    ASSERT_GE(rows.size(), 11u);
    ASSERT_TRUE(std::ranges::any_of(rows, [](const Editor& row) { return row.held; }));
    ASSERT_TRUE(std::ranges::any_of(rows, [](const Editor& row) { return row.names; }));
    ASSERT_TRUE(std::ranges::any_of(rows, [](const Editor& row) { return row.onAnswers; }));
    const std::size_t recordsBefore = recordsOf(study()).size();
    int n = 0;
    int checked = 0;
    for (const Edit edit : {Edit::typed, Edit::erased, Edit::takenName}) {
        SCOPED_TRACE(nameOf(edit));
        const std::string project = std::string(nameOf(edit));
        const fs::path package = copyOfStudy(project);
        std::vector<Typed> typed;
        std::set<std::string> held; // the cards of the project holding text, so far
        std::unique_ptr<OrraStudioApp> app;
        for (const std::vector<Editor>& batch : batchesOf(rows, edit)) {
            const OrraStudioScreen screen = batch.front().screen;
            SCOPED_TRACE(rawValue(screen));
            // A change of selection: once for each control the screen marks.
            std::vector<QWidget*> selections{nullptr};
            const auto select = [&](OrraStudioApp& on) {
                std::vector<QWidget*> marked;
                for (auto* widget : on.window().findChildren<QWidget*>())
                    if (widget->property(kDraftSelectionProperty).toBool() && widget->isVisibleTo(&on.window()))
                        marked.push_back(widget);
                return marked;
            };
            for (std::size_t s = 0; s < selections.size(); ++s) {
                const std::string id = std::to_string(++n);
                alerts->choiceRequests.clear();
                alerts->requests.clear();
                if (!app) app = openAt(package, screen);
                else if (app->legacyState().projectURL() != package) {
                    app->legacyState().openProject(package);
                    show(*app, screen);
                } else show(*app, screen);
                if (road.selection) {
                    const std::vector<QWidget*> marked = select(*app);
                    if (s == 0) {
                        if (marked.empty()) break; // nothing on this screen changes what its cards edit
                        selections = marked;
                    }
                    // The controls of a screen made anew, in the same order.
                    ASSERT_EQ(marked.size(), selections.size());
                    selections[s] = marked[s];
                    SCOPED_TRACE(selections[s]->accessibleName().toStdString());
                }
                std::vector<Typed> batchTyped;
                for (const Editor& row : batch) {
                    SCOPED_TRACE(rowName(row));
                    const QString marker = QStringLiteral(" Typed-%1-%2").arg(qs(roadName)).arg(++n);
                    batchTyped.push_back(type(*app, row, edit, marker));
                    if (holds(batchTyped.back())) held.insert(row.name);
                }
                saved = savedSentence(held);
                road.go(*this, *app, id, selections[s]);
                EXPECT_TRUE(alerts->choiceRequests.empty()) << "asked: " << alerts->choiceRequests.front().message;
                if (road.replaces) {
                    // The replace question alone, naming the excerpt typed (its answer moved) and no other draft.
                    ASSERT_EQ(alerts->requests.size(), 1u);
                    const std::string question = orra::testing::ScriptedAlerts::sentence(alerts->requests.front());
                    for (const Typed& t : batchTyped) {
                        const bool letGo = t.row.onAnswers && t.edit == Edit::typed;
                        const std::string words = "(\u201C" + t.marker.trimmed().toStdString() + "\u201D)";
                        EXPECT_EQ(question.find(words) != std::string::npos, letGo) << rowName(t.row) << ": " << question;
                    }
                } else {
                    EXPECT_TRUE(alerts->requests.empty()) << "asked: " << alerts->requests.front().message;
                }
                if (road.after == After::anotherProject) {
                    // The project opened in its place holds none of the drafts of the one left.
                    EXPECT_TRUE(app->legacyState().drafts().held().empty());
                    const QString other = filesUnder(*app->legacyState().projectURL());
                    for (const Typed& t : batchTyped)
                        if (t.row.name != "Quote excerpt") EXPECT_FALSE(other.contains(t.marker.trimmed()));
                }
                if (!copies.empty()) {
                    // The copy holds what the rows' buttons store.
                    const QString copied = filesUnder(copies.back());
                    for (const Typed& t : batchTyped)
                        if (t.edit == Edit::typed && !holds(t) && t.row.name != "Quote excerpt")
                            EXPECT_TRUE(copied.contains(t.marker.trimmed())) << rowName(t.row) << ": not in the copy";
                }
                if (road.after == After::gone) app.reset();
                typed.insert(typed.end(), batchTyped.begin(), batchTyped.end());
            }
        }
        app.reset();
        if (typed.empty()) continue; // no screen with such a field has such a road
        checkAfterwards(package, typed, recordsBefore);
        ++checked;
    }
    EXPECT_GT(checked, 0);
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

// ---- a wheel turn is no edit ----

// Where a wheel may pass: a screen of the shell, and on the trustworthiness
// screen the section shown.
struct Place {
    OrraStudioScreen screen;
    std::optional<OrraQualTrustworthinessSection> section;
};

std::string placeName(const Place& place) {
    std::string name(rawValue(place.screen));
    if (place.section) name += " / " + std::string(rawValue(*place.section));
    return name;
}

// The controls a wheel may pass over on the window's screen.
std::vector<QWidget*> wheelControls(QWidget& window) {
    auto* shell = window.findChild<OrraStudioPipelineShellView*>();
    if (!shell || !shell->contentView()) return {};
    return uitest::wheelControls(*shell->contentView());
}

bool isTextArea(QWidget* control) { return qobject_cast<QPlainTextEdit*>(control) != nullptr; }

QStringList valuesOf(const std::vector<QWidget*>& controls) {
    QStringList values;
    for (QWidget* control : controls) values << uitest::shownValue(control);
    return values;
}

// The editor form the control belongs to (listed with the state's drafts), if any.
QWidget* formOf(QWidget* control) {
    for (QWidget* up = control; up; up = up->parentWidget())
        if (!up->property(kDraftEditorProperty).isNull()) return up;
    return nullptr;
}

// The cards of the window's screen that say "Unsaved changes".
std::vector<std::string> unsavedCards(QWidget& window) {
    std::vector<std::string> cards;
    for (auto* label : window.findChildren<QLabel*>())
        if (auto* line = dynamic_cast<SaveConfirmation*>(label);
            line && line->isVisibleTo(&window) && line->text() == SaveConfirmation::unsavedText())
            cards.push_back(line->form() ? line->form()->property(kDraftEditorProperty).toString().toStdString() : "?");
    return cards;
}

// Whether the card of the control says "Unsaved changes".
bool saysUnsaved(QWidget& window, QWidget* control) {
    QWidget* form = formOf(control);
    SaveConfirmation* line = form ? lineOf(window, form) : nullptr;
    return line && line->isVisibleTo(&window) && line->text() == SaveConfirmation::unsavedText();
}

// The part of the control a pointer rests on: a text area's text, or the control.
QWidget* pointedPart(QWidget* control) {
    if (auto* area = qobject_cast<QPlainTextEdit*>(control)) return area->viewport();
    return control;
}

// A point of the control a pointer rests on (no bar or card over it), in
// the coordinates of its pointed part; none when it is hidden.
std::optional<QPoint> pointOn(QWidget& window, QWidget* control) {
    QWidget* part = pointedPart(control);
    const QRect r = part->rect();
    for (const QPoint at : {r.center(), QPoint(r.center().x(), r.top() + r.height() / 4), QPoint(r.center().x(), r.top() + 3)}) {
        QWidget* hit = window.childAt(part->mapTo(&window, at));
        if (hit && (hit == part || part->isAncestorOf(hit))) return at;
    }
    return std::nullopt;
}

// Where a bar stands.
int positionOf(const QScrollBar* bar) { return bar ? bar->value() : 0; }
bool canScroll(const QScrollBar* bar, int notches) {
    return bar && (notches > 0 ? bar->value() > bar->minimum() : bar->value() < bar->maximum());
}

// What the researcher does to a control that has, or takes, the keyboard.
enum class Act {
    wheelWithFocus, // the wheel turned with the pointer on it and the keyboard on it (Tab)
    click,          // a click: a picker's choice picked from its list, a slider's groove, a text area
};

const char* nameOf(Act act) { return act == Act::wheelWithFocus ? "a wheel turn with focus" : "a click"; }

// A wheel turn over the controls of a screen, and the roads out of it:
// another step, the window's Save (Ctrl+S) and the quit (Ctrl+Q).
class WheelRoadsTest : public DraftRoadsTest {
public:
    static const std::vector<std::string>& wheelRoads() {
        static const std::vector<std::string> names = {"AnotherStep", "CtrlS", "CtrlQ"};
        return names;
    }

protected:
    // This road's turn among the wheel's roads.
    std::size_t roadIndex() const {
        return static_cast<std::size_t>(std::ranges::find(wheelRoads(), GetParam()) - wheelRoads().begin());
    }

    WheelRoadsTest() {
        // Short enough for every page of cards to scroll.
        windowSize = {1180, 760};
        // A choice picked from a picker's list: a list shown by a click
        // takes no release for a double-click's time.
        doubleClick_ = QGuiApplication::styleHints()->mouseDoubleClickInterval();
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(0);
    }
    ~WheelRoadsTest() override { QGuiApplication::styleHints()->setMouseDoubleClickInterval(doubleClick_); }

    static OrraQualTrustworthinessView* trustworthiness(OrraStudioApp& app) {
        auto* shell = app.window().findChild<OrraStudioPipelineShellView*>();
        return shell ? dynamic_cast<OrraQualTrustworthinessView*>(shell->contentView()) : nullptr;
    }

    static void showPlace(OrraStudioApp& app, const Place& place) {
        show(app, place.screen);
        if (place.section) {
            OrraQualTrustworthinessView* trust = trustworthiness(app);
            ASSERT_NE(trust, nullptr);
            trust->showSection(*place.section);
            settle(app.window());
        }
    }

    // Shows in turn each place of the shell's screens that holds a control a
    // wheel may pass over, in the window (opened anew on the package when a
    // road closed it), and hands `at` the place and its controls; only the
    // screens `take` takes by their place in the list of screens, when given.
    using AtPlace = std::function<void(const Place&, const std::vector<QWidget*>&)>;
    void eachPlace(std::unique_ptr<OrraStudioApp>& app, const fs::path& package, const AtPlace& at,
                   const std::function<bool(std::size_t)>& take = {}) {
        std::size_t index = 0;
        for (OrraStudioScreen screen : vantrel::allCases<OrraStudioScreen>()) {
            if (screen == OrraStudioScreen::start || (take && !take(index++))) continue;
            if (!app) app = openAt(package, screen);
            show(*app, screen);
            std::vector<Place> here{{screen, std::nullopt}};
            if (trustworthiness(*app)) {
                here.clear();
                for (auto section : vantrel::allCases<OrraQualTrustworthinessSection>()) here.push_back({screen, section});
            }
            for (const Place& place : here) {
                SCOPED_TRACE(placeName(place));
                if (!app) app = openAt(package, screen);
                showPlace(*app, place);
                const std::vector<QWidget*> controls = wheelControls(app->window());
                if (!controls.empty()) at(place, controls);
            }
        }
    }

    // Brings the control to the middle of its page's view, where a pointer reaches it.
    static void inSight(QWidget& window, QWidget* control) {
        if (QScrollArea* page = uitest::pageAround(control))
            page->ensureWidgetVisible(control, 0, page->viewport()->height() / 3);
        settle(window);
        EXPECT_TRUE(pointOn(window, control)) << "the pointer does not reach the control";
    }

    // The wheel turned with the pointer on the control, by default one notch
    // towards where its page can still scroll.
    static void turnOver(QWidget& window, QWidget* control, int notches = 0) {
        if (notches == 0) notches = canScroll(barOf(control), -1) ? -1 : 1;
        const std::optional<QPoint> at = pointOn(window, control);
        if (!at) return;
        uitest::turnWheel(*pointedPart(control), *at, notches);
        settle(window);
    }

    static QScrollBar* barOf(QWidget* control) {
        QScrollArea* page = uitest::pageAround(control);
        return page ? page->verticalScrollBar() : nullptr;
    }

    // The choice the control steps to from where it is, by the wheel: a notch down
    // steps a picker to its next choice, a notch up a slider to its next value.
    static int notchesToStep(QWidget* control) {
        if (auto* picker = qobject_cast<QComboBox*>(control)) return picker->currentIndex() + 1 < picker->count() ? -1 : 1;
        if (auto* slider = qobject_cast<QAbstractSlider*>(control)) return slider->value() < slider->maximum() ? 1 : -1;
        if (auto* spin = qobject_cast<QSpinBox*>(control)) return spin->value() < spin->maximum() ? 1 : -1;
        if (auto* spin = qobject_cast<QDoubleSpinBox*>(control)) return spin->value() < spin->maximum() ? 1 : -1;
        return 1;
    }

    static void giveFocus(QWidget* control) {
        control->setFocus(Qt::TabFocusReason);
        EXPECT_TRUE(orra::testing::waitUntil([&] {
            QCoreApplication::processEvents();
            return control->hasFocus();
        }));
    }

    // Picks the picker's choice at that index by clicks: one opens its list, one picks.
    static void clickChoice(QWidget& window, QComboBox* picker, int index) {
        QTest::mouseClick(picker, Qt::LeftButton, {}, pointOn(window, picker).value_or(picker->rect().center()));
        QAbstractItemView* list = picker->view();
        ASSERT_TRUE(orra::testing::waitUntil([&] {
            QCoreApplication::processEvents();
            return list->isVisible();
        })) << "the list does not open";
        const QRect item = list->visualRect(list->model()->index(index, picker->modelColumn()));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
        EXPECT_TRUE(orra::testing::waitUntil([&] {
            QCoreApplication::processEvents();
            return !list->isVisible();
        })) << "the list stays open";
        settle(window);
    }

    // A click on the slider's groove towards its other end, where its style lays the groove.
    static void clickGroove(QWidget& window, QSlider* slider) {
        QStyleOptionSlider option;
        option.initFrom(slider);
        option.orientation = slider->orientation();
        if (option.orientation == Qt::Horizontal) option.state |= QStyle::State_Horizontal;
        option.minimum = slider->minimum();
        option.maximum = slider->maximum();
        option.sliderPosition = slider->sliderPosition();
        option.sliderValue = slider->value();
        option.singleStep = slider->singleStep();
        option.pageStep = slider->pageStep();
        option.tickPosition = slider->tickPosition();
        option.tickInterval = slider->tickInterval();
        option.upsideDown =
            option.orientation == Qt::Horizontal ? slider->invertedAppearance() : !slider->invertedAppearance();
        const QRect groove = slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, slider);
        const bool up = slider->value() < slider->maximum();
        const QPoint at = option.orientation == Qt::Horizontal
                              ? QPoint(up ? groove.right() - 2 : groove.left() + 2, groove.center().y())
                              : QPoint(groove.center().x(), up ? groove.top() + 2 : groove.bottom() - 2);
        QTest::mouseClick(slider, Qt::LeftButton, {}, at);
        settle(window);
    }

    // The window's Save sentence with what the cards of the project hold no button may store.
    std::string savedSentenceNow(const OrraStudioState& state) {
        std::set<std::string> held;
        for (const auto& [key, fields] : state.drafts().held()) held.insert(key.editor);
        const std::vector<std::string> drafts = state.drafts().namesWithDrafts();
        for (const DraftEditors::Listed& listed : state.drafts().listed())
            if (!listed.stores && std::ranges::find(drafts, listed.name) != drafts.end()) held.insert(listed.name);
        return savedSentence(held);
    }

    // The road from the place, asking nothing; the window gone after the quit.
    void takeRoad(const Road& road, std::unique_ptr<OrraStudioApp>& app, const Place& place) {
        alerts->choiceRequests.clear();
        alerts->requests.clear();
        saved = savedSentenceNow(app->legacyState());
        road.go(*this, *app, placeName(place), nullptr);
        EXPECT_TRUE(alerts->choiceRequests.empty()) << "asked: " << alerts->choiceRequests.front().message;
        EXPECT_TRUE(alerts->requests.empty()) << "asked: " << alerts->requests.front().message;
        if (road.after == After::gone) app.reset();
    }

private:
    int doubleClick_ = 0;
};

// The wheel over every picker, slider and text area of every screen, the
// keyboard elsewhere, as it passes while the researcher scrolls a page of
// cards (Trustworthiness ▸ Member checking's Outcome, the sampling plan's
// Strategy, the evidence gauge, a step record's pickers, the quantitative
// screens' variables, a card's text area): the control keeps its value and
// takes no focus, the page scrolls, and no card says "Unsaved changes". Then
// a seeded run of turns at points of the page over which the controls pass.
// The road then stores nothing, asks nothing and says "Saved.", and a fresh
// window on the project finds every record as it was and every control as
// it showed.
TEST_P(WheelRoadsTest, AWheelPassingOverTheControlsOfAScreenChangesNothing) {
    const Road& road = roads().at(GetParam());
    const fs::path package = copyOfStudy("Wheel");
    const auto recordsBefore = recordsOf(package);
    std::vector<Place> all;
    std::map<std::string, QStringList> shown;
    std::mt19937 random(125);
    int pagesScrolled = 0;
    std::unique_ptr<OrraStudioApp> app;
    eachPlace(app, package, [&](const Place& place, const std::vector<QWidget*>& controls) {
        QWidget& window = app->window();
        OrraStudioState& state = app->legacyState();
        const QStringList before = valuesOf(controls);
        all.push_back(place);
        shown[placeName(place)] = before;
        for (QWidget* control : controls) {
            SCOPED_TRACE(control->accessibleName().toStdString());
            inSight(window, control);
            ASSERT_FALSE(control->hasFocus());
            const QString value = uitest::shownValue(control);
            QScrollBar* page = barOf(control);
            QScrollBar* own = isTextArea(control) ? static_cast<QPlainTextEdit*>(control)->verticalScrollBar() : nullptr;
            const int from = positionOf(page);
            const int notches = canScroll(page, -1) ? -1 : 1;
            const bool pageMoves = canScroll(page, notches) && !canScroll(own, notches);
            turnOver(window, control, notches);
            EXPECT_EQ(uitest::shownValue(control), value) << "changed by the wheel";
            EXPECT_FALSE(control->hasFocus()) << "took the focus by the wheel";
            if (pageMoves) {
                EXPECT_NE(positionOf(page), from) << "the page did not scroll";
                ++pagesScrolled;
            }
        }
        // The pointer rests where the controls pass while the page scrolls to and fro.
        for (int turn = 0; turn < 16; ++turn) {
            QWidget* control = controls[std::uniform_int_distribution<std::size_t>(0, controls.size() - 1)(random)];
            QScrollArea* page = uitest::pageAround(control);
            if (!page) continue;
            QWidget* view = page->viewport();
            const QPoint at(control->mapTo(view, control->rect().center()).x(),
                            std::uniform_int_distribution<int>(0, view->height() - 1)(random));
            const int notches = std::array{-3, -1, 1, 2}[std::uniform_int_distribution<std::size_t>(0, 3)(random)];
            uitest::turnWheel(*view, at, notches);
        }
        settle(window);
        EXPECT_EQ(valuesOf(controls), before);
        EXPECT_EQ(unsavedCards(window), std::vector<std::string>());
        EXPECT_EQ(state.drafts().namesWithDrafts(), std::vector<std::string>());
        EXPECT_FALSE(state.isDirty());
        for (QWidget* control : controls) EXPECT_FALSE(control->hasFocus()) << control->accessibleName().toStdString();
        takeRoad(road, app, place);
    });
    app.reset();
    // The pickers of the member checks, the sampling plan and the step records, the gauge, the text areas.
    EXPECT_GE(all.size(), 15u);
    EXPECT_GT(pagesScrolled, 0);

    // A fresh window: every record as it was, every control as it showed, no draft.
    EXPECT_EQ(recordsOf(package), recordsBefore);
    const auto again = openAt(package, OrraStudioScreen::overview);
    for (const Place& place : all) {
        SCOPED_TRACE(placeName(place));
        showPlace(*again, place);
        EXPECT_EQ(valuesOf(wheelControls(again->window())), shown[placeName(place)]);
        EXPECT_EQ(unsavedCards(again->window()), std::vector<std::string>());
        EXPECT_EQ(again->legacyState().drafts().namesWithDrafts(), std::vector<std::string>());
    }
}

// The same controls with the keyboard on them (Tab) take the wheel, as the
// platform's own dialogs do, and a click still picks: each picker and slider
// steps to another value without scrolling the page, its card then says
// "Unsaved changes", and the road stores it (a fresh window shows it; the
// joint display builder, which no road stores, shows it again as held). A
// click on the choice a picker shows already, a focused text area's wheel
// and a click into a text area change nothing and say nothing. Each screen
// and act takes one of the three roads in turn, so the three tests together
// take every place by every act.
TEST_P(WheelRoadsTest, AFocusedWheelAndAClickStillEditAndTheRoadStoresIt) {
    const Road& road = roads().at(GetParam());
    for (const Act act : {Act::wheelWithFocus, Act::click}) {
        SCOPED_TRACE(nameOf(act));
        const fs::path package = copyOfStudy(nameOf(act));
        std::vector<Place> mine;
        std::map<std::string, QStringList> left; // each control as the road found it
        std::unique_ptr<OrraStudioApp> app;
        // This road's screens for the act.
        const auto take = [&](std::size_t screen) {
            return (screen + static_cast<std::size_t>(act)) % wheelRoads().size() == roadIndex();
        };
        eachPlace(app, package, [&](const Place& place, const std::vector<QWidget*>& shown) {
            mine.push_back(place);
            QWidget& window = app->window();
            std::set<std::string> edited; // the editors whose controls changed
            std::vector<QPointer<QWidget>> controls(shown.begin(), shown.end());
            for (const QPointer<QWidget>& control : controls) {
                if (!control || !control->isVisibleTo(&window)) continue; // a change of selection took it
                SCOPED_TRACE(control->accessibleName().toStdString());
                inSight(window, control);
                const QString value = uitest::shownValue(control);
                const bool unsavedBefore = saysUnsaved(window, control);
                auto* picker = qobject_cast<QComboBox*>(control.data());
                if (isTextArea(control)) {
                    if (act == Act::wheelWithFocus) {
                        giveFocus(control);
                        turnOver(window, control);
                    } else {
                        QTest::mouseClick(pointedPart(control), Qt::LeftButton, {},
                                          pointOn(window, control).value_or(QPoint(10, 10)));
                        settle(window);
                        EXPECT_TRUE(control->hasFocus());
                    }
                    EXPECT_EQ(uitest::shownValue(control), value);
                    EXPECT_EQ(saysUnsaved(window, control), unsavedBefore) << "\"Unsaved changes\" with nothing typed";
                    continue;
                }
                if (picker && picker->count() < 2) continue; // no other choice to pick
                if (act == Act::wheelWithFocus) {
                    giveFocus(control);
                    QScrollBar* page = barOf(control);
                    const int from = positionOf(page);
                    turnOver(window, control, notchesToStep(control));
                    EXPECT_EQ(positionOf(page), from) << "the page scrolled under a focused control";
                    EXPECT_TRUE(control->hasFocus());
                } else if (picker) {
                    // The choice it shows, then another.
                    clickChoice(window, picker, std::max(picker->currentIndex(), 0));
                    EXPECT_EQ(saysUnsaved(window, control), unsavedBefore) << "\"Unsaved changes\" for the same choice";
                    if (picker->currentIndex() < 0) continue; // a stored value no choice offers: kept
                    const int other = picker->currentIndex() + 1 < picker->count() ? picker->currentIndex() + 1 : 0;
                    clickChoice(window, picker, other);
                } else if (auto* slider = qobject_cast<QSlider*>(control.data())) {
                    clickGroove(window, slider);
                }
                if (!control) continue;
                EXPECT_NE(uitest::shownValue(control), value) << "the researcher's act did not change it";
                if (QWidget* form = formOf(control)) {
                    EXPECT_TRUE(saysUnsaved(window, control) || !lineOf(window, form));
                    edited.insert(form->property(kDraftEditorProperty).toString().toStdString());
                }
            }
            QStringList values;
            for (const QPointer<QWidget>& control : controls) values << (control ? uitest::shownValue(control) : QString());
            left[placeName(place)] = values;
            for (const std::string& editor : edited)
                EXPECT_THAT(app->legacyState().drafts().namesWithDrafts(), ::testing::Contains(editor));
            takeRoad(road, app, place);
        }, take);
        app.reset();
        EXPECT_FALSE(mine.empty());

        // A fresh window: what each card's control was left at, stored (or held).
        const auto again = openAt(package, OrraStudioScreen::overview);
        for (const Place& place : mine) {
            SCOPED_TRACE(placeName(place));
            showPlace(*again, place);
            const std::vector<QWidget*> controls = wheelControls(again->window());
            const QStringList& values = left[placeName(place)];
            if (controls.size() != static_cast<std::size_t>(values.size())) {
                ADD_FAILURE() << "the screen shows other controls";
                continue;
            }
            for (std::size_t i = 0; i < controls.size(); ++i)
                if (formOf(controls[i]))
                    EXPECT_EQ(uitest::shownValue(controls[i]), values[static_cast<qsizetype>(i)])
                        << controls[i]->accessibleName().toStdString();
        }
    }
}

// A card's text area holding more than it shows (a member check's
// feedback of 30 lines) scrolls its own text under the wheel, the keyboard on
// it or not, and says no "Unsaved changes"; past the end of its text the page
// scrolls on. The road then stores nothing the researcher did not type.
TEST_P(WheelRoadsTest, AWheelScrollingTheLongTextOfACardIsNoEdit) {
    const Road& road = roads().at(GetParam());
    const fs::path package = copyOfStudy("Long");
    std::unique_ptr<OrraStudioApp> app = openAt(package, OrraStudioScreen::overview);
    OrraStudioState& state = app->legacyState();
    OrraQualMemberCheck check = state.qualWorkspaceStorage().trustworthiness.memberChecks.front();
    for (int line = 1; line <= 30; ++line) check.feedback += "Line " + std::to_string(line) + "\n";
    state.updateMemberCheck(check);
    const Place place{OrraStudioScreen::qualTrustworthiness, OrraQualTrustworthinessSection::member};
    showPlace(*app, place);
    QWidget& window = app->window();
    auto* feedback = window.findChild<QPlainTextEdit*>(QStringLiteral("memberFeedback"));
    ASSERT_NE(feedback, nullptr);
    ASSERT_EQ(feedback->toPlainText().toStdString(), check.feedback);
    QScrollBar* own = feedback->verticalScrollBar();
    ASSERT_GT(own->maximum(), 0) << "the text fits its field";
    inSight(window, feedback);
    QScrollBar* page = barOf(feedback);
    for (const bool focused : {false, true}) {
        SCOPED_TRACE(focused ? "with focus" : "without focus");
        if (focused) giveFocus(feedback);
        own->setValue(0);
        const int pageAt = positionOf(page);
        turnOver(window, feedback, -1);
        EXPECT_GT(own->value(), 0) << "the text did not scroll";
        EXPECT_EQ(positionOf(page), pageAt);
        EXPECT_EQ(feedback->toPlainText().toStdString(), check.feedback);
        EXPECT_EQ(unsavedCards(window), std::vector<std::string>());
        EXPECT_EQ(state.drafts().namesWithDrafts(), std::vector<std::string>());
    }
    own->setValue(own->maximum());
    if (canScroll(page, -1)) {
        const int pageAt = positionOf(page);
        turnOver(window, feedback, -1);
        EXPECT_GT(positionOf(page), pageAt) << "the page did not scroll on past the text's end";
    }
    EXPECT_EQ(unsavedCards(window), std::vector<std::string>());
    takeRoad(road, app, place);
    app.reset();
    const auto again = openAt(package, OrraStudioScreen::overview);
    const auto& checks = again->legacyState().qualWorkspaceStorage().trustworthiness.memberChecks;
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks.front().feedback, check.feedback);
    EXPECT_EQ(checks.front().outcome, check.outcome);
}

INSTANTIATE_TEST_SUITE_P(Roads, WheelRoadsTest, ::testing::ValuesIn(WheelRoadsTest::wheelRoads()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// The excerpt typed on Case 2 and a data replace: the example (File ▸ Import
// Data… with the survey's rows in another order, Case 2 now another
// participant's answer, then the window's Save) and its neighbours: Cancel,
// rows added (the answer stays), a file handed from outside with a row
// removed, the field hand-off, and a Narrix import. A fresh window then finds
// the excerpt on Case 2 of the data it was typed on, or nowhere, as the
// question said, and no quote whose words are not in its own answer.
TEST_F(DraftWindowTest, AnExcerptTypedBeforeADataReplaceStaysWithItsOwnParticipant) {
    // The study's rows (id, team, score, comment, visit), and a participant it has not seen.
    const std::vector<std::vector<std::string>> studyRows = {
        {"1", "A", "3", "Loved the friendly staff", "Came for the garden"},
        {"2", "B", "5", "Parking was hard", "Stayed two nights"},
        {"3", "A", "4", "Too busy", "Met the nurse"}};
    const std::vector<std::string> newcomer = {"4", "B", "2", "\u062E\u062F\u0645\u0629 \u0645\u0645\u062A\u0627\u0632\u0629",
                                               "Came by bus"};
    enum class Road { importData, handedFile, fieldHandoff, narrix };
    struct Row {
        const char* name;
        Road road;
        std::vector<int> rows; // the new data's rows: the study's row each holds, or -1 for the newcomer
        bool replace = true;
    };
    const Row table[] = {
        {"the example: Import Data…, the rows in another order", Road::importData, {0, -1, 2, 1}},
        {"Import Data…, the rows in another order, Cancel", Road::importData, {0, -1, 2, 1}, false},
        {"Import Data…, a row added at the end", Road::importData, {0, 1, 2, -1}},
        {"a file handed from outside, the first row removed", Road::handedFile, {1, 2}},
        {"the field hand-off, a row added at the end", Road::fieldHandoff, {0, 1, 2, -1}},
        {"a Narrix import", Road::narrix, {}},
    };
    const QString typed = QStringLiteral("Parking was hard");
    int n = 0;
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        const fs::path package = copyOfStudy("Excerpt " + std::to_string(++n));
        std::vector<std::vector<std::string>> newRows;
        for (const int from : row.rows) newRows.push_back(from < 0 ? newcomer : studyRows[static_cast<std::size_t>(from)]);
        // The excerpt's answer stays when Case 2 of the new data is still its participant's.
        const bool answerStays = row.rows.size() > 1 && row.rows[1] == 1;
        alerts->requests.clear();
        alerts->answers = {row.replace};

        auto app = openAt(package, OrraStudioScreen::qualCoding);
        OrraStudioState& state = app->legacyState();
        auto* shell = app->window().findChild<OrraStudioPipelineShellView*>();
        QPointer<OrraQualCodingView> coding = shell ? dynamic_cast<OrraQualCodingView*>(shell->contentView()) : nullptr;
        ASSERT_TRUE(coding);
        QListView* list = coding->responseList();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(1, 0)).center());
        settle(app->window());
        ASSERT_EQ(coding->selectedResponse(), (OrraQualResponseRef{1, "comment"}));
        coding->quoteField()->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(coding->quoteField(), typed);
        settle(app->window());

        const auto waitForRead = [&] {
            EXPECT_TRUE(orra::testing::waitUntil([&] {
                QCoreApplication::processEvents();
                return !state.isImporting();
            }));
            settle(app->window());
        };
        const auto csv = [&] {
            std::string text = "id,team,score,comment,visit\n";
            for (const auto& cells : newRows) {
                for (std::size_t i = 0; i < cells.size(); ++i) text += (i ? "," : "") + cells[i];
                text += "\n";
            }
            const fs::path file = root() / ("New rows " + std::to_string(n) + ".csv");
            std::ofstream(file, std::ios::binary) << text;
            return file;
        };
        std::optional<fs::path> narrixProject;
        switch (row.road) {
        case Road::importData:
            dialogs->openAnswers.push_back(csv());
            trigger(*app, "File", QStringLiteral("Import Data…"));
            waitForRead();
            break;
        case Road::handedFile:
            state.openHandedFile(csv());
            waitForRead();
            break;
        case Road::fieldHandoff: {
            // The field studio, then its Continue to analysis, the cases answering "comment".
            OrraFieldWorkspace study = OrraFieldWorkspace::makeDefault(fixedNow());
            study.prompts = {{"Q1", "comment", "Explains", std::nullopt}};
            study.cases.clear();
            for (const auto& cells : newRows) {
                study.cases.push_back(OrraFieldCase::makeDefault("P" + cells[0], fixedNow()));
                study.cases.back().openResponses["Q1"] = cells[3];
            }
            state.setFieldWorkspaceStorage(study);
            state.setFieldStudioActive(true);
            settle(app->window());
            state.handoffFieldStudyToAnalysis();
            waitForRead();
            break;
        }
        case Road::narrix:
            narrixProject = root() / ("Narrix " + std::to_string(n) + ".vorra");
            dialogs->openAnswers.push_back(orra::testing::modelTestData() / "handoff" / "Study.vqual-handoff");
            dialogs->saveAnswers.push_back(*narrixProject);
            trigger(*app, "File", QStringLiteral("Import from Narrix…"));
            waitForProject(state, *narrixProject);
            break;
        }

        // What was asked: the excerpt named where its answer goes, the quote it became counted where it was stored first.
        std::string asked;
        for (const ConfirmationRequest& request : alerts->requests)
            asked += orra::testing::ScriptedAlerts::sentence(request) + "\n";
        const bool letGo = (row.road == Road::importData || row.road == Road::handedFile) && !answerStays;
        EXPECT_EQ(asked.find("Case 2 of comment (\u201CParking was hard\u201D)") != std::string::npos, letGo) << asked;
        if (row.road == Road::fieldHandoff) EXPECT_THAT(asked, ::testing::HasSubstr("1 coded answer and 1 quote"));
        if (row.road == Road::narrix) EXPECT_EQ(asked, "");
        const bool replaced = row.replace && row.road != Road::narrix;
        if (replaced) EXPECT_EQ(state.dataset().rowCount(), newRows.size());
        if (!replaced && row.road == Road::importData) {
            // Cancel: the card still holds the excerpt on Case 2, unsaved.
            ASSERT_TRUE(coding);
            EXPECT_EQ(coding->selectedResponse(), (OrraQualResponseRef{1, "comment"}));
            EXPECT_EQ(coding->quoteField()->toPlainText(), typed);
            SaveConfirmation* line = lineOf(app->window(), editorNamed(app->window(), "Quote excerpt"));
            ASSERT_NE(line, nullptr);
            EXPECT_TRUE(line->isVisibleTo(&app->window()));
            EXPECT_EQ(line->text(), SaveConfirmation::unsavedText());
        }

        if (state.projectURL() == package) {
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus ? focus : &app->window(), Qt::Key_S, Qt::ControlModifier);
            waitForSaved(state);
        }
        app.reset();

        const auto again = openAt(package, OrraStudioScreen::qualQuotes);
        const OrraStudioState& reopened = again->legacyState();
        const auto& quotes = reopened.qualWorkspaceStorage().quotes;
        for (const OrraQualQuote& quote : quotes)
            EXPECT_THAT(reopened.qualResponseText(quote.response), ::testing::HasSubstr(quote.text))
                << "\"" << quote.text << "\" filed under " << caseLabel(quote.response.rowIndex);
        const bool quoted = !(replaced && letGo);
        ASSERT_EQ(quotes.size(), quoted ? 1u : 0u);
        if (quoted) {
            EXPECT_EQ(quotes[0].text, typed.toStdString());
            EXPECT_EQ(quotes[0].response, (OrraQualResponseRef{1, "comment"}));
        }
        if (replaced && letGo) EXPECT_NE(reopened.qualResponseText({1, "comment"}), "Parking was hard");
        if (narrixProject) {
            // The project the import made holds nothing typed in the one left.
            again->legacyState().openProject(*narrixProject);
            EXPECT_TRUE(std::ranges::none_of(again->legacyState().qualWorkspaceStorage().quotes,
                                             [&](const OrraQualQuote& q) { return q.text == typed.toStdString(); }));
        }
    }
}

// With a settings disk that refuses the held text (full, or read-only),
// every road of the quit asks about it once, and one answer ends it: Ctrl+Q
// (whose quit then closes the window, as Qt's does), the window closed, and
// SIGTERM. "Discard" quits, the settings as they were; "Try Again", still
// refused, and "Cancel" keep the window, whose next quit keeps the text once
// the settings take it again. A card emptied after its text was kept asks in
// its own words, and "Quit Anyway" leaves the text kept.
TEST_F(DraftWindowTest, ARefusedHeldTextIsAskedAboutOnceAtEveryQuit) {
    quitClosesTheWindows = true;
    // The settings' file of the held text cannot be replaced while a folder
    // stands at its name; the file as it was is put back afterwards.
    const fs::path heldFile = iniPath().toStdString() + ".orrastudio.v6.heldDrafts.data";
    const fs::path keptAside = heldFile.string() + ".aside";
    const auto refuse = [&](bool refused) {
        if (refused) {
            if (fs::exists(heldFile)) fs::rename(heldFile, keptAside);
            fs::create_directories(heldFile);
            std::ofstream(heldFile / "in the way") << "x";
        } else if (fs::is_directory(heldFile)) {
            fs::remove_all(heldFile);
            if (fs::exists(keptAside)) fs::rename(keptAside, heldFile);
        }
    };
    using Road = std::function<void(OrraStudioApp&)>;
    const std::pair<const char*, Road> roads[] = {
        {"Ctrl+Q", [](OrraStudioApp& app) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q, Qt::ControlModifier); }},
        {"the window closed", [](OrraStudioApp& app) { app.window().close(); }},
        {"SIGTERM",
         [this](OrraStudioApp& app) {
             // As in the running program, where the signal quits the application.
             OrraQuitSignals quitOnSignal([&app] { app.quit(); });
             const std::size_t before = alerts->choiceRequests.size();
             ::raise(SIGTERM);
             EXPECT_TRUE(orra::testing::waitUntil([&] {
                 QCoreApplication::processEvents();
                 return alerts->choiceRequests.size() > before || !app.window().isVisible();
             }, orra::testing::kWaitLimitMilliseconds));
         }},
    };
    struct Answer {
        const char* name;
        ChoiceAnswer answer;
        bool emptied; // the card's text was kept, then erased
    };
    const Answer answers[] = {{"Discard", ChoiceAnswer::second, false},
                              {"Try Again, still refused", ChoiceAnswer::first, false},
                              {"Cancel", ChoiceAnswer::cancel, false},
                              {"emptied, Quit Anyway", ChoiceAnswer::second, true}};
    const QString text = QStringLiteral("Waiting at the desk");
    const auto definition = [](OrraStudioApp& app) {
        auto* field = app.window().findChild<QPlainTextEdit*>(QStringLiteral("newCodeDefinition"));
        EXPECT_NE(field, nullptr);
        return field;
    };
    int row = 0;
    for (const auto& [roadName, road] : roads) {
        for (const Answer& a : answers) {
            SCOPED_TRACE(std::string(roadName) + " / " + a.name);
            refuse(false);
            const fs::path package = copyOfStudy("Quit " + std::to_string(++row));
            auto app = openAt(package, OrraStudioScreen::qualCodebook);
            QPlainTextEdit* field = definition(*app);
            ASSERT_NE(field, nullptr);
            // A definition under a blank name: held with the project.
            field->setFocus(Qt::OtherFocusReason);
            QTest::keyClicks(field, text);
            if (a.emptied) {
                show(*app, OrraStudioScreen::overview); // kept
                app->legacyState().flushAreaWrites();
                show(*app, OrraStudioScreen::qualCodebook);
                field = definition(*app);
                ASSERT_EQ(field->toPlainText(), text);
                field->setFocus(Qt::OtherFocusReason);
                field->selectAll();
                QTest::keyClick(field, Qt::Key_Delete);
                ASSERT_TRUE(field->toPlainText().isEmpty());
            }
            refuse(true);
            alerts->choiceRequests.clear();
            alerts->choiceAnswers = {a.answer};
            road(*app);
            QCoreApplication::processEvents(); // never settle(): it shows the window again
            ASSERT_EQ(alerts->choiceRequests.size(), 1u) << "asked " << alerts->choiceRequests.size() << " times";
            EXPECT_EQ(alerts->choiceRequests[0].message,
                      a.emptied ? "The unsaved changes erased from the cards are still kept for the next start."
                                : "The unsaved changes in Add code are not kept for the next start.");
            const bool quits = a.answer == ChoiceAnswer::second;
            EXPECT_EQ(app->window().isVisible(), !quits);
            if (!quits) {
                // The settings take it again: the next quit keeps the text and asks nothing.
                refuse(false);
                alerts->choiceRequests.clear();
                road(*app);
                QCoreApplication::processEvents();
                EXPECT_TRUE(alerts->choiceRequests.empty()) << alerts->choiceRequests.front().message;
                EXPECT_FALSE(app->window().isVisible());
            }
            app.reset();
            refuse(false);
            // A fresh window: the text kept unless the quit went without it.
            const auto again = openAt(package, OrraStudioScreen::qualCodebook);
            const bool kept = !quits || a.emptied;
            EXPECT_EQ(definition(*again)->toPlainText(), kept ? text : QString());
        }
    }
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
