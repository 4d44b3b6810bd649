// Workers hand calls to an object's thread through postToThreadOf: every call
// runs once, on the receiver's thread, however many threads post at once.
// Under ThreadSanitizer this is also the check that scripts/tsan.supp's rule
// for Qt's posted-event list names our frame (a report fails the run).

#include "OrraStudio/state/PostToThread.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

namespace post_to_thread_tests {
namespace {

TEST(PostToThread, CallsPostedByThreadsAtOnceEachRunOnceOnTheReceiversThread) {
    int argc = 1;
    char name[] = "tests";
    char* argv[] = {name, nullptr};
    std::unique_ptr<QCoreApplication> application;
    if (!QCoreApplication::instance()) application = std::make_unique<QCoreApplication>(argc, argv);
    QObject receiver;
    constexpr int kThreads = 2;
    constexpr int kCalls = 5000;
    std::vector<int> runs(kThreads * kCalls, 0);
    bool elsewhere = false;
    {
        // The receiver's thread takes nothing meanwhile: the queue grows while both post.
        std::vector<std::jthread> posters;
        for (int t = 0; t < kThreads; ++t) {
            posters.emplace_back([&, t] {
                for (int call = 0; call < kCalls; ++call) {
                    auto index = std::make_unique<int>(t * kCalls + call); // a call that can only be moved
                    orra::postToThreadOf(&receiver, [&, index = std::move(index)] {
                        ++runs[static_cast<std::size_t>(*index)];
                        elsewhere |= QThread::currentThread() != receiver.thread();
                    });
                }
            });
        }
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(elsewhere);
    EXPECT_EQ(std::count(runs.begin(), runs.end(), 1), kThreads * kCalls);
}

} // namespace
} // namespace post_to_thread_tests
