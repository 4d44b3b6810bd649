/*
 * Asks the bus daemon whether the application's name is held, and sends the parsed command line to
 * the holder as org.freedesktop.Application calls, all under one deadline. An error saying the
 * object or the name is gone makes the hand-off wait for the ending owner to let the name go, so
 * that the caller starts in its place.
 */
#include "OrraStudio/launch/OrraDesktopBus.hpp"

#include "OrraStudio/launch/LocalFileAddress.hpp"
#include "OrraStudio/launch/OrraLaunchArguments.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QStringList>
#include <QThread>
#include <QVariantList>
#include <QVariantMap>

#include <algorithm>
#include <cstdio>

namespace orra {

namespace {

QString applicationName() { return QString::fromUtf8(OrraDesktopBus::applicationID); }

// The activation token or startup id a launcher passes, as GLib does.
QVariantMap platformDataFromEnvironment() {
    QVariantMap data;
    // Each key is added only when its variable is set, even to an empty value; with neither set,
    // the map is empty.
    if (qEnvironmentVariableIsSet("XDG_ACTIVATION_TOKEN"))
        data.insert(QStringLiteral("activation-token"), qEnvironmentVariable("XDG_ACTIVATION_TOKEN"));
    if (qEnvironmentVariableIsSet("DESKTOP_STARTUP_ID"))
        data.insert(QStringLiteral("desktop-startup-id"), qEnvironmentVariable("DESKTOP_STARTUP_ID"));
    return data;
}

} // namespace

bool OrraDesktopBus::nameHasOwner(std::chrono::milliseconds timeout) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QDBusMessage question = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    question.setArguments({applicationName()});
    // A timeout or an error comes back as an ErrorMessage, not a ReplyMessage, and so reads as
    // false.
    const QDBusMessage answer = bus.call(question, QDBus::Block, static_cast<int>(timeout.count()));
    return answer.type() == QDBusMessage::ReplyMessage && answer.arguments().size() == 1 &&
           answer.arguments().front().toBool();
}

int OrraDesktopBus::handOff(const OrraLaunchArguments& arguments, std::chrono::milliseconds timeout) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Open and then ActivateAction share this one deadline, so the second call gets only the time
    // the first left.
    const QDeadlineTimer deadline(timeout);
    const QVariantMap platformData = platformDataFromEnvironment();
    // 0 sent, 1 failed (said), ownerEnded.
    auto call = [&](const char* method, const QVariantList& callArguments) {
        QDBusMessage message = QDBusMessage::createMethodCall(applicationName(), QString::fromUtf8(objectPath),
                                                              QString::fromUtf8(interfaceName),
                                                              QString::fromUtf8(method));
        message.setArguments(callArguments);
        // Once the deadline has passed, remainingTime is 0; the floor of 1 ms keeps the call's
        // timeout positive.
        const int remaining = static_cast<int>(std::max<qint64>(1, deadline.remainingTime()));
        const QDBusMessage reply = bus.call(message, QDBus::Block, remaining);
        // Any answer that is not an error counts as sent, including an empty reply.
        if (reply.type() != QDBusMessage::ErrorMessage) return 0;
        // An owner whose window has closed takes down its object, then lets
        // the name go: once it has, this start takes its place.
        const QString error = reply.errorName();
        if (error == QLatin1String("org.freedesktop.DBus.Error.UnknownObject") ||
            error == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
            error == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")) {
            // Polls every 50 ms for up to endingOwnerTimeout, outside the hand-off deadline; each
            // nameHasOwner() may itself block for handOffTimeout.
            const QDeadlineTimer ending(endingOwnerTimeout);
            while (nameHasOwner() && !ending.hasExpired()) QThread::msleep(50);
            // A name still held after the wait falls through and is said as a failure.
            if (!nameHasOwner()) return ownerEnded;
        }
        const QString text = QStringLiteral("orra-studio: the running Orra Studio did not take over (") +
                             reply.errorMessage() + QStringLiteral(")\n");
        std::fputs(text.toLocal8Bit().constData(), stderr);
        return 1;
    };
    // With both a path and an action, Open goes first; 1 or ownerEnded from it returns before
    // ActivateAction is sent.
    if (arguments.openPath) {
        // The name's bytes as the address's escapes: Open takes text.
        if (const int sent = call("Open", {QStringList{LocalFileAddress::of(*arguments.openPath)}, platformData}))
            return sent;
    }
    if (arguments.action) {
        if (const int sent = call("ActivateAction", {*arguments.action, QVariantList{}, platformData})) return sent;
    }
    // Activate is sent only for a bare command line; a path or an action alone ends with 0 once
    // its call was answered.
    if (!arguments.openPath && !arguments.action) return call("Activate", {platformData});
    return 0;
}

} // namespace orra
