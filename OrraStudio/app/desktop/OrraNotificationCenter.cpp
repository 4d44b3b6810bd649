#include "OrraStudio/app/desktop/OrraNotificationCenter.hpp"

#include <QMetaObject>

#include <algorithm>

namespace orra {

OrraNotificationCenter& OrraNotificationCenter::defaultCenter() {
    static OrraNotificationCenter center;
    return center;
}

OrraNotificationCenter::Token OrraNotificationCenter::addObserver(const QString& name, QObject* context,
                                                                  Observer observer) {
    const std::lock_guard lock(mutex_);
    const Token token = next_++;
    entries_.push_back(Entry{token, name, QPointer<QObject>(context), std::move(observer)});
    return token;
}

void OrraNotificationCenter::removeObserver(Token token) {
    const std::lock_guard lock(mutex_);
    std::erase_if(entries_, [token](const Entry& entry) { return entry.token == token; });
}

void OrraNotificationCenter::post(const QString& name, const QVariantMap& userInfo) {
    std::vector<std::pair<QPointer<QObject>, Observer>> targets;
    {
        const std::lock_guard lock(mutex_);
        std::erase_if(entries_, [](const Entry& entry) { return entry.context.isNull(); });
        for (const Entry& entry : entries_)
            if (entry.name == name) targets.emplace_back(entry.context, entry.observer);
    }
    const OrraNotification notification{name, userInfo};
    for (auto& [context, observer] : targets) {
        // Direct on the context's own thread, queued from any other; a call
        // queued for a context that is destroyed meanwhile is dropped by Qt.
        if (QObject* target = context.data())
            QMetaObject::invokeMethod(target, [observer, notification] { observer(notification); },
                                      Qt::AutoConnection);
    }
}

} // namespace orra
