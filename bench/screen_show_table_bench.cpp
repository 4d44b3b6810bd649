// The table of OrraStudio/tests/ui/ScreenShowTable.hpp (every screen the
// pipeline shell shows: first, again, during an import and its take-in,
// during an open; then the operations after a show) at sizes the UI tests do
// not reach: by default 3,000 and 3,000,000 rows (ORRA_BENCH_SCREEN_ROWS, a
// comma-separated list, sets them). Printed per show and operation: the
// window thread's CPU time, the table rows it read, the most rows an item
// view then holds, the wall time and the longest the thread kept a 10 ms
// timer waiting; first the idle reference (a second of the open window doing
// nothing). Offscreen unless QT_QPA_PLATFORM is set (xcb under Xvfb for the
// real window). Not a Google Benchmark: one run of the table per size. Last,
// the verdict the UI test leaves to this bench (a busy machine tips CPU
// time): the window thread's CPU time over every screen, per kind of show,
// and over the operations, at the largest size against the smallest
// (WindowThreadCost.hpp's growth); the exit status is 1 when one does not hold.

#include "OrraStudio/tests/ui/ScreenShowTable.hpp"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

using orra::testing::kShows;
using orra::testing::ScreenShowTable;
using orra::testing::ShowCost;

void print(const ShowCost& cost) {
    std::printf(" | %7.1f ms cpu %8llu rows %8d held %8.1f ms wall %7.1f ms stall", cost.cpuMilliseconds,
                static_cast<unsigned long long>(cost.rowsRead), cost.rowsHeld, cost.wallMilliseconds,
                cost.longestStallMilliseconds);
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    QTemporaryDir folder;
    const std::filesystem::path root = folder.path().toStdString();
    // Opened while the screens show: large through its codings.
    std::filesystem::create_directories(root / "other");
    const orra::testing::SurveyProject other(root / "other", 3'000);
    std::vector<std::pair<orra::testing::ShowCosts, orra::testing::OperationCosts>> sizes;
    for (int rows : orra::testing::rowCountsFrom("ORRA_BENCH_SCREEN_ROWS", "3000,3000000")) {
        const orra::testing::SurveyProject survey(root, rows);
        ScreenShowTable table(survey, other.package);
        const auto& costs = sizes.emplace_back(table.run(), orra::testing::OperationCosts{}).first;
        sizes.back().second = table.operations();
        std::printf("%d rows (platform %s)\n%-24s", rows, qPrintable(QGuiApplication::platformName()), "idle reference");
        print(table.idle());
        std::printf("\n");
        for (const auto& [screen, shows] : costs) {
            for (auto show : kShows) {
                std::printf("%-24s %-18s", std::string(vantrel::rawValue(screen)).c_str(), showName(show));
                print(shows[ScreenShowTable::index(show)]);
                std::printf("\n");
            }
        }
        for (const auto& [operation, cost] : table.operations()) {
            std::printf("%-43s", orra::testing::operationName(operation));
            print(cost);
            std::printf("\n");
        }
        std::fflush(stdout);
    }
    if (sizes.size() < 2) return 0;
    const auto& [small, smallOperations] = sizes.front();
    const auto& [large, largeOperations] = sizes.back();
    return orra::testing::printCPUGrowth(orra::testing::cpuGrowth(small, smallOperations, large, largeOperations)) ? 0
                                                                                                                   : 1;
}
