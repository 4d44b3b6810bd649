#include "OrraStudio/app/qual/CodingFilter.hpp"

namespace orra {

std::string_view rawValue(CodingFilter filter) {
    switch (filter) {
    case CodingFilter::all: return "all";
    case CodingFilter::uncoded: return "uncoded";
    case CodingFilter::coded: return "coded";
    }
    return "all";
}

std::string_view label(CodingFilter filter) {
    switch (filter) {
    case CodingFilter::all: return "All";
    case CodingFilter::uncoded: return "Uncoded";
    case CodingFilter::coded: return "Coded";
    }
    return "All";
}

} // namespace orra

template <> std::optional<orra::CodingFilter> vantrel::fromRawValue<orra::CodingFilter>(std::string_view text) {
    for (auto filter : vantrel::allCases<orra::CodingFilter>()) {
        if (orra::rawValue(filter) == text) return filter;
    }
    return std::nullopt;
}
