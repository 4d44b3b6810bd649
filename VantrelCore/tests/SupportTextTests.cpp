#include "VantrelCore/support/Text.hpp"
#include "testing/BidiVisual.hpp"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace vantrel::text {
namespace support_text_tests {

namespace {

struct TrimCase {
    std::string input;
    std::string expected;
};

// Some stored formats trim white space but keep line breaks.
TEST(SupportText, TrimmedWhiteSpaceKeepsLineBreaks) {
    EXPECT_EQ(text::trimmedWhiteSpaceView(" \t\u00A0abc \u3000"), "abc");
    EXPECT_EQ(text::trimmedWhiteSpaceView("\n abc \r\n"), "\n abc \r\n");
    EXPECT_EQ(text::trimmedWhiteSpaceView(" \nabc\n "), "\nabc\n");
    EXPECT_EQ(text::trimmedWhiteSpaceView("   "), "");
}

TEST(SupportText, TrimRemovesUnicodeWhiteSpaceAndLineBreaksAtBothEnds) {
    const std::vector<TrimCase> cases = {
        {"  plain  ", "plain"},
        {"\t\r\nline\r\n", "line"},
        {"\u00A0no-break\u00A0", "no-break"},        // NO-BREAK SPACE
        {"\u3000ideographic\u3000", "ideographic"},  // IDEOGRAPHIC SPACE
        {"\u0085next line\u0085", "next line"},      // NEXT LINE
        {"\u2028separated\u2029", "separated"},      // LINE / PARAGRAPH SEPARATOR
        {"\u2003\u202F\u205Fmixed\v\f", "mixed"},    // EM SPACE, NARROW NBSP, MEDIUM MATH SPACE
        {"inner  space\u00A0kept", "inner  space\u00A0kept"},
        {" \t\u00A0\u3000\r\n", ""},
        {"", ""},
        // Not white space: zero-width space and the BOM stay.
        {"\u200Bzw\u200B", "\u200Bzw\u200B"},
        {"\uFEFFbom", "\uFEFFbom"},
        // A non-ASCII letter at the edge is not cut in half.
        {" é ", "é"},
        {"\u00A0日本\u00A0", "日本"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(trimmed(c.input), c.expected) << "input: " << c.input;
        EXPECT_EQ(trimmedView(c.input), c.expected) << "input: " << c.input;
    }
}

TEST(SupportText, TrimLeavesInvalidUTF8AndOverlongSpacesAlone) {
    // An overlong encoding of a space (C0 A0) is not a space.
    EXPECT_EQ(trimmed("\xC0\xA0x\xC0\xA0"), "\xC0\xA0x\xC0\xA0");
    // Stray continuation bytes next to real white space.
    EXPECT_EQ(trimmed(" \x80x\x80 "), "\x80x\x80");
    EXPECT_EQ(trimmed("\u3000\x80"), "\x80");
    // A truncated sequence at the end.
    EXPECT_EQ(trimmed("x \xE3\x80"), "x \xE3\x80");
}

TEST(SupportText, LowercasingIsFullUnicode) {
    EXPECT_EQ(lowercased("ÉCOLE"), "école");
    EXPECT_EQ(lowercased("ÄÖÜ Straße"), "äöü straße");
    EXPECT_EQ(lowercased("\u039F\u0394\u039F\u03A3"), "\u03BF\u03B4\u03BF\u03C2"); // final sigma at a word end
    EXPECT_EQ(lowercased("MiXeD 123"), "mixed 123");
    EXPECT_EQ(lowercased(""), "");
}

TEST(SupportText, FoldedKeyJoinsCaseWhiteSpaceAndCanonicalForms) {
    const std::string composed = "Caf\u00E9";      // é as one code point
    const std::string decomposed = "CAFE\u0301";   // E + combining acute
    EXPECT_EQ(foldedKey(" " + composed + " "), foldedKey(decomposed));
    EXPECT_EQ(foldedKey(decomposed), "caf\u00E9");
    EXPECT_EQ(foldedKey("Yes"), foldedKey(" yes\u00A0"));
    EXPECT_EQ(foldedKey("YES"), "yes");
    EXPECT_NE(foldedKey("cafe"), foldedKey(composed));

    EXPECT_TRUE(canonicallyEqual(composed, "Cafe\u0301"));
    EXPECT_FALSE(canonicallyEqual("cafe", composed));
    EXPECT_EQ(nfc("e\u0301"), "\u00E9");
}

TEST(SupportText, CharacterCountCountsUserPerceivedCharacters) {
    struct Case {
        std::string text;
        std::size_t expected;
    };
    const std::vector<Case> cases = {
        {"", 0},
        {"abc", 3},
        {"e\u0301", 1},                                       // combining acute
        {"e\u0301\u0323", 1},                                 // two combining marks
        {"\u00E9t\u00E9", 3},
        {"\U0001F469\u200D\U0001F469\u200D\U0001F467", 1},    // family: ZWJ sequence
        {"\U0001F44D\U0001F3FD", 1},                          // thumbs up + skin tone
        {"\U0001F1E9\U0001F1EA", 1},                          // flag DE
        {"\r\n", 1},                                          // CR LF is one
        {"a\r\nb", 3},
        {"\n\r", 2},
        {"\r", 1},
        {"\u65E5\u672C\u8A9E", 3},
        {"\xFF", 1},                                          // invalid byte: one replacement
    };
    for (const auto& c : cases) EXPECT_EQ(characterCount(c.text), c.expected) << "text: " << c.text;
}

TEST(SupportText, AlphanumericIsLettersMarksAndNumbers) {
    for (char32_t c : {U'a', U'Z', U'7', U'\u00E9', U'\u0301', U'\u0663', U'\u00BD', U'\u4E2D', U'\u0416'})
        EXPECT_TRUE(isAlphanumeric(c)) << static_cast<std::uint32_t>(c);
    for (char32_t c : {U'_', U' ', U'-', U'.', U'\u00A0', U'\u2014', U'\U0001F600', U'$'})
        EXPECT_FALSE(isAlphanumeric(c)) << static_cast<std::uint32_t>(c);
}

TEST(SupportText, LettersAndNumbersAreSeparateCategories) {
    for (char32_t c : {U'a', U'Z', U'\u00E9', U'\u4E2D', U'\u0416', U'\u03B1'}) {
        EXPECT_TRUE(isLetter(c)) << static_cast<std::uint32_t>(c);
        EXPECT_FALSE(isNumber(c)) << static_cast<std::uint32_t>(c);
    }
    for (char32_t c : {U'7', U'\u0663', U'\u00BD', U'\u2167'}) { // Arabic-Indic three, one half, Roman eight
        EXPECT_TRUE(isNumber(c)) << static_cast<std::uint32_t>(c);
        EXPECT_FALSE(isLetter(c)) << static_cast<std::uint32_t>(c);
    }
    for (char32_t c : {U'_', U'.', U' ', U'\u0301', U'\U0001F600', U'\uFFFD'}) {
        EXPECT_FALSE(isLetter(c)) << static_cast<std::uint32_t>(c);
        EXPECT_FALSE(isNumber(c)) << static_cast<std::uint32_t>(c);
    }
}

TEST(SupportText, AnASCIIByteIsACharacterUnlessANeighbourJoinsIt) {
    EXPECT_TRUE(isSingleCharacterAt("a#b", 1));
    EXPECT_TRUE(isSingleCharacterAt("#", 0));
    EXPECT_TRUE(isSingleCharacterAt("\u00E9#\u00E9", 2));            // neighbours that stand alone
    EXPECT_FALSE(isSingleCharacterAt("#\u0301", 0));                  // combining acute after it
    EXPECT_FALSE(isSingleCharacterAt("x;\u200D", 1));                 // zero-width joiner after it
    EXPECT_FALSE(isSingleCharacterAt("\u0600#", 2));                  // prepended Arabic number sign
    EXPECT_TRUE(isSingleCharacterAt("\u0301#", 2));                   // a mark before it joins what precedes
}

TEST(SupportText, UTF8ValidationRefusesOverlongSurrogatesAndTruncation) {
    EXPECT_TRUE(isValidUTF8(""));
    EXPECT_TRUE(isValidUTF8("plain ASCII text that is longer than eight bytes"));
    EXPECT_TRUE(isValidUTF8("Montr\u00E9al \u20AC \U0001F600"));
    for (const std::string bad : {"\xC0\xA0", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82", "abcdefgh\x80",
                                  "\xF8\x88\x80\x80\x80", "\xFF"})
        EXPECT_FALSE(isValidUTF8(bad)) << bad;
}

// Large texts are checked in pieces: a character across a cut is whole, and
// a fault next to a cut or in the last piece is still found.
TEST(SupportText, UTF8ValidationOfLargeTextsDoesNotDependOnWhereItIsCut) {
    constexpr std::size_t kCut = 8 << 20;
    const std::string euro = "\u20AC";
    const auto text = [&](std::size_t at, const std::string& piece) {
        std::string t(20 << 20, 'a');
        t.replace(at, piece.size(), piece);
        return t;
    };
    EXPECT_TRUE(isValidUTF8(text(kCut - 1, euro)));                       // begins before the cut
    EXPECT_TRUE(isValidUTF8(text(kCut - 2, euro)));
    EXPECT_TRUE(isValidUTF8(text(kCut, "\U0001F600")));                   // begins at it
    EXPECT_FALSE(isValidUTF8(text(kCut - 2, euro.substr(0, 2))));        // cut short just before it
    EXPECT_FALSE(isValidUTF8(text(kCut, "\x80\x80\x80\x80\x80")));        // stray continuation bytes at it
    EXPECT_FALSE(isValidUTF8(text((20 << 20) - 1, "\xC3")));              // in the last piece
    EXPECT_FALSE(isValidUTF8(text(2 * kCut + 5, "\xED\xA0\x80")));        // a surrogate in a middle piece
}

TEST(SupportText, DecodingFollowsTheValidationRules) {
    struct Case {
        std::string bytes;
        char32_t expected;
        std::size_t advance;
    };
    const std::vector<Case> cases = {
        {"A", U'A', 1},
        {"\u00E9", U'\u00E9', 2},
        {"\u20AC", U'\u20AC', 3},
        {"\U0001F600", U'\U0001F600', 4},
        {"\xC0\xA0", 0xFFFD, 1},         // overlong space
        {"\xE0\x80\xA0", 0xFFFD, 1},     // overlong
        {"\xED\xA0\x80", 0xFFFD, 1},     // surrogate D800
        {"\xF4\x90\x80\x80", 0xFFFD, 1}, // past U+10FFFF
        {"\xF8\x88\x80\x80", 0xFFFD, 1}, // five-byte lead
        {"\xE2\x82", 0xFFFD, 1},         // cut short
        {"\x80", 0xFFFD, 1},
    };
    for (const auto& c : cases) {
        std::size_t i = 0;
        EXPECT_EQ(decodeUTF8(c.bytes, i), c.expected) << c.bytes;
        EXPECT_EQ(i, c.advance) << c.bytes;
    }

    std::string out;
    for (char32_t c : {U'A', U'\u00E9', U'\u20AC', U'\U0001F600'}) appendUTF8(out, c);
    EXPECT_EQ(out, "A\u00E9\u20AC\U0001F600");
    std::string invalid;
    appendUTF8(invalid, 0xD800);
    appendUTF8(invalid, 0x110000);
    EXPECT_EQ(invalid, "\uFFFD\uFFFD");
    EXPECT_TRUE(isValidUTF8(invalid));
}

TEST(SupportText, RegexSearchAndReplace) {
    const Regex dates("(\\d{4})-(\\d{2})");
    EXPECT_TRUE(dates.search("due 2025-03 or later"));
    EXPECT_FALSE(dates.search("due 25-03"));
    EXPECT_EQ(dates.replaceAll("2025-03 and 2026-12", "$2/$1"), "03/2025 and 12/2026");

    const Regex words("(\\p{L}+)_(\\p{L}+)");
    EXPECT_EQ(words.replaceAll("école_été x_y", "$1 $2"), "école été x y");

    const Regex caseless("^likert\\s*\\d+$", true);
    EXPECT_TRUE(caseless.search("LIKERT 5"));
    EXPECT_FALSE(Regex("^likert").search("LIKERT 5"));

    // A pattern with no match leaves the text as it is; an escaped dollar is literal.
    EXPECT_EQ(Regex("z+").replaceAll("abc", "-"), "abc");
    EXPECT_EQ(Regex("(\\d+)").replaceAll("cost 5", "\\$$1"), "cost $5");

    EXPECT_THROW(Regex("(unclosed"), std::invalid_argument);
}

TEST(SupportText, RegexIsShareableAcrossThreads) {
    const Regex pattern("^q(\\d+)_(\\d+)$");
    std::vector<int> found(8, 0);
    std::vector<std::jthread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                std::string cell = "q" + std::to_string(t) + "_" + std::to_string(i);
                if (pattern.search(cell) && pattern.replaceAll(cell, "$2") == std::to_string(i)) ++found[t];
            }
        });
    }
    threads.clear();
    for (int count : found) EXPECT_EQ(count, 200);
}

TEST(SupportText, LocalizedCaseInsensitiveComparison) {
    EXPECT_EQ(compareLocalizedCaseInsensitive("apple", "APPLE"), 0);
    EXPECT_EQ(compareLocalizedCaseInsensitive("École", "école"), 0);
    // Alphabetical, not code-point order: "B" sorts after "a".
    EXPECT_LT(compareLocalizedCaseInsensitive("a", "B"), 0);
    EXPECT_GT(compareLocalizedCaseInsensitive("Zebra", "apple"), 0);
    // Accents still count.
    EXPECT_NE(compareLocalizedCaseInsensitive("e", "é"), 0);
    EXPECT_LT(compareLocalizedCaseInsensitive("cote", "côte"), 0);
    EXPECT_LT(compareLocalizedCaseInsensitive("côte", "cotes"), 0);
}

// C0, DEL and C1 go, a terminal escape sequence with its parameters; line
// breaks and tabs stay when asked, direction controls when asked; every other
// byte stays, invalid UTF-8 included.
TEST(SupportText, WithoutControlsLeavesOutOnlyControls) {
    struct Case {
        std::string input;
        KeptControls kept;
        std::string expected;
    };
    const Case cases[] = {
        {"plain text \u00E9\u4E2D\U0001F600", {}, "plain text \u00E9\u4E2D\U0001F600"},
        {"\x07" "bell\x1B[31m red\x01\x02\x7F", {}, "bell red"},
        // Colours, cursor moves and titles (BEL or ST ends them) go whole.
        // Any other ESC, a lone one, one cut short and a C1 introducer lose
        // only themselves: what follows is the text's own.
        {"\x1B[1;31mError\x1B[0m: \x1B[2K\x1B[?25lgone\x1B[38;5;196m!", {}, "Error: gone!"},
        {"\x1B]0;title\x07" "a\x1B]8;;https://x\x1B\\link\x1B]8;;\x1B\\ b", {}, "alink b"},
        {"\x1B(Bplain \x1BSites \u009B31m", {}, "(Bplain Sites 31m"},
        {"end\x1B", {}, "end"},
        {"\x1B[3\u00E9 no final \x1B] no end", {}, "[3\u00E9 no final ] no end"},
        {"c1 \u0080\u0085\u009B\u009F end \u00A0\u00C2", {}, "c1  end \u00A0\u00C2"},
        {"two\nlines\r\n\tand a tab", {}, "twolinesand a tab"},
        {"two\nlines\r\n\tand a tab\x0B\x0C", {.lineBreaksAndTabs = true}, "two\nlines\r\n\tand a tab"},
        // The line and paragraph separators are line breaks too.
        {"Genf\u2028Zug\u2029Thun", {.directionControls = true}, "GenfZugThun"},
        {"Genf\u2028Zug\u2029Thun", {.lineBreaksAndTabs = true}, "Genf\u2028Zug\u2029Thun"},
        {"\u202Eevil\u202C \u2067\u0627\u2069 \u200F", {}, "evil \u0627 \u200F"},
        {"\u202Eevil\u202C \u2067\u0627\u2069", {.directionControls = true}, "\u202Eevil\u202C \u2067\u0627\u2069"},
        {"bad \xC2 byte \xFF\x07 \xE2\x80", {}, "bad \xC2 byte \xFF \xE2\x80"},
        {"", {}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(withoutControls(c.input, c.kept), c.expected) << c.input;
}

// A label never reorders what follows it on its line: the figures after an
// isolated label read as written whatever the label holds (an unclosed
// override, a stray closing isolate, right-to-left letters, digits), while a
// right-to-left label alone reads as it did without the isolate.
TEST(SupportText, IsolatedLabelNeverReordersTheFiguresAfterIt) {
    using orra::testing::bidiVisual;
    const auto visual = [](const std::string& line) { return bidiVisual(line); };
    const std::string tail = ": M = 4.00, SD = 0.71, n = 2.";
    // The named case: "Bern" with an unclosed right-to-left override.
    EXPECT_NE(visual("  Bern\u202E" + tail), "  Bern" + tail);
    EXPECT_EQ(visual("  " + isolated("Bern\u202E") + tail), "  Bern" + tail);

    const std::vector<std::string> pieces = {"a", "Bern", "7", "12", " ", ":", ".", "-", "\u05E9", "\u05DC\u05D5\u05DD",
                                              "\u0639", "\u0661", "\u200F", "\u202A", "\u202B", "\u202C", "\u202D",
                                              "\u202E", "\u2066", "\u2067", "\u2068", "\u2069", "\xFF"};
    std::mt19937 random(20261215);
    std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1), length(0, 10);
    for (int trial = 0; trial < 3000; ++trial) {
        std::string label;
        for (std::size_t i = length(random); i > 0; --i) label += pieces[piece(random)];
        const std::string line = "  " + isolated(label) + tail;
        const std::string seen = visual(line);
        ASSERT_GE(seen.size(), tail.size()) << label;
        EXPECT_EQ(seen.substr(seen.size() - tail.size()), tail) << label;
        // Two labels in one line each keep to their own place.
        const std::string pair = visual(isolated(label) + " vs " + isolated(label) + tail);
        EXPECT_EQ(pair.substr(pair.size() - tail.size()), tail) << label;
    }

    // A plain text comes back as it is; a right-to-left one keeps its direction.
    EXPECT_EQ(isolated("Z\u00FCrich 2"), "Z\u00FCrich 2");
    const std::string hebrew = "\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD";
    EXPECT_EQ(isolated(hebrew), "\u2068" + hebrew + "\u2069");
    EXPECT_EQ(visual("  " + isolated(hebrew) + tail), "  " + visual(hebrew) + tail);
    EXPECT_EQ(visual(hebrew), "\u05DD\u05DC\u05D5\u05E2 \u05DD\u05D5\u05DC\u05E9");
    // Open controls are closed, closings without an opening dropped, per line.
    EXPECT_EQ(isolated("a\u202Eb\u2067c"), "\u2068a\u202Eb\u2067c\u2069\u202C\u2069");
    EXPECT_EQ(isolated("\u2069x\u202C\u202B"), "\u2068x\u202B\u202C\u2069");
    EXPECT_EQ(isolated("\u2066a\u202Eb\u2069c"), "\u2068\u2066a\u202Eb\u2069c\u2069");
    EXPECT_EQ(isolated("one\u202E\r\ntwo"), "\u2068one\u202E\u202C\u2069\r\n\u2068two\u2069");
    // Names listed in a sentence are isolated one by one.
    const std::string_view names[] = {"Bern\u202E", "Z\u00FCrich"};
    EXPECT_EQ(joinedList(names), "\u2068Bern\u202E\u202C\u2069 and Z\u00FCrich");
}

} // namespace
}  // namespace support_text_tests
} // namespace vantrel::text
