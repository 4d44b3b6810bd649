#pragma once

#include "VantrelCore/support/Cancellation.hpp"

#include <QDeadlineTimer>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace orra::testing {

// Holds each thread that reaches a stop check (a long write on the writer, a
// package read on a worker) at its first one, until the test lets that
// thread go or its work is asked to stop; a thread let go is not held again.
// A hold the test leaves ends after kLastResort, so that a window thread
// waiting for it cannot hang the run: the verdicts read which threads were
// still held when an operation returned, never the time it took.
class HeldThreads {
public:
    static constexpr int kLastResort = 60'000; // milliseconds

    HeldThreads() {
        vantrel::Cancellation::setCheckpointProbeForTesting([this](std::string_view) { hold(); });
    }
    ~HeldThreads() {
        releaseAll();
        vantrel::Cancellation::setCheckpointProbeForTesting({});
    }
    HeldThreads(const HeldThreads&) = delete;
    HeldThreads& operator=(const HeldThreads&) = delete;

    // The threads held now, in the order they came.
    std::vector<std::thread::id> held() {
        std::lock_guard lock(mutex_);
        return held_;
    }
    bool holds(std::thread::id thread) {
        const auto now = held();
        return std::ranges::find(now, thread) != now.end();
    }
    void release(std::thread::id thread) {
        std::lock_guard lock(mutex_);
        letGo_.push_back(thread);
    }
    void releaseAll() {
        std::lock_guard lock(mutex_);
        all_ = true;
    }
    // Holds that ended at the last resort: a thread that waited for a held one.
    int expired() {
        std::lock_guard lock(mutex_);
        return expired_;
    }

private:
    bool mayGo(std::thread::id self) {
        std::lock_guard lock(mutex_);
        return all_ || std::ranges::find(letGo_, self) != letGo_.end();
    }
    void hold() {
        const auto self = std::this_thread::get_id();
        if (!vantrel::Cancellation::current().stop_possible() || mayGo(self)) return;
        {
            std::lock_guard lock(mutex_);
            held_.push_back(self);
        }
        const QDeadlineTimer lastResort(kLastResort);
        while (!mayGo(self) && !vantrel::Cancellation::requested() && !lastResort.hasExpired())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::lock_guard lock(mutex_);
        if (lastResort.hasExpired()) ++expired_;
        std::erase(held_, self);
        letGo_.push_back(self);
    }

    std::mutex mutex_;
    std::vector<std::thread::id> held_;
    std::vector<std::thread::id> letGo_;
    bool all_ = false;
    int expired_ = 0;
};

} // namespace orra::testing
