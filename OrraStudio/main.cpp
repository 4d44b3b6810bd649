// orra-studio: the desktop application. Logs how long the window took to
// appear on screen after main() began.

#include "OrraStudio/app/OrraStudioApp.hpp"
#include "OrraStudio/app/OrraStudioWindow.hpp"

#include "VantrelCore/support/NumberText.hpp"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <QStyleFactory>
#include <QTimer>

#include <cstdio>
#include <string>

namespace {

// Reports, once, the first paint of any widget: the window's content is on screen.
class FirstShowLogger : public QObject {
public:
    explicit FirstShowLogger(const QElapsedTimer& sinceStart) : sinceStart_(sinceStart) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !reported_) {
            reported_ = true;
            const std::string line = "orra-studio: window on screen " +
                                     vantrel::numtext::integer(sinceStart_.elapsed()) + " ms after start\n";
            std::fputs(line.c_str(), stderr);
        }
        return false;
    }

private:
    const QElapsedTimer& sinceStart_;
    bool reported_ = false;
};

} // namespace

int main(int argc, char** argv) {
    QElapsedTimer sinceStart;
    sinceStart.start();

    QApplication application(argc, argv);
    orra::OrraStudioApp::setApplicationIdentity();
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    if (QFontDatabase::hasFamily(QStringLiteral("Inter"))) {
        QFont font(QStringLiteral("Inter"));
        font.setPixelSize(13);
        QApplication::setFont(font);
    }

    orra::OrraStudioApp app(orra::OrraLaunchArguments::parse(QApplication::arguments(), QDir::currentPath()));
    orra::OrraStudioWindow& window = app.window();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) window.fitInto(screen->availableGeometry().size());
    FirstShowLogger logger(sinceStart);
    application.installEventFilter(&logger);
    window.show();
    return QApplication::exec();
}
