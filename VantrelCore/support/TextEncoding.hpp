#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantrel::TextEncoding {

// Decodes a text file's bytes to UTF-8, trying in order: UTF-16 with a
// byte-order mark, UTF-16 shown by the NUL pattern of ASCII text, UTF-8
// (a UTF-8 byte-order mark is kept), Windows-1252, Latin-1. Absent when none fits.
std::optional<std::string> decodeToUTF8(std::string bytes);

// The single-byte encodings on their own, for formats that declare them.
// Windows-1252 is absent when one of its five undefined bytes occurs.
std::optional<std::string> decodeWindows1252(std::string_view bytes);
std::string decodeLatin1(std::string_view bytes);

} // namespace vantrel::TextEncoding
