/*
 * Turns a JSON value into identifier text by its type: strings pass through, integers print in
 * decimal, floats go through floatText, and anything else is dumped as compact JSON.
 */
#include "pellix/support/IdText.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace pellix {
namespace {

template <typename Number, typename... Format>
std::string numberText(Number value, Format... format) {
  // The longest fixed form of a double is 309 digits, so 400 bytes always suffice.
  char buffer[400];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, format...).ptr;
  return std::string(buffer, end);
}

std::string floatText(double value) {
  // Non-finite values have no JSON number form.
  if (!std::isfinite(value)) return "null";
  // 3.0 gives "3" and 1e20 gives "100000000000000000000"; -0.0 compares equal to 0.0 and so gives
  // "0".
  if (value == std::floor(value)) {
    // Whole numbers in plain decimal, without a sign on zero.
    if (value == 0.0) return "0";
    return numberText(value, std::chars_format::fixed, 0);
  }
  // Fractions take the shortest form that reads back as the same double: 0.1 gives "0.1".
  return numberText(value);
}

} // namespace

std::string idText(const nlohmann::json* value) {
  if (value == nullptr) return {};
  switch (value->type()) {
  case nlohmann::json::value_t::string:
    return value->get_ref<const std::string&>();
  case nlohmann::json::value_t::number_integer:
    return numberText(value->get<std::int64_t>());
  case nlohmann::json::value_t::number_unsigned:
    return numberText(value->get<std::uint64_t>());
  case nlohmann::json::value_t::number_float:
    return floatText(value->get<double>());
  default:
    // Indent -1 gives compact output, and replace swaps invalid UTF-8 for U+FFFD instead of
    // throwing.
    return value->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
}

} // namespace pellix
