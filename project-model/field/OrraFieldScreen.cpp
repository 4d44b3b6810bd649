#include "project-model/field/OrraFieldScreen.hpp"

namespace orra {

std::string_view title(OrraFieldScreen screen) { return displayName(screen); }

std::string_view symbolName(OrraFieldScreen screen) {
    switch (screen) {
    case OrraFieldScreen::instrument: return "slider.horizontal.3";
    case OrraFieldScreen::cases: return "square.grid.2x2";
    case OrraFieldScreen::consent: return "signature";
    case OrraFieldScreen::collect: return "pencil.and.list.clipboard";
    case OrraFieldScreen::fieldNotes: return "note.text";
    case OrraFieldScreen::artifacts: return "paperclip";
    case OrraFieldScreen::integrate: return "diamond";
    case OrraFieldScreen::analyze: return "arrow.up.forward.app";
    }
    return {};
}

} // namespace orra
