#include "OrraStudio/app/desktop/OrraDesktopService.hpp"

#include "OrraStudio/app/OrraStudioApp.hpp"
#include "OrraStudio/app/desktop/OrraShortcutIntents.hpp"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QEventLoop>
#include <QTimer>
#include <QDeadlineTimer>
#include <QUrl>

#include <cstdio>

namespace orra {

namespace {

QString applicationID() { return QString::fromUtf8(OrraStudioApp::applicationID); }

// The activation token or startup id a launcher passes, as GLib does.
QVariantMap platformDataFromEnvironment() {
    QVariantMap data;
    if (qEnvironmentVariableIsSet("XDG_ACTIVATION_TOKEN"))
        data.insert(QStringLiteral("activation-token"), qEnvironmentVariable("XDG_ACTIVATION_TOKEN"));
    if (qEnvironmentVariableIsSet("DESKTOP_STARTUP_ID"))
        data.insert(QStringLiteral("desktop-startup-id"), qEnvironmentVariable("DESKTOP_STARTUP_ID"));
    return data;
}

} // namespace

OrraDesktopService::OrraDesktopService(QObject* parent) : QObject(parent) {}

OrraDesktopService::~OrraDesktopService() {
    if (!registered_) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(applicationID());
    bus.unregisterObject(QString::fromUtf8(objectPath));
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
    QTimer::singleShot(std::chrono::milliseconds(handOffTimeout), &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

int OrraDesktopService::handOff(const OrraLaunchArguments& arguments, std::chrono::milliseconds timeout) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QDeadlineTimer deadline(timeout);
    const QVariantMap platformData = platformDataFromEnvironment();
    auto call = [&](const char* method, const QVariantList& callArguments) {
        QDBusMessage message = QDBusMessage::createMethodCall(applicationID(), QString::fromUtf8(objectPath),
                                                              QString::fromUtf8(interfaceName),
                                                              QString::fromUtf8(method));
        message.setArguments(callArguments);
        const int remaining = static_cast<int>(std::max<qint64>(1, deadline.remainingTime()));
        const QDBusMessage reply = bus.call(message, QDBus::Block, remaining);
        if (reply.type() == QDBusMessage::ErrorMessage) {
            const QString text = QStringLiteral("orra-studio: the running Orra Studio did not take over (") +
                                 reply.errorMessage() + QStringLiteral(")\n");
            std::fputs(text.toLocal8Bit().constData(), stderr);
            return false;
        }
        return true;
    };
    bool sent = false;
    if (arguments.openPath) {
        const QString uri =
            QUrl::fromLocalFile(QString::fromStdString(arguments.openPath->string())).toString(QUrl::FullyEncoded);
        if (!call("Open", {QStringList{uri}, platformData})) return 1;
        sent = true;
    }
    if (arguments.action) {
        if (!call("ActivateAction", {*arguments.action, QVariantList{}, platformData})) return 1;
        sent = true;
    }
    if (!sent && !call("Activate", {platformData})) return 1;
    return 0;
}

void OrraDesktopService::Activate(const QVariantMap& platformData) {
    if (app_) app_->bringToFront(platformData);
}

void OrraDesktopService::Open(const QStringList& uris, const QVariantMap& platformData) {
    std::vector<std::filesystem::path> paths;
    for (const QString& uri : uris) {
        if (auto path = OrraLaunchArguments::localFile(uri)) {
            paths.emplace_back(path->toStdString());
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
