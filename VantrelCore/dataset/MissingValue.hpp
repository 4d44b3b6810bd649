#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace vantrel::MissingValue {

// The 17 lower-case markers; built once, shared read-only by every thread.
const std::unordered_set<std::string>& knownMarkers();

// The cell's trimmed, lower-cased text is a known marker.
bool isMissing(std::string_view cell);
// The trimmed, lower-cased text when it is a marker (empty for a blank cell).
std::optional<std::string> normalizedMarker(std::string_view cell);
// As normalizedMarker, with the empty marker written "(blank)".
std::optional<std::string> displayMarker(std::string_view cell);
// Every marker as users see it, in code-point order.
const std::vector<std::string>& displayMarkers();

} // namespace vantrel::MissingValue
