#include "VantrelCore/support/ThreadPool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace vantrel {
namespace thread_pool_tests {

namespace {

using namespace std::chrono_literals;

// Two bodies that each wait for the other to start, up to the generous limit
// the tests give a loaded machine (a minute): both see the other only when
// they run at the same time.
bool twoBodiesRunAtOnce() {
    std::atomic<int> arrived{0};
    std::atomic<int> metPartner{0};
    ThreadPool::parallelFor(2, [&](std::size_t) {
        arrived.fetch_add(1);
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (arrived.load() < 2 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        if (arrived.load() == 2) metPartner.fetch_add(1);
    });
    return metPartner.load() == 2;
}

TEST(ThreadPool, EveryIndexRunsExactlyOnce) {
    for (std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{10000}}) {
        std::vector<std::atomic<int>> runs(count);
        ThreadPool::parallelFor(count, [&](std::size_t i) { runs[i].fetch_add(1); });
        for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(runs[i].load(), 1) << "index " << i << " of " << count;
    }
}

TEST(ThreadPool, SlotResultsEqualASequentialRun) {
    auto work = [](std::size_t i) {
        double x = 0;
        for (std::size_t k = 1; k <= 200 + i % 50; ++k) x += 1.0 / static_cast<double>(k * (i + 1));
        return x;
    };
    std::vector<double> parallel(5000), sequential(5000);
    ThreadPool::parallelFor(parallel.size(), [&](std::size_t i) { parallel[i] = work(i); });
    for (std::size_t i = 0; i < sequential.size(); ++i) sequential[i] = work(i);
    EXPECT_EQ(parallel, sequential);
}

TEST(ThreadPool, WorkReallyRunsConcurrently) {
    if (ThreadPool::threadCount() < 2) GTEST_SKIP() << "the pool has one thread";
    EXPECT_TRUE(twoBodiesRunAtOnce());
}

TEST(ThreadPool, AnExceptionIsRethrownAfterAllWorkHasStopped) {
    if (ThreadPool::threadCount() < 2) GTEST_SKIP() << "the pool has one thread";
    // A body on the calling thread throws while a body on a pool worker is in the
    // middle of a long run: parallelFor must wait for that one before rethrowing.
    const auto caller = std::this_thread::get_id();
    std::atomic<int> workersRunning{0};
    std::atomic<bool> thrown{false};
    try {
        ThreadPool::parallelFor(5000, [&](std::size_t) {
            if (std::this_thread::get_id() != caller) {
                workersRunning.fetch_add(1);
                std::this_thread::sleep_for(30ms);
                workersRunning.fetch_sub(1);
            } else if (workersRunning.load() > 0 && !thrown.exchange(true)) {
                throw std::runtime_error("cell failed");
            } else {
                std::this_thread::sleep_for(100us);
            }
        });
        ADD_FAILURE() << "the exception was swallowed";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "cell failed");
        EXPECT_EQ(workersRunning.load(), 0) << "a body was still running after parallelFor returned";
    }

    // With several failures, one of them arrives; the pool stays usable.
    EXPECT_THROW(ThreadPool::parallelFor(64, [](std::size_t i) { if (i % 2 == 0) throw std::logic_error("even"); }),
                 std::logic_error);
    std::atomic<std::size_t> sum{0};
    ThreadPool::parallelFor(100, [&](std::size_t i) { sum.fetch_add(i); });
    EXPECT_EQ(sum.load(), 4950u);
}

TEST(ThreadPool, NestedCallsRunInlineWithoutDeadlock) {
    // More outer items than threads, each starting an inner loop: every worker is
    // busy in a body when the inner calls begin.
    const std::size_t outer = ThreadPool::threadCount() * 4, inner = 50;
    std::vector<std::atomic<int>> runs(outer * inner);
    ThreadPool::parallelFor(outer, [&](std::size_t i) {
        ThreadPool::parallelFor(inner, [&](std::size_t j) { runs[i * inner + j].fetch_add(1); });
    });
    for (const auto& r : runs) ASSERT_EQ(r.load(), 1);
}

TEST(ThreadPool, CallsFromSeveralThreadsAtOnce) {
    constexpr std::size_t callers = 6, count = 2000;
    std::vector<std::vector<int>> results(callers, std::vector<int>(count, 0));
    {
        std::vector<std::jthread> threads;
        for (std::size_t c = 0; c < callers; ++c)
            threads.emplace_back([&, c] {
                for (int round = 0; round < 5; ++round)
                    ThreadPool::parallelFor(count, [&](std::size_t i) { results[c][i] += static_cast<int>(i % 7); });
            });
    }
    for (std::size_t c = 0; c < callers; ++c)
        for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(results[c][i], static_cast<int>(5 * (i % 7)));
}

TEST(ThreadPool, SequentialScopeRunsInOrderOnTheCallingThread) {
    const auto caller = std::this_thread::get_id();
    std::vector<std::size_t> order;
    std::set<std::thread::id> threads;
    {
        ThreadPool::ScopedSequential sequential;
        {
            ThreadPool::ScopedSequential inner; // nested scopes restore what was before
        }
        ThreadPool::parallelFor(500, [&](std::size_t i) {
            order.push_back(i); // unsynchronised on purpose: only safe when sequential
            threads.insert(std::this_thread::get_id());
        });
        // An exception stops the sequential loop where it happens.
        std::size_t reached = 0;
        EXPECT_THROW(ThreadPool::parallelFor(10, [&](std::size_t i) {
                         reached = i;
                         if (i == 4) throw std::runtime_error("stop");
                     }),
                     std::runtime_error);
        EXPECT_EQ(reached, 4u);
    }
    ASSERT_EQ(order.size(), 500u);
    for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], i);
    EXPECT_EQ(threads, std::set<std::thread::id>{caller});

    // Outside the scope the pool is used again.
    if (ThreadPool::threadCount() > 1) {
        EXPECT_TRUE(twoBodiesRunAtOnce());
    }
}

} // namespace
}  // namespace thread_pool_tests
} // namespace vantrel
