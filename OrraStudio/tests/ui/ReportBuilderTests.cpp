// The report builder: settings edits reach the state and the report file at
// once, the preview follows every input of the report (also the design
// switched in the window's sidebar), the export writes exactly the composed
// report through the save panel (and a failed write changes nothing), and the
// copy puts the same report on the clipboard.

#include "PipelineWindowTestSupport.hpp"
#include "SetupScreenTestSupport.hpp"

#include "OrraStudio/app/report/OrraReportControls.hpp"
#include "OrraStudio/app/report/OrraReportView.hpp"
#include "VantrelUI/kit/GrowingTextField.hpp"
#include "VantrelUI/kit/OrraSwitch.hpp"

#include "project-model/report/OrraReportWorkspaceStore.hpp"

#include "testing/LargeQuantTable.hpp"
#include "testing/Waiting.hpp"

#include "VantrelCore/dataset/Table.hpp"
#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/NumberText.hpp"

#include <gmock/gmock.h>

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTest>

#include <cstdio>
#include <fstream>
#include <functional>

namespace orra::apptest {
namespace report_builder_tests {

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kSurvey = "id,Group,Score,Comment\n"
                              "1,North,3.5,Clear and kind\n"
                              "2,South,4.0,Too long for me\n"
                              "3,North,2.5,Would come back\n"
                              "4,South,4.5,Nothing to add\n"
                              "5,North,3.0,Friendly staff\n";

class ReportBuilderTest : public SetupScreenTest {
protected:
    // "Study" with the survey, roles inferred, and the file state at rest.
    void openSurvey() {
        openWithCSV(kSurvey);
        state.applyInferredStrands();
        state.saveProject();
        state.flushAreaWrites();
        ASSERT_FALSE(state.isDirty());
    }
    std::filesystem::path reportFile() const { return *state.projectURL() / "report" / "workspace.json"; }
    std::optional<OrraReportWorkspace> storedReport() {
        state.flushAreaWrites();
        return OrraReportWorkspaceStore::load(*state.projectURL());
    }
    std::string composed() const { return OrraReportComposer::compose(state.reportComposerInput()); }
    static std::string text(const QString& q) { return q.toUtf8().toStdString(); }
    static void click(QAbstractButton* button) {
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled()) << text(button->text());
        QTest::mouseClick(button, Qt::LeftButton);
        QApplication::processEvents();
    }
};

TEST_F(ReportBuilderTest, WithoutAProjectEditsStayInMemory) {
    OrraReportView screen(state);
    uitest::settle(screen, {1100, 900});

    EXPECT_EQ(screen.previewText(), "");
    EXPECT_EQ(screen.previewLabel()->text(), QStringLiteral("Open a project with data to preview the report."));
    EXPECT_FALSE(screen.exportButton()->isEnabled());
    EXPECT_FALSE(screen.copyButton()->isEnabled());
    EXPECT_TRUE(screen.authorField()->isEnabled());

    QTest::keyClicks(screen.authorField(), QStringLiteral("Team"));
    EXPECT_EQ(state.reportWorkspaceStorage().authorLine, "Team");
    EXPECT_TRUE(state.isDirty());
    EXPECT_EQ(screen.previewText(), ""); // still nothing to preview
    state.flushAreaWrites(); // a write would have landed by now
    EXPECT_FALSE(std::filesystem::exists(root() / "report"));
}

TEST_F(ReportBuilderTest, EveryEditIsStoredAsTypedWrittenAtOnceAndPreviewed) {
    openSurvey();
    OrraReportView screen(state);
    uitest::settle(screen, {1100, 900});
    ASSERT_EQ(screen.previewText(), composed());

    // Stored as typed: the trailing space is kept, not trimmed. The keys do
    // not compose the report: the preview follows once typing pauses.
    const std::string beforeTyping = screen.previewText();
    QTest::keyClicks(screen.authorField(), QStringLiteral("\u00C5sa Berg "));
    EXPECT_EQ(state.reportWorkspaceStorage().authorLine, "\u00C5sa Berg ");
    EXPECT_TRUE(state.isDirty());
    ASSERT_TRUE(storedReport().has_value());
    EXPECT_EQ(storedReport()->authorLine, "\u00C5sa Berg ");
    EXPECT_EQ(screen.previewText(), beforeTyping) << "a key composed the report";
    ASSERT_TRUE(orra::testing::waitUntil([&] { return screen.previewText() == composed(); }));
    EXPECT_THAT(screen.previewText(), HasSubstr("\n\u00C5sa Berg\n"));

    auto* introduction = screen.introductionField();
    introduction->setFocus();
    QTest::keyClicks(introduction, QStringLiteral("First line"));
    QTest::keyClick(introduction, Qt::Key_Return);
    QTest::keyClicks(introduction, QStringLiteral("second\u00A0line"));
    EXPECT_EQ(state.reportWorkspaceStorage().customIntroduction, "First line\nsecond\u00A0line");
    EXPECT_EQ(storedReport()->customIntroduction, "First line\nsecond\u00A0line");
    EXPECT_THAT(screen.previewText(), Not(HasSubstr("First line")));
    ASSERT_TRUE(orra::testing::waitUntil([&] { return screen.previewText() == composed(); }));
    EXPECT_THAT(screen.previewText(), HasSubstr("First line\nsecond\u00A0line"));

    // A cleared field stores the empty string.
    screen.authorField()->selectAll();
    QTest::keyClick(screen.authorField(), Qt::Key_Delete);
    EXPECT_EQ(storedReport()->authorLine, "");
}

TEST_F(ReportBuilderTest, SectionSwitchesAppendOnceAndRemoveEveryCopy) {
    openSurvey();
    OrraReportWorkspace seeded = state.reportWorkspaceStorage();
    seeded.enabledSections = {OrraReportSection::quotes, OrraReportSection::methods, OrraReportSection::quotes};
    state.setReportWorkspaceStorage(seeded);
    OrraReportView screen(state);
    uitest::settle(screen, {1100, 900});

    struct Case {
        OrraReportSection section;
        std::vector<OrraReportSection> after;
    };
    using enum OrraReportSection;
    const Case steps[] = {
        {quotes, {methods}},                     // off: both copies go
        {rigor, {methods, rigor}},               // on: appended at the end
        {quotes, {methods, rigor, quotes}},      // on again: once
        {methods, {rigor, quotes}},              // off: the others keep their order
    };
    for (const Case& step : steps) {
        OrraSwitch* toggle = screen.sectionSwitch(step.section);
        ASSERT_NE(toggle, nullptr);
        const bool wasOn = toggle->isChecked();
        click(toggle);
        EXPECT_EQ(toggle->isChecked(), !wasOn);
        EXPECT_EQ(state.reportWorkspaceStorage().enabledSections, step.after) << rawValue(step.section);
        EXPECT_EQ(storedReport()->enabledSections, step.after) << rawValue(step.section);
        EXPECT_EQ(screen.previewText(), composed());
    }
    EXPECT_THAT(screen.previewText(), Not(HasSubstr("METHOD")));
    // The switches are labelled and ordered as the sections are declared.
    QStringList labels;
    for (OrraReportSection section : vantrel::allCases<OrraReportSection>()) labels << screen.sectionSwitch(section)->text();
    EXPECT_EQ(labels, (QStringList{"Methods summary", "Quantitative results", "Qualitative themes",
                                   "Integration narrative", "Rigor checklist", "Illustrative quotes"}));
}

TEST_F(ReportBuilderTest, StepperKeepsItsChangesWithinOneToTwentyAndShowsTheStoredValue) {
    openSurvey();
    struct Case {
        std::int64_t stored;
        int direction; // -1 minus, +1 plus
        std::optional<std::int64_t> after; // absent: the button is disabled
    };
    const Case cases[] = {
        {5, +1, 6}, {5, -1, 4}, {1, -1, std::nullopt}, {20, +1, std::nullopt}, {2, -1, 1}, {19, +1, 20},
        // A decoded file may hold anything: its value shows, and a step comes back into the range.
        {25, -1, 20}, {25, +1, std::nullopt}, {-3, +1, 1}, {-3, -1, std::nullopt},
    };
    for (const Case& c : cases) {
        OrraReportWorkspace seeded = state.reportWorkspaceStorage();
        seeded.maxQuotes = c.stored;
        state.setReportWorkspaceStorage(seeded);
        OrraReportView screen(state);
        OrraStepper* stepper = screen.maxQuotesStepper();
        const std::string storedLabel = "Max quotes: " + vantrel::numtext::integer(c.stored);
        EXPECT_EQ(text(stepper->label()->text()), storedLabel);
        QAbstractButton* button = c.direction < 0 ? static_cast<QAbstractButton*>(stepper->decrementButton())
                                                  : static_cast<QAbstractButton*>(stepper->incrementButton());
        const std::string where = std::to_string(c.stored) + (c.direction < 0 ? " minus" : " plus");
        if (!c.after) {
            EXPECT_FALSE(button->isEnabled()) << where;
            continue;
        }
        click(button);
        EXPECT_EQ(state.reportWorkspaceStorage().maxQuotes, *c.after) << where;
        EXPECT_EQ(storedReport()->maxQuotes, *c.after) << where;
        EXPECT_EQ(text(stepper->label()->text()), "Max quotes: " + vantrel::numtext::integer(*c.after)) << where;
    }
}

// Whatever the report is composed from changes, the preview follows once the
// event loop turns, so it never shows a report that Export would not write.
TEST_F(ReportBuilderTest, PreviewFollowsEveryInputOfTheReport) {
    openSurvey();
    OrraReportView screen(state);
    uitest::settle(screen, {1100, 900});

    // A change of the report settings made elsewhere shows in the controls and the preview.
    OrraReportWorkspace elsewhere = state.reportWorkspaceStorage();
    elsewhere.authorLine = "Changed elsewhere";
    elsewhere.maxQuotes = 7;
    elsewhere.enabledSections = {OrraReportSection::methods, OrraReportSection::quantitative,
                                 OrraReportSection::qualitative, OrraReportSection::integration};
    state.setReportWorkspaceStorage(elsewhere);
    EXPECT_EQ(screen.authorField()->text(), QStringLiteral("Changed elsewhere"));
    EXPECT_EQ(screen.maxQuotesStepper()->label()->text(), QStringLiteral("Max quotes: 7"));
    EXPECT_TRUE(screen.sectionSwitch(OrraReportSection::integration)->isChecked());
    QApplication::processEvents();
    EXPECT_THAT(screen.previewText(), HasSubstr("Changed elsewhere"));
    EXPECT_EQ(screen.previewText(), composed());

    struct Change {
        const char* input;
        std::function<void()> make;
    };
    const Change changes[] = {
        {"the quantitative settings",
         [&] {
             OrraQuantSettings quant = state.quantSettingsStorage();
             quant.selectedDescriptiveVariableName = "Score";
             quant.selectedDescriptiveGroupName = "Group";
             state.setQuantSettingsStorage(quant);
         }},
        {"the study design", [&] { state.setStudyDesign(OrraStudyDesign::exploratory); }},
        {"a theme, the qualitative update time unchanged",
         [&] {
             OrraQualWorkspace qual = state.qualWorkspaceStorage();
             qual.themes.push_back(OrraQualTheme{});
             qual.themes.back().id = vantrel::UUID::random();
             qual.themes.back().name = "Pacing";
             state.setQualWorkspaceStorage(qual);
         }},
        {"the integration narrative",
         [&] {
             OrraIntegrationWorkspace integration = state.integrationWorkspaceStorage();
             integration.integrationNarrative = "Both strands agree on pacing.";
             state.setIntegrationWorkspaceStorage(integration);
         }},
        {"the dataset",
         [&] {
             const auto csv = root() / "more.csv";
             std::ofstream(csv, std::ios::binary) << "id,Group,Score\n1,North,2.5\n2,South,3.5\n";
             state.importData(csv);
         }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.input);
        const std::string before = screen.previewText();
        change.make();
        ASSERT_NE(composed(), before);
        QApplication::processEvents();
        EXPECT_EQ(screen.previewText(), composed());
    }
}

TEST_F(ReportBuilderTest, ExportWritesTheComposedReportAndSaysWhere) {
    openWithCSV(kSurvey);
    state.applyInferredStrands();
    OrraReportView screen(state);
    uitest::settle(screen, {1100, 900});
    const auto target = root() / "exports" / "R\u00E9sum\u00E9 report.txt";
    std::filesystem::create_directories(target.parent_path());

    // Cancelled: nothing written, no message.
    dialogs->saveAnswers = {std::nullopt};
    click(screen.exportButton());
    state.flushAreaWrites(); // an export would have been written by now
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_EQ(screen.exportMessage(), std::nullopt);
    EXPECT_TRUE(screen.exportMessageLabel()->isHidden());

    QTest::keyClicks(screen.authorField(), QStringLiteral("\u00C5sa"));
    dialogs->saveAnswers = {target};
    click(screen.exportButton());
    // Written on the writer: the message comes once the file is on disk
    // (the click's events may already have taken it in).
    state.flushAreaWrites();
    const std::string written = vantrel::Files::readAll(target);
    EXPECT_EQ(written, composed());
    EXPECT_THAT(written, HasSubstr("\n\xC3\x85sa\n")); // "Å" in UTF-8
    const std::string saved = "Saved to " + target.string();
    EXPECT_EQ(screen.exportMessage(), saved);
    EXPECT_EQ(text(screen.exportMessageLabel()->text()), saved);
    EXPECT_TRUE(screen.exportMessageLabel()->isVisibleTo(&screen));

    // A copy replaces the message.
    click(screen.copyButton());
    EXPECT_EQ(screen.exportMessage(), "Copied report to clipboard.");
}

TEST_F(ReportBuilderTest, FailedExportShowsTheErrorAndChangesNothing) {
    openSurvey();
    OrraReportView screen(state);
    uitest::settle(screen, {1100, 900});
    const auto target = root() / "report.txt";
    vantrel::Files::writeAtomically(target, "kept\n");
    const OrraReportWorkspace settings = state.reportWorkspaceStorage();
    const std::string preview = screen.previewText();

    // The message is the failure's own sentence, as the state's export says it.
    vantrel::Files::setWriteFailureInjectionForTesting([](std::string_view step) { return step == "rename"; });
    std::string expected;
    state.exportReport(target, [&](std::optional<std::string> failure) { expected = failure.value_or(""); });
    state.flushAreaWrites();
    dialogs->saveAnswers = {target};
    click(screen.exportButton());
    state.flushAreaWrites();
    vantrel::Files::setWriteFailureInjectionForTesting(nullptr);

    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(screen.exportMessage(), expected);
    EXPECT_EQ(text(screen.exportMessageLabel()->text()), expected);
    EXPECT_EQ(vantrel::Files::readAll(target), "kept\n");
    EXPECT_EQ(state.reportWorkspaceStorage(), settings);
    EXPECT_EQ(screen.previewText(), preview);
    EXPECT_FALSE(state.isDirty());
}

TEST_F(ReportBuilderTest, CopyTakesTheCurrentReport) {
    openSurvey();
    OrraReportView screen(state);
    uitest::settle(screen, {1100, 900});
    QGuiApplication::clipboard()->setText(QStringLiteral("something else"));

    // The settings write refreshes first, so the copy holds the new author.
    QTest::keyClicks(screen.authorField(), QStringLiteral("Copied Author"));
    click(screen.copyButton());
    EXPECT_EQ(text(QGuiApplication::clipboard()->text()), composed());
    EXPECT_THAT(text(QGuiApplication::clipboard()->text()), HasSubstr("Copied Author"));
    EXPECT_EQ(screen.exportMessage(), "Copied report to clipboard.");

    // A change made just before the copy is in it, as it would be in an export.
    OrraQuantSettings quant = state.quantSettingsStorage();
    quant.selectedDescriptiveVariableName = "Score";
    quant.selectedDescriptiveGroupName = "Group";
    state.setQuantSettingsStorage(quant);
    QTest::mouseClick(screen.copyButton(), Qt::LeftButton);
    EXPECT_THAT(text(QGuiApplication::clipboard()->text()), HasSubstr("Group = North"));
    EXPECT_EQ(text(QGuiApplication::clipboard()->text()), composed());
}

TEST_F(ReportBuilderTest, IntroductionFieldGrowsFromTwoToFiveLines) {
    OrraReportView screen(state);
    uitest::settle(screen, {1100, 900});
    auto* field = screen.introductionField();
    struct Case {
        const char* text;
        int lines;
    };
    const Case cases[] = {{"", 2}, {"one", 2}, {"one\ntwo\nthree", 3}, {"1\n2\n3\n4\n5\n6\n7", 5}, {"a\nb", 2}};
    int previousHeight = 0;
    for (const Case& c : cases) {
        // Set from the state, as a change made elsewhere arrives.
        OrraReportWorkspace workspace = state.reportWorkspaceStorage();
        workspace.customIntroduction = c.text;
        state.setReportWorkspaceStorage(workspace);
        QApplication::processEvents();
        EXPECT_EQ(text(field->toPlainText()), c.text);
        EXPECT_EQ(field->visibleLines(), c.lines) << c.text;
        if (c.lines == 3) {
            EXPECT_GT(field->height(), previousHeight);
        }
        previousHeight = field->height();
    }
}

TEST_F(ReportBuilderTest, ScreenshotsAndSurfaces) {
    {
        OrraReportView empty(state);
        screenshots(empty, empty.page(), QStringLiteral("report-builder-empty"));
    }
    openSurvey();
    OrraQuantSettings quant = state.quantSettingsStorage();
    quant.selectedDescriptiveVariableName = "Score";
    quant.selectedDescriptiveGroupName = "Group";
    state.setQuantSettingsStorage(quant);
    OrraReportView screen(state);
    QTest::keyClicks(screen.authorField(), QStringLiteral("\u00C5sa Berg, Evaluation Team"));
    screen.introductionField()->setFocus();
    QTest::keyClicks(screen.introductionField(), QStringLiteral("This report summarises the spring survey."));
    click(screen.sectionSwitch(OrraReportSection::quotes));
    click(screen.copyButton());
    screenshots(screen, screen.page(), QStringLiteral("report-builder"), {1100, 1400});

    // The card surfaces stay white in the dark appearance, the page does not.
    uitest::AppearanceGuard dark(true);
    uitest::settle(screen, {1100, 900});
    const QImage image = screen.page()->grab().toImage();
    const QPoint insideField = screen.authorField()->mapTo(screen.page(), QPoint(screen.authorField()->width() - 8, 8));
    EXPECT_TRUE(uitest::near(uitest::pixel(image, insideField), QColor(Qt::white)));
    EXPECT_FALSE(uitest::near(uitest::pixel(image, QPoint(4, 4)), QColor(Qt::white), 40));
}

// A measurement, run on request (--gtest_also_run_disabled_tests): one
// keystroke in the author field on a project of 100,000 rows x 40 columns with
// a descriptive variable, a grouping and a group comparison selected. The
// figure is logged only.
TEST_F(ReportBuilderTest, DISABLED_MeasureKeystrokeOnLargeProject) {
    std::string csv = "group";
    for (int c = 1; c < 40; ++c) csv += ",q" + std::to_string(c);
    csv += '\n';
    csv.reserve(100'000 * 40 * 3);
    for (int r = 0; r < 100'000; ++r) {
        csv += static_cast<char>('A' + r % 8);
        for (int c = 1; c < 40; ++c) {
            const int v = (r * 31 + c * 17) % 101;
            csv += ',';
            csv += v == 0 ? std::string("NA") : std::to_string(v % 7 + 1);
        }
        csv += '\n';
    }
    openWithCSV(csv);
    state.applyInferredStrands();
    OrraQuantSettings quant = state.quantSettingsStorage();
    quant.selectedDescriptiveVariableName = "q1";
    quant.selectedDescriptiveGroupName = "group";
    quant.selectedOutcomeVariableName = "q2";
    quant.selectedGroupVariableName = "group";
    quant.selectedReliabilityItemNames = {"q1", "q2", "q3", "q4", "q5"};
    state.setQuantSettingsStorage(quant);

    OrraReportView screen(state);
    uitest::settle(screen, {1100, 900});
    screen.authorField()->setFocus();
    QElapsedTimer timer;
    qint64 worst = 0;
    qint64 total = 0;
    const QString typed = QStringLiteral("Evaluation");
    for (QChar c : typed) {
        timer.restart();
        QTest::keyClick(screen.authorField(), c.toLatin1());
        screen.repaint();
        const qint64 elapsed = timer.elapsed();
        worst = std::max(worst, elapsed);
        total += elapsed;
    }
    std::printf("[ measure  ] report author keystroke on 100000 x 40: mean %lld ms, worst %lld ms over %lld keys\n",
                static_cast<long long>(total / typed.size()), static_cast<long long>(worst),
                static_cast<long long>(typed.size()));
    EXPECT_EQ(state.reportWorkspaceStorage().authorLine, "Evaluation");
    EXPECT_THAT(screen.previewText(), HasSubstr("Evaluation"));
}

// Every line of figures is laid out left to right in the preview, as a reader
// of the exported file sees it, whatever script its names are in: the line's
// paragraph runs left to right from the left edge, and it stays one line. A
// label holding a line or paragraph separator stays on its figures' line (and
// a name with a paragraph separator gives no block of its own).
// A table too large for the window's thread: the first show reads none of
// its rows there. The descriptive lines, the reliability and the group
// comparison are made on workers while a busy line shows and Export waits
// (Copy has nothing yet); then the preview is the report composed from them,
// the same as the state composes it, and Export is back.
TEST_F(ReportBuilderTest, ALargeTablesFiguresAreMadeOnWorkersWhileTheScreenShows) {
    const auto csv = root() / "large.csv";
    orra::testing::writeLargeQuantCSV(csv, static_cast<int>(OrraStudioState::kBackgroundAnalysisRows), 4, 4);
    openWithFile(csv);
    OrraQuantSettings settings = state.quantSettingsStorage();
    settings.selectedDescriptiveVariableName = "m1";
    settings.selectedDescriptiveGroupName = "site";
    settings.selectedReliabilityItemNames = {"m1", "m2", "m3"};
    settings.reliabilityItemsChosen = true;
    settings.selectedOutcomeVariableName = "m2";
    settings.selectedGroupVariableName = "site";
    settings.groupComparisonChosen = true;
    state.commitQuantSettings(settings);
    state.flushAreaWrites();

    const vantrel::TableReads reads;
    OrraReportView screen(state);
    uitest::settle(screen, {1100, 900});
    EXPECT_EQ(reads.rows(), 0u) << "the report's figures were made on the window's thread";
    auto* busy = screen.findChild<QWidget*>(QStringLiteral("reportBusy"));
    ASSERT_NE(busy, nullptr);
    EXPECT_TRUE(busy->isVisibleTo(&screen));
    EXPECT_FALSE(screen.exportButton()->isEnabled());
    EXPECT_FALSE(screen.copyButton()->isEnabled());

    // The preview is composed once every figure is kept.
    ASSERT_TRUE(orra::testing::waitUntil([&] { return !screen.previewText().empty(); }));
    uitest::settle(screen, {1100, 900});
    EXPECT_FALSE(busy->isVisibleTo(&screen));
    EXPECT_TRUE(screen.exportButton()->isEnabled());
    EXPECT_EQ(screen.previewText(), composed());
    EXPECT_THAT(screen.previewText(), HasSubstr("m1: M = "));
    EXPECT_THAT(screen.previewText(), HasSubstr("Reliability for "));
    EXPECT_THAT(screen.previewText(), HasSubstr("m2 by site: "));
}

TEST_F(ReportBuilderTest, LinesOfFiguresReadLeftToRightWhateverTheirNames) {
    struct Case {
        const char* what;
        std::string group;
        std::string outcome;
        std::string first; // the first group's label
        std::string second;
    };
    const Case cases[] = {
        {"Hebrew", "\u05D0\u05EA\u05E8", "\u05E6\u05D9\u05D5\u05DF", "\u05E6\u05E4\u05D5\u05DF", "\u05D3\u05E8\u05D5\u05DD"},
        {"Arabic", "\u0627\u0644\u0645\u0648\u0642\u0639", "\u0627\u0644\u0646\u062A\u064A\u062C\u0629",
         "\u0634\u0645\u0627\u0644", "\u062C\u0646\u0648\u0628"},
        {"line separator", "Site", "Score", "Genf\u2028Zug", "Basel"},
        {"paragraph separator", "Site", "Score", "Bern\u2029Thun", "Basel"},
        {"Hebrew with a line separator", "\u05D0\u05EA\u05E8", "Score", "\u05E6\u05E4\u05D5\u05DF\u2028\u05D3", "Basel"},
    };
    int project = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto csv = root() / ("labels-" + std::to_string(++project) + ".csv");
        std::ofstream(csv, std::ios::binary) << "id," << c.group << "," << c.outcome << "\n1," << c.first << ",3.5\n2,"
                                             << c.second << ",4.0\n3," << c.first << ",2.5\n4," << c.second
                                             << ",4.5\n5," << c.first << ",3.0\n";
        state.openProject(makePackage("Study " + std::to_string(project)));
        state.importData(csv);
        ASSERT_FALSE(state.importError().has_value()) << *state.importError();
        OrraQuantSettings quant = state.quantSettingsStorage();
        quant.selectedDescriptiveVariableName = quant.selectedOutcomeVariableName = c.outcome;
        quant.selectedDescriptiveGroupName = quant.selectedGroupVariableName = c.group;
        quant.groupComparisonChosen = true;
        state.setQuantSettingsStorage(quant);

        OrraReportView screen(state);
        uitest::settle(screen, {1100, 900});
        const auto* document = screen.previewLabel()->findChild<QTextDocument*>();
        ASSERT_NE(document, nullptr);
        EXPECT_EQ(text(document->toPlainText()) + "\n", composed());
        int figures = 0;
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            const QString line = block.text();
            EXPECT_EQ(line.contains(QStringLiteral("Thun")), line.contains(QStringLiteral("Bern"))) << text(line);
            if (!line.contains(QStringLiteral("M = ")) && !line.contains(QStringLiteral("F(")) && !line.contains(QStringLiteral("H(")))
                continue;
            ++figures;
            const QTextLayout* layout = block.layout();
            ASSERT_NE(layout, nullptr);
            EXPECT_EQ(layout->textOption().textDirection(), Qt::LeftToRight) << text(line);
            ASSERT_EQ(layout->lineCount(), 1) << text(line);
            EXPECT_NEAR(layout->lineAt(0).naturalTextRect().left(), 0.0, 0.5) << text(line);
            // The figures come after the name: the first figure's place lies right of the line's start.
            const int at = static_cast<int>(line.indexOf(QStringLiteral(" = ")));
            EXPECT_GT(layout->lineAt(0).cursorToX(at), layout->lineAt(0).cursorToX(0)) << text(line);
        }
        // The outcome's line, its two groups, the comparison and its two groups.
        EXPECT_EQ(figures, 6) << text(document->toPlainText());
    }
}

class ReportInTheWindow : public PipelineWindowTest {};

// What a reader met: the builder open, the design switched in the
// sidebar; the preview, the clipboard and the exported file are one report.
TEST_F(ReportInTheWindow, ADesignSwitchedInTheSidebarReachesPreviewCopyAndExport) {
    const auto csv = root() / "survey.csv";
    std::ofstream(csv, std::ios::binary) << kSurvey;
    state.openProject(makePackage("Study"));
    state.importData(csv);
    state.applyInferredStrands();
    state.applyStudyDesign(OrraStudyDesign::exploratory);
    state.goToPipelineStep(OrraPipelineStepID::report);
    window.show();
    settle();
    ASSERT_NE(screen<OrraReportView>(), nullptr);
    const std::string exploratory = screen<OrraReportView>()->previewText();

    OrraDesignSegment* explanatory = nullptr;
    // The segments have no meta-object of their own: tell them by their C++ type.
    for (auto* button : window.findChildren<QAbstractButton*>()) {
        auto* segment = dynamic_cast<OrraDesignSegment*>(button);
        if (segment && segment->design() == OrraStudyDesign::explanatory && segment->isVisibleTo(&window))
            explanatory = segment;
    }
    click(explanatory, QStringLiteral("Explanatory"));
    ASSERT_EQ(state.selectedStudyDesign(), OrraStudyDesign::explanatory);
    auto* report = screen<OrraReportView>();
    ASSERT_NE(report, nullptr);
    ASSERT_NE(report->previewText(), exploratory);

    click(report->copyButton(), QStringLiteral("Copy to clipboard"));
    const auto target = root() / "report.txt";
    ASSERT_NO_FATAL_FAILURE(exportFromTheReportScreen(target));
    const std::string exported = vantrel::Files::readAll(target);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), exported);
    EXPECT_EQ(report->previewLabel()->text().toStdString() + "\n", exported);
}

} // namespace
}  // namespace report_builder_tests
} // namespace orra::apptest
