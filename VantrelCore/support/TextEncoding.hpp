#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::TextEncoding {

enum class Encoding { utf8, utf16LittleEndian, utf16BigEndian, windows1252, latin1 };

// The encoding's name as users know it ("Windows-1252").
std::string_view name(Encoding encoding);

// Where a text that is not valid UTF-8 first breaks: the byte's 0-based
// offset and its 1-based line (a line ends at LF, CR LF or a lone CR).
struct InvalidByte {
    std::size_t offset = 0;
    std::int64_t line = 1;
    bool operator==(const InvalidByte&) const = default;
};

struct DecodedText {
    std::string text;
    Encoding encoding = Encoding::utf8;
    // Set when the bytes were read as a single-byte encoding because they are
    // not valid UTF-8.
    std::optional<InvalidByte> firstInvalidUTF8Byte;
};

// Decodes a text file's bytes to UTF-8, trying in order: UTF-16 with a
// byte-order mark, UTF-16 shown by the NUL pattern of ASCII text, UTF-8
// (a UTF-8 byte-order mark is kept), Windows-1252, Latin-1. Absent when none fits.
std::optional<DecodedText> decode(std::string bytes);
// The same, when only the text matters.
std::optional<std::string> decodeToUTF8(std::string bytes);

// The single-byte encodings on their own, for formats that declare them.
// Windows-1252 is absent when one of its five undefined bytes occurs.
std::optional<std::string> decodeWindows1252(std::string_view bytes);
std::string decodeLatin1(std::string_view bytes);
// The PC code page 437, in which ZIP archives store names not declared UTF-8.
std::string decodeCodePage437(std::string_view bytes);

} // namespace vantrel::TextEncoding
