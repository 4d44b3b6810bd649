// "Preview data" on the Overview and on the Data Map, in the real window:
// the dataset's rows in a read-only table under the variable names, and the
// button back to the page it was opened from, the step unchanged. The example
// survey's texts as Python's csv module reads them (40 rows, 13 columns):
//   header 'participant_id' ... 'start_date'; row 1 'P001', '32', ... ;
//   row 40 'P040', ..., 'I liked the breathing exercises; ...', '2026-05-26'.

#include "PipelineWindowTestSupport.hpp"

#include "OrraStudio/app/setup/OrraDataMapScreen.hpp"
#include "OrraStudio/app/setup/OrraDataPreviewScreen.hpp"
#include "OrraStudio/app/setup/OrraOverviewScreen.hpp"

#include "VantrelUI/kit/StudioDesign.hpp"
#include "testing/TestData.hpp"

#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

#include <fstream>

namespace orra::apptest {
namespace data_preview_screen_tests {

namespace {

class DataPreviewTest : public PipelineWindowTest {
protected:
    void SetUp() override {
        state.openProject(makePackage("Wellbeing Study"));
        state.importData(orra::testing::sourceRoot() / "examples" / "wellbeing-survey.csv");
        ASSERT_FALSE(state.importError()) << *state.importError();
        window.show();
        settle();
    }
    QString cell(QTableView* table, int row, int column) {
        return table->model()->index(row, column).data().toString();
    }
};

TEST_F(DataPreviewTest, PreviewShowsTheRowsAndLeadsBackToThePageItWasOpenedFrom) {
    struct Case {
        OrraPipelineStepID step;
        QString back;
        bool (*onPage)(QWidget*);
    };
    const Case cases[] = {
        {OrraPipelineStepID::overview, QStringLiteral("Back to Overview"),
         [](QWidget* w) { return dynamic_cast<OrraOverviewScreen*>(w) != nullptr; }},
        {OrraPipelineStepID::dataMap, QStringLiteral("Back to Data Map"),
         [](QWidget* w) { return dynamic_cast<OrraDataMapScreen*>(w) != nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.step)));
        state.goToPipelineStep(c.step);
        settle();
        click(QStringLiteral("Preview data"));
        auto* preview = screen<OrraDataPreviewScreen>();
        ASSERT_NE(preview, nullptr) << "the preview, not the same page again";
        EXPECT_EQ(state.activePipelineStepID(), c.step);

        QTableView* table = preview->table();
        ASSERT_TRUE(table->isVisibleTo(&window));
        ASSERT_EQ(table->model()->rowCount(), 40);
        ASSERT_EQ(table->model()->columnCount(), 13);
        EXPECT_EQ(table->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("participant_id"));
        EXPECT_EQ(table->model()->headerData(12, Qt::Horizontal).toString(), QStringLiteral("start_date"));
        EXPECT_EQ(table->model()->headerData(0, Qt::Vertical).toString(), QStringLiteral("1"));
        EXPECT_EQ(cell(table, 0, 0), QStringLiteral("P001"));
        EXPECT_EQ(cell(table, 0, 11), QStringLiteral("More time for questions, please."));
        EXPECT_EQ(preview->tableCard()->tagChip()->text(), QStringLiteral("40 rows \u00B7 13 columns"));
        // Read-only: no cell opens an editor.
        EXPECT_EQ(table->editTriggers(), QAbstractItemView::NoEditTriggers);
        EXPECT_FALSE(table->model()->flags(table->model()->index(0, 0)).testFlag(Qt::ItemIsEditable));
        // The last row is reached by scrolling the table.
        table->scrollToBottom();
        QCoreApplication::processEvents();
        const QModelIndex last = table->indexAt(QPoint(4, table->viewport()->height() - 4));
        EXPECT_EQ(last.row(), 39);
        EXPECT_EQ(cell(table, 39, 0), QStringLiteral("P040"));

        click(c.back);
        EXPECT_TRUE(c.onPage(screen<QWidget>()));
        EXPECT_EQ(state.activePipelineStepID(), c.step);
    }
}

TEST_F(DataPreviewTest, ShortRowsLongCellsAndMarkupReadAsPlainCells) {
    const auto csv = root() / "uneven.csv";
    std::ofstream(csv, std::ios::binary) << "id,<b>note</b>\n1,\"two\nlines\"\n2\n";
    state.importData(csv);
    ASSERT_FALSE(state.importError()) << *state.importError();
    state.goToPipelineStep(OrraPipelineStepID::overview);
    settle();
    click(QStringLiteral("Preview data"));
    auto* preview = screen<OrraDataPreviewScreen>();
    ASSERT_NE(preview, nullptr);
    QTableView* table = preview->table();
    EXPECT_EQ(table->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("<b>note</b>"));
    EXPECT_EQ(cell(table, 0, 1), QStringLiteral("two lines")) << "one line in the cell";
    EXPECT_EQ(table->model()->index(0, 1).data(Qt::ToolTipRole).toString(), QStringLiteral("two\nlines"));
    EXPECT_EQ(cell(table, 1, 1), QString()) << "past a short row's end";
    EXPECT_EQ(preview->tableCard()->tagChip()->text(), QStringLiteral("2 rows \u00B7 2 columns"));
}

TEST_F(DataPreviewTest, Screenshots) {
    state.goToPipelineStep(OrraPipelineStepID::overview);
    settle();
    click(QStringLiteral("Preview data"));
    for (bool dark : {false, true}) {
        uitest::AppearanceGuard appearance(dark);
        for (const QSize size : {QSize(1366, 768), QSize(1180, 760)}) {
            uitest::settle(window, size);
            uitest::grabAndSave(window, QStringLiteral("data-preview-%1x%2-%3")
                                            .arg(size.width())
                                            .arg(size.height())
                                            .arg(dark ? QStringLiteral("dark") : QStringLiteral("light")));
        }
    }
    auto* preview = screen<OrraDataPreviewScreen>();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->table()->isVisibleTo(&window));
}

} // namespace
} // namespace data_preview_screen_tests
} // namespace orra::apptest
