/*
 * Finds action names in OrraShortcutIntents::all by an exact, case-sensitive match; requested also
 * says on stderr, when nothing matches, every name it would take, and leaves the exit to its
 * caller.
 */
#include "OrraStudio/launch/OrraShortcutIntents.hpp"

#include "OrraStudio/launch/OrraLaunchArguments.hpp"

#include <QStringList>

#include <cstdio>

namespace orra {

namespace {
QString text(std::string_view value) { return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())); }
} // namespace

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

std::optional<OrraShortcutIntent> OrraShortcutIntents::requested(const QString& actionName) {
    auto intent = named(actionName);
    if (!intent) {
        const QString message = QStringLiteral("orra-studio: unknown action ") +
                                OrraLaunchArguments::quotedForTerminal(actionName.toStdString()) +
                                QStringLiteral("; the actions are: ") + namesList() + QStringLiteral("\n");
        std::fputs(message.toLocal8Bit().constData(), stderr);
    }
    return intent;
}

} // namespace orra
