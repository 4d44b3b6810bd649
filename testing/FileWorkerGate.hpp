#pragma once

// Holds the bridge's file worker (or the worker that reads the page's
// requests) with a job of its own until the test opens the gate: the file
// commands (or request readings) queued behind it have then done nothing yet.

#include "OrraStudio/bridge/BridgeFileWork.hpp"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace orra::testing {

class FileWorkerGate {
public:
    enum class Worker { files, requests };
    explicit FileWorkerGate(Worker worker = Worker::files) {
        (worker == Worker::files ? &BridgeFileWork::queue : &BridgeFileWork::queueRead)([state = state_]() -> std::function<void()> {
            std::unique_lock lock(state->mutex);
            state->changed.wait(lock, [&] { return state->open; });
            return {};
        });
    }
    // Opens the gate and waits until the jobs queued so far have run.
    ~FileWorkerGate() {
        open();
        BridgeFileWork::waitForAll();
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
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool open = false;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace orra::testing
