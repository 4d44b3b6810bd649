#pragma once

// Waiting in tests for what the code under test does in its own time: a
// server starting, a worker finishing, a page answering, a window showing.
// Every wait polls and ends as soon as its condition holds. A wait has no
// time limit of its own: a machine under heavy load only makes it longer,
// and the test stage's one limit (ctest --timeout) ends a test that hangs.
// A limit given explicitly is for waits that expect nothing to happen (an
// answer that must not come), never for the verdict on work that must end.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <stop_token>
#include <thread>

namespace orra::testing {

// Qt's own waits for a window of this process (activation, exposure) need a
// finite limit; this one is the test stage's.
inline constexpr int kWaitLimitMilliseconds = 900'000;
// No limit: QDeadlineTimer's "forever".
inline constexpr int kUntilItHolds = -1;

// Processes events until the condition holds; false when it still does not
// at the limit (with none given, it waits until it holds).
template <typename Condition>
bool waitUntil(Condition condition, int milliseconds = kUntilItHolds) {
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

// Lets go of what a test holds (a write held at a seam) if, a minute on,
// nothing has stopped it: a wait the test forbids (a leave that must not wait
// for the held write) then ends and is judged by `released()`, instead of
// holding the test until the stage's limit ends it.
class ReleasedIfStillHeld {
public:
    explicit ReleasedIfStillHeld(std::function<void()> release)
        : thread_([this, release = std::move(release)](std::stop_token stop) {
              for (int i = 0; i < 600 && !stop.stop_requested(); ++i)
                  std::this_thread::sleep_for(std::chrono::milliseconds(100));
              if (!stop.stop_requested()) {
                  released_ = true;
                  release();
              }
          }) {}
    ReleasedIfStillHeld(const ReleasedIfStillHeld&) = delete;
    ReleasedIfStillHeld& operator=(const ReleasedIfStillHeld&) = delete;
    // Whether it had to let go: the code under test waited for the hold.
    bool released() const { return released_; }
    void stop() { thread_.request_stop(); }

private:
    std::atomic<bool> released_{false};
    std::jthread thread_; // last: it reads released_
};

} // namespace orra::testing
