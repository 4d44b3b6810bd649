#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/RegularFile.hpp"
#include "VantrelCore/support/Text.hpp"

#include "VantrelCore/tests/TemporaryFolderTest.hpp"
#include "testing/StoppedChild.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <future>
#include <random>
#include <string>
#include <string_view>
#include <stdexcept>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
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
    EXPECT_EQ(calls, (std::vector<std::string>{"open", "write", "sync", "rename", "sync folder"}));
    EXPECT_EQ(Files::readAll(target), "new content");
    // The folder's sync comes once the file is in place: its failure is none of the write's.
    Files::setWriteFailureInjectionForTesting([&](std::string_view s) { return s == "sync folder"; });
    Files::writeAtomically(target, "newer content");
    EXPECT_EQ(Files::readAll(target), "newer content");
}

// Every file of the folder (recursively) and its bytes, to see what a write touched.
std::map<std::string, std::string> contentsOf(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (!entry.is_symlink() && entry.is_regular_file())
            files[entry.path().lexically_relative(folder).generic_string()] = Files::readAll(entry.path());
    return files;
}

// A write lands in the folder it opened or nowhere: the folder renamed away
// and a copy put in its place (a sync, a restore) at any step of the write,
// the copy carrying the temporary as it stood. The rename used to go by path
// and put the copied, partly written temporary in place in the copy. Now
// the copy keeps exactly what it had, the write says why it failed, and
// no temporary is left anywhere.
TEST_F(FilesTest, AFolderReplacedAtAnyStepOfAnAtomicWriteGetsNothing) {
    const fs::path folder = root / "Study";
    const fs::path moved = root / "Study moved";
    const fs::path target = folder / "dataset.json";
    for (const std::string step : {"open", "write", "sync", "rename"}) {
        SCOPED_TRACE(step);
        fs::remove_all(folder);
        fs::remove_all(moved);
        fs::create_directory(folder);
        write(target, "old content");
        std::map<std::string, std::string> inTheCopy;
        Files::setWriteFailureInjectionForTesting([&](std::string_view s) {
            if (s == step) {
                fs::rename(folder, moved);
                fs::copy(moved, folder, fs::copy_options::recursive);
                inTheCopy = contentsOf(folder);
            }
            return false;
        });
        try {
            Files::writeAtomically(target, "new content");
            ADD_FAILURE() << "the write went through";
        } catch (const FileWriteError& error) {
            EXPECT_STREQ(error.what(),
                         "The file \"dataset.json\" could not be saved: its folder was moved or replaced while it was "
                         "written.");
        }
        Files::setWriteFailureInjectionForTesting(nullptr);
        EXPECT_EQ(contentsOf(folder), inTheCopy) << "the folder in the path's place was written";
        // The folder moved away keeps its old file, and no temporary.
        EXPECT_EQ(contentsOf(moved), (std::map<std::string, std::string>{{"dataset.json", "old content"}}));
    }
}

// A link at the target is replaced, never written through, and lends the new
// file no mode: a link to a file everybody may write used to make the new
// file writable by everybody. So does a hard link: a file with another name
// elsewhere is that file, whose mode was chosen for it.
TEST_F(FilesTest, ALinkAtTheTargetIsReplacedAndLendsItsTargetsModeToNothing) {
    struct Case {
        const char* name;
        void (*link)(const fs::path& to, const fs::path& at);
    };
    const Case cases[] = {
        {"a symbolic link", [](const fs::path& to, const fs::path& at) { fs::create_symlink(to, at); }},
        {"a hard link", [](const fs::path& to, const fs::path& at) { fs::create_hard_link(to, at); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path elsewhere = root / "elsewhere.json";
        const fs::path target = root / "workspace.json";
        fs::remove(elsewhere);
        fs::remove(target);
        write(elsewhere, "someone else's");
        fs::permissions(elsewhere,
                        fs::perms::all & ~(fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec));
        c.link(elsewhere, target);
        const mode_t mask = ::umask(022);
        Files::writeAtomically(target, "ours");
        ::umask(mask);
        EXPECT_FALSE(fs::is_symlink(target));
        EXPECT_EQ(Files::readAll(target), "ours");
        EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
        EXPECT_EQ(Files::readAll(elsewhere), "someone else's");
    }
}

// The folder moved away right after the file was renamed into it: the file
// is saved, in that folder, and the sentence says where, not that it could
// not be saved. A folder removed then took the file with it.
TEST_F(FilesTest, AFolderMovedRightAfterTheRenameIsSaidWhereTheFileIs) {
    const fs::path folder = root / "Exports";
    const fs::path moved = root / "Exports moved";
    const fs::path target = folder / "report.txt";
    fs::create_directory(folder);
    Files::setWriteFailureInjectionForTesting([&](std::string_view step) {
        if (step == "sync folder") {
            fs::rename(folder, moved);
            fs::create_directory(folder);
        }
        return false;
    });
    try {
        Files::writeAtomically(target, "the report");
        ADD_FAILURE() << "nothing was said";
    } catch (const FileWriteError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "The file \"report.txt\" was saved into its folder, which was moved or replaced while it was "
                  "written: it is now in \"" + moved.string() + "\", not in \"" + folder.string() + "\".");
    }
    EXPECT_EQ(Files::readAll(moved / "report.txt"), "the report");
    EXPECT_TRUE(fs::is_empty(folder));

    fs::remove_all(folder);
    Files::setWriteFailureInjectionForTesting([&](std::string_view step) {
        if (step == "sync folder") fs::remove_all(folder);
        return false;
    });
    fs::create_directory(folder);
    EXPECT_THROW(
        {
            try {
                Files::writeAtomically(target, "the report");
            } catch (const FileWriteError& error) {
                EXPECT_STREQ(error.what(),
                             "The file \"report.txt\" could not be saved: its folder was removed while it was written.");
                throw;
            }
        },
        FileWriteError);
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

// The uninitialised-storage read gives exactly what the string read gives,
// including a file that reports no size (the kernel's files under /proc), and
// calls the caller's refusal for a file over the limit, by its reported size or
// by what is read.
TEST_F(FilesTest, RegularFileBytesMatchTheStringReadAndKeepTheLimit) {
    const fs::path binary = root / "binary.bin";
    std::ofstream(binary, std::ios::binary) << std::string("zip\0\x01\xFF", 6) + std::string(200000, 'x');
    const fs::path empty = root / "empty.bin";
    std::ofstream(empty, std::ios::binary).flush();
    struct Case {
        fs::path path;
        std::uint64_t limit;
        bool refused;
    };
    const Case cases[] = {
        {binary, 200006, false},
        {binary, 200005, true}, // by the size it reports
        {empty, 0, false},
        {"/proc/self/cmdline", 1 << 20, false},
        {"/proc/self/cmdline", 3, true}, // reports size 0: by what is read
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string() + " limit " + std::to_string(c.limit));
        struct TooLarge {};
        const auto refuse = [] { throw TooLarge{}; };
        if (c.refused) {
            EXPECT_THROW(Files::readRegularFileBytes(c.path, c.limit, refuse), TooLarge);
            continue;
        }
        const Files::FileBytes bytes = Files::readRegularFileBytes(c.path, c.limit, refuse);
        EXPECT_EQ(bytes.view(), Files::readRegularFile(c.path, c.limit, refuse));
        EXPECT_EQ(bytes.size(), bytes.view().size());
    }
    EXPECT_GT(Files::readRegularFileBytes("/proc/self/cmdline", 1 << 20, [] {}).size(), 0u);
    EXPECT_THROW(Files::readRegularFileBytes(root, 1 << 20, [] {}), FileReadError);
}

TEST_F(FilesTest, AtomicWriteOfWhatTheCallerWritesIsAbandonedByItsThrow) {
    const fs::path target = root / "package.zip";
    const auto writer = [&](std::string_view text, bool failAfter) {
        return [=, &target](int fd) {
            const std::string_view pieces[] = {text.substr(0, 3), text.substr(3)};
            Files::writeAll(fd, target, pieces);
            if (failAfter) throw std::runtime_error("source gone");
        };
    };
    Files::writeAtomically(target, writer("first version", false));
    EXPECT_EQ(Files::readAll(target), "first version");
    EXPECT_THROW(Files::writeAtomically(target, writer("half written", true)), std::runtime_error);
    EXPECT_EQ(Files::readAll(target), "first version");
    EXPECT_EQ(entries(), std::vector<std::string>{"package.zip"});
}

// The mode of the temporary as its writer sees it, from the first byte on.
TEST_F(FilesTest, AtomicWriteCreatesItsTemporaryPrivate) {
    const mode_t mask = ::umask(022);
    const auto modeWhileWriting = [](const fs::path& target) {
        mode_t mode = 0;
        Files::writeAtomically(target, [&](int fd) {
            struct stat info {};
            EXPECT_EQ(::fstat(fd, &info), 0);
            mode = info.st_mode & 07777;
        });
        return mode;
    };
    EXPECT_EQ(modeWhileWriting(root / "new.json"), 0600u);
    EXPECT_EQ(fs::status(root / "new.json").permissions() & fs::perms::all, static_cast<fs::perms>(0644));

    write(root / "shared.json", "old");
    fs::permissions(root / "shared.json", static_cast<fs::perms>(0640));
    EXPECT_EQ(modeWhileWriting(root / "shared.json"), 0640u); // never wider than the file it replaces
    ::umask(mask);
}

// A child process that has started an atomic write of `target` and stops
// inside it, holding its half-written temporary.
pid_t writerStoppedMidWrite(const fs::path& target) {
    const auto child = orra::testing::forkStoppedChild([&](int ready) {
        try {
            Files::writeAtomically(target, [&](int fd) {
                const std::string_view half = "{\"participant\": \"P0";
                Files::writeAll(fd, target, std::span(&half, 1));
                (void)::write(ready, "r", 1);
                orra::testing::waitToBeKilled();
            });
        } catch (...) {
        }
    });
    return child.pid;
}

void kill(pid_t pid) {
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
}

TEST_F(FilesTest, TemporariesOfKilledWritersGoOnTheNextWriteOrSweep) {
    const fs::path target = root / "dataset.json";
    write(target, "saved before");
    write(root / "notes.json", "other file");

    const pid_t live = writerStoppedMidWrite(target);
    ASSERT_GT(live, 0);
    const std::vector<std::string> withLiveTemporary = entries();
    ASSERT_EQ(withLiveTemporary.size(), 3u);
    const std::string liveTemporary = withLiveTemporary[0];
    EXPECT_TRUE(liveTemporary.starts_with(".dataset.json.tmp-")) << liveTemporary;

    // The other process is still writing: neither a write of the same target
    // nor a sweep of the folder touches its temporary.
    Files::writeAtomically(target, "saved while another writer works");
    Files::removeStaleTemporaries(root);
    EXPECT_EQ(entries(), withLiveTemporary);

    kill(live);
    EXPECT_EQ(entries(), withLiveTemporary); // killed mid-write: the temporary stays behind

    // A write of another target leaves it; the next write of its own target removes it.
    Files::writeAtomically(root / "notes.json", "other file, saved again");
    EXPECT_EQ(entries(), withLiveTemporary);
    Files::writeAtomically(target, "saved after");
    EXPECT_EQ(entries(), (std::vector<std::string>{"dataset.json", "notes.json"}));
    EXPECT_EQ(Files::readAll(target), "saved after");

    // A folder sweep removes every left-over temporary, and nothing else.
    const pid_t killed = writerStoppedMidWrite(root / "notes.json");
    ASSERT_GT(killed, 0);
    kill(killed);
    const std::vector<std::string> kept = {".a.tmp-abc",         ".a.tmp-abcdefghi", ".a.tmp-ABCDEFGH", ".hidden",
                                           "a.json.tmp-abcdefgh", "dataset.json",     "notes.json"};
    for (const std::string& name : kept)
        if (!fs::exists(root / name)) write(root / name, "not a temporary");
    fs::create_directory(root / ".folder.tmp-abcdefgh");
    write(root / ".older.json.tmp-0123abcd", "left by a writer of an older version, which took no lock");
    // Another account's temporary is that account's to remove, whoever left it.
    const bool anotherAccount = ::geteuid() == 0;
    if (anotherAccount) {
        write(root / ".theirs.json.tmp-abcdefgh", "another account's");
        ASSERT_EQ(::chown((root / ".theirs.json.tmp-abcdefgh").c_str(), 65534, 65534), 0);
    }
    Files::removeStaleTemporaries(root);
    std::vector<std::string> expected = kept;
    expected.push_back(".folder.tmp-abcdefgh");
    if (anotherAccount) expected.push_back(".theirs.json.tmp-abcdefgh");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(entries(), expected);
    EXPECT_EQ(Files::readAll(root / "notes.json"), "other file, saved again");
}

TEST_F(FilesTest, ALiveWriterOfThisProcessKeepsItsTemporary) {
    const fs::path target = root / "workspace.json";
    std::promise<void> writing, release;
    std::thread background([&] {
        Files::writeAtomically(target, [&](int fd) {
            const std::string_view text = "from the background writer";
            Files::writeAll(fd, target, std::span(&text, 1));
            writing.set_value();
            release.get_future().wait();
        });
    });
    writing.get_future().wait();
    const std::vector<std::string> during = entries();
    ASSERT_EQ(during.size(), 1u);

    Files::writeAtomically(target, "from the main thread");
    Files::removeStaleTemporaries(root);
    EXPECT_EQ(entries(), (std::vector<std::string>{during[0], "workspace.json"}));

    release.set_value();
    background.join();
    EXPECT_EQ(entries(), std::vector<std::string>{"workspace.json"});
    EXPECT_EQ(Files::readAll(target), "from the background writer");
}

// Pieces of a file by position, and ranges copied to another file (within the
// kernel) and to a pipe (which the kernel's copy refuses, so the bytes go
// through a buffer): the same bytes either way, fewer when the file ends first.
// Invariant: a name made from any outside text is one the disk takes: valid
// UTF-8, at most 255 bytes, no "/" or NUL, its extension kept, cut only
// between two user-perceived characters and no shorter than it must be.
TEST_F(FilesTest, ANameFromOutsideIsMadeOneTheDiskTakes) {
    // Each piece is one user-perceived character, written raw and as the name
    // shows it: a separator, NUL or line break as "-", a byte that is no UTF-8 as U+FFFD.
    struct Piece {
        std::string raw;
        std::string shown;
    };
    const std::vector<Piece> pieces{
        {"a", "a"}, {"Z", "Z"}, {" ", " "}, {".", "."}, {"\\", "\\"}, {"/", "-"}, {std::string(1, '\0'), "-"},
        {"\n", "-"}, {"\x1b", "-"}, {"\u2028", "-"}, {"\xff", "\uFFFD"}, {"\u00e9", "\u00e9"}, {"\u4e2d", "\u4e2d"},
        {"\U0001F600", "\U0001F600"}, {"e\u0301\u0323", "e\u0301\u0323"}, {"\u0627\u0652", "\u0627\u0652"},
        {"\U0001F469\u200D\U0001F469\u200D\U0001F467", "\U0001F469\u200D\U0001F469\u200D\U0001F467"}};
    const std::vector<std::string> extensions{"", "csv", "docx", "JPEG", "vorrafield", "\u65e5\u672c", "7z", "\u00e9t\u00e9"};

    struct Made {
        std::vector<std::size_t> pieceIndexes;
        std::string extension;
    };
    std::vector<Made> names;
    std::mt19937 random(255);
    for (int n = 0; n < 600; ++n) {
        Made made;
        made.extension = extensions[random() % extensions.size()];
        const std::size_t target = 1 + random() % 2000;
        std::size_t bytes = 0;
        while (bytes < target) {
            made.pieceIndexes.push_back(random() % pieces.size());
            bytes += pieces[made.pieceIndexes.back()].raw.size();
        }
        if (made.extension.empty()) made.pieceIndexes.push_back(2); // a blank: no letters after a last "."
        names.push_back(made);
    }
    // A character or a combining sequence straddling the limit at each of its bytes.
    for (const std::size_t straddler : {11u, 12u, 13u, 14u, 15u, 16u})
        for (const std::string& extension : extensions)
            for (std::size_t shift = 0; shift < 12; ++shift) {
                Made made;
                made.extension = extension;
                made.pieceIndexes.assign(255 - shift - (extension.empty() ? 0 : extension.size() + 1), 0);
                made.pieceIndexes.resize(made.pieceIndexes.size() + 10, straddler);
                if (extension.empty()) made.pieceIndexes.push_back(2);
                names.push_back(made);
            }

    for (const Made& made : names) {
        std::string raw;
        std::string shown;
        std::vector<std::size_t> boundaries{0}; // in `shown`, between two pieces
        bool leading = true; // the blanks and dots a name begins with are left out
        for (const std::size_t index : made.pieceIndexes) {
            raw += pieces[index].raw;
            leading = leading && (pieces[index].raw == " " || pieces[index].raw == ".");
            if (leading) continue;
            shown += pieces[index].shown;
            boundaries.push_back(shown.size());
        }
        const std::string ending = made.extension.empty() ? "" : "." + made.extension;
        raw += ending;
        SCOPED_TRACE(std::to_string(raw.size()) + "-byte name ending \"" + ending + "\"");

        const std::string name = Files::proposedName(raw, "fallback", Files::kFileNameBytes);
        EXPECT_TRUE(text::isValidUTF8(name));
        EXPECT_LE(name.size(), Files::kFileNameBytes);
        EXPECT_EQ(name.find_first_of(std::string_view("/\0", 2)), std::string::npos);
        EXPECT_NO_THROW(Files::checkChosenName(name));
        if (name == "fallback") {
            // Only a name with nothing but blanks and dots before its extension falls back.
            EXPECT_EQ(shown, "");
            continue;
        }
        EXPECT_NE(shown, "");
        ASSERT_TRUE(name.ends_with(ending));
        // The part before the extension is the name as shown, cut at the last
        // piece boundary that leaves room for the extension.
        const std::string_view stem = std::string_view(name).substr(0, name.size() - ending.size());
        const std::size_t room = Files::kFileNameBytes - ending.size();
        std::size_t longest = 0;
        for (const std::size_t boundary : boundaries)
            if (boundary <= room) longest = boundary;
        EXPECT_EQ(stem, std::string_view(shown).substr(0, longest));

        // And the disk takes it.
        const fs::path file = root / name;
        const int fd = ::open(file.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600);
        EXPECT_GE(fd, 0) << std::strerror(errno);
        if (fd >= 0) {
            ::close(fd);
            fs::remove(file);
        }
    }
    // Room for a number added later.
    EXPECT_EQ(Files::proposedName(std::string(300, 'x') + ".png", {}, 20), std::string(16, 'x') + ".png");
    EXPECT_EQ(Files::proposedName("..", "report.doc", Files::kFileNameBytes), "report.doc");
    EXPECT_EQ(Files::proposedName("", {}, Files::kFileNameBytes), "");
}

// A proposed name is shown as it is spelled: a direction control would show
// it reordered (its real ending hidden), an invisible character would make two
// names that look the same. Both are left out; the joiners words and emoji
// are spelled with stay. A stem of invisible characters alone does not leave
// its extension as a hidden name.
TEST(FilesNames, ProposedNamesLeaveOutDirectionControlsAndInvisibleCharacters) {
    struct Case {
        std::string raw;
        std::string proposed;
    };
    const Case cases[] = {
        {"Report \u202Etxt.exe", "Report txt.exe"},
        {"\u2066isolated\u2069 \u202Aembedded\u202C \u2067\u05D0\u2069", "isolated embedded \u05D0"},
        {"zero\u200Bwidth\uFEFF\u00ADsoft\u2060joined\u200E\u200F\u061C.csv", "zerowidthsoftjoined.csv"},
        {"\uFEFFdata.csv", "data.csv"},
        {"\u200B.csv", "fallback"},
        {"\u202E\u200B", "fallback"},
        {"\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645 \U0001F469\u200D\U0001F467.txt",
         "\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645 \U0001F469\u200D\U0001F467.txt"},
        {"line\nbreak\u2028/", "line-break--"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Files::proposedName(c.raw, "fallback", Files::kFileNameBytes), c.proposed) << c.raw;
        // The stem-and-ending form cleans the same way, its ending too.
        EXPECT_EQ(Files::proposedName(c.raw, " \u202Ecopy\u200B.vorra", "fallback"),
                  Files::proposedName(c.raw, "", "fallback") + " copy.vorra") << c.raw;
    }
    EXPECT_EQ(Files::proposedName("Report \u202Etxt.exe", " \u2014 Orra Report.txt", "fallback"),
              "Report txt.exe \u2014 Orra Report.txt");
}

TEST_F(FilesTest, RegularFileReaderReadsAndCopiesRanges) {
    std::string bytes;
    std::mt19937 generator(3);
    for (int i = 0; i < (3 << 20) + 5; ++i) bytes.push_back(static_cast<char>(generator() & 0xFF));
    const fs::path source = write(root / "media.bin", bytes);
    const Files::RegularFileReader reader(source);
    ASSERT_EQ(reader.size(), bytes.size());

    std::string piece(10, '\0');
    EXPECT_EQ(reader.readAt(1000, piece.data(), piece.size()), 10u);
    EXPECT_EQ(piece, bytes.substr(1000, 10));
    EXPECT_EQ(reader.readAt(bytes.size() - 4, piece.data(), piece.size()), 4u);

    struct Case {
        std::uint64_t offset, length, copied;
    };
    const Case cases[] = {{0, bytes.size(), bytes.size()}, {7, 1 << 20, 1 << 20}, {bytes.size() - 9, 20, 9}, {5, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.offset) + "+" + std::to_string(c.length));
        const std::string expected = bytes.substr(c.offset, c.copied);
        const fs::path copy = root / "copy.bin";
        Files::writeAtomically(copy, [&](int fd) {
            Files::writeAll(fd, copy, std::vector<std::string_view>{"head:"});
            EXPECT_EQ(reader.copyTo(fd, copy, c.offset, c.length), c.copied);
        });
        EXPECT_EQ(Files::readAll(copy), "head:" + expected);

        int pipeEnds[2];
        ASSERT_EQ(::pipe(pipeEnds), 0);
        std::string drained;
        std::thread drain([&] {
            char buffer[65536];
            while (const ssize_t n = ::read(pipeEnds[0], buffer, sizeof buffer)) {
                if (n < 0) break;
                drained.append(buffer, static_cast<std::size_t>(n));
            }
        });
        EXPECT_EQ(reader.copyTo(pipeEnds[1], "pipe", c.offset, c.length), c.copied);
        ::close(pipeEnds[1]);
        drain.join();
        ::close(pipeEnds[0]);
        EXPECT_EQ(drained, expected);
    }
    EXPECT_THROW(Files::RegularFileReader{root}, FileReadError);
}

} // namespace
}  // namespace files_tests
} // namespace vantrel
