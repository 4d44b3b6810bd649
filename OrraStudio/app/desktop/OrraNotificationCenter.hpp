#pragma once

// A small in-process notification centre: a name and a user-info map, posted
// from any thread, delivered to each observer on its context object's thread
// (the main thread for the application). The shortcut actions post through
// the default centre; the application observes it.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace orra {

struct OrraNotification {
    QString name;
    QVariantMap userInfo; // empty when the poster gave none
};

class OrraNotificationCenter {
public:
    using Observer = std::function<void(const OrraNotification&)>;
    using Token = std::uint64_t;

    static OrraNotificationCenter& defaultCenter();

    // Observes one name; the observer runs on context's thread and never
    // after context is gone.
    Token addObserver(const QString& name, QObject* context, Observer observer);
    void removeObserver(Token token);

    // Thread-safe; returns at once when posted from another thread than an
    // observer's (the observer runs later, on its own thread).
    void post(const QString& name, const QVariantMap& userInfo = {});

private:
    struct Entry {
        Token token;
        QString name;
        QPointer<QObject> context;
        Observer observer;
    };
    std::mutex mutex_;
    std::vector<Entry> entries_;
    Token next_ = 1;
};

} // namespace orra
