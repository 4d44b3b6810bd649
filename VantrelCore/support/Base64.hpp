#pragma once

// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks), the form
// in which media bytes travel inside the field-study JSON.

#include <optional>
#include <string>
#include <string_view>

namespace vantrel::base64 {

std::string encode(std::string_view bytes);

// The bytes of a padded Base64 text; absent for any other text (wrong length,
// characters outside the alphabet, white space, misplaced padding).
std::optional<std::string> decode(std::string_view text);

} // namespace vantrel::base64
