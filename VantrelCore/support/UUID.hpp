#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

// A 128-bit identifier, written as 36-character upper-case hyphenated hex and
// read in either case.
struct UUID {
    std::array<std::uint8_t, 16> bytes{};

    static UUID random(); // version 4
    static std::optional<UUID> fromText(std::string_view text);
    std::string text() const;

    auto operator<=>(const UUID&) const = default;
    bool operator==(const UUID&) const = default;
};

} // namespace vantrel
