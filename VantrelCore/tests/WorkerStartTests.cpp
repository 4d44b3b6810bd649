// A worker thread that cannot start (no memory or address space for its
// stack, a thread limit) in the two places that start threads of their own
// on first use: the shared thread pool runs its work with the workers it got,
// on the caller alone if none, and the child launcher's failed start reaches
// the caller as WorkerStartError's sentence, leaving no thread, child or
// descriptor behind, so that the next launch starts it. Each case runs in a
// fresh process (a threadsafe death test), where neither has started yet.
#include "VantrelCore/support/ChildLaunch.hpp"
#include "VantrelCore/support/ThreadPool.hpp"
#include "VantrelCore/support/WorkerThread.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace vantrel {
namespace worker_start_tests {

namespace {

std::size_t entries(const char* folder) {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
    return count;
}
std::size_t threads() { return entries("/proc/self/task"); }
std::size_t descriptors() { return entries("/proc/self/fd"); }

// Ends the death test's process: 0 when every check held, else 1 after
// saying which did not (the parent prints it).
struct Checks {
    bool held = true;
    void expect(bool condition, const std::string& what) {
        if (condition) return;
        std::fprintf(stderr, "failed: %s\n", what.c_str());
        held = false;
    }
    [[noreturn]] void end() {
        std::fflush(stderr);
        std::_Exit(held ? 0 : 1);
    }
};

// Starts after the first `allowed` fail.
void failStartsAfter(int allowed) {
    auto started = std::make_shared<std::atomic<int>>(0);
    WorkerThread::failureSeam().set([started, allowed](std::string_view) { return started->fetch_add(1) >= allowed; });
}

// Every later mapping fails: the soft address-space limit just above what
// the process holds (a thread's stack then cannot be mapped). Restored by
// the returned limit.
rlimit limitAddressSpace() {
    rlimit before{};
    ::getrlimit(RLIMIT_AS, &before);
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    statm >> pages;
    rlimit limit = before;
    limit.rlim_cur = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (1u << 20);
    ::setrlimit(RLIMIT_AS, &limit);
    return before;
}

// The pool's work, with the count of workers the pool should have got.
void poolRunsWith(std::size_t workers, std::size_t threadsBefore, Checks& checks) {
    std::vector<std::atomic<int>> runs(1000);
    ThreadPool::parallelFor(runs.size(), [&](std::size_t i) { runs[i].fetch_add(1); });
    bool once = true;
    for (const auto& run : runs) once = once && run.load() == 1;
    checks.expect(once, "every index ran exactly once");
    checks.expect(ThreadPool::threadCount() == workers + 1,
                  "the pool counts " + std::to_string(ThreadPool::threadCount()) + " threads");
    checks.expect(threads() == threadsBefore + workers, "the workers that started are the threads added: " +
                                                             std::to_string(threads()) + " threads, " +
                                                             std::to_string(threadsBefore) + " before");
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// The death tests' bodies: each ends its process (Checks::end).

[[noreturn]] void poolWithStartsFailingAfter(int allowed) {
    ::setenv("VANTREL_THREADS", "6", 1);
    Checks checks;
    const std::size_t threadsBefore = threads();
    failStartsAfter(allowed);
    poolRunsWith(static_cast<std::size_t>(allowed), threadsBefore, checks);
    // A later start would succeed; the pool keeps what it got.
    WorkerThread::failureSeam().set(nullptr);
    poolRunsWith(static_cast<std::size_t>(allowed), threadsBefore, checks);
    checks.end();
}

// A launch whose launcher cannot start, then (the refusal lifted) one that
// runs its child.
void launchFailsThenRuns(Checks& checks, const std::function<void()>& refuse, const std::function<void()>& lift) {
    const std::size_t threadsBefore = threads(), descriptorsBefore = descriptors();
    refuse();
    std::string sentence;
    try {
        ChildLaunch::start({"/bin/true", {}});
    } catch (const WorkerStartError& error) {
        sentence = error.what();
    }
    lift();
    checks.expect(sentence == WorkerStartError().what(), "the launch failed with the sentence: " + sentence);
    checks.expect(threads() == threadsBefore, "no thread is left running");
    checks.expect(descriptors() == descriptorsBefore, "no descriptor is left open");
    errno = 0;
    checks.expect(::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD, "no child was started");

    const pid_t child = ChildLaunch::start({"/bin/true", {}});
    int status = -1;
    checks.expect(child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0,
                  "the next launch ran its child");
}

[[noreturn]] void launcherWithAFailingStart() {
    Checks checks;
    launchFailsThenRuns(
        checks, [] { failStartsAfter(0); }, [] { WorkerThread::failureSeam().set(nullptr); });
    checks.end();
}

[[noreturn]] void underAnAddressSpaceLimit() {
    ::setenv("VANTREL_THREADS", "6", 1);
    Checks checks;
    rlimit before{};
    launchFailsThenRuns(
        checks,
        [&] {
            before = limitAddressSpace();
            poolRunsWith(0, threads(), checks);
        },
        [&] { ::setrlimit(RLIMIT_AS, &before); });
    checks.end();
}

} // namespace

TEST(WorkerStart, APoolWhoseWorkersCannotStartRunsWithTheWorkersItGot) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const int allowed : {0, 2})
        EXPECT_EXIT(poolWithStartsFailingAfter(allowed), ::testing::ExitedWithCode(0), "") << allowed << " started";
}

TEST(WorkerStart, ALauncherThatCannotStartSaysSoAndTheNextLaunchStartsIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(launcherWithAFailingStart(), ::testing::ExitedWithCode(0), "");
}

// The same through the system's own refusal: a thread whose stack cannot be
// mapped under an address-space limit (std::system_error inside the start).
TEST(WorkerStart, UnderAnAddressSpaceLimitThePoolAndTheLauncherStartNoThread) {
    if (kSanitized) GTEST_SKIP() << "a sanitizer's shadow memory needs more address space than the limit";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(underAnAddressSpaceLimit(), ::testing::ExitedWithCode(0), "");
}

// As the account "nobody" held to one thread (itself): a start, whose
// sentence goes to stderr; exits 0 when the start failed with it.
[[noreturn]] void startAsAnAccountWithOneThread() {
    constexpr uid_t kNobody = 65534;
    const rlimit one{1, 1};
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) std::_Exit(3);
    if (::setrlimit(RLIMIT_NPROC, &one) != 0) std::_Exit(4);
    try {
        WorkerThread::start([] {}).join();
    } catch (const WorkerStartError& error) {
        std::fputs(error.what(), stderr);
        std::_Exit(0);
    }
    std::_Exit(5);
}

// Under a limit on threads (ulimit -u) the start fails as under the memory
// limit, and the sentence says what happened: no new thread could be
// started, not that memory ran out. Root is not held to that limit, so the
// child becomes the account "nobody" first.
TEST(WorkerStart, UnderAThreadLimitTheSentenceSaysNoNewThreadCouldStart) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to start a child as an account held to the limit";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(startAsAnAccountWithOneThread(), ::testing::ExitedWithCode(0),
                "The work could not start: no new thread could be started");
}

} // namespace worker_start_tests
} // namespace vantrel
