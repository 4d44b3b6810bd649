// Children that end with their parent: a killed parent takes them along,
// the end of the thread that asked for them does not, and they start with
// the streams, environment and signal state given.
#include "VantrelCore/support/ChildLaunch.hpp"

#include "VantrelCore/tests/TemporaryFolderTest.hpp"
#include "testing/ProcessState.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <pthread.h>
#include <string>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace vantrel {
namespace child_launch_tests {

namespace {

using orra::testing::processEnded;

bool endsWithin(pid_t pid, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!processEnded(pid)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void stop(pid_t pid) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

using ChildLaunchTest = vantrel::testing::TemporaryFolderTest;

TEST(ChildLaunch, AKilledParentTakesItsChildrenAlong) {
    // The parent is a process of its own, killed as the system kills: no
    // handler, no clean-up. The death test runs this function again in a
    // fresh process (the test binary), which finds the record's place in the
    // environment this one set.
    if (std::getenv("ORRA_CHILD_RECORD") == nullptr) {
        const std::filesystem::path place =
            std::filesystem::temp_directory_path() / ("orra-child-launch-" + std::to_string(::getpid()));
        ::setenv("ORRA_CHILD_RECORD", place.c_str(), 1);
    }
    const std::filesystem::path record = std::getenv("ORRA_CHILD_RECORD");
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const pid_t child = ChildLaunch::start({"/bin/sleep", {"600"}});
            std::ofstream(record) << child << std::endl;
            ::raise(SIGKILL);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    ::unsetenv("ORRA_CHILD_RECORD");
    pid_t child = 0;
    std::ifstream(record) >> child;
    std::filesystem::remove(record);
    ASSERT_GT(child, 0);
    EXPECT_TRUE(endsWithin(child, std::chrono::seconds(60)));
    if (!processEnded(child)) ::kill(child, SIGKILL);
}

TEST_F(ChildLaunchTest, TheEndOfTheThreadThatAskedDoesNotEndTheChild) {
    pid_t child = -1;
    std::thread([&] { child = ChildLaunch::start({"/bin/sleep", {"60"}}); }).join();
    ASSERT_GT(child, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(processEnded(child));
    stop(child);
}

TEST_F(ChildLaunchTest, TheChildGetsItsStreamsEnvironmentAndADefaultSignalState) {
    int input[2], output[2];
    ASSERT_EQ(::pipe2(input, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(output, O_CLOEXEC), 0);
    // What this process blocks or ignores is not passed on.
    sigset_t blocked, before;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    ::pthread_sigmask(SIG_BLOCK, &blocked, &before);
    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &previous);

    const pid_t child = ChildLaunch::start(
        {"/bin/sh",
         {"-c", "read line; echo \"$line $ORRA_SEEN\"; grep -E '^Sig(Blk|Ign)' /proc/self/status"},
         std::vector<std::string>{"ORRA_SEEN=yes", "PATH=/usr/bin:/bin"},
         input[0],
         output[1]});
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    ::sigaction(SIGPIPE, &previous, nullptr);
    ::close(input[0]);
    ::close(output[1]);
    ASSERT_EQ(::write(input[1], "hello\n", 6), 6);
    ::close(input[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = ::read(output[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    ::close(output[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(text.starts_with("hello yes\n")) << text;
    EXPECT_NE(text.find("SigBlk:\t0000000000000000\n"), std::string::npos) << text;
    const std::size_t ignored = text.find("SigIgn:\t");
    ASSERT_NE(ignored, std::string::npos) << text;
    // SIGPIPE (13) is bit 12 of the mask: the last hex digit's 0x1000 place.
    const unsigned long long mask = std::stoull(text.substr(ignored + 8, 16), nullptr, 16);
    EXPECT_EQ(mask & (1ull << (SIGPIPE - 1)), 0u) << text;
}

TEST_F(ChildLaunchTest, AProgramThatCannotStartThrowsItsReason) {
    const std::pair<std::filesystem::path, int> cases[] = {
        {root / "missing", ENOENT},
        {write(root / "plain.txt", "not a program"), EACCES},
    };
    for (const auto& [program, error] : cases) {
        try {
            ChildLaunch::start({program, {}});
            ADD_FAILURE() << program;
        } catch (const std::system_error& failure) {
            EXPECT_EQ(failure.code().value(), error) << program;
        }
    }
}

} // namespace
} // namespace child_launch_tests
} // namespace vantrel
