// The joint display screen: the builder's empty state and drafts, building,
// switching and refreshing displays through the state, the table's columns
// and number texts, the summary draft, and the look in both appearances.

#include "SetupScreenTestSupport.hpp"

#include "OrraStudio/app/integration/OrraIntegrationJointView.hpp"
#include "OrraStudio/app/integration/OrraJointDisplayTableModel.hpp"
#include "OrraStudio/app/shell/OrraScreenFactory.hpp"

#include "VantrelCore/support/NumberText.hpp"
#include "VantrelUI/kit/StudioColor.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>

#include <map>

namespace orra::apptest {
namespace joint_display_screen_tests {

namespace {

using vantrel::UUID;

// Teams of one ("Solo"), of cases without a number ("Gray"), a label that
// looks like markup, and the row order of the answers to code.
constexpr const char* kStudy = "id,team,score,comment\n"
                               "1,Blue,4.5,Felt supported\n"
                               "2,Red,3,Too busy\n"
                               "3,Blue,5,Great team\n"
                               "4,Red,2.5,Short staffed\n"
                               "5,<b>Gold</b>,4,Bold move\n"
                               "6,Blue,3.5,Fine\n"
                               "7,Red,,No number\n"
                               "8,Solo,7,Alone\n"
                               "9,<b>Gold</b>,3,Quiet\n"
                               "10,Gray,n/a,Unsure\n";

class JointDisplayScreenTest : public SetupScreenTest {
protected:
    UUID support = UUID::random();
    UUID workload = UUID::random();
    UUID themeSupport = UUID::random();
    UUID themePressure = UUID::random();
    UUID themeUnused = UUID::random();

    // The study with team as its grouping variable, score as its outcome and
    // comment as its text; codes on rows 0 and 2 (support), 1, 3 and 6 (workload).
    void openStudy(bool withThemes = true) {
        openWithCSV(kStudy);
        setRole("team", OrraVariableStrand::demographic);
        setRole("score", OrraVariableStrand::quantOutcome);
        setRole("comment", OrraVariableStrand::qualText);
        OrraQualWorkspace qual = state.qualWorkspaceStorage();
        qual.selectedVariableName = "comment";
        qual.codes = {OrraQualCode{support, "Support", "", {}}, OrraQualCode{workload, "Workload", "", {}}};
        if (withThemes) {
            qual.themes = {OrraQualTheme{themeSupport, "Workplace support", "", {support}, {}},
                           OrraQualTheme{themePressure, "Pressure", "", {workload}, {}},
                           OrraQualTheme{themeUnused, "R&D", "", {}, {}}};
        }
        for (const auto& [row, code] : std::vector<std::pair<std::int64_t, UUID>>{
                 {0, support}, {2, support}, {1, workload}, {3, workload}, {6, workload}}) {
            qual.applications.push_back(
                OrraQualCodeApplication{UUID::random(), OrraQualResponseRef{row, "comment"}, code, std::nullopt, "", {}});
        }
        state.setQualWorkspaceStorage(qual);
        state.saveProject();
        state.flushAreaWrites();
        ASSERT_FALSE(state.isDirty());
    }
    void setRole(const std::string& name, OrraVariableStrand role) {
        const auto* found = variable(name);
        ASSERT_NE(found, nullptr) << name;
        state.setStrand(role, found->id);
    }

    static QStringList headers(OrraIntegrationJointView& screen) {
        QStringList texts;
        auto* model = screen.tableModel();
        for (int c = 0; c < model->columnCount(); ++c) texts << model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        return texts;
    }
    static std::vector<QStringList> cells(OrraIntegrationJointView& screen) { return screen.tableModel()->cells(); }

    static void choose(QComboBox* picker, const QString& text) {
        const int index = picker->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        picker->setCurrentIndex(index);
        emit picker->activated(index);
    }
    static void toggle(OrraIntegrationJointView& screen, const QString& name) {
        for (QCheckBox* box : screen.themeToggles()) {
            if (box->text() == QString(name).replace(QLatin1Char('&'), QStringLiteral("&&"))) {
                QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
                return;
            }
        }
        ADD_FAILURE() << "no theme toggle " << name.toStdString();
    }
    static void click(QWidget* root, const QString& text) {
        QAbstractButton* button = visibleButton(root, text);
        ASSERT_NE(button, nullptr) << text.toStdString();
        ASSERT_TRUE(button->isEnabled()) << text.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // The integration file of the open project as written.
    OrraIntegrationWorkspace integrationFile() {
        state.flushAreaWrites();
        auto loaded = OrraIntegrationWorkspaceStore::load(*state.projectURL());
        EXPECT_TRUE(loaded.has_value());
        return loaded.value_or(OrraIntegrationWorkspace{});
    }
};

TEST_F(JointDisplayScreenTest, WithoutCandidatesTheBuilderPointsToVariableRoles) {
    openWithCSV("id,comment\n1,Good\n2,Bad\n");
    state.goToPipelineStep(OrraPipelineStepID::jointDisplays);
    const auto step = state.activePipelineStepID();
    OrraIntegrationJointView screen(state);
    uitest::settle(screen, {1100, 800});

    EXPECT_TRUE(screen.builderEmptyState()->isVisibleTo(&screen));
    EXPECT_FALSE(screen.titleField()->isVisibleTo(&screen));
    EXPECT_TRUE(showsLabel(&screen, QStringLiteral("Need grouping and outcome variables")));
    EXPECT_EQ(screen.displayCard(), nullptr);
    screenshots(screen, screen.page(), QStringLiteral("joint-display-empty"), {1100, 700});

    click(&screen, QStringLiteral("Variable Roles"));
    EXPECT_EQ(state.selection(), OrraStudioScreen::variableRoles);
    EXPECT_EQ(state.activePipelineStepID(), step);

    // The pipeline's screen router shows this screen for the step.
    const std::unique_ptr<QWidget> routed(makePipelineScreen(OrraStudioScreen::integrationJoint, state));
    EXPECT_NE(dynamic_cast<OrraIntegrationJointView*>(routed.get()), nullptr);
}

TEST_F(JointDisplayScreenTest, FirstVisitStartsOnTheFirstCandidatesAndOnlyTheVariablesGateTheButton) {
    openStudy();
    OrraIntegrationJointView screen(state);
    uitest::settle(screen, {1100, 800});

    EXPECT_EQ(screen.titleField()->text(), QStringLiteral("Joint display"));
    EXPECT_EQ(screen.groupPicker()->currentText(), QStringLiteral("team"));
    EXPECT_EQ(screen.outcomePicker()->currentText(), QStringLiteral("score"));
    EXPECT_EQ(screen.groupPicker()->itemText(0), QStringLiteral("Select\u2026"));
    ASSERT_EQ(screen.themeToggles().size(), 3u);
    for (QCheckBox* box : screen.themeToggles()) {
        EXPECT_FALSE(box->isChecked());
        // "R&D" draws its ampersand and makes no keyboard shortcut.
        EXPECT_TRUE(QKeySequence::mnemonic(box->text()).isEmpty()) << box->text().toStdString();
    }
    EXPECT_EQ(screen.displayCard(), nullptr);

    // An empty title does not disable the button; "Select…" in either picker does.
    screen.titleField()->clear();
    QTest::keyClick(screen.titleField(), Qt::Key_Backspace);
    EXPECT_TRUE(screen.generateButton()->isEnabled());
    for (QComboBox* picker : {screen.groupPicker(), screen.outcomePicker()}) {
        choose(picker, QStringLiteral("Select\u2026"));
        EXPECT_FALSE(screen.generateButton()->isEnabled());
        picker == screen.groupPicker() ? choose(picker, QStringLiteral("team")) : choose(picker, QStringLiteral("score"));
        EXPECT_TRUE(screen.generateButton()->isEnabled());
    }
    EXPECT_FALSE(state.isDirty()); // drafts only
}

// On a file of scale items only every item is an outcome and a grouping
// candidate: the builder starts on q1 by q2, not q1 by q1; on a file whose
// one number column is both, imported next into the same project, it starts
// on no group.
TEST_F(JointDisplayScreenTest, FirstVisitNeverGroupsAVariableByItself) {
    const struct {
        const char* file;
        const char* outcome;
        const char* group;
    } cases[] = {{"scale-items.csv", "q1", "q2"}, {"x.tsv", "x", "Select\u2026"}};
    state.openProject(makePackage("Study"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        state.importData(orra::testing::stateTestData() / "quant" / "defaults" / c.file);
        ASSERT_FALSE(state.importError().has_value()) << *state.importError();
        OrraIntegrationJointView screen(state);
        EXPECT_EQ(screen.outcomePicker()->currentText(), QString::fromUtf8(c.outcome));
        EXPECT_EQ(screen.groupPicker()->currentText(), QString::fromUtf8(c.group));
        EXPECT_EQ(screen.generateButton()->isEnabled(), std::string(c.group) != "Select\u2026");
    }
}

TEST_F(JointDisplayScreenTest, GenerateBuildsTheDisplayAndTheTableShowsItsNumbers) {
    openStudy();
    OrraIntegrationJointView screen(state);
    uitest::settle(screen, {1100, 800});
    screen.titleField()->clear();
    QTest::keyClicks(screen.titleField(), QStringLiteral("<i>Teams</i>"));
    toggle(screen, QStringLiteral("Pressure"));
    toggle(screen, QStringLiteral("Workplace support"));
    click(&screen, QStringLiteral("Generate joint display"));

    const auto& displays = state.integrationWorkspaceStorage().jointDisplays;
    ASSERT_EQ(displays.size(), 1u);
    EXPECT_EQ(displays[0].title, "<i>Teams</i>");
    EXPECT_EQ(std::set<UUID>(displays[0].qualThemeIDs.begin(), displays[0].qualThemeIDs.end()),
              (std::set<UUID>{themeSupport, themePressure}));
    EXPECT_TRUE(state.isDirty());
    EXPECT_EQ(integrationFile().jointDisplays.size(), 1u);

    ASSERT_NE(screen.displayCard(), nullptr);
    EXPECT_EQ(screen.displayCard()->titleLabel()->text(), QStringLiteral("<i>Teams</i>"));
    EXPECT_EQ(screen.displayCard()->titleLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(screen.displayCard()->tagChip()->text(), QStringLiteral("team"));
    EXPECT_TRUE(showsLabel(&screen, QStringLiteral("Outcome: score")));
    // Themes in the workspace's order, not the order they were switched on.
    EXPECT_EQ(headers(screen), (QStringList{"GROUP", "N", "MEAN", "SD", "WORKPLACE SUPPORT", "PRESSURE"}));
    // Code-point order; "—" for an SD of one value and for no values at all.
    const std::vector<QStringList> expected = {
        {"<b>Gold</b>", "2", "3.50", "0.71", "0", "0"},
        {"Blue", "3", "4.33", "0.76", "2", "0"},
        {"Gray", "0", "\u2014", "\u2014", "0", "0"},
        {"Red", "2", "2.75", "0.35", "0", "3"},
        {"Solo", "1", "7.00", "\u2014", "0", "0"},
    };
    EXPECT_EQ(cells(screen), expected);

    // The builder took the display's settings; the same again adds a second display first.
    EXPECT_EQ(screen.titleField()->text(), QStringLiteral("<i>Teams</i>"));
    click(&screen, QStringLiteral("Generate joint display"));
    ASSERT_EQ(displays.size(), 2u);
    EXPECT_EQ(displays[0].title, displays[1].title);
    EXPECT_NE(displays[0].id, displays[1].id);
    EXPECT_EQ(state.integrationWorkspaceStorage().selectedJointDisplayID, displays[0].id);
    EXPECT_EQ(screen.displayPicker()->count(), 2);
    EXPECT_EQ(screen.displayPicker()->currentIndex(), 0);
    EXPECT_EQ(screen.displayPicker()->itemData(0).toString().toStdString(), displays[0].id.text());

    // Without a theme on: the four summary columns only.
    toggle(screen, QStringLiteral("Pressure"));
    toggle(screen, QStringLiteral("Workplace support"));
    click(&screen, QStringLiteral("Generate joint display"));
    EXPECT_EQ(headers(screen), (QStringList{"GROUP", "N", "MEAN", "SD"}));
}

// The n of a row names the infinite outcome values its figures leave out, as
// the Descriptives rows and the report's line do.
TEST_F(JointDisplayScreenTest, ARowsNNamesTheInfiniteValuesItsFiguresLeaveOut) {
    OrraJointDisplay display;
    OrraJointDisplayRow row;
    row.groupLabel = "a";
    row.quantMean = 2.5;
    row.quantSD = 0.5;
    row.quantN = 2;
    row.quantInfiniteN = 3;
    display.rows = {row, row};
    display.rows[1].quantInfiniteN.reset();
    OrraJointDisplayTableModel model;
    model.setDisplay(display, {});
    EXPECT_EQ(model.cells(), (std::vector<QStringList>{{"a", "2 (+3 infinite, left out)", "2.50", "0.50"},
                                                       {"a", "2", "2.50", "0.50"}}));
}

TEST_F(JointDisplayScreenTest, RefreshAndPickingDropTheSummaryDraftAndSaveKeepsIt) {
    openStudy();
    OrraIntegrationJointView screen(state);
    uitest::settle(screen, {1100, 800});
    toggle(screen, QStringLiteral("Pressure"));
    toggle(screen, QStringLiteral("R&D"));
    click(&screen, QStringLiteral("Generate joint display"));
    const UUID first = state.integrationWorkspaceStorage().jointDisplays[0].id;

    // Save narratives stores the draft as typed and writes the file.
    QTest::keyClicks(screen.summaryField(), QStringLiteral("Red carries the pressure. "));
    state.saveProject();
    state.flushAreaWrites();
    click(&screen, QStringLiteral("Save narratives"));
    EXPECT_EQ(state.selectedJointDisplay()->summaryNarrative, "Red carries the pressure. ");
    EXPECT_TRUE(state.isDirty());
    EXPECT_EQ(integrationFile().jointDisplays[0].summaryNarrative, "Red carries the pressure. ");

    // New coding, a renamed theme and a deleted one; the table keeps the
    // stored numbers until "Refresh numbers", the header follows the names.
    OrraQualWorkspace qual = state.qualWorkspaceStorage();
    qual.applications.push_back(
        OrraQualCodeApplication{UUID::random(), OrraQualResponseRef{7, "comment"}, workload, std::nullopt, "", {}});
    qual.themes[1].name = "Strain";
    qual.themes.erase(qual.themes.begin() + 2);
    state.setQualWorkspaceStorage(qual);
    EXPECT_EQ(headers(screen), (QStringList{"GROUP", "N", "MEAN", "SD", "STRAIN"}));
    EXPECT_EQ(cells(screen).back(), (QStringList{"Solo", "1", "7.00", "\u2014", "0"}));

    QTest::keyClicks(screen.summaryField(), QStringLiteral("Unsaved."));
    click(&screen, QStringLiteral("Refresh numbers"));
    EXPECT_EQ(cells(screen).back(), (QStringList{"Solo", "1", "7.00", "\u2014", "1"}));
    EXPECT_EQ(screen.summaryField()->toPlainText(), QStringLiteral("Red carries the pressure. "));
    EXPECT_EQ(state.integrationWorkspaceStorage().jointDisplays[0].id, first);

    // Picking a display drops an unsaved summary too.
    click(&screen, QStringLiteral("Generate joint display"));
    QTest::keyClicks(screen.summaryField(), QStringLiteral("Draft of the newest."));
    ASSERT_EQ(screen.displayPicker()->count(), 2);
    screen.displayPicker()->setCurrentIndex(1);
    emit screen.displayPicker()->activated(1);
    EXPECT_EQ(state.integrationWorkspaceStorage().selectedJointDisplayID, first);
    EXPECT_EQ(screen.summaryField()->toPlainText(), QStringLiteral("Red carries the pressure. "));
    EXPECT_EQ(integrationFile().selectedJointDisplayID, first);
}

TEST_F(JointDisplayScreenTest, AnUnsetSelectionShowsTheFirstDisplayWithAnEmptyPicker) {
    openStudy();
    state.buildJointDisplay("Older", "team", "score", {themeSupport});
    state.buildJointDisplay("Newer", "team", "score", {});
    OrraIntegrationWorkspace workspace = state.integrationWorkspaceStorage();
    workspace.selectedJointDisplayID.reset();
    state.setIntegrationWorkspaceStorage(workspace);
    state.saveProject();
    state.flushAreaWrites();

    OrraIntegrationJointView screen(state);
    uitest::settle(screen, {1100, 800});
    ASSERT_NE(screen.displayCard(), nullptr);
    EXPECT_EQ(screen.displayCard()->titleLabel()->text(), QStringLiteral("Newer"));
    EXPECT_EQ(screen.displayPicker()->currentIndex(), -1);
    EXPECT_EQ(screen.titleField()->text(), QStringLiteral("Newer"));

    choose(screen.displayPicker(), QStringLiteral("Newer"));
    EXPECT_EQ(state.integrationWorkspaceStorage().selectedJointDisplayID, workspace.jointDisplays[0].id);
    EXPECT_TRUE(state.isDirty());
    EXPECT_EQ(integrationFile().selectedJointDisplayID, workspace.jointDisplays[0].id);
    EXPECT_EQ(screen.displayPicker()->currentIndex(), 0);

    // A selected id that names no display: no card at all.
    workspace.selectedJointDisplayID = UUID::random();
    state.setIntegrationWorkspaceStorage(workspace);
    EXPECT_EQ(screen.displayCard(), nullptr);
}

TEST_F(JointDisplayScreenTest, LooksFinishedInBothAppearances) {
    openStudy();
    OrraIntegrationJointView screen(state);
    uitest::settle(screen, {1100, 900});
    screenshots(screen, screen.page(), QStringLiteral("joint-display-builder"), {1100, 700});

    for (const QString& theme : {QStringLiteral("Workplace support"), QStringLiteral("Pressure")}) toggle(screen, theme);
    screen.titleField()->clear();
    QTest::keyClicks(screen.titleField(), QStringLiteral("Support and pressure by team"));
    click(&screen, QStringLiteral("Generate joint display"));
    QTest::keyClicks(screen.summaryField(),
                     QStringLiteral("Blue reports support in two of three cases; Red carries the workload codes."));
    screenshots(screen, screen.page(), QStringLiteral("joint-display-table"), {1100, 1000});

    // Robust samples: the page background, a card's white and the indigo fill.
    uitest::settle(screen, {1100, 1000});
    screen.page()->adjustSize();
    const QImage image = uitest::grabAndSave(*screen.page(), QStringLiteral("joint-display-sample"));
    EXPECT_TRUE(uitest::near(uitest::pixel(image, {8, 8}), Color::studioBackground().light()));
    const QPoint card = screen.builderCard()->mapTo(screen.page(), QPoint(screen.builderCard()->width() / 2, 12));
    EXPECT_TRUE(uitest::near(uitest::pixel(image, card), Color::surface().light()));
    auto* generate = screen.generateButton();
    const QPoint fill = generate->mapTo(screen.page(), QPoint(4, generate->height() / 2));
    EXPECT_TRUE(uitest::near(uitest::pixel(image, fill), Color::orraStudioIndigo().light(), 12));

    // A workspace without themes: the hint stands where the toggles were.
    OrraQualWorkspace qual = state.qualWorkspaceStorage();
    qual.themes.clear();
    state.setQualWorkspaceStorage(qual);
    EXPECT_TRUE(screen.themeToggles().empty());
    EXPECT_TRUE(showsLabel(&screen, QStringLiteral("Add themes in the Qualitative section to include qual columns.")));
    EXPECT_EQ(headers(screen), (QStringList{"GROUP", "N", "MEAN", "SD"}));
}

TEST_F(JointDisplayScreenTest, ALongWideTableScrollsInsideItsCard) {
    // 24 groups and 12 themes with long names.
    std::string csv = "id,site,score,comment\n";
    for (int row = 0; row < 72; ++row) {
        const std::string n = vantrel::numtext::integer(row);
        csv += n + ",Site " + vantrel::numtext::integer(100 + row % 24) + "," + vantrel::numtext::integer(row % 7) +
               ",Answer " + n + "\n";
    }
    openWithCSV(csv);
    setRole("site", OrraVariableStrand::demographic);
    setRole("score", OrraVariableStrand::quantOutcome);
    OrraQualWorkspace qual = state.qualWorkspaceStorage();
    std::vector<UUID> themes;
    for (int t = 0; t < 12; ++t) {
        const UUID code = UUID::random();
        qual.codes.push_back(OrraQualCode{code, "Code " + vantrel::numtext::integer(t), "", {}});
        themes.push_back(UUID::random());
        qual.themes.push_back(
            OrraQualTheme{themes.back(), "Theme with a long name " + vantrel::numtext::integer(t), "", {code}, {}});
        for (int row = t; row < 72; row += 5)
            qual.applications.push_back(
                OrraQualCodeApplication{UUID::random(), OrraQualResponseRef{row, "comment"}, code, std::nullopt, "", {}});
    }
    state.setQualWorkspaceStorage(qual);
    state.buildJointDisplay("All sites", "site", "score", themes);

    OrraIntegrationJointView screen(state);
    uitest::settle(screen, {1000, 900});
    EXPECT_EQ(screen.tableModel()->rowCount(), 24);
    EXPECT_EQ(screen.tableModel()->columnCount(), 16);
    EXPECT_EQ(screen.table()->height(), OrraJointDisplayTableView::maximumHeight);
    EXPECT_TRUE(screen.table()->horizontalScrollBar()->maximum() > 0);
    EXPECT_TRUE(screen.table()->verticalScrollBar()->maximum() > 0);
    screenshots(screen, screen.page(), QStringLiteral("joint-display-wide"), {1000, 1100});
}

} // namespace
}  // namespace joint_display_screen_tests
} // namespace orra::apptest
