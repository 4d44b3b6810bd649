// The coding and codebook screens with a full codebook and long answers, in
// both appearances (screenshots beside the test binary), a few robust pixel
// samples, and a measurement of a chip click on a large project.

#include "QualCodingTestSupport.hpp"

#include "OrraStudio/app/qual/OrraQualCodebookView.hpp"
#include "OrraStudio/app/qual/OrraQualCodingView.hpp"
#include "OrraStudio/app/qual/OrraQualResponseListModel.hpp"
#include "OrraStudio/app/qual/QualScreenParts.hpp"

#include "VantrelUI/kit/StudioButtons.hpp"
#include "VantrelUI/kit/StudioComponents.hpp"
#include "VantrelUI/kit/StudioDesign.hpp"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QTest>

#include <algorithm>
#include <cstdio>

namespace orra::apptest {
namespace qual_coding_look_tests {

namespace {

// Fixture shared by every test here: thirty code names, a 24-row CSV of long, blank and "NA"
// answers, and a way to add the whole codebook through the state, all on top of QualScreenTest's
// openWithCSV and state.
class CodingLookTest : public QualScreenTest {
protected:
    // Thirty names: after fillCodebook the coding screen asserts 30 chips and the codebook screen
    // 30 rows.
    static constexpr const char* kCodeNames[] = {
        "Staff friendliness", "Waiting time",     "Parking",          "Signage",         "Cost",
        "Trust",              "Accessibility",    "Cleanliness",      "Communication",   "Follow-up care",
        "Noise",              "Privacy",          "Booking online",   "Phone line",      "Language support",
        "Children",           "Food",             "Comfort",          "Respect",         "Information leaflets",
        "Pain management",    "Discharge",        "Medication",       "Night staff",     "Visiting hours",
        "Wayfinding",         "Equipment",        "Safety",           "Continuity",      "Overall satisfaction"};

    // Builds an id,comment,age CSV of 24 rows that cycles through the eight answers, so each
    // answer appears three times; for example i = 9 gives id 10, answers[1] and age 39.
    static std::string longAnswers() {
        const char* answers[] = {
            "The nurse at the front desk was friendly and took time to explain where to go, but the waiting time "
            "was far too long and nobody told us why. Parking was also a problem: we drove around for twenty "
            "minutes before finding a space, and the signs to the clinic were confusing.",
            "Booking online worked well and I got a reminder by text message the day before.",
            "I felt respected. The doctor listened to my worries about the medication and wrote everything down "
            "in a leaflet I could take home, which helped my daughter who looks after me.",
            "Too noisy at night; the ward was never really dark and I hardly slept. The night staff were kind "
            "though, and they came quickly whenever I pressed the bell.",
            "NA",
            "   ",
            "Follow-up care was confusing. Nobody called after discharge and I had to chase the results myself.",
            "Clean rooms, good food, and the children's corner kept my son busy while we waited.",
        };
        std::string csv = "id,comment,age\n";
        for (int i = 0; i < 24; ++i) {
            // Each answer is wrapped in double quotes because several contain commas that would
            // otherwise split the comment column; none contains a double quote, so no escaping is
            // needed.
            csv += std::to_string(i + 1) + ",\"" + answers[i % 8] + "\"," + std::to_string(30 + i) + "\n";
        }
        return csv;
    }

    // Adds every name with the same long definition, in array order, so the rows and chips are
    // wide enough for their text to wrap.
    void fillCodebook() {
        for (const char* name : kCodeNames) {
            state.addCode(name, std::string("Mentions of ") + name + " in the answer, positive or negative; includes "
                                                                      "indirect references.");
        }
    }
};

TEST_F(CodingLookTest, CodingScreenScreenshots) {
    openWithCSV(longAnswers(), {"comment"});
    fillCodebook();
    // Codes 0 to 3 are applied to answer 0 and code 5 to answer 2, so chip 0 is applied and chips
    // 4 and 29 are not, which the fill samples and isApplied checks below rely on.
    const auto& codes = state.qualWorkspaceStorage().codes;
    for (int i : {0, 1, 2, 3}) state.toggleCode(codes[static_cast<std::size_t>(i)].id, {0, "comment"});
    state.toggleCode(codes[5].id, {2, "comment"});
    // A suggestion for answer 0 that names codes 4 and 8 and proposes one new name, so the
    // screenshots show the suggestion beside the applied chips; the status line is checked once,
    // before the appearance loop.
    OrraQualAISuggestionDraft draft;
    draft.suggestedCodeIDs = {codes[4].id, codes[8].id};
    draft.proposedCodeNames = {"Explaining delays"};
    draft.confidence = 0.72;
    draft.rationale = "The answer talks about waiting without an explanation and about finding the way.";
    draft.semanticHint = "waiting, signs, parking, explain";
    state.setQualAISuggestionsStorage({OrraQualAISuggestion::make({0, "comment"}, draft)});
    state.setQualAIStatusMessage("Local suggestion ready for review.");

    OrraQualCodingView screen(state);
    screen.appear();
    EXPECT_EQ(screen.aiStatusLabel()->text(), QStringLiteral("Local suggestion ready for review."));
    EXPECT_TRUE(screen.aiStatusLabel()->isVisibleTo(&screen));
    // Light pass first, then dark; the guard is built inside each pass, so it ends with that pass.
    for (bool dark : {false, true}) {
        uitest::AppearanceGuard appearance(dark);
        const QString suffix = dark ? QStringLiteral("-dark") : QStringLiteral("-light");
        // Settling at 1280 by 900 before each grab keeps the fixed sample points inside the image.
        uitest::settle(screen, {1280, 900});
        const QImage image = uitest::grabAndSave(screen, QStringLiteral("qual-coding") + suffix);
        // The answer column on the sidebar colour, the pane on the page colour.
        EXPECT_TRUE(uitest::near(uitest::pixel(image, {270, 890}), Color::studioSidebar().resolved(dark)));
        EXPECT_TRUE(uitest::near(uitest::pixel(image, {1270, 890}), Color::studioBackground().resolved(dark)));
        // An applied chip is filled indigo, an unapplied one pale, in both appearances.
        auto chipFill = [&](std::size_t index) {
            // Samples 6 px in from the chip's left edge at half its height, mapped into screen
            // coordinates because the image is of the whole screen.
            auto* chip = screen.chips()[index];
            return uitest::pixel(image, chip->mapTo(&screen, QPoint(6, chip->height() / 2)));
        };
        // Both chip samples compare against the light() colours in either appearance, while the
        // background samples above use resolved(dark).
        EXPECT_TRUE(uitest::near(chipFill(0), Color::orraStudioIndigo().light()));
        EXPECT_TRUE(uitest::near(chipFill(4), Color::studioBackground().light()));
        // The whole pane, scrolled content included.
        screen.pane()->adjustSize();
        uitest::grabAndSave(*screen.pane(), QStringLiteral("qual-coding-pane") + suffix);
        uitest::settle(screen, {1280, 900});
    }
    // The applied chips are indigo, the others pale.
    const auto chips = screen.chips();
    ASSERT_EQ(chips.size(), 30u);
    EXPECT_TRUE(chips[0]->isApplied());
    EXPECT_FALSE(chips[29]->isApplied());

    // An empty pane and an empty codebook.
    screen.selectResponse(std::nullopt);
    uitest::settle(screen, {1280, 900});
    uitest::grabAndSave(screen, QStringLiteral("qual-coding-none-light"));
}

// The answer the code chips act on stands out from its neighbours at 3:1 or
// more, in both appearances: after Down in the list, and with the keyboard
// gone on to a chip.
TEST_F(CodingLookTest, TheCurrentAnswerStandsOutAtThreeToOne) {
    openWithCSV(longAnswers(), {"comment"});
    fillCodebook();
    OrraQualCodingView screen(state);
    screen.appear();
    screen.show();
    screen.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&screen, orra::testing::kWaitLimitMilliseconds));
    QListView* list = screen.responseList();
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        uitest::AppearanceGuard appearance(dark);
        uitest::settle(screen, {1280, 900});
        // Row 0 is made current and the list focused, then `before` is grabbed, so each
        // measurement isolates what changed around row 1.
        list->selectionModel()->setCurrentIndex(list->model()->index(0, 0), QItemSelectionModel::ClearAndSelect);
        list->setFocus(Qt::TabFocusReason);
        uitest::settle(screen, {1280, 900});
        const QModelIndex second = list->model()->index(1, 0);
        // The second row's rectangle, inset 6 px at each side and 2 px at top and bottom;
        // measureFocus checks pixels along it against the before image.
        const QRect answer = list->visualRect(second).adjusted(6, 2, -6, -2);
        const QImage before = list->viewport()->grab().toImage();
        QTest::keyClick(list, Qt::Key_Down);
        uitest::settle(screen, {1280, 900});
        // Down has to move the selection to row 1, or the measurement would look at a row that did
        // not change.
        ASSERT_EQ(list->selectionModel()->selectedRows().value(0).row(), 1);
        const QImage afterDown = list->viewport()->grab().toImage();
        const uitest::FocusLook down = uitest::measureFocus(before, afterDown, answer);
        EXPECT_TRUE(down.isVisible()) << down.strongPixels << " pixels at 3:1 of " << down.perimeter << ", none along "
                                      << down.sidesMissing << ", " << down.againstSurroundings << ":1";
        // Moving the keyboard to the first chip is measured against the same `before`, so the
        // current answer must still stand out after the list loses focus.
        screen.chips()[0]->setFocus(Qt::TabFocusReason);
        uitest::settle(screen, {1280, 900});
        const uitest::FocusLook onChip = uitest::measureFocus(before, list->viewport()->grab().toImage(), answer);
        EXPECT_TRUE(onChip.isVisible()) << onChip.strongPixels << " pixels at 3:1 of " << onChip.perimeter
                                        << ", none along " << onChip.sidesMissing << ", " << onChip.againstSurroundings << ":1";
    }
}

// No fillCodebook here, so the codes card has no chips and shows its empty state instead.
TEST_F(CodingLookTest, CodingScreenWithAnEmptyCodebookScreenshot) {
    openWithCSV(longAnswers(), {"comment"});
    OrraQualCodingView screen(state);
    screen.appear();
    for (bool dark : {false, true}) {
        uitest::AppearanceGuard appearance(dark);
        uitest::settle(screen, {1280, 900});
        const QImage image = uitest::grabAndSave(
            screen, QStringLiteral("qual-coding-empty") + (dark ? QStringLiteral("-dark") : QStringLiteral("-light")));
        // The codes card says the codebook is empty, in orange, and offers the way to it.
        StudioCard* codes = card(&screen, QStringLiteral("Apply codes"));
        ASSERT_NE(codes, nullptr);
        EXPECT_EQ(codes->tagChip()->text(), QStringLiteral("0 in codebook"));
        EXPECT_TRUE(screen.chips().empty());
        auto empties = widgetsOf<EmptyStateView>(codes);
        ASSERT_EQ(empties.size(), 1u);
        EXPECT_EQ(empties[0]->titleLabel()->text(), QStringLiteral("Codebook is empty"));
        // The title colour is compared with orange's light value in both passes.
        EXPECT_TRUE(uitest::near(empties[0]->titleLabel()->textColour(), SystemColor::orange().light()));
        QAbstractButton* open = visibleButton(&screen, QStringLiteral("Open Codebook"));
        ASSERT_NE(open, nullptr);
        // Samples: the prominent button's indigo, the card's white, the page around it.
        EXPECT_TRUE(uitest::near(uitest::pixel(image, open->mapTo(&screen, QPoint(4, open->height() / 2))),
                                 Color::orraStudioIndigo().light()));
        EXPECT_TRUE(uitest::near(uitest::pixel(image, codes->mapTo(&screen, QPoint(codes->width() - 6, codes->height() - 6))),
                                 Color::surface().light()));
        EXPECT_TRUE(uitest::near(uitest::pixel(image, codes->mapTo(&screen, QPoint(codes->width() + 16, codes->height() / 2))),
                                 Color::studioBackground().resolved(dark)));
    }
}

TEST_F(CodingLookTest, CodebookScreenshots) {
    openWithCSV(longAnswers(), {"comment"});
    fillCodebook();
    const auto& codes = state.qualWorkspaceStorage().codes;
    // Code 0 is applied to answers 0 and 2, so its row shows uses in the screenshots.
    state.toggleCode(codes[0].id, {0, "comment"});
    state.toggleCode(codes[0].id, {2, "comment"});
    OrraQualCodebookView screen(state);
    // A typed name enables the add button, so the screenshots show it in its enabled state.
    screen.newCodeNameField()->setText(QStringLiteral("Explaining delays"));
    for (bool dark : {false, true}) {
        uitest::AppearanceGuard appearance(dark);
        const QString suffix = dark ? QStringLiteral("-dark") : QStringLiteral("-light");
        uitest::settle(screen, {1000, 900});
        uitest::grabAndSave(screen, QStringLiteral("qual-codebook") + suffix);
        screen.page()->adjustSize();
        uitest::grabAndSave(*screen.page(), QStringLiteral("qual-codebook-page") + suffix);
        uitest::settle(screen, {1000, 900});
    }
    EXPECT_EQ(screen.rows().size(), 30u);
}

TEST_F(CodingLookTest, CodebookEmptyScreenshot) {
    openWithCSV(longAnswers(), {"comment"});
    OrraQualCodebookView screen(state);
    uitest::settle(screen, {1000, 700});
    const QImage image = uitest::grabAndSave(screen, QStringLiteral("qual-codebook-empty-light"));
    // No rows: the hint in their place, the count 0, and nothing to add yet.
    EXPECT_TRUE(screen.rows().empty());
    StudioCard* codes = card(&screen, QStringLiteral("Codes"));
    ASSERT_NE(codes, nullptr);
    EXPECT_EQ(codes->tagChip()->text(), QStringLiteral("0"));
    EXPECT_TRUE(showsLabel(&screen, QStringLiteral("Create codes before coding responses. Typical workflow: draft codes "
                                                   "from a sample, refine, then code the full dataset.")));
    EXPECT_FALSE(screen.addButton()->isEnabled());
    // A disabled prominent button is a paler indigo, not the full one.
    const QColor add = uitest::pixel(image, screen.addButton()->mapTo(&screen, QPoint(4, screen.addButton()->height() / 2)));
    EXPECT_FALSE(uitest::near(add, Color::orraStudioIndigo().light(), 10));
    EXPECT_GT(add.blue(), add.red());
    EXPECT_TRUE(uitest::near(uitest::pixel(image, codes->mapTo(&screen, QPoint(codes->width() - 6, codes->height() - 6))),
                             Color::surface().light()));
}

// A measurement, run on request (--gtest_also_run_disabled_tests): 10,000
// answers, 100 codes, 30,000 coded answers; a chip click until the screen has
// repainted, with the filter on All and on Uncoded. Figures logged only.
TEST_F(CodingLookTest, DISABLED_MeasureChipClickOnALargeProject) {
    std::string csv = "id,comment\n";
    // Ten thousand one-line answers, each long enough to wrap in the list.
    for (int i = 0; i < 10'000; ++i) {
        csv += std::to_string(i + 1) + ",Answer number " + std::to_string(i + 1) +
               " talks about staff, waiting and parking at some length\n";
    }
    openWithCSV(csv, {"comment"});
    auto workspace = state.qualWorkspaceStorage();
    for (int c = 0; c < 100; ++c) {
        workspace.codes.push_back({vantrel::UUID::random(), "Code " + std::to_string(c + 1), "", {}});
    }
    // Three answers in four carry four codes each: 7,500 x 4 = 30,000.
    for (int i = 0; i < 10'000; ++i) {
        // Every fourth answer (i = 0, 4, 8, ...) stays uncoded: 2,500 uncoded and 7,500 coded, the
        // count the label is asserted to show.
        if (i % 4 == 0) continue;
        for (int k = 0; k < 4; ++k) {
            OrraQualCodeApplication application;
            application.id = vantrel::UUID::random();
            application.response = {i, "comment"};
            // The four codes of an answer are 25 apart modulo 100, so they are always distinct;
            // for example i = 1 gets codes 1, 26, 51 and 76.
            application.codeID = workspace.codes[static_cast<std::size_t>((i + 25 * k) % 100)].id;
            workspace.applications.push_back(application);
        }
    }
    // The whole workspace is set in one call rather than through 30,000 toggleCode calls.
    state.setQualWorkspaceStorage(workspace);

    OrraQualCodingView screen(state);
    screen.appear();
    uitest::settle(screen, {1280, 900});
    ASSERT_EQ(screen.responseModel()->listedRows().size(), 10'000u);
    ASSERT_EQ(screen.countLabel()->text(), QStringLiteral("7500 of 10000 coded"));
    ASSERT_EQ(screen.chips().size(), 100u);

    // Clicks cycle through chips 0 to 6 on the selected answer; repaint() paints synchronously, so
    // each time covers the state's edit and the paint, converted from nanoseconds to microseconds.
    auto measure = [&](const char* what, int clicks) {
        std::vector<qint64> times;
        for (int n = 0; n < clicks; ++n) {
            auto* chip = screen.chips()[static_cast<std::size_t>(n % 7)];
            QElapsedTimer timer;
            timer.start();
            QTest::mouseClick(chip, Qt::LeftButton);
            screen.repaint();
            times.push_back(timer.nsecsElapsed() / 1000);
        }
        // The screen's own share: its refresh and repaint without the state's edit.
        std::vector<qint64> screenTimes;
        for (int n = 0; n < clicks; ++n) {
            QElapsedTimer timer;
            timer.start();
            screen.refresh();
            screen.repaint();
            screenTimes.push_back(timer.nsecsElapsed() / 1000);
        }
        // After sorting, index size/2 is the upper of the two middle values when the count is even
        // (index 10 of 20).
        std::sort(times.begin(), times.end());
        std::sort(screenTimes.begin(), screenTimes.end());
        std::printf("[ measure  ] chip click, 10000 answers / 30000 coded / 100 codes, filter %s: median %lld us, "
                    "max %lld us over %d clicks (the screen's refresh and repaint alone: median %lld us)\n",
                    what, static_cast<long long>(times[times.size() / 2]), static_cast<long long>(times.back()), clicks,
                    static_cast<long long>(screenTimes[screenTimes.size() / 2]));
    };
    // Answer 5000 is uncoded too (5000 % 4 == 0), but with All it stays listed whatever the chips
    // do.
    screen.selectResponse(OrraQualResponseRef{5000, "comment"});
    measure("All", 20);
    screen.filterPicker()->segment(1)->click();
    screen.selectResponse(OrraQualResponseRef{4000, "comment"}); // uncoded: its row leaves and returns
    // Scrolling the selected row into view makes each repaint draw the row the clicks change.
    screen.responseList()->scrollTo(screen.responseModel()->index(screen.responseModel()->rowOf({4000, "comment"})));
    measure("Uncoded", 20);
    // Makes sure the writes queued by forty chip clicks have finished before the state is torn
    // down.
    state.flushAreaWrites();
}

} // namespace
}  // namespace qual_coding_look_tests
} // namespace orra::apptest
