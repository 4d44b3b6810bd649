#include "OrraStudio/app/desktop/OrraShortcutIntents.hpp"

#include "OrraStudio/app/OrraStudioApp.hpp"
#include "OrraStudio/app/desktop/OrraNotificationCenter.hpp"

namespace orra {

namespace {
QString text(std::string_view value) { return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())); }
} // namespace

void OrraShortcutIntent::perform(OrraStudioApp& app, const QVariantMap& platformData) const {
    app.bringToFront(platformData);
    OrraNotificationCenter::defaultCenter().post(text(notification), {{text(userInfoKey), text(userInfoValue)}});
}

std::optional<OrraShortcutIntent> OrraShortcutIntents::named(const QString& actionName) {
    for (const OrraShortcutIntent& intent : all)
        if (text(intent.actionName) == actionName) return intent;
    return std::nullopt;
}

QString OrraShortcutIntents::namesList() {
    QStringList names;
    for (const OrraShortcutIntent& intent : all) names << text(intent.actionName);
    return names.join(QStringLiteral(", "));
}

} // namespace orra
