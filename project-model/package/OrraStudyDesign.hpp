#pragma once

#include "VantrelCore/support/Enumeration.hpp"

#include <string_view>

namespace orra {

// The mixed-methods design a project follows; it chooses the pipeline's steps.
enum class OrraStudyDesign {
    convergent,
    explanatory,
    exploratory,
};

} // namespace orra

// The label is the display name ("Convergent Parallel").
template <> struct vantrel::EnumTable<orra::OrraStudyDesign> {
    static constexpr EnumCase<orra::OrraStudyDesign> cases[] = {
        {orra::OrraStudyDesign::convergent, "convergent", "Convergent Parallel"},
        {orra::OrraStudyDesign::explanatory, "explanatory", "Explanatory Sequential"},
        {orra::OrraStudyDesign::exploratory, "exploratory", "Exploratory Sequential"},
    };
};

namespace orra {

inline std::string_view label(OrraStudyDesign design) { return displayName(design); }
std::string_view shortLabel(OrraStudyDesign design);
std::string_view leadTag(OrraStudyDesign design);
std::string_view startDescription(OrraStudyDesign design);

} // namespace orra
