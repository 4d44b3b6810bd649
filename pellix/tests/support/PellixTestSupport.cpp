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

#include "pellix/support/UnicodeText.hpp"
#include "testing/TestData.hpp"

extern char** environ;

namespace pellix::testing {
namespace {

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
  for (int i = 0; i < 3; ++i) {
    if (!seen[i]) environment.push_back(std::string(names[i]) + "log_path=" + logPath);
  }
  return environment;
}

int spawn(const std::vector<std::string>& command, const std::vector<std::string>& environment, int input, int output,
          int error) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, error, STDERR_FILENO);
  std::vector<char*> arguments;
  for (const std::string& argument : command) arguments.push_back(const_cast<char*>(argument.c_str()));
  arguments.push_back(nullptr);
  std::vector<char*> variables;
  for (const std::string& variable : environment) variables.push_back(const_cast<char*>(variable.c_str()));
  variables.push_back(nullptr);
  pid_t pid = -1;
  const int status = posix_spawnp(&pid, arguments[0], &actions, nullptr, arguments.data(), variables.data());
  posix_spawn_file_actions_destroy(&actions);
  return status == 0 ? pid : -1;
}

} // namespace

std::filesystem::path testData() { return orra::testing::sourceRoot() / "pellix" / "tests" / "data"; }

std::filesystem::path pellixExecutable() {
  if (const char* path = std::getenv("PELLIX_EXECUTABLE"); path != nullptr && *path != '\0') return path;
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "pellix";
}

PellixProcess::PellixProcess() {
  char folder[] = "/tmp/pellix-test-XXXXXX";
  if (::mkdtemp(folder) != nullptr) logFolder_ = folder;
  int in[2], out[2], err[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return;
  pid_ = spawn({pellixExecutable().string()}, childEnvironment(logFolder_), in[0], out[1], err[1]);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  input_ = in[1];
  output_ = out[0];
  error_ = err[0];
}

PellixProcess::~PellixProcess() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  for (const int descriptor : {input_, output_, error_}) {
    if (descriptor >= 0) ::close(descriptor);
  }
  std::error_code ignored;
  if (!logFolder_.empty()) std::filesystem::remove_all(logFolder_, ignored);
}

void PellixProcess::write(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t count = ::write(input_, bytes.data() + done, bytes.size() - done);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return;
    done += static_cast<std::size_t>(count);
  }
}

void PellixProcess::closeInput() {
  if (input_ >= 0) ::close(input_);
  input_ = -1;
}

std::optional<std::string> PellixProcess::readLine(std::chrono::milliseconds within) {
  const auto deadline = std::chrono::steady_clock::now() + within;
  for (;;) {
    if (const auto lineFeed = pending_.find('\n'); lineFeed != std::string::npos) {
      std::string line = pending_.substr(0, lineFeed);
      pending_.erase(0, lineFeed + 1);
      return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd ready{output_, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
    char chunk[4096];
    const ssize_t count = ::read(output_, chunk, sizeof chunk);
    if (count == 0) return std::nullopt;
    if (count > 0) pending_.append(chunk, static_cast<std::size_t>(count));
  }
}

int PellixProcess::waitForExit(std::chrono::milliseconds within) {
  const auto deadline = std::chrono::steady_clock::now() + within;
  while (pid_ > 0) {
    int status = 0;
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      pid_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    if (std::chrono::steady_clock::now() >= deadline) return -1;
    ::usleep(10000);
  }
  return -1;
}

std::string PellixProcess::remainingOutput() { return pending_ + readAvailable(output_); }

std::string PellixProcess::standardError() { return readAvailable(error_); }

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

std::optional<std::string> commandOutput(const std::vector<std::string>& command) {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
  const int pid = spawn(command, environment, null, out[1], null);
  ::close(out[1]);
  ::close(null);
  std::string text = pid > 0 ? readAvailable(out[0]) : std::string();
  ::close(out[0]);
  if (pid <= 0) return std::nullopt;
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return text;
}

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
