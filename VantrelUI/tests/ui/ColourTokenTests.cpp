#include "VantrelUI/kit/Appearance.hpp"
#include "VantrelUI/kit/StudioColor.hpp"

#include "testing/ui/UiTestSupport.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>

namespace orra {
namespace colour_token_tests {

namespace {

struct TokenCase {
    const char* name;
    const StudioColor& (*token)();
    QColor light;
    QColor dark;
};

QColor alpha(Qt::GlobalColor colour, double opacity) {
    QColor c(colour);
    c.setAlphaF(static_cast<float>(opacity));
    return c;
}

TEST(ColourTokens, HoldTheirLightAndDarkVariants) {
    const TokenCase cases[] = {
        {"orraStudioIndigo", &Color::orraStudioIndigo, QColor(89, 84, 246), QColor(89, 84, 246)},
        {"orraStudioIndigoSoft", &Color::orraStudioIndigoSoft, QColor(237, 236, 255), QColor(237, 236, 255)},
        {"vantrelBlue", &Color::vantrelBlue, QColor(10, 111, 232), QColor(10, 111, 232)},
        {"vantrelBlueSoft", &Color::vantrelBlueSoft, QColor(238, 243, 250), QColor(238, 243, 250)},
        {"vantrelOrange", &Color::vantrelOrange, QColor(226, 78, 42), QColor(226, 78, 42)},
        {"studioBackground", &Color::studioBackground, QColor(237, 239, 243), QColor(17, 17, 19)},
        {"studioSidebar", &Color::studioSidebar, QColor(224, 228, 235), QColor(27, 27, 29)},
        {"studioLine", &Color::studioLine, alpha(Qt::black, 0.08), alpha(Qt::white, 0.12)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const StudioColor& token = c.token();
        EXPECT_EQ(&token, &c.token()) << "one shared instance";
        EXPECT_EQ(token.resolved(false).rgba(), c.light.rgba());
        EXPECT_EQ(token.resolved(true).rgba(), c.dark.rgba());
    }
}

TEST(ColourTokens, ResolveAgainstThePaletteInEffect) {
    const StudioColor& background = Color::studioBackground();
    EXPECT_EQ(background.resolved(Appearance::palette(true)), QColor(17, 17, 19));
    EXPECT_EQ(background.resolved(Appearance::palette(false)), QColor(237, 239, 243));
    // A palette that is neither of the kit's (a mid-grey desktop theme) draws the light variant.
    QPalette grey(QColor(140, 140, 140));
    EXPECT_EQ(background.resolved(grey), QColor(237, 239, 243));
    // Card contents sit on white in both appearances: their palette is light.
    EXPECT_FALSE(isDarkAppearance(Appearance::surfacePalette()));
    EXPECT_EQ(Appearance::surfacePalette().color(QPalette::Window), QColor(Qt::white));
}

TEST(Appearance, StoredTextChoosesTheSetting) {
    const struct {
        std::optional<std::string_view> stored;
        AppearanceSetting setting;
    } cases[] = {
        {"light", AppearanceSetting::light}, {"dark", AppearanceSetting::dark},
        {"system", AppearanceSetting::system}, {std::nullopt, AppearanceSetting::system},
        {"Dark", AppearanceSetting::system}, {"", AppearanceSetting::system},
        {" light", AppearanceSetting::system},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.stored.value_or("(none)")));
        EXPECT_EQ(appearanceSettingFromStored(c.stored), c.setting);
    }
    for (auto setting : {AppearanceSetting::system, AppearanceSetting::light, AppearanceSetting::dark}) {
        EXPECT_EQ(appearanceSettingFromStored(rawValue(setting)), setting);
    }
}

TEST(Appearance, ApplySetsTheApplicationPaletteAndSignalsRealChangesOnly) {
    bool systemDark = true;
    Appearance appearance([&systemDark] { return systemDark; });
    QSignalSpy changed(&appearance, &Appearance::changed);

    appearance.apply(AppearanceSetting::light);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(237, 239, 243));
    EXPECT_EQ(changed.count(), 1);
    appearance.apply(AppearanceSetting::light);
    EXPECT_EQ(changed.count(), 1) << "the same setting again is no change";

    appearance.apply(AppearanceSetting::system);
    EXPECT_TRUE(appearance.isDark());
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(17, 17, 19));
    EXPECT_EQ(changed.count(), 2);

    appearance.apply(AppearanceSetting::dark);
    EXPECT_EQ(changed.count(), 3) << "the setting changed though the colours did not";

    systemDark = false;
    appearance.apply(AppearanceSetting::system);
    EXPECT_FALSE(appearance.isDark());
    EXPECT_EQ(changed.count(), 4);

    appearance.apply(AppearanceSetting::light);
}

} // namespace
}  // namespace colour_token_tests
} // namespace orra
