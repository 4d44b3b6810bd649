#include "VantrelCore/support/Text.hpp"

#include "VantrelCore/support/ThreadPool.hpp"

#include <unicode/brkiter.h>
#include <unicode/coll.h>
#include <unicode/normalizer2.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <unicode/utext.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace vantrel::text {
namespace {

bool isASCII(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

// ICU counts in 32-bit lengths; a longer text would be cut or misread.
icu::StringPiece piece(std::string_view s) {
    if (s.size() > static_cast<std::size_t>(INT32_MAX)) throw std::length_error("text longer than 2 GiB");
    return icu::StringPiece(s.data(), static_cast<int32_t>(s.size()));
}

icu::UnicodeString toUnicode(std::string_view s) { return icu::UnicodeString::fromUTF8(piece(s)); }

// ICU builds its shared data (root locale, normalisation and break rules,
// property tables, collation) lazily on first use. Building all of it once
// under a C++ static makes every later use, on any thread, see it complete —
// also to ThreadSanitizer, which cannot see ICU's own one-time initialisation.
struct ICUShared {
    const icu::Locale* root = nullptr;
    const icu::Normalizer2* nfc = nullptr;
};

const ICUShared& icuShared() {
    static const ICUShared shared = [] {
        ICUShared s;
        UErrorCode status = U_ZERO_ERROR;
        s.root = &icu::Locale::getRoot();
        const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
        s.nfc = U_SUCCESS(status) ? nfc : nullptr;
        status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> characters(icu::BreakIterator::createCharacterInstance(*s.root, status));
        status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(*s.root, status));
        icu::UnicodeString sample = icu::UnicodeString::fromUTF8("\u00C9\u0301");
        sample.toLower(*s.root);
        (void)u_hasBinaryProperty(0x00A0, UCHAR_WHITE_SPACE);
        (void)u_getIntPropertyValue(0x0301, UCHAR_GRAPHEME_CLUSTER_BREAK);
        (void)u_charType(0x00E9);
        return s;
    }();
    return shared;
}

std::string toUTF8(const icu::UnicodeString& u) {
    std::string out;
    u.toUTF8String(out);
    return out;
}

// Decodes the code point that ends at s[end - 1]; returns its first byte index.
std::size_t previousCodePointStart(std::string_view s, std::size_t end) {
    std::size_t i = end - 1;
    int back = 0;
    while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80 && back < 3) {
        --i;
        ++back;
    }
    return i;
}

} // namespace

bool isWhiteSpaceOrNewline(char32_t c) {
    if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D);
    icuShared();
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE) || c == 0x85 || c == 0x2028 ||
           c == 0x2029;
}

namespace {

bool isLineBreak(char32_t c) { return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029; }

// The text without the leading and trailing code points for which `trims` holds.
template <typename Trims> std::string_view trimmedBy(std::string_view s, Trims trims) {
    std::size_t begin = 0;
    while (begin < s.size()) {
        std::size_t next = begin;
        char32_t c = decodeUTF8(s, next);
        if (!trims(c)) break;
        begin = next;
    }
    std::size_t end = s.size();
    while (end > begin) {
        std::size_t start = previousCodePointStart(s, end);
        std::size_t probe = start;
        char32_t c = decodeUTF8(s, probe);
        if (probe != end || !trims(c)) break;
        end = start;
    }
    return s.substr(begin, end - begin);
}

} // namespace

std::string_view trimmedView(std::string_view s) {
    // Most cells begin and end with a printable ASCII character: nothing to trim.
    auto printableASCII = [](char c) { return static_cast<unsigned char>(c) > 0x20 && static_cast<unsigned char>(c) < 0x80; };
    if (s.empty() || (printableASCII(s.front()) && printableASCII(s.back()))) return s;
    return trimmedBy(s, isWhiteSpaceOrNewline);
}

std::string_view trimmedWhiteSpaceView(std::string_view s) {
    return trimmedBy(s, [](char32_t c) { return isWhiteSpaceOrNewline(c) && !isLineBreak(c); });
}

std::string trimmed(std::string_view s) { return std::string(trimmedView(s)); }

std::string lowercased(std::string_view s) {
    if (isASCII(s)) {
        std::string out(s);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
        return out;
    }
    icu::UnicodeString u = toUnicode(s);
    u.toLower(*icuShared().root);
    return toUTF8(u);
}

std::string nfc(std::string_view s) {
    if (isASCII(s)) return std::string(s);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icuShared().nfc;
    if (!normalizer) return std::string(s);
    icu::UnicodeString u = toUnicode(s);
    if (normalizer->isNormalized(u, status) && U_SUCCESS(status)) return std::string(s);
    status = U_ZERO_ERROR;
    icu::UnicodeString composed = normalizer->normalize(u, status);
    return U_SUCCESS(status) ? toUTF8(composed) : std::string(s);
}

std::string foldedKey(std::string_view s) { return nfc(lowercased(trimmedView(s))); }

bool canonicallyEqual(std::string_view a, std::string_view b) {
    if (a == b) return true;
    if (isASCII(a) && isASCII(b)) return false;
    return nfc(a) == nfc(b);
}

std::size_t characterCount(std::string_view s) {
    // ASCII without CR needs no segmentation: every byte is one character.
    if (isASCII(s) && s.find('\r') == std::string_view::npos) return s.size();
    UErrorCode status = U_ZERO_ERROR;
    thread_local std::unique_ptr<icu::BreakIterator> iterator(
        icu::BreakIterator::createCharacterInstance(*icuShared().root, status));
    if (!iterator) return s.size();
    icu::UnicodeString u = toUnicode(s);
    iterator->setText(u);
    std::size_t count = 0;
    iterator->first();
    while (iterator->next() != icu::BreakIterator::DONE) ++count;
    return count;
}

bool isAlphanumeric(char32_t c) {
    if (c < 0x80) return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    icuShared();
    int32_t mask = U_GET_GC_MASK(static_cast<UChar32>(c));
    return (mask & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

namespace {
bool inGeneralCategories(char32_t c, int32_t mask) {
    icuShared();
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & mask) != 0;
}
} // namespace

bool isLetter(char32_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return inGeneralCategories(c, U_GC_L_MASK);
}

bool isNumber(char32_t c) {
    if (c < 0x80) return c >= '0' && c <= '9';
    return inGeneralCategories(c, U_GC_N_MASK);
}

std::vector<std::string> nameTokens(std::string_view name) {
    static const Regex camelJoint("([a-z0-9])([A-Z])");
    const std::string lower = lowercased(camelJoint.replaceAll(name, "$1 $2"));
    std::vector<std::string> tokens;
    std::string piece;
    for (std::size_t i = 0; i < lower.size();) {
        const std::size_t start = i;
        const char32_t c = decodeUTF8(lower, i);
        if (isAlphanumeric(c)) {
            piece.append(lower, start, i - start);
        } else if (!piece.empty()) {
            tokens.push_back(std::move(piece));
            piece.clear();
        }
    }
    if (!piece.empty()) tokens.push_back(std::move(piece));
    return tokens;
}

bool extendsPreviousCharacter(char32_t c) {
    if (c < 0x80) return false;
    icuShared();
    auto value = u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_GRAPHEME_CLUSTER_BREAK);
    return value == U_GCB_EXTEND || value == U_GCB_ZWJ || value == U_GCB_SPACING_MARK;
}

bool joinsNextCharacter(char32_t c) {
    if (c < 0x80) return false;
    icuShared();
    return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_GRAPHEME_CLUSTER_BREAK) == U_GCB_PREPEND;
}

bool isSingleCharacterAt(std::string_view s, std::size_t at) {
    if (at + 1 < s.size() && static_cast<unsigned char>(s[at + 1]) >= 0x80) {
        std::size_t next = at + 1;
        if (extendsPreviousCharacter(decodeUTF8(s, next))) return false;
    }
    if (at > 0 && static_cast<unsigned char>(s[at - 1]) >= 0x80) {
        std::size_t start = previousCodePointStart(s, at);
        if (joinsNextCharacter(decodeUTF8(s, start))) return false;
    }
    return true;
}

bool isControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

bool isDirectionControl(char32_t c) { return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069); }

bool isInvisible(char32_t c) {
    return c == 0xAD || c == 0x61C || c == 0x180E || c == 0x200B || c == 0x200E || c == 0x200F ||
           (c >= 0x2060 && c <= 0x2064) || c == 0xFEFF;
}

namespace {

// Bidi class B: the code points that end a paragraph, and with it every
// embedding and isolate, in a text file and on the screen alike.
bool isParagraphSeparator(char32_t c) {
    return c == U'\n' || c == U'\r' || (c >= 0x1C && c <= 0x1E) || c == 0x85 || c == 0x2029;
}

bool mayReorder(std::string_view s) {
    if (std::all_of(s.begin(), s.end(), [](char b) { return static_cast<unsigned char>(b) < 0x80; })) return false;
    icuShared();
    for (std::size_t at = 0; at < s.size();) {
        const char32_t c = decodeUTF8(s, at);
        if (isDirectionControl(c)) return true;
        const UCharDirection d = u_charDirection(static_cast<UChar32>(c));
        if (d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC) return true;
    }
    return false;
}

} // namespace

std::string isolated(std::string_view s) {
    if (!mayReorder(s)) return std::string(s);
    constexpr char32_t firstStrongIsolate = 0x2068, popIsolate = 0x2069, popFormatting = 0x202C;
    std::string out;
    out.reserve(s.size() + 16);
    // What the current line has opened and not yet closed: true for an isolate
    // (U+2066 to U+2068), false for an embedding or override (U+202A to U+202E).
    std::vector<bool> open;
    const auto closeLine = [&] {
        for (auto it = open.rbegin(); it != open.rend(); ++it) appendUTF8(out, *it ? popIsolate : popFormatting);
        open.clear();
        appendUTF8(out, popIsolate);
    };
    appendUTF8(out, firstStrongIsolate);
    bool inLine = true;
    for (std::size_t at = 0; at < s.size();) {
        const std::size_t start = at;
        const char32_t c = decodeUTF8(s, at);
        if (isParagraphSeparator(c)) {
            if (inLine) closeLine();
            inLine = false;
            out.append(s, start, at - start);
            continue;
        }
        if (!inLine) {
            appendUTF8(out, firstStrongIsolate);
            inLine = true;
        }
        if (c == popFormatting) {
            // A PDF closes the innermost embedding unless an isolate is innermost.
            if (open.empty() || open.back()) continue;
            open.pop_back();
        } else if (c == popIsolate) {
            // A PDI closes the innermost isolate and everything opened in it;
            // one without an isolate of the text's own would close ours.
            const auto isolate = std::find(open.rbegin(), open.rend(), true);
            if (isolate == open.rend()) continue;
            open.erase(std::prev(isolate.base()), open.end());
        } else if (c >= 0x2066 && c <= 0x2068) {
            open.push_back(true);
        } else if (c >= 0x202A && c <= 0x202E) {
            open.push_back(false);
        }
        out.append(s, start, at - start);
    }
    if (inLine) closeLine();
    return out;
}

namespace {

// The end of the terminal escape sequence that starts with the ESC before
// `at`: a control sequence ("[", parameters, intermediates, a final byte) or
// a control string ("]", "P", "X", "^" or "_", up to BEL or the string
// terminator). Anything else after an ESC (a lone ESC, a sequence cut short,
// a letter of the text after a stray ESC) is left alone: `at`.
std::size_t escapeSequenceEnd(std::string_view s, std::size_t at) {
    auto byte = [&](std::size_t i) { return i < s.size() ? static_cast<unsigned char>(s[i]) : 0u; };
    std::size_t i = at + 1;
    if (byte(at) == '[') {
        while (byte(i) >= 0x30 && byte(i) <= 0x3F) ++i;
        while (byte(i) >= 0x20 && byte(i) <= 0x2F) ++i;
        return byte(i) >= 0x40 && byte(i) <= 0x7E ? i + 1 : at;
    }
    if (byte(at) == ']' || byte(at) == 'P' || byte(at) == 'X' || byte(at) == '^' || byte(at) == '_') {
        for (; i < s.size(); ++i) {
            if (s[i] == '\x07') return i + 1;
            if (s[i] == '\x1B' && byte(i + 1) == '\\') return i + 2;
            if (byte(i) == 0xC2 && byte(i + 1) == 0x9C) return i + 2;
        }
    }
    return at;
}

} // namespace

std::string withoutControls(std::string_view s, KeptControls kept) {
    // Controls are C0 and DEL, C1 (lead byte C2) and the direction controls
    // (lead byte E2): a text without those bytes is copied as it is. A
    // colour or title escape sequence goes whole, its parameters with it ("[31m").
    const auto mayHoldOne = [](char byte) {
        const auto b = static_cast<unsigned char>(byte);
        return b < 0x20 || b == 0x7F || b == 0xC2 || b == 0xE2;
    };
    if (std::none_of(s.begin(), s.end(), mayHoldOne)) return std::string(s);
    std::string out;
    out.reserve(s.size());
    for (std::size_t at = 0; at < s.size();) {
        const std::size_t start = at;
        const char32_t c = decodeUTF8(s, at);
        if (c == 0x1B) {
            at = escapeSequenceEnd(s, at);
            continue;
        }
        const bool leftOut =
            isControl(c) ? !(kept.lineBreaksAndTabs && (c == U'\n' || c == U'\r' || c == U'\t'))
            : c == 0x2028 || c == 0x2029 ? !kept.lineBreaksAndTabs
                                         : isDirectionControl(c) && !kept.directionControls;
        if (!leftOut) out.append(s, start, at - start);
    }
    return out;
}

namespace {

// The offset of the first invalid sequence, or the text's size when it is valid.
std::size_t validUTF8Prefix(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    std::size_t n = s.size(), i = 0;
    while (i < n) {
        // Skip ASCII eight bytes at a time.
        while (i + 8 <= n) {
            std::uint64_t word;
            __builtin_memcpy(&word, p + i, 8);
            if (word & 0x8080808080808080ULL) break;
            i += 8;
        }
        if (i >= n) break;
        unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len;
        char32_t cp;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else {
            return i;
        }
        if (i + len > n) return i;
        for (std::size_t k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return i;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return i;
        i += len;
    }
    return n;
}

bool isValidUTF8Run(std::string_view s) { return validUTF8Prefix(s) == s.size(); }

} // namespace

bool isValidUTF8(std::string_view s) {
    // A large text is checked in pieces on the pool, each cut moved past
    // continuation bytes so that every piece begins a character: the text is
    // valid exactly when every piece is (a character cut by the end of a
    // piece is refused there, as it would be in the whole).
    constexpr std::size_t kPieceBytes = 8 << 20;
    if (s.size() < 2 * kPieceBytes || ThreadPool::threadCount() < 2) return isValidUTF8Run(s);
    std::vector<std::size_t> cuts{0};
    for (std::size_t at = kPieceBytes; at < s.size(); at += kPieceBytes) {
        while (at < s.size() && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80) ++at;
        if (at < s.size() && at > cuts.back()) cuts.push_back(at);
    }
    cuts.push_back(s.size());
    std::vector<char> valid(cuts.size() - 1, 0);
    ThreadPool::parallelFor(valid.size(), [&](std::size_t k) {
        valid[k] = isValidUTF8Run(s.substr(cuts[k], cuts[k + 1] - cuts[k])) ? 1 : 0;
    });
    return std::all_of(valid.begin(), valid.end(), [](char v) { return v != 0; });
}

std::optional<std::size_t> firstInvalidUTF8Byte(std::string_view s) {
    const std::size_t valid = validUTF8Prefix(s);
    if (valid == s.size()) return std::nullopt;
    return valid;
}

char32_t decodeUTF8(std::string_view s, std::size_t& i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(i);
    if (c < 0x80) {
        ++i;
        return c;
    }
    // The same rules as isValidUTF8: no overlong forms, surrogates or values past U+10FFFF.
    std::size_t len = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (len == 0 || i + len > s.size()) {
        ++i;
        return 0xFFFD;
    }
    char32_t cp = c & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += len;
    return cp;
}

std::string_view firstCodePoints(std::string_view s, std::size_t count) {
    std::size_t end = 0;
    for (std::size_t taken = 0; taken < count && end < s.size(); ++taken) decodeUTF8(s, end);
    return s.substr(0, end);
}

std::string_view firstCharactersWithinBytes(std::string_view s, std::size_t maxBytes) {
    if (s.size() <= maxBytes) return s;
    // In ASCII only a CR before an LF joins its neighbour.
    if (isASCII(s.substr(0, maxBytes + 1)))
        return s.substr(0, maxBytes > 0 && s[maxBytes - 1] == '\r' && s[maxBytes] == '\n' ? maxBytes - 1 : maxBytes);
    UErrorCode status = U_ZERO_ERROR;
    thread_local std::unique_ptr<icu::BreakIterator> iterator(
        icu::BreakIterator::createCharacterInstance(*icuShared().root, status));
    UText* text = utext_openUTF8(nullptr, s.data(), static_cast<int64_t>(s.size()), &status);
    std::size_t end = 0;
    if (iterator && U_SUCCESS(status)) {
        // On UTF-8 text the iterator's offsets are byte offsets.
        iterator->setText(text, status);
        // From the start of the code point the limit falls in (the iterator
        // snaps an offset inside one back before looking).
        std::size_t start = maxBytes;
        while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
        const auto at = static_cast<int32_t>(start);
        const int32_t boundary = iterator->isBoundary(at) ? at : iterator->preceding(at);
        if (U_SUCCESS(status) && boundary != icu::BreakIterator::DONE) end = static_cast<std::size_t>(boundary);
    } else {
        for (std::size_t next = 0; next < s.size() && (decodeUTF8(s, next), next <= maxBytes);) end = next;
    }
    utext_close(text);
    return s.substr(0, end);
}

void appendUTF8(std::string& out, char32_t c) {
    // Surrogates and values past U+10FFFF have no UTF-8 form.
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string joinedList(std::span<const std::string_view> names) {
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) list += i + 1 == names.size() ? " and " : ", ";
        list += isolated(names[i]);
    }
    return list;
}

int compareLocalizedCaseInsensitive(std::string_view a, std::string_view b) {
    thread_local std::unique_ptr<icu::Collator> collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(*icuShared().root, status));
        if (c) c->setStrength(icu::Collator::SECONDARY);
        return c;
    }();
    if (!collator) return a < b ? -1 : (a == b ? 0 : 1);
    UErrorCode status = U_ZERO_ERROR;
    UCollationResult r = collator->compareUTF8(piece(a), piece(b), status);
    return r == UCOL_LESS ? -1 : (r == UCOL_EQUAL ? 0 : 1);
}

struct Regex::Impl {
    std::unique_ptr<icu::RegexPattern> pattern;
};

Regex::Regex(std::string_view pattern, bool caseInsensitive) : impl_(std::make_unique<Impl>()) {
    icuShared();
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    impl_->pattern.reset(icu::RegexPattern::compile(toUnicode(pattern), caseInsensitive ? UREGEX_CASE_INSENSITIVE : 0,
                                                    parseError, status));
    if (U_FAILURE(status)) throw std::invalid_argument("invalid regular expression: " + std::string(pattern));
}

Regex::~Regex() = default;
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;

bool Regex::search(std::string_view s) const {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString u = toUnicode(s);
    std::unique_ptr<icu::RegexMatcher> matcher(impl_->pattern->matcher(u, status));
    if (U_FAILURE(status)) return false;
    return matcher->find(status) && U_SUCCESS(status);
}

std::string Regex::replaceAll(std::string_view s, std::string_view replacement) const {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString u = toUnicode(s);
    std::unique_ptr<icu::RegexMatcher> matcher(impl_->pattern->matcher(u, status));
    if (U_FAILURE(status)) return std::string(s);
    icu::UnicodeString result = matcher->replaceAll(toUnicode(replacement), status);
    return U_SUCCESS(status) ? toUTF8(result) : std::string(s);
}

} // namespace vantrel::text
