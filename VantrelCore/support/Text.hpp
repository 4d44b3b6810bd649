#pragma once

// The one home of Unicode text handling. Everything that trims, folds case,
// counts characters, matches patterns or collates goes through here; nothing
// else in the engine calls ICU. Texts are UTF-8 std::string throughout.

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::text {

// White_Space property plus line breaks (the "trimmed" rule of the system).
bool isWhiteSpaceOrNewline(char32_t c);

// Text without leading and trailing white space and line breaks.
std::string_view trimmedView(std::string_view s);
std::string trimmed(std::string_view s);

// Trimmed of white space only: line breaks at either end are kept.
std::string_view trimmedWhiteSpaceView(std::string_view s);

// Full Unicode lower-case mapping (root locale).
std::string lowercased(std::string_view s);

// Unicode canonical composition (NFC).
std::string nfc(std::string_view s);

// Trimmed, lower-cased and NFC: the key under which two cells count as the
// same value ("Yes", " yes" and "YES" give one key).
std::string foldedKey(std::string_view s);

// Equality under canonical equivalence ("é" precomposed equals "e" + U+0301).
bool canonicallyEqual(std::string_view a, std::string_view b);

// Number of user-perceived characters (extended grapheme clusters).
std::size_t characterCount(std::string_view s);

// Letters, marks and numbers (Unicode general categories L*, M*, N*).
bool isAlphanumeric(char32_t c);
// Letters (L*) and number characters (N*) alone, of any script.
bool isLetter(char32_t c);
bool isNumber(char32_t c);

// The lower-case words of a column name: a blank inserted at every joint of a
// lower-case ASCII letter or digit and an upper-case ASCII letter
// ("([a-z0-9])([A-Z])"), lower-cased, split at every character that is not a
// letter, mark or number, empty pieces dropped ("totalScore_2" gives "total",
// "score", "2").
std::vector<std::string> nameTokens(std::string_view name);

// Grapheme-cluster properties: a code point that joins the character before it
// (Extend, ZWJ, SpacingMark), and one that joins the character after it (Prepend).
bool extendsPreviousCharacter(char32_t c);
bool joinsNextCharacter(char32_t c);
// Whether the ASCII byte s[at] is a user-perceived character of its own within
// s: the code point after it does not extend it and the one before it does not
// join it ("#" followed by a combining acute is one character, not "#").
bool isSingleCharacterAt(std::string_view s, std::size_t at);

// C0, DEL and C1: the code points of general category Cc.
bool isControl(char32_t c);
// The explicit direction controls (embeddings, overrides and isolates:
// U+202A to U+202E and U+2066 to U+2069), which reorder the text after them.
bool isDirectionControl(char32_t c);
// Format characters that show nothing and belong to no script's spelling:
// the soft hyphen, the direction marks (U+061C, U+200E, U+200F), the
// zero-width space, the word joiner and invisible operators (U+2060 to
// U+2064), the Mongolian vowel separator and the byte-order mark (U+FEFF).
// The zero-width joiner and non-joiner are not among them: words and emoji
// are spelled with them.
bool isInvisible(char32_t c);

// A user's text as it is set into a line beside figures or other text (a
// label, a group or variable name, a title, a quote): every line of it one
// first-strong isolate (U+2068 … U+2069), the embeddings, overrides and
// isolates it opens closed before the isolate ends, and closings it has no
// opening for left out, so nothing after it on its line is reordered while it
// keeps its own direction (a right-to-left label still reads right-to-left).
// A text without a right-to-left character and without a direction control
// cannot reorder anything and comes back as it is. Every place that composes a
// user's text with figures goes through here.
std::string isolated(std::string_view s);

// What `withoutControls` keeps of the controls.
struct KeptControls {
    bool lineBreaksAndTabs = false; // line feed, carriage return, the line and paragraph separators and tab, for a text of several lines
    bool directionControls = false;
};
// The text without its control code points (isControl), line and paragraph
// separators (U+2028, U+2029: line breaks too) and direction controls, but for
// those kept: one line of plain text to show or write out.
// Every other byte stays as it was, invalid UTF-8 included.
std::string withoutControls(std::string_view s, KeptControls kept = {});

bool isValidUTF8(std::string_view s);
// The offset of the byte where the first invalid UTF-8 sequence begins
// (a lone invalid byte, a lead byte whose sequence is broken, cut short or
// overlong); absent when the whole text is valid.
std::optional<std::size_t> firstInvalidUTF8Byte(std::string_view s);

// Decodes the code point at s[i] and advances i past it. Invalid bytes decode
// as U+FFFD one byte at a time, so the loop always makes progress.
char32_t decodeUTF8(std::string_view s, std::size_t& i);
void appendUTF8(std::string& out, char32_t c);
// The text up to its count-th code point (all of it when shorter), for
// messages that quote outside text at a bounded length.
std::string_view firstCodePoints(std::string_view s, std::size_t count);
// The longest beginning of valid UTF-8 text that is at most maxBytes long and
// ends between two user-perceived characters, so no character is cut apart.
std::string_view firstCharactersWithinBytes(std::string_view s, std::size_t maxBytes);

// Names as a sentence lists them: "A", "A and B", "A, B and C", each name
// `isolated`, so one cannot reorder the names and figures after it.
std::string joinedList(std::span<const std::string_view> names);

// "Localized case-insensitive" ordering: ICU root collation at secondary strength.
int compareLocalizedCaseInsensitive(std::string_view a, std::string_view b);

// An ICU regular expression, compiled once and shareable across threads.
class Regex {
public:
    explicit Regex(std::string_view pattern, bool caseInsensitive = false);
    ~Regex();
    Regex(Regex&&) noexcept;
    Regex& operator=(Regex&&) noexcept;

    // True when the pattern matches somewhere in the text.
    bool search(std::string_view s) const;
    // Replaces every match; "$1" in the replacement names a capture group.
    std::string replaceAll(std::string_view s, std::string_view replacement) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace vantrel::text
