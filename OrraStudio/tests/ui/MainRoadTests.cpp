// The main road of the native workspace, driven through the real window as a
// researcher would, by clicking controls found by their text: start page →
// new convergent project → import a CSV on the Data Map → roles → group
// comparison → a code on the codebook, answers coded on the coding screen →
// joint display → the report exported to a file. Then, under the exploratory
// design, one role changed in the Data Map's picker and the reliability
// screen with the scale's items ticked.
//
// Reference figures for the survey below (the file the test writes):
//   R 4.2: summary(aov(Satisfaction ~ Program, data = d))  F(2, 15) = 11.231, p = 0.001044,
//          eta^2 = 8.361 / (8.361 + 5.583) = 0.5996016
//   pandas: d.groupby("Program")["Satisfaction"].agg(["count", "mean", "std"])
//          Evening 6 3.500000 0.707107; Online 6 2.583333 0.584523; Weekend 6 4.250000 0.524404
//   R 4.2 + psych: psych::alpha(d[, c("Q1", "Q2", "Q3")])  raw_alpha 0.9149560, average_r 0.7830371
//   R 4.2: c(mean(d$Satisfaction), sd(d$Satisfaction))  3.444444 0.905683 (n 18)
//
// Reference figures for examples/wellbeing-survey.csv (w):
//   R 4.2: c(mean(w$total_score), sd(w$total_score))  17.900000 2.950880 (n 40)
//   R 4.2 + psych, listwise as the default rule:
//          psych::alpha(na.omit(w[, c("Q1","Q2","Q3","Q4","Q5")]))$total$raw_alpha  0.5038799 (36 cases)

#include "PipelineWindowTestSupport.hpp"

#include "OrraStudio/app/integration/OrraIntegrationJointView.hpp"
#include "OrraStudio/app/integration/OrraJointDisplayTableModel.hpp"
#include "OrraStudio/app/OrraStudioShellView.hpp"
#include "OrraStudio/app/quant/OrraQuantDescriptivesScreen.hpp"
#include "OrraStudio/app/quant/OrraQuantGroupCompareScreen.hpp"
#include "OrraStudio/app/quant/OrraQuantReliabilityScreen.hpp"
#include "OrraStudio/app/quant/QuantScreenParts.hpp"
#include "OrraStudio/app/qual/OrraQualCodebookView.hpp"
#include "OrraStudio/app/qual/OrraQualCodingView.hpp"
#include "OrraStudio/app/qual/OrraQualResponseListModel.hpp"
#include "OrraStudio/app/qual/QualScreenParts.hpp"
#include "OrraStudio/app/report/OrraReportView.hpp"
#include "OrraStudio/app/setup/OrraDataMapScreen.hpp"
#include "OrraStudio/app/setup/OrraVariableRolesModel.hpp"
#include "OrraStudio/app/shell/OrraPipelineStepperAndSidebar.hpp"
#include "OrraStudio/app/shell/OrraStudioPipelineShellView.hpp"
#include "OrraStudio/state/OrraStudioState.hpp"

#include "project-model/report/OrraReportWorkspaceStore.hpp"

#include "VantrelCore/support/Files.hpp"
#include "VantrelUI/kit/StudioComponents.hpp"
#include "testing/TestData.hpp"
#include "testing/ui/UiTestSupport.hpp"
#include "testing/Waiting.hpp"

#include <gmock/gmock.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QTest>

#include <fstream>

namespace orra::apptest {
namespace main_road_tests {

namespace {

using ::testing::HasSubstr;

constexpr const char* kSurvey = "id,Program,Satisfaction,Comment,Q1,Q2,Q3,Q4\n"
                                "1,Evening,3.5,The pace felt rushed at times,4,4,5,4\n"
                                "2,Evening,4.0,Staff were kind and clear,3,3,4,3\n"
                                "3,Evening,2.5,Too fast for me,2,3,2,2\n"
                                "4,Evening,3.0,Sessions ran late,3,2,3,3\n"
                                "5,Evening,4.5,Loved the small groups,5,5,4,5\n"
                                "6,Evening,3.5,,4,3,4,4\n"
                                "7,Weekend,4.0,Good rhythm overall,4,4,4,5\n"
                                "8,Weekend,4.5,Clear materials,5,4,5,5\n"
                                "9,Weekend,5.0,Great trainers,5,5,5,4\n"
                                "10,Weekend,3.5,Rushed final day,3,4,3,3\n"
                                "11,Weekend,4.0,Well organised,4,4,5,4\n"
                                "12,Weekend,4.5,NA,4,5,4,4\n"
                                "13,Online,2.0,Hard to follow the pace,2,2,1,2\n"
                                "14,Online,2.5,Audio kept dropping,2,3,2,2\n"
                                "15,Online,3.0,Fine but long,3,3,3,2\n"
                                "16,Online,2.5,Too much at once,2,2,3,2\n"
                                "17,Online,3.5,Flexible timing helped,3,4,3,4\n"
                                "18,Online,2.0,Lost track quickly,1,2,2,1\n";

class MainRoadTest : public PipelineWindowTest {
protected:
    // The file is read on a worker: events flow until its dataset is adopted.
    void waitForImport() {
        ASSERT_TRUE(orra::testing::waitUntil([&] { return !state.isImporting(); }));
        settle();
    }
    static void choose(QComboBox* picker, const QString& text) {
        ASSERT_NE(picker, nullptr);
        const int index = picker->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        // As a pick in the open list: the index changes, then activated.
        picker->setCurrentIndex(index);
        emit picker->activated(index);
        QApplication::processEvents();
    }
    // Opens the row's role picker as a click on the cell would and picks the role.
    void pickRole(OrraDataMapScreen& map, const QString& name, OrraVariableStrand role) {
        auto* model = map.model();
        int row = -1;
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->index(r, 0).data().toString() == name) row = r;
        ASSERT_GE(row, 0) << name.toStdString();
        const QModelIndex cell = model->index(row, OrraVariableRolesModel::strandColumn);
        map.table()->scrollTo(cell);
        QTest::mouseClick(map.table()->viewport(), Qt::LeftButton, {}, map.table()->visualRect(cell).center());
        auto* picker = map.table()->findChild<QComboBox*>(QStringLiteral("strandPicker"));
        if (!picker) {
            map.table()->edit(cell);
            picker = map.table()->findChild<QComboBox*>(QStringLiteral("strandPicker"));
        }
        choose(picker, QString::fromUtf8(label(role).data(), static_cast<qsizetype>(label(role).size())));
        settle();
    }
    static QString tileValue(quant::TileGrid* tiles, int index) { return tiles->tile(index)->valueLabel()->text(); }
    static QStringList tileValues(quant::TileGrid* tiles) {
        QStringList values;
        for (int i = 0; i < tiles->count(); ++i) values << tileValue(tiles, i);
        return values;
    }
    // The report's quantitative section, from its heading to the blank line that ends it.
    static std::string quantSection(const std::string& report) {
        const auto start = report.find("QUANTITATIVE RESULTS\n");
        if (start == std::string::npos) return {};
        const auto end = report.find("\n\n", start);
        return report.substr(start, end == std::string::npos ? std::string::npos : end + 1 - start);
    }
    // Exports the report through the save panel and returns the file's text.
    std::string exportReport(const std::string& fileName) {
        const auto exported = root() / "exports" / fileName;
        std::filesystem::create_directories(exported.parent_path());
        exportFromTheReportScreen(exported);
        return vantrel::Files::readAll(exported);
    }
};

TEST_F(MainRoadTest, ConvergentStudyFromImportToExportedReport) {
    const auto csv = root() / "survey.csv";
    std::ofstream(csv, std::ios::binary) << kSurvey;
    window.show();
    settle();

    // ---- start page: a new convergent project through the save panel ----
    click(window.findChild<QAbstractButton*>(QStringLiteral("startMode_new")), "New project mode");
    const auto package = root() / "Road Study.vorra";
    dialogs->saveAnswers.push_back(package);
    click(QStringLiteral("Convergent"));
    ASSERT_TRUE(state.hasOpenProject());
    ASSERT_EQ(state.projectURL(), package);
    // The first use of a template makes the project; the next one applies it.
    click(QStringLiteral("Convergent"));
    EXPECT_EQ(state.selectedStudyDesign(), OrraStudyDesign::convergent);
    ASSERT_EQ(window.shellView()->position(), OrraStudioShellView::Position::pipelineShell);

    // ---- Data Map: import the survey, then the inferred roles ----
    openStep(QStringLiteral("Data Map"));
    ASSERT_NE(screen<OrraDataMapScreen>(), nullptr);
    dialogs->openAnswers.push_back(csv);
    click(QStringLiteral("Import data\u2026"));
    waitForImport();
    ASSERT_EQ(state.importError(), std::nullopt);
    ASSERT_EQ(state.dataset().rowCount(), 18u);
    openStep(QStringLiteral("Data Map")); // the import returns to the Overview
    click(QStringLiteral("Apply inferred roles"));
    ASSERT_EQ(state.qualTextVariables().size(), 1u);
    EXPECT_EQ(state.qualTextVariables().front().name, "Comment");

    // ---- descriptives: Satisfaction ----
    openStep(QStringLiteral("Quantitative Descriptives"));
    auto* descriptives = screen<OrraQuantDescriptivesScreen>();
    ASSERT_NE(descriptives, nullptr);
    choose(descriptives->variablePicker(), QStringLiteral("Satisfaction"));
    ASSERT_EQ(state.quantSettingsStorage().selectedDescriptiveVariableName, "Satisfaction");

    // ---- group comparison: Satisfaction by Program ----
    openStep(QStringLiteral("Quantitative Inferential"));
    auto* groups = screen<OrraQuantGroupCompareScreen>();
    ASSERT_NE(groups, nullptr);
    choose(groups->outcomePicker(), QStringLiteral("Satisfaction"));
    choose(groups->groupPicker(), QStringLiteral("Program"));
    settle();
    ASSERT_EQ(state.quantSettingsStorage().selectedOutcomeVariableName, "Satisfaction");
    ASSERT_EQ(state.quantSettingsStorage().selectedGroupVariableName, "Program");
    QStringList tiles;
    for (int i = 0; i < groups->tiles()->count(); ++i) tiles << tileValue(groups->tiles(), i);
    EXPECT_TRUE(tiles.contains(QStringLiteral("11.231"))) << tiles.join(u'|').toStdString(); // F
    EXPECT_TRUE(tiles.contains(QStringLiteral("0.001**"))) << tiles.join(u'|').toStdString(); // p
    EXPECT_TRUE(tiles.contains(QStringLiteral("0.600"))) << tiles.join(u'|').toStdString(); // eta squared

    // ---- codebook: one code ----
    openStep(QStringLiteral("Codebook & Evidence"));
    auto* codebook = screen<OrraQualCodebookView>();
    ASSERT_NE(codebook, nullptr);
    codebook->newCodeNameField()->setFocus();
    QTest::keyClicks(codebook->newCodeNameField(), QStringLiteral("Pacing"));
    click(QStringLiteral("Add to codebook"));
    ASSERT_EQ(state.qualWorkspaceStorage().codes.size(), 1u);
    const vantrel::UUID pacing = state.qualWorkspaceStorage().codes.front().id;

    // ---- coding: the answers about pace get the code ----
    openStep(QStringLiteral("Theme by Group"));
    auto* coding = screen<OrraQualCodingView>();
    ASSERT_NE(coding, nullptr);
    const QStringList paced = {QStringLiteral("Case 1"), QStringLiteral("Case 3"), QStringLiteral("Case 10"),
                               QStringLiteral("Case 13")};
    for (const QString& caseText : paced) {
        auto* model = coding->responseModel();
        int row = -1;
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->index(r, 0).data().toString() == caseText) row = r;
        ASSERT_GE(row, 0) << caseText.toStdString();
        auto* list = coding->responseList();
        list->scrollTo(model->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(model->index(row, 0)).center());
        settle();
        qual::CodeChip* chip = nullptr;
        for (auto* candidate : coding->chips())
            if (candidate->text() == QStringLiteral("Pacing")) chip = candidate;
        click(chip, QStringLiteral("Pacing chip on ") + caseText);
    }
    EXPECT_EQ(state.qualCodingProgress(), (OrraStudioState::QualCodingProgress{4, 16}));

    // No themes screen yet: the theme that groups the code is made through the state.
    state.addTheme("Pace of the course", "");
    const vantrel::UUID theme = state.qualWorkspaceStorage().themes.back().id;
    state.updateTheme(theme, "Pace of the course", "", {pacing});

    // ---- joint display: Program x Satisfaction with the theme's counts ----
    openStep(QStringLiteral("Joint Displays"));
    auto* joint = screen<OrraIntegrationJointView>();
    ASSERT_NE(joint, nullptr);
    choose(joint->groupPicker(), QStringLiteral("Program"));
    choose(joint->outcomePicker(), QStringLiteral("Satisfaction"));
    QCheckBox* themeToggle = nullptr;
    for (auto* toggle : joint->themeToggles())
        if (toggle->text() == QStringLiteral("Pace of the course")) themeToggle = toggle;
    click(themeToggle, QStringLiteral("theme toggle"));
    click(QStringLiteral("Generate joint display"));
    const auto& displays = state.integrationWorkspaceStorage().jointDisplays;
    ASSERT_EQ(displays.size(), 1u);
    const auto& rows = displays.front().rows;
    ASSERT_EQ(rows.size(), 3u);
    struct Expected {
        const char* group;
        std::int64_t n;
        double mean;
        double sd;
        std::int64_t paced;
    };
    const Expected expected[] = {
        {"Evening", 6, 3.500000, 0.707107, 2}, // cases 1 and 3
        {"Online", 6, 2.583333, 0.584523, 1},  // case 13
        {"Weekend", 6, 4.250000, 0.524404, 1}, // case 10
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(expected[i].group);
        EXPECT_EQ(rows[i].groupLabel, expected[i].group);
        EXPECT_EQ(rows[i].quantN, expected[i].n);
        ASSERT_TRUE(rows[i].quantMean && rows[i].quantSD);
        EXPECT_NEAR(*rows[i].quantMean, expected[i].mean, 5e-7);
        EXPECT_NEAR(*rows[i].quantSD, expected[i].sd, 5e-7);
        const auto count = rows[i].themeCounts.find(theme);
        EXPECT_EQ(count == rows[i].themeCounts.end() ? 0 : count->second, expected[i].paced);
    }
    EXPECT_NE(joint->displayCard(), nullptr);

    // ---- report: author line, then the export through the save panel ----
    openStep(QStringLiteral("Report Builder"));
    auto* report = screen<OrraReportView>();
    ASSERT_NE(report, nullptr);
    report->authorField()->setFocus();
    QTest::keyClicks(report->authorField(), QStringLiteral("Road Team"));
    const auto exported = root() / "exports" / "Road report.txt";
    std::filesystem::create_directories(exported.parent_path());
    ASSERT_NO_FATAL_FAILURE(exportFromTheReportScreen(exported));
    EXPECT_EQ(report->exportMessage(), "Saved to " + exported.string());

    const std::string text = vantrel::Files::readAll(exported);
    EXPECT_EQ(text, OrraReportComposer::compose(state.reportComposerInput()));
    EXPECT_TRUE(text.starts_with("Road Study\nRoad Team\n")) << text.substr(0, 80);
    EXPECT_THAT(text, HasSubstr("Study design: Convergent Parallel.\n"));
    // Every figure is one this road ran; the scale nobody chose (the design
    // has no reliability step) is not reported.
    EXPECT_EQ(quantSection(text), "QUANTITATIVE RESULTS\n"
                                  "Descriptive statistics:\n"
                                  "  Satisfaction: M = 3.44, SD = 0.91, n = 18.\n"
                                  "Group comparisons:\n"
                                  "  Satisfaction by Program: F(2, 15) = 11.231, p = 0.001**, \u03B7\u00B2 = 0.600.\n"
                                  "    Evening: M = 3.50, SD = 0.71, n = 6.\n"
                                  "    Online: M = 2.58, SD = 0.58, n = 6.\n"
                                  "    Weekend: M = 4.25, SD = 0.52, n = 6.\n");
    EXPECT_THAT(text, HasSubstr("Pace of the course"));

    // Everything edited on the way reached the package.
    state.flushAreaWrites();
    const auto storedReport = OrraReportWorkspaceStore::load(package);
    ASSERT_TRUE(storedReport.has_value());
    EXPECT_EQ(storedReport->authorLine, "Road Team");

    // The window at the end of the road, in both appearances.
    for (bool dark : {false, true}) {
        uitest::AppearanceGuard appearance(dark);
        settle();
        uitest::grabAndSave(window, dark ? QStringLiteral("main-road-report-dark") : QStringLiteral("main-road-report-light"));
    }
}

TEST_F(MainRoadTest, ExploratoryStudyReachesTheReliabilityScreen) {
    const auto csv = root() / "survey.csv";
    std::ofstream(csv, std::ios::binary) << kSurvey;
    window.show();
    settle();

    click(window.findChild<QAbstractButton*>(QStringLiteral("startMode_new")), "New project mode");
    dialogs->saveAnswers.push_back(root() / "Scale Study.vorra");
    click(QStringLiteral("Exploratory"));
    ASSERT_TRUE(state.hasOpenProject());
    click(QStringLiteral("Exploratory"));
    EXPECT_EQ(state.selectedStudyDesign(), OrraStudyDesign::exploratory);

    openStep(QStringLiteral("Data Map"));
    dialogs->openAnswers.push_back(csv);
    click(QStringLiteral("Import data\u2026"));
    waitForImport();
    ASSERT_EQ(state.dataset().rowCount(), 18u);
    openStep(QStringLiteral("Data Map")); // the import returns to the Overview
    click(QStringLiteral("Apply inferred roles"));
    // Q4 is set apart by hand in its row's role picker: the scale keeps three items.
    auto* dataMap = screen<OrraDataMapScreen>();
    ASSERT_NE(dataMap, nullptr);
    pickRole(*dataMap, QStringLiteral("Q4"), OrraVariableStrand::exclude);
    for (const auto& variable : state.dataset().variables) {
        if (variable.name == "Q4") {
            EXPECT_EQ(variable.assignedType, vantrel::VariableKind::exclude);
        }
    }

    // Not a step of the convergent design, one of the exploratory.
    openStep(QStringLiteral("Build & Test Measures"));
    auto* reliability = screen<OrraQuantReliabilityScreen>();
    ASSERT_NE(reliability, nullptr);
    QListView* items = reliability->itemList();
    ASSERT_NE(items, nullptr);
    // The excluded item is not offered.
    QStringList offered;
    for (int row = 0; row < items->model()->rowCount(); ++row) offered << items->model()->index(row, 0).data().toString();
    EXPECT_FALSE(offered.contains(QStringLiteral("Q4"))) << offered.join(u'|').toStdString();
    // Tick exactly Q1 to Q3: a row made current, Space toggles its box.
    auto* model = items->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        const bool wanted = index.data().toString().startsWith(u'Q');
        const bool ticked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        if (wanted == ticked) continue;
        items->setFocus();
        items->setCurrentIndex(index);
        QTest::keyClick(items, Qt::Key_Space);
        settle();
    }
    EXPECT_EQ(state.quantSettingsStorage().selectedReliabilityItemNames.size(), 3u);
    std::vector<std::string> chosen;
    for (const auto& variable : state.selectedReliabilityItems()) chosen.push_back(variable.name);
    EXPECT_EQ(chosen, (std::vector<std::string>{"Q1", "Q2", "Q3"}));

    ASSERT_NE(reliability->tiles(), nullptr);
    QStringList tiles;
    for (int i = 0; i < reliability->tiles()->count(); ++i) tiles << tileValue(reliability->tiles(), i);
    EXPECT_TRUE(tiles.contains(QStringLiteral("0.915"))) << tiles.join(u'|').toStdString(); // alpha
    EXPECT_TRUE(tiles.contains(QStringLiteral("0.783"))) << tiles.join(u'|').toStdString(); // average r
}

TEST_F(MainRoadTest, ExploratoryStudyOfTheExampleSurveyReportsTheFiguresOfItsRoad) {
    window.show();
    settle();
    click(window.findChild<QAbstractButton*>(QStringLiteral("startMode_new")), "New project mode");
    dialogs->saveAnswers.push_back(root() / "Wellbeing.vorra");
    click(QStringLiteral("Exploratory"));
    ASSERT_TRUE(state.hasOpenProject());
    click(QStringLiteral("Exploratory"));
    ASSERT_EQ(state.selectedStudyDesign(), OrraStudyDesign::exploratory);

    openStep(QStringLiteral("Data Map"));
    dialogs->openAnswers.push_back(orra::testing::sourceRoot() / "examples" / "wellbeing-survey.csv");
    click(QStringLiteral("Import data\u2026"));
    waitForImport();
    ASSERT_EQ(state.dataset().rowCount(), 40u);
    openStep(QStringLiteral("Data Map"));
    click(QStringLiteral("Apply inferred roles"));

    openStep(QStringLiteral("Quantitative Descriptives"));
    auto* descriptives = screen<OrraQuantDescriptivesScreen>();
    ASSERT_NE(descriptives, nullptr);
    choose(descriptives->variablePicker(), QStringLiteral("total_score"));
    EXPECT_TRUE(tileValues(descriptives->tiles()).contains(QStringLiteral("17.90")))
        << tileValues(descriptives->tiles()).join(u'|').toStdString();

    // The scale the screen starts with: the five items, not sleep_hours,
    // which the inferred roles also made an item.
    openStep(QStringLiteral("Build & Test Measures"));
    auto* reliability = screen<OrraQuantReliabilityScreen>();
    ASSERT_NE(reliability, nullptr);
    QStringList ticked;
    auto* items = reliability->itemList()->model();
    for (int row = 0; row < items->rowCount(); ++row) {
        const QModelIndex index = items->index(row, 0);
        if (index.data(Qt::CheckStateRole).toInt() == Qt::Checked) ticked << index.data().toString();
    }
    EXPECT_EQ(ticked, (QStringList{"Q1", "Q2", "Q3", "Q4", "Q5"}));
    ASSERT_NE(reliability->tiles(), nullptr);
    EXPECT_TRUE(tileValues(reliability->tiles()).contains(QStringLiteral("0.504")))
        << tileValues(reliability->tiles()).join(u'|').toStdString();

    openStep(QStringLiteral("Report Builder"));
    ASSERT_NE(screen<OrraReportView>(), nullptr);
    const std::string text = exportReport("Wellbeing report.txt");
    // No group comparison: this design has no screen for one.
    EXPECT_EQ(quantSection(text), "QUANTITATIVE RESULTS\n"
                                  "Descriptive statistics:\n"
                                  "  total_score: M = 17.90, SD = 2.95, n = 40.\n"
                                  "Reliability for Scale (5 items: Q1, Q2, Q3, Q4, Q5): \u03B1 = 0.504, n = 36.\n");
}

} // namespace
}  // namespace main_road_tests
} // namespace orra::apptest
