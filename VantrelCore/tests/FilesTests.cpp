#include "VantrelCore/support/Files.hpp"

#include "VantrelCore/tests/TemporaryFolderTest.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vantrel {
namespace files_tests {

namespace {

namespace fs = std::filesystem;

class FilesTest : public testing::TemporaryFolderTest {
protected:
    // Names in the folder, so a left-behind temporary file shows up.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(root)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(FilesTest, AtomicWriteCreatesAndReplacesTheWholeContent) {
    const fs::path target = root / "project.json";
    Files::writeAtomically(target, "{\n  \"first\": \"a much longer first version\"\n}");
    EXPECT_EQ(Files::readAll(target), "{\n  \"first\": \"a much longer first version\"\n}");

    Files::writeAtomically(target, "{}");
    EXPECT_EQ(Files::readAll(target), "{}"); // nothing of the longer old content remains

    Files::writeAtomically(target, "");
    EXPECT_EQ(Files::readAll(target), "");
    EXPECT_EQ(entries(), std::vector<std::string>{"project.json"});
}

TEST_F(FilesTest, AtomicWriteOfPiecesWritesThemInOrder) {
    // More pieces than one system call takes (1,024), empty ones among them,
    // at the start and at the end.
    std::vector<std::string> parts = {""};
    std::mt19937 random(11);
    for (int i = 0; i < 2500; ++i) parts.push_back(std::string(random() % 7, static_cast<char>('a' + i % 26)));
    parts.push_back("");
    const std::vector<std::string_view> pieces(parts.begin(), parts.end());
    std::string whole;
    for (const std::string& part : parts) whole += part;

    const fs::path target = root / "package.zip";
    Files::writeAtomically(target, pieces);
    EXPECT_EQ(Files::readAll(target), whole);
    Files::writeAtomically(target, std::vector<std::string_view>{});
    EXPECT_EQ(Files::readAll(target), "");
    EXPECT_EQ(entries(), std::vector<std::string>{"package.zip"});
}

TEST_F(FilesTest, AtomicWriteKeepsThePermissionsOfTheReplacedFile) {
    const fs::path target = root / "settings.json";
    write(target, "old");
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    Files::writeAtomically(target, "new");
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    // A new file gets the usual permissions, not those of a private temporary.
    const fs::path fresh = root / "fresh.json";
    const mode_t mask = ::umask(022);
    Files::writeAtomically(fresh, "x");
    ::umask(mask);
    EXPECT_EQ(fs::status(fresh).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
}

TEST_F(FilesTest, EveryFailedStepLeavesTheOldFileAndNoTemporary) {
    const fs::path target = root / "workspace.json";
    for (const std::string step : {"open", "write", "sync", "rename"}) {
        write(target, "old content");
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
        Files::writeAtomically(root / "absent" / "area.json", "{}");
        ADD_FAILURE() << "no error";
    } catch (const FileWriteError& error) {
        EXPECT_STREQ(error.what(), "The file \"area.json\" could not be saved: No such file or directory.");
    }
    // A folder in the target's place stays as it was.
    fs::create_directory(root / "taken");
    EXPECT_THROW(Files::writeAtomically(root / "taken", "{}"), FileWriteError);
    EXPECT_TRUE(fs::is_directory(root / "taken"));
    EXPECT_EQ(entries(), std::vector<std::string>{"taken"});
}

TEST_F(FilesTest, ExclusiveCreateNeverReplacesAFile) {
    const fs::path target = root / "audit_log.json";
    Files::createExclusively(target, "[]");
    EXPECT_EQ(Files::readAll(target), "[]");
    // A second writer finds the file (or a folder, or a dangling link) and refuses; nothing is touched.
    fs::create_directory(root / "dataset");
    fs::create_symlink(root / "nowhere", root / "link.json");
    for (const fs::path& taken : {target, root / "dataset", root / "link.json"}) {
        try {
            Files::createExclusively(taken, "{\"replaced\": true}");
            ADD_FAILURE() << "no error for " << taken;
        } catch (const FileWriteError& error) {
            EXPECT_EQ(error.what(), "The file \"" + taken.filename().string() + "\" could not be saved: File exists.");
        }
    }
    EXPECT_EQ(Files::readAll(target), "[]");
    EXPECT_FALSE(fs::exists(root / "nowhere"));
    EXPECT_STREQ(Files::writeError(target, EEXIST).what(), "The file \"audit_log.json\" could not be saved: File exists.");
}

TEST_F(FilesTest, ExclusiveCreateRemovesWhatAFailedWriteLeft) {
    for (const std::string step : {"open", "write", "sync"}) {
        Files::setWriteFailureInjectionForTesting([&](std::string_view s) { return s == step; });
        EXPECT_THROW(Files::createExclusively(root / "variable_map.json", "[]"), FileWriteError) << step;
        Files::setWriteFailureInjectionForTesting(nullptr);
        EXPECT_TRUE(entries().empty()) << step;
    }
    EXPECT_THROW(Files::createExclusively(root / "absent" / "x.json", "[]"), FileWriteError);
}

TEST_F(FilesTest, LongFileNamesStillGetATemporary) {
    const std::string name = std::string(250, 'n') + ".json"; // 255 bytes, the longest allowed
    Files::writeAtomically(root / name, "{}");
    EXPECT_EQ(Files::readAll(root / name), "{}");
}

TEST_F(FilesTest, ReadAllReturnsTheExactBytes) {
    std::string bytes;
    std::mt19937 generator(7);
    for (int i = 0; i < 300000; ++i) bytes.push_back(static_cast<char>(generator() & 0xFF)); // NULs included
    const fs::path target = root / "data.bin";
    write(target, bytes);
    EXPECT_EQ(Files::readAll(target), bytes);
}

TEST_F(FilesTest, ReadFailuresNameTheFileAndTheReason) {
    try {
        Files::readAll(root / "missing.csv");
        ADD_FAILURE() << "no error";
    } catch (const FileReadError& error) {
        EXPECT_STREQ(error.what(), "The file \"missing.csv\" could not be read: No such file or directory.");
    }
    try {
        Files::readAll(root);
        ADD_FAILURE() << "no error";
    } catch (const FileReadError& error) {
        EXPECT_NE(std::string(error.what()).find("could not be read: Is a directory."), std::string::npos);
    }
    // Caught as the user-facing base, like every error shown to the user.
    EXPECT_THROW(Files::readAll(root / "missing.csv"), UserFacingError);
}

} // namespace
}  // namespace files_tests
} // namespace vantrel
