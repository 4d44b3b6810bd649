/*
 * Gives a response reference its text key, its JSON reading and writing through the field list,
 * its case label and a hash that mixes both fields, as equality compares both.
 */
#include "project-model/qual/OrraQualResponseRef.hpp"

#include "VantrelCore/support/HashCombine.hpp"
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

// Row 41 gives "Case 42"; only the largest row takes the branch below, where the sum is done
// unsigned so it cannot overflow.
std::string caseLabel(std::int64_t rowIndex) {
    // A row read from a file may be the largest integer: its successor is
    // written unsigned rather than wrapping round.
    if (rowIndex == std::numeric_limits<std::int64_t>::max()) {
        // Twenty-four characters hold any 64-bit unsigned value, which has at most twenty digits.
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, static_cast<std::uint64_t>(rowIndex) + 1).ptr;
        return "Case " + std::string(digits, end);
    }
    return "Case " + vantrel::numtext::integer(rowIndex + 1);
}

} // namespace orra

std::size_t std::hash<orra::OrraQualResponseRef>::operator()(const orra::OrraQualResponseRef& response) const noexcept {
    std::size_t seed = std::hash<std::int64_t>{}(response.rowIndex);
    vantrel::hashCombine(seed, std::hash<std::string>{}(response.variableName));
    return seed;
}
