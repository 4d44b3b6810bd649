// Decoding of text files. Byte strings of the 8-bit encodings are those Python
// gives for str.encode('cp1252') and str.encode('latin-1'); UTF-16 bytes come
// from the compiler's own u"" literals.
#include "VantrelCore/support/Text.hpp"
#include "VantrelCore/support/TextEncoding.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace vantrel {
namespace text_encoding_tests {

namespace {

enum class Order { little, big };

std::string utf16(std::u16string_view units, Order order, bool byteOrderMark) {
    std::string out;
    auto put = [&](char16_t u) {
        char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
        if (order == Order::little) {
            out += lo;
            out += hi;
        } else {
            out += hi;
            out += lo;
        }
    };
    if (byteOrderMark) put(0xFEFF);
    for (char16_t u : units) put(u);
    return out;
}

const std::string kFrenchUTF8 = "name;ville\nRen\u00E9;Montr\u00E9al\nZo\u00E9;Qu\u00E9bec\n";
const std::u16string kFrenchUTF16 = u"name;ville\nRen\u00E9;Montr\u00E9al\nZo\u00E9;Qu\u00E9bec\n";

std::string decode(std::string bytes) {
    std::optional<std::string> text = TextEncoding::decodeToUTF8(std::move(bytes));
    EXPECT_TRUE(text.has_value());
    EXPECT_TRUE(text && text::isValidUTF8(*text));
    return text.value_or("");
}

TEST(TextEncoding, UTF8PassesThroughAndKeepsItsByteOrderMark) {
    EXPECT_EQ(decode(kFrenchUTF8), kFrenchUTF8);
    EXPECT_EQ(decode("\xEF\xBB\xBFid,x\n"), "\xEF\xBB\xBFid,x\n");
    EXPECT_EQ(decode(""), "");
}

TEST(TextEncoding, UTF16WithByteOrderMarkInBothOrders) {
    const std::u16string withAstral = kFrenchUTF16 + u"\U0001F600;\u20AC\n";
    const std::string expected = kFrenchUTF8 + "\U0001F600;\u20AC\n";
    EXPECT_EQ(decode(utf16(withAstral, Order::little, true)), expected);
    EXPECT_EQ(decode(utf16(withAstral, Order::big, true)), expected);
}

TEST(TextEncoding, UTF16WithoutByteOrderMarkIsRecognisedByItsNulPattern) {
    EXPECT_EQ(decode(utf16(kFrenchUTF16, Order::little, false)), kFrenchUTF8);
    EXPECT_EQ(decode(utf16(kFrenchUTF16, Order::big, false)), kFrenchUTF8);
}

TEST(TextEncoding, Windows1252OfEvenLengthIsNotTakenForUTF16) {
    // 36 bytes: an even count that a UTF-16 decoder would happily turn into CJK.
    const std::string bytes = "name;ville\nRen\xE9;Montr\xE9" "al\nZo\xE9;Qu\xE9" "bec\n";
    ASSERT_EQ(bytes.size() % 2, 0u);
    EXPECT_EQ(decode(bytes), kFrenchUTF8);
}

TEST(TextEncoding, Windows1252ComesBeforeLatin1) {
    // Euro sign, curly double and single quotes, en and em dash.
    EXPECT_EQ(decode("\x80 \x93x\x94 \x91y\x92 \x96 \x97"),
              "\u20AC \u201Cx\u201D \u2018y\u2019 \u2013 \u2014");
}

TEST(TextEncoding, Latin1TakesWhatWindows1252CannotRead) {
    // 0x81 is undefined in Windows-1252, so the whole file is Latin-1 and 0x80 is a C1 control.
    EXPECT_EQ(decode("caf\xE9\x81;\x80\n"), "caf\u00E9\u0081;\u0080\n");
    for (unsigned char undefined : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) {
        std::string bytes = "a\x93";
        bytes += static_cast<char>(undefined);
        EXPECT_EQ(decode(bytes), "a\u0093" + std::string("\xC2") + static_cast<char>(undefined))
            << int(undefined);
    }
}

TEST(TextEncoding, InvalidUTF8HalfwayMakesTheWholeFileWindows1252) {
    // Valid UTF-8 up to a lone Windows-1252 byte: the file is one encoding, not two.
    std::string bytes = "name\nRen\xC3\xA9\n\xE9t\xE9\n";
    EXPECT_EQ(decode(bytes), "name\nRen\u00C3\u00A9\n\u00E9t\u00E9\n");
}

TEST(TextEncoding, SaysWhichEncodingItReadAndWhereUTF8FirstBroke) {
    // Offsets are where Python's bytes.decode('utf-8') stops (UnicodeDecodeError.start);
    // lines count LF, CR LF and lone CR before that byte.
    using TextEncoding::Encoding;
    using TextEncoding::InvalidByte;
    struct Case {
        std::string bytes;
        Encoding encoding;
        std::optional<InvalidByte> invalid;
    };
    const Case cases[] = {
        {kFrenchUTF8, Encoding::utf8, std::nullopt},
        {utf16(kFrenchUTF16, Order::little, true), Encoding::utf16LittleEndian, std::nullopt},
        {utf16(kFrenchUTF16, Order::big, false), Encoding::utf16BigEndian, std::nullopt},
        {"name\nRen\xC3\xA9\n\xE9t\xE9\n", Encoding::windows1252, InvalidByte{11, 3}}, // invalid continuation
        {"a,b\r\n1,\xFF\r\n", Encoding::windows1252, InvalidByte{7, 2}},                // invalid start byte
        {"a\rb\r\xC3(", Encoding::windows1252, InvalidByte{4, 3}},                        // lines end in lone CR
        {"ok\n\xE2\x82", Encoding::windows1252, InvalidByte{3, 2}},                        // cut short at the end
        {"\xC0\x80", Encoding::windows1252, InvalidByte{0, 1}},                             // overlong
        {"x\xED\xA0\x80", Encoding::windows1252, InvalidByte{1, 1}},                        // surrogate
        {"caf\xE9\x81;\x80\n", Encoding::latin1, InvalidByte{3, 1}},
    };
    for (const Case& c : cases) {
        std::optional<TextEncoding::DecodedText> decoded = TextEncoding::decode(c.bytes);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(decoded->encoding, c.encoding) << c.bytes;
        EXPECT_EQ(decoded->firstInvalidUTF8Byte, c.invalid) << c.bytes;
        EXPECT_EQ(decoded->text, decode(c.bytes));
    }
}

TEST(TextEncoding, BrokenUTF16FallsThroughToTheNextEncoding) {
    // A byte-order mark followed by a lone high surrogate, and one with an odd byte count.
    std::string loneSurrogate = utf16(u"a", Order::little, true) + std::string("\x00\xD8" "b\x00", 4);
    EXPECT_EQ(decode(loneSurrogate), "\u00FF\u00FE" "a" + std::string(1, '\0') + std::string(1, '\0') +
                                         "\u00D8" "b" + std::string(1, '\0'));
    std::string odd = utf16(u"ab", Order::big, true) + "c";
    EXPECT_EQ(decode(odd), "\u00FE\u00FF" + std::string(1, '\0') + "a" + std::string(1, '\0') + "bc");
}

TEST(TextEncoding, NulBytesInBothPositionsAreNotUTF16) {
    // NUL bytes at even and odd offsets: valid UTF-8 with control characters, kept as they are.
    std::string bytes("a\0\0b", 4);
    EXPECT_EQ(decode(bytes), bytes);
}

TEST(TextEncoding, AnyBytesDecodeToValidUTF8) {
    std::mt19937 random(20240611);
    for (int round = 0; round < 2000; ++round) {
        std::string bytes(random() % 64, '\0');
        for (char& b : bytes) b = static_cast<char>(random() % 256);
        if (round % 3 == 0 && bytes.size() >= 2) {
            bytes[0] = '\xFF';
            bytes[1] = '\xFE';
        }
        std::optional<std::string> text = TextEncoding::decodeToUTF8(bytes);
        ASSERT_TRUE(text.has_value());
        ASSERT_TRUE(text::isValidUTF8(*text));
    }
}

} // namespace
}  // namespace text_encoding_tests
} // namespace vantrel
