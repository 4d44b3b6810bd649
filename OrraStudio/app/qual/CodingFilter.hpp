#pragma once

// Which answers the coding screen's list shows.

#include <array>
#include <optional>
#include <string_view>

namespace vantrel {
template <typename E> std::optional<E> fromRawValue(std::string_view text);
template <typename E> constexpr auto allCases();
} // namespace vantrel

namespace orra {

enum class CodingFilter {
    all,     // every answer of the selected variable
    uncoded, // answers with no code applied
    coded,   // answers with at least one code applied
};

std::string_view rawValue(CodingFilter filter);
// "All", "Uncoded", "Coded": the segments' labels.
std::string_view label(CodingFilter filter);

} // namespace orra

template <> std::optional<orra::CodingFilter> vantrel::fromRawValue<orra::CodingFilter>(std::string_view text);

template <> constexpr auto vantrel::allCases<orra::CodingFilter>() {
    using enum orra::CodingFilter;
    return std::array{all, uncoded, coded};
}
