#pragma once

// Building small records as an nlohmann DOM: the full DOM, and the rule for
// non-finite doubles (JSON.hpp) applied to it.

#include "VantrelCore/support/JSON.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace vantrel::json {

// A double as JSON: a number when finite, otherwise its non-finite name (never
// null). J is nlohmann::json or nlohmann::ordered_json.
template <typename J = nlohmann::json> J numberToJSON(double value) {
    const std::string_view name = nonFiniteName(value);
    if (!name.empty()) return std::string(name);
    return value;
}

// Writes the number under the key when present; an absent one leaves the key out.
template <typename J> void putOptionalNumber(J& object, const std::string& key, const std::optional<double>& value) {
    if (value) object[key] = numberToJSON<J>(*value);
}

// Places a value read by a SAX reader into the DOM it is building: appended to
// an array, or stored under key in an object. Returns the placed value, so a
// container just opened can be filled next.
inline nlohmann::json& place(nlohmann::json& parent, const std::string& key, nlohmann::json value) {
    if (parent.is_array()) {
        parent.push_back(std::move(value));
        return parent.back();
    }
    return parent[key] = std::move(value);
}

// The member `key` of an object, or null when absent or not an object.
inline const nlohmann::json* member(const nlohmann::json& object, const std::string& key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// The member `key` when it is a string, else null.
inline const std::string* stringMember(const nlohmann::json& object, const char* key) {
    const nlohmann::json* v = member(object, key);
    return v && v->is_string() ? v->get_ptr<const std::string*>() : nullptr;
}

// A JSON number as a table cell's text: an integer written without a fraction
// or exponent as its exact digits; any other number by numtext::cellText
// (whole values below 10^15 without a fraction, the rest in shortest form).
std::string numberCellText(const nlohmann::json& value);

} // namespace vantrel::json
