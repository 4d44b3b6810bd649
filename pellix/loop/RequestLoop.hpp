#pragma once

// The request loop: one request line in, one reply line out, strictly in
// order, until the input ends.

#include <optional>
#include <string>
#include <string_view>

#include "pellix/loop/Operations.hpp"

namespace pellix {

class RequestLoop {
public:
  explicit RequestLoop(Operations& operations) : operations_(operations) {}

  // The reply line (ending in a line feed) to one request line given without
  // its line end; none for an empty line. Always exactly one line otherwise:
  // a handler that throws is answered with a failure.
  std::optional<std::string> answer(std::string_view line);

  // Serves the requests read from `input`, writing each reply to `output`
  // and flushing it before the next line is read, until `input` ends.
  void run(int input, int output);

private:
  Operations& operations_;
};

} // namespace pellix
