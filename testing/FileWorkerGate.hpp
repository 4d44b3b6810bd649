#pragma once

// Holds the bridge's file worker (or the worker that reads the page's
// requests) with a job of its own until the test opens the gate: the file
// commands (or request readings) queued behind it have then done nothing yet.
// Its end waits, within a limit, for what was queued behind it to run.

#include "OrraStudio/bridge/BridgeFileWork.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace orra::testing {

class FileWorkerGate {
public:
    enum class Worker { files, requests };
    explicit FileWorkerGate(Worker worker = Worker::files)
        : queue_(worker == Worker::files ? &BridgeFileWork::queue : &BridgeFileWork::queueRead) {
        queue_([state = state_]() -> std::function<void()> {
            std::unique_lock lock(state->mutex);
            state->changed.wait(lock, [&] { return state->open; });
            return {};
        });
    }
    // Opens the gate and waits until the jobs queued behind it so far have
    // run; a minute on, the test fails instead of waiting on.
    ~FileWorkerGate() {
        open();
        auto ran = std::make_shared<Ran>();
        queue_([ran]() -> std::function<void()> {
            {
                std::lock_guard lock(ran->mutex);
                ran->done = true;
            }
            ran->changed.notify_all();
            return {};
        });
        std::unique_lock lock(ran->mutex);
        if (!ran->changed.wait_for(lock, std::chrono::minutes(1), [&] { return ran->done; }))
            ADD_FAILURE() << "the bridge's worker did not run the jobs behind the gate within a minute";
    }
    FileWorkerGate(const FileWorkerGate&) = delete;
    FileWorkerGate& operator=(const FileWorkerGate&) = delete;

    void open() {
        {
            std::lock_guard lock(state_->mutex);
            state_->open = true;
        }
        state_->changed.notify_all();
    }

private:
    struct Ran {
        std::mutex mutex;
        std::condition_variable changed;
        bool done = false;
    };
    void (*queue_)(BridgeFileWork::Job);
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool open = false;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace orra::testing
