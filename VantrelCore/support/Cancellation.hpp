#pragma once

// Stopping long work from outside: a thread that runs work which may be
// stopped (an import on a worker thread) opens a Scope with its stop token;
// the work's loops pass checkpoints, which throw OperationCancelled once the
// token is asked to stop. Work of ThreadPool::parallelFor started inside a
// scope sees the same token. Without a scope a checkpoint does nothing.

#include <exception>
#include <functional>
#include <stop_token>

namespace vantrel {

// What a checkpoint throws. Not a user-facing error: whoever asked the work to
// stop does not wait for its result.
class OperationCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "The operation was stopped."; }
};

namespace Cancellation {

class Scope {
public:
    explicit Scope(std::stop_token token);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    std::stop_token token_;
    const std::stop_token* previous_;
};

// True when the work of this thread was asked to stop, for code that must
// wind down before it may throw (callbacks of C libraries).
bool requested();
// Throws OperationCancelled when the work of this thread was asked to stop.
void checkpoint();

// The token of this thread's innermost scope; an empty token without one.
std::stop_token current();

// For tests: called at every checkpoint inside a scope, on the thread that
// passes it and before the stop is looked at, so a test can ask for the stop
// at a chosen check and count the checks. Set while no stoppable work runs;
// an empty function turns it off.
void setCheckpointProbeForTesting(std::function<void()> probe);

} // namespace Cancellation
} // namespace vantrel
