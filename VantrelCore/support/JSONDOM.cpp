#include "VantrelCore/support/JSONDOM.hpp"

#include "VantrelCore/support/NumberText.hpp"

#include <cstdint>

namespace vantrel::json {

std::string numberCellText(const nlohmann::json& value) {
    // Integers keep their exact digits, also past 2^53, where a double would
    // round them (an identifier 9007199254740993 must not become ...992).
    if (value.is_number_unsigned()) return std::to_string(value.get<std::uint64_t>());
    if (value.is_number_integer()) return numtext::integer(value.get<std::int64_t>());
    return numtext::cellText(value.get<double>());
}

} // namespace vantrel::json
