// What the desktop reads about the application, as registered for the build:
// the desktop entry with its five actions, and the ".vorrafield" type.

#include "DesktopTestSupport.hpp"

#include <QFile>
#include <QMimeDatabase>

namespace desktop_entry_tests {

using namespace orra;
using namespace orra::desktoptest;

QString dataHome() { return qEnvironmentVariable("XDG_DATA_HOME"); }
QString desktopFile() { return dataHome() + QStringLiteral("/applications/com.vantrel.OrraStudio.desktop"); }

// The values of one key in each group of a desktop entry, by group name.
std::map<QString, QString> valuesByGroup(const QString& path, const QString& key) {
    // If the file cannot be opened, the check fails but the test goes on: nothing is read, the map
    // comes back empty, and a later at() throws.
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    std::map<QString, QString> values;
    QString group;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        // A header "[Desktop Action new-project]" becomes the group "Desktop Action new-project".
        // Matching needs the exact prefix "Name=", so "Name[de]=" and "GenericName=" are not
        // taken. A repeated key in one group keeps its last value.
        if (line.startsWith(QLatin1Char('['))) group = line.mid(1, line.size() - 2);
        else if (line.startsWith(key + QLatin1Char('='))) values[group] = line.mid(key.size() + 1);
    }
    return values;
}

TEST(DesktopEntry, IsValidAndOffersTheFiveActionsInOrderWithTheirTitles) {
    // Warnings count as a failure too: the validator must exit 0 and print nothing at all.
    Ran ran = runProgram(QStringLiteral("desktop-file-validate"), {desktopFile()});
    EXPECT_EQ(ran.exitCode, 0);
    EXPECT_EQ(ran.out + ran.err, QString()) << (ran.out + ran.err).toStdString();

    // The action list comes from the application over D-Bus, not from the file, and its order is
    // compared exactly.
    ran = runProgram(QStringLiteral("gapplication"), {QStringLiteral("list-actions"), applicationID()});
    EXPECT_EQ(ran.exitCode, 0) << ran.err.toStdString();
    // SkipEmptyParts drops the empty piece after the final line feed.
    EXPECT_EQ(ran.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts),
              QStringList({"open-joint-displays", "open-report-builder", "open-overview", "new-project", "import-data"}));

    const auto names = valuesByGroup(desktopFile(), QStringLiteral("Name"));
    const auto commands = valuesByGroup(desktopFile(), QStringLiteral("Exec"));
    const std::pair<const char*, const char*> titles[] = {{"open-joint-displays", "Open Joint Displays"},
                                                          {"open-report-builder", "Open Report Builder"},
                                                          {"open-overview", "Open Project Overview"},
                                                          {"new-project", "New Orra Studio Project"},
                                                          {"import-data", "Import Data in Orra Studio"}};
    for (const auto& [action, title] : titles) {
        // The group name is built from the action, for example "Desktop Action import-data".
        const QString group = QStringLiteral("Desktop Action ") + QString::fromUtf8(action);
        // at() throws if the entry lacks that action's group, which fails the test.
        EXPECT_EQ(names.at(group), QString::fromUtf8(title));
        // For example, the Exec line of new-project must end with " --action new-project".
        EXPECT_TRUE(commands.at(group).endsWith(QStringLiteral(" --action ") + QString::fromUtf8(action)));
    }
    // The main Exec line must end with %F, so a launch passes any number of files.
    EXPECT_TRUE(commands.at(QStringLiteral("Desktop Entry")).endsWith(QStringLiteral(" %F")));
    EXPECT_EQ(valuesByGroup(desktopFile(), QStringLiteral("DBusActivatable")).at(QStringLiteral("Desktop Entry")),
              QStringLiteral("true"));
}

TEST(DesktopEntry, FieldPackagesHaveTheirTypeAndOpenWithTheApplication) {
    // An empty ZIP archive named as a field package.
    const QString path = qEnvironmentVariable("XDG_CACHE_HOME") + QStringLiteral("/wave 1.vorrafield");
    // The cache folder may not exist yet, and the file cannot be opened without it.
    QDir().mkpath(qEnvironmentVariable("XDG_CACHE_HOME"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
    file.close();

    // The type must come from the shared MIME database that the build registered, and it must
    // inherit ZIP.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    EXPECT_EQ(type.name(), QStringLiteral("application/x-vorrafield"));
    EXPECT_TRUE(type.inherits(QStringLiteral("application/zip")));

    // GIO does its own lookup, separate from Qt's, so both must name the same type.
    Ran ran = runProgram(QStringLiteral("gio"), {QStringLiteral("info"), QStringLiteral("-a"),
                                                 QStringLiteral("standard::content-type"), path});
    EXPECT_TRUE(ran.out.contains(QStringLiteral("standard::content-type: application/x-vorrafield")))
        << ran.out.toStdString() << ran.err.toStdString();
    // "gio mime" with only a type lists the applications for it, and this desktop file must be
    // among them.
    ran = runProgram(QStringLiteral("gio"), {QStringLiteral("mime"), QStringLiteral("application/x-vorrafield")});
    EXPECT_TRUE(ran.out.contains(QStringLiteral("com.vantrel.OrraStudio.desktop"))) << ran.out.toStdString();
}

} // namespace desktop_entry_tests
