// Whatever the researcher types into a card that keeps a draft until its own
// button is the researcher's text for the record it was typed on, and goes
// nowhere else. Every road out stores it for that record, as the card's own
// button would: the window's Save (its top bar, Ctrl+S, File ▸ Save Project),
// Save a Copy, another step or screen, the start page, the field studio,
// another project opened, made or imported from Narrix, Ctrl+Q, the window
// closed and SIGTERM, and a change of what the screen shows (another answer,
// field or display) before the window's Save. None of them asks. What no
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
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <algorithm>

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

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
// the draft, or (`held`) so that it may not. `names`: the editor has a name
// field its button refuses when another record has the name.
struct Editor {
    OrraStudioScreen screen;
    std::string name;
    bool held = false;
    bool names = false;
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
                    if (listed.stores) found.push_back({screen, listed.name, false, named});
                    // Held by what its fields hold: a text under a blank name, or a card no button stores.
                    // (A card that holds only a name another has is held by the takenName edit.)
                    const bool blankName = form && std::ranges::any_of(fieldsOf(form), isDraftName);
                    if (listed.holds && (blankName || !listed.stores)) found.push_back({screen, listed.name, true, named});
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
                const auto quoted = std::ranges::count(qual.quotes, marker, &OrraQualQuote::text);
                EXPECT_EQ(quoted, t.edit == Edit::erased ? 0 : 1) << "quotes of \"" << marker << "\"";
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
                EXPECT_TRUE(alerts->requests.empty()) << "asked: " << alerts->requests.front().message;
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
