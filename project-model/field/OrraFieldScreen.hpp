#pragma once

#include "VantrelCore/support/Enumeration.hpp"

#include <string_view>

namespace orra {

// The screens of the field studio, in sidebar order.
enum class OrraFieldScreen {
    instrument,
    cases,
    consent,
    collect,
    fieldNotes,
    artifacts,
    integrate,
    analyze,
};

// The sidebar title ("Field Notes"), the case's display name.
std::string_view title(OrraFieldScreen screen);
// The name of the screen's symbol in the system symbol set ("note.text").
std::string_view symbolName(OrraFieldScreen screen);

} // namespace orra

template <> struct vantrel::EnumTable<orra::OrraFieldScreen> {
    using S = orra::OrraFieldScreen;
    static constexpr EnumCase<S> cases[] = {
        {S::instrument, "instrument", "Instrument"}, {S::cases, "cases", "Cases"},
        {S::consent, "consent", "Consent"},          {S::collect, "collect", "Collect"},
        {S::fieldNotes, "fieldNotes", "Field Notes"}, {S::artifacts, "artifacts", "Artifacts"},
        {S::integrate, "integrate", "Integrate"},    {S::analyze, "analyze", "Analyze"}};
};
