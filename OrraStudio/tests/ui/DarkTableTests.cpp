// The rows of the tables on cards (descriptives, group comparison,
// reliability, joint display) are drawn as dark text on the card's white in
// both appearances, whether the screen was made in the appearance it is shown
// in or the appearance changed while it was on screen. Pixel samples of the
// first row of each table, on a grab of the whole page.

#include "QuantScreenTestSupport.hpp"

#include "OrraStudio/app/integration/OrraIntegrationJointView.hpp"
#include "OrraStudio/app/integration/OrraJointDisplayTableModel.hpp"
#include "OrraStudio/app/quant/OrraQuantDescriptivesScreen.hpp"
#include "OrraStudio/app/quant/OrraQuantGroupCompareScreen.hpp"
#include "OrraStudio/app/quant/OrraQuantReliabilityScreen.hpp"

#include <QScrollArea>

#include <functional>
#include <memory>

namespace orra::apptest {
namespace dark_table_tests {

namespace {

// One table of a screen: how to make the screen, and where its table and page are.
struct TableCase {
    const char* name;
    std::function<std::unique_ptr<QWidget>(OrraStudioState&)> make;
    std::function<QAbstractItemView*(QWidget&)> table;
    std::function<QWidget*(QWidget&)> page;
};

template <typename Screen>
std::function<std::unique_ptr<QWidget>(OrraStudioState&)> makeScreen() {
    return [](OrraStudioState& state) { return std::make_unique<Screen>(state); };
}

template <typename Screen, typename View>
std::function<QAbstractItemView*(QWidget&)> tableOf(View* (Screen::*accessor)() const) {
    return [accessor](QWidget& screen) -> QAbstractItemView* { return (static_cast<Screen&>(screen).*accessor)(); };
}

template <typename Screen>
std::function<QWidget*(QWidget&)> pageOf() {
    return [](QWidget& screen) { return static_cast<Screen&>(screen).page(); };
}

class DarkTableTest : public QuantScreenTest {
protected:
    // The quantitative fixture with a grouping, an outcome and three items,
    // a coded answer under a theme, and one joint display of it.
    void openStudy() {
        openWithCSV("id,team,score,q1,q2,q3,note\n"
                    "1,red,12.5,4,5,4,fine\n2,red,14,3,4,3,good\n3,blue,9.25,2,2,1,slow\n"
                    "4,blue,11,3,3,2,ok\n5,green,16,5,5,5,great\n6,green,15.5,4,5,4,fine\n");
        setRoles({{"id", OrraVariableStrand::identifier},
                  {"team", OrraVariableStrand::demographic},
                  {"score", OrraVariableStrand::quantOutcome},
                  {"q1", OrraVariableStrand::quantItem},
                  {"q2", OrraVariableStrand::quantItem},
                  {"q3", OrraVariableStrand::quantItem},
                  {"note", OrraVariableStrand::qualText}});
        OrraQuantSettings settings = state.quantSettingsStorage();
        settings.selectedDescriptiveVariableName = "score";
        settings.selectedDescriptiveGroupName = "team";
        settings.selectedOutcomeVariableName = "score";
        settings.selectedGroupVariableName = "team";
        state.commitQuantSettings(settings);
        state.addCode("Pace", "");
        const vantrel::UUID code = state.qualWorkspaceStorage().codes.front().id;
        state.toggleCode(code, {2, "note"});
        OrraQualWorkspace qual = state.qualWorkspaceStorage();
        const vantrel::UUID theme = vantrel::UUID::random();
        qual.themes = {OrraQualTheme{theme, "Pace of the course", "", {code}, {}}};
        state.setQualWorkspaceStorage(qual);
        state.buildJointDisplay("Pace by team", "team", "score", {theme});
    }

    // The first row's first cell, drawn into a grab of the page: its darkest
    // pixel is text-dark and its lightest is the card's white.
    static void expectDarkTextOnWhite(QWidget& screen, QWidget* page, QAbstractItemView* view, const QString& shot) {
        ASSERT_NE(view, nullptr);
        ASSERT_GT(view->model()->rowCount(), 0);
        uitest::settle(screen, {1100, 900});
        page->adjustSize();
        uitest::settle(screen, {1100, 900});
        const QImage image = uitest::grabAndSave(*page, shot);
        const QRect cell = view->visualRect(view->model()->index(0, 0));
        ASSERT_FALSE(cell.isEmpty());
        const QRect area(view->viewport()->mapTo(page, cell.topLeft()), cell.size());
        int darkest = 255;
        int lightest = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor colour = uitest::pixel(image, {x, y});
                darkest = std::min(darkest, std::max({colour.red(), colour.green(), colour.blue()}));
                lightest = std::max(lightest, std::min({colour.red(), colour.green(), colour.blue()}));
            }
        }
        EXPECT_LT(darkest, 110) << "the row's text is dark";
        EXPECT_GE(lightest, 250) << "on the card's white";
    }
};

TEST_F(DarkTableTest, RowsOnCardsAreDarkOnWhiteInBothAppearances) {
    openStudy();
    const TableCase cases[] = {
        {"descriptives-grouped", makeScreen<OrraQuantDescriptivesScreen>(),
         tableOf(&OrraQuantDescriptivesScreen::groupedRows), pageOf<OrraQuantDescriptivesScreen>()},
        {"descriptives-all", makeScreen<OrraQuantDescriptivesScreen>(),
         tableOf(&OrraQuantDescriptivesScreen::tableRows), pageOf<OrraQuantDescriptivesScreen>()},
        {"groups", makeScreen<OrraQuantGroupCompareScreen>(), tableOf(&OrraQuantGroupCompareScreen::groupRows),
         pageOf<OrraQuantGroupCompareScreen>()},
        {"groups-post-hoc", makeScreen<OrraQuantGroupCompareScreen>(),
         tableOf(&OrraQuantGroupCompareScreen::postHocRows), pageOf<OrraQuantGroupCompareScreen>()},
        {"reliability-items", makeScreen<OrraQuantReliabilityScreen>(),
         tableOf(&OrraQuantReliabilityScreen::itemRows), pageOf<OrraQuantReliabilityScreen>()},
        {"joint-display", makeScreen<OrraIntegrationJointView>(), tableOf(&OrraIntegrationJointView::table),
         pageOf<OrraIntegrationJointView>()},
    };
    for (const TableCase& c : cases) {
        for (bool madeDark : {false, true}) {
            for (bool shownDark : {false, true}) {
                const QString shot = QStringLiteral("dark-table-%1-made-%2-shown-%3")
                                         .arg(QString::fromUtf8(c.name), madeDark ? "dark" : "light",
                                              shownDark ? "dark" : "light");
                SCOPED_TRACE(shot.toStdString());
                auto made = std::make_unique<uitest::AppearanceGuard>(madeDark);
                std::unique_ptr<QWidget> screen = c.make(state);
                made.reset();
                uitest::AppearanceGuard shown(shownDark);
                expectDarkTextOnWhite(*screen, c.page(*screen), c.table(*screen), shot);
            }
        }
    }
}

} // namespace
}  // namespace dark_table_tests
} // namespace orra::apptest
