// One order of groups wherever the report and the screens list them: sites
// whose byte order differs from their collation order ("Bern" < "Zürich" <
// "aarau" < "Ängelholm" < "ábaco" in bytes) are listed alphabetically, case
// and accents aside, in the report's descriptives, group comparison and joint
// display, and on the descriptives, group comparison and joint display screens.

#include "QuantScreenTestSupport.hpp"

#include "OrraStudio/app/integration/OrraIntegrationJointView.hpp"
#include "OrraStudio/app/integration/OrraJointDisplayTableModel.hpp"
#include "OrraStudio/app/quant/OrraQuantDescriptivesScreen.hpp"
#include "OrraStudio/app/quant/OrraQuantGroupCompareScreen.hpp"

#include "VantrelCore/support/Files.hpp"

#include <sstream>

namespace orra::apptest {
namespace group_order_tests {

namespace {

// Three scores per site; the sites first appear as Zürich, bern, Ängelholm,
// ábaco, Bern, aarau.
constexpr const char* kSites = "id,site,score\n"
                               "1,Zürich,4\n2,bern,3\n3,Ängelholm,5\n4,ábaco,2\n5,Bern,6\n6,aarau,4.5\n"
                               "7,Zürich,5\n8,bern,3.5\n9,Ängelholm,4\n10,ábaco,2.5\n11,Bern,5.5\n12,aarau,3\n"
                               "13,Zürich,4.5\n14,bern,2\n15,Ängelholm,6\n16,ábaco,3\n17,Bern,7\n18,aarau,3.5\n";

// Alphabetical under the collation, case and accents aside; "bern" and "Bern",
// which it finds equal, in the order the data first shows them.
const std::vector<std::string> kOrder = {"aarau", "\u00E1baco", "\u00C4ngelholm", "bern", "Bern", "Z\u00FCrich"};

// The labels of the lines of one block of the report: from the line after
// `heading` to the next blank line, the lines that begin with `prefix` and
// hold ": M = ", each up to that.
std::vector<std::string> labelsIn(const std::string& report, const std::string& heading, const std::string& prefix) {
    std::vector<std::string> labels;
    std::istringstream lines(report);
    std::string line;
    bool inBlock = false;
    while (std::getline(lines, line)) {
        if (!inBlock) {
            inBlock = line == heading;
            continue;
        }
        if (line.empty()) break;
        const std::size_t figures = line.find(": M = ");
        if (line.starts_with(prefix) && line.size() > prefix.size() && line[prefix.size()] != ' ' &&
            figures != std::string::npos)
            labels.push_back(line.substr(prefix.size(), figures - prefix.size()));
    }
    return labels;
}

std::vector<std::string> firstColumn(const std::vector<QStringList>& rows) {
    std::vector<std::string> column;
    for (const QStringList& row : rows) column.push_back(row.value(0).toStdString());
    return column;
}

class GroupOrderTest : public QuantScreenTest {
protected:
    // The sites with score by site chosen for the descriptives and the
    // comparison, and a joint display of the two.
    void openSites() {
        openWithCSV(kSites);
        setRoles({{"id", OrraVariableStrand::identifier},
                  {"site", OrraVariableStrand::demographic},
                  {"score", OrraVariableStrand::quantOutcome}});
        OrraQuantSettings quant = state.quantSettingsStorage();
        quant.selectedDescriptiveVariableName = "score";
        quant.selectedDescriptiveGroupName = "site";
        quant.selectedOutcomeVariableName = "score";
        quant.selectedGroupVariableName = "site";
        quant.groupComparisonChosen = true;
        state.commitQuantSettings(quant);
        state.buildJointDisplay("Sites", "site", "score", {});
    }
};

TEST_F(GroupOrderTest, TheReportListsTheSitesInOneOrderInEverySection) {
    openSites();
    const auto target = root() / "report.txt";
    state.exportReport(target);
    state.flushAreaWrites();
    const std::string report = vantrel::Files::readAll(target);

    EXPECT_EQ(labelsIn(report, "Descriptive statistics:", "    site = "), kOrder) << report;
    EXPECT_EQ(labelsIn(report, "Group comparisons:", "    "), kOrder) << report;
    EXPECT_EQ(labelsIn(report, "Joint displays:", "    "), kOrder) << report;
}

TEST_F(GroupOrderTest, TheScreensListTheSitesInTheReportsOrder) {
    openSites();
    OrraQuantDescriptivesScreen descriptives(state);
    ASSERT_TRUE(descriptives.groupedCard()->isVisibleTo(&descriptives));
    EXPECT_EQ(firstColumn(rowsOf(descriptives.groupedRows())), kOrder);

    OrraQuantGroupCompareScreen comparison(state);
    ASSERT_TRUE(state.groupComparisonResult());
    EXPECT_EQ(firstColumn(rowsOf(comparison.groupRows())), kOrder);

    OrraIntegrationJointView joint(state);
    uitest::settle(joint, {1100, 800});
    EXPECT_EQ(firstColumn(joint.tableModel()->cells()), kOrder);
}

} // namespace
} // namespace group_order_tests
} // namespace orra::apptest
