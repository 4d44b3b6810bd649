#pragma once

// The project's background writer: area and dataset files are written on one
// worker thread, in the order they were asked for. A write asked for again
// before it started replaces the queued one (the newer content wins, and the
// write moves to the end of the queue), so a burst of edits to one file costs
// one write. A failed write is kept until the owner collects it on its own
// thread; the notice callback only tells the owner to do so.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orra {

class OrraAreaWriter {
public:
    using Write = std::function<void()>; // throws on failure

    struct Failure {
        std::string key;
        std::string message;
    };

    // `failureNotice` runs on the writer's thread after a write failed; it
    // should only post work to the owner's thread (which then calls takeFailures()).
    explicit OrraAreaWriter(std::function<void()> failureNotice = {});
    // Runs every queued write, then stops the thread.
    ~OrraAreaWriter();

    OrraAreaWriter(const OrraAreaWriter&) = delete;
    OrraAreaWriter& operator=(const OrraAreaWriter&) = delete;

    // Queues a write of the file named by `key` (its path).
    void enqueue(std::string key, Write write);
    // Returns once every write queued so far has finished.
    void waitUntilIdle();
    // The failures since the last call, oldest first.
    std::vector<Failure> takeFailures();

private:
    struct Job {
        std::string key;
        Write write;
    };

    void run(std::stop_token stop);

    std::function<void()> failureNotice_;
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::condition_variable idle_;
    std::deque<Job> queue_;
    bool busy_ = false;
    std::vector<Failure> failures_;
    std::jthread thread_; // last: started after every member it uses exists
};

} // namespace orra
