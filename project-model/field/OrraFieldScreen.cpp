/*
 * Maps each field-studio screen to three fixed texts: the raw value, the sidebar title and the
 * symbol name. All three come from one switch, so the three lookups cannot drift apart.
 * fromRawValue inverts the raw value by scanning allCases in sidebar order, and a text that
 * matches no screen gives absent.
 */
#include "project-model/field/OrraFieldScreen.hpp"

namespace orra {
namespace {

struct ScreenText {
    std::string_view raw, title, symbol;
};

ScreenText texts(OrraFieldScreen screen) {
    switch (screen) {
    case OrraFieldScreen::instrument: return {"instrument", "Instrument", "slider.horizontal.3"};
    case OrraFieldScreen::cases: return {"cases", "Cases", "square.grid.2x2"};
    case OrraFieldScreen::consent: return {"consent", "Consent", "signature"};
    case OrraFieldScreen::collect: return {"collect", "Collect", "pencil.and.list.clipboard"};
    case OrraFieldScreen::fieldNotes: return {"fieldNotes", "Field Notes", "note.text"};
    case OrraFieldScreen::artifacts: return {"artifacts", "Artifacts", "paperclip"};
    case OrraFieldScreen::integrate: return {"integrate", "Integrate", "diamond"};
    case OrraFieldScreen::analyze: return {"analyze", "Analyze", "arrow.up.forward.app"};
    }
    // Reached only for a value outside the enumerators, which gets three empty views.
    return {};
}

} // namespace

std::string_view rawValue(OrraFieldScreen screen) { return texts(screen).raw; }
std::string_view title(OrraFieldScreen screen) { return texts(screen).title; }
std::string_view symbolName(OrraFieldScreen screen) { return texts(screen).symbol; }

} // namespace orra

// Matching is exact and case-sensitive: "FieldNotes" or "fieldnotes" gives absent.
template <> std::optional<orra::OrraFieldScreen> vantrel::fromRawValue<orra::OrraFieldScreen>(std::string_view text) {
    for (orra::OrraFieldScreen screen : vantrel::allCases<orra::OrraFieldScreen>())
        if (orra::rawValue(screen) == text) return screen;
    return std::nullopt;
}
