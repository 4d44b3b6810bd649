// The window's thread during an operation of the workspace state: the
// longest single turn from the click until the state's worker is done, in
// wall time and in that thread's CPU time (what the machine's load moves
// least), also across a wait the click makes with the window answering.
// Shared by the benches that time the window's thread.

#pragma once

#include "OrraStudio/state/OrraStudioState.hpp"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>

namespace orra::bench {

// This thread's CPU time, in seconds.
inline double threadCPUSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The longest turn of the window's thread: its wall time, and the CPU time
// that thread spent in the same turn (what the load of the machine moves
// least), in seconds.
struct LongestTurn {
    double wall = 0;
    double cpu = 0;
    void take(double turnWall, double turnCPU) {
        if (turnWall > wall) wall = turnWall;
        cpu = std::max(cpu, turnCPU);
    }
};

// Runs `click` (what a click does on the window's thread), then this
// thread's events while `working` holds (by default: until the state's
// worker is done): the longest of those turns, the click's own included.
inline LongestTurn longestTurnOf(OrraStudioState& studio, const std::function<void()>& click,
                                 std::function<bool()> working = {}) {
    if (!working) working = [&studio] { return studio.isImporting(); };
    LongestTurn longest;
    const auto turn = [&](const std::function<void()>& work) {
        const auto start = std::chrono::steady_clock::now();
        const double startCPU = threadCPUSeconds();
        work();
        longest.take(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                     threadCPUSeconds() - startCPU);
    };
    turn(click);
    while (working()) turn([] { QCoreApplication::processEvents(); });
    // What the operation queued for this thread after its worker (a
    // finished write taken in) is part of it too.
    turn([] { QCoreApplication::processEvents(); });
    return longest;
}

// The same for a click that waits inside itself while this thread goes on
// with its events (a road that keeps the window answering), until it
// returns: a timer of this
// thread ticks every millisecond, and the longest stretch between two ticks
// (the click's start and its end among them) is the longest turn, whether the
// thread spent it in the click, in its wait, or in one event.
inline LongestTurn longestTurnAcrossWaitsOf(const std::function<void()>& click) {
    LongestTurn longest;
    auto last = std::chrono::steady_clock::now();
    double lastCPU = threadCPUSeconds();
    const auto tick = [&] {
        const auto now = std::chrono::steady_clock::now();
        const double nowCPU = threadCPUSeconds();
        longest.take(std::chrono::duration<double>(now - last).count(), nowCPU - lastCPU);
        last = now;
        lastCPU = nowCPU;
    };
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, tick);
    ticker.start();
    click();
    tick();
    // What the click queued for this thread is part of it too.
    QCoreApplication::processEvents();
    tick();
    return longest;
}

// Reports the longest turn as the iteration's time and its CPU time as a
// counter (the largest of the iterations).
inline void reportTurn(benchmark::State& state, const LongestTurn& turn, double& longestCPU) {
    state.SetIterationTime(turn.wall);
    longestCPU = std::max(longestCPU, turn.cpu);
    state.counters["window_cpu_ms_max"] = longestCPU * 1000;
}

} // namespace orra::bench
