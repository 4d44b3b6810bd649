#pragma once

// Lines read from a file descriptor, without their line end (a line feed, or
// a carriage return and line feed). A last line without a line feed counts.

#include <cstddef>
#include <optional>
#include <string>

namespace pellix {

struct InputLine {
  std::string text;
  bool tooLong = false; // the line passed the limit; its text was dropped
};

class LineReader {
public:
  // Longest line kept; the rest of a longer one is read and dropped.
  static constexpr std::size_t kLongestLine = std::size_t{256} << 20;

  explicit LineReader(int descriptor, std::size_t longestLine = kLongestLine)
      : descriptor_(descriptor), longestLine_(longestLine) {}

  // The next line, or none at the end of input.
  std::optional<InputLine> next();

private:
  bool fill();

  int descriptor_;
  std::size_t longestLine_;
  std::string buffer_;
  std::size_t position_ = 0;
  bool ended_ = false;
};

} // namespace pellix
