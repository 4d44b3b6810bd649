#include "project-model/package/OrraStudyDesign.hpp"

namespace orra {
namespace {

struct DesignInfo {
    OrraStudyDesign value;
    std::string_view shortLabel;
    std::string_view leadTag;
    std::string_view startDescription;
};

constexpr DesignInfo kDesigns[] = {
    {OrraStudyDesign::convergent, "Convergent", "PARALLEL",
     "Collect quantitative and qualitative data independently, analyze each strand, then merge to see where they "
     "converge or diverge."},
    {OrraStudyDesign::explanatory, "Explanatory", "SEQUENTIAL",
     "Run the quantitative phase first, then use qualitative follow-up to explain what drove the numbers."},
    {OrraStudyDesign::exploratory, "Exploratory", "SEQUENTIAL",
     "Start qualitatively to build understanding, then use findings to design or inform the quantitative phase."},
};

static_assert(vantrel::listsEveryCaseInOrder(kDesigns));

const DesignInfo& info(OrraStudyDesign design) { return kDesigns[static_cast<std::size_t>(design)]; }

} // namespace

std::string_view shortLabel(OrraStudyDesign design) { return info(design).shortLabel; }
std::string_view leadTag(OrraStudyDesign design) { return info(design).leadTag; }
std::string_view startDescription(OrraStudyDesign design) { return info(design).startDescription; }

} // namespace orra
