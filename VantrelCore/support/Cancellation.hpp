#pragma once

// Stopping long work from outside: a thread that runs work which may be
// stopped (an import on a worker thread) opens a Scope with its stop token;
// the work's loops pass checkpoints, which throw OperationCancelled once the
// token is asked to stop. Work of ThreadPool::parallelFor started inside a
// scope sees the same token. Without a scope a checkpoint does nothing.

#include <algorithm>
#include <cstddef>
#include <exception>
#include <functional>
#include <stop_token>
#include <string_view>
#include <vector>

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
// The same, at a check of a named stage of the work (the test probe hears its name).
void checkpoint(std::string_view stage);

// A long loop's stop checks, one home per loop or reader: step() once per
// unit of its work (a row, a record, an event of a JSON reader), and every
// `units`-th step passes a check of `stage`. A stop asked at any moment is
// seen within `units` further steps.
class Steps {
public:
    Steps(std::string_view stage, std::size_t units) : stage_(stage), units_(std::max<std::size_t>(1, units)) {}
    void step() {
        if (++taken_ < units_) return;
        taken_ = 0;
        checkpoint(stage_);
    }

private:
    std::string_view stage_;
    std::size_t units_;
    std::size_t taken_ = 0;
};

// Resizes `list` to `size` elements, making the new ones a piece of about
// 16 MiB at a time after a checkpoint of `stage`: a large table's storage is
// no stretch without a check.
template <typename T> void resizeInPieces(std::vector<T>& list, std::size_t size, std::string_view stage) {
    constexpr std::size_t kPieceBytes = std::size_t{16} << 20;
    constexpr std::size_t kPiece = std::max<std::size_t>(1, kPieceBytes / sizeof(T));
    if (size <= list.size()) {
        list.resize(size);
        return;
    }
    list.reserve(size);
    while (list.size() < size) {
        checkpoint(stage);
        list.resize(std::min(size, list.size() + kPiece));
    }
}

// The token of this thread's innermost scope; an empty token without one.
std::stop_token current();

// For tests: called at every checkpoint inside a scope, on the thread that
// passes it and before the stop is looked at, with the stage the check names
// ("" for an unnamed one), so a test can ask for the stop at a chosen check
// or stage and count the checks. Set while no stoppable work runs; an empty
// function turns it off, once the probe's calls under way have returned.
void setCheckpointProbeForTesting(std::function<void(std::string_view stage)> probe);

} // namespace Cancellation
} // namespace vantrel
