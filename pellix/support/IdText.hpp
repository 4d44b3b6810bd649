#pragma once

// The text form of a request value used as an identifier.

#include <string>

#include <nlohmann/json.hpp>

namespace pellix {

// A string as it is; a whole number in plain decimal, another number in its
// shortest round-trip form; an absent value (null pointer) the empty string;
// a Boolean, null, array or object its compact JSON text.
std::string idText(const nlohmann::json* value);

} // namespace pellix
