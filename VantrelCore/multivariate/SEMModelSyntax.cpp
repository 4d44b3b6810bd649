#include "VantrelCore/multivariate/SEMModelSyntax.hpp"

#include "VantrelCore/support/NumberParsing.hpp"
#include "VantrelCore/support/Text.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_set>

namespace vantrel::SEMModelSpecParser {
namespace {

constexpr char kBacktick = '`';

// Every structural character of the language is ASCII, so the text is walked
// byte by byte; an ASCII byte counts as its character only when it stands
// alone as a user-perceived character (no combining mark after it).
bool isCharacter(std::string_view s, std::size_t at, char c) {
    return s[at] == c && text::isSingleCharacterAt(s, at);
}

// Lines at every line-break character: U+000A to U+000D, U+0085, U+2028 and
// U+2029 (a CR LF pair leaves an empty line between them).
template <typename Visit> void forEachLine(std::string_view s, Visit visit) {
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < s.size()) {
        const auto byte = static_cast<unsigned char>(s[i]);
        std::size_t width = 0;
        if (byte >= 0x0A && byte <= 0x0D)
            width = 1;
        else if (byte == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x85)
            width = 2;
        else if (byte == 0xE2 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
                 (static_cast<unsigned char>(s[i + 2]) == 0xA8 || static_cast<unsigned char>(s[i + 2]) == 0xA9))
            width = 3;
        if (width == 0) {
            ++i;
            continue;
        }
        visit(s.substr(start, i - start));
        i += width;
        start = i;
    }
    visit(s.substr(start));
}

// The pieces of s between separators met outside backtick quoting; the
// backticks stay in the pieces, and the piece after the last separator is
// always returned (empty when s ends in the separator or is empty).
std::vector<std::string_view> splitOutsideBackticks(std::string_view s, char separator) {
    std::vector<std::string_view> pieces;
    bool quoted = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != kBacktick && s[i] != separator) continue;
        if (!text::isSingleCharacterAt(s, i)) continue;
        if (s[i] == kBacktick)
            quoted = !quoted;
        else if (!quoted) {
            pieces.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    }
    pieces.push_back(s.substr(start));
    return pieces;
}

// Position of the first occurrence of `token` whose first character lies
// outside backtick quoting, or npos.
std::size_t indexOutsideBackticks(std::string_view token, std::string_view s) {
    bool quoted = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (isCharacter(s, i, kBacktick)) {
            quoted = !quoted;
            continue;
        }
        if (quoted || s.compare(i, token.size(), token) != 0) continue;
        bool whole = true;
        for (std::size_t k = 0; k < token.size() && whole; ++k) whole = text::isSingleCharacterAt(s, i + k);
        if (whole) return i;
    }
    return std::string_view::npos;
}

bool isQuotedName(std::string_view s) {
    if (s.size() < 3 || !isCharacter(s, 0, kBacktick) || !isCharacter(s, s.size() - 1, kBacktick)) return false;
    for (std::size_t i = 1; i + 1 < s.size(); ++i)
        if (isCharacter(s, i, kBacktick)) return false;
    return true;
}

// A letter or "_" first, then letters, number characters, "_" and "."; each
// user-perceived character is judged by its first code point, so a letter
// with combining marks is a letter.
bool isPlainName(std::string_view s) {
    if (s.empty()) return false;
    bool first = true;
    bool joinsNext = false;
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t start = i;
        const char32_t c = text::decodeUTF8(s, i);
        const bool continuesCharacter = !first && (joinsNext || text::extendsPreviousCharacter(c));
        joinsNext = text::joinsNextCharacter(c);
        if (continuesCharacter) continue;
        const bool single = c < 0x80 && text::isSingleCharacterAt(s, start);
        const bool valid = text::isLetter(c) || (single && c == '_') ||
                           (!first && (text::isNumber(c) || (single && c == '.')));
        if (!valid) return false;
        first = false;
    }
    return true;
}

bool isValidName(std::string_view s) { return isQuotedName(s) || isPlainName(s); }

// Names compare under canonical equivalence: each is kept in composed form.
std::string storedName(std::string_view validName) {
    std::string_view bare = isQuotedName(validName) ? validName.substr(1, validName.size() - 2) : validName;
    if (bare.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return std::string(bare);
    return text::nfc(bare);
}

// The multiplier in decimal notation only: optional sign, digits with an
// optional fraction (or a fraction alone), optional exponent, nothing else,
// and a finite value. "inf", "nan" and hexadecimal forms are labels here.
std::optional<double> decimalMultiplier(std::string_view s) {
    auto digitsFrom = [&](std::size_t& i) {
        const std::size_t start = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
        return i - start;
    };
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t mantissaDigits = digitsFrom(i);
    if (i < s.size() && s[i] == '.') {
        ++i;
        mantissaDigits += digitsFrom(i);
    }
    if (mantissaDigits == 0) return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        if (digitsFrom(i) == 0) return std::nullopt;
    }
    if (i != s.size()) return std::nullopt;
    std::optional<double> value = parseNumber(s);
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

std::string quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

class Builder {
public:
    void statement(std::string_view raw) {
        const std::size_t comment = indexOutsideBackticks("#", raw);
        const std::string_view statement = text::trimmedView(raw.substr(0, comment));
        if (statement.empty()) return;

        SEMSyntaxOperator op = SEMSyntaxOperator::measurement;
        std::size_t at = std::string_view::npos;
        for (SEMSyntaxOperator candidate : {SEMSyntaxOperator::measurement, SEMSyntaxOperator::covariance,
                                            SEMSyntaxOperator::regression}) {
            at = indexOutsideBackticks(rawValue(candidate), statement);
            if (at != std::string_view::npos) {
                op = candidate;
                break;
            }
        }
        if (at == std::string_view::npos)
            throw SEMSyntaxError("Line has no recognized operator (=~, ~, or ~~): " + quoted(statement));
        const std::string_view lhsText = text::trimmedView(statement.substr(0, at));
        const std::string_view rhsText = text::trimmedView(statement.substr(at + rawValue(op).size()));
        if (lhsText.empty()) throw SEMSyntaxError("Empty left-hand side in: " + quoted(statement));
        if (rhsText.empty()) throw SEMSyntaxError("Empty right-hand side in: " + quoted(statement));
        if (!isValidName(lhsText)) throw SEMSyntaxError("Invalid left-hand side name " + quoted(lhsText) + ".");

        const std::string lhs = storedName(lhsText);
        if (op == SEMSyntaxOperator::measurement && latentSeen_.insert(lhs).second)
            spec_.latentVariables.push_back(lhs);
        noteName(lhs);

        for (std::string_view piece : splitOutsideBackticks(rhsText, '+')) {
            piece = text::trimmedView(piece);
            if (piece.empty()) throw SEMSyntaxError("Empty term in right-hand side of: " + quoted(statement));
            std::optional<double> fixedValue;
            std::string_view name = piece;
            const std::size_t star = indexOutsideBackticks("*", piece);
            if (star != std::string_view::npos) {
                fixedValue = decimalMultiplier(text::trimmedView(piece.substr(0, star)));
                name = text::trimmedView(piece.substr(star + 1));
            }
            if (!isValidName(name)) throw SEMSyntaxError("Invalid right-hand side name " + quoted(name) + ".");
            std::string rhs = storedName(name);
            noteName(rhs);
            spec_.terms.push_back({lhs, op, std::move(rhs), fixedValue});
        }
    }

    SEMParsedSpec finish() {
        if (spec_.terms.empty()) throw SEMSyntaxError("Model is empty: no parsable terms found.");
        return std::move(spec_);
    }

private:
    void noteName(const std::string& name) {
        if (seen_.insert(name).second) spec_.allVariables.push_back(name);
    }

    SEMParsedSpec spec_;
    std::unordered_set<std::string> seen_;
    std::unordered_set<std::string> latentSeen_;
};

// Invalid UTF-8 bytes become U+FFFD, one per byte.
std::string validUTF8(std::string_view s) {
    if (text::isValidUTF8(s)) return std::string(s);
    std::string out;
    out.reserve(s.size() + s.size() / 2);
    for (std::size_t i = 0; i < s.size();) text::appendUTF8(out, text::decodeUTF8(s, i));
    return out;
}

} // namespace

SEMParsedSpec parse(std::string_view input) {
    const std::string text = validUTF8(input);
    Builder builder;
    forEachLine(text, [&](std::string_view line) {
        for (std::string_view statement : splitOutsideBackticks(line, ';')) builder.statement(statement);
    });
    return builder.finish();
}

} // namespace vantrel::SEMModelSpecParser
