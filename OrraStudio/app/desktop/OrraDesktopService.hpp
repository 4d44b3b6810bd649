#pragma once

// The application on the session bus: the object "/com/vantrel/OrraStudio"
// exports org.freedesktop.Application under the bus name of the application
// id. The first process owns the name; a later one hands its command line
// over to it (paths to Open, --action to ActivateAction, nothing to
// Activate) and exits. Calls are served on the main thread.

#include <QDBusContext>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <chrono>

namespace orra {

class OrraStudioApp;
struct OrraLaunchArguments;

class OrraDesktopService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    static constexpr const char* objectPath = "/com/vantrel/OrraStudio";
    static constexpr const char* interfaceName = "org.freedesktop.Application";
    static constexpr std::chrono::milliseconds handOffTimeout{5000};

    explicit OrraDesktopService(QObject* parent = nullptr);
    ~OrraDesktopService() override;

    // The application the calls go to; set before the event loop runs, so a
    // call queued before it existed finds it.
    void attach(OrraStudioApp* app) { app_ = app; }

    // Serves at once the calls the bus queued for the name before this
    // process owned it (the call that made D-Bus start the program): they
    // find the application as it is before its window content runs.
    void serveQueuedCalls();

    enum class Registration { owner, taken, noBus };
    // Exports the object, then requests the name (without queueing).
    Registration registerOnSessionBus();

    // A later process: sends its command line to the owner of the name.
    // 0 when the owner answered, 1 (with a message on stderr) when it failed
    // or gave no answer within the timeout.
    static int handOff(const OrraLaunchArguments& arguments, std::chrono::milliseconds timeout = handOffTimeout);

public slots:
    void Activate(const QVariantMap& platformData);
    void Open(const QStringList& uris, const QVariantMap& platformData);
    void ActivateAction(const QString& actionName, const QVariantList& parameter, const QVariantMap& platformData);

private:
    QPointer<OrraStudioApp> app_;
    bool registered_ = false;
};

} // namespace orra
