#pragma once

// The application as a user starts it with the native workspace, for the
// benchmarks that drive its window offscreen: the agreement accepted, its
// settings in a temporary folder, the light appearance, the shell window at
// the size given (shown by the benchmark when its content is ready).

#include "OrraStudio/app/OrraEULAAcceptanceView.hpp"
#include "OrraStudio/app/OrraStudioApp.hpp"
#include "OrraStudio/app/OrraStudioShellView.hpp"
#include "OrraStudio/state/QSettingsStore.hpp"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

namespace bench {

// The widgets let go with deleteLater, deleted as the application's event
// loop deletes them after the turn. A benchmark drives the window from
// outside any loop, where processEvents alone keeps them: a screen left
// would live on hidden and follow every change of the state.
inline void deleteLetGo() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

struct NativeWindow {
    QTemporaryDir folder;
    std::unique_ptr<orra::OrraStudioApp> app;
    std::unique_ptr<orra::OrraStudioShellView> window;

    NativeWindow(int width, int height) {
        auto settings = std::make_shared<orra::QSettingsStore>(folder.filePath(QStringLiteral("settings.ini")));
        settings->writeText(orra::OrraEULAAcceptanceView::acceptedKey, "true");
        orra::OrraStudioApp::Services services;
        services.settings = settings;
        services.systemPrefersDark = [] { return false; };
        app = std::make_unique<orra::OrraStudioApp>(
            orra::OrraLaunchArguments::parse({QStringLiteral("orra-studio"), QStringLiteral("-OrraStudioLegacyNative")},
                                             folder.path()),
            std::move(services));
        window = std::make_unique<orra::OrraStudioShellView>(app->legacyState());
        window->resize(width, height);
    }

    // What the last action set off: layouts, paints, queued replies, and the
    // widgets it let go.
    static void settle() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        deleteLetGo();
    }
};


// A clock's reading in milliseconds (CLOCK_THREAD_CPUTIME_ID: the calling thread's own time).
inline double milliseconds(clockid_t clock) {
    timespec now{};
    ::clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The window thread's CPU time and the wall time of each action.
struct Timings {
    std::vector<double> cpu;
    double worstWall = 0;

    template <typename Action> void time(Action action) {
        const double wall = milliseconds(CLOCK_MONOTONIC), cpu0 = milliseconds(CLOCK_THREAD_CPUTIME_ID);
        action();
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        deleteLetGo();
        cpu.push_back(milliseconds(CLOCK_THREAD_CPUTIME_ID) - cpu0);
        worstWall = std::max(worstWall, milliseconds(CLOCK_MONOTONIC) - wall);
    }

    void report(benchmark::State& bench) {
        std::sort(cpu.begin(), cpu.end());
        auto at = [&](double q) { return cpu[std::min(cpu.size() - 1, static_cast<std::size_t>(q * double(cpu.size())))]; };
        bench.counters["median_cpu_ms"] = at(0.5);
        bench.counters["p95_cpu_ms"] = at(0.95);
        bench.counters["max_cpu_ms"] = cpu.back();
        bench.counters["max_wall_ms"] = worstWall;
    }
};

// The benchmark program's main: offscreen unless a platform is set.
inline int runOffscreen(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
