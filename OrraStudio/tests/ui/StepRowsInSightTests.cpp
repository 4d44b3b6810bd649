// A long list on a step screen builds the rows out of sight only as they are
// needed. What must not change for it: Tab walks the records in stored order
// across the rows built and those still to come, scrolling to a late record
// builds its row, an edit survives whatever is built or added meanwhile, and
// "Save" writes a file whose unbuilt rows come back byte for byte.

#include "SetupScreenTestSupport.hpp"

#include "OrraStudio/app/integration/OrraPipelineStepScreens.hpp"
#include "OrraStudio/app/shell/OrraScreenFactory.hpp"

#include "VantrelUI/kit/GrowingTextField.hpp"
#include "VantrelUI/kit/StudioButtons.hpp"
#include "testing/Waiting.hpp"

#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <fstream>
#include <iterator>
#include <memory>
#include <regex>

namespace step_rows_in_sight_tests {

using namespace orra;
using namespace orra::apptest;
using pipeline::StepListScreen;
using pipeline::StepRowCard;
using vantrel::UUID;

constexpr std::size_t kFindings = 300;

class StepRowsInSightTest : public SetupScreenTest {
protected:
    QWidget window;
    StepListScreen* list = nullptr;
    std::vector<UUID> ids;

    void SetUp() override {
        openWithCSV("id,score\n1,4\n2,5\n");
        OrraIntegrationWorkspace w = state.integrationWorkspaceStorage();
        // Values no picker offers and a stale variable: they must come back as they are.
        for (std::size_t i = 0; i < kFindings; ++i) {
            ids.push_back(UUID::random());
            w.quantResultsToExplain.push_back({ids.back(), "Finding " + std::to_string(i), i % 7 ? "score" : "gone",
                                               i % 5 ? "" : "Means differ.", i % 3 ? "medium" : "CRITICAL", i % 2 == 0});
        }
        state.setIntegrationWorkspaceStorage(w);
        // An unchanged update writes the file as the state writes it.
        state.updateQuantResultToExplain(w.quantResultsToExplain.front());
        state.flushAreaWrites();

        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        list = dynamic_cast<StepListScreen*>(makePipelineScreen(OrraStudioScreen::identifyResults, state));
        ASSERT_NE(list, nullptr);
        column->addWidget(list);
        uitest::settle(window, {1100, 800});
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, orra::testing::kWaitLimitMilliseconds));
        ASSERT_LT(list->rows().size(), kFindings) << "the screen built every row at once";
        ASSERT_FALSE(list->rows().empty());
    }

    // The file as written, but for the time of writing.
    std::string fileBytes() {
        std::ifstream in(*state.projectURL() / "integration" / "workspace.json", std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        return std::regex_replace(bytes, std::regex(R"("updatedAt": "[^"]*")"), R"("updatedAt": "")");
    }
    std::size_t rowHolding(QWidget* widget) const {
        const auto rows = list->rows();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i]->isAncestorOf(widget)) return i;
        return SIZE_MAX;
    }
    static void tab(bool forward = true) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, forward ? Qt::NoModifier : Qt::ShiftModifier);
    }
    static GrowingTextField* summary(StepRowCard* row) { return widgetsOf<GrowingTextField>(row).front(); }
};

TEST_F(StepRowsInSightTest, TabCrossesFromTheLastBuiltRowIntoTheNextRecordAndBack) {
    const std::size_t last = list->rows().size() - 1;
    list->rows()[last]->deleteButton()->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), list->rows()[last]->deleteButton());

    tab();
    ASSERT_GT(list->rows().size(), last + 1) << "the next record's row was not built";
    StepRowCard* next = list->rows()[last + 1];
    EXPECT_EQ(rowHolding(QApplication::focusWidget()), last + 1);
    // Its first stop, and its fields as every row has them.
    EXPECT_EQ(QApplication::focusWidget(), widgetsOf<QAbstractButton>(next).front());
    EXPECT_NE(next->findChild<QComboBox*>(), nullptr);
    EXPECT_EQ(next->findChild<QComboBox*>()->accessibleName(), QStringLiteral("Priority"));
    EXPECT_EQ(next->titleLabel()->text(), QStringLiteral("Finding %1").arg(last + 1));

    tab(false);
    EXPECT_EQ(QApplication::focusWidget(), list->rows()[last]->deleteButton());
}

TEST_F(StepRowsInSightTest, TabWalksTheRecordsInStoredOrderWhenANewOneIsAddedInFront) {
    list->addField()->setText(QStringLiteral("Newest finding"));
    QTest::mouseClick(list->addButton(), Qt::LeftButton);
    ASSERT_EQ(list->rows().front()->titleLabel()->text(), QStringLiteral("Newest finding"));

    // From the add card on to the first row.
    list->addField()->setFocus(Qt::TabFocusReason);
    for (int step = 0; step < 4 && rowHolding(QApplication::focusWidget()) == SIZE_MAX; ++step) tab();
    EXPECT_EQ(rowHolding(QApplication::focusWidget()), 0u) << "Tab skipped the new first row";
    std::size_t previous = 0;
    // Onwards through the next rows, never going back up the list.
    for (int step = 0; step < 40; ++step) {
        tab();
        const std::size_t row = rowHolding(QApplication::focusWidget());
        ASSERT_NE(row, SIZE_MAX);
        EXPECT_GE(row, previous);
        EXPECT_LE(row, previous + 1);
        previous = row;
    }
    EXPECT_GE(previous, 4u);
}

TEST_F(StepRowsInSightTest, ScrollingToTheEndBuildsTheLastRecordsRow) {
    QScrollBar* bar = list->findChild<QScrollArea*>()->verticalScrollBar();
    bar->setValue(bar->maximum());
    ASSERT_TRUE(list->allRowsBuilt()) << list->rows().size() << " rows, scrolled to " << bar->value() << " of "
                                      << bar->maximum() << ", page " << list->findChild<QScrollArea*>()->widget()->height();
    StepRowCard* lastRow = list->rows().back();
    EXPECT_EQ(lastRow->titleLabel()->text(), QStringLiteral("Finding %1").arg(kFindings - 1));

    // Once laid out, the end of the page shows it.
    for (int pass = 0; pass < 3; ++pass) {
        QApplication::processEvents();
        bar->setValue(bar->maximum());
    }
    EXPECT_FALSE(lastRow->visibleRegion().isEmpty());
    EXPECT_EQ(list->rowAt(kFindings - 1), lastRow);
    EXPECT_EQ(list->rowAt(kFindings), nullptr);
}

TEST_F(StepRowsInSightTest, SaveWithRowsNeverBuiltWritesTheSameBytes) {
    const std::string before = fileBytes();
    ASSERT_FALSE(before.empty());
    QTest::mouseClick(list->rows().front()->saveButton(), Qt::LeftButton);
    state.flushAreaWrites();
    EXPECT_TRUE(fileBytes() == before) << "the file changed";
    EXPECT_FALSE(list->allRowsBuilt());
}

TEST_F(StepRowsInSightTest, AnEditSurvivesRowsBuiltAfterItAndARecordAddedInFront) {
    const std::size_t edited = list->rows().size() - 1;
    StepRowCard* row = list->rows()[edited];
    GrowingTextField* field = summary(row);
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("Typed before the rest came"));
    const QString typed = field->toPlainText();

    state.addQuantResultToExplain("In front", "");
    while (!list->allRowsBuilt()) QApplication::processEvents();
    ASSERT_EQ(list->rows().size(), kFindings + 1);
    EXPECT_EQ(list->rows()[edited + 1], row) << "the edited row was made anew";
    EXPECT_EQ(summary(row)->toPlainText(), typed);

    QTest::mouseClick(row->saveButton(), Qt::LeftButton);
    const auto& stored = state.integrationWorkspaceStorage().quantResultsToExplain;
    ASSERT_EQ(stored.size(), kFindings + 1);
    EXPECT_EQ(stored[edited + 1].id, ids[edited]);
    EXPECT_EQ(QString::fromStdString(stored[edited + 1].findingSummary), typed);
}

} // namespace step_rows_in_sight_tests
