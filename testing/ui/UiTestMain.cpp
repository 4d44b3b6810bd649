// The UI tests' entry: an offscreen QApplication at scale 1 with the Fusion
// style and a fixed font, so every run draws the same pixels; settings and
// standard paths go to Qt's test locations.

#include "testing/ui/UiTestSupport.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QStandardPaths>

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
    orra::uitest::prepareApplication();
    ::testing::InitGoogleTest(&count, arguments.data());
    return RUN_ALL_TESTS();
}
