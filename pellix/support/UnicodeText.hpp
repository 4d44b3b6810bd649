#pragma once

// Unicode text operations over ICU: White_Space trimming and splitting,
// root-locale lower-casing, user-perceived characters and word tokens. The
// only place in pellix that calls ICU.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pellix::text {

// The code point that starts at text[i] in valid UTF-8; moves i past it.
inline char32_t nextCodePoint(std::string_view text, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  if (i + length > text.size()) length = 1;
  char32_t c = length == 1 ? lead : length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F) : (lead & 0x07);
  for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (byte(i + k) & 0x3F);
  i += length;
  return c;
}

// Without leading and trailing white space and line breaks.
std::string trimmed(std::string_view text);

// Lower-cased with the root locale's rules.
std::string lowercased(std::string_view text);

// The number of user-perceived characters (grapheme clusters).
std::size_t characterCount(std::string_view text);

// The first `count` user-perceived characters.
std::string firstCharacters(std::string_view text, std::size_t count);

// The pieces between white-space characters (line breaks included), empty
// pieces dropped.
std::vector<std::string> whiteSpaceSeparated(std::string_view text);

// Calls `visit` with every word token in order, punctuation and white space
// skipped (the word-break rule status "none").
void forEachWord(std::string_view text, const std::function<void(std::string_view)>& visit);

} // namespace pellix::text
