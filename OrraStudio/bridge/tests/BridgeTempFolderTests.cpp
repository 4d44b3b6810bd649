// The run's private folder: what a killed run leaves is removed at the next
// start, and nothing else is.

#include "BridgeTestSupport.hpp"

#include "OrraStudio/bridge/BridgeTempFolder.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace bridge_temp_folder_tests {

using namespace orra;
namespace fs = std::filesystem;

class BridgeTempFolderTest : public orra::testing::BridgeTest {
protected:
    void TearDown() override {
        if (lock_ >= 0) ::close(lock_);
        if (hadTemporary_) ::setenv("TMPDIR", temporary_.c_str(), 1);
        else ::unsetenv("TMPDIR");
        BridgeTest::TearDown();
    }
    // The system temporary folder is `folder` from now on.
    void useTemporaryFolder(const fs::path& folder) {
        if (const char* value = std::getenv("TMPDIR")) {
            hadTemporary_ = true;
            temporary_ = value;
        }
        ::setenv("TMPDIR", folder.c_str(), 1);
    }
    // Holds the run record's lock, as a live run does.
    void holdRecord(const fs::path& folder) {
        lock_ = ::open((folder / ".owner").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(lock_, 0);
        ASSERT_EQ(::flock(lock_, LOCK_EX | LOCK_NB), 0);
    }

private:
    bool hadTemporary_ = false;
    std::string temporary_;
    int lock_ = -1;
};

TEST_F(BridgeTempFolderTest, OnlyFoldersOfKilledRunsOfThisAccountAreRemoved) {
    // A run killed as the system kills: the test binary run again, in a
    // process of its own, makes its folder in the place the environment names.
    if (std::getenv("ORRA_LEFTOVER_BASE") == nullptr) ::setenv("ORRA_LEFTOVER_BASE", (root / "tmp").c_str(), 1);
    const fs::path base = std::getenv("ORRA_LEFTOVER_BASE");
    fs::create_directories(base);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::setenv("TMPDIR", base.c_str(), 1);
            BridgeTempFolder::writeFile(BridgeTempFolder::path() / "php-router.php", "<?php // the token");
            ::raise(SIGKILL);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    ::unsetenv("ORRA_LEFTOVER_BASE");
    std::vector<fs::path> made;
    for (const auto& entry : fs::directory_iterator(base)) made.push_back(entry.path());
    ASSERT_EQ(made.size(), 1u);
    const fs::path killed = made[0];
    EXPECT_TRUE(fs::exists(killed / "php-router.php"));

    // Beside it: a live run's folder, one whose run has not written its
    // record yet, one without a record, another account's, a link to a
    // killed run's folder elsewhere, a plain file, and a name of another form.
    const fs::path live = base / "orra-studio-live01";
    const fs::path unwritten = base / "orra-studio-empty1";
    const fs::path unrecorded = base / "orra-studio-none01";
    const fs::path foreign = base / "orra-studio-other1";
    const fs::path linked = base / "orra-studio-link01";
    const fs::path elsewhere = root / "elsewhere";
    const fs::path file = base / "orra-studio-file01";
    const fs::path longer = base / "orra-studio-killed-long";
    for (const fs::path& copy : {live, unwritten, unrecorded, foreign, elsewhere, longer})
        fs::copy(killed, copy, fs::copy_options::recursive);
    fs::resize_file(unwritten / ".owner", 0);
    fs::remove(unrecorded / ".owner");
    fs::create_directory_symlink(elsewhere, linked);
    write(file, "");
    const bool otherAccount = ::geteuid() == 0 && ::chown(foreign.c_str(), 65534, 65534) == 0;
    holdRecord(live);

    useTemporaryFolder(base);
    BridgeTempFolder::removeLeftovers();
    EXPECT_FALSE(fs::exists(killed));
    for (const fs::path& kept : {live, unwritten, unrecorded, linked, elsewhere, file, longer})
        EXPECT_TRUE(fs::exists(kept)) << kept;
    EXPECT_TRUE(fs::exists(elsewhere / "php-router.php"));
    if (otherAccount) EXPECT_TRUE(fs::exists(foreign));
}

} // namespace bridge_temp_folder_tests
