#include "OrraStudio/launch/StartupThreadGuard.hpp"

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace orra::StartupThreadGuard {
namespace {

std::atomic<bool> watching{false};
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

void started() { watching = false; }

} // namespace orra::StartupThreadGuard
