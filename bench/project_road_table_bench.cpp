// The table of OrraStudio/tests/ui/ProjectRoadTable.hpp (every road into a
// project: the open panel, Recent, a handed file, a reopen, an open during an
// open, going back behind a copy, Open a Copy, the Narrix import) at sizes
// the UI tests do not reach: by default 3,000 and 3,000,000 rows
// (ORRA_BENCH_ROAD_ROWS, a comma-separated list, sets them), the work not
// held, so that a wait of the window's thread shows. Printed per road: the
// window thread's CPU time, the table rows it read, the wall time from the
// click until the project is taken in and shown, and the longest the thread
// kept a 10 ms timer waiting; first the idle reference (a second of the open
// window doing nothing). Offscreen unless QT_QPA_PLATFORM is set (xcb
// under Xvfb for the real window). Not a Google Benchmark: one run per size.

#include "OrraStudio/tests/ui/ProjectRoadTable.hpp"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    QTemporaryDir folder;
    const std::filesystem::path root = folder.path().toStdString();
    std::vector<orra::testing::RoadCosts> sizes;
    for (int rows : orra::testing::rowCountsFrom("ORRA_BENCH_ROAD_ROWS", "3000,3000000")) {
        const orra::testing::SurveyProject survey(root, rows);
        orra::testing::ProjectRoadTable table(survey, root, false);
        const auto& costs = sizes.emplace_back(table.run());
        std::printf("%d rows (platform %s); idle reference: %.1f ms cpu, %.1f ms stall\n", rows,
                    qPrintable(QGuiApplication::platformName()), table.idle().cpuMilliseconds,
                    table.idle().longestStallMilliseconds);
        for (const auto road : orra::testing::kProjectRoads) {
            const auto& row = costs.at(road);
            std::printf("%-22s | %8.1f ms cpu %9llu rows %9.1f ms wall %8.1f ms stall%s\n", roadName(road),
                        row.cost.cpuMilliseconds, static_cast<unsigned long long>(row.cost.rowsRead),
                        row.cost.wallMilliseconds, row.cost.longestStallMilliseconds,
                        row.opened ? "" : (" | not opened: " + row.said).c_str());
        }
        std::fflush(stdout);
    }
    if (sizes.size() < 2) return 0;
    return orra::testing::printCPUGrowth({orra::testing::cpuGrowth(sizes.front(), sizes.back())}) ? 0 : 1;
}
