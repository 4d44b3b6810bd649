// No screen's show costs the window's thread more at 300,000 rows than at
// 3,000 (ScreenShowTable.hpp: every screen the pipeline shell shows, shown
// first, again, during an import and its take-in, and during an open), nor
// does an operation after a show (the coding list's filters, a joint display
// built and refreshed, the report exported, an open taken in): it reads no
// more rows of the table, beyond those a screen paints, no item view holds
// more rows, and it indexes no codings and writes no file on the window's
// thread. The window thread's CPU time is printed, not judged here (a busy
// machine tips it): bench/screen_show_table_bench runs the same table at
// 3,000,000 rows and judges its growth. The table runs in parts side by
// side, so that no one test holds a busy machine's stage for long.

#include "ScreenShowTable.hpp"

#include "OrraStudio/state/OrraStudioScreen.hpp"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace orra::apptest {
namespace screen_show_cost_tests {
namespace {

using orra::testing::Show;
using orra::testing::ShowCosts;
using orra::testing::kShows;
using orra::testing::operationName;
using orra::testing::ShowCost;

using orra::testing::kRowsInView;

// What no show or operation does on the window's thread at any size.
void expectNothingHere(const ShowCost& cost, const std::string& what) {
    EXPECT_EQ(cost.codingsIndexed, 0) << what << ": the codings indexed on the window's thread";
    EXPECT_EQ(cost.writeSteps, 0) << what << ": a file written on the window's thread";
}

// The larger table's show or operation against the smaller's: no more rows
// read or held by an item view, beyond those in view (a list filtered
// empty at the smaller size may be full at the larger).
void expectNoMoreRows(const ShowCost& small, const ShowCost& large, const std::string& what) {
    EXPECT_LE(large.rowsRead, small.rowsRead + kRowsInView) << what << ": rows read on the window's thread";
    EXPECT_LE(large.rowsHeld, small.rowsHeld + kRowsInView) << what << ": rows an item view holds";
    expectNothingHere(small, what);
    expectNothingHere(large, what);
}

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

// The table runs in parts side by side: the screens dealt out over
// kScreenParts, and the operations after the shows as a part of their own.
constexpr int kScreenParts = 4;
constexpr int kOperationsPart = kScreenParts;

std::vector<OrraStudioScreen> screensOfPart(int part) {
    std::vector<OrraStudioScreen> screens;
    if (part == kOperationsPart) return screens;
    const auto every = orra::testing::everyScreen();
    for (std::size_t at = 0; at < every.size(); ++at)
        if (static_cast<int>(at % kScreenParts) == part) screens.push_back(every[at]);
    return screens;
}

class ScreenShowCost : public ::testing::TestWithParam<int> {};

TEST_P(ScreenShowCost, NoScreenReadsOrSpendsMoreAtAHundredTimesTheRows) {
    const int part = GetParam();
    const auto screens = screensOfPart(part);
    const auto operations = part == kOperationsPart ? orra::testing::ScreenShowTable::Operations::run
                                                    : orra::testing::ScreenShowTable::Operations::leftOut;
    QTemporaryDir folder;
    const std::filesystem::path root = folder.path().toStdString();
    const orra::testing::SurveyProject small(root, 3'000);
    const orra::testing::SurveyProject large(root, 300'000);
    // Opened while the screens show: its 60,000 codings make it large.
    std::filesystem::create_directories(root / "other");
    const orra::testing::SurveyProject otherProject(root / "other", 3'000);
    const auto& other = otherProject.package;
    ASSERT_GE(std::filesystem::file_size(other / "qual" / "workspace.json"), OrraStudioState::kBackgroundOpenBytes);

    orra::testing::ScreenShowTable smallTable(small, other, screens, operations);
    orra::testing::ScreenShowTable largeTable(large, other, screens, operations);
    const ShowCosts smallCosts = smallTable.run();
    const ShowCosts largeCosts = largeTable.run();
    print(smallCosts, largeCosts);

    ASSERT_EQ(smallCosts.size(), screens.size());
    for (Show show : kShows) {
        const auto at = orra::testing::ScreenShowTable::index(show);
        for (const auto& [screen, costs] : smallCosts)
            expectNoMoreRows(costs[at], largeCosts.at(screen)[at],
                             std::string(vantrel::rawValue(screen)) + ", " + showName(show));
    }

    const std::size_t operationsRun = part == kOperationsPart ? std::size(orra::testing::kOperations) : 0;
    ASSERT_EQ(smallTable.operations().size(), operationsRun);
    for (const auto& [operation, a] : smallTable.operations()) {
        const ShowCost& b = largeTable.operations().at(operation);
        std::printf("%-26s | %5.0f ms %6llu r %5d held | %5.0f ms %6llu r %5d held\n", operationName(operation),
                    a.cpuMilliseconds, static_cast<unsigned long long>(a.rowsRead), a.rowsHeld, b.cpuMilliseconds,
                    static_cast<unsigned long long>(b.rowsRead), b.rowsHeld);
        // The package opened is the same at both sizes (its small table's
        // figures are made on the window's thread, as many as the screens then
        // ask for): its take-in is only held to what no take-in does there.
        if (operation == orra::testing::Operation::openTakenIn) {
            expectNothingHere(a, operationName(operation));
            expectNothingHere(b, operationName(operation));
            continue;
        }
        expectNoMoreRows(a, b, operationName(operation));
    }
    orra::testing::printCPUGrowth(
        orra::testing::cpuGrowth(smallCosts, smallTable.operations(), largeCosts, largeTable.operations()));
}

INSTANTIATE_TEST_SUITE_P(InParts, ScreenShowCost, ::testing::Range(0, kOperationsPart + 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == kOperationsPart ? std::string("operations")
                                                                  : "screens" + std::to_string(info.param);
                         });

} // namespace
} // namespace screen_show_cost_tests
} // namespace orra::apptest
