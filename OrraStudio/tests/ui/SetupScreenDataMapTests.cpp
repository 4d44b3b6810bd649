// The Data Map: the role picker and the bulk actions write the kind and both
// analysis flags into "data/dataset.json"; the tiles, tags and table follow;
// search and role filter; a table of thousands of variables stays one view.

#include "SetupScreenTestSupport.hpp"

#include "OrraStudio/app/setup/OrraDataMapScreen.hpp"
#include "OrraStudio/app/setup/OrraVariableRolesModel.hpp"
#include "testing/TestData.hpp"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include <cstdio>

namespace orra::apptest {
namespace setup_screen_data_map_tests {

namespace {

class DataMapScreenTest : public SetupScreenTest {
protected:
    static constexpr const char* kSurvey = "id,Age,score,team,comment,AgeGroup\n"
                                           "1,34,3,red,Liked the pace,young\n"
                                           "2,41,4,blue,Too long for me,old\n"
                                           "3,29,NA,red,Clear and kind,young\n"
                                           "4,52,2,blue,Would come back,old\n"
                                           "5,38,4,red,Nothing to add here,young\n"
                                           "6,45,3,blue,Friendly staff overall,old\n";

    static QStringList visibleNames(OrraDataMapScreen& screen) {
        QStringList names;
        auto* model = screen.model();
        for (int row = 0; row < model->rowCount(); ++row) names << model->index(row, 0).data().toString();
        return names;
    }
    static QString tag(OrraDataMapScreen& screen, const QString& cardTitle) {
        for (auto* card : widgetsOf<StudioCard>(&screen)) {
            if (card->title() == cardTitle) return card->tagChip()->text();
        }
        return {};
    }
    static QString tile(OrraDataMapScreen& screen, const char* name) {
        auto* tile = screen.findChild<QWidget*>(QStringLiteral("roleTile") + QLatin1String(name));
        return tile->findChildren<QLabel*>().at(0)->text();
    }
    static int rowOf(OrraDataMapScreen& screen, const QString& name) { return visibleNames(screen).indexOf(name); }

    // Opens the row's picker as a click would and picks the role.
    static void pick(OrraDataMapScreen& screen, const QString& name, OrraVariableStrand role) {
        const int row = rowOf(screen, name);
        ASSERT_GE(row, 0) << name.toStdString();
        const QModelIndex index = screen.model()->index(row, OrraVariableRolesModel::strandColumn);
        screen.table()->edit(index);
        auto* picker = screen.table()->findChild<QComboBox*>(QStringLiteral("strandPicker"));
        ASSERT_NE(picker, nullptr);
        const int item = picker->findText(QString::fromStdString(std::string(label(role))));
        picker->setCurrentIndex(item);
        emit picker->activated(item);
        QApplication::processEvents();
        // A closed editor is deleted later; let that happen as the event loop would.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

TEST_F(DataMapScreenTest, PickerWritesKindAndFlagsAndTheScreenFollows) {
    openWithCSV(kSurvey);
    OrraDataMapScreen screen(state);
    uitest::settle(screen, {1100, 900});
    ASSERT_EQ(tag(screen, QStringLiteral("Variables")), QStringLiteral("6 shown"));

    struct Case {
        OrraVariableStrand role;
        const char* kind;
        bool reliability;
        bool descriptives;
    };
    const Case cases[] = {
        {OrraVariableStrand::quantItem, "psychometric_item", true, true},
        {OrraVariableStrand::quantOutcome, "outcome", false, true},
        {OrraVariableStrand::qualText, "text_response", false, false},
        {OrraVariableStrand::demographic, "demographic_background", false, false},
        {OrraVariableStrand::identifier, "administrative", false, false},
        {OrraVariableStrand::exclude, "exclude", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        pick(screen, QStringLiteral("score"), c.role);
        const nlohmann::json file = datasetFile();
        const auto& written = variableNamed(file, "score");
        EXPECT_EQ(written.at("assignedType"), c.kind);
        EXPECT_EQ(written.at("includeInReliability"), c.reliability);
        EXPECT_EQ(written.at("includeInDescriptives"), c.descriptives);
        const int row = rowOf(screen, QStringLiteral("score"));
        EXPECT_EQ(screen.model()->index(row, OrraVariableRolesModel::strandColumn).data().toString(),
                  QString::fromStdString(std::string(label(c.role))));
        // No picker stays open after a pick.
        EXPECT_EQ(screen.table()->findChild<QComboBox*>(QStringLiteral("strandPicker")), nullptr);
    }

    // Tiles and tag come from the state's counts: score is excluded now.
    const auto summary = state.variableRoleSummary();
    EXPECT_EQ(summary.excluded, 1);
    EXPECT_EQ(tile(screen, "Excluded"), QStringLiteral("1"));
    EXPECT_EQ(tile(screen, "Quant"), QString::number(summary.quant));
    EXPECT_EQ(tile(screen, "IDs"), QString::number(summary.identifier));
    EXPECT_EQ(tag(screen, QStringLiteral("Role readiness")),
              QString::number(summary.quant + summary.text + summary.grouping) + QStringLiteral("/6 assigned"));
}

struct Search {
    const char* text;
    QStringList names;
};

TEST_F(DataMapScreenTest, SearchIsCaseInsensitiveAndTheFilterDropsRowsThatChangeRole) {
    openWithCSV(kSurvey);
    OrraDataMapScreen screen(state);
    uitest::settle(screen, {1100, 900});

    const Search searches[] = {
        {"AGE", {"Age", "AgeGroup"}},
        {"group", {"AgeGroup"}},
        {" age", {}}, // a leading blank is searched for, not trimmed
        {"zzz", {}},
        {"", {"id", "Age", "score", "team", "comment", "AgeGroup"}},
    };
    for (const auto& s : searches) {
        QTest::keyClick(screen.searchField(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(screen.searchField(), Qt::Key_Backspace);
        QTest::keyClicks(screen.searchField(), QString::fromLatin1(s.text));
        EXPECT_EQ(visibleNames(screen), s.names) << s.text;
        EXPECT_EQ(tag(screen, QStringLiteral("Variables")), QString::number(s.names.size()) + QStringLiteral(" shown"));
    }

    // Filter on qualitative text, then move a visible row elsewhere.
    pick(screen, QStringLiteral("comment"), OrraVariableStrand::qualText);
    auto* filter = screen.filterPicker();
    ASSERT_EQ(filter->itemText(0), QStringLiteral("All strands"));
    const int qual = filter->findText(QStringLiteral("Qualitative text"));
    filter->setCurrentIndex(qual);
    emit filter->activated(qual);
    const QStringList qualNames = visibleNames(screen);
    ASSERT_TRUE(qualNames.contains(QStringLiteral("comment")));
    pick(screen, QStringLiteral("comment"), OrraVariableStrand::exclude);
    EXPECT_FALSE(visibleNames(screen).contains(QStringLiteral("comment")));
    EXPECT_EQ(tag(screen, QStringLiteral("Variables")), QString::number(qualNames.size() - 1) + QStringLiteral(" shown"));
    // Search and filter keep their values through the change.
    EXPECT_EQ(filter->currentText(), QStringLiteral("Qualitative text"));

    // "All strands" shows every variable again.
    filter->setCurrentIndex(0);
    emit filter->activated(0);
    EXPECT_EQ(visibleNames(screen).size(), 6);
}

TEST_F(DataMapScreenTest, SearchAlsoFindsVariableLabels) {
    // haven's SPSS fixture labels "Größe" as "Körpergröße" and "answer" as "Answer".
    openWithFile(orra::testing::engineTestData() / "spss" / "haven-byte.sav");
    OrraDataMapScreen screen(state);
    uitest::settle(screen, {1100, 900});
    const Search searches[] = {
        {"KÖRPER", {QStringLiteral("Größe")}}, // the label only, upper case
        {"answ", {QStringLiteral("answer")}},  // name and label both match: one row
    };
    for (const auto& s : searches) {
        QTest::keyClick(screen.searchField(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(screen.searchField(), Qt::Key_Backspace);
        QTest::keyClicks(screen.searchField(), QString::fromUtf8(s.text));
        EXPECT_EQ(visibleNames(screen), s.names) << s.text;
    }
}

TEST_F(DataMapScreenTest, BulkActionsRewriteRolesAndTheFile) {
    openWithCSV(kSurvey);
    OrraDataMapScreen screen(state);
    visibleButton(&screen, QStringLiteral("Numeric \u2192 Quant items"))->click();
    for (const char* name : {"Age", "score"}) {
        EXPECT_EQ(variableNamed(datasetFile(), name).at("assignedType"), "psychometric_item") << name;
        EXPECT_EQ(variable(name)->includeInReliability, true) << name;
    }
    EXPECT_EQ(tile(screen, "Quant"), QString::number(state.variableRoleSummary().quant));

    pick(screen, QStringLiteral("comment"), OrraVariableStrand::exclude);
    visibleButton(&screen, QStringLiteral("Text \u2192 Qual"))->click();
    EXPECT_EQ(variableNamed(datasetFile(), "comment").at("assignedType"), "text_response");

    pick(screen, QStringLiteral("score"), OrraVariableStrand::exclude);
    visibleButton(&screen, QStringLiteral("Apply inferred roles"))->click();
    EXPECT_EQ(strand(variable("score")->assignedType), analysisStrand(*variable("score")));
    EXPECT_NE(variable("score")->assignedType, vantrel::VariableKind::exclude);

    visibleButton(&screen, QStringLiteral("Continue to Data Quality \u2192"))->click();
    EXPECT_EQ(state.activePipelineStepID(), OrraPipelineStepID::dataQuality);
    visibleButton(&screen, QStringLiteral("Preview data"))->click();
    EXPECT_EQ(state.selection(), OrraStudioScreen::dataPreview);
    EXPECT_EQ(state.activePipelineStepID(), OrraPipelineStepID::dataQuality);
}

TEST_F(DataMapScreenTest, WithoutColumnsOnlyTheImportCardShows) {
    OrraDataMapScreen screen(state);
    uitest::settle(screen, {1100, 700});
    EXPECT_TRUE(showsLabel(&screen, QStringLiteral("Import first")));
    EXPECT_NE(visibleButton(&screen, QStringLiteral("Import data\u2026")), nullptr);
    EXPECT_FALSE(showsLabel(&screen, QStringLiteral("Role readiness")));
    EXPECT_FALSE(screen.table()->isVisibleTo(&screen));
    EXPECT_EQ(visibleButton(&screen, QStringLiteral("Continue to Data Quality \u2192")), nullptr);
    screenshots(screen, screen.page(), QStringLiteral("datamap-no-dataset"), {1100, 600});

    // An import switches to the full screen in place.
    state.openProject(makePackage("Late"));
    const auto csv = root() / "late.csv";
    std::ofstream(csv) << "a,b\n1,x\n2,y\n";
    state.importData(csv);
    EXPECT_FALSE(showsLabel(&screen, QStringLiteral("Import first")));
    EXPECT_TRUE(showsLabel(&screen, QStringLiteral("Role readiness")));
    EXPECT_EQ(screen.model()->rowCount(), 2);
}

TEST_F(DataMapScreenTest, ThousandsOfVariablesStayOneViewAndScrollInsideTheCard) {
    // 2,000 numeric variables x 1,000 rows.
    std::string csv;
    for (int c = 0; c < 2000; ++c) csv += (c ? ",v" : "v") + std::to_string(c);
    csv += '\n';
    for (int r = 0; r < 1000; ++r) {
        for (int c = 0; c < 2000; ++c) {
            if (c) csv += ',';
            csv += std::to_string((r * 7 + c) % 5 + 1);
        }
        csv += '\n';
    }
    openWithCSV(csv);
    OrraDataMapScreen screen(state);
    uitest::settle(screen, {1100, 900});
    EXPECT_EQ(screen.model()->rowCount(), 2000);
    EXPECT_EQ(tag(screen, QStringLiteral("Variables")), QStringLiteral("2000 shown"));
    // One view, no widget per row; the table keeps to 460 and scrolls.
    EXPECT_LE(screen.findChildren<QComboBox*>().size(), 1);
    EXPECT_EQ(screen.table()->height(), 460);
    EXPECT_GT(screen.table()->verticalScrollBar()->maximum(), 0);

    // One role change until the screen has repainted, and the screen's own share
    // of it (figures logged, not asserted).
    screen.table()->verticalScrollBar()->setValue(screen.table()->verticalScrollBar()->maximum());
    QElapsedTimer timer, sinceChange;
    timer.start();
    sinceChange.start();
    pick(screen, QStringLiteral("v1999"), OrraVariableStrand::exclude);
    screen.repaint();
    const auto whole = timer.elapsed();
    state.flushAreaWrites(); // the file is written in the background meanwhile
    const auto fileWritten = sinceChange.elapsed();
    timer.restart();
    screen.refresh();
    screen.repaint();
    const auto screenOnly = timer.elapsed();
    std::printf("[ measure  ] role change on 2000 variables x 1000 rows: %lld ms until repainted, of which the "
                "screen's refresh and repaint %lld ms; dataset.json written %lld ms after the change\n",
                static_cast<long long>(whole), static_cast<long long>(screenOnly),
                static_cast<long long>(fileWritten));
    EXPECT_EQ(variableNamed(datasetFile(), "v1999").at("assignedType"), "exclude");
    EXPECT_EQ(tile(screen, "Excluded"), QStringLiteral("1"));
    // The table stays where the user scrolled it.
    EXPECT_EQ(screen.table()->verticalScrollBar()->value(), screen.table()->verticalScrollBar()->maximum());
}

// Without a mouse: Tab from the role filter enters the table on the first
// row's role; the arrows walk the rows without opening anything; Space, Return
// or F2 open that row's picker with its list shown; the arrows and Return pick
// a role, which is written, and the keyboard stays on the row. Tab leaves the
// table for the way on.
TEST_F(DataMapScreenTest, EveryRoleCanBeSetFromTheKeyboard) {
    openWithCSV(kSurvey);
    OrraDataMapScreen screen(state);
    uitest::settle(screen, {1100, 900});
    screen.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&screen, orra::testing::kWaitLimitMilliseconds));
    QTableView* table = screen.table();

    screen.filterPicker()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), table) << "Tab reaches the variables table";
    EXPECT_EQ(table->currentIndex(), screen.model()->index(0, OrraVariableRolesModel::strandColumn));

    struct Case {
        Qt::Key opens;
        const char* name;
        OrraVariableStrand role;
    };
    const Case cases[] = {
        {Qt::Key_Space, "score", OrraVariableStrand::exclude},
        {Qt::Key_Return, "team", OrraVariableStrand::identifier},
        {Qt::Key_F2, "comment", OrraVariableStrand::demographic},
        {Qt::Key_Enter, "id", OrraVariableStrand::quantOutcome},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int row = rowOf(screen, QString::fromUtf8(c.name));
        ASSERT_GE(row, 0);
        while (table->currentIndex().row() > row) QTest::keyClick(table, Qt::Key_Up);
        while (table->currentIndex().row() < row) QTest::keyClick(table, Qt::Key_Down);
        EXPECT_EQ(table->findChild<QComboBox*>(QStringLiteral("strandPicker")), nullptr) << "moving opens nothing";

        QTest::keyClick(table, c.opens);
        auto* picker = qobject_cast<QComboBox*>(table->indexWidget(table->currentIndex()));
        ASSERT_NE(picker, nullptr) << "the key opens the row's picker";
        ASSERT_TRUE(picker->view()->isVisible()) << "with its list shown";
        const int target = picker->findText(qs(label(c.role)));
        for (int step = picker->view()->currentIndex().row(); step != target; step += step < target ? 1 : -1)
            QTest::keyClick(picker->view(), step < target ? Qt::Key_Down : Qt::Key_Up);
        QTest::keyClick(picker->view(), Qt::Key_Return);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        EXPECT_EQ(strand(variable(c.name)->assignedType), c.role);
        EXPECT_EQ(variableNamed(datasetFile(), c.name).at("assignedType"), std::string(rawValue(variableKind(c.role))));
        EXPECT_EQ(QApplication::focusWidget(), table) << "the keyboard stays in the table";
        EXPECT_EQ(table->currentIndex().row(), row);
    }

    QTest::keyClick(table, Qt::Key_Tab);
    auto* preview = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
    ASSERT_NE(preview, nullptr) << "Tab leaves the table";
    EXPECT_EQ(preview->text(), QStringLiteral("Preview data"));
}

TEST_F(DataMapScreenTest, Screenshots) {
    openWithCSV(kSurvey);
    OrraDataMapScreen screen(state);
    const auto summary = state.variableRoleSummary();
    const std::int64_t assigned = summary.quant + summary.text + summary.grouping;
    for (bool dark : {false, true}) {
        uitest::AppearanceGuard appearance(dark);
        uitest::settle(screen, {1100, 1200});
        screen.page()->adjustSize();
        uitest::settle(screen, {1100, 1200});
        QWidget* page = screen.page();
        const QImage image = uitest::grabAndSave(*page, dark ? QStringLiteral("datamap-dark") : QStringLiteral("datamap-light"));
        // What the page shows: the readiness counts, every variable's row, the way on.
        EXPECT_EQ(tag(screen, QStringLiteral("Role readiness")),
                  QString::number(assigned) + QStringLiteral("/6 assigned"));
        EXPECT_EQ(tag(screen, QStringLiteral("Variables")), QStringLiteral("6 shown"));
        EXPECT_EQ(screen.table()->height(), 28 + 6 * 46 + 2) << "every row, no inner scrolling";
        EXPECT_NE(visibleButton(&screen, QStringLiteral("Continue to Data Quality \u2192")), nullptr);
        // Samples: the page colour beside the cards, a card's white, the
        // readiness bar filled indigo at its start, the Qual tile's purple wash.
        StudioCard* readiness = nullptr;
        for (auto* card : widgetsOf<StudioCard>(&screen))
            if (card->title() == QStringLiteral("Role readiness")) readiness = card;
        ASSERT_NE(readiness, nullptr);
        auto at = [&](const QWidget* widget, QPoint point) { return uitest::pixel(image, widget->mapTo(page, point)); };
        EXPECT_TRUE(uitest::near(at(readiness, QPoint(-16, readiness->height() / 2)), Color::studioBackground().resolved(dark)));
        EXPECT_TRUE(uitest::near(at(readiness, QPoint(readiness->width() - 6, readiness->height() - 6)), Color::surface().light()));
        QWidget* bar = readiness->content()->findChildren<QWidget*>().value(0); // the readiness bar comes first
        ASSERT_NE(bar, nullptr);
        EXPECT_TRUE(uitest::near(at(bar, QPoint(4, bar->height() / 2)), Color::orraStudioIndigo().light()));
        auto* qual = screen.findChild<QWidget*>(QStringLiteral("roleTileQual"));
        ASSERT_NE(qual, nullptr);
        EXPECT_TRUE(uitest::near(at(qual, QPoint(qual->width() - 4, qual->height() / 2)),
                                 uitest::over(SystemColor::purple().withAlpha(0.08).light(), Color::surface().light()), 3));
    }
}

} // namespace
}  // namespace setup_screen_data_map_tests
} // namespace orra::apptest
