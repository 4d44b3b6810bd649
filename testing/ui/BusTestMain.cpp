// The entry of the tests that read the application through the accessibility
// bus: a QApplication on the xcb platform (whose AT-SPI bridge is the one a
// screen reader talks to) with the harness's style and font, inside
// run-on-accessibility-bus.sh, which gives it an X server and the buses.

#include "testing/ui/UiTestSupport.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QStandardPaths>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (!std::getenv("DISPLAY") || !std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
        std::fprintf(stderr, "%s: run inside testing/ui/run-on-accessibility-bus.sh\n", argv[0]);
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("QT_ACCESSIBILITY", "1", 1);
    setenv("QT_SCALE_FACTOR", "1", 1);
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    orra::uitest::prepareApplication();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
