#include "VantrelCore/dataset/MissingValue.hpp"

#include "VantrelCore/support/Text.hpp"

#include <algorithm>

namespace vantrel::MissingValue {
namespace {

// The longest marker is "not applicable" (14 bytes); anything longer after
// trimming cannot match, which keeps the per-cell check free of allocation.
constexpr std::size_t kLongestMarker = 14;

std::optional<std::string> lookup(std::string_view cell) {
    std::string_view t = text::trimmedView(cell);
    if (t.size() > kLongestMarker * 2) return std::nullopt; // room for multi-byte case forms
    std::string lower = text::lowercased(t);
    if (knownMarkers().count(lower)) return lower;
    return std::nullopt;
}

} // namespace

const std::unordered_set<std::string>& knownMarkers() {
    static const std::unordered_set<std::string> markers{
        "",    "#n/a", ".",    "-",           "--",           "blank",          "missing",       "n.a.", "na",
        "nan", "n/a",  "nil", "no response", "not answered", "not applicable", "not available", "null"};
    return markers;
}

bool isMissing(std::string_view cell) {
    std::string_view t = text::trimmedView(cell);
    if (t.empty()) return true;
    if (t.size() > kLongestMarker * 2) return false;
    // Every marker begins with "#", "-", ".", "b", "m" or "n": most cells are
    // turned away by their first byte.
    switch (t[0]) {
    case '#': case '-': case '.': case 'b': case 'B': case 'm': case 'M': case 'n': case 'N': break;
    default:
        if (static_cast<unsigned char>(t[0]) < 0x80) return false;
    }
    // ASCII fast path: fold into a small buffer without touching the heap.
    char buffer[kLongestMarker * 2];
    bool ascii = true;
    for (std::size_t i = 0; i < t.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(t[i]);
        if (c >= 0x80) {
            ascii = false;
            break;
        }
        buffer[i] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }
    if (ascii) {
        if (t.size() > kLongestMarker) return false;
        thread_local std::string key;
        key.assign(buffer, t.size());
        return knownMarkers().count(key) != 0;
    }
    return lookup(cell).has_value();
}

std::optional<std::string> normalizedMarker(std::string_view cell) { return lookup(cell); }

std::optional<std::string> displayMarker(std::string_view cell) {
    auto marker = lookup(cell);
    if (marker && marker->empty()) return std::string("(blank)");
    return marker;
}

const std::vector<std::string>& displayMarkers() {
    static const std::vector<std::string> markers = [] {
        std::vector<std::string> list;
        for (const auto& m : knownMarkers()) list.push_back(m.empty() ? "(blank)" : m);
        std::sort(list.begin(), list.end());
        return list;
    }();
    return markers;
}

} // namespace vantrel::MissingValue
