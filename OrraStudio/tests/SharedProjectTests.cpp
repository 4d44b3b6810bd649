// A project folder shared between accounts and windows: a file another
// account may not read is no damaged file (nothing is set aside or written
// over, the open names it, the owner reopens to everything); a folder the
// other account may not write opens read-only and says so; and one project
// is open in one window at a time (the second is asked: a copy, read-only, or
// nothing), the lock going with its holder, also when the holder is killed.
// Another account is a real one where the tests run as root (AnotherAccount).

#include "AnotherAccount.hpp"
#include "FullProject.hpp"

#include "VantrelCore/support/Descriptor.hpp"
#include "project-model/package/OrraProjectLock.hpp"
#include "testing/StoppedChild.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <atomic>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace shared_project_tests {
namespace fs = std::filesystem;
using namespace orra;
using namespace orra::testing;

namespace {

void killAndWait(pid_t child) {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

// A child process that takes the package's lock under `umask` and stops,
// at the lock's step `step` of taking or letting go of it, or (nullptr) once
// it holds it; -1 when it did not get there.
pid_t holderStoppedAt(const fs::path& package, mode_t umask, const char* step = nullptr) {
    const auto child = orra::testing::forkStoppedChild([&](int ready) {
        ::umask(umask);
        auto stop = [ready] {
            (void)::write(ready, "h", 1);
            orra::testing::waitToBeKilled();
        };
        if (step)
            OrraProjectLock::setFailureInjectionForTesting([=](std::string_view at) {
                if (at == step) stop();
                return 0;
            });
        auto attempt = OrraProjectLock::acquire(package, std::chrono::sys_seconds{});
        if (attempt.outcome == OrraProjectLock::Outcome::held) {
            if (!step) stop();
            attempt.lock.reset();
        }
        (void)::write(ready, "n", 1);
        orra::testing::waitToBeKilled();
    });
    if (child.said == 'h') return child.pid;
    if (child.pid > 0) killAndWait(child.pid);
    return -1;
}

// How a window of the previous version took a package: its record alone,
// made in place (0644 less the umask) and locked, then made readable and
// written, naming `holder`; `beforeReadable` runs between the lock and the
// rest. The descriptor holds the lock; none when the record was held
// already or could not be made.
vantrel::Descriptor previousVersionTakes(const fs::path& package, const std::string& holder,
                                         const std::function<void()>& beforeReadable = {}) {
    const fs::path record = package / OrraProjectLock::kRecordName;
    vantrel::Descriptor file(::open(record.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644));
    if (file.get() < 0 || ::flock(file.get(), LOCK_EX | LOCK_NB) != 0) return {};
    if (beforeReadable) beforeReadable();
    (void)::fchmod(file.get(), 0644);
    const std::string text =
        nlohmann::json{{"holder", holder}, {"pid", 1}, {"openedAt", "2026-03-04T05:06:07Z"}}.dump() + "\n";
    if (::ftruncate(file.get(), 0) != 0 ||
        ::pwrite(file.get(), text.data(), text.size(), 0) != static_cast<ssize_t>(text.size()))
        return {};
    return file;
}

// "<user> on <host>", as a lock record of this process names its holder.
std::string thisAccountHere(const std::string& user) {
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    return user + " on " + host;
}

std::string thisAccountHere() {
    const passwd* account = ::getpwuid(::geteuid());
    return thisAccountHere(account ? account->pw_name : "user " + std::to_string(::geteuid()));
}

class SharedProjectTest : public FullProjectTest {
protected:
    void TearDown() override {
        OrraProjectLock::setFailureInjectionForTesting(nullptr);
        // What the other account could not touch must go with the test folder.
        std::error_code ignored;
        for (auto entry = fs::recursive_directory_iterator(root, ignored); entry != fs::recursive_directory_iterator();
             entry.increment(ignored))
            fs::permissions(entry->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        FullProjectTest::TearDown();
    }

    // The folders of the package, the package's own first.
    std::vector<fs::path> packageFolders() const {
        std::vector<fs::path> folders{package};
        for (const auto& entry : fs::directory_iterator(package))
            if (entry.is_directory()) folders.push_back(entry.path());
        return folders;
    }

    // Files that a set-aside would have made anywhere in the package.
    std::vector<std::string> setAsideFiles() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(package))
            if (entry.path().filename().string().find(".unreadable-") != std::string::npos)
                found.push_back(entry.path().lexically_relative(package).generic_string());
        return found;
    }
};

// The file systems a project may live on: a local disk, and NFS (home
// folders at universities), where a lock is a POSIX lock on the server. The
// lock's cases hold on both.
enum class FileSystem { local, nfs };

class SharedProjectOnEachFileSystemTest : public SharedProjectTest, public ::testing::WithParamInterface<FileSystem> {
protected:
    void SetUp() override {
        SharedProjectTest::SetUp();
        OrraProjectLock::applyNFSRulesForTesting(GetParam() == FileSystem::nfs);
    }
    void TearDown() override {
        OrraProjectLock::applyNFSRulesForTesting(false);
        SharedProjectTest::TearDown();
    }
};

INSTANTIATE_TEST_SUITE_P(FileSystems, SharedProjectOnEachFileSystemTest,
                         ::testing::Values(FileSystem::local, FileSystem::nfs),
                         [](const ::testing::TestParamInfo<FileSystem>& info) {
                             return info.param == FileSystem::local ? "LocalDisk" : "NFS";
                         });

// The case of a shared study: the owner's area files are private (0600), the
// folders open to both. The other account used to take all of them for
// damaged files, rename them and save empty ones in their place.
TEST_F(SharedProjectTest, AFileAnotherAccountMayNotReadIsNamedAndNeverWrittenOver) {
    if (!AnotherAccount::childMayStartThreads()) GTEST_SKIP() << "the other account's state cannot run here";
    const ProjectWork owned = makeFullProject();
    const auto before = packageFiles();
    for (const fs::path& folder : packageFolders()) fs::permissions(folder, fs::perms::all);
    for (const std::string& file : areaFiles()) fs::permissions(package / file, AnotherAccount::privateFile());

    const std::optional<std::string> seen = AnotherAccount::run([&] {
        auto state = makeState();
        state->openProject(package);
        std::string answer = state->statusMessage().value_or("") + "\n";
        // Edits and a save that may not land on those files.
        state->addCode("Second account's code", "");
        state->flushAreaWrites();
        answer += state->statusMessage().value_or("") + "\n";
        state->saveProject();
        state->flushAreaWrites();
        answer += state->statusMessage().value_or("") + "\n";
        answer += state->hasChangesNotOnDisk() ? "not on disk" : "on disk";
        return answer;
    });
    ASSERT_TRUE(seen);
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; start <= seen->size(); start = end + 1) {
        end = seen->find('\n', start);
        if (end == std::string::npos) end = seen->size();
        lines.push_back(seen->substr(start, end - start));
    }
    ASSERT_EQ(lines.size(), 4u) << *seen;

    // The open names every file it could not read, and why.
    EXPECT_TRUE(lines[0].starts_with("Opened Wellbeing Study.")) << lines[0];
    for (const char* area : {"The dataset", "The quantitative settings", "The qualitative workspace",
                             "The AI suggestions", "The AI settings", "The integration workspace",
                             "The report settings"})
        EXPECT_NE(lines[0].find(std::string(area) + " could not be opened: The file \""), std::string::npos)
            << area << " in " << lines[0];
    EXPECT_NE(lines[0].find("could not be read: Permission denied. It is left as it is and not written while the "
                            "project is open."),
              std::string::npos)
        << lines[0];
    EXPECT_EQ(lines[1], "Could not save the qualitative workspace: its file could not be read when the project was "
                        "opened, so it is not written over.");
    // The save writes what it may and names the first file it may not.
    EXPECT_EQ(lines[2], "Could not save the quantitative settings: its file could not be read when the project was "
                        "opened, so it is not written over.");
    EXPECT_EQ(lines[3], "not on disk");

    // Nothing was set aside or written over; the owner opens to everything.
    for (const std::string& file : areaFiles())
        fs::permissions(package / file, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_TRUE(setAsideFiles().empty());
    auto after = packageFiles();
    EXPECT_EQ(after.erase("manifest.json"), 1u); // the save stamped it
    auto expected = before;
    expected.erase("manifest.json");
    EXPECT_EQ(after, expected);
    auto owner = makeState();
    owner->openProject(package);
    EXPECT_EQ(owner->statusMessage(), "Opened Wellbeing Study.");
    EXPECT_EQ(ProjectWork::of(*owner), owned);
}

// A package whose folder the other account may not write opens read-only,
// and says so; its edits are refused aloud and can go into a copy.
TEST_F(SharedProjectTest, AFolderTheAccountMayNotWriteOpensReadOnly) {
    if (!AnotherAccount::childMayStartThreads()) GTEST_SKIP() << "the other account's state cannot run here";
    const ProjectWork owned = makeFullProject();
    const auto before = packageFiles();
    const fs::path theirs = root / "theirs";
    fs::create_directories(theirs);
    fs::permissions(theirs, fs::perms::all);
    if (!AnotherAccount::switches())
        for (const fs::path& folder : packageFolders())
            fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    alerts->choiceAnswers = {ChoiceAnswer::first};
    dialogs->saveAnswers.push_back(theirs / "Mine");

    const std::optional<std::string> seen = AnotherAccount::run([&] {
        auto state = makeState();
        state->openProject(package);
        std::string answer = state->statusMessage().value_or("") + "\n";
        if (ProjectWork::of(*state) != owned) answer += "work differs";
        answer += "\n";
        state->applyStudyDesign(OrraStudyDesign::convergent);
        answer += state->statusMessage().value_or("") + "\n";
        state->addCode("Mine", "");
        state->flushAreaWrites();
        answer += state->statusMessage().value_or("") + "\n";
        // Leaving asks, and the copy keeps the work.
        answer += state->confirmLeavingProject() ? "may leave" : "stays";
        answer += "\n" + state->statusMessage().value_or("");
        return answer;
    });
    for (const fs::path& folder : packageFolders()) fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
    ASSERT_TRUE(seen);
    const std::string refused =
        "Could not save Wellbeing Study: it is open read-only because its folder cannot be written here. Save a Copy "
        "to keep your work.";
    EXPECT_EQ(*seen, "Opened Wellbeing Study read-only: its folder cannot be written here.\n\n" + refused + "\n" +
                         refused + "\nmay leave\nSaved a copy as Mine.vorra.");
    EXPECT_EQ(packageFiles(), before);
    auto copy = makeState();
    copy->openProject(theirs / "Mine.vorra");
    ProjectWork expected = owned;
    expected.codes.push_back("Mine");
    EXPECT_EQ(ProjectWork::of(*copy), expected);
    EXPECT_EQ(copy->selectedStudyDesign(), OrraStudyDesign::convergent);
}

// Two windows on one package: the second is asked, and whatever it chooses
// the two never both write it.
TEST_P(SharedProjectOnEachFileSystemTest, OneProjectIsOpenInOneWindowAtATime) {
    const ProjectWork owned = makeFullProject();
    auto first = makeState();
    ASSERT_TRUE(first->openProjectReportingFailure(package));
    const auto before = packageFiles();

    // Cancel: nothing opens.
    auto second = makeState();
    alerts->choiceAnswers = {ChoiceAnswer::cancel};
    EXPECT_FALSE(second->openProjectReportingFailure(package));
    EXPECT_FALSE(second->hasOpenProject());
    EXPECT_FALSE(second->statusMessage());
    ASSERT_EQ(alerts->choiceRequests.size(), 1u);
    const ChoiceRequest& asked = alerts->choiceRequests[0];
    EXPECT_EQ(asked.message, "Wellbeing Study is open in another window.");
    EXPECT_TRUE(asked.detail.starts_with("It is open for ")) << asked.detail;
    EXPECT_TRUE(asked.detail.ends_with(". Two windows saving one project would overwrite each other's work: open a "
                                       "copy, or open it read-only."))
        << asked.detail;
    EXPECT_EQ(asked.firstTitle, "Open a Copy");
    EXPECT_EQ(asked.secondTitle, "Open Read-Only");
    EXPECT_EQ(asked.cancelTitle, "Cancel");
    const std::string holder = asked.detail.substr(15, asked.detail.find(". Two") - 15);
    EXPECT_NE(holder.find(" on "), std::string::npos) << holder;

    // Read-only: the project shows, and nothing it does reaches the files.
    alerts->choiceAnswers = {ChoiceAnswer::second};
    ASSERT_TRUE(second->openProjectReportingFailure(package));
    EXPECT_EQ(second->statusMessage(), "Opened Wellbeing Study read-only: it is open in another window, for " + holder + ".");
    EXPECT_TRUE(second->isReadOnly());
    EXPECT_EQ(ProjectWork::of(*second), owned);
    second->addCode("Second window", "");
    second->saveProject();
    second->flushAreaWrites();
    EXPECT_EQ(second->statusMessage(), "Could not save Wellbeing Study: it is open read-only because it is open in "
                                       "another window, for " + holder + ". Save a Copy to keep your work.");
    EXPECT_EQ(packageFiles(), before);
    // The first window goes on writing.
    first->addCode("First window", "");
    first->flushAreaWrites();
    EXPECT_EQ(OrraQualWorkspaceStore::load(package)->codes.back().name, "First window");

    // Open a Copy: a package of its own, opened and written to alone.
    auto third = makeState();
    alerts->choiceAnswers = {ChoiceAnswer::first};
    dialogs->saveAnswers.push_back(root / "Copy");
    ASSERT_TRUE(third->openProjectReportingFailure(package));
    EXPECT_EQ(third->projectURL(), root / "Copy.vorra");
    EXPECT_EQ(third->manifest()->title, "Copy");
    EXPECT_FALSE(third->isReadOnly());
    EXPECT_EQ(third->qualWorkspaceStorage().codes.back().name, "First window");
    third->addCode("Third window", "");
    third->flushAreaWrites();
    EXPECT_EQ(OrraQualWorkspaceStore::load(package)->codes.back().name, "First window");

    // Once the first window lets go, the next open asks nothing.
    first.reset();
    EXPECT_FALSE(fs::exists(package / OrraProjectLock::kRecordName));
    alerts->choiceRequests.clear();
    auto fourth = makeState();
    ASSERT_TRUE(fourth->openProjectReportingFailure(package));
    EXPECT_TRUE(alerts->choiceRequests.empty());
    EXPECT_FALSE(fourth->isReadOnly());
}

// A package whose lock record cannot be made or locked opens read-only and
// says why: without a lock it holds, another window could open it too and
// the two would write over each other's work unseen. A hard link at the
// record is such a record: the file it is another name of stays as it was.
TEST_F(SharedProjectTest, APackageThatCannotBeLockedOpensReadOnlyAndSaysWhy) {
    makeFullProject();
    const auto before = packageFiles();
    const fs::path record = package / OrraProjectLock::kRecordName;
    const std::string named = "its lock record \"" + record.string() + "\"";
    const fs::path key = write(root / "id_ed25519", "-----BEGIN OPENSSH PRIVATE KEY-----\n");
    fs::permissions(key, fs::perms::owner_read | fs::perms::owner_write);
    // A failure of the file system at one step of taking the lock.
    auto failing = [](std::string_view failingStep, int error) {
        return [=] {
            OrraProjectLock::setFailureInjectionForTesting(
                [=](std::string_view step) { return step == failingStep ? error : 0; });
        };
    };
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string reason;
    };
    const Case cases[] = {
        {"a folder in its place", [&] { fs::create_directory(record); }, named + " is a folder, not a file"},
        {"a link in its place", [&] { fs::create_symlink(root / "elsewhere", record); }, named + " is a link, not a file"},
        {"a pipe in its place", [&] { ASSERT_EQ(::mkfifo(record.c_str(), 0600), 0); },
         named + " is not a regular file"},
        {"a hard link to another file", [&] { fs::create_hard_link(key, record); },
         named + " is a hard link to another file; remove that link to open the project for writing"},
        {"no free inode", failing("open", ENOSPC), named + " could not be made: No space left on device"},
        {"a disk quota", failing("open", EDQUOT), named + " could not be made: Disk quota exceeded"},
        {"too many open files", failing("open", EMFILE), named + " could not be made: Too many open files"},
        {"a file system without locks", failing("lock", ENOLCK),
         named + " could not be locked: the file system it is on offers no lock this program can take"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        auto state = makeState();
        ASSERT_TRUE(state->openProjectReportingFailure(package));
        EXPECT_EQ(state->statusMessage(), "Opened Wellbeing Study read-only: " + c.reason + ".");
        EXPECT_TRUE(state->isReadOnly());
        EXPECT_TRUE(alerts->choiceRequests.empty());
        state->addCode("Unlocked window", "");
        state->flushAreaWrites();
        EXPECT_EQ(state->statusMessage(), "Could not save Wellbeing Study: it is open read-only because " + c.reason +
                                              ". Save a Copy to keep your work.");
        EXPECT_TRUE(packageFiles() == before) << "a file was written";
        EXPECT_EQ(vantrel::Files::readAll(key), "-----BEGIN OPENSSH PRIVATE KEY-----\n");
        EXPECT_EQ(fs::status(key).permissions(), fs::perms::owner_read | fs::perms::owner_write);

        OrraProjectLock::setFailureInjectionForTesting(nullptr);
        state.reset();
        fs::remove(record);
    }
}

// New Project where no lock can be taken: the project is made and open
// read-only, and the sentence says so and why, as the open does.
TEST_F(SharedProjectTest, ANewProjectThatCannotBeLockedSaysItIsReadOnlyAndWhy) {
    const fs::path made = root / "Field Notes.vorra";
    const std::string reason = "its lock record \"" + (made / OrraProjectLock::kRecordName).string() +
                               "\" could not be locked: the file system it is on offers no lock this program can take";
    OrraProjectLock::setFailureInjectionForTesting([](std::string_view step) { return step == "lock" ? ENOLCK : 0; });
    auto state = makeState();
    dialogs->saveAnswers.push_back(made);
    state->newProject();
    OrraProjectLock::setFailureInjectionForTesting(nullptr);
    EXPECT_EQ(state->projectURL(), made);
    EXPECT_TRUE(state->isReadOnly());
    EXPECT_EQ(state->statusMessage(), "Created Field Notes read-only: " + reason + ".");

    // Where the lock is taken, the sentence is as before.
    auto other = makeState();
    dialogs->saveAnswers.push_back(root / "Second.vorra");
    other->newProject();
    EXPECT_FALSE(other->isReadOnly());
    EXPECT_EQ(other->statusMessage(), "Created new project.");
}

// A window that opened a project read-only tries the lock again on every
// open of it: asked again while another window holds it, and writing once
// the reason has gone.
TEST_P(SharedProjectOnEachFileSystemTest, AReadOnlyOpenEndsWhenItsReasonDoes) {
    makeFullProject();
    auto first = makeState();
    ASSERT_TRUE(first->openProjectReportingFailure(package));
    auto second = makeState();
    for (int open = 1; open <= 2; ++open) {
        alerts->choiceAnswers = {ChoiceAnswer::second};
        ASSERT_TRUE(second->openProjectReportingFailure(package));
        EXPECT_EQ(alerts->choiceRequests.size(), static_cast<std::size_t>(open)) << "asked on every open";
        EXPECT_TRUE(second->isReadOnly());
    }
    first.reset();
    ASSERT_TRUE(second->openProjectReportingFailure(package));
    EXPECT_EQ(second->statusMessage(), "Opened Wellbeing Study.");
    EXPECT_FALSE(second->isReadOnly());
    EXPECT_EQ(alerts->choiceRequests.size(), 2u);
    second->addCode("Second window", "");
    second->flushAreaWrites();
    EXPECT_EQ(OrraQualWorkspaceStore::load(package)->codes.back().name, "Second window");
    // It holds the project now.
    auto third = makeState();
    EXPECT_FALSE(third->openProjectReportingFailure(package));
    EXPECT_EQ(alerts->choiceRequests.size(), 3u);
    second.reset();

    // A lock that could not be taken is tried again too.
    OrraProjectLock::setFailureInjectionForTesting([](std::string_view step) { return step == "lock" ? ENOLCK : 0; });
    ASSERT_TRUE(third->openProjectReportingFailure(package));
    EXPECT_TRUE(third->isReadOnly());
    OrraProjectLock::setFailureInjectionForTesting(nullptr);
    ASSERT_TRUE(third->openProjectReportingFailure(package));
    EXPECT_EQ(third->statusMessage(), "Opened Wellbeing Study.");
    EXPECT_FALSE(third->isReadOnly());
}

// A package moved while it is open keeps no lock record once its window
// lets go of it, by closing or by opening another project: the record is
// removed where the package is now.
TEST_F(SharedProjectTest, AMovedPackageKeepsNoLockRecord) {
    makeFullProject();
    const fs::path other = makePackage("Other", "Other");
    const fs::path moved = root / "Moved.vorra";
    for (const bool closed : {true, false}) {
        SCOPED_TRACE(closed ? "the window closed" : "another project opened");
        auto state = makeState();
        ASSERT_TRUE(state->openProjectReportingFailure(package));
        fs::rename(package, moved);
        ASSERT_TRUE(fs::exists(moved / OrraProjectLock::kRecordName));
        if (closed) state.reset();
        else ASSERT_TRUE(state->openProjectReportingFailure(other));
        EXPECT_FALSE(fs::exists(moved / OrraProjectLock::kRecordName));
        EXPECT_FALSE(fs::exists(package / OrraProjectLock::kRecordName));
        fs::rename(moved, package);
    }
}

// In a folder both accounts may write, a holder whose umask keeps its files
// private is still named to the other account, which is offered a copy; once
// the holder is killed, the other account takes its record over and opens
// the project to write, and its record goes when it closes.
TEST_P(SharedProjectOnEachFileSystemTest, AnotherAccountsHolderIsNamedAndTakenOverOnceItEnds) {
    if (!AnotherAccount::switches() || !AnotherAccount::childMayStartThreads())
        GTEST_SKIP() << "a second account needs the tests to run as root";
    makeFullProject();
    for (const fs::path& folder : packageFolders()) fs::permissions(folder, fs::perms::all);
    const fs::path record = package / OrraProjectLock::kRecordName;
    const pid_t holderPid = holderStoppedAt(package, 077);
    ASSERT_GT(holderPid, 0);

    // What the other account's window is asked and told, and whether it may write.
    auto openAsTheOtherAccount = [&] {
        return AnotherAccount::run([&] {
            auto state = makeState();
            state->openProjectReportingFailure(package);
            std::string answer;
            for (const ChoiceRequest& asked : alerts->choiceRequests)
                answer += asked.message + " " + asked.detail + " [" + asked.firstTitle + "]\n";
            answer += state->statusMessage().value_or("") + "\n";
            answer += state->isReadOnly() ? "read-only" : "writable";
            if (!state->isReadOnly()) {
                answer += ", held by " + (fs::exists(record) ? std::string("its record") : std::string("nothing"));
                state.reset();
                answer += fs::exists(record) ? ", the record stays" : ", the record goes with it";
            }
            return answer;
        });
    };
    const std::string holder = thisAccountHere("root");
    alerts->choiceAnswers = {ChoiceAnswer::second};
    EXPECT_EQ(openAsTheOtherAccount(),
              "Wellbeing Study is open in another window. It is open for " + holder +
                  ". Two windows saving one project would overwrite each other's work: open a copy, or open it "
                  "read-only. [Open a Copy]\nOpened Wellbeing Study read-only: it is open in another window, for " +
                  holder + ".\nread-only");

    ::kill(holderPid, SIGKILL);
    ::waitpid(holderPid, nullptr, 0);
    ASSERT_TRUE(fs::exists(record)) << "killed: the record stays";
    alerts->choiceAnswers.clear();
    EXPECT_EQ(openAsTheOtherAccount(),
              std::string("Opened Wellbeing Study.\nwritable, held by its record, the record goes with it"));
}

// A record nobody holds that the other account cannot take over: the open
// is read-only, and says whether the folder cannot be written or which file
// stands in the way; nothing is removed.
TEST_P(SharedProjectOnEachFileSystemTest, ADeadRecordAnotherAccountCannotTakeOverIsNamed) {
    if (!AnotherAccount::switches() || !AnotherAccount::childMayStartThreads())
        GTEST_SKIP() << "a second account needs the tests to run as root";
    using fs::perms;
    makeFullProject();
    const fs::path record = package / OrraProjectLock::kRecordName;
    const std::string named = "its lock record \"" + record.string() + "\"";
    const std::string holder = thisAccountHere("root");
    struct Case {
        const char* name;
        perms folder;
        perms record;
        std::string reason;
    };
    const Case cases[] = {
        {"a folder that keeps each account's files (sticky)", perms::all | perms::sticky_bit,
         perms::owner_read | perms::owner_write | perms::group_read | perms::others_read,
         named + " was left by a window of " + holder +
             " that has closed, and cannot be removed by this account; remove that file to open the project for "
             "writing"},
        {"a record kept private by its maker", perms::all, perms::owner_read | perms::owner_write,
         named + " belongs to another account and cannot be read here, so whether the project is open elsewhere "
                 "cannot be told; if it is not, remove that file"},
        {"a folder the other account may not write", perms::owner_all | perms::group_read | perms::group_exec |
                                                         perms::others_read | perms::others_exec,
         perms::owner_read | perms::owner_write | perms::group_read | perms::others_read,
         "its folder cannot be written here"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // What a killed holder of this account left.
        write(record, "{\"holder\":\"" + holder + "\",\"openedAt\":\"2026-03-04T05:06:07Z\",\"pid\":1}\n");
        fs::permissions(record, c.record);
        fs::permissions(package, c.folder);
        const std::optional<std::string> seen = AnotherAccount::run([&] {
            auto state = makeState();
            state->openProjectReportingFailure(package);
            return state->statusMessage().value_or("") + (state->isReadOnly() ? "" : " (writable)");
        });
        fs::permissions(package, perms::owner_all);
        EXPECT_EQ(seen, "Opened Wellbeing Study read-only: " + c.reason + ".");
        EXPECT_TRUE(fs::exists(record)) << "nothing is removed";
    }
}

// A window killed while it held the package leaves its record behind; the
// kernel has let its lock go, so the next open takes the package at once.
TEST_P(SharedProjectOnEachFileSystemTest, AHolderThatWasKilledHoldsNothing) {
    makeFullProject();
    const pid_t holder = holderStoppedAt(package, 022);
    ASSERT_GT(holder, 0);

    auto state = makeState();
    alerts->choiceAnswers = {ChoiceAnswer::cancel};
    EXPECT_FALSE(state->openProjectReportingFailure(package));
    EXPECT_EQ(alerts->choiceRequests.size(), 1u) << "held by a live process";

    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    EXPECT_TRUE(fs::exists(package / OrraProjectLock::kRecordName)) << "killed: the record stays";
    ASSERT_TRUE(state->openProjectReportingFailure(package));
    EXPECT_EQ(alerts->choiceRequests.size(), 1u) << "nothing asked";
    EXPECT_FALSE(state->isReadOnly());
    auto other = makeState();
    alerts->choiceAnswers = {ChoiceAnswer::cancel};
    EXPECT_FALSE(other->openProjectReportingFailure(package)) << "the record is this window's now";
}

// Tools that remove or replace files in a project folder (git clean, rm, a
// sync that mirrors a deletion) used to take the lock away unnoticed: a
// second window opened writable unasked, both said "Saved." and one
// window's work was gone from disk. Whatever comes after such a tool, one
// window writes the package, and a window that may not write it any more
// says so instead of "Saved.".
TEST_F(SharedProjectTest, ALockRecordRemovedFromOutsideNeverGivesTwoWriters) {
    std::unique_ptr<OrraStudioState> other; // a window of this version, opened after the tool
    vantrel::Descriptor previous;           // the lock of a window of the previous version
    const fs::path aside = root / "Moved aside.vorra";
    auto record = [&] { return package / OrraProjectLock::kRecordName; };
    struct Case {
        const char* name;
        std::function<void()> disturb; // after the first window opened, before it writes again
        std::string refusal;           // why the first window may not write any more; empty when it may
        std::string lastCodeOnDisk;
    };
    const Case cases[] = {
        {"the record removed, then another window opens",
         [&] {
             fs::remove(record());
             other = makeState();
             alerts->choiceAnswers = {ChoiceAnswer::second};
             ASSERT_TRUE(other->openProjectReportingFailure(package));
             EXPECT_EQ(alerts->choiceRequests.size(), 1u) << "asked";
             EXPECT_TRUE(other->isReadOnly());
         },
         "", "First window"},
        {"the record removed, then a window of the previous version takes it",
         [&] {
             fs::remove(record());
             previous = previousVersionTakes(package, "colleague on lab-pc");
             ASSERT_GE(previous.get(), 0);
         },
         "it is open in another window, for colleague on lab-pc", "Workload"},
        {"the folder replaced by a copy, which another window opens",
         [&] {
             fs::rename(package, aside);
             fs::copy(aside, package, fs::copy_options::recursive);
             fs::remove(record());
             other = makeState();
             ASSERT_TRUE(other->openProjectReportingFailure(package));
             EXPECT_FALSE(other->isReadOnly()) << "nobody holds the copy";
         },
         "its folder \"" + (root / "Wellbeing Study.vorra").string() +
             "\" was replaced by another one while it was open",
         "Other window"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeFullProject();
        alerts->choiceRequests.clear();
        auto first = makeState();
        ASSERT_TRUE(first->openProjectReportingFailure(package));
        c.disturb();

        first->addCode("First window", "");
        first->flushAreaWrites();
        const std::optional<std::string> afterEdit = first->statusMessage();
        first->saveProject();
        first->flushAreaWrites();
        if (other) {
            other->addCode("Other window", "");
            other->saveProject();
            other->flushAreaWrites();
            EXPECT_EQ(other->statusMessage() == "Saved.", !other->isReadOnly()) << *other->statusMessage();
        }
        if (c.refusal.empty()) {
            EXPECT_EQ(first->statusMessage(), "Saved.");
            // Its record was made again: the next window is told who holds the project.
            auto next = makeState();
            alerts->choiceRequests.clear();
            EXPECT_FALSE(next->openProjectReportingFailure(package));
            ASSERT_EQ(alerts->choiceRequests.size(), 1u);
            EXPECT_TRUE(alerts->choiceRequests[0].detail.starts_with("It is open for " + thisAccountHere() + "."))
                << alerts->choiceRequests[0].detail;
        } else {
            const std::string refused = "Could not save Wellbeing Study: it is open read-only because " + c.refusal +
                                        ". Save a Copy to keep your work.";
            EXPECT_EQ(afterEdit, refused);
            EXPECT_EQ(first->statusMessage(), refused);
            EXPECT_TRUE(first->isReadOnly());
            EXPECT_TRUE(first->hasChangesNotOnDisk());
        }
        EXPECT_EQ(OrraQualWorkspaceStore::load(package)->codes.back().name, c.lastCodeOnDisk);

        first.reset();
        other.reset();
        previous.close();
        std::error_code ignored;
        fs::remove_all(package, ignored);
        fs::remove_all(aside, ignored);
    }
}

// A window of the previous version locks the record alone: it finds the
// record of a window of this version locked, and a window of this version
// finds its record locked, and names its holder.
TEST_F(SharedProjectTest, AWindowOfThePreviousVersionSeesTheLockAndIsSeen) {
    makeFullProject();
    {
        auto window = makeState();
        ASSERT_TRUE(window->openProjectReportingFailure(package));
        EXPECT_LT(previousVersionTakes(package, "colleague on lab-pc").get(), 0) << "the previous version took it";
    }
    const vantrel::Descriptor previous = previousVersionTakes(package, "colleague on lab-pc");
    ASSERT_GE(previous.get(), 0);
    auto window = makeState();
    alerts->choiceAnswers = {ChoiceAnswer::second};
    ASSERT_TRUE(window->openProjectReportingFailure(package));
    EXPECT_EQ(window->statusMessage(),
              "Opened Wellbeing Study read-only: it is open in another window, for colleague on lab-pc.");
}

// The holder's name comes from a file anyone may have written: controls and
// the direction controls that would reorder the question's text are left out.
TEST_F(SharedProjectTest, AHoldersNameIsShownWithoutControlsOrDirectionControls) {
    makeFullProject();
    const struct {
        std::string recorded;
        std::string shown;
    } cases[] = {
        {"colleague on lab-pc", "colleague on lab-pc"},
        {"eve\u202Egnp.exe\u202C on lab\t-pc\n", "evegnp.exe on lab-pc"},
        {"\u202Aa\u202Bb\u202Cc\u202Dd\u202Ee \u2066f\u2067g\u2068h\u2069 on \x1b[31mhost\x7f\u0085",
         "abcde fgh on host"},
        {"\u200Fkept\u200E on \u05D0", "\u200Fkept\u200E on \u05D0"}, // marks that reorder nothing stay
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        const vantrel::Descriptor previous = previousVersionTakes(package, c.recorded);
        ASSERT_GE(previous.get(), 0);
        auto window = makeState();
        alerts->choiceRequests.clear();
        EXPECT_FALSE(window->openProjectReportingFailure(package));
        ASSERT_EQ(alerts->choiceRequests.size(), 1u);
        EXPECT_EQ(alerts->choiceRequests[0].detail.substr(0, alerts->choiceRequests[0].detail.find(". Two")),
                  "It is open for " + c.shown);
        fs::remove(package / OrraProjectLock::kRecordName);
    }
}

// Another account meeting a holder of this version at any step of taking
// the package or of letting it go (the holder's umask keeps its files
// private) is told that it is open in another window: never that the
// project may not be open and to remove the record, never that a folder it
// may write cannot be written, and it never opens the project writable.
TEST_F(SharedProjectTest, AnotherAccountMeetingAHolderAtAnyStepIsToldItIsOpen) {
    if (!AnotherAccount::switches() || !AnotherAccount::childMayStartThreads())
        GTEST_SKIP() << "a second account needs the tests to run as root";
    makeFullProject();
    for (const fs::path& folder : packageFolders()) fs::permissions(folder, fs::perms::all);
    const fs::path record = package / OrraProjectLock::kRecordName;
    const struct {
        const char* stopAt; // nullptr: holding the package
        bool named;         // its record names the holder by then
    } cases[] = {{"open", false}, {"lock", false}, {"link", false}, {nullptr, true}, {"let go", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stopAt ? c.stopAt : "holding");
        const pid_t holder = holderStoppedAt(package, 077, c.stopAt);
        ASSERT_GT(holder, 0);
        if (fs::exists(record)) {
            EXPECT_EQ(fs::status(record).permissions(), static_cast<fs::perms>(0644));
        }
        alerts->choiceAnswers = {ChoiceAnswer::second};
        const std::optional<std::string> seen = AnotherAccount::run([&] {
            auto state = makeState();
            state->openProjectReportingFailure(package);
            return state->statusMessage().value_or("") + (state->isReadOnly() ? "" : " (writable)");
        });
        killAndWait(holder);
        EXPECT_EQ(seen, "Opened Wellbeing Study read-only: it is open in another window" +
                            (c.named ? ", for " + thisAccountHere("root") : std::string()) + ".");
        fs::remove(record); // what a killed holder leaves
    }
}

// A window of the previous version made its record private under a private
// umask and readable only after locking it: another account that meets the
// record in between looks again before it calls it one left behind.
TEST_F(SharedProjectTest, AnUnreadableRecordIsLookedAtAgainBeforeItIsCalledLeftBehind) {
    if (!AnotherAccount::switches() || !AnotherAccount::childMayStartThreads())
        GTEST_SKIP() << "a second account needs the tests to run as root";
    makeFullProject();
    for (const fs::path& folder : packageFolders()) fs::permissions(folder, fs::perms::all);
    int goOn[2], readable[2];
    ASSERT_EQ(::pipe(goOn), 0);
    ASSERT_EQ(::pipe(readable), 0);
    const auto holder = orra::testing::forkStoppedChild([&](int ready) {
        ::umask(077);
        const vantrel::Descriptor held = previousVersionTakes(package, thisAccountHere("root"), [&] {
            (void)::write(ready, "h", 1);
            char asked = 0;
            (void)::read(goOn[0], &asked, 1);
        });
        (void)::write(readable[1], "r", 1);
        orra::testing::waitToBeKilled();
    });
    ASSERT_GT(holder.pid, 0);
    ASSERT_EQ(fs::status(package / OrraProjectLock::kRecordName).permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
    // The other account's second look comes once the holder made its record readable.
    bool resumed = false;
    OrraProjectLock::setFailureInjectionForTesting([&](std::string_view step) {
        if (step == "look again" && !resumed) {
            resumed = true;
            char made = 0;
            if (::write(goOn[1], "g", 1) == 1) (void)::read(readable[0], &made, 1);
        }
        return 0;
    });
    alerts->choiceAnswers = {ChoiceAnswer::second};
    const std::optional<std::string> seen = AnotherAccount::run([&] {
        auto state = makeState();
        state->openProjectReportingFailure(package);
        return state->statusMessage().value_or("");
    });
    killAndWait(holder.pid);
    for (int fd : {goOn[0], goOn[1], readable[0], readable[1]}) ::close(fd);
    EXPECT_EQ(seen,
              "Opened Wellbeing Study read-only: it is open in another window, for " + thisAccountHere("root") + ".");
}

// The open project opened again through a link to it is the same project:
// nothing is asked, and the window keeps the lock it holds.
TEST_P(SharedProjectOnEachFileSystemTest, TheOpenProjectThroughALinkIsTheSameProject) {
    makeFullProject();
    const fs::path link = root / "Shortcut.vorra";
    fs::create_directory_symlink(package, link);
    auto window = makeState();
    ASSERT_TRUE(window->openProjectReportingFailure(package));
    alerts->choiceAnswers = {ChoiceAnswer::second}; // were it asked
    ASSERT_TRUE(window->openProjectReportingFailure(link));
    EXPECT_TRUE(alerts->choiceRequests.empty()) << "asked about itself";
    EXPECT_FALSE(window->isReadOnly());

    auto other = makeState();
    alerts->choiceAnswers = {ChoiceAnswer::cancel};
    EXPECT_FALSE(other->openProjectReportingFailure(package)) << "the project is still held";
    EXPECT_EQ(alerts->choiceRequests.size(), 1u);
    window->addCode("Through the link", "");
    window->flushAreaWrites();
    EXPECT_EQ(OrraQualWorkspaceStore::load(package)->codes.back().name, "Through the link");
}

// A ".." after a link goes up from where the link leads, as the file system
// reads the path: "s/J/../<name>" with s/J a link to "inner" is the project
// beside "inner", not the one in "s". Read lexically, the window opened the
// other project and let go of the one it held.
TEST_F(SharedProjectTest, AParentStepAfterALinkNamesTheProjectTheFileSystemNames) {
    makeFullProject();
    fs::create_directories(root / "inner");
    fs::create_directories(root / "s");
    fs::create_directory_symlink(root / "inner", root / "s" / "J");
    const fs::path decoy = root / "s" / package.filename();
    OrraProjectArchive::createEmpty(decoy, "Another study", fixedNow());
    const fs::path throughLink = root / "s" / "J" / ".." / package.filename();

    auto window = makeState();
    ASSERT_TRUE(window->openProjectReportingFailure(package));
    ASSERT_TRUE(window->openProjectReportingFailure(throughLink));
    EXPECT_EQ(window->projectURL(), package);
    EXPECT_EQ(window->manifest()->title, "Wellbeing Study");
    EXPECT_FALSE(window->isReadOnly());
    EXPECT_TRUE(alerts->choiceRequests.empty()) << "asked about itself";
    EXPECT_TRUE(fs::exists(package / OrraProjectLock::kRecordName)) << "the window still holds it";
    EXPECT_FALSE(fs::exists(decoy / OrraProjectLock::kRecordName));
}

// A path whose part before ".." the system refuses names no place: a link
// loop, a folder that is not there, a path too long. Read by its spelling,
// each opened the project beside it, and a window holding another project let
// that one go. The open says so now, and the window keeps what it holds.
TEST_F(SharedProjectTest, APathTheSystemCannotFollowBeforeAParentStepOpensNothing) {
    makeFullProject();
    fs::create_directories(root / "s");
    const fs::path decoy = root / "s" / "P.vorra";
    OrraProjectArchive::createEmpty(decoy, "Another study", fixedNow());
    fs::create_symlink("LOOP", root / "s" / "LOOP");
    std::string deep = (root / "s").string();
    while (deep.size() < 4230) deep += "/" + std::string(200, 'd');
    struct Case {
        fs::path url;
        std::string reason;
    };
    const Case cases[] = {
        {root / "s" / "LOOP" / ".." / "P.vorra", "Too many levels of symbolic links"},
        {root / "s" / "nothere" / ".." / "P.vorra", "No such file or directory"},
        {fs::path(deep) / ".." / "P.vorra", "File name too long"},
    };
    auto window = makeState();
    ASSERT_TRUE(window->openProjectReportingFailure(package));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        EXPECT_FALSE(window->openProjectReportingFailure(c.url));
        EXPECT_EQ(window->statusMessage(), "Could not open the project: " + c.url.string() + " cannot be followed: " +
                                               c.reason + " before \"..\".");
        EXPECT_EQ(window->projectURL(), package);
        EXPECT_EQ(window->manifest()->title, "Wellbeing Study");
        EXPECT_FALSE(window->isReadOnly());
        EXPECT_TRUE(fs::exists(package / OrraProjectLock::kRecordName)) << "the window still holds it";
        EXPECT_FALSE(fs::exists(decoy / OrraProjectLock::kRecordName));
    }
}

// Under NFS's rules no folder lock helps and the record is made in place,
// free until it is locked. Another window meeting it then takes it for one
// left behind, removes it and makes its own; the first window's lock on the
// removed file used to make it a holder too (two windows told "Opened").
// A record made in place is looked at again once locked: only the record the
// folder names holds the package.
TEST_F(SharedProjectTest, UnderNFSRulesARecordMadeInPlaceHoldsOnlyWhileTheFolderNamesIt) {
    makeFullProject();
    OrraProjectLock::applyNFSRulesForTesting(true);
    std::unique_ptr<OrraProjectLock> second;
    bool secondRuns = false;
    OrraProjectLock::setFailureInjectionForTesting([&](std::string_view step) {
        // The first window's record is made and not yet locked: the second window comes.
        if (step == "lock" && !secondRuns) {
            secondRuns = true;
            OrraProjectLock::Attempt attempt = OrraProjectLock::acquire(package, std::chrono::sys_seconds{});
            EXPECT_EQ(attempt.outcome, OrraProjectLock::Outcome::held);
            second = std::move(attempt.lock);
        }
        return 0;
    });
    OrraProjectLock::Attempt first = OrraProjectLock::acquire(package, std::chrono::sys_seconds{});
    OrraProjectLock::setFailureInjectionForTesting(nullptr);
    OrraProjectLock::applyNFSRulesForTesting(false);
    ASSERT_TRUE(secondRuns);
    EXPECT_TRUE(second) << "the second window holds the record the folder names";
    EXPECT_EQ(first.outcome, OrraProjectLock::Outcome::heldElsewhere);
    EXPECT_EQ(first.holder, thisAccountHere());
    EXPECT_FALSE(first.lock);
}

// Windows of one account racing for one package under NFS's rules, one
// taking and letting go over and over, the other opening meanwhile: one
// holds it at a time, and a record being removed (the system shows a name
// being unlinked with no links for a moment) is gone, never "a hard link".
TEST_F(SharedProjectTest, UnderNFSRulesWindowsRacingForAPackageHoldItOneAtATime) {
    makeFullProject();
    OrraProjectLock::applyNFSRulesForTesting(true);
    std::atomic<int> holders = 0, doubleHolds = 0;
    std::atomic<bool> done = false;
    std::mutex reasonsMutex;
    std::set<std::string> reasons;
    auto race = [&](int rounds) {
        for (int round = 0; round < rounds && !done; ++round) {
            OrraProjectLock::Attempt attempt = OrraProjectLock::acquire(package, std::chrono::sys_seconds{});
            if (attempt.outcome == OrraProjectLock::Outcome::notLockable &&
                attempt.reason.find("hard link") != std::string::npos) {
                std::lock_guard lock(reasonsMutex);
                reasons.insert(attempt.reason);
            }
            if (!attempt.lock) continue;
            if (++holders > 1) ++doubleHolds;
            std::this_thread::yield();
            --holders;
            attempt.lock.reset();
        }
    };
    {
        std::jthread one([&] { race(3000); });
        std::jthread other([&] { race(3000); });
    }
    OrraProjectLock::applyNFSRulesForTesting(false);
    EXPECT_EQ(doubleHolds, 0);
    EXPECT_TRUE(reasons.empty()) << *reasons.begin();
}

// Every write a project open read-only refuses counts as not on disk, so
// leaving the project asks about the change it carried; the field study's
// hand-off did not. A Save of a project with no change refused asks nothing:
// its files hold everything the window does, and nothing would be let go.
TEST_F(SharedProjectTest, EveryWriteAReadOnlyProjectRefusesIsNotOnDisk) {
    package = makePackage("Study", "Study");
    auto holder = makeState();
    ASSERT_TRUE(holder->openProjectReportingFailure(package));
    holder->setStudyDesign(OrraStudyDesign::convergent); // the hand-off leaves a chosen design alone
    const auto before = packageFiles();
    OrraFieldWorkspace study = OrraFieldWorkspace::makeDefault(fixedNow());
    study.instrument = {{"I1", "Trust", "likert", "", "Explains", {}}};
    study.cases = {OrraFieldCase::makeDefault("P001")};
    study.cases[0].ratings["I1"] = {"4", "", "", std::nullopt};
    struct Case {
        const char* name;
        std::function<void(OrraStudioState&)> write;
        bool changed = true; // the window holds a change its files lack
    };
    const Case cases[] = {
        {"a code", [](OrraStudioState& state) { state.addCode("Read-only code", ""); }},
        {"the study design", [](OrraStudioState& state) { state.setStudyDesign(OrraStudyDesign::exploratory); }},
        {"Save", [](OrraStudioState& state) { state.saveProject(); }, false},
        {"a code, then Save",
         [](OrraStudioState& state) {
             state.addCode("Read-only code", "");
             state.saveProject();
         }},
        {"a field study handed to analysis",
         [&](OrraStudioState& state) {
             state.setFieldWorkspaceStorage(study);
             state.setFieldStudioActive(true);
             state.handoffFieldStudyToAnalysis();
             ASSERT_TRUE(waitForImport(state));
             EXPECT_EQ(state.dataset().rowCount(), 1u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto state = makeState();
        alerts->choiceAnswers = {ChoiceAnswer::second};
        ASSERT_TRUE(state->openProjectReportingFailure(package));
        ASSERT_TRUE(state->isReadOnly());
        c.write(*state);
        state->flushAreaWrites();
        EXPECT_EQ(state->statusMessage(), "Could not save Study: it is open read-only because it is open in another "
                                          "window, for " + thisAccountHere() + ". Save a Copy to keep your work.");
        EXPECT_TRUE(state->hasChangesNotOnDisk());
        alerts->choiceRequests.clear();
        alerts->choiceAnswers = {ChoiceAnswer::cancel};
        EXPECT_EQ(state->confirmLeavingProject(), !c.changed);
        EXPECT_EQ(packageFiles(), before);
        if (!c.changed) {
            EXPECT_TRUE(alerts->choiceRequests.empty()) << alerts->choiceRequests.front().detail;
            continue;
        }
        ASSERT_EQ(alerts->choiceRequests.size(), 1u);
        EXPECT_EQ(alerts->choiceRequests[0].message, "Some changes to Study could not be saved.");
    }
}

} // namespace
} // namespace shared_project_tests
