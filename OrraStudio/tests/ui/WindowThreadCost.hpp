#pragma once

// What the window's thread spends on one act of the application, from the
// act until the work it set off is done and shown: its CPU time, the table
// rows it read (vantrel::TableReads), the codings it indexed and the steps of
// file writes it took, and, for the benchmarks (no verdict rests on them),
// the wall time and the longest the thread kept a 10 ms timer waiting
// meanwhile. Shared by the tables of the screens' shows
// and of the roads into a project.

#include "OrraStudio/app/OrraEULAAcceptanceView.hpp"
#include "OrraStudio/app/OrraStudioApp.hpp"
#include "OrraStudio/state/OrraStudioState.hpp"
#include "OrraStudio/state/QSettingsStore.hpp"

#include "VantrelCore/dataset/Table.hpp"
#include "VantrelCore/support/Files.hpp"

#include "testing/Waiting.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace orra::testing {

struct WindowThreadCost {
    double cpuMilliseconds = 0;
    std::uint64_t rowsRead = 0;
    double wallMilliseconds = 0;
    double longestStallMilliseconds = 0;
    // The most rows a shown item view of the window holds afterwards (set by
    // the screens' table, which knows the window).
    int rowsHeld = 0;
    // Indexes of the codings made, and steps of file writes taken, on the window's thread.
    int codingsIndexed = 0;
    int writeSteps = 0;
};

inline double threadCPUMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The longest gap between the ticks of a 10 ms timer, beyond its 10 ms.
class StallProbe {
public:
    StallProbe() {
        clock_.start();
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const double now = static_cast<double>(clock_.nsecsElapsed()) / 1e6;
            longest_ = std::max(longest_, now - last_ - 10);
            last_ = now;
        });
        timer_.start();
    }
    double longest() const { return std::max(longest_, static_cast<double>(clock_.nsecsElapsed()) / 1e6 - last_ - 10); }
    double elapsed() const { return static_cast<double>(clock_.nsecsElapsed()) / 1e6; }

private:
    QElapsedTimer clock_;
    QTimer timer_;
    double last_ = 0;
    double longest_ = 0;
};

// Whether a worker of the screens' figures is still at work.
inline bool analysesRunning(const OrraStudioState& state) {
    return state.isDescriptivesRunning() || state.isGroupComparisonRunning() || state.isMissingSummaryRunning() ||
           state.isReliabilityRunning() || state.isSampleValuesRunning() || state.isQualAnswersRunning() ||
           state.isReportLinesRunning() || state.isJointDisplayRunning() || state.isQualFilterRunning();
}

// The events posted so far taken, deferred deletes included.
inline void settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
}

// What a comparison of two sizes allows: the rows a screen may read to paint
// what is in view (the Data Preview's visible rows, repainted) or an item view
// may hold beyond the smaller table's (a page of the Data Preview or the
// coding list), and the growth
// of the CPU time summed over a table's rows, for the machine's noise.
inline constexpr std::uint64_t kRowsInView = 2'000;
inline constexpr double kCPUGrowth = 1.5;
inline constexpr double kCPUNoiseMilliseconds = 150;

// The window thread's CPU time summed over a table's rows at a smaller and a
// larger size, and the most the larger may take. A busy machine tips CPU
// time, so this is the benchmarks' verdict; the UI tests print it beside
// theirs, which rest on what load cannot change (rows read and held,
// codings indexed, write steps and waits on the window's thread).
struct CPUGrowth {
    std::string what;
    double small = 0;
    double large = 0;
    double noiseMilliseconds = kCPUNoiseMilliseconds;
    double limit() const { return kCPUGrowth * small + noiseMilliseconds; }
    bool holds() const { return large <= limit(); }
};

// Prints each sum with its limit and verdict; true when every one holds.
inline bool printCPUGrowth(const std::vector<CPUGrowth>& sums) {
    bool all = true;
    for (const CPUGrowth& sum : sums) {
        std::printf("CPU over %s: %.0f ms, then %.0f ms (at most %.0f): %s\n", sum.what.c_str(), sum.small, sum.large,
                    sum.limit(), sum.holds() ? "holds" : "DOES NOT HOLD");
        all = all && sum.holds();
    }
    std::fflush(stdout);
    return all;
}

// The row counts a benchmark runs: the comma-separated list in the
// environment variable `variable`, else `fallback`.
inline std::vector<int> rowCountsFrom(const char* variable, const char* fallback) {
    std::vector<int> rows;
    const char* set = std::getenv(variable);
    std::stringstream list(set ? set : fallback);
    for (std::string item; std::getline(list, item, ',');) rows.push_back(std::stoi(item));
    return rows;
}

// The native window's application over its own settings in `folder` (the
// agreement accepted, a light system, no quit nor URL leaving the process),
// with the alerts, dialogs and reader `services` holds.
inline std::unique_ptr<OrraStudioApp> launchNativeWindow(const QTemporaryDir& folder, OrraStudioApp::Services services) {
    auto settings = std::make_shared<QSettingsStore>(folder.filePath(QStringLiteral("settings.ini")));
    settings->writeText(OrraEULAAcceptanceView::acceptedKey, "true");
    services.settings = settings;
    services.systemPrefersDark = [] { return false; };
    services.platform.quit = [] {};
    services.platform.openURL = [](const QUrl&) {};
    return std::make_unique<OrraStudioApp>(
        OrraLaunchArguments::parse({QStringLiteral("orra-studio"), QStringLiteral("-OrraStudioLegacyNative")},
                                   folder.path()),
        std::move(services));
}

// The window thread from `act` until `working` answers false and what was made is shown.
inline WindowThreadCost measureWindowThread(const std::function<void()>& act, const std::function<bool()>& working) {
    const vantrel::TableReads reads;
    const StallProbe stalls;
    const auto here = std::this_thread::get_id();
    std::atomic<int> indexed = 0;
    OrraStudioState::setCodingIndexProbeForTesting([&] { indexed += std::this_thread::get_id() == here; });
    // The write seam may call a hook it took just before it was reset: it holds what it counts.
    const auto writeSteps = std::make_shared<std::atomic<int>>(0);
    vantrel::Files::setWriteFailureInjectionForTesting([here, writeSteps](std::string_view) {
        *writeSteps += std::this_thread::get_id() == here;
        return false;
    });
    const double start = threadCPUMilliseconds();
    act();
    settle();
    orra::testing::waitUntil([&] { return !working(); });
    settle();
    WindowThreadCost cost{threadCPUMilliseconds() - start, reads.rows(), stalls.elapsed(),
                          std::max(0.0, stalls.longest())};
    OrraStudioState::setCodingIndexProbeForTesting({});
    vantrel::Files::setWriteFailureInjectionForTesting(nullptr);
    cost.codingsIndexed = indexed;
    cost.writeSteps = *writeSteps;
    return cost;
}

} // namespace orra::testing
