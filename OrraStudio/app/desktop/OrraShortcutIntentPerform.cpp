#include "OrraStudio/launch/OrraShortcutIntents.hpp"

#include "OrraStudio/app/OrraStudioApp.hpp"
#include "OrraStudio/app/desktop/OrraNotificationCenter.hpp"

namespace orra {

void OrraShortcutIntent::perform(OrraStudioApp& app, const QVariantMap& platformData) const {
    const auto text = [](std::string_view value) {
        return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
    };
    app.bringToFront(platformData);
    OrraNotificationCenter::defaultCenter().post(text(notification), {{text(userInfoKey), text(userInfoValue)}});
}

} // namespace orra
