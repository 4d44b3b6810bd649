#include "VantrelCore/support/TextEncoding.hpp"

#include "VantrelCore/support/Text.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

namespace vantrel::TextEncoding {
namespace {

enum class Endian { little, big };

// Frees the input's buffer: the decoded copy replaces it, and a large file
// should not be held twice for longer than the conversion itself.
void release(std::string& bytes) { std::string().swap(bytes); }

std::size_t utf8Length(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

std::uint16_t codeUnit(const unsigned char* p, Endian endian) {
    return endian == Endian::little ? static_cast<std::uint16_t>(p[0] | (p[1] << 8))
                                    : static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

// Absent for an odd byte count or an unpaired surrogate. Two passes: check and
// size first, so the output is allocated once at its exact length.
std::optional<std::string> decodeUTF16(const std::string& bytes, std::size_t start, Endian endian) {
    std::size_t n = bytes.size();
    if (start > n || (n - start) % 2 != 0) return std::nullopt;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    auto forEachCodePoint = [&](auto&& emit) {
        for (std::size_t i = start; i < n; i += 2) {
            char32_t unit = codeUnit(p + i, endian);
            if (unit >= 0xDC00 && unit <= 0xDFFF) return false;
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                if (i + 4 > n) return false;
                char32_t low = codeUnit(p + i + 2, endian);
                if (low < 0xDC00 || low > 0xDFFF) return false;
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
            emit(unit);
        }
        return true;
    };
    std::size_t length = 0;
    if (!forEachCodePoint([&](char32_t c) { length += utf8Length(c); })) return std::nullopt;
    std::string out;
    out.reserve(length);
    forEachCodePoint([&](char32_t c) { text::appendUTF8(out, c); });
    return out;
}

// UTF-16 without a byte-order mark is recognised only by the shape ASCII text
// takes in it: every code unit's high byte NUL in one byte order, no NUL in
// the low bytes, and most code units ASCII. Text in any 8-bit encoding never
// looks like this, so a Windows-1252 file of even length stays Windows-1252.
std::optional<Endian> nulPatternEndianness(const std::string& bytes) {
    std::size_t n = bytes.size();
    if (n < 2 || n % 2 != 0 || bytes.find('\0') == std::string::npos) return std::nullopt;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t nulAtEven = 0, nulAtOdd = 0, asciiLE = 0, asciiBE = 0;
    for (std::size_t i = 0; i < n; i += 2) {
        unsigned char a = p[i], b = p[i + 1];
        if (a == 0) ++nulAtEven;
        if (b == 0) ++nulAtOdd;
        if (b == 0 && a != 0 && a < 0x80) ++asciiLE;
        if (a == 0 && b != 0 && b < 0x80) ++asciiBE;
    }
    std::size_t units = n / 2;
    if (nulAtEven == 0 && nulAtOdd > 0 && asciiLE * 2 > units) return Endian::little;
    if (nulAtOdd == 0 && nulAtEven > 0 && asciiBE * 2 > units) return Endian::big;
    return std::nullopt;
}

// Windows-1252 characters of the bytes 0x80..0x9F; 0 marks the five undefined bytes.
constexpr std::array<char16_t, 32> kWindows1252High{
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char32_t windows1252(unsigned char c) {
    if (c >= 0x80 && c <= 0x9F) return kWindows1252High[c - 0x80];
    return c;
}

// A single-byte encoding: sized exactly first, then written in one pass.
template <typename Map> std::optional<std::string> decodeSingleByte(std::string_view bytes, Map map) {
    std::size_t length = 0;
    for (unsigned char c : bytes) {
        char32_t cp = map(c);
        if (cp == 0 && c != 0) return std::nullopt;
        length += utf8Length(cp);
    }
    std::string out;
    out.reserve(length);
    for (unsigned char c : bytes) text::appendUTF8(out, map(c));
    return out;
}

char32_t latin1(unsigned char c) { return c; }

// The PC code page 437 (the IBM PC's, which ZIP names are read in when not
// declared UTF-8): characters of the bytes 0x80..0xFF, as Python's cp437
// codec maps them; the bytes below 0x80 are ASCII.
constexpr std::array<char16_t, 128> kCodePage437High{
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

char32_t codePage437(unsigned char c) { return c >= 0x80 ? kCodePage437High[c - 0x80] : c; }

InvalidByte invalidByteAt(std::string_view bytes, std::size_t offset) {
    std::int64_t line = 1;
    for (std::size_t i = 0; i < offset; ++i) {
        if (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 >= bytes.size() || bytes[i + 1] != '\n'))) ++line;
    }
    return {offset, line};
}

} // namespace

std::optional<std::string> decodeWindows1252(std::string_view bytes) { return decodeSingleByte(bytes, windows1252); }

std::string decodeLatin1(std::string_view bytes) { return *decodeSingleByte(bytes, latin1); }

std::string decodeCodePage437(std::string_view bytes) { return *decodeSingleByte(bytes, codePage437); }

std::string_view name(Encoding encoding) {
    switch (encoding) {
    case Encoding::utf8: return "UTF-8";
    case Encoding::utf16LittleEndian: return "UTF-16 (little-endian)";
    case Encoding::utf16BigEndian: return "UTF-16 (big-endian)";
    case Encoding::windows1252: return "Windows-1252";
    case Encoding::latin1: return "Latin-1 (ISO 8859-1)";
    }
    return "UTF-8";
}

std::optional<DecodedText> decode(std::string bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t n = bytes.size();

    std::optional<Endian> utf16;
    if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) utf16 = Endian::little;
    else if (n >= 2 && p[0] == 0xFE && p[1] == 0xFF) utf16 = Endian::big;
    std::optional<std::string> decoded;
    if (utf16) decoded = decodeUTF16(bytes, 2, *utf16);
    if (!decoded && (utf16 = nulPatternEndianness(bytes))) decoded = decodeUTF16(bytes, 0, *utf16);
    if (decoded) {
        release(bytes);
        return DecodedText{std::move(*decoded),
                           *utf16 == Endian::little ? Encoding::utf16LittleEndian : Encoding::utf16BigEndian, {}};
    }

    if (text::isValidUTF8(bytes)) return DecodedText{std::move(bytes), Encoding::utf8, {}};

    DecodedText result;
    if (auto at = text::firstInvalidUTF8Byte(bytes)) result.firstInvalidUTF8Byte = invalidByteAt(bytes, *at);
    result.encoding = Encoding::windows1252;
    decoded = decodeWindows1252(bytes);
    if (!decoded) {
        result.encoding = Encoding::latin1;
        decoded = decodeLatin1(bytes);
    }
    release(bytes);
    result.text = std::move(*decoded);
    return result;
}

std::optional<std::string> decodeToUTF8(std::string bytes) {
    std::optional<DecodedText> decoded = decode(std::move(bytes));
    if (!decoded) return std::nullopt;
    return std::move(decoded->text);
}

} // namespace vantrel::TextEncoding
