#pragma once

// The threads that read table columns for a default scale while an instance
// lives (QuantVariables' scale-read probe): tests of where that reading runs.

#include "OrraStudio/state/QuantVariables.hpp"

#include <mutex>
#include <thread>
#include <vector>

namespace orra::testing {

class ScaleReadThreads {
public:
    ScaleReadThreads() {
        QuantVariables::setScaleReadProbeForTesting([this] {
            const std::lock_guard lock(mutex_);
            threads_.push_back(std::this_thread::get_id());
        });
    }
    ~ScaleReadThreads() { QuantVariables::setScaleReadProbeForTesting(nullptr); }
    ScaleReadThreads(const ScaleReadThreads&) = delete;
    ScaleReadThreads& operator=(const ScaleReadThreads&) = delete;

    // The thread of each reading so far, in order.
    std::vector<std::thread::id> threads() {
        const std::lock_guard lock(mutex_);
        return threads_;
    }

private:
    std::mutex mutex_;
    std::vector<std::thread::id> threads_;
};

} // namespace orra::testing
