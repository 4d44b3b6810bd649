#pragma once

#include <optional>
#include <string>

namespace vantrel::TextEncoding {

// Decodes a text file's bytes to UTF-8, trying in order: UTF-16 with a
// byte-order mark, UTF-16 shown by the NUL pattern of ASCII text, UTF-8
// (a UTF-8 byte-order mark is kept), Windows-1252, Latin-1. Absent when none fits.
std::optional<std::string> decodeToUTF8(std::string bytes);

} // namespace vantrel::TextEncoding
