#pragma once

// Holds work that may be stopped (a long write on the state's background
// writer, a package read on a worker) at its first stop check (or at a later
// one chosen, counting from 0), until someone asks it to stop or the test
// releases it (the holder's end releases it), for however long the test takes:
// the test can then act while the work is under way. Scopes that can never
// stop (a part of a write that always ends) pass, and are not counted; given
// a stage, so do the checks of every other stage.

#include "VantrelCore/support/Cancellation.hpp"
#include "testing/Waiting.hpp"

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

namespace orra::testing {

class HeldStoppableWork {
public:
    explicit HeldStoppableWork(int fromCheck = 0, std::optional<std::string_view> stage = std::nullopt)
        : fromCheck_(fromCheck) {
        vantrel::Cancellation::setCheckpointProbeForTesting([this, stage](std::string_view at) {
            if (!stage || at == *stage) hold();
        });
    }
    // Lets a held work go and waits until it has left the probe: the work may
    // outlive the test's scope, its hold must not.
    ~HeldStoppableWork() {
        released_ = true;
        vantrel::Cancellation::setCheckpointProbeForTesting({});
    }
    HeldStoppableWork(const HeldStoppableWork&) = delete;
    HeldStoppableWork& operator=(const HeldStoppableWork&) = delete;

    // The work has reached a check and waits there (or has passed it once released).
    bool entered() const { return entered_; }
    // The thread it was held on.
    std::thread::id heldOn() {
        std::lock_guard lock(mutex_);
        return heldOn_;
    }
    // Lets it go on without a stop.
    void release() { released_ = true; }
    // The stop checks passed so far.
    int checks() const { return seen_; }

private:
    void hold() {
        if (!vantrel::Cancellation::current().stop_possible() || seen_++ < fromCheck_ || released_) return;
        {
            std::lock_guard lock(mutex_);
            heldOn_ = std::this_thread::get_id();
        }
        entered_ = true;
        while (!released_ && !vantrel::Cancellation::requested())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    const int fromCheck_;
    std::atomic<int> seen_{0};
    std::atomic<bool> entered_{false};
    std::atomic<bool> released_{false};
    std::mutex mutex_;
    std::thread::id heldOn_;
};

} // namespace orra::testing
