#include "VantrelCore/support/ChildProcess.hpp"

#include "VantrelCore/support/Cancellation.hpp"
#include "VantrelCore/support/ChildLaunch.hpp"
#include "VantrelCore/support/Descriptor.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <poll.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace vantrel::ChildProcess {
namespace {

constexpr std::size_t kErrorTail = 4096;
constexpr int kPollMilliseconds = 20;

[[noreturn]] void fail(const char* what, int error) { throw std::system_error(error, std::system_category(), what); }

struct Pipe {
    Descriptor read, write;
};

Pipe makePipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) fail("pipe", errno);
    Pipe pipe;
    pipe.read = Descriptor(fds[0]);
    pipe.write = Descriptor(fds[1]);
    return pipe;
}

void setNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Resident memory of a running process, from /proc; 0 when it cannot be read.
std::uint64_t residentBytes(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/statm", static_cast<int>(pid));
    std::FILE* file = std::fopen(path, "re");
    if (!file) return 0;
    unsigned long long size = 0, resident = 0;
    const int read = std::fscanf(file, "%llu %llu", &size, &resident);
    std::fclose(file);
    return read == 2 ? resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE)) : 0;
}

// Processor time a running process has used, user and system, all threads,
// from /proc; zero when it cannot be read.
std::chrono::milliseconds processorTime(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    std::FILE* file = std::fopen(path, "re");
    if (!file) return {};
    char line[1024];
    const bool read = std::fgets(line, sizeof line, file) != nullptr;
    std::fclose(file);
    // The command name in parentheses may hold anything: fields follow its last ')'.
    const char* fields = read ? std::strrchr(line, ')') : nullptr;
    unsigned long long user = 0, system = 0;
    // state ppid pgrp session tty_nr tpgid flags minflt cminflt majflt cmajflt utime stime
    if (!fields || std::sscanf(fields + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &user, &system) != 2)
        return {};
    static const long ticks = ::sysconf(_SC_CLK_TCK);
    return std::chrono::milliseconds((user + system) * 1000 / static_cast<unsigned long long>(ticks > 0 ? ticks : 100));
}

void ignoreBrokenPipes() {
    static std::once_flag once;
    std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

} // namespace

Result run(const std::filesystem::path& program, const std::vector<std::string>& arguments, std::string_view input,
           const Limits& limits) {
    ignoreBrokenPipes();
    Pipe in = makePipe(), out = makePipe(), err = makePipe();
    const pid_t pid = ChildLaunch::start({program, arguments, std::nullopt, in.read.get(), out.write.get(), err.write.get()});
    in.read.close();
    out.write.close();
    err.write.close();
    setNonBlocking(in.write.get());
    setNonBlocking(out.read.get());
    setNonBlocking(err.read.get());

    Result result;
    const auto deadline = std::chrono::steady_clock::now() + limits.time;
    std::size_t written = 0;
    if (input.empty()) in.write.close();
    std::array<char, 65536> buffer;
    std::optional<Ending> stop;
    int status = 0;
    bool reaped = false;

    while (!reaped) {
        std::array<pollfd, 3> watched{};
        nfds_t count = 0;
        if (in.write.get() >= 0) watched[count++] = {in.write.get(), POLLOUT, 0};
        if (out.read.get() >= 0) watched[count++] = {out.read.get(), POLLIN, 0};
        if (err.read.get() >= 0) watched[count++] = {err.read.get(), POLLIN, 0};
        if (count > 0 && ::poll(watched.data(), count, kPollMilliseconds) < 0 && errno != EINTR) fail("poll", errno);
        if (count == 0) ::usleep(kPollMilliseconds * 1000);

        if (in.write.get() >= 0) {
            const ssize_t n = ::write(in.write.get(), input.data() + written, input.size() - written);
            if (n > 0) written += static_cast<std::size_t>(n);
            // A child that stopped reading (EPIPE) gets no more input.
            if (written == input.size() || (n < 0 && errno != EAGAIN && errno != EINTR)) in.write.close();
        }
        for (;;) {
            if (out.read.get() < 0) break;
            const ssize_t n = ::read(out.read.get(), buffer.data(), buffer.size());
            if (n > 0) {
                if (result.output.size() + static_cast<std::size_t>(n) > limits.outputBytes) {
                    stop = Ending::outputLimit;
                    out.read.close();
                    break;
                }
                result.output.append(buffer.data(), static_cast<std::size_t>(n));
                continue;
            }
            if (n == 0 || (errno != EAGAIN && errno != EINTR)) out.read.close();
            break;
        }
        for (;;) {
            if (err.read.get() < 0) break;
            const ssize_t n = ::read(err.read.get(), buffer.data(), buffer.size());
            if (n > 0) {
                result.errorTail.append(buffer.data(), static_cast<std::size_t>(n));
                if (result.errorTail.size() > kErrorTail) result.errorTail.erase(0, result.errorTail.size() - kErrorTail);
                continue;
            }
            if (n == 0 || (errno != EAGAIN && errno != EINTR)) err.read.close();
            break;
        }

        // Once both of its outputs are closed (it has ended, as a rule), it is reaped.
        if (out.read.get() < 0 && err.read.get() < 0 && !stop && ::waitpid(pid, &status, WNOHANG) == pid) {
            reaped = true;
            break;
        }
        if (!stop && residentBytes(pid) > limits.memoryBytes) stop = Ending::memoryLimit;
        if (!stop && limits.processorTime.count() > 0 && processorTime(pid) > limits.processorTime)
            stop = Ending::processorTimeLimit;
        if (!stop && std::chrono::steady_clock::now() >= deadline) stop = Ending::timeLimit;
        const bool cancelled = !stop && Cancellation::requested();
        if (stop || cancelled) {
            // The child has not been reaped, so its id is still its own.
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            reaped = true;
            if (cancelled) throw OperationCancelled();
        }
    }

    if (stop) {
        result.ending = *stop;
    } else if (WIFSIGNALED(status)) {
        result.ending = Ending::signalled;
        result.signal = WTERMSIG(status);
    } else {
        result.ending = Ending::exited;
        result.exitCode = WEXITSTATUS(status);
    }
    return result;
}

} // namespace vantrel::ChildProcess
