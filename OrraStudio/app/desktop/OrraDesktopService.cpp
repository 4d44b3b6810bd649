#include "OrraStudio/app/desktop/OrraDesktopService.hpp"

#include "OrraStudio/app/OrraStudioApp.hpp"
#include "OrraStudio/launch/LocalFileAddress.hpp"
#include "OrraStudio/launch/OrraShortcutIntents.hpp"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QEventLoop>
#include <QTimer>

namespace orra {

namespace {

QString applicationID() { return QString::fromUtf8(OrraStudioApp::applicationID); }

} // namespace

OrraDesktopService::OrraDesktopService(QObject* parent) : QObject(parent) {}

OrraDesktopService::~OrraDesktopService() { release(); }

void OrraDesktopService::withdraw() {
    if (!objectExported_) return;
    objectExported_ = false;
    QDBusConnection::sessionBus().unregisterObject(QString::fromUtf8(objectPath));
}

void OrraDesktopService::release() {
    if (!registered_) return;
    registered_ = false;
    // The object first: a call that comes in between is told it is gone,
    // and its caller waits for the name to go.
    withdraw();
    QDBusConnection::sessionBus().unregisterService(applicationID());
}

OrraDesktopService::Registration OrraDesktopService::registerOnSessionBus() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return Registration::noBus;
    // The object first: a call that D-Bus activation queued for the name is
    // delivered as soon as the name is ours.
    if (!bus.registerObject(QString::fromUtf8(objectPath), QString::fromUtf8(interfaceName), this,
                            QDBusConnection::ExportAllSlots))
        return Registration::noBus;
    if (bus.registerService(applicationID())) {
        registered_ = true;
        objectExported_ = true;
        return Registration::owner;
    }
    bus.unregisterObject(QString::fromUtf8(objectPath));
    return bus.interface() && bus.interface()->isServiceRegistered(applicationID()) ? Registration::taken
                                                                                     : Registration::noBus;
}

void OrraDesktopService::serveQueuedCalls() {
    if (!registered_) return;
    // The bus sends in order and Qt delivers in order: once the answer to
    // this question is here, every call queued before it has been served.
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusMessage question = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    question.setArguments({applicationID()});
    QDBusPendingCallWatcher answer(bus.asyncCall(question));
    QEventLoop loop;
    connect(&answer, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(OrraDesktopBus::handOffTimeout, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void OrraDesktopService::Activate(const QVariantMap& platformData) {
    if (app_) app_->bringToFront(platformData);
}

void OrraDesktopService::Open(const QStringList& uris, const QVariantMap& platformData) {
    std::vector<std::filesystem::path> paths;
    for (const QString& uri : uris) {
        if (auto path = LocalFileAddress::path(uri)) {
            paths.push_back(std::move(*path));
            break; // only the first counts
        }
    }
    if (paths.empty() || !app_) return;
    app_->openFiles(paths);
    app_->bringToFront(platformData);
}

void OrraDesktopService::ActivateAction(const QString& actionName, const QVariantList& parameter,
                                        const QVariantMap& platformData) {
    const auto intent = OrraShortcutIntents::named(actionName);
    if (!intent) {
        sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("No action \"") + actionName +
                                                    QStringLiteral("\"; the actions are: ") +
                                                    OrraShortcutIntents::namesList());
        return;
    }
    if (!parameter.isEmpty()) {
        sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("The action \"") + actionName +
                                                    QStringLiteral("\" takes no parameter"));
        return;
    }
    if (app_) intent->perform(*app_, platformData);
}

} // namespace orra
