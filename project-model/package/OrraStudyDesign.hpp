#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace vantrel {
template <typename E> std::optional<E> fromRawValue(std::string_view text);
template <typename E> constexpr auto allCases();
} // namespace vantrel

namespace orra {

// The mixed-methods design a project follows; it chooses the pipeline's steps.
enum class OrraStudyDesign {
    convergent,
    explanatory,
    exploratory,
};

std::string_view rawValue(OrraStudyDesign design);
std::string_view label(OrraStudyDesign design);
std::string_view shortLabel(OrraStudyDesign design);
std::string_view leadTag(OrraStudyDesign design);
std::string_view startDescription(OrraStudyDesign design);

} // namespace orra

template <> std::optional<orra::OrraStudyDesign> vantrel::fromRawValue<orra::OrraStudyDesign>(std::string_view text);

template <> constexpr auto vantrel::allCases<orra::OrraStudyDesign>() {
    using enum orra::OrraStudyDesign;
    return std::array{convergent, explanatory, exploratory};
}
