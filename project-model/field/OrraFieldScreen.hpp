#pragma once

#include "VantrelCore/support/Enumeration.hpp"

#include <string_view>

namespace orra {

// The screens of the field studio, in sidebar order. The display name is the
// sidebar title ("Field Notes").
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

} // namespace orra

template <> struct vantrel::EnumTable<orra::OrraFieldScreen> {
    static constexpr EnumCase<orra::OrraFieldScreen> cases[] = {
        {orra::OrraFieldScreen::instrument, "instrument", "Instrument"},
        {orra::OrraFieldScreen::cases, "cases", "Cases"},
        {orra::OrraFieldScreen::consent, "consent", "Consent"},
        {orra::OrraFieldScreen::collect, "collect", "Collect"},
        {orra::OrraFieldScreen::fieldNotes, "fieldNotes", "Field Notes"},
        {orra::OrraFieldScreen::artifacts, "artifacts", "Artifacts"},
        {orra::OrraFieldScreen::integrate, "integrate", "Integrate"},
        {orra::OrraFieldScreen::analyze, "analyze", "Analyze"},
    };
};

namespace orra {

inline std::string_view title(OrraFieldScreen screen) { return displayName(screen); }
// The name of the screen's symbol in the system symbol set ("note.text").
std::string_view symbolName(OrraFieldScreen screen);

} // namespace orra
