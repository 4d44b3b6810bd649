#pragma once

// The lenient readers of a bridge command's arguments: keys are tried in the
// order given, and a value of the wrong type counts as absent.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace orra::BridgeArguments {

using Keys = std::initializer_list<std::string_view>;

// The first value that is a string (an empty one counts).
std::optional<std::string> stringArg(const nlohmann::json& args, Keys keys);
// The first Boolean, or the truth of the first number.
std::optional<bool> boolArg(const nlohmann::json& args, Keys keys);
// The first integer, or a floating-point number truncated toward zero; a
// number that is not finite or lies outside the signed 64-bit range is not an
// identifier and counts as absent. Strings are not converted.
std::optional<std::int64_t> intArg(const nlohmann::json& args, Keys keys);
// The first value of the key when it is an object.
std::optional<nlohmann::json> objectArg(const nlohmann::json& args, std::string_view key);

} // namespace orra::BridgeArguments
