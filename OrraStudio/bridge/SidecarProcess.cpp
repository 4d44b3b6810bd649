/*
 * Runs a child program on three pipes: requests go to its standard input, and replies are read
 * line by line from its standard output. A worker thread reads and throws away its standard error,
 * so the child never stalls on a full error pipe. broken_ records a failed write or read, and
 * reaped_ a collected child. Destruction closes input and output, waits up to two seconds, then
 * kills and reaps the child, and only then stops and joins the drainer.
 */
#include "OrraStudio/bridge/SidecarProcess.hpp"

#include "VantrelCore/support/ChildLaunch.hpp"
#include "VantrelCore/support/UserFacingError.hpp"
#include "VantrelCore/support/WorkerThread.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

extern char** environ;

namespace orra {
namespace {

// Ignored once for the whole process, so a write to a child that closed its input fails with an
// error instead of ending the application.
void ignoreSigpipe() {
    static std::once_flag once;
    std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

void closeIfOpen(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Both ends are made close-on-exec and are set together, so checking the read end is enough.
struct Pipe {
    int read = -1;
    int write = -1;
    Pipe() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) == 0) {
            read = fds[0];
            write = fds[1];
        }
    }
    // Ends not swapped out by launch are closed here, which closes the child's ends in this
    // process once launch returns.
    ~Pipe() {
        closeIfOpen(read);
        closeIfOpen(write);
    }
    bool valid() const { return read >= 0; }
};

[[noreturn]] void launchFailed(const std::filesystem::path& program, int error) {
    throw vantrel::UserFacingError("The program \"" + program.filename().string() +
                                   "\" could not be started: " + std::strerror(error) + ".");
}

// The application's environment with the given variables replaced, added or
// (without a value) removed.
std::vector<std::string> mergedEnvironment(const std::map<std::string, std::optional<std::string>>& changes) {
    std::vector<std::string> entries;
    // With changes {PYTHONPATH: none, LANG: "C"}, both existing entries are dropped and only
    // "LANG=C" is added back.
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        const std::string name(text.substr(0, text.find('=')));
        if (!changes.contains(name)) entries.emplace_back(text);
    }
    for (const auto& [name, value] : changes)
        if (value) entries.push_back(name + "=" + *value);
    return entries;
}

constexpr std::size_t kReadBlock = 65536;

} // namespace

std::unique_ptr<SidecarProcess> SidecarProcess::launch(const std::filesystem::path& program,
                                                       const std::vector<std::string>& arguments,
                                                       const std::map<std::string, std::optional<std::string>>& environment,
                                                       const std::optional<std::filesystem::path>& workingDirectory) {
    ignoreSigpipe();
    Pipe input, output, error;
    if (!input.valid() || !output.valid() || !error.valid()) launchFailed(program, errno);

    const pid_t pid = [&] {
        try {
            return vantrel::ChildLaunch::start(
                {program, arguments, mergedEnvironment(environment), input.read, output.write, error.write,
                 workingDirectory});
        } catch (const std::system_error& failure) {
            launchFailed(program, failure.code().value());
        }
    }();

    std::unique_ptr<SidecarProcess> process(new SidecarProcess());
    process->pid_ = pid;
    std::swap(process->input_, input.write);
    // Swapping leaves -1 in the Pipe, so its destructor closes only the child's ends.
    std::swap(process->output_, output.read);
    std::swap(process->error_, error.read);
    // A drainer that cannot start ends the launch (the child with it) with a sentence.
    process->drainer_ = vantrel::WorkerThread::start([raw = process.get()] { raw->drainStandardError(); });
    return process;
}

SidecarProcess::~SidecarProcess() {
    closeIfOpen(input_);
    closeIfOpen(output_);
    // A child that ends with its input gets a moment to do so.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!reaped_ && std::chrono::steady_clock::now() < deadline) {
        reap(false);
        if (!reaped_) ::usleep(5000);
    }
    if (!reaped_) {
        ::kill(pid_, SIGKILL);
        reap(true);
    }
    // Set only after the child is reaped; the drainer sees it within one 100 ms poll.
    stopDraining_ = true;
    if (drainer_.joinable()) drainer_.join();
    closeIfOpen(error_);
}

void SidecarProcess::drainStandardError() {
    char buffer[kReadBlock];
    pollfd watched{error_, POLLIN, 0};
    // Polls with a short time-out so that the owner can stop it even when a
    // grandchild keeps the pipe open.
    while (!stopDraining_) {
        const int ready = ::poll(&watched, 1, 100);
        if (ready < 0 && errno != EINTR) return;
        if (ready <= 0) continue;
        const ssize_t n = ::read(error_, buffer, sizeof buffer);
        // End of file means every writer has closed the pipe; EINTR and EAGAIN go back to polling.
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) return;
    }
}

void SidecarProcess::reap(bool block) {
    if (reaped_) return;
    int status = 0;
    pid_t result;
    do {
        result = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
    } while (result < 0 && errno == EINTR);
    // ECHILD means the child is already collected, so it also counts as reaped.
    if (result == pid_ || (result < 0 && errno == ECHILD)) reaped_ = true;
}

bool SidecarProcess::isRunning() {
    reap(false);
    // A child still alive counts as not running once a write or read has failed.
    return !reaped_ && !broken_;
}

void SidecarProcess::terminate() {
    if (!reaped_) ::kill(pid_, SIGTERM);
}

bool SidecarProcess::writeAll(std::string_view bytes) {
    while (!bytes.empty()) {
        // Each write is capped at 1 GiB, and partial writes continue from where they stopped.
        const ssize_t n = ::write(input_, bytes.data(), std::min<std::size_t>(bytes.size(), std::size_t(1) << 30));
        if (n < 0) {
            if (errno == EINTR) continue;
            broken_ = true;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool SidecarProcess::readLine(std::string& line) {
    // pending_ holds bytes read but not yet returned, starting at pendingStart_; with "a\nb" this
    // returns "a" and leaves the start at 2, and the next call moves "b" to the front before
    // reading.
    std::size_t searchFrom = pendingStart_;
    for (;;) {
        const std::size_t feed = pending_.find('\n', searchFrom);
        if (feed != std::string::npos) {
            line.assign(pending_, pendingStart_, feed - pendingStart_);
            pendingStart_ = feed + 1;
            if (pendingStart_ == pending_.size()) {
                pending_.clear();
                pendingStart_ = 0;
            }
            return true;
        }
        // Move what is left to the front before reading more.
        if (pendingStart_ > 0) {
            pending_.erase(0, pendingStart_);
            pendingStart_ = 0;
        }
        searchFrom = pending_.size();
        const std::size_t filled = pending_.size();
        // Grows by 64 KiB or half the kept bytes, whichever is more, so the buffer grows
        // geometrically for a long line.
        pending_.resize(filled + std::max(kReadBlock, filled / 2));
        ssize_t n;
        do {
            n = ::read(output_, pending_.data() + filled, pending_.size() - filled);
        } while (n < 0 && errno == EINTR);
        // End of output or a read error drops any partial line and marks the process broken.
        if (n <= 0) {
            pending_.clear();
            broken_ = true;
            outputEnded_ = true;
            return false;
        }
        pending_.resize(filled + static_cast<std::size_t>(n));
    }
}

} // namespace orra
