#include "VantrelCore/models/CompleteCases.hpp"

#include "VantrelCore/support/NumberText.hpp"

namespace vantrel::CompleteCases {

std::string droppedRowsCaution(std::int64_t dropped) {
    return numtext::integer(dropped) +
           " row(s) were dropped by listwise deletion because the outcome or a predictor was missing.";
}

} // namespace vantrel::CompleteCases
