#pragma once

// Starting a worker thread. A thread needs address space for its stack and a
// place among the threads this account may run; under a limit on the address
// space (ulimit -v) or on threads (ulimit -u), or when memory runs out, the
// start fails. Every worker is started here, so such a failure is one
// WorkerStartError with a sentence the caller reports, never an uncaught
// std::system_error that ends the program, and never a wait for a thread that
// does not run.

#include "VantrelCore/support/FailureSeam.hpp"
#include "VantrelCore/support/UserFacingError.hpp"

#include <atomic>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace vantrel {

// The system gives the same answer (EAGAIN) for a start refused by a limit
// on threads or processes (ulimit -u, a control group's pids.max) as for a
// stack that did not fit the memory or address space allowed, so the
// sentence names the thread that could not start and every such limit.
class WorkerStartError : public UserFacingError {
public:
    WorkerStartError()
        : UserFacingError("The work could not start: no new thread could be started, as this program has reached "
                          "its limit of threads, of processes or of memory. Close other work, or start the program "
                          "with larger limits, and try again.") {}
};

namespace WorkerThread {

// Tests make the next starts fail: the hook answers true for a start that fails.
FailureSeam<bool>& failureSeam();

// Starts `body` on a new std::jthread (which hands it a stop token if it takes one).
template <typename Body>
std::jthread start(Body&& body) {
    if (failureSeam().at("start")) throw WorkerStartError();
    try {
        return std::jthread(std::forward<Body>(body));
    } catch (const std::system_error&) {
        throw WorkerStartError();
    }
}

// Workers that nobody waits for one by one (a command's answer comes back by
// a message), started through start() and waited for together: when the
// group ends (the program's end) or waitForAll() is asked.
class Group {
public:
    Group() = default;
    Group(const Group&) = delete;
    Group& operator=(const Group&) = delete;
    ~Group() { waitForAll(); }

    // Starts `body` on a worker of the group; throws WorkerStartError when
    // it cannot start, and then nothing runs.
    template <typename Body>
    void start(Body&& body) {
        std::vector<Worker> ended; // joined once the lock is let go
        std::lock_guard lock(mutex_);
        // Workers that ended are joined now, so the group keeps only those still running.
        std::erase_if(workers_, [&](Worker& worker) {
            if (!worker.ended->load()) return false;
            ended.push_back(std::move(worker));
            return true;
        });
        auto endedFlag = std::make_shared<std::atomic<bool>>(false);
        std::jthread thread = WorkerThread::start([endedFlag, body = std::forward<Body>(body)]() mutable {
            body();
            endedFlag->store(true);
        });
        workers_.push_back(Worker{std::move(endedFlag), std::move(thread)});
    }

    // Returns once every worker started so far has ended.
    void waitForAll() {
        std::vector<Worker> all;
        {
            std::lock_guard lock(mutex_);
            all.swap(workers_);
        }
        all.clear(); // joins
    }

private:
    struct Worker {
        std::shared_ptr<std::atomic<bool>> ended;
        std::jthread thread;
    };
    std::mutex mutex_;
    std::vector<Worker> workers_;
};

} // namespace WorkerThread
} // namespace vantrel
