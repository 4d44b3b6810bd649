// Each writer's file in either decimal mark (R's write.csv2 and
// write.table(dec = ","), Python's csv with a German locale, pandas, an
// Excel-shaped ";" file with thousands marks and choice lists, openpyxl)
// through every reader of number columns (NumberColumnReader) and Data
// Quality's tiles: the columns whose numbers are all read give R's figures
// on the same file, and the columns of numbers the file's mark leaves
// partly unread give none anywhere, their readers naming them instead. The
// files and R's readings are the engine's (VantrelCore/tests/data/
// decimal-marks: make_fixtures.py, make_fixtures.R, r-readings.json).

#include "QuantScreenTestSupport.hpp"

#include "OrraStudio/app/integration/OrraIntegrationJointView.hpp"
#include "OrraStudio/app/integration/OrraJointDisplayTableModel.hpp"
#include "OrraStudio/app/quant/OrraQuantDescriptivesScreen.hpp"
#include "OrraStudio/app/quant/OrraQuantGroupCompareScreen.hpp"
#include "OrraStudio/app/quant/OrraQuantReliabilityScreen.hpp"
#include "OrraStudio/app/setup/OrraDataQualityScreen.hpp"
#include "OrraStudio/state/NumberColumnReaders.hpp"
#include "OrraStudio/state/QuantVariables.hpp"

#include "VantrelCore/support/Files.hpp"
#include "project-model/report/OrraReportComposer.hpp"
#include "testing/Waiting.hpp"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace orra::apptest {
namespace decimal_mark_screen_tests {

namespace {

const nlohmann::json& rReadings() {
    static const nlohmann::json all = nlohmann::json::parse(
        vantrel::Files::readAll(orra::testing::engineTestData() / "decimal-marks" / "r-readings.json"));
    return all;
}

std::vector<std::string> files() {
    std::vector<std::string> all;
    for (const auto& [file, reading] : rReadings().items()) all.push_back(file);
    return all;
}

QString q(const std::string& text) { return QString::fromStdString(text); }

// A joint display's figure in the report: no decimals from 100 on, one from 10, two below.
QString reportNumber(double value) {
    const int decimals = std::abs(value) >= 100 ? 0 : std::abs(value) >= 10 ? 1 : 2;
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return QString::fromLatin1(text);
}

bool anyContains(const QStringList& texts, const QString& part) {
    return std::any_of(texts.begin(), texts.end(), [&](const QString& text) { return text.contains(part); });
}

QStringList namesOf(const std::vector<vantrel::DataVariable>& variables) {
    QStringList names;
    for (const auto& variable : variables) names << q(variable.name);
    return names;
}

// The variables a picker offers (its placeholder aside).
QStringList itemsOf(QComboBox* picker) {
    QStringList items;
    for (int i = 0; i < picker->count(); ++i)
        if (!picker->itemData(i).toString().isEmpty()) items << picker->itemText(i);
    return items;
}

class DecimalMarkScreensTest : public QuantScreenTest, public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override {
        QuantScreenTest::SetUp();
        openWithFile(orra::testing::engineTestData() / "decimal-marks" / GetParam());
    }

    const nlohmann::json& reading() const { return rReadings().at(GetParam()); }
    QStringList readable() const {
        QStringList names;
        for (const auto& name : reading().at("readable")) names << q(name.get<std::string>());
        return names;
    }
    QStringList unread() const {
        QStringList names;
        for (const auto& name : reading().at("unread")) names << q(name.get<std::string>());
        return names;
    }
    // The readable columns the Descriptives list: those whose role includes them in descriptives.
    QStringList described() const {
        QStringList names;
        for (const QString& name : readable())
            if (variable(name.toStdString())->includeInDescriptives) names << name;
        return names;
    }
    const nlohmann::json& column(const QString& name) const { return reading().at("columns").at(name.toStdString()); }
    // R's figures of a readable column; its n as the screens write it, with the cells named beside it.
    QString n(const QString& name) const { return QString::number(column(name).at("n").get<std::int64_t>()); }
    QString mean(const QString& name) const { return number(column(name).at("mean").get<double>(), 2); }
    QString sd(const QString& name) const { return number(column(name).at("sd").get<double>(), 2); }

    // The figures a reading of the part of an unread column written one way would give: never shown.
    void showsNoPartFigure(const QStringList& texts) const {
        for (const QString& name : unread()) {
            const nlohmann::json& part = column(name);
            if (!part.contains("partMean") || part.at("partMean").is_null()) continue;
            const QString partMean = number(part.at("partMean").get<double>(), 2);
            for (const QString& shape : {QStringLiteral("M ") + partMean, QStringLiteral("M=") + partMean,
                                         QStringLiteral("M = ") + partMean})
                EXPECT_FALSE(anyContains(texts, shape)) << name.toStdString() << ": " << shape.toStdString();
        }
    }

    // The columns no figure reads that a list would offer were they read: the list of the
    // dataset with their numbers read.
    QStringList unreadOn(QuantVariables::Variables (*list)(const vantrel::ImportedDataset&)) const {
        vantrel::ImportedDataset read = state.dataset();
        for (vantrel::DataVariable& variable : read.variables) {
            if (!variable.numbersUnread) continue;
            variable.numbersUnread = false;
            if (!variable.numericSummary) variable.numericSummary = vantrel::NumericSummary{}; // its numbers read
        }
        QStringList names;
        for (const QString& name : namesOf(list(read)))
            if (unread().contains(name)) names << name;
        return names;
    }

    // A reader's line naming the columns no figure reads that it would show: shown exactly
    // when there are any, each named, with how to re-save the file; no other named.
    void namesTheUnreadColumns(QWidget* screen, const QStringList& names) const {
        auto* line = screen->findChild<QLabel*>(QStringLiteral("unreadNumbers"));
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->isVisibleTo(screen), !names.isEmpty());
        for (const QString& name : unread()) {
            const bool named = line->text().contains(QStringLiteral("\u201C") + name + QStringLiteral("\u201D"));
            EXPECT_EQ(named, names.contains(name)) << name.toStdString();
        }
        if (!names.isEmpty()) EXPECT_TRUE(line->text().contains(QStringLiteral("and import it again.")));
    }

    static QStringList reportLines(const std::string& report) { return q(report).split(QLatin1Char('\n')); }
};

TEST_P(DecimalMarkScreensTest, EveryReaderGivesRsFiguresOfReadColumnsAndNoneOfTheOthers) {
    EXPECT_EQ(namesOf(state.numericVariables()), readable());
    QStringList unreadNames;
    for (const auto* variable : unreadColumns(NumberColumnReader::dataQuality, state.dataset()))
        unreadNames << q(variable->name);
    EXPECT_EQ(unreadNames, unread());

    // The comparison of the file's outcome by its group, where R gave one, chosen as a user chooses it.
    const bool compared = reading().contains("groups");
    std::map<QString, nlohmann::json> groups; // label -> R's n, mean, sd
    QString outcome, group;
    if (compared) {
        outcome = q(reading().at("groups").at("outcome").get<std::string>());
        group = q(reading().at("groups").at("group").get<std::string>());
        for (const auto& row : reading().at("groups").at("rows")) groups[q(row.at("label").get<std::string>())] = row;
        OrraQuantSettings settings = state.quantSettingsStorage();
        settings.selectedOutcomeVariableName = outcome.toStdString();
        settings.selectedGroupVariableName = group.toStdString();
        settings.groupComparisonChosen = true;
        state.commitQuantSettings(settings);
    }
    const auto groupFigures = [&](const QStringList& row) {
        const nlohmann::json& r = groups.at(row[0]);
        return std::make_tuple(QString::number(r.at("n").get<std::int64_t>()), number(r.at("mean").get<double>(), 2),
                               number(r.at("sd").get<double>(), 2));
    };

    OrraIntegrationJointView joint(state);
    uitest::settle(joint, {1100, 800});
    if (compared) {
        choose(joint.groupPicker(), group);
        choose(joint.outcomePicker(), outcome);
        QAbstractButton* generate = visibleButton(&joint, QStringLiteral("Generate joint display"));
        ASSERT_NE(generate, nullptr);
        QTest::mouseClick(generate, Qt::LeftButton);
        ASSERT_EQ(state.integrationWorkspaceStorage().jointDisplays.size(), 1u);
    }

    QStringList report;
    const auto composed = [&] {
        if (report.isEmpty()) report = reportLines(OrraReportComposer::compose(state.reportComposerInput()));
        return report;
    };

    for (NumberColumnReader reader : vantrel::allCases<NumberColumnReader>()) {
        SCOPED_TRACE(std::string(vantrel::displayName(reader)));
        switch (reader) {
        case NumberColumnReader::dataQuality: {
            OrraDataQualityScreen screen(state);
            ASSERT_TRUE(orra::testing::waitUntil([&] { return !screen.tileTexts().empty(); }));
            const auto tiles = screen.tileTexts();
            EXPECT_EQ(tiles[0][0], QString::number(reading().at("complete").get<std::int64_t>()));
            EXPECT_EQ(tiles[3][2], countText(static_cast<std::int64_t>(readable().size()), "variable", "variables"));
            QStringList texts;
            for (const auto& tile : tiles) texts << tile[0] << tile[1] << tile[2];
            for (const auto& row : screen.perVariableRows()) {
                texts << row[0] << row[3];
                EXPECT_TRUE(readable().contains(row[0])) << row[0].toStdString();
            }
            showsNoPartFigure(texts);
            namesTheUnreadColumns(&screen, unreadOn(QuantVariables::numericVariables));
            uitest::settle(screen, {1100, 800});
            uitest::grabAndSave(*screen.page(), QStringLiteral("decimal-marks-data-quality-") + q(GetParam()));
            break;
        }
        case NumberColumnReader::descriptives: {
            OrraQuantDescriptivesScreen screen(state);
            ASSERT_TRUE(orra::testing::waitUntil([&] { return !screen.busyIndicator()->isVisibleTo(&screen); }));
            EXPECT_EQ(itemsOf(screen.variablePicker()), described());
            const auto table = rowsOf(screen.tableRows());
            ASSERT_EQ(static_cast<qsizetype>(table.size()), described().size());
            QStringList texts;
            for (const QStringList& row : table) {
                SCOPED_TRACE(row[0].toStdString());
                texts << row;
                EXPECT_TRUE(row[1].startsWith(QStringLiteral("n ") + n(row[0]))) << row[1].toStdString();
                EXPECT_EQ(row[2], QStringLiteral("M ") + mean(row[0]));
                EXPECT_EQ(row[3], QStringLiteral("SD ") + sd(row[0]));
            }
            for (int i = 0; i < 8; ++i) texts << screen.tiles()->texts()[static_cast<std::size_t>(i)][1];
            showsNoPartFigure(texts);
            namesTheUnreadColumns(&screen, unreadOn(QuantVariables::descriptiveNumericVariables));
            uitest::settle(screen, {1100, 800});
            uitest::grabAndSave(*screen.page(), QStringLiteral("decimal-marks-descriptives-") + q(GetParam()));
            break;
        }
        case NumberColumnReader::groupComparison: {
            OrraQuantGroupCompareScreen screen(state);
            ASSERT_TRUE(orra::testing::waitUntil([&] { return !screen.busyIndicator()->isVisibleTo(&screen); }));
            for (const QString& item : itemsOf(screen.outcomePicker())) EXPECT_TRUE(readable().contains(item)) << item.toStdString();
            if (compared) {
                const auto rows = rowsOf(screen.groupRows());
                ASSERT_EQ(rows.size(), groups.size());
                for (const QStringList& row : rows) {
                    SCOPED_TRACE(row[0].toStdString());
                    const auto [rn, rmean, rsd] = groupFigures(row);
                    EXPECT_EQ(row[1], QStringLiteral("n=") + rn);
                    EXPECT_EQ(row[2], QStringLiteral("M=") + rmean);
                    EXPECT_EQ(row[3], QStringLiteral("SD=") + rsd);
                }
            }
            namesTheUnreadColumns(&screen, unreadOn(QuantVariables::outcomeVariables));
            break;
        }
        case NumberColumnReader::reliability: {
            OrraQuantReliabilityScreen screen(state);
            ASSERT_TRUE(orra::testing::waitUntil([&] { return !screen.busyIndicator()->isVisibleTo(&screen); }));
            for (const QString& name : namesOf(state.reliabilityCandidates()))
                EXPECT_FALSE(unread().contains(name)) << name.toStdString();
            namesTheUnreadColumns(&screen, unreadOn(QuantVariables::reliabilityCandidates));
            break;
        }
        case NumberColumnReader::jointDisplay: {
            for (const QString& item : itemsOf(joint.outcomePicker())) EXPECT_TRUE(readable().contains(item)) << item.toStdString();
            if (compared) {
                const auto cells = joint.tableModel()->cells();
                ASSERT_EQ(cells.size(), groups.size());
                for (const QStringList& row : cells) {
                    SCOPED_TRACE(row[0].toStdString());
                    const auto [rn, rmean, rsd] = groupFigures(row);
                    // The n, and beside it what it leaves out ("8 (+1 not a number, left out)").
                    EXPECT_TRUE(row[1] == rn || row[1].startsWith(rn + QStringLiteral(" ("))) << row[1].toStdString();
                    EXPECT_EQ(row[2], rmean);
                    EXPECT_EQ(row[3], rsd);
                }
            }
            namesTheUnreadColumns(&joint, unreadOn(QuantVariables::outcomeVariables));
            break;
        }
        case NumberColumnReader::reportDescriptiveLines: {
            const QStringList lines = composed();
            // The first column the Descriptives list gives the descriptive line, with R's figures.
            if (!described().isEmpty()) {
                const QString first = described().front();
                const auto line = std::find_if(lines.begin(), lines.end(), [&](const QString& l) {
                    return l.startsWith(QStringLiteral("  ") + first + ": ");
                });
                ASSERT_NE(line, lines.end()) << lines.join('\n').toStdString();
                EXPECT_TRUE(line->startsWith(QStringLiteral("  ") + first + QStringLiteral(": M = ") + mean(first) +
                                             QStringLiteral(", SD = ") + sd(first) + QStringLiteral(", n = ") + n(first) +
                                             "."))
                    << line->toStdString();
            }
            // The columns no figure reads are named under the descriptive statistics.
            const QString named = QStringLiteral("  ") + q(state.unreadColumnsSentence(reader));
            EXPECT_EQ(lines.contains(named), !unread().isEmpty()) << lines.join('\n').toStdString();
            for (const QString& name : unread())
                EXPECT_FALSE(anyContains(lines, QStringLiteral("  ") + name + QStringLiteral(": M ="))) << name.toStdString();
            showsNoPartFigure(lines);
            break;
        }
        case NumberColumnReader::reportReliabilityLine: {
            for (const QString& l : composed()) {
                if (!l.startsWith(QStringLiteral("Reliability for "))) continue;
                for (const QString& name : unread()) EXPECT_FALSE(l.contains(name)) << l.toStdString();
            }
            break;
        }
        case NumberColumnReader::reportGroupLines:
        case NumberColumnReader::reportJointLines: {
            if (!compared) break;
            const QStringList lines = composed();
            const bool joint = reader == NumberColumnReader::reportJointLines;
            // The group lines follow their omnibus line, the joint lines their display's title line.
            const QString head = joint ? QStringLiteral(" (") + group + QStringLiteral(" \u00D7 ") + outcome + QStringLiteral(")")
                                       : QStringLiteral("  ") + outcome + QStringLiteral(" by ") + group + QStringLiteral(": ");
            const auto at = std::find_if(lines.begin(), lines.end(), [&](const QString& l) {
                return joint ? l.endsWith(head) : l.startsWith(head);
            });
            ASSERT_NE(at, lines.end()) << lines.join('\n').toStdString();
            for (const auto& [label, r] : groups) {
                SCOPED_TRACE(label.toStdString());
                const double m = r.at("mean").get<double>(), s = r.at("sd").get<double>();
                const QString expected = QStringLiteral("    ") + label + QStringLiteral(": M = ") +
                                         (joint ? reportNumber(m) : number(m, 2)) + QStringLiteral(", SD = ") +
                                         (joint ? reportNumber(s) : number(s, 2)) + QStringLiteral(", n = ") +
                                         QString::number(r.at("n").get<std::int64_t>());
                EXPECT_TRUE(std::any_of(at + 1, lines.end(), [&](const QString& l) { return l.startsWith(expected); }))
                    << expected.toStdString() << "\n" << lines.join('\n').toStdString();
            }
            break;
        }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Writers, DecimalMarkScreensTest, ::testing::ValuesIn(files()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

} // namespace

} // namespace decimal_mark_screen_tests
} // namespace orra::apptest
