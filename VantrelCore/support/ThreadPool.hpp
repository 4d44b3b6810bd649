#pragma once

#include <cstddef>
#include <functional>

namespace vantrel::ThreadPool {

// Runs body(i) for every i in [0, count) on the shared pool of worker threads
// and returns when all are done. Each call should write only its own slot of a
// pre-sized result, so results are identical to a sequential run. An exception
// thrown by a body is rethrown here (the first one) after all work has stopped.
// Runs inline when count is 1 or the pool has one thread. Called inside a
// Cancellation::Scope, every body runs in that scope after a checkpoint.
void parallelFor(std::size_t count, const std::function<void(std::size_t)>& body);

// Number of threads the shared pool uses (hardware concurrency, or the
// VANTREL_THREADS environment variable when set to a positive number).
std::size_t threadCount();

// While an instance lives, parallelFor on this thread runs sequentially.
class ScopedSequential {
public:
    ScopedSequential();
    ~ScopedSequential();
    ScopedSequential(const ScopedSequential&) = delete;
    ScopedSequential& operator=(const ScopedSequential&) = delete;

private:
    bool previous_;
};

} // namespace vantrel::ThreadPool
