#include "OrraStudio/state/WaitOffThisThread.hpp"

#include "OrraStudio/state/PostToThread.hpp"

#include "VantrelCore/support/WorkerThread.hpp"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <atomic>
#include <memory>
#include <thread>

namespace orra {

void waitOffThisThread(const std::function<void()>& wait, const std::function<bool()>& ended) {
    if (ended && ended()) return;
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread()) {
        wait();
        return;
    }
    auto over = std::make_shared<std::atomic<bool>>(false);
    std::jthread waiter;
    try {
        waiter = vantrel::WorkerThread::start([&wait, over, application] {
            wait();
            over->store(true, std::memory_order_release);
            // Wakes the window's thread, which may be waiting for its next event.
            postToThreadOf(application, [] {});
        });
    } catch (const vantrel::WorkerStartError&) {
        wait();
        return;
    }
    // A quit of the event loop asked meanwhile (a termination signal) stops
    // no wait here: the road goes on once the work has ended, as the end of
    // the program would wait for it too.
    while (!over->load(std::memory_order_acquire))
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
}

} // namespace orra
