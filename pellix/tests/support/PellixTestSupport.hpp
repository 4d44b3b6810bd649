#pragma once

// What the pellix tests share: the fixture folder, the pellix program run as
// a child process, and reference tools run for their output.

#include <chrono>
#include <filesystem>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace pellix::testing {

std::filesystem::path testData();

// The pellix program: PELLIX_EXECUTABLE, else "pellix" in the folder above
// the test binary's (both are built into the pellix build folder).
std::filesystem::path pellixExecutable();

// pellix started with pipes on its three standard descriptors. Sanitizer
// reports of the child (whose standard error is /dev/null) go to a log
// folder of the process's own; `sanitizerReports` reads them.
class PellixProcess {
public:
  PellixProcess();
  // Another program in pellix's place (for the tests of this support).
  explicit PellixProcess(const std::vector<std::string>& command);
  ~PellixProcess();
  PellixProcess(const PellixProcess&) = delete;
  PellixProcess& operator=(const PellixProcess&) = delete;

  void write(const std::string& bytes);
  void closeInput();

  // The next line of standard output without its line feed, or none once
  // output ended (the child ended or closed it). It waits as long as the
  // child runs: a slow child is no failure, its end is; the test stage's one
  // limit ends a child that hangs.
  std::optional<std::string> readLine();
  // The same, or none when no whole line came within `within`: only for
  // checking that nothing more is written.
  std::optional<std::string> readLineWithin(std::chrono::milliseconds within);

  // Waits for the exit and gives the exit status, or -1 for an end by a signal.
  int waitForExit();

  // All standard output and standard error not yet read, after the exit.
  std::string remainingOutput();
  std::string standardError();
  std::string sanitizerReports() const;

private:
  int pid_ = -1;
  int input_ = -1, output_ = -1, error_ = -1;
  std::string pending_;
  std::filesystem::path logFolder_;
};

// Writes one request line and reads its reply line. A missing reply (the
// child ended) or a line that is no JSON is a test failure, never an
// exception: the result is then an empty object.
nlohmann::json replyTo(PellixProcess& process, const std::string& requestLine);

// The value at a JSON pointer ("/result/pages"), or null where the reply has
// none (whatever the reply's shape): reading a reply never throws.
nlohmann::json valueAt(const nlohmann::json& reply, const std::string& pointer);

// Standard output of a command (its standard error dropped); none when it
// could not run or failed.
std::optional<std::string> commandOutput(const std::vector<std::string>& command);

// The trimmed, non-empty lines of a text.
std::vector<std::string> nonEmptyLines(const std::string& text);

} // namespace pellix::testing
