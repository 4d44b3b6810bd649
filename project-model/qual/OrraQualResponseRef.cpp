#include "project-model/qual/OrraQualResponseRef.hpp"

#include "VantrelCore/support/RecordDOM.hpp"
#include "VantrelCore/support/NumberText.hpp"

#include <charconv>
#include <limits>

namespace orra {

std::string OrraQualResponseRef::key() const { return vantrel::numtext::integer(rowIndex) + "|" + variableName; }

OrraQualResponseRef OrraQualResponseRef::fromJSON(const vantrel::json::Value& value) {
    return vantrel::json::readRecord<OrraQualResponseRef>(value);
}

nlohmann::json toJSON(const OrraQualResponseRef& response) { return vantrel::json::recordToDOM(response); }

std::string caseLabel(std::int64_t rowIndex) {
    // A row read from a file may be the largest integer: its successor is
    // written unsigned rather than wrapping round.
    if (rowIndex == std::numeric_limits<std::int64_t>::max()) {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, static_cast<std::uint64_t>(rowIndex) + 1).ptr;
        return "Case " + std::string(digits, end);
    }
    return "Case " + vantrel::numtext::integer(rowIndex + 1);
}

} // namespace orra

std::size_t std::hash<orra::OrraQualResponseRef>::operator()(const orra::OrraQualResponseRef& response) const noexcept {
    const std::size_t row = std::hash<std::int64_t>{}(response.rowIndex);
    const std::size_t name = std::hash<std::string>{}(response.variableName);
    return row ^ (name + 0x9e3779b97f4a7c15ULL + (row << 6) + (row >> 2));
}
