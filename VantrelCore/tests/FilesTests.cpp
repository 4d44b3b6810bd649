#include "VantrelCore/support/Files.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vantrel {
namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("vantrel-files-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder_);
    }
    void TearDown() override {
        Files::setWriteFailureInjectionForTesting(nullptr);
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    static void writePlain(const fs::path& path, const std::string& bytes) {
        std::ofstream out(path, std::ios::binary);
        out << bytes;
    }

    // Names in the folder, so a left-behind temporary file shows up.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path folder_;
};

TEST_F(FilesTest, AtomicWriteCreatesAndReplacesTheWholeContent) {
    const fs::path target = folder_ / "project.json";
    Files::writeAtomically(target, "{\n  \"first\": \"a much longer first version\"\n}");
    EXPECT_EQ(Files::readAll(target), "{\n  \"first\": \"a much longer first version\"\n}");

    Files::writeAtomically(target, "{}");
    EXPECT_EQ(Files::readAll(target), "{}"); // nothing of the longer old content remains

    Files::writeAtomically(target, "");
    EXPECT_EQ(Files::readAll(target), "");
    EXPECT_EQ(entries(), std::vector<std::string>{"project.json"});
}

TEST_F(FilesTest, AtomicWriteKeepsThePermissionsOfTheReplacedFile) {
    const fs::path target = folder_ / "settings.json";
    writePlain(target, "old");
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    Files::writeAtomically(target, "new");
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    // A new file gets the usual permissions, not those of a private temporary.
    const fs::path fresh = folder_ / "fresh.json";
    const mode_t mask = ::umask(022);
    Files::writeAtomically(fresh, "x");
    ::umask(mask);
    EXPECT_EQ(fs::status(fresh).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
}

TEST_F(FilesTest, EveryFailedStepLeavesTheOldFileAndNoTemporary) {
    const fs::path target = folder_ / "workspace.json";
    for (const std::string step : {"open", "write", "sync", "rename"}) {
        writePlain(target, "old content");
        std::vector<std::string> calls;
        Files::setWriteFailureInjectionForTesting([&](std::string_view s) {
            calls.emplace_back(s);
            return s == step;
        });
        try {
            Files::writeAtomically(target, "new content");
            ADD_FAILURE() << "no error for a failed " << step;
        } catch (const FileWriteError& error) {
            EXPECT_STREQ(error.what(), "The file \"workspace.json\" could not be saved: Input/output error.");
        }
        Files::setWriteFailureInjectionForTesting(nullptr);
        EXPECT_EQ(calls.back(), step);
        EXPECT_EQ(Files::readAll(target), "old content") << step;
        EXPECT_EQ(entries(), std::vector<std::string>{"workspace.json"}) << step;
    }
    // The same steps, none failing, in this order.
    std::vector<std::string> calls;
    Files::setWriteFailureInjectionForTesting([&](std::string_view s) {
        calls.emplace_back(s);
        return false;
    });
    Files::writeAtomically(target, "new content");
    EXPECT_EQ(calls, (std::vector<std::string>{"open", "write", "sync", "rename"}));
    EXPECT_EQ(Files::readAll(target), "new content");
}

TEST_F(FilesTest, WriteFailuresOfTheSystemAreReported) {
    // Missing folder.
    try {
        Files::writeAtomically(folder_ / "absent" / "area.json", "{}");
        ADD_FAILURE() << "no error";
    } catch (const FileWriteError& error) {
        EXPECT_STREQ(error.what(), "The file \"area.json\" could not be saved: No such file or directory.");
    }
    // A folder in the target's place stays as it was.
    fs::create_directory(folder_ / "taken");
    EXPECT_THROW(Files::writeAtomically(folder_ / "taken", "{}"), FileWriteError);
    EXPECT_TRUE(fs::is_directory(folder_ / "taken"));
    EXPECT_EQ(entries(), std::vector<std::string>{"taken"});
}

TEST_F(FilesTest, LongFileNamesStillGetATemporary) {
    const std::string name = std::string(250, 'n') + ".json"; // 255 bytes, the longest allowed
    Files::writeAtomically(folder_ / name, "{}");
    EXPECT_EQ(Files::readAll(folder_ / name), "{}");
}

TEST_F(FilesTest, ReadAllReturnsTheExactBytes) {
    std::string bytes;
    std::mt19937 generator(7);
    for (int i = 0; i < 300000; ++i) bytes.push_back(static_cast<char>(generator() & 0xFF)); // NULs included
    const fs::path target = folder_ / "data.bin";
    writePlain(target, bytes);
    EXPECT_EQ(Files::readAll(target), bytes);
}

TEST_F(FilesTest, ReadFailuresNameTheFileAndTheReason) {
    try {
        Files::readAll(folder_ / "missing.csv");
        ADD_FAILURE() << "no error";
    } catch (const FileReadError& error) {
        EXPECT_STREQ(error.what(), "The file \"missing.csv\" could not be read: No such file or directory.");
    }
    try {
        Files::readAll(folder_);
        ADD_FAILURE() << "no error";
    } catch (const FileReadError& error) {
        EXPECT_NE(std::string(error.what()).find("could not be read: Is a directory."), std::string::npos);
    }
    // Caught as the user-facing base, like every error shown to the user.
    EXPECT_THROW(Files::readAll(folder_ / "missing.csv"), UserFacingError);
}

} // namespace
} // namespace vantrel
