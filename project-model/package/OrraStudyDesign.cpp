#include "project-model/package/OrraStudyDesign.hpp"

namespace orra {
namespace {

struct DesignInfo {
    OrraStudyDesign design;
    std::string_view raw;
    std::string_view label;
    std::string_view shortLabel;
    std::string_view leadTag;
    std::string_view startDescription;
};

constexpr DesignInfo kDesigns[] = {
    {OrraStudyDesign::convergent, "convergent", "Convergent Parallel", "Convergent", "PARALLEL",
     "Collect quantitative and qualitative data independently, analyze each strand, then merge to see where they "
     "converge or diverge."},
    {OrraStudyDesign::explanatory, "explanatory", "Explanatory Sequential", "Explanatory", "SEQUENTIAL",
     "Run the quantitative phase first, then use qualitative follow-up to explain what drove the numbers."},
    {OrraStudyDesign::exploratory, "exploratory", "Exploratory Sequential", "Exploratory", "SEQUENTIAL",
     "Start qualitatively to build understanding, then use findings to design or inform the quantitative phase."},
};

const DesignInfo& info(OrraStudyDesign design) { return kDesigns[static_cast<int>(design)]; }

} // namespace

std::string_view rawValue(OrraStudyDesign design) { return info(design).raw; }
std::string_view label(OrraStudyDesign design) { return info(design).label; }
std::string_view shortLabel(OrraStudyDesign design) { return info(design).shortLabel; }
std::string_view leadTag(OrraStudyDesign design) { return info(design).leadTag; }
std::string_view startDescription(OrraStudyDesign design) { return info(design).startDescription; }

} // namespace orra

template <> std::optional<orra::OrraStudyDesign> vantrel::fromRawValue<orra::OrraStudyDesign>(std::string_view text) {
    for (const auto& d : orra::kDesigns)
        if (d.raw == text) return d.design;
    return std::nullopt;
}
