#pragma once

// The application on the session bus: the object "/com/vantrel/OrraStudio"
// exports org.freedesktop.Application under the bus name of the application
// id. The first process owns the name; a later one hands its command line
// over to it (OrraDesktopBus::handOff) and exits. Calls are served on the
// main thread.

#include "OrraStudio/launch/OrraDesktopBus.hpp"

#include <QDBusContext>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

namespace orra {

class OrraStudioApp;

class OrraDesktopService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    static constexpr const char* objectPath = OrraDesktopBus::objectPath;
    static constexpr const char* interfaceName = OrraDesktopBus::interfaceName;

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
    // Takes the object down: a call from now on is told it is gone, and its
    // caller waits for the name to go. For the program's end.
    void withdraw();
    // Withdraws, then lets the name go, so that a start while the program
    // ends takes its place. Safe to call again.
    void release();

public slots:
    void Activate(const QVariantMap& platformData);
    void Open(const QStringList& uris, const QVariantMap& platformData);
    void ActivateAction(const QString& actionName, const QVariantList& parameter, const QVariantMap& platformData);

private:
    QPointer<OrraStudioApp> app_;
    bool registered_ = false;
    bool objectExported_ = false;
};

} // namespace orra
