#pragma once

// What the pellix tests share: the fixture folder, the pellix program run as
// a child process, and reference tools run for their output.

#include <chrono>
#include <filesystem>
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
  ~PellixProcess();
  PellixProcess(const PellixProcess&) = delete;
  PellixProcess& operator=(const PellixProcess&) = delete;

  void write(const std::string& bytes);
  void closeInput();

  // The next line of standard output without its line feed, or none when
  // nothing came within the time (or output ended).
  std::optional<std::string> readLine(std::chrono::milliseconds within = std::chrono::seconds(60));

  // Waits for the exit (at most `within`) and gives the exit status, or -1.
  int waitForExit(std::chrono::milliseconds within = std::chrono::seconds(60));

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

// Standard output of a command (its standard error dropped); none when it
// could not run or failed.
std::optional<std::string> commandOutput(const std::vector<std::string>& command);

// The trimmed, non-empty lines of a text.
std::vector<std::string> nonEmptyLines(const std::string& text);

} // namespace pellix::testing
