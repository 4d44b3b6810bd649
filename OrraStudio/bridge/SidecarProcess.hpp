#pragma once

// A child process spoken to over pipes: its standard input and output are
// ours; its standard error is drained by a thread of its own so that a chatty
// child never stalls. Pipes are close-on-exec, so no other child inherits
// them, and SIGPIPE is ignored process-wide, so writing to a child that has
// gone fails instead of ending the application. The child ends with the
// application, however the application ends (ChildLaunch).

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace orra {

class SidecarProcess {
public:
    // Starts the program with the arguments and the application's environment
    // changed by `environment` (a value replaces the variable of that name,
    // none removes it), in the working folder when one is given (else the
    // application's). Throws UserFacingError with the system's reason when it
    // cannot be started.
    static std::unique_ptr<SidecarProcess> launch(const std::filesystem::path& program,
                                                  const std::vector<std::string>& arguments,
                                                  const std::map<std::string, std::optional<std::string>>& environment = {},
                                                  const std::optional<std::filesystem::path>& workingDirectory = {});
    // Closes the child's input, gives it a moment to end, then kills it.
    ~SidecarProcess();
    SidecarProcess(const SidecarProcess&) = delete;
    SidecarProcess& operator=(const SidecarProcess&) = delete;

    // True until the child has ended (reaped without blocking) or its pipes
    // have failed: a child that closed its output cannot answer again.
    bool isRunning();
    // Writes all the bytes; false when the child no longer reads its input.
    bool writeAll(std::string_view bytes);
    // The next line without its line feed; false at the end of the output
    // before a line feed (the partial line is dropped). Reads in blocks and
    // keeps the bytes after the line feed for the next call.
    bool readLine(std::string& line);
    // True once the output has ended: no reply can come any more.
    bool outputEnded() const { return outputEnded_; }
    // Asks the child to terminate (SIGTERM).
    void terminate();

    pid_t pid() const { return pid_; }

private:
    SidecarProcess() = default;
    void drainStandardError();
    void reap(bool block);

    pid_t pid_ = -1;
    bool reaped_ = false;
    bool broken_ = false;
    bool outputEnded_ = false;
    int input_ = -1;
    int output_ = -1;
    int error_ = -1;
    std::string pending_;
    std::size_t pendingStart_ = 0;
    std::atomic<bool> stopDraining_{false};
    std::jthread drainer_;
};

} // namespace orra
