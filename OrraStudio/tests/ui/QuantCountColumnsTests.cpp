// Counts are shown whole: the "n" columns of the group rows (descriptives and
// group comparison) and of the table of all variables are as wide as their
// widest count, in the real window on a 1366 × 768 laptop, from a 100,000-row
// study up to counts of 100,000,000. Screenshots beside the binary.

#include "PipelineWindowTestSupport.hpp"

#include "OrraStudio/app/quant/OrraQuantDescriptivesScreen.hpp"
#include "OrraStudio/app/quant/OrraQuantGroupCompareScreen.hpp"
#include "OrraStudio/app/quant/QuantScreenParts.hpp"

#include "VantrelUI/kit/KitText.hpp"
#include "testing/Waiting.hpp"

#include <fstream>

namespace quant_count_columns_tests {
namespace {

using namespace orra;
using namespace orra::apptest;

class QuantCountColumns : public PipelineWindowTest {
protected:
    QuantCountColumns() { windowSize = QSize(1366, 768); }

    // 100,000 rows in four sites of 25,000: five- and six-digit counts.
    void SetUp() override {
        const auto csv = root() / "sites.csv";
        {
            std::ofstream out(csv, std::ios::binary);
            out << "site,score\n";
            for (int row = 0; row < 100'000; ++row) out << "Site " << row % 4 << ',' << row % 97 << ".5\n";
        }
        state.openProject(makePackage("Study"));
        state.importData(csv);
        ASSERT_EQ(state.dataset().rowCount(), 100'000u);
        ASSERT_EQ(state.dataset().variables.size(), 2u);
        state.setStrand(OrraVariableStrand::demographic, variableID(state, "site"));
        state.setStrand(OrraVariableStrand::quantOutcome, variableID(state, "score"));
        OrraQuantSettings quant = state.quantSettingsStorage();
        quant.selectedDescriptiveVariableName = "score";
        quant.selectedDescriptiveGroupName = "site";
        quant.selectedOutcomeVariableName = "score";
        quant.selectedGroupVariableName = "site";
        state.setQuantSettingsStorage(quant);
        window.show();
    }
    void show(OrraStudioScreen screen) {
        state.setSelection(screen);
        settle();
    }

    // Every text of the column reads whole in the width its cell is drawn in
    // (the cell less its 2-point inset), and the table's columns lie inside
    // the window, left of its right edge.
    void expectWhole(const quant::TextRowsView* view, int column, const QString& prefix) {
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(view->isVisibleTo(&window));
        const QFontMetrics metrics(kitDigitsFont(12));
        const auto& rows = view->rowsModel()->rows();
        ASSERT_FALSE(rows.empty());
        for (const QStringList& row : rows) {
            const QString count = row.at(column);
            EXPECT_TRUE(count.startsWith(prefix)) << count.toStdString();
            EXPECT_EQ(metrics.elidedText(count, Qt::ElideRight, view->columnWidth(column) - 2), count)
                << count.toStdString() << " in " << view->columnWidth(column);
        }
        int columns = 0;
        for (int i = 0; i + 1 < view->rowsModel()->columnCount(); ++i) columns += view->columnWidth(i);
        EXPECT_LE(columns, view->viewport()->width());
        EXPECT_LE(view->mapTo(&window, QPoint(view->width(), 0)).x(), window.width());
    }
};

TEST_F(QuantCountColumns, CountsOfEverySizeShowWholeOnALaptop) {
    show(OrraStudioScreen::quantDescriptives);
    ASSERT_TRUE(orra::testing::waitUntil([&] { return !state.isDescriptivesRunning(); }));
    settle();
    auto* descriptives = screen<OrraQuantDescriptivesScreen>();
    ASSERT_NE(descriptives, nullptr);
    EXPECT_EQ(descriptives->groupedRows()->rowsModel()->rows().at(0).at(1), QStringLiteral("n=25000"));
    EXPECT_EQ(descriptives->tableRows()->rowsModel()->rows().at(0).at(1), QStringLiteral("n 100000"));
    expectWhole(descriptives->groupedRows(), 1, QStringLiteral("n="));
    expectWhole(descriptives->tableRows(), 1, QStringLiteral("n "));
    uitest::grabAndSave(*descriptives->page(), QStringLiteral("quant-count-columns-descriptives"));

    // The largest table the import takes holds 100,000,000 cells.
    descriptives->groupedRows()->setRows({{QStringLiteral("Site 0"), QStringLiteral("n=100000000"),
                                           QStringLiteral("M=48.00"), QStringLiteral("SD=28.00")}});
    descriptives->tableRows()->setRows({{QStringLiteral("score"), QStringLiteral("n 100000000"),
                                         QStringLiteral("M 48.00"), QStringLiteral("SD 28.00")}});
    settle();
    expectWhole(descriptives->groupedRows(), 1, QStringLiteral("n="));
    expectWhole(descriptives->tableRows(), 1, QStringLiteral("n "));
    uitest::grabAndSave(*descriptives->page(), QStringLiteral("quant-count-columns-descriptives-100000000"));

    show(OrraStudioScreen::quantGroups);
    ASSERT_TRUE(orra::testing::waitUntil([&] { return !state.isGroupComparisonRunning(); }));
    settle();
    auto* groups = screen<OrraQuantGroupCompareScreen>();
    ASSERT_NE(groups, nullptr);
    EXPECT_EQ(groups->groupRows()->rowsModel()->rows().at(0).at(1), QStringLiteral("n=25000"));
    expectWhole(groups->groupRows(), 1, QStringLiteral("n="));
    uitest::grabAndSave(*groups->page(), QStringLiteral("quant-count-columns-groups"));

    groups->groupRows()->setRows({{QStringLiteral("Site 0"), QStringLiteral("n=100000000"), QStringLiteral("M=48.00"),
                                   QStringLiteral("SD=28.00")}});
    settle();
    expectWhole(groups->groupRows(), 1, QStringLiteral("n="));
}

} // namespace
} // namespace quant_count_columns_tests
