// The planted library (PlantedLibrary.cpp) dressed as a Qt platform-theme
// plugin: Qt's plugin loader opens it when it is asked for the theme its
// metadata names ("-platformthemez") from a plugin folder it was given, and
// its constructor leaves the mark.

#include <QObject>
#include <QtPlugin>

class PlantedThemePlugin : public QObject {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QPA.QPlatformThemeFactoryInterface.5.1" FILE "PlantedPlugin.json")
};

#include "PlantedPlugin.moc"
