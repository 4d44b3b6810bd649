#pragma once

// Starting a worker thread. A thread needs address space for its stack; under
// a limit on the address space (ulimit -v), or when memory runs out, the start
// fails. Every worker is started here, so such a failure is one
// WorkerStartError with a sentence the caller reports, never an uncaught
// std::system_error that ends the program, and never a wait for a thread that
// does not run.

#include "VantrelCore/support/FailureSeam.hpp"
#include "VantrelCore/support/UserFacingError.hpp"

#include <system_error>
#include <thread>
#include <utility>

namespace vantrel {

class WorkerStartError : public UserFacingError {
public:
    WorkerStartError()
        : UserFacingError("The work could not start: the memory this program may use ran out. Close other work, or "
                          "start the program with more memory, and try again.") {}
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

} // namespace WorkerThread
} // namespace vantrel
