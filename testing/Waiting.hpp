#pragma once

// Waiting in tests for what the code under test does in its own time: a
// server starting, a worker finishing, a page answering, a window showing.
// Every wait polls and ends as soon as its condition holds, so its limit
// costs nothing when things are fast; the limit is generous, so that a
// machine under heavy load (CI on two busy cores) still gets there.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <thread>

namespace orra::testing {

inline constexpr int kWaitLimitMilliseconds = 60'000;

// Processes events until the condition holds; false when it still does not
// at the limit.
template <typename Condition>
bool waitUntil(Condition condition, int milliseconds = kWaitLimitMilliseconds) {
    const QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired()) return condition();
        if (QCoreApplication::instance() == nullptr) {
            // A test binary without an application has no events to process;
            // an event loop would return at once and spin.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
        // Objects released with deleteLater() go now, as in the main loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

} // namespace orra::testing
