// No road into a project costs the window's thread more at 300,000 rows than
// at 3,000 (ProjectRoadTable.hpp: the open panel, Recent, a handed file, a
// reopen, an open during an open, going back behind a copy, Open a Copy, the
// Narrix import): it reads no more rows of the table, beyond those a screen
// paints, and it never waits for a read, a write or a worker, the open
// showing as busy meanwhile. The window thread's CPU time is printed, not
// judged here (a busy machine tips it): bench/project_road_table_bench runs
// the same table at 3,000,000 rows and judges its growth.

#include "ProjectRoadTable.hpp"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdio>
#include <filesystem>

namespace orra::apptest {
namespace project_road_cost_tests {
namespace {

using orra::testing::kProjectRoads;
using orra::testing::RoadCosts;

using orra::testing::kRowsInView;

void print(const RoadCosts& small, const RoadCosts& large) {
    std::printf("%-22s | %-22s | %-22s\n", "road", "3,000 rows", "300,000 rows");
    for (const auto road : kProjectRoads) {
        const auto& a = small.at(road).cost;
        const auto& b = large.at(road).cost;
        std::printf("%-22s | %6.0f ms %8llu r | %6.0f ms %8llu r\n", roadName(road), a.cpuMilliseconds,
                    static_cast<unsigned long long>(a.rowsRead), b.cpuMilliseconds,
                    static_cast<unsigned long long>(b.rowsRead));
    }
}

TEST(ProjectRoadCost, NoRoadIntoAProjectWaitsOrSpendsMoreAtAHundredTimesTheRows) {
    QTemporaryDir folder;
    const std::filesystem::path root = folder.path().toStdString();
    const orra::testing::SurveyProject small(root, 3'000);
    const orra::testing::SurveyProject large(root, 300'000);
    const RoadCosts smallCosts = orra::testing::ProjectRoadTable(small, root).run();
    const RoadCosts largeCosts = orra::testing::ProjectRoadTable(large, root).run();
    print(smallCosts, largeCosts);

    for (const auto road : kProjectRoads) {
        SCOPED_TRACE(roadName(road));
        for (const RoadCosts* costs : {&smallCosts, &largeCosts}) {
            const auto& row = costs->at(road);
            EXPECT_TRUE(row.opened) << "the road did not open its project: " << row.said;
            EXPECT_TRUE(row.shownBusy) << "the open was done on the window's thread, or does not show as busy";
            EXPECT_EQ(row.waits, 0) << "the window's thread waited for a read, a write or a worker";
        }
        EXPECT_LE(largeCosts.at(road).cost.rowsRead, smallCosts.at(road).cost.rowsRead + kRowsInView)
            << "rows read on the window's thread";
    }
    orra::testing::printCPUGrowth({orra::testing::cpuGrowth(smallCosts, largeCosts)});
}

} // namespace
} // namespace project_road_cost_tests
} // namespace orra::apptest
