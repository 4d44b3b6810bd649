// The UI tests' entry: an offscreen QApplication at scale 1 with the Fusion
// style and a fixed font, so every run draws the same pixels; settings and
// standard paths go to Qt's test locations.

#include "VantrelUI/kit/Appearance.hpp"
#include "VantrelUI/kit/ComboBoxAccessibility.hpp"
#include "VantrelUI/kit/KeyboardAccess.hpp"
#include "testing/ui/UiTestSupport.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QStandardPaths>
#include <QStyleFactory>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("QT_SCALE_FACTOR", "1", 1);
    QStandardPaths::setTestModeEnabled(true);
    // The offscreen screens (see offscreenConfiguration), handed to Qt as a
    // platform argument; the file lives as long as the run.
    const std::filesystem::path screens =
        std::filesystem::temp_directory_path() / ("orra-ui-screens-" + std::to_string(getpid()) + ".json");
    std::ofstream(screens, std::ios::binary) << orra::uitest::offscreenConfiguration().toStdString();
    std::string platform = "offscreen:configfile=" + screens.string();
    std::vector<char*> arguments(argv, argv + argc);
    arguments.insert(arguments.begin() + 1, {const_cast<char*>("-platform"), platform.data()});
    int count = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);
    QApplication app(count, arguments.data());
    std::filesystem::remove(screens);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // As the application does: pickers named by their labels for screen readers.
    orra::installComboBoxAccessibility();
    // And its keyboard conventions: the focus ring, Return on buttons, squeezed controls out of the Tab chain.
    orra::installKeyboardAccess();
    // Inter from the fonts-inter package; DejaVu Sans where it is missing.
    QFont font(QFontDatabase::hasFamily(QStringLiteral("Inter")) ? QStringLiteral("Inter") : QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    font.setHintingPreference(QFont::PreferNoHinting);
    QApplication::setFont(font);
    // Every test starts in the kit's light appearance.
    orra::Appearance([] { return false; }).apply(orra::AppearanceSetting::light);
    ::testing::InitGoogleTest(&count, arguments.data());
    return RUN_ALL_TESTS();
}
