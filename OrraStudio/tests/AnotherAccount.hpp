#pragma once

// Work done by a second account on this computer, for the tests of shared
// project folders: a child process that, when the tests run as root, drops
// to the account "nobody" before it does the work (so permissions hold for
// it as for any other user); run as any other account it stays that account,
// and the test takes the permissions away from its own files instead. What
// the work returns comes back to the test as text.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace orra::testing {

class AnotherAccount {
public:
    static constexpr uid_t kNobody = 65534;

    // Whether the child becomes a different account (the tests run as root).
    static bool switches() { return ::geteuid() == 0; }

    // Whether a forked child may start threads, as the work does. Under
    // ThreadSanitizer a child of a process that has threads may not.
    static bool childMayStartThreads() {
#if defined(__SANITIZE_THREAD__)
        return false;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
        return false;
#else
        return true;
#endif
#else
        return true;
#endif
    }

    // Mode bits that keep a file from the other account: 0600 when it is
    // another account; no bits at all when it is this one.
    static std::filesystem::perms privateFile() {
        using std::filesystem::perms;
        return switches() ? perms::owner_read | perms::owner_write : perms::none;
    }

    // Runs `work` in the child and returns what it returned; absent when the
    // child could not become the other account or ended otherwise.
    static std::optional<std::string> run(const std::function<std::string()>& work) {
        int pipe[2];
        if (::pipe(pipe) != 0) return std::nullopt;
        const pid_t pid = ::fork();
        if (pid < 0) return std::nullopt;
        if (pid == 0) {
            ::close(pipe[0]);
            if (switches() && (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
                               ::setresuid(kNobody, kNobody, kNobody) != 0))
                ::_exit(2);
            std::string answer;
            try {
                answer = work();
            } catch (const std::exception& error) {
                answer = std::string("threw: ") + error.what();
            }
            for (std::size_t written = 0; written < answer.size();) {
                const ssize_t n = ::write(pipe[1], answer.data() + written, answer.size() - written);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) ::_exit(3);
                written += static_cast<std::size_t>(n);
            }
            ::_exit(0);
        }
        ::close(pipe[1]);
        std::string answer;
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(pipe[0], buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            answer.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(pipe[0]);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
        return answer;
    }
};

} // namespace orra::testing
