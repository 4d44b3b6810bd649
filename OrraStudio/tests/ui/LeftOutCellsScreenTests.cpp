// Every screen and report line that shows figures of a number column names
// each kind of cell its figures leave out, with true counts, and calls only
// missing cells missing. The rows are the program's own list of those
// readers (NumberColumnReader) × the kinds of cell × every role a column can
// take (OrraVariableStrand). Whether a role gives a number column is the
// program's one rule (DataVariable::isNumberColumn); which reader offers the
// column is its own picker's list. The counts and figures are R's on the
// same cells: data/quant/left-out-cells.R.

#include "QuantScreenTestSupport.hpp"

#include "OrraStudio/app/integration/OrraIntegrationJointView.hpp"
#include "OrraStudio/app/integration/OrraJointDisplayTableModel.hpp"
#include "OrraStudio/app/quant/OrraQuantDescriptivesScreen.hpp"
#include "OrraStudio/app/quant/OrraQuantGroupCompareScreen.hpp"
#include "OrraStudio/app/quant/OrraQuantReliabilityScreen.hpp"
#include "OrraStudio/app/setup/OrraDataQualityScreen.hpp"
#include "OrraStudio/state/NumberColumnReaders.hpp"

#include "VantrelCore/support/Files.hpp"
#include "project-model/report/OrraReportComposer.hpp"
#include "testing/Waiting.hpp"

#include <QTest>

#include <algorithm>
#include <map>
#include <string_view>

namespace orra::apptest {
namespace left_out_cells_screen_tests {

namespace {

// What the figures do with a kind of cell.
enum class LeftOut { notNumber, infinite, missing };

// One kind of cell, written into x in the third row (group A) of the study.
struct Kind {
    const char* cell;
    char delimiter;
    LeftOut leftOut;
    friend void PrintTo(const Kind& k, std::ostream* out) { *out << k.cell; }
};

const Kind kKinds[] = {
    {"refused", ',', LeftOut::notNumber}, {"k.A.", ',', LeftOut::notNumber},
    {"#DIV/0!", ',', LeftOut::notNumber}, {"2,5", ';', LeftOut::notNumber},
    {"+Inf", ',', LeftOut::infinite},     {"-Inf", ',', LeftOut::infinite},
    {"NaN", ',', LeftOut::missing},
};

// id, gruppe, x (the column under test), the items y and z, a comment. z is
// written with full stops, as its writer writes decimals: the file's decimal
// mark is the full stop, and a "2,5" in x is an odd cell there.
std::string study(const Kind& kind) {
    const std::string d(1, kind.delimiter);
    const char* x[] = {"7", "8", kind.cell, "8", "5", "6", "6", "5"};
    const char* y[] = {"4", "5", "3", "4", "2", "3", "2", "3"};
    const char* z[] = {"5.0", "5.0", "4.0", "4.0", "3.0", "3.0", "2.0", "2.0"};
    const char* comments[] = {"gut", "ok", "naja", "gut", "schlecht", "ok", "naja", "gut"};
    std::string text = "id" + d + "gruppe" + d + "x" + d + "y" + d + "z" + d + "kommentar\n";
    for (int r = 0; r < 8; ++r)
        text += std::to_string(r + 1) + d + (r < 4 ? "A" : "B") + d + x[r] + d + y[r] + d + z[r] + d + comments[r] + "\n";
    return text;
}

// R (left-out-cells.R) on x read as numbers, the cell left out: 7 values, A
// (7, 8, 8) and B (5, 6, 6, 5); complete.cases over x, y and z: 7.
constexpr const char* kOverall = "x: M = 6.43, SD = 1.27, n = 7.";
constexpr const char* kGroupA = "A: M = 7.67, SD = 0.58, n = 3";
constexpr const char* kGroupB = "B: M = 5.50, SD = 0.58, n = 4";

struct Row {
    Kind kind;
    OrraVariableStrand role;
    friend void PrintTo(const Row& r, std::ostream* out) { *out << r.kind.cell << " as " << vantrel::rawValue(r.role); }
};

std::string rowName(const ::testing::TestParamInfo<Row>& info) {
    std::string name;
    for (char c : std::string(info.param.kind.cell)) {
        if (c == '+') name += "plus";
        else if (c == '-') name += "minus";
        else name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name + "_" + std::string(vantrel::rawValue(info.param.role));
}

std::vector<Row> rows() {
    std::vector<Row> all;
    for (const Kind& kind : kKinds)
        for (OrraVariableStrand role : vantrel::allCases<OrraVariableStrand>()) all.push_back({kind, role});
    return all;
}

bool anyContains(const QStringList& texts, const QString& part) {
    return std::any_of(texts.begin(), texts.end(), [&](const QString& text) { return text.contains(part); });
}

class LeftOutCellsTest : public QuantScreenTest, public ::testing::WithParamInterface<Row> {
protected:
    void SetUp() override {
        QuantScreenTest::SetUp();
        const auto csv = root() / "study.csv";
        vantrel::Files::writeAtomically(csv, study(GetParam().kind));
        openWithFile(csv);
        setRoles({{"id", OrraVariableStrand::identifier},
                  {"gruppe", OrraVariableStrand::demographic},
                  {"x", GetParam().role},
                  {"y", OrraVariableStrand::quantItem},
                  {"z", OrraVariableStrand::quantItem},
                  {"kommentar", OrraVariableStrand::qualText}});
        OrraQuantSettings settings = state.quantSettingsStorage();
        settings.selectedDescriptiveVariableName = "x";
        settings.selectedDescriptiveGroupName = "gruppe";
        settings.selectedOutcomeVariableName = "x";
        settings.selectedGroupVariableName = "gruppe";
        settings.groupComparisonChosen = true;
        settings.selectedReliabilityItemNames = {"x", "y", "z"};
        settings.reliabilityItemsChosen = true;
        state.commitQuantSettings(settings);
    }

    LeftOut leftOut() const { return GetParam().kind.leftOut; }
    QString cell() const { return QString::fromUtf8(GetParam().kind.cell); }
    std::int64_t missing() const { return leftOut() == LeftOut::missing ? 1 : 0; }

    // The sentence naming the cell that is not a number, in every reader's words.
    QString notNumberSentence() const {
        return QStringLiteral("1 value is not a number (\"") + cell() + QStringLiteral("\") and was left out.");
    }
    // The sentence a reader names the left-out cell with; empty for a missing one.
    QString sentence(QString infinite) const {
        switch (leftOut()) {
        case LeftOut::notNumber: return notNumberSentence();
        case LeftOut::infinite: return infinite;
        case LeftOut::missing: break;
        }
        return {};
    }
    // The same beside a count: " (+1 not a number, left out)".
    QString note() const {
        switch (leftOut()) {
        case LeftOut::notNumber: return QStringLiteral(" (+1 not a number, left out)");
        case LeftOut::infinite: return QStringLiteral(" (+1 infinite, left out)");
        case LeftOut::missing: break;
        }
        return {};
    }
    // No text of a reader that does not show x names a cell left out.
    void namesNothing(const QStringList& texts) const {
        for (const char* part : {"not a number", "not numbers", "infinite", "left out", "imbalanced"})
            EXPECT_FALSE(anyContains(texts, QString::fromUtf8(part))) << part << "\n" << texts.join('\n').toStdString();
        EXPECT_FALSE(anyContains(texts, cell())) << texts.join('\n').toStdString();
    }
    // "Missing" is said only of missing cells: no left-out cell is called so.
    void missingOnlyOfMissing(const QStringList& texts) const {
        for (const char* words : {"treated as missing", "excluded as missing", "Missing outcome data"})
            if (leftOut() != LeftOut::missing || std::string_view(words) != "Missing outcome data")
                EXPECT_FALSE(anyContains(texts, QString::fromUtf8(words))) << words << "\n" << texts.join('\n').toStdString();
    }

    static QStringList detailsOf(const std::vector<quant::EvidenceItem>& lines) {
        QStringList texts;
        for (const auto& line : lines) texts << line.detail;
        return texts;
    }
    static QStringList flat(const std::vector<QStringList>& rows) {
        QStringList texts;
        for (const auto& row : rows) texts << row;
        return texts;
    }
    static QStringList reportLines(const std::string& report) {
        return QString::fromStdString(report).split(QLatin1Char('\n'));
    }
    static QString lineStarting(const QStringList& lines, const QString& start) {
        for (const QString& line : lines)
            if (line.startsWith(start)) return line;
        return {};
    }
};

TEST_P(LeftOutCellsTest, EveryReaderOfTheColumnNamesWhatItLeavesOutAndCallsOnlyMissingCellsMissing) {
    const auto* x = variable("x");
    ASSERT_NE(x, nullptr);
    const bool numberColumn = x->isNumberColumn();
    const auto offered = [](const std::vector<vantrel::DataVariable>& variables) {
        return std::any_of(variables.begin(), variables.end(), [](const auto& v) { return v.name == "x"; });
    };

    // Which readers show x, by their own lists: a column that is no number
    // column is shown by none; Data Quality shows every number column.
    std::map<NumberColumnReader, bool> shows;
    {
        const auto summary = state.missingSummary();
        ASSERT_TRUE(summary);
        shows[NumberColumnReader::dataQuality] =
            std::any_of(summary->perVariable.begin(), summary->perVariable.end(),
                        [](const auto& v) { return v.name == "x"; });
    }
    shows[NumberColumnReader::descriptives] = offered(state.descriptiveNumericVariables());
    shows[NumberColumnReader::groupComparison] = offered(state.outcomeVariables());
    shows[NumberColumnReader::reliability] = offered(state.reliabilityCandidates());
    shows[NumberColumnReader::jointDisplay] = offered(state.outcomeVariables());
    shows[NumberColumnReader::reportDescriptiveLines] = shows[NumberColumnReader::descriptives];
    shows[NumberColumnReader::reportReliabilityLine] = shows[NumberColumnReader::reliability];
    shows[NumberColumnReader::reportGroupLines] = shows[NumberColumnReader::groupComparison];
    shows[NumberColumnReader::reportJointLines] = shows[NumberColumnReader::jointDisplay];
    EXPECT_EQ(shows[NumberColumnReader::dataQuality], numberColumn);
    for (const auto& [reader, shown] : shows)
        if (!numberColumn) EXPECT_FALSE(shown) << vantrel::rawValue(reader);

    // The joint display of x by gruppe, built on its screen as a user builds it.
    OrraIntegrationJointView joint(state);
    uitest::settle(joint, {1100, 800});
    EXPECT_EQ(joint.outcomePicker()->findText(QStringLiteral("x")) >= 0, shows[NumberColumnReader::jointDisplay]);
    if (shows[NumberColumnReader::jointDisplay]) {
        choose(joint.groupPicker(), QStringLiteral("gruppe"));
        choose(joint.outcomePicker(), QStringLiteral("x"));
        QAbstractButton* generate = visibleButton(&joint, QStringLiteral("Generate joint display"));
        ASSERT_NE(generate, nullptr);
        QTest::mouseClick(generate, Qt::LeftButton);
        ASSERT_EQ(state.integrationWorkspaceStorage().jointDisplays.size(), 1u);
    }

    QStringList report;
    const auto composeReport = [&] {
        if (report.isEmpty()) report = reportLines(OrraReportComposer::compose(state.reportComposerInput()));
        return report;
    };

    for (NumberColumnReader reader : vantrel::allCases<NumberColumnReader>()) {
        SCOPED_TRACE(std::string(vantrel::displayName(reader)));
        const bool shown = shows[reader];
        bool checked = false;
        switch (reader) {
        case NumberColumnReader::dataQuality: {
            OrraDataQualityScreen screen(state);
            orra::testing::waitUntil([&] { return !screen.tileTexts().empty(); });
            const auto tiles = screen.tileTexts();
            const auto rows = screen.perVariableRows();
            QStringList texts;
            for (const auto& tile : tiles) texts << tile[0] << tile[1] << tile[2];
            for (const auto& row : rows) texts << row[0] << row[1] << row[2] << row[3];
            if (!shown) {
                EXPECT_EQ(tiles[0][0], QStringLiteral("8"));
                namesNothing(texts);
            } else {
                EXPECT_EQ(tiles[0][0], QStringLiteral("7"));
                EXPECT_EQ(tiles[1][2], (missing() == 1 ? QStringLiteral("1 cell") : QStringLiteral("0 cells")) + note());
                if (leftOut() == LeftOut::infinite)
                    EXPECT_TRUE(tiles[0][2].endsWith(QStringLiteral(" (+1 with infinite values, left out)"))) << tiles[0][2].toStdString();
                ASSERT_EQ(rows.size(), 1u);
                EXPECT_EQ(rows[0][0], QStringLiteral("x"));
                EXPECT_EQ(rows[0][1], QString::number(missing()));
                EXPECT_EQ(rows[0][3], sentence(QStringLiteral("1 infinite value was left out.")));
            }
            checked = true;
            break;
        }
        case NumberColumnReader::descriptives: {
            OrraQuantDescriptivesScreen screen(state);
            orra::testing::waitUntil([&] { return !screen.busyIndicator()->isVisibleTo(&screen); });
            EXPECT_EQ(screen.variablePicker()->findText(QStringLiteral("x")) >= 0, shown);
            const auto table = rowsOf(screen.tableRows());
            if (!shown) {
                for (const auto& row : table) EXPECT_NE(row[0], QStringLiteral("x"));
                namesNothing(flat(table) + flat(rowsOf(screen.groupedRows())));
            } else {
                const auto tiles = screen.tiles()->texts();
                EXPECT_EQ(tiles[0][1], QStringLiteral("7"));
                const QString named = sentence(QStringLiteral("1 infinite value was left out."));
                EXPECT_EQ(tiles[0][2], named.isEmpty() ? QStringLiteral("Non-missing") : named);
                EXPECT_EQ(tiles[6][1], QString::number(missing()));
                const auto row = std::find_if(table.begin(), table.end(),
                                              [](const QStringList& r) { return r[0] == QStringLiteral("x"); });
                ASSERT_NE(row, table.end());
                EXPECT_EQ((*row)[1], QStringLiteral("n 7") + note());
                const auto grouped = rowsOf(screen.groupedRows());
                ASSERT_EQ(grouped.size(), 2u);
                EXPECT_EQ(grouped[0][0], QStringLiteral("A"));
                EXPECT_EQ(grouped[0][1], QStringLiteral("n=3") + note());
                EXPECT_EQ(grouped[1][1], QStringLiteral("n=4"));
            }
            checked = true;
            break;
        }
        case NumberColumnReader::groupComparison: {
            OrraQuantGroupCompareScreen screen(state);
            orra::testing::waitUntil([&] { return !screen.busyIndicator()->isVisibleTo(&screen); });
            EXPECT_EQ(screen.outcomePicker()->findText(QStringLiteral("x")) >= 0, shown);
            const QStringList lines = detailsOf(screen.interpretation()->lines());
            if (!shown) {
                namesNothing(lines + flat(rowsOf(screen.groupRows())));
            } else {
                const auto result = state.groupComparisonResult();
                ASSERT_TRUE(result);
                EXPECT_EQ(result->validN(), 7);
                const auto groups = rowsOf(screen.groupRows());
                ASSERT_EQ(groups.size(), 2u);
                EXPECT_EQ(groups[0][1], QStringLiteral("n=3"));
                EXPECT_EQ(groups[1][1], QStringLiteral("n=4"));
                const QString named = sentence(QStringLiteral("1 row has an infinite outcome value and was left out."));
                if (!named.isEmpty()) EXPECT_TRUE(lines.contains(named)) << lines.join('\n').toStdString();
                // A quarter of A left out, none of B: the imbalance in its true words.
                EXPECT_TRUE(lines.contains(leftOut() == LeftOut::missing
                                               ? QStringLiteral("Missing outcome data are imbalanced across groups.")
                                               : QStringLiteral("Outcome cells left out are imbalanced across groups.")))
                    << lines.join('\n').toStdString();
                missingOnlyOfMissing(lines);
            }
            checked = true;
            break;
        }
        case NumberColumnReader::reliability: {
            OrraQuantReliabilityScreen screen(state);
            orra::testing::waitUntil([&] { return !screen.busyIndicator()->isVisibleTo(&screen); });
            const QStringList lines = detailsOf(screen.interpretation()->lines());
            const auto result = state.reliabilityResult();
            ASSERT_TRUE(result);
            EXPECT_EQ(std::count(result->itemNames.begin(), result->itemNames.end(), "x"), shown ? 1 : 0);
            if (!shown) {
                EXPECT_EQ(result->casesUsed, 8);
                namesNothing(lines);
            } else {
                // Listwise: the row whose x is left out is left out of the scale.
                EXPECT_EQ(result->casesUsed, 7);
                const QString named = leftOut() == LeftOut::notNumber
                                          ? QStringLiteral("x: ") + notNumberSentence()
                                          : sentence(QStringLiteral("1 answer is infinite and was left out."));
                if (!named.isEmpty()) EXPECT_TRUE(lines.contains(named)) << lines.join('\n').toStdString();
                missingOnlyOfMissing(lines);
            }
            checked = true;
            break;
        }
        case NumberColumnReader::jointDisplay: {
            if (shown) {
                const auto cells = joint.tableModel()->cells();
                ASSERT_EQ(cells.size(), 2u);
                EXPECT_EQ(cells[0], (QStringList{QStringLiteral("A"), QStringLiteral("3") + note(),
                                                 QStringLiteral("7.67"), QStringLiteral("0.58")}));
                EXPECT_EQ(cells[1], (QStringList{QStringLiteral("B"), QStringLiteral("4"), QStringLiteral("5.50"),
                                                 QStringLiteral("0.58")}));
            }
            checked = true;
            break;
        }
        case NumberColumnReader::reportDescriptiveLines: {
            const QStringList lines = composeReport();
            if (shown) {
                const QString named = sentence(QStringLiteral("1 infinite value was left out."));
                const QString tail = named.isEmpty() ? QString() : QStringLiteral(" ") + named;
                EXPECT_TRUE(lines.contains(QStringLiteral("  ") + QString::fromUtf8(kOverall) + tail))
                    << lines.join('\n').toStdString();
                EXPECT_TRUE(lines.contains(QStringLiteral("    gruppe = ") + QString::fromUtf8(kGroupA) +
                                           QStringLiteral(".") + tail))
                    << lines.join('\n').toStdString();
                EXPECT_TRUE(lines.contains(QStringLiteral("    gruppe = ") + QString::fromUtf8(kGroupB) + QStringLiteral(".")))
                    << lines.join('\n').toStdString();
            } else {
                EXPECT_TRUE(lineStarting(lines, QStringLiteral("  x: ")).isEmpty());
            }
            checked = true;
            break;
        }
        case NumberColumnReader::reportReliabilityLine: {
            const QString line = lineStarting(composeReport(), QStringLiteral("Reliability for "));
            ASSERT_FALSE(line.isEmpty());
            const QString named = leftOut() == LeftOut::notNumber
                                      ? QStringLiteral("x: ") + notNumberSentence()
                                      : sentence(QStringLiteral("1 answer is infinite and was left out."));
            if (!shown) namesNothing({line});
            else if (!named.isEmpty()) EXPECT_TRUE(line.contains(named)) << line.toStdString();
            if (shown) EXPECT_TRUE(line.contains(QStringLiteral(", n = 7."))) << line.toStdString();
            missingOnlyOfMissing({line});
            checked = true;
            break;
        }
        case NumberColumnReader::reportGroupLines: {
            const QStringList lines = composeReport();
            const QString omnibus = lineStarting(lines, QStringLiteral("  x by gruppe: "));
            EXPECT_EQ(!omnibus.isEmpty(), shown) << lines.join('\n').toStdString();
            if (shown) {
                const QString named = sentence(QStringLiteral("1 row has an infinite outcome value and was left out."));
                if (named.isEmpty()) EXPECT_FALSE(omnibus.contains(QStringLiteral("left out"))) << omnibus.toStdString();
                else EXPECT_TRUE(omnibus.contains(named)) << omnibus.toStdString();
                EXPECT_TRUE(lines.contains(QStringLiteral("    ") + QString::fromUtf8(kGroupA) + QStringLiteral(".")));
                missingOnlyOfMissing({omnibus});
            }
            checked = true;
            break;
        }
        case NumberColumnReader::reportJointLines: {
            const QStringList lines = composeReport();
            if (shown) {
                const QString named = sentence(QStringLiteral("1 infinite value was left out."));
                EXPECT_TRUE(lines.contains(QStringLiteral("    ") + QString::fromUtf8(kGroupA) +
                                           (named.isEmpty() ? QString() : QStringLiteral(". ") + named)))
                    << lines.join('\n').toStdString();
                EXPECT_TRUE(lines.contains(QStringLiteral("    ") + QString::fromUtf8(kGroupB)))
                    << lines.join('\n').toStdString();
            } else {
                EXPECT_FALSE(lines.contains(QStringLiteral("Joint displays:")));
            }
            checked = true;
            break;
        }
        }
        EXPECT_TRUE(checked) << "a reader of number columns without a check here";
    }
}

INSTANTIATE_TEST_SUITE_P(KindsAndRoles, LeftOutCellsTest, ::testing::ValuesIn(rows()), rowName);

// The stray number: one answer of a text response that parses makes no
// number column, on Data Quality or among the reliability candidates.
TEST_F(QuantScreenTest, AStrayNumberInATextResponseMakesNoNumberColumn) {
    const auto csv = root() / "survey.csv";
    vantrel::Files::writeAtomically(csv, "id,group,q1,comments\n1,A,4,fine\n2,B,5,good\n3,A,3,10\n4,B,2,ok\n");
    openWithFile(csv);
    setRoles({{"comments", OrraVariableStrand::qualText}});
    for (const auto& candidate : state.reliabilityCandidates()) EXPECT_NE(candidate.name, "comments");
    for (const auto& numeric : state.numericVariables()) EXPECT_NE(numeric.name, "comments");
}

} // namespace

} // namespace left_out_cells_screen_tests
} // namespace orra::apptest
