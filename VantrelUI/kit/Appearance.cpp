/*
 * Resolves an appearance setting to light or dark and installs the matching kit palette on the
 * application. It emits changed() when the setting or the effective appearance differs. The system
 * case asks a probe. With no probe given, the constructor captures whether the starting palette
 * was dark, and "system" keeps that answer from then on. palette() fills every colour role alike
 * in the active, inactive and disabled groups, then overrides a few disabled roles.
 */
#include "VantrelUI/kit/Appearance.hpp"

#include "VantrelUI/kit/StudioColor.hpp"

#include <QApplication>

namespace orra {

AppearanceSetting appearanceSettingFromStored(std::optional<std::string_view> stored) {
    if (!stored) return AppearanceSetting::system;
    // Unrecognised stored text falls back to system, like a missing value.
    return fromRawValue<AppearanceSetting>(*stored).value_or(AppearanceSetting::system);
}

Appearance::Appearance(SystemProbe systemPrefersDark, QObject* parent) : QObject(parent), probe_(std::move(systemPrefersDark)) {
    if (!probe_) {
        // The palette the platform gave the application, taken before the kit replaces it.
        const bool startedDark = isDarkAppearance(QApplication::palette());
        // Captured once, so refreshFromSystem gives the same answer when no probe was passed in.
        probe_ = [startedDark] { return startedDark; };
    }
}

void Appearance::apply(AppearanceSetting setting) {
    bool dark = false;
    switch (setting) {
    case AppearanceSetting::light: dark = false; break;
    case AppearanceSetting::dark: dark = true; break;
    case AppearanceSetting::system: dark = probe_(); break;
    }
    // Compared before the fields are overwritten.
    const bool differs = !applied_ || setting != setting_ || dark != dark_;
    setting_ = setting;
    // The palette is replaced only on the first apply or when light and dark flip. For example,
    // going from system (light) to light emits changed() but keeps the palette.
    if (!applied_ || dark != dark_) QApplication::setPalette(palette(dark));
    dark_ = dark;
    applied_ = true;
    if (differs) emit changed();
}

QPalette Appearance::palette(bool dark) {
    const QColor window = Color::studioBackground().resolved(dark);
    const QColor text = foreground(TextStyle::primary, dark);
    const QColor quiet = foreground(TextStyle::tertiary, dark);
    // The light accent is used in both appearances.
    const QColor accent = Color::orraStudioIndigo().light();

    QPalette p;
    // Sets one colour in all three groups, so the window looks the same whether focused or not.
    auto both = [&p](QPalette::ColorRole role, const QColor& colour) {
        p.setColor(QPalette::Active, role, colour);
        p.setColor(QPalette::Inactive, role, colour);
        p.setColor(QPalette::Disabled, role, colour);
    };
    both(QPalette::Window, window);
    both(QPalette::WindowText, text);
    both(QPalette::Text, text);
    both(QPalette::ButtonText, text);
    both(QPalette::Base, dark ? QColor(28, 28, 31) : QColor(255, 255, 255));
    both(QPalette::AlternateBase, dark ? QColor(34, 34, 37) : QColor(246, 247, 249));
    both(QPalette::Button, dark ? QColor(50, 50, 54) : QColor(252, 252, 253));
    both(QPalette::Light, dark ? QColor(82, 82, 88) : QColor(255, 255, 255));
    both(QPalette::Midlight, dark ? QColor(66, 66, 72) : QColor(236, 237, 241));
    both(QPalette::Mid, dark ? QColor(68, 68, 74) : QColor(196, 198, 204));
    both(QPalette::Dark, dark ? QColor(22, 22, 24) : QColor(160, 162, 168));
    both(QPalette::Shadow, dark ? QColor(0, 0, 0) : QColor(110, 110, 116));
    both(QPalette::BrightText, QColor(255, 255, 255));
    both(QPalette::Highlight, accent);
    both(QPalette::HighlightedText, QColor(255, 255, 255));
    both(QPalette::Link, accent);
    both(QPalette::LinkVisited, accent);
    both(QPalette::PlaceholderText, quiet);
    both(QPalette::ToolTipBase, dark ? QColor(44, 44, 48) : QColor(255, 255, 255));
    both(QPalette::ToolTipText, text);

    // Disabled controls: quiet text, a greyed selection.
    p.setColor(QPalette::Disabled, QPalette::WindowText, quiet);
    // These come after the both calls so they override the disabled group.
    p.setColor(QPalette::Disabled, QPalette::Text, quiet);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, quiet);
    p.setColor(QPalette::Disabled, QPalette::Highlight, dark ? QColor(70, 70, 76) : QColor(200, 200, 206));
    return p;
}

QPalette Appearance::surfacePalette() {
    QPalette p = palette(false);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        // Only the window colour changes, to the surface token's light value in every group; every
        // other role is the light palette's.
        p.setColor(group, QPalette::Window, Color::surface().light());
    }
    return p;
}

} // namespace orra
