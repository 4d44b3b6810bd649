#pragma once

// A gate that a dataset reader waits at, on its import's worker thread, until
// the test opens it: the test can then act while the file is being "read".
// Shared by the state and screen tests.

#include "OrraStudio/state/OrraStudioState.hpp"

#include "VantrelCore/import/SpreadsheetImporter.hpp"

#include <condition_variable>
#include <mutex>

namespace orra::testing {

class ReaderGate {
public:
    void close() {
        std::lock_guard lock(mutex_);
        open_ = false;
    }
    void open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }
    // Blocks while the gate is closed.
    void pass() {
        std::unique_lock lock(mutex_);
        ++waiting_;
        changed_.wait(lock, [this] { return open_; });
        --waiting_;
    }
    bool hasWaiter() { return waiting() > 0; }
    // How many threads wait at the gate now.
    int waiting() {
        std::lock_guard lock(mutex_);
        return waiting_;
    }

    // The engine's import behind this gate.
    OrraStudioState::DatasetReader reader() {
        return [this](const std::filesystem::path& url) {
            pass();
            return vantrel::SpreadsheetImporter::importData(url);
        };
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = true;
    int waiting_ = 0;
};

} // namespace orra::testing
