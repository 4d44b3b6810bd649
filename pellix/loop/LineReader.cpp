/*
 * next searches for a line feed from where the last search stopped and returns the text before it.
 * With none found, it drops the bytes already returned and calls fill for another chunk of up to
 * 64 KiB, until read reports end of input or an error.
 */
#include "pellix/loop/LineReader.hpp"

#include <cerrno>

#include <unistd.h>

namespace pellix {

bool LineReader::fill() {
  if (ended_) return false;
  char chunk[1 << 16];
  ssize_t count = 0;
  do {
    count = ::read(descriptor_, chunk, sizeof chunk);
  } while (count < 0 && errno == EINTR);
  if (count <= 0) {
    ended_ = true;
    return false;
  }
  buffer_.append(chunk, static_cast<std::size_t>(count));
  return true;
}

std::optional<InputLine> LineReader::next() {
  InputLine line;
  std::size_t scanned = position_;
  for (;;) {
    const std::size_t lineFeed = buffer_.find('\n', scanned);
    if (lineFeed != std::string::npos) {
      // The length is measured with any carriage return still in place, so the limit counts it.
      if (lineFeed - position_ > longestLine_) line.tooLong = true;
      if (!line.tooLong) {
        std::size_t end = lineFeed;
        if (end > position_ && buffer_[end - 1] == '\r') --end;
        line.text.assign(buffer_, position_, end - position_);
      }
      position_ = lineFeed + 1;
      return line;
    }
    if (position_ > 0) {
      buffer_.erase(0, position_);
      position_ = 0;
    }
    // Past the limit the pending part is dropped, and the flag keeps reading going until the next
    // line feed.
    if (buffer_.size() > longestLine_) {
      line.tooLong = true;
      buffer_.clear();
    }
    scanned = buffer_.size();
    if (!fill()) break;
  }
  // The input ended inside a line.
  if (buffer_.empty() && !line.tooLong) return std::nullopt;
  if (!line.tooLong) line.text = std::move(buffer_);
  buffer_.clear();
  return line;
}

} // namespace pellix
