#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace orra {

// The screens of the field studio, in sidebar order.
enum class OrraFieldScreen {
    instrument,
    cases,
    consent,
    collect,
    fieldNotes,
    artifacts,
    integrate,
    analyze,
};

std::string_view rawValue(OrraFieldScreen screen);
// The sidebar title ("Field Notes").
std::string_view title(OrraFieldScreen screen);
// The name of the screen's symbol in the system symbol set ("note.text").
std::string_view symbolName(OrraFieldScreen screen);

} // namespace orra

namespace vantrel {
template <typename E> std::optional<E> fromRawValue(std::string_view text);
template <> std::optional<orra::OrraFieldScreen> fromRawValue<orra::OrraFieldScreen>(std::string_view text);

template <typename E> constexpr auto allCases();
template <> constexpr auto allCases<orra::OrraFieldScreen>() {
    using enum orra::OrraFieldScreen;
    return std::array{instrument, cases, consent, collect, fieldNotes, artifacts, integrate, analyze};
}
} // namespace vantrel
