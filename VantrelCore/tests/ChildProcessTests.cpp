// The bounded child process: input in, output and the tail of the error output
// back, and every way it can end. The programs are the system's own (sh, cat,
// tail, yes, sleep), so the cases say what any helper would meet.
#include "VantrelCore/support/ChildProcess.hpp"
#include "VantrelCore/support/Cancellation.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace vantrel {
namespace child_process_tests {

namespace {

using ChildProcess::Ending;

TEST(ChildProcess, EachWayAChildEnds) {
    const std::string megabyte(1 << 20, 'm');
    struct Case {
        const char* label;
        std::vector<std::string> command;
        std::string input;
        ChildProcess::Limits limits;
        Ending ending;
        int code; // exit status or signal
        std::string output;
        std::string errorTail;
    };
    // A running-time limit only where the case is about it: elsewhere one a
    // busy machine never reaches, so the limit judged is the case's own.
    const auto unhurried = std::chrono::minutes(10);
    const ChildProcess::Limits roomy{256u << 20, unhurried, 4u << 20};
    const std::vector<Case> cases = {
        {"output, error output and status", {"/bin/sh", "-c", "cat; echo oops >&2; exit 3"}, "hello", roomy,
         Ending::exited, 3, "hello", "oops\n"},
        {"more input than a pipe holds", {"/bin/cat"}, megabyte, roomy, Ending::exited, 0, megabyte, ""},
        {"a child that reads none of its input", {"/bin/true"}, megabyte, roomy, Ending::exited, 0, "", ""},
        {"a signal of its own", {"/bin/sh", "-c", "kill -SEGV $$"}, "", roomy, Ending::signalled, SIGSEGV, "", ""},
        {"memory past the limit", {"/usr/bin/tail", "/dev/zero"}, "", {64u << 20, unhurried, 1024},
         Ending::memoryLimit, 0, "", ""},
        {"time past the limit", {"/bin/sleep", "20"}, "", {256u << 20, std::chrono::milliseconds(200), 1024},
         Ending::timeLimit, 0, "", ""},
        // Processor time is what the child itself used, however long it ran.
        {"processor time past the limit", {"/bin/sh", "-c", "while :; do :; done"}, "",
         {256u << 20, std::chrono::minutes(10), 1024, std::chrono::milliseconds(300)}, Ending::processorTimeLimit, 0,
         "", ""},
        {"waiting costs no processor time", {"/bin/sh", "-c", "sleep 0.5; echo rested"}, "",
         {256u << 20, std::chrono::minutes(10), 1024, std::chrono::milliseconds(100)}, Ending::exited, 0, "rested\n",
         ""},
        {"output past the limit", {"/usr/bin/yes"}, "", {256u << 20, unhurried, 1 << 16},
         Ending::outputLimit, 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::vector<std::string> arguments(c.command.begin() + 1, c.command.end());
        const ChildProcess::Result result = ChildProcess::run(c.command.front(), arguments, c.input, c.limits);
        EXPECT_EQ(result.ending, c.ending);
        if (c.ending == Ending::exited) EXPECT_EQ(result.exitCode, c.code);
        if (c.ending == Ending::signalled) EXPECT_EQ(result.signal, c.code);
        if (c.ending == Ending::exited || c.ending == Ending::signalled) {
            EXPECT_EQ(result.output, c.output);
            EXPECT_EQ(result.errorTail, c.errorTail);
        }
    }
}

TEST(ChildProcess, AProgramThatCannotStartThrows) {
    EXPECT_THROW(ChildProcess::run("/nonexistent/helper", {}, "", {1 << 20, std::chrono::seconds(1), 1024}),
                 std::system_error);
}

// The Numbers helper runs in a child: an import asked to stop kills it rather
// than wait for its time limit.
TEST(ChildProcess, AStopAskedForKillsTheChild) {
    std::stop_source stop;
    std::thread asker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        stop.request_stop();
    });
    const Cancellation::Scope stoppable(stop.get_token());
    // Its own end or its time limit would give a result instead.
    EXPECT_THROW(ChildProcess::run("/bin/sleep", {"600"}, "", {256u << 20, std::chrono::minutes(10), 1024}),
                 OperationCancelled);
    asker.join();
}

} // namespace
}  // namespace child_process_tests
} // namespace vantrel
