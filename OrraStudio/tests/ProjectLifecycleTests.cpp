// Creating, opening and saving project packages through the workspace state:
// the panels, the status texts, the recent list, the dirty flag, and the
// guarantees that a damaged package never half-opens and that a failed save
// is never reported as saved.

#include "AnotherAccount.hpp"
#include "StateTestSupport.hpp"

#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/JSON.hpp"
#include "VantrelCore/support/Text.hpp"
#include "testing/StoppedChild.hpp"
#include "testing/TestData.hpp"

#include <QScopeGuard>

#include <gtest/gtest.h>
#include <random>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <csignal>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <sys/wait.h>
#include <unistd.h>

namespace project_lifecycle_tests {
namespace fs = std::filesystem;
using namespace orra;
using namespace orra::testing;
using vantrel::VariableKind;

namespace {

std::string readFile(const fs::path& path) { return vantrel::Files::readAll(path); }

std::vector<std::string> storedRecents(const SettingsStore& settings) {
    const auto text = settings.readText(OrraStudioState::kRecentProjectsKey);
    if (!text) return {};
    return nlohmann::json::parse(*text).get<std::vector<std::string>>();
}

vantrel::ImportedDataset surveyDataset() {
    return makeDataset("Survey",
                       {{"id", VariableKind::administrative},
                        {"q1", VariableKind::psychometricItem},
                        {"comment", VariableKind::textResponse}},
                       {{"1", "4", "Good course"}, {"2", "5", "n/a"}});
}

// Writes a dataset straight into a package, as an earlier import would have.
void putDataset(const fs::path& package, const vantrel::ImportedDataset& dataset) {
    OrraProjectDatasetStore::save(dataset, package);
}

class ProjectLifecycleTest : public StateTest {};

TEST_F(ProjectLifecycleTest, NewProjectAsksForALocationAndOpensTheEmptyPackage) {
    auto state = makeState();
    dialogs->saveAnswers.push_back(root / "Study");

    state->newProject();

    ASSERT_EQ(dialogs->saveRequests.size(), 1u);
    EXPECT_EQ(dialogs->saveRequests[0].title, "New Orra Studio Project");
    EXPECT_EQ(dialogs->saveRequests[0].proposedName, "My Mixed Methods Study.vorra");
    const fs::path package = root / "Study.vorra";
    EXPECT_TRUE(fs::is_regular_file(package / "manifest.json"));
    EXPECT_EQ(state->projectURL(), package);
    ASSERT_TRUE(state->manifest());
    EXPECT_EQ(state->manifest()->title, "Study");
    EXPECT_FALSE(state->manifest()->design);
    EXPECT_EQ(state->selectedStudyDesign(), OrraStudyDesign::explanatory);
    EXPECT_EQ(state->dataset().name, "No dataset");
    EXPECT_EQ(state->statusMessage(), "Created new project.");
    EXPECT_FALSE(state->isDirty());
    EXPECT_EQ(state->recentProjects(), std::vector<fs::path>{package});
    // A new package holds only its manifest until something is saved.
    EXPECT_FALSE(fs::exists(package / "data"));
}

TEST_F(ProjectLifecycleTest, NewProjectKeepsAnExtensionTheUserTyped) {
    auto state = makeState();
    dialogs->saveAnswers.push_back(root / "Study.txt");
    state->newProject();
    EXPECT_TRUE(fs::is_directory(root / "Study.txt"));
    EXPECT_EQ(state->manifest()->title, "Study");
    EXPECT_EQ(state->projectURL(), root / "Study.txt");
}

TEST_F(ProjectLifecycleTest, CancelledPanelsChangeNothing) {
    auto state = makeState();
    state->newProject();
    state->openProject();
    EXPECT_FALSE(state->hasOpenProject());
    EXPECT_FALSE(state->statusMessage());
    EXPECT_TRUE(fs::is_empty(root));
}

TEST_F(ProjectLifecycleTest, NewProjectOverAnExistingPathReportsAndKeepsTheOpenProject) {
    auto state = makeState();
    const auto first = makePackage("First", "First");
    state->openProject(first);
    write(root / "Taken.vorra" / "notes.txt", "someone's notes");
    dialogs->saveAnswers.push_back(root / "Taken.vorra");

    state->newProject();

    EXPECT_EQ(state->statusMessage(), "Could not save project: A file already exists at this location.");
    EXPECT_EQ(state->projectURL(), first);
}

// A child process creating the package that stops at a step of writing its
// manifest: before its temporary is made ("open": the folder is empty), or
// just before it is renamed into place ("rename", holding the temporary).
pid_t creationStoppedAt(const fs::path& package, std::string_view stopAt) {
    const auto child = orra::testing::forkStoppedChild([&](int ready) {
        vantrel::Files::setWriteFailureInjectionForTesting([&](std::string_view step) {
            if (step != stopAt) return false;
            (void)::write(ready, "r", 1);
            orra::testing::waitToBeKilled();
        });
        try {
            OrraProjectArchive::createEmpty(package, "Study", fixedNow());
        } catch (...) {
        }
    });
    return child.pid;
}

// A creation killed before its manifest was in place leaves a folder holding
// only the manifest's temporary. While its writer lives, nothing touches it;
// once the writer is dead, New Project at that place, or an open of it and
// then New Project, create the project.
TEST_F(ProjectLifecycleTest, ACreationKilledBeforeItsManifestDoesNotBlockThePlace) {
    for (const bool openFirst : {false, true}) {
        SCOPED_TRACE(openFirst ? "opened first" : "created again at once");
        const fs::path package = root / (openFirst ? "Opened.vorra" : "Study.vorra");
        auto state = makeState();
        const pid_t creator = creationStoppedAt(package, "rename");
        ASSERT_GT(creator, 0);
        std::vector<fs::path> held;
        for (const auto& entry : fs::directory_iterator(package)) held.push_back(entry.path());
        ASSERT_EQ(held.size(), 1u);
        ASSERT_TRUE(held[0].filename().string().starts_with(".manifest.json.tmp-")) << held[0];

        dialogs->saveAnswers.push_back(package);
        state->newProject();
        EXPECT_EQ(state->statusMessage(), "Could not save project: A file already exists at this location.");
        EXPECT_TRUE(fs::exists(held[0])) << "a live writer's temporary stays";

        ::kill(creator, SIGKILL);
        int status = 0;
        ::waitpid(creator, &status, 0);

        if (openFirst) {
            dialogs->openAnswers.push_back(package);
            state->openProject();
            EXPECT_EQ(state->statusMessage(), "This file is not a valid Vantrel Orra Studio project.");
            EXPECT_FALSE(state->hasOpenProject());
        }
        dialogs->saveAnswers.push_back(package);
        state->newProject();
        EXPECT_EQ(state->statusMessage(), "Created new project.");
        EXPECT_EQ(state->projectURL(), package);
        EXPECT_TRUE(fs::is_regular_file(package / "manifest.json"));
        EXPECT_FALSE(fs::exists(held[0]));
    }
}

// A creation killed before it wrote anything leaves an empty folder at the
// chosen place; every road that makes a project (New Project, Save a Copy,
// the project a first import makes, the Narrix import) makes it in that
// folder, as it does in an empty folder made in the save panel. An empty
// folder that another account may write (or made: in a sticky shared folder,
// one made open to all) is not free: that account could rename the new
// project's files away; and nothing in another account's folder is removed
// to make room. A folder refused is refused with its own reason, the same on
// every road, and left as it is.
TEST_F(ProjectLifecycleTest, AnEmptyFolderAtTheChosenPlaceIsFree) {
    const fs::path shared = root / "shared";
    fs::create_directories(shared);
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    const fs::path source = makePackage("Source", "Source");
    const fs::path csv = write(root / "survey.csv", "id,score\n1,3\n2,4\n");

    // Each road to the chosen place: what it said when it refused, empty when it made the project there.
    struct Road {
        const char* name;
        std::string refusal; // the sentence a reason follows
        std::function<std::string(const fs::path&)> make;
    };
    const auto importError = [](OrraStudioState& state) {
        EXPECT_TRUE(waitForImport(state));
        return state.importError().value_or("");
    };
    const Road roads[] = {
        {"New Project", "Could not save project: ",
         [this](const fs::path& place) {
             auto state = makeState();
             dialogs->saveAnswers.push_back(place);
             state->newProject();
             if (state->statusMessage() != "Created new project.") return state->statusMessage().value_or("");
             EXPECT_EQ(state->projectURL(), place);
             EXPECT_EQ(state->manifest()->title, place.stem().string());
             return std::string();
         }},
        {"Save a Copy", "Could not save a copy: ",
         [this, source](const fs::path& place) {
             auto state = makeState();
             state->openProject(source);
             dialogs->saveAnswers.push_back(place);
             EXPECT_TRUE(state->saveProjectCopy());
             state->flushAreaWrites();
             const std::string said = state->statusMessage().value_or("");
             return said == "Saved a copy as " + place.filename().string() + "." ? std::string() : said;
         }},
        {"the project a first import makes", "Could not save project: ",
         [this, csv, importError](const fs::path& place) {
             auto state = makeState();
             dialogs->openAnswers.push_back(csv);
             dialogs->saveAnswers.push_back(place);
             state->importData();
             const std::string said = importError(*state);
             if (said.empty()) EXPECT_EQ(state->dataset().rowCount(), 2u);
             return said;
         }},
        {"the Narrix import", "Could not save project: ",
         [this, importError](const fs::path& place) {
             auto state = makeState();
             dialogs->openAnswers.push_back(modelTestData() / "handoff" / "Study.vqual-handoff");
             dialogs->saveAnswers.push_back(place);
             state->importNarrixHandoff();
             const std::string said = importError(*state);
             if (said.empty()) EXPECT_EQ(state->projectURL(), place);
             return said;
         }},
    };

    using fs::perms;
    const perms panelMade = perms::owner_all | perms::group_read | perms::group_exec | perms::others_read |
                            perms::others_exec;
    enum class Maker { killedCreation, thisAccount, anotherAccount };
    struct Case {
        const char* name;
        fs::path place; // in the road's own folder
        Maker maker;
        perms mode;
        bool deadTemporary; // holding what looks like a dead temporary of a write
        std::string refused; // the reason; empty: the folder is free
        bool sharedGroup = false; // the folder is given to the group of the account "nobody"
        bool inShared = false;    // in the sticky folder every account may write
    };
    const auto othersMayWrite = [](const std::string& why) {
        return "Other accounts may write in the empty folder at this location (" + why +
               "), so they could change the project's files. Choose another place.";
    };
    const Case cases[] = {
        {"a killed creation's", "Killed.vorra", Maker::killedCreation, {}, false, ""},
        {"made in the save panel", "Made in the panel.vorra", Maker::thisAccount, panelMade, false, ""},
        {"this account's, open to every account", "Open to all.vorra", Maker::thisAccount, perms::all, false,
         othersMayWrite("every account may write in it")},
        // Under a umask of 002 a folder's group is the account's own private group.
        {"made in the save panel under umask 002", "Made under 002.vorra", Maker::thisAccount,
         panelMade | perms::group_write, false, ""},
        {"this account's, open to a group others share", "Open to the group.vorra", Maker::thisAccount,
         perms::owner_all | perms::group_all, false,
         othersMayWrite("its group " + std::string(::getgrgid(AnotherAccount::kNobody)->gr_name) + " may write in it"),
         true},
        {"another account's in a shared folder", "Study.vorra", Maker::anotherAccount, perms::all, false,
         "The empty folder at this location belongs to another account.", false, true},
        // Nothing another account made is removed to make room.
        {"another account's holding a dead temporary", "Theirs.vorra", Maker::anotherAccount, panelMade, true,
         "A file already exists at this location.", false, true},
    };
    int made = 0;
    for (const Road& road : roads)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(road.name) + " / " + c.name);
            const fs::path folder = (c.inShared ? shared : root) / ("road " + std::to_string(made++));
            fs::create_directory(folder);
            if (c.inShared) fs::permissions(folder, perms::all | perms::sticky_bit);
            const fs::path place = folder / c.place;
            auto make = [&] {
                fs::create_directory(place);
                fs::permissions(place, c.mode);
                if (c.sharedGroup) {
                    ASSERT_EQ(::chown(place.c_str(), static_cast<uid_t>(-1), AnotherAccount::kNobody), 0);
                }
                if (c.deadTemporary) write(place / ".manifest.json.tmp-abcdefgh", "left");
            };
            // Giving a folder to another group needs the tests to run as root.
            if (c.sharedGroup && !AnotherAccount::switches()) continue;
            if (c.maker == Maker::killedCreation) {
                const pid_t creator = creationStoppedAt(place, "open");
                ASSERT_GT(creator, 0);
                ::kill(creator, SIGKILL);
                ::waitpid(creator, nullptr, 0);
                ASSERT_TRUE(fs::is_directory(place) && fs::is_empty(place));
            }
            if (c.maker == Maker::thisAccount) make();
            if (c.maker == Maker::anotherAccount) {
                if (!AnotherAccount::switches()) continue; // a second account needs the tests to run as root
                ASSERT_EQ(AnotherAccount::run([&] {
                    make();
                    return std::string("made");
                }),
                          "made");
            }
            const fs::perms before = fs::status(place).permissions();
            const std::vector<fs::path> held(fs::directory_iterator(place), fs::directory_iterator{});
            const std::string said = road.make(place);
            if (c.refused.empty()) {
                EXPECT_EQ(said, "");
                EXPECT_TRUE(fs::is_regular_file(place / "manifest.json"));
            } else {
                EXPECT_EQ(said, road.refusal + c.refused);
                EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(place), fs::directory_iterator{}), held)
                    << "the folder is left as it is";
                EXPECT_EQ(fs::status(place).permissions(), before);
            }
        }
}

// Work done in a child that sees the account list as `passwd` (its own view
// of /etc/passwd, in a mount namespace of its own); absent when this system
// gives a test no such view (no root, no namespaces).
std::optional<std::string> seeingAccounts(const std::string& passwd, const std::function<std::string()>& work) {
    return AnotherAccount::inChild(
        [&] {
            char list[] = "/tmp/orra-passwd-XXXXXX";
            const int fd = ::mkstemp(list);
            if (fd < 0 || ::write(fd, passwd.data(), passwd.size()) != static_cast<ssize_t>(passwd.size())) return false;
            ::close(fd);
            const bool seen = ::unshare(CLONE_NEWNS) == 0 &&
                              ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                              ::mount(list, "/etc/passwd", nullptr, MS_BIND, nullptr) == 0;
            ::unlink(list);
            return seen;
        },
        work);
}

// An empty folder this account owns is not free when another account may
// write it through this account's group, that account's primary group (in
// the account list, not among the group's members), or through an access ACL
// (the mode's group bits are then the ACL's mask): that account could rename
// the new project's manifest away.
TEST_F(ProjectLifecycleTest, AnEmptyFolderAnotherAccountMayWriteThroughAGroupOrAnACLIsNotFree) {
    if (!AnotherAccount::switches() || !AnotherAccount::childMayStartThreads())
        GTEST_SKIP() << "giving a group to another account needs the tests to run as root";
    using fs::perms;
    const perms groupWritable = perms::owner_all | perms::group_all | perms::others_read | perms::others_exec;
    const auto refused = [](const std::string& why) {
        return "Could not save project: Other accounts may write in the empty folder at this location (" + why +
               "), so they could change the project's files. Choose another place.";
    };
    auto newProjectAt = [&](const fs::path& place) {
        auto state = makeState();
        dialogs->saveAnswers.push_back(place);
        state->newProject();
        return state->statusMessage().value_or("") + (fs::exists(place / "manifest.json") ? " (adopted)" : "");
    };

    // The group is this account's own, and named after it; a colleague's
    // account has it as its primary group.
    const fs::path grouped = root / "Primary group.vorra";
    fs::create_directory(grouped);
    fs::permissions(grouped, groupWritable);
    ASSERT_EQ(::chown(grouped.c_str(), static_cast<uid_t>(-1), ::getegid()), 0);
    const std::string accounts = vantrel::Files::readAll("/etc/passwd") + "colleague:x:4242:" +
                                 std::to_string(::getegid()) + ":Colleague:/nonexistent:/usr/sbin/nologin\n";
    const std::optional<std::string> seen = seeingAccounts(accounts, [&] { return newProjectAt(grouped); });
    if (seen) EXPECT_EQ(*seen, refused("its group " + std::string(::getgrgid(::getegid())->gr_name) + " may write in it"));
    EXPECT_TRUE(fs::is_empty(grouped));
    EXPECT_EQ(newProjectAt(grouped), "Created new project. (adopted)") << "no other account has the group";

    // An ACL that lets the colleague's account write (user:4242:rwx, mask rwx).
    const fs::path shared = root / "ACL.vorra";
    fs::create_directory(shared);
    fs::permissions(shared, perms::owner_all | perms::group_read | perms::group_exec | perms::others_read |
                                perms::others_exec);
    struct Entry {
        std::uint16_t tag, permissions;
        std::uint32_t id;
    };
    constexpr std::uint32_t none = 0xFFFFFFFF;
    const Entry entries[] = {{0x01, 7, none}, {0x02, 7, 4242}, {0x04, 5, none}, {0x10, 7, none}, {0x20, 5, none}};
    std::string acl(4, '\0');
    acl[0] = 2; // the format's version
    acl.append(reinterpret_cast<const char*>(entries), sizeof entries);
    if (::setxattr(shared.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
        GTEST_SKIP() << "this file system keeps no ACLs";
    ASSERT_TRUE((fs::status(shared).permissions() & perms::group_write) != perms::none) << "the mask shows";
    EXPECT_EQ(newProjectAt(shared), refused("its access list lets other accounts write in it"));
    EXPECT_TRUE(fs::is_empty(shared));
}

// A folder's default ACL is what every file and folder made in it inherits:
// one naming another account with write (default:user:<other>:rwx) gave that
// account every folder of the new project, where it could rename the files
// away. Such an empty folder is not free, as one with such an access ACL is
// not; one whose default ACL lets only this account write is.
TEST_F(ProjectLifecycleTest, AnEmptyFolderWhoseDefaultACLLetsAnotherAccountWriteIsNotFree) {
    struct Entry {
        std::uint16_t tag, permissions;
        std::uint32_t id;
    };
    constexpr std::uint32_t none = 0xFFFFFFFF;
    struct Case {
        const char* name;
        std::vector<Entry> entries;
        std::string status;
    };
    const std::string refused =
        "Could not save project: Other accounts may write in the empty folder at this location (its default access "
        "list lets other accounts write in what is made in it), so they could change the project's files. Choose "
        "another place.";
    const Case cases[] = {
        {"another account named", {{0x01, 7, none}, {0x02, 7, 4242}, {0x04, 5, none}, {0x10, 7, none}, {0x20, 5, none}},
         refused},
        {"a group named", {{0x01, 7, none}, {0x04, 5, none}, {0x08, 7, 4242}, {0x10, 7, none}, {0x20, 5, none}}, refused},
        {"everyone", {{0x01, 7, none}, {0x04, 5, none}, {0x20, 7, none}}, refused},
        {"another account named, the mask allowing no write",
         {{0x01, 7, none}, {0x02, 7, 4242}, {0x04, 5, none}, {0x10, 5, none}, {0x20, 5, none}},
         "Created new project."},
        {"this account alone", {{0x01, 7, none}, {0x04, 5, none}, {0x20, 5, none}}, "Created new project."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path shared = root / (std::string(c.name) + ".vorra");
        fs::create_directory(shared);
        fs::permissions(shared, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
        std::string acl(4, '\0');
        acl[0] = 2; // the format's version
        acl.append(reinterpret_cast<const char*>(c.entries.data()), c.entries.size() * sizeof(Entry));
        if (::setxattr(shared.c_str(), "system.posix_acl_default", acl.data(), acl.size(), 0) != 0)
            GTEST_SKIP() << "this file system keeps no ACLs";
        auto state = makeState();
        dialogs->saveAnswers.push_back(shared);
        state->newProject();
        EXPECT_EQ(state->statusMessage(), c.status);
        EXPECT_EQ(fs::exists(shared / "manifest.json"), c.status != refused);
    }
}

// A package is a folder here: one that holds no project is named and called
// a folder, whether it was picked in the open panel or handed to the program.
TEST_F(ProjectLifecycleTest, OpenFailuresGoToTheStatusWithTheirOwnSentences) {
    struct Case {
        const char* name;
        std::string folder;   // the folder opened, in the test folder
        std::string manifest; // empty: no manifest file
        bool handed;          // handed to the program rather than picked in the panel
        std::string message;  // "<path>" stands for the folder's path
    };
    const std::string notAProject = "Could not open <path>: this folder is not a valid Vantrel Orra Studio project.";
    const std::vector<Case> cases = {
        {"missing", "missing.vorra", "", false, notAProject},
        {"foreign", "foreign.vorra",
         R"({"formatVersion":5,"app":"Other","appVersion":"1","title":"T",)"
         R"("createdAt":"2026-01-01T00:00:00Z","updatedAt":"2026-01-01T00:00:00Z"})",
         false, notAProject},
        {"future", "future.vorra",
         R"({"formatVersion":7,"app":"Vantrel Orra Studio","appVersion":"7","title":"T",)"
         R"("createdAt":"2026-01-01T00:00:00Z","updatedAt":"2026-01-01T00:00:00Z"})",
         false, "Project format version 7 is not supported by Orra Studio 6.0."},
        {"a handed folder of photos", "Photos", "", true, notAProject},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path package = root / c.folder;
        fs::create_directories(package);
        if (!c.manifest.empty()) write(package / "manifest.json", c.manifest);
        auto state = makeState();
        if (c.handed) {
            state->openHandedFile(package);
        } else {
            dialogs->openAnswers.push_back(package);
            state->openProject();
        }
        std::string message = c.message;
        if (const auto at = message.find("<path>"); at != std::string::npos) message.replace(at, 6, package.string());
        EXPECT_EQ(state->statusMessage(), message);
        EXPECT_FALSE(state->hasOpenProject());
        EXPECT_TRUE(state->recentProjects().empty());
    }
}

// A project folder this account may not enter (another account's, made under
// umask 077, or one whose mode is 000) is said to be closed to it, as a
// manifest it may not read is: never called no project.
TEST_F(ProjectLifecycleTest, AFolderThisAccountMayNotEnterIsSaidToRefuseItNotToBeNoProject) {
    if (!AnotherAccount::switches() || !AnotherAccount::childMayStartThreads())
        GTEST_SKIP() << "another account to open the folder needs the tests to run as root";
    const fs::path shared = root / "shared";
    fs::create_directories(shared);
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    fs::permissions(root, fs::perms::others_exec, fs::perm_options::add);
    struct Case {
        const char* name;
        fs::perms folder;   // the package folder's mode
        fs::perms manifest; // the manifest's
        std::string said;   // after "Could not open the project <path>: "
    };
    const std::vector<Case> cases = {
        {"another account's, made under umask 077", fs::perms::owner_all, fs::perms::owner_read | fs::perms::owner_write,
         "The folder \"Private.vorra\" could not be read: Permission denied."},
        {"mode 000", fs::perms::none, fs::perms::owner_read | fs::perms::owner_write,
         "The folder \"Closed.vorra\" could not be read: Permission denied."},
        {"a manifest it may not read", fs::perms::all, fs::perms::owner_read | fs::perms::owner_write,
         "The file \"manifest.json\" could not be read: Permission denied."},
    };
    const char* names[] = {"Private.vorra", "Closed.vorra", "Unreadable.vorra"};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const fs::path package = shared / names[i];
        OrraProjectArchive::createEmpty(package, "Closed", fixedNow());
        fs::permissions(package / "manifest.json", c.manifest);
        fs::permissions(package, c.folder);
        const std::optional<std::string> said = AnotherAccount::run([&] {
            auto state = makeState();
            state->openProjectReportingFailure(package);
            return state->statusMessage().value_or("");
        });
        ASSERT_TRUE(said);
        EXPECT_EQ(*said, "Could not open the project " + package.string() + ": " + c.said);
    }
}

TEST_F(ProjectLifecycleTest, AnOpenResetsThePositionTheFlagAndLoadsTheDataset) {
    const auto package = makePackage("Wave", "Wave 1");
    const auto dataset = surveyDataset();
    putDataset(package, dataset);
    auto state = makeState();
    state->setSelection(OrraStudioScreen::report);
    state->goToPipelineStep(OrraPipelineStepID::overview);
    state->setDirty(true);

    state->openProject(package);

    EXPECT_EQ(state->selection(), OrraStudioScreen::start);
    EXPECT_EQ(state->activePipelineStepID(), OrraPipelineStepID::start);
    EXPECT_FALSE(state->isDirty());
    EXPECT_FALSE(state->importError());
    EXPECT_EQ(state->statusMessage(), "Opened Wave 1.");
    EXPECT_EQ(state->dataset(), dataset);
}

// A package file replaced by a device or a pipe is refused with a sentence at
// once: no endless read, no wait for a writer that never comes.
TEST_F(ProjectLifecycleTest, PackageFilesThatAreNoRegularFilesAreRefusedWithASentence) {
    const auto zeroData = makePackage("Zero", "Zero");
    fs::create_directories(zeroData / "data");
    fs::create_symlink("/dev/zero", zeroData / "data" / "dataset.json");
    auto state = makeState();
    dialogs->openAnswers.push_back(zeroData);
    state->openProject();
    // The project opens without the dataset; the link stays as it is.
    EXPECT_EQ(state->statusMessage(), "Opened Zero. The dataset could not be opened: The file \"dataset.json\" could "
                                      "not be read: Not a regular file. It is left as it is and not written while the "
                                      "project is open.");
    EXPECT_EQ(state->projectURL(), zeroData);
    EXPECT_EQ(state->dataset().rowCount(), 0u);
    EXPECT_TRUE(fs::is_symlink(zeroData / "data" / "dataset.json"));

    const auto pipeWorkspace = makePackage("Pipe", "Pipe study");
    fs::create_directories(pipeWorkspace / "qual");
    ASSERT_EQ(::mkfifo((pipeWorkspace / "qual" / "workspace.json").c_str(), 0600), 0);
    state->openProject(pipeWorkspace);
    EXPECT_TRUE(state->hasOpenProject());
    ASSERT_TRUE(state->statusMessage());
    EXPECT_TRUE(state->statusMessage()->starts_with(
        "Opened Pipe study. The qualitative workspace could not be opened: The file \"workspace.json\" could not be "
        "read: Not a regular file."))
        << *state->statusMessage();
}

// Writers killed mid-save leave hidden temporaries with partial data; they
// must not travel with the package.
TEST_F(ProjectLifecycleTest, AnOpenRemovesTemporariesOfWritesThatNeverFinished) {
    const auto package = makePackage("Wave", "Wave 1");
    const auto dataset = surveyDataset();
    putDataset(package, dataset);
    const std::vector<fs::path> leftOver = {package / ".manifest.json.tmp-k3v9q0zz",
                                            package / "data" / ".dataset.json.tmp-a1b2c3d4",
                                            package / "qual" / ".workspace.json.tmp-0000abcd"};
    for (const fs::path& file : leftOver) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "{\"headers\": [\"id\", \"q1\"], \"rows\": [[\"P0";
    }
    std::ofstream(package / "data" / "notes.txt") << "the researcher's own file";

    auto state = makeState();
    state->openProject(package);

    for (const fs::path& file : leftOver) EXPECT_FALSE(fs::exists(file)) << file;
    EXPECT_TRUE(fs::exists(package / "data" / "notes.txt"));
    EXPECT_EQ(state->dataset(), dataset);
}

// The sweep walks the package through its descriptors: a link in an area
// folder's place, standing there from the start or swapped in and out while
// sweeps run, is never followed, so the temporaries of matching names in the
// folder it points at stay; the package's own still go.
TEST_F(ProjectLifecycleTest, TheSweepOfTemporariesNeverFollowsALinkInAnAreaFoldersPlace) {
    const auto package = makePackage("Wave", "Wave 1");
    const fs::path outside = root / "outside";
    fs::create_directories(outside);
    const std::vector<std::string> names = {".manifest.json.tmp-k3v9q0zz", ".dataset.json.tmp-a1b2c3d4",
                                            ".workspace.json.tmp-0000abcd", ".quant-settings.json.tmp-zz00zz00"};
    for (const std::string& name : names) std::ofstream(outside / name) << "another folder's";
    const auto outsideWhole = [&] {
        return std::ranges::all_of(names, [&](const std::string& name) { return fs::exists(outside / name); });
    };

    for (const char* area : {"data", "qual", "analysis", "integration", "report"}) {
        SCOPED_TRACE(area);
        fs::remove_all(package / area);
        fs::create_directory_symlink(outside, package / area);
        std::ofstream(package / ".manifest.json.tmp-ownownow") << "left over";
        OrraProjectArchive::removeStaleTemporaries(package);
        EXPECT_FALSE(fs::exists(package / ".manifest.json.tmp-ownownow"));
        EXPECT_TRUE(outsideWhole());
        fs::remove(package / area);
    }

    // An area folder and a link exchanged, atomically, over and over while
    // the package is swept.
    fs::create_directories(package / "qual");
    fs::create_directory_symlink(outside, package / "elsewhere");
    std::atomic<bool> done = false;
    std::jthread swapper([&] {
        while (!done)
            ::renameat2(AT_FDCWD, (package / "qual").c_str(), AT_FDCWD, (package / "elsewhere").c_str(), RENAME_EXCHANGE);
    });
    for (int sweep = 0; sweep < 3000 && outsideWhole(); ++sweep) OrraProjectArchive::removeStaleTemporaries(package);
    done = true;
    swapper.join();
    EXPECT_TRUE(outsideWhole());
}

TEST_F(ProjectLifecycleTest, APackageWithoutDatasetOpensWithTheEmptyDataset) {
    const auto package = makePackage("Empty", "Empty study");
    auto state = makeState();
    state->openProject(package);
    EXPECT_EQ(state->dataset(), OrraStudioState::emptyDataset());
    EXPECT_EQ(state->dataset().name, "No dataset");
    EXPECT_FALSE(state->dataset().importMetadata.missingValueMarkers.empty());
    EXPECT_EQ(state->statusMessage(), "Opened Empty study.");
}

// A package whose manifest cannot be read must not become the open project:
// later edits would otherwise write the previous project's records into it.
TEST_F(ProjectLifecycleTest, ADamagedManifestLeavesThePreviousProjectOpenAndUntouched) {
    const auto good = makePackage("Good", "Good");
    putDataset(good, surveyDataset());
    const auto damaged = makePackage("Damaged", "Damaged");
    write(damaged / "manifest.json", R"({"formatVersion": 6, "title": )");

    auto state = makeState();
    state->openProject(good);
    const auto manifestBefore = state->manifest();
    const auto datasetBefore = state->dataset();

    dialogs->openAnswers.push_back(damaged);
    state->openProject();

    EXPECT_TRUE(state->statusMessage()->starts_with("Could not open the project " + damaged.string() +
                                                    ": The project manifest could not be read"))
        << *state->statusMessage();
    EXPECT_EQ(state->projectURL(), good);
    EXPECT_EQ(state->manifest(), manifestBefore);
    EXPECT_EQ(state->dataset(), datasetBefore);
    EXPECT_EQ(state->recentProjects(), std::vector<fs::path>{good});

    // An edit now goes to the open (good) package only.
    auto report = state->reportWorkspaceStorage();
    report.authorLine = "A. Author";
    state->setReportWorkspaceStorage(report);
    state->setDirty(true);
    state->persistReportWorkspaceIfNeeded();
    state->flushAreaWrites();
    EXPECT_TRUE(fs::exists(good / "report" / "workspace.json"));
    EXPECT_FALSE(fs::exists(damaged / "report"));
    EXPECT_EQ(readFile(damaged / "manifest.json"), R"({"formatVersion": 6, "title": )");
}

TEST_F(ProjectLifecycleTest, RecentProjectsAreDeduplicatedNewestFirstAndCappedAtTwelve) {
    auto state = makeState();
    std::vector<fs::path> packages;
    for (int i = 0; i < 13; ++i) packages.push_back(makePackage("P" + vantrel::numtext::integer(i), "P"));

    state->openProject(packages[0]);
    state->openProject(packages[1]);
    state->openProject(packages[0]);
    EXPECT_EQ(state->recentProjects(), (std::vector<fs::path>{packages[0], packages[1]}));
    // The same package reached through another spelling is still one entry.
    state->openProject(packages[1] / "");
    EXPECT_EQ(state->recentProjects(), (std::vector<fs::path>{packages[1], packages[0]}));

    for (int i = 2; i < 13; ++i) state->openProject(packages[i]);
    ASSERT_EQ(state->recentProjects().size(), 12u);
    EXPECT_EQ(state->recentProjects().front(), packages[12]);
    EXPECT_EQ(std::ranges::count(state->recentProjects(), packages[0]), 0) << "the oldest entry is dropped";
    const auto stored = storedRecents(*settings);
    ASSERT_EQ(stored.size(), 12u);
    EXPECT_EQ(stored.front(), packages[12].string());
}

TEST_F(ProjectLifecycleTest, ARecentPackageDeletedFromDiskIsSkippedAtTheNextLaunchButStaysStored) {
    const auto kept = makePackage("Kept", "Kept");
    const auto gone = makePackage("Gone", "Gone");
    {
        auto state = makeState();
        state->openProject(kept);
        state->openProject(gone);
    }
    fs::remove_all(gone);

    auto relaunched = makeState();
    EXPECT_EQ(relaunched->recentProjects(), std::vector<fs::path>{kept});
    EXPECT_EQ(storedRecents(*settings), (std::vector<std::string>{gone.string(), kept.string()}));

    relaunched->openProject(kept);
    EXPECT_EQ(storedRecents(*settings), std::vector<std::string>{kept.string()});
}

TEST_F(ProjectLifecycleTest, ADamagedRecentListIsIgnored) {
    for (const std::string& stored : std::vector<std::string>{"not json", "{\"a\": 1}", "[1, null, [\"x\"]]", std::string(5000, '[')}) {
        ASSERT_TRUE(settings->writeText(OrraStudioState::kRecentProjectsKey, stored));
        auto state = makeState();
        EXPECT_TRUE(state->recentProjects().empty()) << stored.substr(0, 20);
    }
}

TEST_F(ProjectLifecycleTest, SaveWithoutAProjectSaysSoAndKeepsTheFlag) {
    auto state = makeState();
    state->setDirty(true);
    state->saveProject();
    state->flushAreaWrites();
    EXPECT_EQ(state->statusMessage(), "No project open.");
    EXPECT_TRUE(state->isDirty());
}

TEST_F(ProjectLifecycleTest, SaveWithTheEmptyDatasetWritesManifestAndAreasButNoDataset) {
    const auto package = makePackage("S", "S");
    auto state = makeState();
    state->openProject(package);
    state->setDirty(true);

    state->saveProject();
    state->flushAreaWrites();

    EXPECT_EQ(state->statusMessage(), "Saved.");
    EXPECT_FALSE(state->isDirty());
    for (const char* file : {"manifest.json", "analysis/quant-settings.json", "qual/workspace.json",
                             "qual/ai-suggestions.json", "qual/ai-settings.json", "integration/workspace.json",
                             "report/workspace.json"}) {
        EXPECT_TRUE(fs::is_regular_file(package / file)) << file;
    }
    EXPECT_FALSE(fs::exists(package / "data"));
}

TEST_F(ProjectLifecycleTest, SaveKeepsADatasetFileWhenTheDatasetIsEmpty) {
    // Only a dataset with headers is written; an existing file stays as it was.
    const auto package = makePackage("S", "S");
    auto state = makeState();
    state->openProject(package);
    write(package / "data" / "dataset.json", "left alone");
    state->saveProject();
    state->flushAreaWrites();
    EXPECT_EQ(readFile(package / "data" / "dataset.json"), "left alone");
}

TEST_F(ProjectLifecycleTest, SaveStampsTheWrittenManifestOnly) {
    const auto package = makePackage("S", "S");
    auto state = makeState();
    state->openProject(package);
    const auto before = state->manifest()->updatedAt;
    state->saveProject();
    state->flushAreaWrites();
    EXPECT_EQ(state->manifest()->updatedAt, before);
    const auto written = OrraProjectArchive::loadManifest(package);
    EXPECT_EQ(written.updatedAt, std::chrono::floor<std::chrono::seconds>(fixedNow()));
}

TEST_F(ProjectLifecycleTest, AFailedManifestWriteStopsTheSaveAndKeepsTheFlag) {
    const auto package = makePackage("S", "S");
    auto state = makeState();
    state->openProject(package);
    state->setDirty(true);
    vantrel::Files::setWriteFailureInjectionForTesting([](std::string_view step) { return step == "rename"; });

    state->saveProject();
    state->flushAreaWrites();

    ASSERT_TRUE(state->statusMessage());
    EXPECT_TRUE(state->statusMessage()->starts_with("Could not save project: ")) << *state->statusMessage();
    EXPECT_TRUE(state->isDirty());
    EXPECT_FALSE(fs::exists(package / "analysis")) << "the rest of the save is skipped";
}

// A failed area write used to be dropped, the flag cleared and "Saved."
// shown, so the user believed changes were on disk that were not.
TEST_F(ProjectLifecycleTest, AFailedAreaWriteKeepsTheProjectDirtyAndSaysWhy) {
    const auto package = makePackage("S", "S");
    auto state = makeState();
    state->openProject(package);
    write(package / "report", "a file where the report folder belongs");
    state->setDirty(true);

    state->saveProject();
    state->flushAreaWrites();

    ASSERT_TRUE(state->statusMessage());
    // Named by its area: three area files are called "workspace.json".
    EXPECT_TRUE(state->statusMessage()->starts_with("Could not save the report settings: ")) << *state->statusMessage();
    EXPECT_TRUE(state->isDirty());
    // The other areas were still written.
    EXPECT_TRUE(fs::is_regular_file(package / "qual" / "workspace.json"));
    EXPECT_TRUE(fs::is_regular_file(package / "integration" / "workspace.json"));

    fs::remove(package / "report");
    state->saveProject();
    state->flushAreaWrites();
    EXPECT_EQ(state->statusMessage(), "Saved.");
    EXPECT_FALSE(state->isDirty());
}

// The k-th file written is the one a failure of the k-th write leaves out,
// which pins the order: manifest, dataset, then the five areas.
TEST_F(ProjectLifecycleTest, SaveWritesTheFilesInOrder) {
    const std::vector<std::string> order = {
        "manifest.json",       "data/dataset.json",          "analysis/quant-settings.json",
        "qual/workspace.json", "qual/ai-suggestions.json",   "qual/ai-settings.json",
        "integration/workspace.json", "report/workspace.json",
    };
    for (std::size_t failing = 2; failing < order.size(); ++failing) {
        SCOPED_TRACE(order[failing]);
        const auto package = makePackage("Order" + vantrel::numtext::integer(static_cast<std::int64_t>(failing)), "O");
        putDataset(package, surveyDataset());
        auto state = makeState();
        state->openProject(package);
        fs::remove_all(package / "data");
        state->setDirty(true);

        int writes = 0;
        vantrel::Files::setWriteFailureInjectionForTesting([&](std::string_view step) {
            return step == "open" && ++writes == static_cast<int>(failing) + 1;
        });
        state->saveProject();
        state->flushAreaWrites();
        vantrel::Files::setWriteFailureInjectionForTesting(nullptr);

        for (std::size_t i = 0; i < order.size(); ++i) {
            EXPECT_EQ(fs::exists(package / order[i]), i != failing) << order[i];
        }
        EXPECT_TRUE(state->isDirty());
    }
}

TEST_F(ProjectLifecycleTest, SavedAreasAndDatasetSurviveReopening) {
    const auto package = makePackage("Round", "Round trip");
    auto state = makeState();
    state->openProject(package);
    state->setStudyDesign(OrraStudyDesign::convergent);

    auto report = state->reportWorkspaceStorage();
    report.authorLine = "R. Searcher";
    report.customIntroduction = "Intro\nsecond line";
    report.enabledSections = {OrraReportSection::methods, OrraReportSection::quotes};
    report.maxQuotes = 9;
    state->setReportWorkspaceStorage(report);

    auto qual = state->qualWorkspaceStorage();
    qual.codes.push_back(OrraQualCode{vantrel::UUID::random(), "Belonging", "", {}});
    state->setQualWorkspaceStorage(qual);

    auto ai = state->qualAIProjectSettingsStorage();
    ai.preferCloudWhenAvailable = false;
    state->setQualAIProjectSettingsStorage(ai);
    state->setDirty(true);
    state->saveProject();
    state->flushAreaWrites();
    ASSERT_EQ(state->statusMessage(), "Saved.");
    state.reset(); // its window closed

    auto reopened = makeState();
    reopened->openProject(package);
    EXPECT_EQ(reopened->selectedStudyDesign(), OrraStudyDesign::convergent);
    EXPECT_EQ(reopened->reportWorkspaceStorage().authorLine, "R. Searcher");
    EXPECT_EQ(reopened->reportWorkspaceStorage().customIntroduction, "Intro\nsecond line");
    EXPECT_EQ(reopened->reportWorkspaceStorage().enabledSections, report.enabledSections);
    EXPECT_EQ(reopened->reportWorkspaceStorage().maxQuotes, 9);
    ASSERT_EQ(reopened->qualWorkspaceStorage().codes.size(), 1u);
    EXPECT_EQ(reopened->qualWorkspaceStorage().codes[0].name, "Belonging");
    EXPECT_EQ(reopened->qualAIProjectSettingsStorage(),
              (OrraQualAIProjectSettings{.assistEnabled = true, .preferCloudWhenAvailable = false}));
    EXPECT_FALSE(reopened->isDirty());
    EXPECT_EQ(reopened->activePipelineStepID(), OrraPipelineStepID::start);
}

TEST_F(ProjectLifecycleTest, TheUsersOpenGoesToTheStepTheProjectWasLeftAt) {
    const auto package = makePackage("Wave", "Wave");
    auto state = makeState();
    ASSERT_TRUE(state->openProjectReportingFailure(package));
    EXPECT_EQ(state->activePipelineStepID(), OrraPipelineStepID::overview) << "nothing remembered yet";
    state->goToPipelineStep(OrraPipelineStepID::dataQuality);
    state->goToPipelineStep(OrraPipelineStepID::start); // the start page is no place to come back to
    state.reset(); // its window closed

    auto next = makeState();
    next->setFieldStudioActive(true);
    ASSERT_TRUE(next->openProjectReportingFailure(package));
    EXPECT_EQ(next->activePipelineStepID(), OrraPipelineStepID::dataQuality);
    EXPECT_EQ(next->selection(), OrraStudioScreen::dataQuality);
    EXPECT_FALSE(next->isFieldStudioActive());
    EXPECT_EQ(next->statusMessage(), "Opened Wave.");

    // Only the recent projects' steps are kept.
    for (int index = 0; index < 13; ++index) {
        const auto other = makePackage("P" + std::to_string(index), "P");
        ASSERT_TRUE(next->openProjectReportingFailure(other));
    }
    next->flushAreaWrites(); // the steps are stored on the writer
    const auto stored = settings->readText(OrraStudioState::kProjectStepsKey);
    ASSERT_TRUE(stored);
    EXPECT_EQ(nlohmann::json::parse(*stored).size(), OrraStudioState::kMaximumRecentProjects);

    // A damaged record remembers nothing.
    for (const std::string& damaged : {std::string("[1"), "{\"" + package.string() + "\": 7}",
                                       "{\"" + package.string() + "\": \"noSuchStep\"}"}) {
        SCOPED_TRACE(damaged);
        ASSERT_TRUE(settings->writeText(OrraStudioState::kProjectStepsKey, damaged));
        auto reopened = makeState();
        ASSERT_TRUE(reopened->openProjectReportingFailure(package));
        EXPECT_EQ(reopened->activePipelineStepID(), OrraPipelineStepID::overview);
    }
}

TEST_F(ProjectLifecycleTest, SaveACopyWritesWhatTheStateHoldsAndKeepsTheProjectOpen) {
    const auto package = makePackage("Wave", "Wave 1");
    putDataset(package, surveyDataset());
    auto state = makeState();
    state->openProject(package);
    state->setStudyDesign(OrraStudyDesign::convergent);
    auto qual = state->qualWorkspaceStorage();
    qual.codes.push_back(OrraQualCode{vantrel::UUID::random(), "Belonging", "", {}});
    state->setQualWorkspaceStorage(qual);
    state->setDirty(true);
    const std::string manifestBefore = readFile(package / "manifest.json");

    dialogs->saveAnswers.push_back(root / "Wave copy");
    state->saveProjectCopy();
    state->flushAreaWrites();

    ASSERT_EQ(dialogs->saveRequests.size(), 1u);
    EXPECT_EQ(dialogs->saveRequests[0].title, "Save a Copy");
    EXPECT_EQ(dialogs->saveRequests[0].proposedName, "Wave 1 copy.vorra");
    EXPECT_EQ(state->statusMessage(), "Saved a copy as Wave copy.vorra.");
    EXPECT_EQ(state->projectURL(), package);
    EXPECT_TRUE(state->isDirty()) << "the project itself was not saved";
    EXPECT_EQ(readFile(package / "manifest.json"), manifestBefore);

    auto copy = makeState();
    copy->openProject(root / "Wave copy.vorra");
    EXPECT_EQ(copy->manifest()->title, "Wave copy");
    EXPECT_EQ(copy->selectedStudyDesign(), OrraStudyDesign::convergent);
    EXPECT_EQ(copy->dataset(), state->dataset());
    EXPECT_EQ(copy->dataset().rowCount(), 2u);
    ASSERT_EQ(copy->qualWorkspaceStorage().codes.size(), 1u);
    EXPECT_EQ(copy->qualWorkspaceStorage().codes[0].name, "Belonging");
}

// Save a Copy and Open a Copy propose "<title> copy.vorra" cut to the disk's
// 255 bytes between two characters, for titles of any length and script (and
// holding a "/" or a line break), and the copy made under the proposed name
// is written and opens.
TEST_F(ProjectLifecycleTest, TheCopyNameFitsTheDiskForTitlesOfAnyLengthAndScript) {
    const std::string ending = " copy.vorra";
    std::vector<std::string> titles = {std::string(249, 'a')};
    for (const auto& [character, count] : std::vector<std::pair<std::string, int>>{{"\u7814", 82}, {"\u0639", 124}}) {
        std::string title;
        for (int i = 0; i < count; ++i) title += character;
        titles.push_back(title);
    }
    // Random titles: characters of one to four bytes, a combining accent, "/" and line breaks among them.
    const std::vector<std::string> pieces = {"a", "Z", " ", "\u00E9", "\u0639", "\u7814", "\U0001F600", "e\u0301", "/", "\n",
                                             "\u2028"};
    std::mt19937 random(95);
    for (int n = 0; n < 12; ++n) {
        std::string title = "T";
        const int length = std::uniform_int_distribution<int>(1, 140)(random);
        for (int i = 0; i < length; ++i) title += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(random)];
        titles.push_back(title);
    }
    auto state = makeState();
    int made = 0;
    for (const std::string& title : titles) {
        SCOPED_TRACE(std::to_string(title.size()) + "-byte title");
        const std::string name = OrraStudioState::copyName(title);
        EXPECT_LE(name.size(), vantrel::Files::kFileNameBytes);
        ASSERT_TRUE(name.ends_with(ending));
        EXPECT_TRUE(vantrel::text::isValidUTF8(name));
        EXPECT_EQ(name.find('/'), std::string::npos);
        EXPECT_NO_THROW(vantrel::Files::checkChosenName(name));
        if (title.size() + ending.size() <= vantrel::Files::kFileNameBytes && title.find_first_of("/\n") == std::string::npos &&
            title.find("\u2028") == std::string::npos)
            EXPECT_EQ(name, title + ending);

        // Save a Copy proposes it, and the disk takes it.
        if (++made > 5) continue; // the named scripts and a few random ones are written
        state->openProject(makePackage("Project " + std::to_string(made), title));
        dialogs->saveAnswers.push_back(root / name);
        state->saveProjectCopy();
        state->flushAreaWrites();
        ASSERT_FALSE(dialogs->saveRequests.empty());
        EXPECT_EQ(dialogs->saveRequests.back().proposedName, name);
        EXPECT_EQ(state->statusMessage(), "Saved a copy as " + name + ".");
        EXPECT_TRUE(fs::is_regular_file(root / name / "manifest.json"));
    }
}

// The copy's proposed name always shows a name: a title that shows nothing
// (empty, blank, invisible, dots) never gives " copy.vorra" or the hidden
// ". copy.vorra", and a direction control never reorders the name.
TEST(CopyName, AlwaysShowsAVisibleNameAsSpelled) {
    struct Case {
        std::string title;
        std::string name;
    };
    const Case cases[] = {
        {"", "Untitled Study copy.vorra"},
        {" ", "Untitled Study copy.vorra"},
        {".", "Untitled Study copy.vorra"},
        {"..", "Untitled Study copy.vorra"},
        {". .", "Untitled Study copy.vorra"},
        {"\u200B", "Untitled Study copy.vorra"},
        {"\uFEFF.", "Untitled Study copy.vorra"},
        {"\u202E", "Untitled Study copy.vorra"},
        {"a", "a copy.vorra"},
        {"\u05D0", "\u05D0 copy.vorra"},
        {"e\u0301", "e\u0301 copy.vorra"},
        {"/", "- copy.vorra"},
        {".hidden", "hidden copy.vorra"},
        {"  Wave 1  ", "Wave 1 copy.vorra"},
        {"Wave\u202E1.exe", "Wave1.exe copy.vorra"},
        {"\uFEFFWave\u200B 2", "Wave 2 copy.vorra"},
        {"v1.2", "v1.2 copy.vorra"},
    };
    for (const Case& c : cases) EXPECT_EQ(OrraStudioState::copyName(c.title), c.name) << c.title;
}

TEST_F(ProjectLifecycleTest, AFailedCopyLeavesNothingBehindAndSaysWhy) {
    const auto package = makePackage("Wave", "Wave");
    putDataset(package, surveyDataset());
    auto state = makeState();
    state->openProject(package);
    write(root / "Taken.vorra" / "notes.txt", "someone's notes");

    dialogs->saveAnswers.push_back(root / "Taken.vorra");
    state->saveProjectCopy();
    state->flushAreaWrites();
    EXPECT_EQ(state->statusMessage(), "Could not save a copy: A file already exists at this location.");
    EXPECT_EQ(vantrel::Files::readAll(root / "Taken.vorra" / "notes.txt"), "someone's notes");
    EXPECT_EQ(std::distance(fs::directory_iterator(root / "Taken.vorra"), fs::directory_iterator()), 1);

    // The dataset cannot be written: the half-made copy goes.
    int renames = 0; // the new manifest, the copy's manifest, then the dataset
    vantrel::Files::setWriteFailureInjectionForTesting(
        [&renames](std::string_view step) { return step == "rename" && ++renames == 3; });
    dialogs->saveAnswers.push_back(root / "Half");
    state->saveProjectCopy();
    state->flushAreaWrites();
    vantrel::Files::setWriteFailureInjectionForTesting(nullptr);
    ASSERT_TRUE(state->statusMessage());
    EXPECT_EQ(state->statusMessage(), "Could not save a copy: Could not save the dataset: The file \"dataset.json\" "
                                      "could not be saved: Input/output error.");
    EXPECT_FALSE(fs::exists(root / "Half.vorra"));

    // A folder that cannot be written (none may, not even root): said once, as a copy's.
    dialogs->saveAnswers.push_back("/sys/Copy.vorra");
    state->saveProjectCopy();
    state->flushAreaWrites();
    EXPECT_EQ(state->statusMessage(), "Could not save a copy: the folder /sys cannot be written.");

    // Nor over the project itself.
    dialogs->saveAnswers.push_back(package);
    state->saveProjectCopy();
    state->flushAreaWrites();
    EXPECT_EQ(state->statusMessage(), "Could not save a copy: a copy cannot replace the project itself.");
    EXPECT_EQ(state->projectURL(), package);
}

TEST_F(ProjectLifecycleTest, SetStudyDesignNeedsAManifestAndWritesItAtOnce) {
    auto state = makeState();
    state->setStudyDesign(OrraStudyDesign::convergent);
    EXPECT_EQ(state->selectedStudyDesign(), OrraStudyDesign::explanatory);
    EXPECT_FALSE(state->isDirty());

    const auto package = makePackage("D", "D");
    state->openProject(package);
    state->setStudyDesign(OrraStudyDesign::exploratory);
    EXPECT_EQ(state->selectedStudyDesign(), OrraStudyDesign::exploratory);
    EXPECT_TRUE(state->isDirty());
    EXPECT_EQ(OrraProjectArchive::loadManifest(package).design, OrraStudyDesign::exploratory);
}

// A design switch that could not be stored looked switched and was lost:
// it stays in memory for Save, and the status line says it is not on disk.
TEST_F(ProjectLifecycleTest, AFailedDesignWriteKeepsTheDesignInMemoryAndSaysSo) {
    const auto package = makePackage("D", "D");
    auto state = makeState();
    state->openProject(package);
    vantrel::Files::setWriteFailureInjectionForTesting([](std::string_view step) { return step == "open"; });
    state->setStudyDesign(OrraStudyDesign::convergent);
    vantrel::Files::setWriteFailureInjectionForTesting(nullptr);
    EXPECT_EQ(state->selectedStudyDesign(), OrraStudyDesign::convergent);
    EXPECT_EQ(OrraProjectArchive::loadManifest(package).design, std::nullopt);
    ASSERT_TRUE(state->statusMessage());
    EXPECT_TRUE(state->statusMessage()->starts_with("Could not save project: The file \"manifest.json\" could not be "
                                                    "saved: "))
        << *state->statusMessage();
    EXPECT_TRUE(state->hasChangesNotOnDisk());
}

TEST_F(ProjectLifecycleTest, NumericVariablesLeaveOutTextAdministrativeAndExcludedColumns) {
    auto dataset = makeDataset("N",
                               {{"id", VariableKind::administrative},
                                {"q1", VariableKind::psychometricItem},
                                {"note", VariableKind::textResponse},
                                {"drop", VariableKind::exclude},
                                {"score", VariableKind::outcome}},
                               {});
    for (const std::size_t numbers : {0, 3}) {
        dataset.variables[numbers].numericSummary = vantrel::NumericSummary{};
        dataset.variables[numbers].nonMissingCount = dataset.variables[numbers].numberLikeCount = 1;
    }
    const auto package = makePackage("N", "N");
    putDataset(package, dataset);
    auto state = makeState();
    state->openProject(package);
    std::vector<std::string> names;
    for (const auto& variable : state->numericVariables()) names.push_back(variable.name);
    EXPECT_EQ(names, (std::vector<std::string>{"q1", "score"}));
}

TEST(SanitizedProjectFilename, MakesASafePackageName) {
    struct Case {
        std::string input;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"  Wave 2 (final).xlsx \n", "Wave 2 -final.vorra"},
        {"data.v2.csv", "data-v2.vorra"},
        {"****.csv", "My Mixed Methods Study.vorra"},
        {"", "My Mixed Methods Study.vorra"},
        {std::string(70, 'a'), std::string(64, 'a') + ".vorra"},
        {"Étude été.csv", "tude -t.vorra"},
        {"trailing.", "trailing.vorra"}, // no extension after the dot: the dot is replaced,
        {"under_score-ok", "under_score-ok.vorra"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OrraStudioState::sanitizedProjectFilename(c.input), c.expected) << c.input;
    }
}

TEST_F(ProjectLifecycleTest, ChangeSignalsFireOnlyForRealChanges) {
    auto state = makeState();
    int dirtySignals = 0;
    int selectionSignals = 0;
    QObject::connect(state.get(), &OrraStudioState::isDirtyChanged, [&] { ++dirtySignals; });
    QObject::connect(state.get(), &OrraStudioState::selectionChanged, [&] { ++selectionSignals; });

    state->setDirty(false);
    state->setDirty(true);
    state->setDirty(true);
    EXPECT_EQ(dirtySignals, 1);

    state->setSelection(OrraStudioScreen::start);
    state->goToPipelineStep(OrraPipelineStepID::dataMap);
    state->goToPipelineStep(OrraPipelineStepID::dataMap);
    EXPECT_EQ(selectionSignals, 1);
}

// A shared folder where a colleague's account may write: one whose default
// ACL lets it (default:user:<other>:rwx), which gave every folder a new
// project made there that right, folder levels New Project made on the way
// included; and a folder that passes its group on (setgid) to a group the
// colleague's account has, under a umask of 002, where the project's folders
// came out group-writable. Either way the colleague could rename the
// project's files away. Every road that makes a project folder there (New
// Project, with folder levels it makes on the way; the project the first
// import makes; Save a Copy) keeps the colleague's reading and takes its
// writing, in every folder it makes, the area folders made later included.
// An empty folder at the chosen place is held to the same rule, and one the
// colleague may write is refused with that reason.
TEST_F(ProjectLifecycleTest, TheFoldersOfANewProjectAreClosedToAnotherAccountAsAnAdoptedOneMustBe) {
    if (!AnotherAccount::switches() || !AnotherAccount::childMayStartThreads())
        GTEST_SKIP() << "another account to try the project's folders needs the tests to run as root";
    struct Entry {
        std::uint16_t tag, permissions;
        std::uint32_t id;
    };
    constexpr std::uint32_t none = 0xFFFFFFFF;
    const auto readable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                          fs::perms::others_read | fs::perms::others_exec;
    struct Share {
        const char* name;
        mode_t umask;
        // Makes the shared folder; false when this file system cannot.
        std::function<bool(const fs::path&)> make;
        // Why the colleague may write in an empty folder made in it.
        std::string why;
    };
    const Share shares[] = {
        {"a default ACL naming the colleague", 022,
         [&](const fs::path& shared) {
             fs::permissions(shared, readable);
             const Entry entries[] = {
                 {0x01, 7, none}, {0x02, 7, AnotherAccount::kNobody}, {0x04, 5, none}, {0x10, 7, none}, {0x20, 5, none}};
             std::string acl(4, '\0');
             acl[0] = 2; // the format's version
             acl.append(reinterpret_cast<const char*>(entries), sizeof entries);
             return ::setxattr(shared.c_str(), "system.posix_acl_default", acl.data(), acl.size(), 0) == 0;
         },
         "its access list lets other accounts write in it"},
        // The group of the account "nobody" is that account's primary group.
        {"a group the colleague has, passed on, under umask 002", 002,
         [&](const fs::path& shared) {
             return ::chown(shared.c_str(), static_cast<uid_t>(-1), AnotherAccount::kNobody) == 0 &&
                    ::chmod(shared.c_str(), 02775) == 0;
         },
         "its group " + std::string(::getgrgid(AnotherAccount::kNobody)->gr_name) + " may write in it"},
    };
    for (const Share& share : shares) {
        SCOPED_TRACE(share.name);
        const fs::path shared = root / share.name;
        fs::create_directory(shared);
        if (!share.make(shared)) GTEST_SKIP() << "this file system keeps no ACLs";
        const mode_t umaskBefore = ::umask(share.umask);
        const auto restored = qScopeGuard([umaskBefore] { ::umask(umaskBefore); });
        const fs::path csv = write(root / "survey.csv", "id,score,comment\n1,3,Fine\n2,4,Good\n3,2,Tired\n");

        auto state = makeState();
        dialogs->saveAnswers.push_back(shared / "Levels" / "Below" / "Study.vorra");
        state->newProject();
        EXPECT_EQ(state->statusMessage(), "Created new project.");
        state->importData(csv);
        state->addCode("Mood", "");
        state->flushAreaWrites();
        dialogs->saveAnswers.push_back(shared / "Copy.vorra");
        EXPECT_TRUE(state->saveProjectCopy());
        state->flushAreaWrites();
        EXPECT_EQ(state->statusMessage(), "Saved a copy as Copy.vorra.");
        auto importer = makeState();
        dialogs->openAnswers.push_back(csv);
        dialogs->saveAnswers.push_back(shared / "Imported.vorra");
        importer->importData();
        ASSERT_TRUE(waitForImport(*importer));
        importer->addCode("Mood", "");
        importer->flushAreaWrites();
        EXPECT_EQ(importer->projectURL(), shared / "Imported.vorra");

        // An empty folder made there as any tool makes one.
        const fs::path empty = shared / "Empty.vorra";
        fs::create_directory(empty);
        auto adopter = makeState();
        dialogs->saveAnswers.push_back(empty);
        adopter->newProject();
        EXPECT_EQ(adopter->statusMessage(), "Could not save project: Other accounts may write in the empty folder at "
                                            "this location (" + share.why +
                                                "), so they could change the project's files. Choose another place.");
        EXPECT_TRUE(fs::is_empty(empty));

        std::vector<fs::path> folders{shared / "Levels", shared / "Levels" / "Below"}, files;
        for (const fs::path project : {shared / "Levels" / "Below" / "Study.vorra", shared / "Copy.vorra",
                                       shared / "Imported.vorra"}) {
            folders.push_back(project);
            for (const auto& entry : fs::recursive_directory_iterator(project))
                (entry.is_directory() ? folders : files).push_back(entry.path());
        }
        ASSERT_GT(folders.size(), 8u) << "no area folder was made";
        // What the colleague's account could do there: each is a way to take the project's files.
        const std::optional<std::string> done = AnotherAccount::run([&] {
            // Reading stays as the share gives it.
            std::string could = vantrel::Files::readAll(folders[2] / "manifest.json").empty() ? "read nothing\n" : "";
            for (const fs::path& folder : folders) {
                const int planted = ::open((folder / "planted").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
                if (planted >= 0) {
                    ::close(planted);
                    could += "made a file in " + folder.lexically_relative(shared).string() + "\n";
                }
            }
            for (const fs::path& file : files)
                if (::rename(file.c_str(), (file.string() + ".taken").c_str()) == 0)
                    could += "renamed " + file.lexically_relative(shared).string() + "\n";
            return could;
        });
        ASSERT_TRUE(done);
        EXPECT_EQ(*done, "");
        state.reset();
        importer.reset();
        auto reopened = makeState();
        reopened->openProject(shared / "Levels" / "Below" / "Study.vorra");
        EXPECT_EQ(reopened->dataset().rowCount(), 3u);
        EXPECT_EQ(reopened->qualWorkspaceStorage().codes.size(), 1u);
    }
}

} // namespace
}  // namespace project_lifecycle_tests
