#pragma once

// The application's light or dark appearance. The stored setting ("system",
// "light" or "dark" under "orra.v6.appearance") decides it; applying it sets
// the application's palette, built from the colour tokens, which recolours
// every appearance token on screen at once.

#include "VantrelCore/support/Enumeration.hpp"

#include <QObject>
#include <QPalette>

#include <functional>
#include <optional>
#include <string_view>

namespace orra {

enum class AppearanceSetting { system, light, dark };

} // namespace orra

template <> struct vantrel::EnumTable<orra::AppearanceSetting> {
    static constexpr EnumCase<orra::AppearanceSetting> cases[] = {
        {orra::AppearanceSetting::system, "system"},
        {orra::AppearanceSetting::light, "light"},
        {orra::AppearanceSetting::dark, "dark"},
    };
};

namespace orra {

// "light" and "dark" name their appearance; anything else, and no value,
// follows the system.
AppearanceSetting appearanceSettingFromStored(std::optional<std::string_view> stored);

class Appearance : public QObject {
    Q_OBJECT
public:
    static constexpr std::string_view settingsKey = "orra.v6.appearance";

    // Answers whether the desktop prefers a dark appearance. Without one, the
    // lightness of the palette the application had before the first apply()
    // decides (Qt 6.4 cannot report the desktop's colour scheme).
    using SystemProbe = std::function<bool()>;

    explicit Appearance(SystemProbe systemPrefersDark = {}, QObject* parent = nullptr);

    AppearanceSetting setting() const { return setting_; }
    bool isDark() const { return dark_; }

    // Sets the application's palette for the setting; changed() follows when
    // the setting or the effective appearance differs from before.
    void apply(AppearanceSetting setting);
    // Asks the system again (for "system" only).
    void refreshFromSystem() { apply(setting_); }

    // The kit's palettes. The surface palette is the light one on white: the
    // contents of cards and tiles, whose surface is white in both appearances.
    static QPalette palette(bool dark);
    static QPalette surfacePalette();

signals:
    void changed();

private:
    SystemProbe probe_;
    AppearanceSetting setting_ = AppearanceSetting::system;
    bool dark_ = false;
    bool applied_ = false;
};

} // namespace orra
