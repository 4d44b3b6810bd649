/*
 * Runs a program as a child process with pipes on its standard input, output and error, and gives
 * tests line-by-line access to its output, its exit status and the sanitizer reports it writes
 * into a temporary folder of its own. The constructor makes that folder and the pipes, then starts
 * the child through `spawn`; the destructor kills and reaps a child that was not waited for and
 * deletes the folder. `readLine` and `readLineWithin` share `pending_`, the bytes read past the
 * last returned line, so the two can be mixed in any order. `replyTo` builds the
 * request-and-JSON-reply exchange on top of `write` and `readLine`, and `commandOutput` reuses
 * `spawn` to run other tools with the unchanged environment.
 */
#include "support/PellixTestSupport.hpp"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "pellix/support/UnicodeText.hpp"
#include "testing/TestData.hpp"

extern char** environ;

namespace pellix::testing {
namespace {

// Reads until end of file, and also stops on any read error other than EINTR. On a pipe it
// therefore blocks until every writer has closed its end, which for a child's stdout or stderr
// usually means the child has exited.
std::string readAvailable(int descriptor) {
  std::string text;
  char chunk[4096];
  for (;;) {
    const ssize_t count = ::read(descriptor, chunk, sizeof chunk);
    if (count > 0) text.append(chunk, static_cast<std::size_t>(count));
    else if (count < 0 && errno == EINTR) continue;
    else break;
  }
  return text;
}

// The environment with each sanitizer told to write its reports to files
// under `logFolder` (options already set are kept).
std::vector<std::string> childEnvironment(const std::filesystem::path& logFolder) {
  std::vector<std::string> environment;
  // Each sanitizer variable gets this path appended, so "ASAN_OPTIONS=detect_leaks=0" becomes
  // "ASAN_OPTIONS=detect_leaks=0:log_path=<logFolder>/sanitizer". The sanitizer runtime adds the
  // process id to the file name.
  const std::string logPath = (logFolder / "sanitizer").string();
  bool seen[3] = {false, false, false};
  const char* names[3] = {"ASAN_OPTIONS=", "UBSAN_OPTIONS=", "TSAN_OPTIONS="};
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string variable = *entry;
    for (int i = 0; i < 3; ++i) {
      if (variable.starts_with(names[i])) {
        variable += ":log_path=" + logPath;
        seen[i] = true;
      }
    }
    environment.push_back(std::move(variable));
  }
  // A sanitizer variable absent from this process's environment is added holding only the log
  // path.
  for (int i = 0; i < 3; ++i) {
    if (!seen[i]) environment.push_back(std::string(names[i]) + "log_path=" + logPath);
  }
  return environment;
}

// Makes `input`, `output` and `error` the child's descriptors 0, 1 and 2, and returns the child's
// pid, or -1 when it could not be started. dup2 clears close-on-exec on the copies, so the
// O_CLOEXEC pipe ends survive in the child only as 0, 1 and 2.
int spawn(const std::vector<std::string>& command, const std::vector<std::string>& environment, int input, int output,
          int error) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, error, STDERR_FILENO);
  std::vector<char*> arguments;
  // posix_spawnp takes non-const pointers. The strings stay owned by `command` and `environment`,
  // which outlive the call.
  for (const std::string& argument : command) arguments.push_back(const_cast<char*>(argument.c_str()));
  arguments.push_back(nullptr);
  std::vector<char*> variables;
  for (const std::string& variable : environment) variables.push_back(const_cast<char*>(variable.c_str()));
  variables.push_back(nullptr);
  // The child starts with SIGPIPE at its default, whatever this process does with it.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  // posix_spawnp searches PATH when the program name has no slash. A nonzero status is the error
  // number, and no child exists then.
  const int status = posix_spawnp(&pid, arguments[0], &actions, &attributes, arguments.data(), variables.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return status == 0 ? pid : -1;
}

} // namespace

std::filesystem::path testData() { return orra::testing::sourceRoot() / "pellix" / "tests" / "data"; }

std::filesystem::path pellixExecutable() {
  // An empty PELLIX_EXECUTABLE counts as unset.
  if (const char* path = std::getenv("PELLIX_EXECUTABLE"); path != nullptr && *path != '\0') return path;
  // For example, a test binary at build/tests/pellix-tests gives build/pellix.
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "pellix";
}

PellixProcess::PellixProcess() : PellixProcess(std::vector<std::string>{pellixExecutable().string()}) {}

PellixProcess::PellixProcess(const std::vector<std::string>& command) {
  // A write to a child that has ended fails with EPIPE (the missing reply is
  // then the failure) instead of ending the test binary.
  ::signal(SIGPIPE, SIG_IGN);
  char folder[] = "/tmp/pellix-test-XXXXXX";
  // When mkdtemp fails, `logFolder_` stays empty: the destructor then removes nothing and
  // `sanitizerReports` finds no files.
  if (::mkdtemp(folder) != nullptr) logFolder_ = folder;
  int in[2], out[2], err[2];
  // When pipe2 fails this returns with no child and all descriptors at -1. `write` and `readLine`
  // then fail at once and return, and `waitForExit` gives -1.
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return;
  // If the spawn fails, `pid_` is -1, yet the pipes are kept. Since the write end of stdout is
  // closed just below, reads see end of file at once.
  pid_ = spawn(command, childEnvironment(logFolder_), in[0], out[1], err[1]);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  // Our copies of the child's ends must be closed (the three lines above). Otherwise reads here
  // would never see end of file when the child ends, and the child would never see end of input
  // after `closeInput`.
  input_ = in[1];
  output_ = out[0];
  error_ = err[0];
}

// A pid still stored means `waitForExit` was not called: the child is killed and reaped so that it
// neither outlives the test nor remains a zombie.
PellixProcess::~PellixProcess() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  for (const int descriptor : {input_, output_, error_}) {
    if (descriptor >= 0) ::close(descriptor);
  }
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  if (!logFolder_.empty()) std::filesystem::remove_all(logFolder_, ignored);
}

// Loops over partial writes. It gives up silently on an error such as EPIPE once the child has
// ended, because the missing reply then reports the failure.
void PellixProcess::write(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t count = ::write(input_, bytes.data() + done, bytes.size() - done);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return;
    done += static_cast<std::size_t>(count);
  }
}

// Can be called more than once; the child reads end of file once this end is closed.
void PellixProcess::closeInput() {
  if (input_ >= 0) ::close(input_);
  input_ = -1;
}

// For example, a read of "a\nb" returns "a" and keeps "b" in `pending_` until its line feed
// arrives. A last line without a line feed is never returned here, only by `remainingOutput`.
std::optional<std::string> PellixProcess::readLine() {
  for (;;) {
    if (const auto lineFeed = pending_.find('\n'); lineFeed != std::string::npos) {
      std::string line = pending_.substr(0, lineFeed);
      pending_.erase(0, lineFeed + 1);
      return line;
    }
    char chunk[4096];
    const ssize_t count = ::read(output_, chunk, sizeof chunk);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return std::nullopt;
    pending_.append(chunk, static_cast<std::size_t>(count));
  }
}

// The deadline is fixed once, so partial data cannot extend the total wait. For example, with 200
// ms given and 150 ms spent reading half a line, poll waits at most the remaining 50 ms.
std::optional<std::string> PellixProcess::readLineWithin(std::chrono::milliseconds within) {
  const auto deadline = std::chrono::steady_clock::now() + within;
  for (;;) {
    if (pending_.find('\n') != std::string::npos) return readLine();
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // duration_cast truncates, so less than one millisecond left counts as none.
    if (left.count() <= 0) return std::nullopt;
    pollfd ready{output_, POLLIN, 0};
    // A timeout or an interrupted poll loops back; the deadline check above then ends the wait.
    // Read errors other than end of file are likewise retried until the deadline.
    if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
    char chunk[4096];
    const ssize_t count = ::read(output_, chunk, sizeof chunk);
    if (count == 0) return std::nullopt;
    if (count > 0) pending_.append(chunk, static_cast<std::size_t>(count));
  }
}

// Retries waitpid on EINTR. It clears `pid_` so that the destructor does not signal a pid that may
// since have been reused. An end by signal, or a failed wait, gives -1.
int PellixProcess::waitForExit() {
  if (pid_ <= 0) return -1;
  int status = 0;
  pid_t done = -1;
  do {
    done = ::waitpid(pid_, &status, 0);
  } while (done < 0 && errno == EINTR);
  pid_ = -1;
  return done > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Blocks until stdout closes. `pending_` is not cleared, so a second call repeats its bytes.
std::string PellixProcess::remainingOutput() { return pending_ + readAvailable(output_); }

// Blocks until the child's stderr closes, so it is meant for after the exit or after an output
// end.
std::string PellixProcess::standardError() { return readAvailable(error_); }

// Concatenates every file in the log folder, each preceded by its file name and a colon. File
// order follows the directory iteration, and the result is empty when there are none.
std::string PellixProcess::sanitizerReports() const {
  std::string reports;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(logFolder_, ignored)) {
    std::ifstream file(entry.path());
    std::stringstream text;
    text << file.rdbuf();
    reports += entry.path().filename().string() + ":\n" + text.str();
  }
  return reports;
}

// The request must be one line: a line feed inside it would reach the child as two requests.
// Blocks until a reply line arrives or the output ends.
nlohmann::json replyTo(PellixProcess& process, const std::string& requestLine) {
  process.write(requestLine + "\n");
  const std::optional<std::string> line = process.readLine();
  if (!line) {
    ADD_FAILURE() << "pellix ended without a reply to " << requestLine.substr(0, 200) << "\n" << process.standardError();
    return nlohmann::json::object();
  }
  // With exceptions off, malformed text gives a discarded value instead of a throw.
  nlohmann::json reply = nlohmann::json::parse(*line, nullptr, false);
  if (reply.is_discarded()) {
    ADD_FAILURE() << "the reply to " << requestLine.substr(0, 200) << " is no JSON: " << line->substr(0, 200);
    return nlohmann::json::object();
  }
  return reply;
}

// A reply value that is JSON null and a missing value give the same result.
nlohmann::json valueAt(const nlohmann::json& reply, const std::string& pointer) {
  try {
    // A malformed pointer, such as "result" without its leading slash, throws here and yields
    // null.
    const nlohmann::json::json_pointer place(pointer);
    return reply.contains(place) ? reply.at(place) : nlohmann::json();
  } catch (const nlohmann::json::exception&) {
    return nlohmann::json(); // a step through a value of another shape
  }
}

// Stdin and stderr both go to /dev/null. The whole output is read before waitpid, so a child
// writing more than a pipe holds cannot stall.
std::optional<std::string> commandOutput(const std::vector<std::string>& command) {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
  const int pid = spawn(command, environment, null, out[1], null);
  ::close(out[1]);
  ::close(null);
  // Read before waiting, so a child that fills the pipe is never left blocked while this waits for
  // it.
  std::string text = pid > 0 ? readAvailable(out[0]) : std::string();
  ::close(out[0]);
  if (pid <= 0) return std::nullopt;
  int status = 0;
  ::waitpid(pid, &status, 0);
  // An end by signal or a nonzero exit status counts as failure, even if some output was read.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return text;
}

// Splits at line feeds; lines that are empty after `pellix::text::trimmed` are dropped and the
// rest kept in order.
std::vector<std::string> nonEmptyLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    std::string trimmedLine = pellix::text::trimmed(line);
    if (!trimmedLine.empty()) lines.push_back(std::move(trimmedLine));
  }
  return lines;
}

} // namespace pellix::testing
