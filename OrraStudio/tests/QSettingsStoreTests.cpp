// The user defaults on QSettings: texts and data kept apart, values that
// survive a new store on the same file, and the recent-project list of the
// workspace state stored there.

#include "OrraStudio/state/QSettingsStore.hpp"

#include "StateTestSupport.hpp"

#include "VantrelCore/support/Files.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>

#include <atomic>
#include <thread>

namespace q_settings_store_tests {
using namespace orra;
using namespace orra::testing;

namespace {

class QSettingsStoreTest : public StateTest {
protected:
    QString iniPath() const { return QString::fromStdString((root / "settings.ini").string()); }
};

TEST_F(QSettingsStoreTest, TextsAndDataSurviveANewStoreAndStayApart) {
    const std::string bytes("\x00\xff{\"a\":1}\n", 10);
    {
        QSettingsStore store(iniPath());
        ASSERT_TRUE(store.writeText("orrastudio.v6.ai.model", "gpt-ä"));
        ASSERT_TRUE(store.writeData("vantrel.orra.desktop.fieldStudio.v6", bytes));
        ASSERT_TRUE(store.writeText("com.vantrel.orra-studio.eulaAccepted", ""));
    }
    QSettingsStore reopened(iniPath());
    EXPECT_EQ(reopened.readText("orrastudio.v6.ai.model"), "gpt-ä");
    EXPECT_EQ(reopened.readData("vantrel.orra.desktop.fieldStudio.v6"), bytes);
    EXPECT_EQ(reopened.readText("com.vantrel.orra-studio.eulaAccepted"), "");
    // A reader of the other kind finds nothing.
    EXPECT_EQ(reopened.readData("orrastudio.v6.ai.model"), std::nullopt);
    EXPECT_EQ(reopened.readText("vantrel.orra.desktop.fieldStudio.v6"), std::nullopt);
    EXPECT_EQ(reopened.readText("missing"), std::nullopt);
}

TEST_F(QSettingsStoreTest, WritingReplacesAndRemovingForgets) {
    QSettingsStore store(iniPath());
    ASSERT_TRUE(store.writeText("k", "one"));
    ASSERT_TRUE(store.writeData("k", "two"));
    EXPECT_EQ(store.readText("k"), std::nullopt);
    EXPECT_EQ(store.readData("k"), "two");
    ASSERT_TRUE(store.remove("k"));
    ASSERT_TRUE(store.remove("never there"));
    EXPECT_EQ(QSettingsStore(iniPath()).readData("k"), std::nullopt);
}

TEST_F(QSettingsStoreTest, DataLivesInAFileOfItsOwnAndEarlierDataStillReads) {
    const std::string draft(3 << 20, 'd'); // a draft with media is large
    QSettingsStore store(iniPath());
    ASSERT_TRUE(store.writeText("small", "text"));
    ASSERT_TRUE(store.writeData("vantrel.orra.desktop.fieldStudio.v6", draft));
    EXPECT_EQ(vantrel::Files::readAll(root / "settings.ini.vantrel.orra.desktop.fieldStudio.v6.data"), draft);
    EXPECT_LT(std::filesystem::file_size(root / "settings.ini"), 1000u);

    {
        QSettings earlier(iniPath(), QSettings::IniFormat); // data as an earlier version stored it
        earlier.setValue("old/key", QByteArray("old bytes"));
    }
    QSettingsStore reopened(iniPath());
    EXPECT_EQ(reopened.readData("old/key"), "old bytes");
    ASSERT_TRUE(reopened.writeData("old/key", "new bytes"));
    EXPECT_EQ(QSettingsStore(iniPath()).readData("old/key"), "new bytes");
    ASSERT_TRUE(reopened.writeText("old/key", "now a text"));
    EXPECT_EQ(reopened.readData("old/key"), std::nullopt);
}

// Counts the update events Qt hands a settings object on this thread.
class SettingsUpdates : public QObject {
public:
    int handed = 0;
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (event->type() == QEvent::UpdateRequest && qobject_cast<QSettings*>(receiver)) ++handed;
        return false;
    }
};

TEST_F(QSettingsStoreTest, WritersOnSeveralThreadsEachLeaveAWholeValue) {
    QSettingsStore store(iniPath());
    SettingsUpdates updates;
    QCoreApplication::instance()->installEventFilter(&updates);
    std::atomic<int> running = 4;
    std::vector<std::jthread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([&store, &running, t] {
            for (int i = 0; i < 5; ++i) {
                EXPECT_TRUE(store.writeData("shared", std::string(1000, char('a' + t))));
                EXPECT_TRUE(store.writeText("text" + std::to_string(t), std::to_string(i)));
                (void)store.readData("shared");
            }
            --running;
        });
    // The window's thread goes on handling its events meanwhile, and reads.
    while (running > 0) {
        QCoreApplication::processEvents();
        (void)store.readText("text0");
    }
    writers.clear();
    QCoreApplication::processEvents();
    QCoreApplication::instance()->removeEventFilter(&updates);
    // No write on another thread left Qt an update to run here, outside the store's lock.
    EXPECT_EQ(updates.handed, 0);
    const std::optional<std::string> value = store.readData("shared");
    ASSERT_TRUE(value);
    EXPECT_EQ(*value, std::string(1000, value->front()));
    EXPECT_EQ(store.readText("text3"), "4");
}

TEST_F(QSettingsStoreTest, TheRecentListLivesUnderItsKeyAcrossLaunches) {
    const auto first = makePackage("First", "First");
    const auto second = makePackage("Second", "Second");
    {
        auto store = std::make_shared<QSettingsStore>(iniPath());
        OrraStudioState state({store, dialogs, fixedNow});
        state.openProject(first);
        state.openProject(second);
    }
    auto store = std::make_shared<QSettingsStore>(iniPath());
    EXPECT_TRUE(store->readText("orrastudio.v6.recentProjects"));
    OrraStudioState relaunched({store, dialogs, fixedNow});
    EXPECT_EQ(relaunched.recentProjects(), (std::vector<std::filesystem::path>{second, first}));
}

} // namespace

namespace {

TEST_F(QSettingsStoreTest, AStoreThatCannotBeWrittenSaysSo) {
    std::filesystem::create_directories(root / "settings.ini"); // a folder where the file belongs
    QSettingsStore store(iniPath());
    EXPECT_FALSE(store.writeText("k", "v"));
    EXPECT_FALSE(store.writeData("k", "v"));
    // Nothing was stored, so nothing reads back.
    EXPECT_EQ(store.readText("k"), std::nullopt);
    EXPECT_EQ(store.readData("k"), std::nullopt);
}

} // namespace
}  // namespace q_settings_store_tests
