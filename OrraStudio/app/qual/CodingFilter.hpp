#pragma once

// Which answers the coding screen's list shows.

#include "VantrelCore/support/Enumeration.hpp"

#include <string_view>

namespace orra {

enum class CodingFilter {
    all,     // every answer of the selected variable
    uncoded, // answers with no code applied
    coded,   // answers with at least one code applied
};

} // namespace orra

// The display names are the segments' labels.
template <> struct vantrel::EnumTable<orra::CodingFilter> {
    static constexpr EnumCase<orra::CodingFilter> cases[] = {
        {orra::CodingFilter::all, "all", "All"},
        {orra::CodingFilter::uncoded, "uncoded", "Uncoded"},
        {orra::CodingFilter::coded, "coded", "Coded"},
    };
};

namespace orra {

inline std::string_view label(CodingFilter filter) { return displayName(filter); }

} // namespace orra
