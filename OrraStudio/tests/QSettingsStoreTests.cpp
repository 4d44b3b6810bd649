// The user defaults on QSettings: texts and data kept apart, values that
// survive a new store on the same file, and the recent-project list of the
// workspace state stored there.

#include "OrraStudio/state/QSettingsStore.hpp"

#include "StateTestSupport.hpp"

#include <gtest/gtest.h>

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
