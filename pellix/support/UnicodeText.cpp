/*
 * Text arrives as UTF-8 and is converted to ICU's UTF-16 UnicodeString only where ICU is needed.
 * Lower-casing and counting take an ASCII path that skips the conversion. Trimming and splitting
 * decode UTF-8 themselves and work in byte offsets. The grapheme and word break iterators are
 * cached per thread, and each user calls setText before iterating, so one call's position never
 * carries into the next.
 */
#include "pellix/support/UnicodeText.hpp"

#include <memory>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace pellix::text {
namespace {

icu::UnicodeString unicode(std::string_view text) {
  // ICU lengths are 32-bit, hence the cast; fromUTF8 replaces ill-formed bytes with U+FFFD.
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string utf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

bool isASCII(std::string_view text) {
  for (const char c : text) {
    // Every byte of a multi-byte UTF-8 sequence is 0x80 or above.
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// Break iterators are costly to create: one of each kind per thread.
icu::BreakIterator& characterBreaks() {
  // thread_local gives each thread its own iterator, created once, because an iterator holds its
  // text and position.
  thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
    UErrorCode status = U_ZERO_ERROR;
    return std::unique_ptr<icu::BreakIterator>(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  }();
  return *iterator;
}

icu::BreakIterator& wordBreaks() {
  thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
    UErrorCode status = U_ZERO_ERROR;
    return std::unique_ptr<icu::BreakIterator>(icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
  }();
  return *iterator;
}

// The Unicode White_Space property includes line breaks and U+00A0.
bool isWhiteSpace(UChar32 c) { return u_isUWhiteSpace(c); }

// Byte offsets of the characters' boundaries in UTF-8 text.
template <typename Visit>
void forEachCodePoint(std::string_view text, Visit visit) {
  int32_t i = 0;
  const auto length = static_cast<int32_t>(text.size());
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  while (i < length) {
    const int32_t start = i;
    UChar32 c = 0;
    // U8_NEXT moves i past the sequence; an ill-formed one gives a negative c and still advances,
    // so the loop ends and such bytes count as not white space.
    U8_NEXT(bytes, i, length, c);
    visit(c, static_cast<std::size_t>(start), static_cast<std::size_t>(i));
  }
}

} // namespace

std::string trimmed(std::string_view text) {
  // first keeps text.size() until a non-white character is seen: "  ab " gives first 2, last 4 and
  // so "ab".
  std::size_t first = text.size(), last = 0;
  forEachCodePoint(text, [&](UChar32 c, std::size_t start, std::size_t end) {
    if (isWhiteSpace(c)) return;
    if (first == text.size()) first = start;
    last = end;
  });
  if (first == text.size()) return {};
  return std::string(text.substr(first, last - first));
}

std::string lowercased(std::string_view text) {
  if (isASCII(text)) {
    std::string out(text);
    for (char& c : out) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
  }
  icu::UnicodeString value = unicode(text);
  value.toLower(icu::Locale::getRoot());
  return utf8(value);
}

std::size_t characterCount(std::string_view text) {
  // "\r\n" is one user-perceived character, so bytes cannot be counted when CR is present:
  // "a\r\nb" is 3 characters.
  if (isASCII(text) && text.find('\r') == std::string_view::npos) return text.size();
  icu::UnicodeString value = unicode(text);
  icu::BreakIterator& breaks = characterBreaks();
  breaks.setText(value);
  std::size_t count = 0;
  // From the start, each next() returns the end of one more cluster.
  for (int32_t at = breaks.next(); at != icu::BreakIterator::DONE; at = breaks.next()) ++count;
  return count;
}

std::string firstCharacters(std::string_view text, std::size_t count) {
  icu::UnicodeString value = unicode(text);
  icu::BreakIterator& breaks = characterBreaks();
  breaks.setText(value);
  // end stays 0 for a count of 0 or empty text, which gives "". A count beyond the clusters gives
  // the whole text.
  int32_t end = 0;
  for (std::size_t taken = 0; taken < count; ++taken) {
    const int32_t next = breaks.next();
    if (next == icu::BreakIterator::DONE) break;
    end = next;
  }
  // The boundaries are UTF-16 offsets into value, so the cut happens before the conversion back.
  return utf8(value.tempSubString(0, end));
}

std::vector<std::string> whiteSpaceSeparated(std::string_view text) {
  std::vector<std::string> pieces;
  std::size_t pieceStart = 0;
  bool inPiece = false;
  forEachCodePoint(text, [&](UChar32 c, std::size_t start, std::size_t) {
    if (isWhiteSpace(c)) {
      // Pieces are byte slices of the original; a run of white space closes a piece only once, so
      // no empty piece appears.
      if (inPiece) pieces.emplace_back(text.substr(pieceStart, start - pieceStart));
      inPiece = false;
    } else if (!inPiece) {
      inPiece = true;
      pieceStart = start;
    }
  });
  // A piece that runs to the end has no white space after it to close it.
  if (inPiece) pieces.emplace_back(text.substr(pieceStart));
  return pieces;
}

void forEachWord(std::string_view text, const std::function<void(std::string_view)>& visit) {
  const icu::UnicodeString value = unicode(text);
  icu::BreakIterator& breaks = wordBreaks();
  breaks.setText(value);
  int32_t start = breaks.first();
  std::string token;
  for (int32_t end = breaks.next(); end != icu::BreakIterator::DONE; start = end, end = breaks.next()) {
    // Statuses below UBRK_WORD_NONE_LIMIT mark spaces and punctuation, so "Hi, you" visits "Hi"
    // and "you".
    if (breaks.getRuleStatus() < UBRK_WORD_NONE_LIMIT) continue;
    token.clear();
    // token is reused across words, so the view passed to visit is valid only during that call.
    value.tempSubString(start, end - start).toUTF8String(token);
    visit(token);
  }
}

} // namespace pellix::text
