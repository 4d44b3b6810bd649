// The mixed-methods step screens: headers that follow the active step, the
// add card and the "Start here" card, row editors whose titles and tags follow
// their drafts, rows kept with their drafts while other rows come, go and
// save, values the pickers do not offer written back unchanged, the sampling
// plan's finding toggles and the evidence strength gauge.

#include "SetupScreenTestSupport.hpp"

#include "OrraStudio/app/integration/OrraEvidenceStrengthView.hpp"
#include "OrraStudio/app/integration/OrraIntegrationConvergenceView.hpp"
#include "OrraStudio/app/integration/OrraPipelineStepScreens.hpp"
#include "OrraStudio/app/integration/OrraQualSamplingView.hpp"
#include "OrraStudio/app/shell/OrraScreenFactory.hpp"

#include "VantrelCore/support/Files.hpp"
#include "VantrelUI/kit/GrowingTextField.hpp"
#include "VantrelUI/kit/OrraSwitch.hpp"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QComboBox>
#include <QLineEdit>
#include <QSlider>
#include <QTest>

#include <functional>
#include <memory>

namespace pipeline_step_screen_tests {

using namespace orra;
using namespace orra::apptest;
using pipeline::PipelineHeader;
using pipeline::StepListScreen;
using pipeline::StepRowCard;
using vantrel::UUID;

// Three responses with two numeric columns and one text column. The findings test expects "score"
// to appear among the numeric variables it offers.
constexpr const char* kStudy = "id,score,hours,comment\n"
                               "1,4.5,10,Felt supported\n"
                               "2,3,12,Too busy\n"
                               "3,5,8,Great team\n";

// Each test starts from an open project containing this CSV, two qualitative themes and the
// explanatory design, saved and flushed so it is not marked as changed.
class StepScreenTest : public SetupScreenTest {
protected:
    // Random theme ids. Tests look for them in the written file to see whether a theme reference
    // was kept or removed.
    UUID themeA = UUID::random();
    UUID themeB = UUID::random();

    void SetUp() override {
        openWithCSV(kStudy);
        OrraQualWorkspace qual = state.qualWorkspaceStorage();
        // The second theme's name carries markup, to check that pickers list theme names exactly
        // as written.
        qual.themes = {OrraQualTheme{themeA, "Support", "", {}, {}}, OrraQualTheme{themeB, "<b>Pressure</b>", "", {}, {}}};
        state.setQualWorkspaceStorage(qual);
        state.applyStudyDesign(OrraStudyDesign::explanatory);
        // Saving and flushing at the end of setup means that any change a test later sees in the
        // state, or any change marker, comes from the test itself.
        state.saveProject();
        state.flushAreaWrites();
    }

    // Builds the screen through the factory. The caller owns it through the unique_ptr, and it is
    // laid out at 1100 × 900 before it is returned.
    std::unique_ptr<QWidget> screen(OrraStudioScreen which) {
        std::unique_ptr<QWidget> made(makePipelineScreen(which, state));
        uitest::settle(*made, {1100, 900});
        return made;
    }
    // Copies the stored integration workspace, lets the caller change the copy, and stores it
    // back. This is how each test seeds records directly, without going through a screen.
    void edit(const std::function<void(OrraIntegrationWorkspace&)>& change) {
        OrraIntegrationWorkspace workspace = state.integrationWorkspaceStorage();
        change(workspace);
        state.setIntegrationWorkspaceStorage(workspace);
    }
    static std::vector<GrowingTextField*> areas(QWidget* row) { return widgetsOf<GrowingTextField>(row); }
    // Returns the first switch in the row, or null when the row has none.
    static OrraSwitch* toggleIn(QWidget* row) {
        const auto found = widgetsOf<OrraSwitch>(row);
        return found.empty() ? nullptr : found.front();
    }
    // Finds a combo box by its accessible name and returns the first match, or null when no box
    // carries that name.
    static QComboBox* picker(QWidget* root, const QString& label) {
        for (auto* box : root->findChildren<QComboBox*>())
            if (box->accessibleName() == label) return box;
        return nullptr;
    }
    // Focuses the field first and then sends real key clicks, so the field handles the text as
    // typed input.
    static void type(GrowingTextField* field, const QString& text) {
        field->setFocus();
        QTest::keyClicks(field, text);
    }
    // Gives an empty string when the chip is hidden within the card, so a row without a tag
    // compares equal to QString().
    static QString tag(StudioCard* card) { return card->tagChip()->isVisibleTo(card) ? card->tagChip()->text() : QString(); }
};

// ---- header, add card, empty card ----

TEST_F(StepScreenTest, HeadersFollowTheActiveStepAndFallBackWhenTheDesignDoesNotListIt) {
    // One list or form screen, the step whose header it should show, a design that lists that step
    // and one that does not.
    struct Case {
        OrraStudioScreen screen;
        OrraPipelineStepID step;
        OrraStudyDesign design;
        // Switching to this design leaves no active step, so the header has to fall back to its
        // fixed title.
        OrraStudyDesign other; // does not list the step
        const char* strand;
        const char* fixedTitle;
        // When true, the header title comes from the active step's label. When false, it is always
        // the fixed title.
        bool titleFromStep;
    };
    // The contextualLens and evidenceStrength cases are opened on a step other than their own, to
    // check that the header reads whichever step is active.
    const Case cases[] = {
        {OrraStudioScreen::identifyResults, OrraPipelineStepID::identifyResultsToExplain, OrraStudyDesign::explanatory,
         OrraStudyDesign::convergent, "QUAN \u2192 QUAL", "Identify Results to Explain", true},
        {OrraStudioScreen::qualSampling, OrraPipelineStepID::qualSampling, OrraStudyDesign::explanatory,
         OrraStudyDesign::exploratory, "QUAL", "Qualitative Sampling Plan", true},
        {OrraStudioScreen::quantToQualMap, OrraPipelineStepID::quantToQualMap, OrraStudyDesign::explanatory,
         OrraStudyDesign::convergent, "MIXED", "Quant \u2192 Qual Explanation Map", false},
        {OrraStudioScreen::qualToQuant, OrraPipelineStepID::qualToQuant, OrraStudyDesign::exploratory,
         OrraStudyDesign::convergent, "QUAL \u2192 QUAN", "Qual \u2192 Quant", false},
        {OrraStudioScreen::mergeCompare, OrraPipelineStepID::mergeCompare, OrraStudyDesign::convergent,
         OrraStudyDesign::explanatory, "MIXED", "Merge & Compare", false},
        // Steps every design lists: the header reads the active step, whichever it is.
        {OrraStudioScreen::contextualLens, OrraPipelineStepID::mergeCompare, OrraStudyDesign::convergent,
         OrraStudyDesign::exploratory, "MIXED", "Contextual Lens", false},
        {OrraStudioScreen::metaInferences, OrraPipelineStepID::metaInferences, OrraStudyDesign::convergent,
         OrraStudyDesign::explanatory, "MIXED", "Meta-inferences", false},
        {OrraStudioScreen::evidenceStrength, OrraPipelineStepID::qualToQuant, OrraStudyDesign::exploratory,
         OrraStudyDesign::explanatory, "MIXED", "Evidence Strength", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.screen)));
        state.applyStudyDesign(c.design);
        state.goToPipelineStep(c.step);
        // The case is only valid if the chosen design lists the step. Otherwise the comparisons
        // below would have nothing to compare against.
        ASSERT_TRUE(state.activePipelineStep());
        const auto step = *state.activePipelineStep();
        auto made = screen(c.screen);
        const auto headers = widgetsOf<PipelineHeader>(made.get());
        ASSERT_EQ(headers.size(), 1u);
        PipelineHeader* header = headers.front();
        EXPECT_EQ(header->strandLabel()->text(), QString::fromUtf8(c.strand));
        // Takes the step's label or the fixed title, depending on titleFromStep.
        EXPECT_EQ(header->titleLabel()->text(), c.titleFromStep ? QString::fromStdString(step.label) : QString::fromUtf8(c.fixedTitle));
        EXPECT_EQ(header->ledeLabel()->text(), QString::fromStdString(step.lede));
        EXPECT_FALSE(step.lede.empty());
        // The lede never grows wider than the header's set maximum.
        EXPECT_LE(header->ledeLabel()->width(), PipelineHeader::ledeWidth);

        // Changing the design under a live header updates it in place: the fixed title shows and
        // the lede is empty.
        state.setStudyDesign(c.other);
        ASSERT_FALSE(state.activePipelineStep());
        EXPECT_EQ(header->titleLabel()->text(), QString::fromUtf8(c.fixedTitle));
        EXPECT_EQ(header->ledeLabel()->text(), QString());
        // Switching the design back brings back the step's lede without rebuilding the screen.
        state.setStudyDesign(c.design);
        EXPECT_EQ(header->ledeLabel()->text(), QString::fromStdString(step.lede));
    }
}

// Each list screen, its add form and what a new record's row shows.
struct ListCase {
    // The list screen under test.
    OrraStudioScreen screen;
    // The title of the start card shown while the list is empty.
    const char* emptyTitle;
    const char* addLabel;
    // True when the screen adds from a typed draft field. When false, it adds a record with a
    // fixed title.
    bool textForm;
    const char* newTitle; // the new row's card title after adding "  Gap  "
    // The tag chip text the new row should show.
    const char* newTag;
};

// Text-form screens take the new row's title from the trimmed draft "Gap". mergeCompare and
// contextualLens add records with their own fixed titles.
const ListCase kLists[] = {
    {OrraStudioScreen::identifyResults, "No findings flagged yet", "Add finding", true, "Gap", "Follow-up"},
    {OrraStudioScreen::quantToQualMap, "No links yet", "Add link", true, "Gap", "Explanation map"},
    {OrraStudioScreen::qualToQuant, "No measures drafted", "Add measure", true, "Gap", "Draft"},
    {OrraStudioScreen::mergeCompare, "No comparisons yet", "Add comparison row", false, "Strand comparison", "Partial"},
    {OrraStudioScreen::contextualLens, "No reviews yet", "Add theme review", false, "Contextual review", "Theme lens"},
    {OrraStudioScreen::metaInferences, "No meta-inferences yet", "Add inference", true, "Gap", "Meta-inference"},
    {OrraStudioScreen::integrationConvergence, "No notes yet", "Add note", true, "Gap", "Partial convergence"},
};

// For each list screen this walks through blank drafts, a trimmed add, a second add placed in
// front, and deleting both rows.
TEST_F(StepScreenTest, AddCardsAddTrimmedRecordsFirstAndEmptyListsShowOneStartCard) {
    for (const ListCase& c : kLists) {
        SCOPED_TRACE(std::string(rawValue(c.screen)));
        auto made = screen(c.screen);
        auto* list = dynamic_cast<StepListScreen*>(made.get());
        ASSERT_NE(list, nullptr);
        EXPECT_TRUE(list->emptyStateCard()->isVisibleTo(list));
        EXPECT_EQ(list->emptyStateCard()->titleLabel()->text(), QString::fromUtf8(c.emptyTitle));
        // Only the convergence screen's start card reads "Start". Every other list screen's card
        // reads "Start here".
        EXPECT_EQ(list->emptyStateCard()->tagChip()->text(),
                  c.screen == OrraStudioScreen::integrationConvergence ? QStringLiteral("Start") : QStringLiteral("Start here"));
        EXPECT_TRUE(list->rows().empty());
        EXPECT_EQ(list->addButton()->text(), QString::fromUtf8(c.addLabel));
        // An add field exists exactly when the case says the screen is a text form.
        ASSERT_EQ(list->addField() != nullptr, c.textForm);

        if (c.textForm) {
            // Blank drafts keep the button disabled, and Return in them adds nothing.
            for (const char* blank : {"", "   ", "\t\n", "\u3000"}) {
                // The blank drafts include tabs, a newline and an ideographic space, and all of
                // them count as blank.
                list->addField()->setText(QString::fromUtf8(blank));
                EXPECT_FALSE(list->addButton()->isEnabled()) << blank;
                QTest::keyClick(list->addField(), Qt::Key_Return);
                EXPECT_TRUE(list->rows().empty()) << blank;
            }
            // None of the rejected blank drafts marked the project as changed.
            EXPECT_FALSE(state.isDirty());
            // The padded draft enables the button. The record it adds is titled "Gap", with the
            // surrounding spaces trimmed.
            list->addField()->setText(QStringLiteral("  Gap  "));
            EXPECT_TRUE(list->addButton()->isEnabled());
        } else {
            // Screens without a draft field can always add.
            EXPECT_TRUE(list->addButton()->isEnabled());
        }
        QTest::mouseClick(list->addButton(), Qt::LeftButton);
        ASSERT_EQ(list->rows().size(), 1u);
        EXPECT_FALSE(list->emptyStateCard()->isVisibleTo(list));
        if (c.textForm) EXPECT_EQ(list->addField()->text(), QString()) << "the draft is cleared after an add";
        StepRowCard* row = list->rows()[0];
        EXPECT_EQ(row->titleLabel()->text(), QString::fromUtf8(c.newTitle));
        EXPECT_EQ(tag(row), QString::fromUtf8(c.newTag));
        // A new record starts with every text area empty.
        for (auto* field : areas(row)) EXPECT_EQ(field->toPlainText(), QString());
        // Any theme picker on a new row starts on its "no theme" entry at index 0.
        for (auto* box : row->findChildren<QComboBox*>()) {
            if (box->itemText(0) == QStringLiteral("Select theme") || box->itemText(0) == QStringLiteral("None")) {
                EXPECT_EQ(box->currentIndex(), 0) << "no theme chosen";
            }
        }
        EXPECT_TRUE(state.isDirty());

        // A second record goes first; the first keeps its row.
        if (c.textForm) list->addField()->setText(QStringLiteral("Newer"));
        // The newer record's row is inserted at index 0, and the existing row widget moves to
        // index 1 rather than being rebuilt.
        QTest::mouseClick(list->addButton(), Qt::LeftButton);
        ASSERT_EQ(list->rows().size(), 2u);
        EXPECT_EQ(list->rows()[1], row);

        // Deleting both brings back the start card.
        while (!list->rows().empty()) QTest::mouseClick(list->rows()[0]->deleteButton(), Qt::LeftButton);
        // Deleting the last row brings back the start card.
        EXPECT_TRUE(list->emptyStateCard()->isVisibleTo(list));
        // Saving and flushing each round leaves the project unchanged for the next screen's
        // blank-draft check at the top of the loop.
        state.saveProject();
        state.flushAreaWrites();
    }
}

// The findings screen offers the numeric variables, after a leading "None" entry, and stores the
// chosen variable's name with each finding it adds.
TEST_F(StepScreenTest, TheFindingsCardOffersNumericVariablesByLabelAndAddsWithTheName) {
    state.goToPipelineStep(OrraPipelineStepID::identifyResultsToExplain);
    auto made = screen(OrraStudioScreen::identifyResults);
    auto& view = dynamic_cast<OrraIdentifyResultsView&>(*made);
    ASSERT_TRUE(view.variablePicker()->isVisibleTo(&view));
    QStringList offered;
    for (int i = 0; i < view.variablePicker()->count(); ++i) offered << view.variablePicker()->itemText(i);
    EXPECT_EQ(offered.front(), QStringLiteral("None"));
    EXPECT_TRUE(offered.contains(QStringLiteral("score")));
    // indexOf returns a size type, which setCurrentIndex needs as an int.
    view.variablePicker()->setCurrentIndex(static_cast<int>(offered.indexOf(QStringLiteral("score"))));
    view.addField()->setText(QStringLiteral(" Gap "));
    QTest::mouseClick(view.addButton(), Qt::LeftButton);
    ASSERT_EQ(state.integrationWorkspaceStorage().quantResultsToExplain.size(), 1u);
    EXPECT_EQ(state.integrationWorkspaceStorage().quantResultsToExplain[0].variableName, "score");
    // Adding a finding does not reset the picker, so the next finding gets the same variable by
    // default.
    EXPECT_EQ(view.selectedVariable(), "score") << "the choice stays for the next finding";

    // Without numeric variables in descriptives the picker is absent.
    OrraStudioState bare{OrraStudioState::Services{.settings = settings(), .dialogs = dialogs, .now = fixedNow}};
    OrraIdentifyResultsView empty(bare);
    EXPECT_FALSE(empty.variablePicker()->isVisibleTo(&empty));
}

// ---- row editors ----

TEST_F(StepScreenTest, RowTitlesAndTagsFollowTheDraftBeforeSave) {
    // Seeds stored values that the row editors must display: a title with markup, comparison
    // values in mixed case, one that no option matches, one that is empty, and a measure with no
    // title.
    edit([&](OrraIntegrationWorkspace& w) {
        w.quantResultsToExplain = {OrraQuantResultToExplain{UUID::random(), "<i>Gap</i>", "", "", "medium", true}};
        w.qualToQuantMeasures = {OrraThemeToMeasure{UUID::random(), std::nullopt, "", "", ""}};
        w.mergeCompareRows = {OrraMergeCompareRow{UUID::random(), std::nullopt, "", "", "TENSION"},
                              OrraMergeCompareRow{UUID::random(), std::nullopt, "", "", "partial"},
                              OrraMergeCompareRow{UUID::random(), std::nullopt, "", "", ""},
                              OrraMergeCompareRow{UUID::random(), std::nullopt, "", "", "mixed views"}};
        w.convergenceNotes = {OrraConvergenceNote{UUID::random(), "Note"}};
    });
    // Saving before opening the screens lets the test check afterwards that none of the draft
    // edits reached the state.
    state.saveProject();
    state.flushAreaWrites();
    // A snapshot compared at the end, to prove that draft edits reached nothing stored.
    const OrraIntegrationWorkspace stored = state.integrationWorkspaceStorage();

    {
        auto made = screen(OrraStudioScreen::identifyResults);
        StepRowCard* row = dynamic_cast<StepListScreen&>(*made).rows().at(0);
        EXPECT_EQ(row->titleLabel()->text(), QStringLiteral("<i>Gap</i>"));
        // Markup in a finding's title is shown as plain text.
        EXPECT_EQ(row->titleLabel()->textFormat(), Qt::PlainText);
        auto* follow = toggleIn(row);
        ASSERT_NE(follow, nullptr);
        EXPECT_TRUE(follow->isChecked());
        // Turning off the follow-up switch changes the row's tag to "Optional" straight away,
        // before any save.
        QTest::mouseClick(follow, Qt::LeftButton);
        EXPECT_EQ(tag(row), QStringLiteral("Optional"));
        // The stored "medium" is shown as the "Medium" option.
        EXPECT_EQ(picker(row, QStringLiteral("Priority"))->currentText(), QStringLiteral("Medium"));
    }
    {
        auto made = screen(OrraStudioScreen::qualToQuant);
        // A measure with no stored title is shown as "Untitled measure".
        EXPECT_EQ(dynamic_cast<StepListScreen&>(*made).rows().at(0)->titleLabel()->text(), QStringLiteral("Untitled measure"));
    }
    {
        auto made = screen(OrraStudioScreen::mergeCompare);
        const auto rows = dynamic_cast<StepListScreen&>(*made).rows();
        ASSERT_EQ(rows.size(), 4u);
        // Tags are title-cased from the stored value: "TENSION" becomes "Tension", "mixed views"
        // becomes "Mixed Views", and an empty value shows no tag.
        EXPECT_EQ(tag(rows[0]), QStringLiteral("Tension"));
        EXPECT_EQ(tag(rows[1]), QStringLiteral("Partial"));
        EXPECT_EQ(tag(rows[2]), QString());
        EXPECT_EQ(tag(rows[3]), QStringLiteral("Mixed Views"));
        // The tag follows the stored text even though the picker finds no matching option and
        // shows no current item.
        EXPECT_EQ(picker(rows[0], QStringLiteral("Comparison"))->currentIndex(), -1) << "no option is \"TENSION\"";
        picker(rows[1], QStringLiteral("Comparison"))->setCurrentIndex(0);
        // Choosing option 0 makes the tag "Align" at once, before any save.
        EXPECT_EQ(tag(rows[1]), QStringLiteral("Align"));
    }
    {
        auto made = screen(OrraStudioScreen::integrationConvergence);
        StepRowCard* row = dynamic_cast<StepListScreen&>(*made).rows().at(0);
        // A stored note shows the partial-convergence tag and description.
        EXPECT_EQ(tag(row), QStringLiteral("Partial convergence"));
        EXPECT_TRUE(showsLabel(row, QStringLiteral("Some agreement, some tension \u2014 nuance required.")));
        auto* type = picker(row, QStringLiteral("Convergence type"));
        // Choosing "Discordance" changes both the tag and the description line immediately.
        type->setCurrentIndex(type->findText(QStringLiteral("Discordance")));
        EXPECT_EQ(tag(row), QStringLiteral("Discordance"));
        EXPECT_TRUE(showsLabel(row, QStringLiteral("Clear tension between strands; explain sampling or context.")));
        EXPECT_EQ(picker(row, QStringLiteral("Linked theme"))->itemText(0), QStringLiteral("None"));
    }
    // All the clicks and picks above were draft edits only, so storage still equals the snapshot.
    EXPECT_EQ(state.integrationWorkspaceStorage(), stored) << "drafts reach nothing before Save";
    EXPECT_FALSE(state.isDirty());
}

// Each list screen with two stored records: a draft typed into one row stays
// while the other row saves and while a new record arrives first.
TEST_F(StepScreenTest, EditsInOneRowSurviveSavesInAnotherAndNewRecordsInFront) {
    // Two records per list, so each screen has a row to leave unsaved and a row to save.
    edit([&](OrraIntegrationWorkspace& w) {
        for (int i = 0; i < 2; ++i) {
            w.quantResultsToExplain.push_back({UUID::random(), "F", "", "", "low", true});
            w.quantToQualLinks.push_back({UUID::random(), "L", std::nullopt, ""});
            w.qualToQuantMeasures.push_back({UUID::random(), std::nullopt, "M", "", ""});
            w.mergeCompareRows.push_back({UUID::random(), std::nullopt, "", "", "align"});
            w.contextualLensReviews.push_back({UUID::random(), std::nullopt, "", "", ""});
            w.metaInferences.push_back({UUID::random(), "I", "", ""});
            w.convergenceNotes.push_back(OrraConvergenceNote{UUID::random(), "N"});
        }
    });
    // For each list screen this runs: type into both rows, save the second, add a record in front,
    // then check the widgets, the draft and the written file.
    for (const ListCase& c : kLists) {
        SCOPED_TRACE(std::string(rawValue(c.screen)));
        auto made = screen(c.screen);
        auto& list = dynamic_cast<StepListScreen&>(*made);
        ASSERT_EQ(list.rows().size(), 2u);
        StepRowCard* first = list.rows()[0];
        StepRowCard* second = list.rows()[1];
        // The last text area of the first row gets text that is never saved.
        type(areas(first).back(), QStringLiteral("unsaved words"));
        type(areas(second).back(), QStringLiteral("saved words"));
        // Saves only the second row. The first row's draft must not be written with it.
        QTest::mouseClick(second->saveButton(), Qt::LeftButton);
        if (c.textForm) list.addField()->setText(QStringLiteral("Front"));
        // Adds a third record, which goes in front of the two existing rows.
        QTest::mouseClick(list.addButton(), Qt::LeftButton);

        ASSERT_EQ(list.rows().size(), 3u);
        // The same row widgets move down one place, which is why the first row keeps its typed
        // draft.
        EXPECT_EQ(list.rows()[1], first);
        EXPECT_EQ(list.rows()[2], second);
        EXPECT_EQ(areas(first).back()->toPlainText(), QStringLiteral("unsaved words"));
        // Waits for the background write, so the file read below reflects the save.
        state.flushAreaWrites();
        const std::string written = vantrel::Files::readAll(*state.projectURL() / "integration" / "workspace.json");
        // The saved row's words are in the file, and the other row's unsaved words are not.
        EXPECT_NE(written.find("saved words"), std::string::npos);
        EXPECT_EQ(written.find("unsaved words"), std::string::npos);
    }
}

// Seeds values no picker offers: a stale theme id, a padded variable name, an unknown priority and
// "TENSION". Saving an untouched row keeps them as they were, while choosing no theme removes the
// theme.
TEST_F(StepScreenTest, SaveWritesBackWhatThePickersDoNotOfferAndSelectThemeRemovesTheTheme) {
    // A random id that matches neither theme, so every theme picker shows it as no selection.
    const UUID stale = UUID::random();
    edit([&](OrraIntegrationWorkspace& w) {
        // The spaces in the variable name and the "urgent" priority must both come back unchanged
        // from the file.
        w.quantResultsToExplain = {{UUID::random(), "F", "  var ", "", "urgent", true}};
        w.quantToQualLinks = {{UUID::random(), "L", stale, ""}};
        w.qualToQuantMeasures = {{UUID::random(), stale, "M", "", ""}};
        w.mergeCompareRows = {{UUID::random(), stale, "", "", "TENSION"}};
        w.contextualLensReviews = {{UUID::random(), stale, "", "", ""}};
        w.convergenceNotes = {OrraConvergenceNote{UUID::random(), "N", stale}};
    });
    state.saveProject();
    state.flushAreaWrites();
    const OrraIntegrationWorkspace stored = state.integrationWorkspaceStorage();
    for (const ListCase& c : kLists) {
        // The meta-inference rows have no picker, so they have no unoffered value to test.
        if (c.screen == OrraStudioScreen::metaInferences) continue; // no picker
        SCOPED_TRACE(std::string(rawValue(c.screen)));
        auto made = screen(c.screen);
        StepRowCard* row = dynamic_cast<StepListScreen&>(*made).rows().at(0);
        for (auto* box : row->findChildren<QComboBox*>()) {
            // Every picker that does not offer its stored value shows no current item.
            // "Convergence type" is left out of this check.
            if (box->accessibleName() != QStringLiteral("Convergence type")) EXPECT_EQ(box->currentIndex(), -1);
        }
        // Saving an untouched row writes back the values the pickers could not show.
        QTest::mouseClick(row->saveButton(), Qt::LeftButton);
        EXPECT_EQ(state.integrationWorkspaceStorage(), stored);
        // Even an unchanged save marks the project as changed.
        EXPECT_TRUE(state.isDirty()) << "a save without a change still marks the project";
        state.saveProject();
        state.flushAreaWrites();
    }

    // "Select theme" (or "None") and Save removes the theme: the key leaves the file.
    const std::pair<OrraStudioScreen, const char*> themed[] = {
        {OrraStudioScreen::quantToQualMap, "Qual theme"},     {OrraStudioScreen::qualToQuant, "Source theme"},
        {OrraStudioScreen::mergeCompare, "Theme"},            {OrraStudioScreen::contextualLens, "Theme"},
        {OrraStudioScreen::integrationConvergence, "Linked theme"},
    };
    // Choosing <b>Pressure</b> and saving, then choosing the first entry and saving again,
    // replaces the stale id and then drops the theme entirely.
    for (const auto& [which, label] : themed) {
        SCOPED_TRACE(std::string(rawValue(which)));
        auto made = screen(which);
        StepRowCard* row = dynamic_cast<StepListScreen&>(*made).rows().at(0);
        auto* box = picker(row, QString::fromUtf8(label));
        ASSERT_NE(box, nullptr);
        // The three items are the "no theme" entry, then Support, then <b>Pressure</b>.
        ASSERT_EQ(box->count(), 3) << "no theme, then the two themes";
        // The theme name is listed with its markup as written.
        EXPECT_EQ(box->itemText(2), QStringLiteral("<b>Pressure</b>"));
        box->setCurrentIndex(2);
        QTest::mouseClick(row->saveButton(), Qt::LeftButton);
        box->setCurrentIndex(0);
        QTest::mouseClick(row->saveButton(), Qt::LeftButton);
    }
    state.flushAreaWrites();
    const std::string written = vantrel::Files::readAll(*state.projectURL() / "integration" / "workspace.json");
    // Neither the stale id nor themeB's id remains anywhere in the file.
    EXPECT_EQ(written.find(stale.text()), std::string::npos);
    EXPECT_EQ(written.find(themeB.text()), std::string::npos);
    // A removed theme is left out of the file entirely, rather than written as null.
    EXPECT_EQ(written.find("null"), std::string::npos) << "an absent theme is left out, never null";
    // The unknown priority is kept verbatim through all the saves above.
    EXPECT_NE(written.find("\"priority\": \"urgent\""), std::string::npos);
    // The padded variable name is kept with its spaces, untrimmed.
    EXPECT_NE(written.find("\"variableName\": \"  var \""), std::string::npos);
}

// ---- sampling plan ----

TEST_F(StepScreenTest, SamplingTogglesListFollowUpFindingsAndKeepStaleIds) {
    const UUID first = UUID::random();
    const UUID optional = UUID::random();
    const UUID second = UUID::random();
    const UUID stale = UUID::random();
    edit([&](OrraIntegrationWorkspace& w) {
        // The middle finding has its follow-up flag off, so it gets no toggle until that flag is
        // saved as on.
        w.quantResultsToExplain = {{first, "First", "", "", "high", true},
                                   {optional, "Optional", "", "", "low", false},
                                   {second, "R&D", "", "", "low", true}};
        // "Snowball" matches no strategy option, and the linked ids begin with an id that matches
        // no finding.
        w.qualSamplingPlan = {"Snowball", "Because", "Teachers", {stale, first}};
    });
    state.saveProject();
    state.flushAreaWrites();
    state.goToPipelineStep(OrraPipelineStepID::qualSampling);
    auto made = screen(OrraStudioScreen::qualSampling);
    auto& view = dynamic_cast<OrraQualSamplingView&>(*made);
    // An unknown strategy leaves the picker with no current item, while the stored text stays in
    // the draft.
    EXPECT_EQ(view.strategyPicker()->currentIndex(), -1) << "an unknown strategy matches no option";
    EXPECT_EQ(view.rationaleField()->toPlainText(), QStringLiteral("Because"));
    EXPECT_FALSE(state.isDirty()) << "loading writes nothing";

    // Only follow-up findings get toggles, in the order of the findings, so the optional one is
    // absent.
    auto toggles = view.findingToggles();
    ASSERT_EQ(toggles.size(), 2u);
    EXPECT_EQ(toggles[0]->text(), QStringLiteral("First"));
    EXPECT_EQ(toggles[1]->text(), QStringLiteral("R&D"));
    // The accessible name keeps "&" as written, instead of treating it as a mnemonic marker.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(toggles[1])->text(QAccessible::Name), QStringLiteral("R&D"))
        << "the \"&\" is heard as written";
    // A toggle is checked when its finding's id is in the linked list.
    EXPECT_TRUE(toggles[0]->isChecked());
    EXPECT_FALSE(toggles[1]->isChecked());

    // On, off, on: once, at the end.
    QTest::mouseClick(toggles[1], Qt::LeftButton);
    // Turning a toggle off and on again moves its id to the end. Second is appended, first is
    // removed and then re-appended, giving {stale, second, first}. The stale id keeps its place at
    // the front.
    QTest::mouseClick(toggles[0], Qt::LeftButton);
    QTest::mouseClick(toggles[0], Qt::LeftButton);
    EXPECT_EQ(view.draft().linkedResultIDs, (std::vector<UUID>{stale, second, first}));
    // Toggles change only the draft until Save.
    EXPECT_EQ(state.integrationWorkspaceStorage().qualSamplingPlan.linkedResultIDs, (std::vector<UUID>{stale, first}));
    QTest::mouseClick(view.saveButton(), Qt::LeftButton);
    const OrraQualSamplingPlan saved = state.integrationWorkspaceStorage().qualSamplingPlan;
    // Save stores the draft exactly, including the unmatched strategy and the stale id.
    EXPECT_EQ(saved, (OrraQualSamplingPlan{"Snowball", "Because", "Teachers", {stale, second, first}}));

    // A follow-up change saved on the findings screen changes the toggles here at once.
    auto findings = screen(OrraStudioScreen::identifyResults);
    // Row 1 is the optional finding, because the findings list follows the stored order.
    StepRowCard* optionalRow = dynamic_cast<StepListScreen&>(*findings).rows().at(1);
    QTest::mouseClick(toggleIn(optionalRow), Qt::LeftButton);
    // Turning on follow-up in the findings row does not add a toggle until that row is saved.
    EXPECT_EQ(view.findingToggles().size(), 2u) << "not before Save";
    // Saving the row makes the sampling screen rebuild its toggles at once, with the new finding
    // in its stored position and unchecked.
    QTest::mouseClick(optionalRow->saveButton(), Qt::LeftButton);
    toggles = view.findingToggles();
    ASSERT_EQ(toggles.size(), 3u);
    EXPECT_EQ(toggles[1]->text(), QStringLiteral("Optional"));
    EXPECT_FALSE(toggles[1]->isChecked());

    // Unsaved edits go when the screen is shown again.
    type(view.targetCasesField(), QStringLiteral(" more"));
    // Showing the screen again reloads the draft from storage and throws away the typed " more".
    view.appear();
    EXPECT_EQ(view.targetCasesField()->toPlainText(), QStringLiteral("Teachers"));
    EXPECT_EQ(view.draft(), saved);
}

// ---- evidence strength ----

TEST_F(StepScreenTest, TheGaugeShowsTheStoredRatingAndChangesNothingUntilTheKnobMoves) {
    // The stored rating, the label it must produce and where the slider knob must sit.
    struct Case {
        std::int64_t stored;
        const char* text;
        int knob;
    };
    // The label shows the stored number unchanged, while the knob is clamped to 1..5. For example,
    // 9 puts the knob at 5, −3 puts it at 1, and 2^40 puts it at 5.
    for (const Case& c : {Case{4, "Overall strength: 4/5", 4}, Case{9, "Overall strength: 9/5", 5},
                          Case{-3, "Overall strength: -3/5", 1},
                          Case{std::int64_t{1} << 40, "Overall strength: 1099511627776/5", 5}}) {
        SCOPED_TRACE(c.text);
        // Sets the rating and the limitations text "Limits", then saves and flushes so the screen
        // opens on a project with no unsaved changes.
        edit([&](OrraIntegrationWorkspace& w) { w.evidenceStrength = {c.stored, "Q", "", "", "Limits"}; });
        state.saveProject();
        state.flushAreaWrites();
        auto made = screen(OrraStudioScreen::evidenceStrength);
        auto& view = dynamic_cast<OrraEvidenceStrengthView&>(*made);
        EXPECT_EQ(view.ratingLabel()->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(view.ratingSlider()->value(), c.knob);
        // The draft keeps the raw stored rating, not the clamped knob position.
        EXPECT_EQ(view.draft().overallRating, c.stored);
        EXPECT_FALSE(state.isDirty());

        // Saving before the knob moves writes the out-of-range rating back unchanged, yet still
        // marks the project as changed.
        QTest::mouseClick(view.saveButton(), Qt::LeftButton);
        EXPECT_EQ(state.integrationWorkspaceStorage().evidenceStrength.overallRating, c.stored);
        EXPECT_TRUE(state.isDirty());

        // Moving the knob to another stop replaces the rating with that stop.
        const int moved = c.knob == 2 ? 3 : 2;
        // Moves the knob to a stop other than where it sits, 2 unless it is already there, in
        // which case 3.
        view.ratingSlider()->setValue(moved);
        EXPECT_EQ(view.ratingLabel()->text(), QStringLiteral("Overall strength: %1/5").arg(moved));
        // Moving the knob replaces the draft rating with the knob's stop.
        EXPECT_EQ(view.draft().overallRating, moved);
        type(view.limitationsField(), QStringLiteral(" more"));
        // The knob move and the typed text change nothing stored before Save.
        EXPECT_EQ(state.integrationWorkspaceStorage().evidenceStrength.overallRating, c.stored) << "not before Save";
        // Showing the screen again restores the stored rating label and the stored limitations
        // text, discarding both draft edits.
        view.appear();
        EXPECT_EQ(view.ratingLabel()->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(view.limitationsField()->toPlainText(), QStringLiteral("Limits"));
    }
}

} // namespace pipeline_step_screen_tests
