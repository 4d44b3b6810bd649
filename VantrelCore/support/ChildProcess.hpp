#pragma once

// Runs a helper program as a child process with bounds: its standard input is
// written from memory, its standard output collected (up to a size), its
// standard error drained (the last few KiB kept), and it is killed once its
// resident memory, the processor time it used or its running time passes a
// limit. Processor time is what a helper's work costs, however busy the
// machine; the running time is a backstop for one that waits. SIGPIPE is ignored in
// this process, so a child that dies early makes writes fail rather than end
// the caller; the child itself starts with the default disposition. The child
// ends with this process (ChildLaunch).

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::ChildProcess {

struct Limits {
    std::uint64_t memoryBytes = 0; // resident memory
    std::chrono::milliseconds time{0}; // running (wall-clock) time
    std::size_t outputBytes = 0;
    // Processor time of all its threads, user and system; zero: no limit.
    std::chrono::milliseconds processorTime{0};
};

enum class Ending {
    exited,              // `exitCode` holds its status
    signalled,           // ended by a signal it met on its own (`signal`)
    memoryLimit,         // killed: resident memory passed the limit
    timeLimit,           // killed: still running when the time ran out
    outputLimit,         // killed: wrote more than the output limit
    processorTimeLimit,  // killed: used more processor time than the limit
};

struct Result {
    Ending ending = Ending::exited;
    int exitCode = 0;
    int signal = 0;
    std::string output;
    std::string errorTail;
};

// Throws std::system_error when the program cannot be started. Inside a
// Cancellation::Scope whose stop is asked for, the child is killed and reaped
// and OperationCancelled thrown.
Result run(const std::filesystem::path& program, const std::vector<std::string>& arguments, std::string_view input,
           const Limits& limits);

} // namespace vantrel::ChildProcess
