#include "pellix/loop/RequestLoop.hpp"

#include <cerrno>
#include <exception>

#include <unistd.h>

#include "pellix/loop/LineReader.hpp"

namespace pellix {
namespace {

std::string parseErrorLine() {
  return encodeResponseLine(SidecarResponse::failure(-1, std::string(kParseErrorMessage)));
}

// Writes the whole text; a closed output is left alone (the loop still ends
// only when its input does).
void writeAll(int output, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(output, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

} // namespace

std::optional<std::string> RequestLoop::answer(std::string_view line) {
  if (line.empty()) return std::nullopt;
  try {
    const std::optional<SidecarRequest> request = decodeRequest(line);
    if (!request) return parseErrorLine();
    try {
      return encodeResponseLine(operations_.answer(*request));
    } catch (const std::exception& error) {
      return encodeResponseLine(SidecarResponse::failure(request->id, request->op + " failed: " + error.what()));
    }
  } catch (...) {
    // Not even the failure could be built (memory ran out): the fixed line.
    return std::string(R"({"error":"request failed","id":-1,"ok":false})") + '\n';
  }
}

void RequestLoop::run(int input, int output) {
  LineReader reader(input);
  while (const std::optional<InputLine> line = reader.next()) {
    const std::optional<std::string> reply = line->tooLong ? parseErrorLine() : answer(line->text);
    if (reply) writeAll(output, *reply);
  }
}

} // namespace pellix
