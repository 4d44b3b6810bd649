#include "VantrelCore/support/JSONDOM.hpp"

#include "VantrelCore/support/NumberText.hpp"

#include <cmath>
#include <cstdint>

namespace vantrel::json {

std::string numberCellText(const nlohmann::json& value) {
    if (value.is_number_unsigned()) {
        const std::uint64_t n = value.get<std::uint64_t>();
        if (n < 1'000'000'000'000'000u) return numtext::integer(static_cast<std::int64_t>(n));
        return numtext::shortest(static_cast<double>(n));
    }
    if (value.is_number_integer()) {
        const std::int64_t n = value.get<std::int64_t>();
        if (n > -1'000'000'000'000'000 && n < 1'000'000'000'000'000) return numtext::integer(n);
        return numtext::shortest(static_cast<double>(n));
    }
    const double d = value.get<double>();
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15)
        return numtext::integer(static_cast<std::int64_t>(d));
    return numtext::shortest(d);
}

} // namespace vantrel::json
