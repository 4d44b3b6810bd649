#include "OrraStudio/launch/StartupThreadGuard.hpp"

#include <QSemaphore>
#include <QString>
#include <QThreadPool>
#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace orra::StartupThreadGuard {
namespace {

std::atomic<bool> watching{false};
constexpr int kSharedPoolThreads = 4;
QtMessageHandler previous = nullptr;

void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // QThread::start's own words when pthread_create fails.
    if (watching.load() && message.startsWith(QLatin1String("QThread::start: Thread creation error"))) {
        std::fputs((startupFailure() + "\n").c_str(), stderr);
        std::fflush(stderr);
        // Nothing is open yet, and whatever waits for the thread would wait
        // for good: end here rather than return to it.
        std::_Exit(1);
    }
    if (previous != nullptr) previous(type, context, message);
}

} // namespace

std::string startupFailure() {
    return "orra-studio: cannot start: a thread it needs could not start, for want of memory, of address space "
           "(ulimit -v) or of threads (ulimit -u). Start Orra Studio without those limits, or with larger ones.";
}

void watch() {
    watching = true;
    previous = qInstallMessageHandler(handle);
}

void startSharedPool() {
    QThreadPool* pool = QThreadPool::globalInstance();
    // Idle threads are kept, never ended and made again.
    pool->setExpiryTimeout(-1);
    // A few are enough for painting, and each one counts against a limit.
    pool->setMaxThreadCount(std::min(pool->maxThreadCount(), kSharedPoolThreads));
    // Every task waits until all have begun, so each needs a thread of its
    // own; a thread that cannot start ends the program here (handle above).
    const int count = pool->maxThreadCount();
    auto begun = std::make_shared<QSemaphore>();
    auto go = std::make_shared<QSemaphore>();
    auto ended = std::make_shared<QSemaphore>();
    for (int task = 0; task < count; ++task) {
        pool->start([begun, go, ended] {
            begun->release();
            go->acquire();
            ended->release();
        });
    }
    begun->acquire(count);
    go->release(count);
    ended->acquire(count);
}

void started() { watching = false; }

} // namespace orra::StartupThreadGuard
