// The report road of the workspace state: the composer's input with fresh
// quantitative lines from the open project, and the export of the composed
// text. The expected lines are the R figures of data/report/quant-reference.R
// for data/report/quant-fixture.csv (see ReportSnapshotTests.cpp).

#include "AnotherAccount.hpp"
#include "QuantFixture.hpp"
#include "StateTestSupport.hpp"

#include "VantrelCore/import/SpreadsheetImporter.hpp"
#include "VantrelCore/stats/DescriptiveStatistics.hpp"
#include "VantrelCore/stats/GroupComparisonEngine.hpp"
#include "VantrelCore/stats/ReliabilityAnalyzer.hpp"
#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/Text.hpp"
#include "testing/BidiVisual.hpp"
#include "testing/TestData.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <clocale>
#include <string>
#include <thread>

namespace orra {
namespace report_operations_tests {

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using vantrel::VariableKind;

class ReportOperations : public testing::StateTest {
protected:
    // A project "Teacher Wellbeing Study" (explanatory design) holding the
    // fixture with its roles, the quantitative selections and report settings.
    std::filesystem::path makeFixtureProject() {
        const auto url = makePackage("wellbeing", "Teacher Wellbeing Study");
        OrraProjectManifest manifest = OrraProjectArchive::loadManifest(url);
        manifest.design = OrraStudyDesign::explanatory;
        OrraProjectArchive::saveManifest(manifest, url, testing::fixedNow());

        OrraProjectDatasetStore::save(testing::quantFixtureDataset(), url);

        OrraQuantSettings quant;
        quant.selectedDescriptiveVariableName = "Stress";
        quant.selectedDescriptiveGroupName = "School";
        quant.selectedReliabilityItemNames = {"Q4", "Q2", "Q1", "Q3"};
        quant.reliabilityItemsChosen = true; // the design has no reliability step
        quant.constructName = "Wellbeing";
        quant.selectedOutcomeVariableName = "Spread";
        quant.selectedGroupVariableName = "Program";
        OrraQuantSettingsStore::save(quant, url);

        OrraReportWorkspace report("  A research team ", "", OrraReportWorkspace::defaultSections(), 5,
                                   std::chrono::floor<std::chrono::seconds>(testing::fixedNow()));
        OrraReportWorkspaceStore::save(report, url);
        return url;
    }

    // A project over the CSV text of columns id, site and score (and items
    // named Q…): site the grouping, score the outcome, and both chosen for the descriptives and
    // the group comparison.
    std::filesystem::path makeSitesProject(const std::string& name, const std::string& title, const std::string& csv) {
        const auto url = makePackage(name, title);
        vantrel::Files::writeAtomically(root / (name + ".csv"), csv);
        vantrel::ImportedDataset dataset = vantrel::SpreadsheetImporter::importData(root / (name + ".csv"));
        for (auto& variable : dataset.variables)
            variable.assignType(variable.name == "site"    ? VariableKind::grouping
                                : variable.name == "score" ? VariableKind::outcome
                                : variable.name.starts_with("Q") ? VariableKind::psychometricItem
                                                                 : VariableKind::administrative);
        OrraProjectDatasetStore::save(dataset, url);
        OrraQuantSettings quant;
        quant.selectedDescriptiveVariableName = "score";
        quant.selectedDescriptiveGroupName = "site";
        quant.selectedOutcomeVariableName = "score";
        quant.selectedGroupVariableName = "site";
        OrraQuantSettingsStore::save(quant, url);
        return url;
    }

    static std::string readText(const std::filesystem::path& path) { return vantrel::Files::readAll(path); }
};

TEST_F(ReportOperations, InputWithoutAProject) {
    auto state = makeState();
    const OrraReportComposerInput input = state->reportComposerInput();
    EXPECT_EQ(input.title, "Untitled Study");
    EXPECT_EQ(input.designLabel, std::nullopt);
    EXPECT_EQ(input.rowCount, 0);
    EXPECT_EQ(input.variableCount, 0);
    EXPECT_EQ(input.quantSnapshot, OrraReportQuantSnapshot{});
    EXPECT_EQ(input.reportWorkspace, state->reportWorkspaceStorage());
}

TEST_F(ReportOperations, InputOfAnOpenProjectCarriesItsRecordsAndTheLinesOfR) {
    auto state = makeState();
    state->openProject(makeFixtureProject());

    const OrraReportComposerInput input = state->reportComposerInput();
    EXPECT_EQ(input.title, "Teacher Wellbeing Study");
    EXPECT_EQ(input.designLabel, "Explanatory Sequential");
    EXPECT_EQ(input.authorLine, "  A research team ");
    EXPECT_EQ(input.rowCount, 24);
    EXPECT_EQ(input.variableCount, 10);
    EXPECT_EQ(input.qualWorkspace, state->qualWorkspaceStorage());
    EXPECT_EQ(input.integrationWorkspace, state->integrationWorkspaceStorage());
    EXPECT_EQ(input.reportWorkspace, state->reportWorkspaceStorage());

    const OrraReportQuantSnapshot& snapshot = input.quantSnapshot;
    EXPECT_THAT(snapshot.descriptiveLines,
                ElementsAre("Stress: M = 3.43, SD = 0.47, n = 23.", "  School = east: M = 3.89, SD = 0.52, n = 4.",
                            "  School = North: M = 3.36, SD = 0.36, n = 5.",
                            "  School = \u00D6stra: M = 3.61, SD = 0.12, n = 4.",
                            "  School = South: M = 3.22, SD = 0.39, n = 5.",
                            "  School = West: M = \u2014, SD = \u2014, n = 0.",
                            "  Without a School value: M = 3.18, SD = 0.60, n = 5."));
    // Items stored out of order still make one four-item scale (psych::alpha 0.944467).
    EXPECT_EQ(snapshot.reliabilityLine, "Reliability for Wellbeing (4 items: Q1, Q2, Q3, Q4): \u03B1 = 0.944, n = 23.");
    // Welch selected: oneway.test F(2, 11.6166) = 2.139820, p = 0.161741; aov eta2 = 0.012230.
    EXPECT_THAT(snapshot.groupComparisonLines,
                ElementsAre("Spread by Program: F(2, 11.62) = 2.140, p = 0.162, \u03B7\u00B2 = 0.012.",
                            "  A: M = 5.00, SD = 0.13, n = 8.", "  B: M = 5.50, SD = 3.42, n = 8.",
                            "  C: M = 5.19, SD = 0.22, n = 8."));
}

// The example survey as a researcher brings it: imported with its inferred
// roles and nothing chosen. sleep_hours is numeric and takes the item role,
// but its values read as no scale item, so the default scale is Q1 to Q5.
// R 4.2 + psych, the default listwise rule (36 complete cases):
//   psych::alpha(na.omit(d[, c("Q1","Q2","Q3","Q4","Q5")]))$total$raw_alpha  0.5038799
//   (with sleep_hours as a sixth item: 0.4396095)
TEST_F(ReportOperations, TheExampleSurveyReportsOnlyFiguresTheResearcherCouldSeeOrChose) {
    auto state = makeState();
    const auto url = makePackage("survey", "Wellbeing");
    state->openProject(url);
    state->setStudyDesign(OrraStudyDesign::convergent);
    state->importData(orra::testing::sourceRoot() / "examples" / "wellbeing-survey.csv");
    ASSERT_TRUE(waitForImport(*state));
    ASSERT_EQ(state->importError(), std::nullopt);

    const OrraQuantSettings& defaults = state->quantSettingsStorage();
    EXPECT_THAT(defaults.selectedReliabilityItemNames, ElementsAre("Q1", "Q2", "Q3", "Q4", "Q5"));
    EXPECT_FALSE(defaults.reliabilityItemsChosen);
    // The comparison's defaults take the outcome role and a background role, not the first item.
    EXPECT_EQ(defaults.selectedOutcomeVariableName, "total_score");
    EXPECT_EQ(defaults.selectedGroupVariableName, "gender");
    const auto alpha = state->reliabilityResult();
    ASSERT_TRUE(alpha && alpha->alpha);
    EXPECT_NEAR(*alpha->alpha, 0.5038799, 5e-7);
    const std::string defaultScale = "Reliability for Scale (5 items: Q1, Q2, Q3, Q4, Q5): \u03B1 = 0.504, n = 36.";

    struct Case {
        OrraStudyDesign design;
        bool chooseItems;
        std::optional<std::string> reliabilityLine;
        bool comparison;
    };
    const Case cases[] = {
        // No reliability step: the scale nobody saw stays out.
        {OrraStudyDesign::convergent, false, std::nullopt, true},
        {OrraStudyDesign::explanatory, false, std::nullopt, true},
        // The reliability screen is a step; the comparison screen is not.
        {OrraStudyDesign::exploratory, false, defaultScale, false},
        // Items picked (on that screen, before the design changed) are reported everywhere.
        {OrraStudyDesign::convergent, true, defaultScale, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(label(c.design)) + (c.chooseItems ? ", items chosen" : ""));
        state->applyStudyDesign(c.design);
        if (c.chooseItems) {
            // Off and on again, as the screen's switch does.
            state->toggleReliabilityItem("Q5");
            state->toggleReliabilityItem("Q5");
            ASSERT_TRUE(state->quantSettingsStorage().reliabilityItemsChosen);
        }
        const OrraReportQuantSnapshot snapshot = state->reportComposerInput().quantSnapshot;
        EXPECT_EQ(snapshot.reliabilityLine, c.reliabilityLine);
        if (c.comparison) {
            ASSERT_FALSE(snapshot.groupComparisonLines.empty());
            EXPECT_TRUE(snapshot.groupComparisonLines.front().starts_with("total_score by gender: "))
                << snapshot.groupComparisonLines.front();
        } else {
            EXPECT_THAT(snapshot.groupComparisonLines, IsEmpty());
        }
    }

    // The choice is stored with the project.
    state->flushAreaWrites();
    const auto stored = OrraQuantSettingsStore::load(url);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->reliabilityItemsChosen);
}

TEST_F(ReportOperations, CanonicallyEqualLabelsAreOneGroupInEverySection) {
    // The fixture types "Östra" composed (row 7, met first) and decomposed (row 11).
    auto state = makeState();
    state->openProject(makeFixtureProject());
    OrraQuantSettings quant = state->quantSettingsStorage();
    quant.selectedOutcomeVariableName = "Stress";
    quant.selectedGroupVariableName = "School";
    state->setQuantSettingsStorage(quant);

    const auto grouped = state->groupedDescriptives();
    ASSERT_EQ(grouped.size(), 6u);
    EXPECT_EQ(grouped[2].label, "\u00D6stra");
    EXPECT_EQ(grouped[2].n, 4);
    EXPECT_EQ((std::vector<std::string>{grouped[0].label, grouped[1].label, grouped[3].label, grouped[4].label,
                                        grouped[5].label}),
              (std::vector<std::string>{"east", "North", "South", "West", "Without a School value"}));
    EXPECT_EQ(grouped[4].n, 0);

    const OrraReportQuantSnapshot snapshot = state->reportComposerInput().quantSnapshot;
    EXPECT_THAT(snapshot.descriptiveLines, ::testing::Contains("  School = \u00D6stra: M = 3.61, SD = 0.12, n = 4."));
    // quant-reference.R, Stress by School with both spellings as one group:
    // aov F(3, 14) = 2.690204, p = 0.086365, eta2 = 0.365672. The line names
    // the group and the rows the figures leave out, as the screen does.
    ASSERT_FALSE(snapshot.groupComparisonLines.empty());
    EXPECT_EQ(snapshot.groupComparisonLines.front(),
              "Stress by School: F(3, 14) = 2.690, p = 0.086, \u03B7\u00B2 = 0.366. West has fewer than two valid "
              "outcome values. 5 rows were excluded because the group value was missing.");
    EXPECT_THAT(snapshot.groupComparisonLines, ::testing::Contains("  \u00D6stra: M = 3.61, SD = 0.12, n = 4."));
}

TEST_F(ReportOperations, LinesFollowTheCurrentSelectionsAndIgnoreTheProcessLocale) {
    auto state = makeState();
    state->openProject(makeFixtureProject());

    OrraQuantSettings quant = state->quantSettingsStorage();
    quant.selectedOutcomeVariableName = "Stress";
    quant.selectedDescriptiveGroupName.reset();
    quant.selectedReliabilityItemNames = {"Q1"};
    state->setQuantSettingsStorage(quant);

    // A German locale writes "3,43" through printf-style formatting; the report never does.
    const char* previous = std::setlocale(LC_ALL, nullptr);
    const std::string saved = previous ? previous : "C";
    const bool german = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    const OrraReportQuantSnapshot snapshot = state->reportComposerInput().quantSnapshot;
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_TRUE(german);

    EXPECT_THAT(snapshot.descriptiveLines, ElementsAre("Stress: M = 3.43, SD = 0.47, n = 23."));
    EXPECT_EQ(snapshot.reliabilityLine, std::nullopt); // one item: no analysis
    // aov: F(2, 20) = 6.226642, p = 0.007902, eta2 = 0.383730.
    EXPECT_THAT(snapshot.groupComparisonLines,
                ElementsAre("Stress by Program: F(2, 20) = 6.227, p = 0.008**, \u03B7\u00B2 = 0.384.",
                            "  A: M = 3.44, SD = 0.44, n = 7.", "  B: M = 3.08, SD = 0.37, n = 8.",
                            "  C: M = 3.76, SD = 0.37, n = 8."));
}

TEST_F(ReportOperations, ExportWritesTheComposedTextAtomically) {
    auto state = makeState();
    state->openProject(makeFixtureProject());
    const auto folder = root / "exports";
    std::filesystem::create_directories(folder);
    const auto target = folder / "Wellbeing report.txt";
    vantrel::Files::writeAtomically(target, "an older report that is much longer than nothing\n");

    int statusSignals = 0;
    QObject::connect(state.get(), &OrraStudioState::statusMessageChanged, [&] { ++statusSignals; });
    // The write and its sync run on the writer, never on the window's thread.
    std::atomic<int> writeStepsHere = 0, writeSteps = 0;
    vantrel::Files::setWriteFailureInjectionForTesting([&, here = std::this_thread::get_id()](std::string_view) {
        ++writeSteps;
        if (std::this_thread::get_id() == here) ++writeStepsHere;
        return false;
    });
    state->exportReport(target);
    EXPECT_EQ(statusSignals, 0) << "said before the file is on disk";
    state->flushAreaWrites();
    vantrel::Files::setWriteFailureInjectionForTesting(nullptr);
    EXPECT_GT(writeSteps, 0);
    EXPECT_EQ(writeStepsHere, 0) << "the report was written on the window's thread";

    const std::string text = readText(target);
    EXPECT_EQ(text, OrraReportComposer::compose(state->reportComposerInput()));
    EXPECT_FALSE(text.starts_with("\xEF\xBB\xBF"));
    EXPECT_TRUE(text.starts_with("Teacher Wellbeing Study\nA research team\n\nGenerated by Vantrel Orra Studio 6.0\n"));
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.back(), '\n');
    EXPECT_NE(text[text.size() - 2], '\n');
    EXPECT_THAT(text, HasSubstr("Study design: Explanatory Sequential.\n"
                                "The analytic dataset included 24 cases and 10 variables.\n"));
    EXPECT_THAT(text, HasSubstr("\n    School = east: M = 3.89, SD = 0.52, n = 4.\n"));
    EXPECT_EQ(state->statusMessage(), "Exported report to Wellbeing report.txt.");
    EXPECT_EQ(statusSignals, 1);
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
}

TEST_F(ReportOperations, AFailedExportSaysItsFailureAndChangesNothing) {
    auto state = makeState();
    const auto target = root / "report.txt";
    vantrel::Files::writeAtomically(target, "kept\n");
    const auto exported = [&](const std::filesystem::path& url) {
        std::optional<std::optional<std::string>> said;
        state->exportReport(url, [&](std::optional<std::string> failure) { said = std::move(failure); });
        state->flushAreaWrites();
        EXPECT_TRUE(said) << "the export did not say how it ended";
        return said.value_or("not told");
    };

    vantrel::Files::setWriteFailureInjectionForTesting([](std::string_view step) { return step == "rename"; });
    EXPECT_NE(exported(target), std::nullopt);
    vantrel::Files::setWriteFailureInjectionForTesting(nullptr);
    EXPECT_EQ(readText(target), "kept\n");
    EXPECT_EQ(state->statusMessage(), std::nullopt);

    // A folder that does not exist is the platform's failure, passed on as well.
    EXPECT_NE(exported(root / "missing" / "report.txt"), std::nullopt);
    EXPECT_EQ(state->statusMessage(), std::nullopt);

    // Without a project the export still works: the report of the empty workspace.
    EXPECT_EQ(exported(target), std::nullopt);
    EXPECT_THAT(readText(target), HasSubstr("Untitled Study\n\nGenerated by Vantrel Orra Studio 6.0\n"));
    EXPECT_EQ(state->statusMessage(), "Exported report to report.txt.");
}

TEST_F(ReportOperations, ExportOfATitleBeginningWithAByteOrderMarkHasNone) {
    // U+FEFF is not white space, so composing keeps it; at the start of the file it would read as a BOM.
    auto state = makeState();
    state->openProject(makePackage("marked", "\xEF\xBB\xBFMarked Study"));
    const auto target = root / "marked.txt";
    state->exportReport(target);
    state->flushAreaWrites();
    EXPECT_TRUE(readText(target).starts_with("Marked Study\n\nGenerated by Vantrel Orra Studio 6.0\n"));
}

TEST_F(ReportOperations, SettingsEditsReachTheFileAndTheNextReport) {
    auto state = makeState();
    const auto url = makeFixtureProject();
    state->openProject(url);
    ASSERT_FALSE(state->isDirty());

    // The report screen's road: change the record, set the flag, persist.
    OrraReportWorkspace edited = state->reportWorkspaceStorage();
    edited.authorLine = "Evaluation Team";
    edited.enabledSections = {OrraReportSection::quantitative};
    edited.maxQuotes = 12;
    state->setReportWorkspaceStorage(edited);
    state->setDirty(true);
    state->persistReportWorkspaceIfNeeded();
    state->flushAreaWrites();

    const auto stored = OrraReportWorkspaceStore::load(url);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->authorLine, "Evaluation Team");
    EXPECT_EQ(stored->maxQuotes, 12);
    EXPECT_EQ(stored->enabledSections, edited.enabledSections);

    const std::string report = OrraReportComposer::compose(state->reportComposerInput());
    EXPECT_THAT(report, HasSubstr("Evaluation Team\n"));
    EXPECT_THAT(report, HasSubstr("QUANTITATIVE RESULTS\nDescriptive statistics:\n  Stress: M = 3.43"));
    EXPECT_THAT(report, ::testing::Not(HasSubstr("METHOD")));
}


// The export panel's suggestion is "<title> — Orra Report.txt". A title from a
// manifest written elsewhere must not turn the suggestion into a path: "/"
// and control characters (Cc: C0, DEL, C1) become "-", everything else stays.
TEST(ReportExportName, SuggestionNamesOneFileWhateverTheTitle) {
    struct Case {
        std::optional<std::string> title; // absent: no manifest
        std::string name;
    };
    const Case cases[] = {
        {"Teacher Wellbeing Study", "Teacher Wellbeing Study \u2014 Orra Report.txt"},
        {std::nullopt, "Untitled Study \u2014 Orra Report.txt"},
        // A title that leaves no name, or would begin it with a blank or hide it (a "." first), is not proposed as it stands.
        {"", "Untitled Study \u2014 Orra Report.txt"},
        {"  padded  ", "padded \u2014 Orra Report.txt"},
        {"A/B test", "A-B test \u2014 Orra Report.txt"},
        {"../../etc/passwd", "-..-etc-passwd \u2014 Orra Report.txt"},
        {"/", "- \u2014 Orra Report.txt"},
        {"..", "Untitled Study \u2014 Orra Report.txt"},
        {"Line one\nline two\ttabbed\r", "Line one-line two-tabbed- \u2014 Orra Report.txt"},
        {std::string("nul\0byte", 8), "nul-byte \u2014 Orra Report.txt"},
        {"del\x7F and next-line\u0085 and csi\u009B", "del- and next-line- and csi- \u2014 Orra Report.txt"},
        // Not separators on Linux, and not control characters: kept.
        {"\u00C9tude: qu\u00E9? \\ <\u00D6stra>", "\u00C9tude: qu\u00E9? \\ <\u00D6stra> \u2014 Orra Report.txt"},
        // A line or paragraph separator is a line break the export refuses: never proposed.
        {"one\u2028two\u2029three", "one-two-three \u2014 Orra Report.txt"},
        // Shown as spelled: no direction control hides the name's real ending, no invisible character.
        {"Report \u202Etxt.exe", "Report txt.exe \u2014 Orra Report.txt"},
        {"\uFEFFzero\u200Bwidth\u2060 \u2067\u05D0\u05D1\u2069\u200F", "zerowidth \u05D0\u05D1 \u2014 Orra Report.txt"},
    };
    for (const Case& c : cases) {
        std::optional<OrraProjectManifest> manifest;
        if (c.title) {
            manifest.emplace();
            manifest->title = *c.title;
        }
        const std::string name = OrraStudioState::suggestedReportFilename(manifest);
        EXPECT_EQ(name, c.name) << (c.title ? *c.title : "(no manifest)");
        const std::filesystem::path asPath(name);
        EXPECT_FALSE(asPath.has_parent_path()) << name;
        EXPECT_EQ(asPath.filename().string(), name);
    }
}

// A title of any length in any script gives a name the disk takes: at most
// 255 bytes, cut between two characters, ending " — Orra Report.txt"; the
// export under that name writes the file.
TEST_F(ReportOperations, SuggestionFitsTheDiskForTitlesOfAnyLength) {
    const std::string suffix = " \u2014 Orra Report.txt";
    struct Script {
        const char* what;
        std::string character;
    };
    const Script scripts[] = {{"Latin", "a"}, {"Arabic", "\u0639"}, {"Chinese", "\u7814"}, {"emoji", "\U0001F600"},
                              // a letter with a combining accent is one character of three bytes
                              {"combined", "e\u0301"}};
    for (const Script& script : scripts) {
        for (std::size_t bytes : {200u, 234u, 235u, 236u, 240u, 255u, 256u, 300u}) {
            std::string title;
            while (title.size() + script.character.size() <= bytes) title += script.character;
            std::optional<OrraProjectManifest> manifest(std::in_place);
            manifest->title = title;
            const std::string name = OrraStudioState::suggestedReportFilename(manifest);
            SCOPED_TRACE(std::string(script.what) + " title of " + std::to_string(title.size()) + " bytes");
            EXPECT_LE(name.size(), 255u);
            ASSERT_TRUE(name.ends_with(suffix));
            const std::string kept = name.substr(0, name.size() - suffix.size());
            EXPECT_TRUE(title.starts_with(kept));
            EXPECT_EQ(kept.size() % script.character.size(), 0u); // whole characters only
            if (title.size() + suffix.size() <= 255) EXPECT_EQ(kept, title);
            else EXPECT_GT(kept.size() + script.character.size() + suffix.size(), 255u); // as long as fits

            auto state = makeState();
            state->exportReport(root / name);
            state->flushAreaWrites();
            EXPECT_TRUE(std::filesystem::is_regular_file(root / name));
            std::filesystem::remove(root / name);
        }
    }
}

// A file name holding a line break or another control character is refused
// with a sentence, and nothing is written.
TEST_F(ReportOperations, ExportRefusesANameWithALineBreak) {
    auto state = makeState();
    for (const char* name : {"report\nsecond line.txt", "report\r.txt", "tab\t.txt", "next\u0085line.txt",
                             "para\u2029graph.txt"}) {
        EXPECT_THAT([&] { state->exportReport(root / name); },
                    ::testing::ThrowsMessage<vantrel::FileWriteError>(
                        "The file name cannot hold a line break or another control character. Choose another name."))
            << name;
        EXPECT_FALSE(std::filesystem::exists(root / name)) << name;
    }
    EXPECT_EQ(state->statusMessage(), std::nullopt);
}

TEST_F(ReportOperations, ExportPanelAsksForPlainTextUnderTheSuggestedName) {
    auto state = makeState();
    state->openProject(makePackage("handoff", "Field/../Study"));
    dialogs->saveAnswers = {std::nullopt, root / "chosen.txt"};

    EXPECT_EQ(state->chooseReportExportLocation(), std::nullopt); // cancelled
    EXPECT_EQ(state->chooseReportExportLocation(), root / "chosen.txt");
    ASSERT_EQ(dialogs->saveRequests.size(), 2u);
    const SavePanelRequest& request = dialogs->saveRequests.back();
    EXPECT_EQ(request.title, "Export Report");
    EXPECT_EQ(request.proposedName, "Field-..-Study \u2014 Orra Report.txt");
    EXPECT_THAT(request.allowedExtensions, ElementsAre("txt"));
}

TEST_F(ReportOperations, DescriptiveLinesFollowANewImportOfTheSameColumns) {
    // The lines are kept between compositions; new data under the same names
    // must still reach the next report.
    auto state = makeState();
    state->openProject(makeFixtureProject());
    ASSERT_THAT(state->reportComposerInput().quantSnapshot.descriptiveLines,
                ::testing::Contains("Stress: M = 3.43, SD = 0.47, n = 23."));

    const auto changed = root / "changed.csv";
    vantrel::Files::writeAtomically(changed, "id,School,Stress\n1,North,1\n2,North,2\n3,South,4\n");
    state->importData(changed);
    ASSERT_EQ(state->importError(), std::nullopt);
    OrraQuantSettings quant = state->quantSettingsStorage();
    quant.selectedDescriptiveVariableName = "Stress";
    quant.selectedDescriptiveGroupName = "School";
    state->setQuantSettingsStorage(quant);
    if (state->selectedDescriptiveVariable()) {
        // Mean 7/3 = 2.333, SD 1.528 (1, 2, 4); North 1.5 / 0.707 (n = 2); South 4 / — (n = 1).
        EXPECT_THAT(state->reportComposerInput().quantSnapshot.descriptiveLines,
                    ElementsAre("Stress: M = 2.33, SD = 1.53, n = 3.", "  School = North: M = 1.50, SD = 0.71, n = 2.",
                                "  School = South: M = 4.00, SD = \u2014, n = 1."));
    } else {
        ADD_FAILURE() << "Stress is not a descriptive variable after the import";
    }
}

// Control characters (C0 but line breaks and tabs, DEL, C1) of what the user
// typed or imported never reach the text file: a terminal or editor showing it
// would ring, switch colours or hide text. Line breaks and tabs stay where a
// text may hold several lines, direction controls stay with the script they
// order, and every other byte is as typed or as the CSV holds it.
TEST_F(ReportOperations, ExportLeavesTheControlCharactersOfEveryTextOut) {
    struct Case {
        const char* where;
        std::string typed;
        std::string printed; // a whole line, or lines, of the file
    };
    const Case cases[] = {
        {"title", "Site\x01 visits\x7F 2024\u009B", "Site visits 2024"},
        {"author line", " Ana \x1B[1mRuiz\x1B[0m\u0080 ", "Ana Ruiz"},
        {"introduction", "\x07We visited\x07 six sites.\nEach\tday \u0085ended\x02 early.",
         "We visited six sites.\nEach\tday ended early."},
        // A quote with right-to-left text is isolated line by line, so it
        // cannot turn its closing quotation mark around.
        {"quote", "I was \x07 told\x1B to wait.\nThen \u2067\u0645\u0631\u062D\u0628\u0627\u2069 came\x01\x02.",
         "\"\u2068I was  told to wait.\u2069\n\u2068Then \u2067\u0645\u0631\u062D\u0628\u0627\u2069 came.\u2069\""},
        {"theme and code", "Wait\x02ing|De\x7Flay", "Waiting (codes: Delay)."},
        {"theme memo", "Long\x01 waits\n\tat every site\x1B", "  Long waits\n\tat every site"},
        {"integration narrative", "\u009BSites \x07" "agree.", "Sites agree."},
    };
    const auto text = [&](std::string_view where) {
        for (const Case& c : cases)
            if (where == c.where) return c.typed;
        return std::string();
    };

    auto state = makeState();
    state->openProject(makePackage("controls", text("title")));
    const auto csv = root / "answers.csv";
    vantrel::Files::writeAtomically(csv, "id,comment\n1,\"" + text("quote") + "\"\n2,Fine\n");
    state->importData(csv);
    ASSERT_TRUE(waitForImport(*state));
    ASSERT_EQ(state->importError(), std::nullopt);
    ASSERT_EQ(state->qualResponseText({0, "comment"}), text("quote")); // as the CSV holds it
    ASSERT_TRUE(state->saveQuote({0, "comment"}, ""));

    const std::string themeAndCode = text("theme and code");
    const std::size_t bar = themeAndCode.find('|');
    state->addCode(themeAndCode.substr(bar + 1), "");
    state->addTheme(themeAndCode.substr(0, bar), text("theme memo"));
    const OrraQualTheme& theme = state->qualWorkspaceStorage().themes.back();
    state->updateTheme(theme.id, theme.name, theme.memo, {state->qualWorkspaceStorage().codes.back().id});

    OrraReportWorkspace report = state->reportWorkspaceStorage();
    report.authorLine = text("author line");
    report.customIntroduction = text("introduction");
    state->setReportWorkspaceStorage(report);
    OrraIntegrationWorkspace integration = state->integrationWorkspaceStorage();
    integration.integrationNarrative = text("integration narrative");
    state->setIntegrationWorkspaceStorage(integration);

    const auto target = root / "controls.txt";
    state->exportReport(target);
    state->flushAreaWrites();
    const std::string file = readText(target);
    for (const Case& c : cases) EXPECT_THAT("\n" + file, HasSubstr("\n" + c.printed + "\n")) << c.where;
    EXPECT_TRUE(file.starts_with(cases[0].printed + "\n" + cases[1].printed + "\n\n")) << file;
    for (std::size_t at = 0; at < file.size();) {
        const char32_t c = vantrel::text::decodeUTF8(file, at);
        EXPECT_TRUE(!vantrel::text::isControl(c) || c == U'\n' || c == U'\t')
            << "U+" << std::hex << static_cast<std::uint32_t>(c) << " at byte " << std::dec << at;
    }
}

// A label never reorders the figures after it: group labels with an unclosed
// right-to-left override or embedding, or in a right-to-left script, leave
// every "M = …, SD = …, n = …" of the descriptive, group comparison and joint
// display lines of the exported file reading as written, and the line's label
// keeps its own direction.
TEST_F(ReportOperations, NoLabelReordersTheFiguresOfItsLine) {
    const std::string bern = "Bern\u202E", basel = "Basel\u202B", haifa = "\u05D7\u05D9\u05E4\u05D4\u2067";
    const auto url = makeSitesProject("labels", "Site\u202E study",
                                      "id,site,score\n1," + bern + ",3\n2," + bern + ",5\n3," + basel + ",2\n4," +
                                          basel + ",4\n5," + haifa + ",7\n6," + haifa + ",8\n7," + haifa + ",6\n");
    auto state = makeState();
    state->openProject(url);
    state->buildJointDisplay("Sites\u202E", "site", "score", {});
    ASSERT_TRUE(state->groupComparisonResult());
    const auto target = root / "labels.txt";
    state->exportReport(target);
    state->flushAreaWrites();
    const std::string file = readText(target);

    std::size_t figureLines = 0;
    for (std::size_t start = 0; start < file.size();) {
        const std::size_t end = file.find('\n', start);
        const std::string line = file.substr(start, end - start);
        start = end == std::string::npos ? file.size() : end + 1;
        const std::size_t figures = line.find(": M = ");
        if (figures == std::string::npos) continue;
        ++figureLines;
        const std::string tail = line.substr(figures);
        const std::string seen = testing::bidiVisual(line);
        EXPECT_TRUE(seen.ends_with(tail)) << line << "\nreads\n" << seen;
    }
    // Overall, three groups and three joint display rows in the descriptives;
    // three groups in the comparison.
    EXPECT_EQ(figureLines, 10u) << file;
    EXPECT_THAT(file, HasSubstr("\u2068Bern\u202E\u202C\u2069: M = 4.00, SD = 1.41, n = 2."));
    // The right-to-left label still reads right-to-left.
    const std::size_t haifaAt = file.find("\u2068\u05D7\u05D9\u05E4\u05D4\u2067\u2069\u2069: M = 7.00");
    ASSERT_NE(haifaAt, std::string::npos) << file;
    const std::size_t lineStart = file.rfind('\n', haifaAt) + 1;
    EXPECT_EQ(testing::bidiVisual(file.substr(lineStart, file.find('\n', haifaAt) - lineStart)),
              file.substr(lineStart, haifaAt - lineStart) + "\u05D4\u05E4\u05D9\u05D7: M = 7.00, SD = 1.00, n = 3.");
}

// Infinite values of the descriptive variable are in no figure and no n, and
// are named where the figures stand: on the card's figures and rows and in the
// report's lines, as the group comparison names its infinite rows. The
// figures are those of the finite values (R: x <- c(2, 3); mean(x) 2.5, sd(x)
// 0.7071; y <- c(4, 6, 8); mean 6, sd 2).
TEST_F(ReportOperations, InfiniteValuesAreCountedOutAndNamed) {
    const auto url = makeSitesProject("infinite", "Infinite",
                                      "id,site,score\n1,a,2\n2,a,3\n3,a,1e400\n4,b,4\n5,b,6\n6,b,8\n7,b,-1e400\n"
                                      "8,b,1e400\n");
    auto state = makeState();
    state->openProject(url);

    const auto figures = state->descriptiveFigures();
    ASSERT_TRUE(figures.has_value());
    EXPECT_EQ(figures->validN, 5);
    EXPECT_EQ(figures->infiniteN, 3);
    EXPECT_DOUBLE_EQ(*figures->mean, 4.6);
    EXPECT_EQ(figures->maximum, 8.0);
    const auto grouped = state->groupedDescriptives();
    ASSERT_EQ(grouped.size(), 2u);
    EXPECT_EQ(grouped[0].n, 2);
    EXPECT_EQ(grouped[0].infiniteN, 1);
    EXPECT_EQ(grouped[0].mean, 2.5);
    EXPECT_EQ(grouped[1].n, 3);
    EXPECT_EQ(grouped[1].infiniteN, 2);
    EXPECT_EQ(grouped[1].standardDeviation, 2.0);
    EXPECT_THAT(state->reportComposerInput().quantSnapshot.descriptiveLines,
                ElementsAre("score: M = 4.60, SD = 2.41, n = 5. 3 infinite values were left out.",
                            "  site = a: M = 2.50, SD = 0.71, n = 2. 1 infinite value was left out.",
                            "  site = b: M = 6.00, SD = 2.00, n = 3. 2 infinite values were left out."));
}

// What the screens name as left out of a figure is named on the report's line
// of that figure in the exported file, for every statistic the report carries
// and every kind of value a figure can leave out. The screens' sentences are
// taken from what the state hands them: the Descriptives card's infinite
// count (its Valid n detail and each row's "(+k infinite, left out)"), the
// joint display's rows (the same note beside their n), the group
// comparison's exclusion warnings, and the Reliability screen's cautions
// other than its general notes, with its count of cases used.
TEST_F(ReportOperations, EveryValueAScreenNamesAsLeftOutIsNamedOnTheReportsLine) {
    using vantrel::ReliabilityMissingDataRule;
    struct Case {
        std::string name;
        std::string csv; // columns id, site, score, Q1, Q2, Q3
        ReliabilityMissingDataRule rule = ReliabilityMissingDataRule::listwiseDeletion;
        std::size_t expectedSentences; // the screens' sentences the case raises
    };
    const std::string head = "id,site,score,Q1,Q2,Q3\n";
    const std::string plain = "1,a,2,1,2,2\n2,a,3,2,2,3\n3,b,4,3,3,4\n4,b,6,4,5,4\n5,b,8,5,4,5\n";
    const Case cases[] = {
        // Infinite outcome values: the overall and group descriptive lines and the comparison.
        {"infinite outcome", head + plain + "6,a,1e400,2,3,3\n7,b,-1e400,4,4,5\n8,b,1e400,3,3,3\n",
         ReliabilityMissingDataRule::listwiseDeletion, 6},
        // Rows without a group: the descriptives' own line, the comparison's warning.
        {"rows without a group", head + plain + "6,,5,2,3,3\n7, ,9,4,4,5\n", ReliabilityMissingDataRule::listwiseDeletion,
         1},
        // A group of one value, left out of the comparison.
        {"a group too small", head + plain + "6,c,5,2,3,3\n", ReliabilityMissingDataRule::listwiseDeletion, 1},
        // Infinite answers under each missing-data rule.
        {"infinite answers, listwise", head + plain + "6,a,5,1e400,3,3\n7,b,6,2,-1e400,4\n",
         ReliabilityMissingDataRule::listwiseDeletion, 1},
        {"infinite answers, available-item mean", head + plain + "6,a,5,1e400,3,3\n7,b,6,2,-1e400,4\n",
         ReliabilityMissingDataRule::availableItemMean, 1},
        {"infinite answers, threshold", head + plain + "6,a,5,1e400,3,3\n7,b,6,2,-1e400,4\n",
         ReliabilityMissingDataRule::excludeIfMissingMoreThanThreshold, 1},
        // One infinite answer that leaves out most cases with the item it is in.
        {"infinite answers costing most cases", head + "1,a,2,1e400,2,2\n2,a,3,,2,3\n3,b,4,,3,4\n4,b,6,4,5,4\n"
                                                       "5,b,8,5,4,5\n6,a,5,2,3,3\n7,b,6,,4,4\n8,a,1,,2,2\n",
         ReliabilityMissingDataRule::listwiseDeletion, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string slug = "left-out-" + std::to_string(&c - cases);
        const auto url = makeSitesProject(slug, "Left out", c.csv);
        OrraQuantSettings quant = *OrraQuantSettingsStore::load(url);
        quant.selectedReliabilityItemNames = {"Q1", "Q2", "Q3"};
        quant.reliabilityItemsChosen = true;
        quant.constructName = "Scale";
        quant.reliabilityMissingDataRule = c.rule;
        OrraQuantSettingsStore::save(quant, url);
        auto state = makeState();
        state->openProject(url);
        state->buildJointDisplay("Sites", "site", "score", {});
        const auto target = root / (slug + ".txt");
        state->exportReport(target);
        state->flushAreaWrites();
        const std::string file = readText(target);
        // The first line starting so under a heading (joint display rows start as the comparison's groups do).
        const auto lineOf = [&](const std::string& heading, const std::string& start) {
            const std::size_t section = file.find("\n" + heading + "\n");
            if (section == std::string::npos) return std::string();
            const std::size_t at = file.find("\n" + start, section);
            if (at == std::string::npos) return std::string();
            return file.substr(at + 1, file.find('\n', at + 1) - at - 1);
        };

        // Each sentence a screen shows beside a figure, with the heading and
        // start of that figure's line in the report.
        struct Named {
            std::string heading, start, sentence;
        };
        std::vector<Named> named;
        const auto figures = state->descriptiveFigures();
        ASSERT_TRUE(figures.has_value());
        if (figures->infiniteN > 0)
            named.push_back({"Descriptive statistics:", "  score: M = ",
                             vantrel::DescriptiveStatistics::infiniteValuesSentence(figures->infiniteN)});
        for (const auto& row : state->groupedDescriptives())
            if (row.infiniteN > 0)
                named.push_back({"Descriptive statistics:", "    site = " + row.label + ": M = ",
                                 vantrel::DescriptiveStatistics::infiniteValuesSentence(row.infiniteN)});
        for (const OrraJointDisplayRow& row : state->integrationWorkspaceStorage().jointDisplays.at(0).rows)
            if (row.quantInfiniteN)
                named.push_back({"Joint displays:", "    " + row.groupLabel + ": M = ",
                                 vantrel::DescriptiveStatistics::infiniteValuesSentence(*row.quantInfiniteN)});
        if (const auto comparison = state->groupComparisonResult())
            for (const std::string& sentence : vantrel::GroupComparisonEngine::leftOutWarnings(*comparison))
                named.push_back({"Group comparisons:", "  score by site: ", sentence});
        const auto reliability = state->reliabilityResult();
        ASSERT_TRUE(reliability);
        const std::vector<std::string> general = vantrel::ReliabilityAnalyzer::detail::warnings(
            reliability->alpha, reliability->itemNames.size(), static_cast<std::size_t>(reliability->casesUsed),
            reliability->missingDataRule);
        for (const std::string& caution : reliability->warnings)
            if (std::ranges::find(general, caution) == general.end())
                named.push_back({"QUANTITATIVE RESULTS", "Reliability for ", caution});
        for (const Named& n : named)
            EXPECT_THAT(lineOf(n.heading, n.start), HasSubstr(n.sentence))
                << "line starting \"" << n.start << "\" in\n" << file;
        // The reliability line counts the cases its figures took, as the screen's "Cases used" does.
        EXPECT_THAT(lineOf("QUANTITATIVE RESULTS", "Reliability for "),
                    HasSubstr(", n = " + std::to_string(reliability->casesUsed) + "."));
        // The case raises what it was made for, so no row of the table passes empty.
        EXPECT_EQ(named.size(), c.expectedSentences) << file;
        // The rows without a group have their own descriptive line wherever the card lists them.
        if (c.name == "rows without a group") {
            EXPECT_THAT(file, HasSubstr("    Without a site value: M = 7.00, SD = 2.83, n = 2.\n"));
        }
    }
}

// A shared drop folder lets an account write and pass through it but not
// list it: a report exported there lands, whole, and leaves no temporary (the
// write opened the folder for reading and failed "Permission denied"). Run by
// another account when the tests run as root, which may list any folder.
TEST_F(ReportOperations, AReportLandsInAFolderThisAccountMayWriteButNotList) {
    if (!testing::AnotherAccount::childMayStartThreads())
        GTEST_SKIP() << "the window's writer cannot start in a forked child here";
    namespace fs = std::filesystem;
    const fs::path drop = root / "drop";
    fs::create_directory(drop);
    // Root's drop folder for everyone (rwx-wx-wt), or this account's own without its read bit.
    fs::permissions(drop, testing::AnotherAccount::switches()
                              ? fs::perms::owner_all | fs::perms::group_write | fs::perms::group_exec |
                                    fs::perms::others_write | fs::perms::others_exec | fs::perms::sticky_bit
                              : fs::perms::owner_write | fs::perms::owner_exec);
    const std::optional<std::string> said = testing::AnotherAccount::run([&] {
        auto state = makeState();
        state->exportReport(drop / "report.txt");
        state->flushAreaWrites();
        return state->statusMessage().value_or("");
    });
    fs::permissions(drop, fs::perms::owner_read, fs::perm_options::add);
    ASSERT_TRUE(said);
    EXPECT_EQ(*said, "Exported report to report.txt.");
    EXPECT_THAT(readText(drop / "report.txt"), HasSubstr("Untitled Study\n\nGenerated by Vantrel Orra Studio 6.0\n"));
    EXPECT_EQ(std::distance(fs::directory_iterator(drop), fs::directory_iterator()), 1) << "a temporary was left";
}

} // namespace
}  // namespace report_operations_tests
} // namespace orra
