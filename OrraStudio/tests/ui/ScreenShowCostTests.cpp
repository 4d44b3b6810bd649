// No screen's show costs the window's thread more at 300,000 rows than at
// 3,000 (ScreenShowTable.hpp: every screen the pipeline shell shows, shown
// first, again, during an import and its take-in, and during an open): it
// reads no more rows of the table, beyond those a screen paints, and its CPU
// time does not grow with the rows (summed over the screens, where one
// screen's noise weighs little). bench/screen_show_table_bench runs the same
// table at 3,000,000 rows.

#include "ScreenShowTable.hpp"

#include "OrraStudio/state/OrraStudioScreen.hpp"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdio>
#include <filesystem>

namespace orra::apptest {
namespace screen_show_cost_tests {
namespace {

using orra::testing::Show;
using orra::testing::ShowCosts;
using orra::testing::kShows;

using orra::testing::kCPUGrowth;
using orra::testing::kCPUNoiseMilliseconds;
using orra::testing::kRowsInView;

void print(const ShowCosts& small, const ShowCosts& large) {
    std::printf("%-24s", "screen (3,000 | 300,000)");
    for (Show show : kShows) std::printf(" | %-26s", showName(show));
    std::printf("\n");
    for (const auto& [screen, costs] : small) {
        std::printf("%-24s", std::string(vantrel::rawValue(screen)).c_str());
        for (Show show : kShows) {
            const auto& a = costs[orra::testing::ScreenShowTable::index(show)];
            const auto& b = large.at(screen)[orra::testing::ScreenShowTable::index(show)];
            std::printf(" | %5.0f ms %6llu r %5.0f ms %6llu r", a.cpuMilliseconds,
                        static_cast<unsigned long long>(a.rowsRead), b.cpuMilliseconds,
                        static_cast<unsigned long long>(b.rowsRead));
        }
        std::printf("\n");
    }
}

TEST(ScreenShowCost, NoScreenReadsOrSpendsMoreAtAHundredTimesTheRows) {
    QTemporaryDir folder;
    const std::filesystem::path root = folder.path().toStdString();
    const orra::testing::SurveyProject small(root, 3'000);
    const orra::testing::SurveyProject large(root, 300'000);
    // Opened while the screens show: its 60,000 codings make it large.
    std::filesystem::create_directories(root / "other");
    const orra::testing::SurveyProject otherProject(root / "other", 3'000);
    const auto& other = otherProject.package;
    ASSERT_GE(std::filesystem::file_size(other / "qual" / "workspace.json"), OrraStudioState::kBackgroundOpenBytes);

    const ShowCosts smallCosts = orra::testing::ScreenShowTable(small, other).run();
    const ShowCosts largeCosts = orra::testing::ScreenShowTable(large, other).run();
    print(smallCosts, largeCosts);

    ASSERT_EQ(smallCosts.size(), std::size(vantrel::EnumTable<OrraStudioScreen>::cases));
    for (Show show : kShows) {
        const auto at = orra::testing::ScreenShowTable::index(show);
        double smallCPU = 0, largeCPU = 0;
        for (const auto& [screen, costs] : smallCosts) {
            const auto& a = costs[at];
            const auto& b = largeCosts.at(screen)[at];
            EXPECT_LE(b.rowsRead, a.rowsRead + kRowsInView)
                << vantrel::rawValue(screen) << ", " << showName(show) << ": rows read on the window's thread";
            smallCPU += a.cpuMilliseconds;
            largeCPU += b.cpuMilliseconds;
        }
        EXPECT_LE(largeCPU, kCPUGrowth * smallCPU + kCPUNoiseMilliseconds)
            << showName(show) << ": the window thread's CPU time over every screen";
    }
}

} // namespace
} // namespace screen_show_cost_tests
} // namespace orra::apptest
