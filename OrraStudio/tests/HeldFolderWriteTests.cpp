// Every long write (the dataset's, Save's, Save a Copy's, the field draft's
// media, Save package's) with the folder it writes into renamed away and a
// copy put in its place at once (a sync, a restore) at each of its stop points (the
// Cancellation checks), at each check of the project's lock before a write
// and at each seam of its atomic writes (open, write, sync, rename), the copy
// carrying whatever temporary stood then. No file in
// the folder put at the path changes, and a write into a folder replaced so
// is refused aloud; the field draft lives in the settings, and a project
// folder swapped under it is left alone. A folder nobody touched is never
// called replaced, however many writes wait for it.

#include "HeldStoppableWork.hpp"
#include "StateTestSupport.hpp"

#include "VantrelCore/support/Cancellation.hpp"
#include "VantrelCore/support/Files.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace held_folder_write_tests {
namespace fs = std::filesystem;
using namespace orra;
using namespace orra::testing;

namespace {

// Every regular file under the folder, its inode and its bytes (a file
// replaced by one of the same bytes is another file); empty when there is no folder.
std::map<std::string, std::pair<ino_t, std::string>> filesIn(const fs::path& folder) {
    std::map<std::string, std::pair<ino_t, std::string>> files;
    std::error_code missing;
    for (auto entry = fs::recursive_directory_iterator(folder, missing); !missing && entry != fs::end(entry);
         entry.increment(missing)) {
        struct stat info {};
        if (entry->is_symlink() || !entry->is_regular_file() || ::stat(entry->path().c_str(), &info) != 0) continue;
        files[entry->path().lexically_relative(folder).generic_string()] = {info.st_ino,
                                                                           vantrel::Files::readAll(entry->path())};
    }
    return files;
}

// Counts the stop points and seams every write passes from its creation on,
// and the checks of the project's lock before its writes ("confirm"), and
// runs `act` at the one numbered `at` (none when negative), on whatever
// thread reaches it. `counted`, when given, picks the seams that count (by
// name; a stop check is "check").
class StopPoints {
public:
    StopPoints(int at, std::function<void()> act, std::function<bool(std::string_view)> counted = {})
        : at_(at), act_(std::move(act)), counted_(std::move(counted)) {
        vantrel::Cancellation::setCheckpointProbeForTesting([this](std::string_view) { reached("check"); });
        OrraProjectLock::setFailureInjectionForTesting([this](std::string_view step) {
            if (step == "confirm") reached(step);
            return 0;
        });
        vantrel::Files::setWriteFailureInjectionForTesting([this](std::string_view step) {
            {
                std::lock_guard lock(mutex_);
                if (firstSeam_ < 0) firstSeam_ = count_;
            }
            reached(step);
            return false;
        });
    }
    ~StopPoints() {
        vantrel::Cancellation::setCheckpointProbeForTesting({});
        OrraProjectLock::setFailureInjectionForTesting(nullptr);
        vantrel::Files::setWriteFailureInjectionForTesting(nullptr);
    }
    StopPoints(const StopPoints&) = delete;
    StopPoints& operator=(const StopPoints&) = delete;
    int count() const { return count_; }
    // The number of the first seam of an atomic write, -1 when none came.
    int firstSeam() const { return firstSeam_; }

private:
    void reached(std::string_view seam) {
        // What the act itself passes (its reads) is no stop point of the write.
        static thread_local bool acting = false;
        if (acting || (counted_ && !counted_(seam))) return;
        bool now = false;
        {
            std::lock_guard lock(mutex_);
            now = count_++ == at_;
        }
        if (!now) return;
        acting = true;
        act_();
        acting = false;
    }
    const int at_;
    const std::function<void()> act_;
    const std::function<bool(std::string_view)> counted_;
    std::mutex mutex_;
    int count_ = 0;
    int firstSeam_ = -1;
};

class HeldFolderWriteTest : public StateTest {
protected:
    // A survey of `rows` rows as a CSV file in `folder`.
    static fs::path survey(const fs::path& folder, int rows) {
        const fs::path csv = folder / ("survey-" + std::to_string(rows) + ".csv");
        std::ofstream out(csv, std::ios::binary);
        out << "id,age,score,comment\n";
        for (int r = 0; r < rows; ++r) out << r << ',' << 20 + r % 40 << ',' << 1 + r % 5 << ",Answer " << r << "\n";
        return csv;
    }
};

// One long write: what it needs before it starts, the write itself, the
// folder it writes into, and what it says once it ends.
struct LongWrite {
    const char* name;
    std::function<void(OrraStudioState&, const fs::path& run)> prepare;
    std::function<void(OrraStudioState&, const fs::path& run)> start; // returns once the write has ended
    std::function<fs::path(const fs::path& run)> folder;
    bool intoTheFolder; // false: the write goes elsewhere, and the folder is only swapped under it
    // A file the user chose: the folder at its path is the one meant until the
    // write opens it (at its first seam), and held from there on.
    bool heldFromItsFirstSeam;
    std::function<std::string(const OrraStudioState&)> said;
    // The seams it is swapped at, when not all of them.
    std::function<bool(std::string_view)> counted;
};

TEST_F(HeldFolderWriteTest, ALongWriteNeverLandsInAFolderPutInItsPlaceAtAnyStopPoint) {
    OrraFieldWorkspace study = OrraFieldWorkspace::makeDefault(fixedNow());
    study.study.title = "Harbour crews";
    study.instrument = {{"I1", "Trust", "likert", "", "Explains", {}}};
    study.cases = {OrraFieldCase::makeDefault("P001"), OrraFieldCase::makeDefault("P002")};
    study.cases[0].ratings["I1"] = {"4", "", "", std::nullopt};
    study.cases[1].ratings["I1"] = {"2", "", "", std::nullopt};
    study.mediaFiles.push_back({"interview.m4a", std::string(200000, 'm')});

    auto package = [](const fs::path& run) { return run / "Survey.vorra"; };
    auto status = [](const OrraStudioState& state) { return state.statusMessage().value_or(""); };
    const LongWrite writes[] = {
        {"the dataset", [](OrraStudioState&, const fs::path&) {},
         [&](OrraStudioState& state, const fs::path& run) {
             state.importData(survey(run, 40));
             state.flushAreaWrites();
         },
         package, true, false, status},
        // Save checks the lock before each file it writes: a swap at each check, and as each file begins.
        {"Save",
         [](OrraStudioState& state, const fs::path&) {
             state.addCode("Cost", "Mentions of money");
             state.setStudyDesign(OrraStudyDesign::convergent);
         },
         [&](OrraStudioState& state, const fs::path&) {
             state.saveProject();
             state.flushAreaWrites();
         },
         package, true, false, status, [](std::string_view seam) { return seam == "confirm" || seam == "open"; }},
        {"Save a Copy", [](OrraStudioState&, const fs::path&) {},
         [&](OrraStudioState& state, const fs::path& run) {
             dialogs->saveAnswers = {run / "Copy.vorra"};
             ASSERT_TRUE(state.saveProjectCopy());
             state.flushAreaWrites();
         },
         // Made out of sight: the hidden folder the copy is written in, until it is put at its name.
         [](const fs::path& run) {
             const std::string stem = OrraProjectArchive::PackageInMaking::hiddenStem(run / "Copy.vorra");
             for (const auto& entry : fs::directory_iterator(run))
                 if (entry.path().filename().string().starts_with(stem)) return entry.path();
             return run / "Copy.vorra";
         },
         true, false, status},
        {"the field draft's media", [](OrraStudioState&, const fs::path&) {},
         [&](OrraStudioState& state, const fs::path&) {
             state.updateFieldWorkspace([&](OrraFieldWorkspace& workspace) { workspace = study; });
             state.flushAreaWrites();
         },
         package, false, false,
         [](const OrraStudioState& state) { return state.fieldStatusMessage().value_or(""); }},
        {"Save package",
         [&](OrraStudioState& state, const fs::path& run) {
             fs::create_directory(run / "out");
             state.setFieldWorkspaceStorage(study);
         },
         [&](OrraStudioState& state, const fs::path& run) {
             dialogs->saveAnswers = {run / "out" / "crews.vorrafield"};
             state.saveFieldPackage();
             ASSERT_TRUE(waitForImport(state));
         },
         [](const fs::path& run) { return run / "out"; }, true, true,
         [](const OrraStudioState& state) { return state.fieldStatusMessage().value_or(""); }},
    };

    int runs = 0;
    for (const LongWrite& write : writes) {
        // Once without a swap, to count its stop points; then once with a swap at each.
        int stopPoints = 0, firstSeam = -1;
        for (int at = -1; at < stopPoints; at = at < 0 && write.heldFromItsFirstSeam ? std::max(firstSeam, 0) : at + 1) {
            SCOPED_TRACE(std::string(write.name) + ", a swap at stop point " + std::to_string(at));
            const fs::path run = root / ("run " + std::to_string(runs++));
            fs::create_directories(run);
            OrraProjectArchive::createEmpty(package(run), "Survey", fixedNow());
            auto state = makeState();
            state->openProject(package(run));
            state->importData(survey(run, 12));
            state->flushAreaWrites();
            ASSERT_FALSE(state->importError());
            write.prepare(*state, run);
            state->flushAreaWrites();

            fs::path folder;
            const fs::path moved = run / "moved";
            std::optional<std::map<std::string, std::pair<ino_t, std::string>>> afterSwap;
            {
                StopPoints stops(at, [&] {
                    folder = write.folder(run);
                    std::error_code missing;
                    if (!fs::is_directory(folder, missing)) return; // not made yet: nothing to swap
                    // The copy is put in its place in one step: a write on another thread
                    // (the act may run on any) sees the folder or the copy, never no folder.
                    const fs::path staging = run / "staging";
                    fs::copy(folder, staging, fs::copy_options::recursive);
                    ASSERT_EQ(::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, folder.c_str(), RENAME_EXCHANGE), 0)
                        << std::strerror(errno);
                    fs::rename(staging, moved);
                    afterSwap = filesIn(folder);
                }, write.counted);
                write.start(*state, run);
                if (at < 0) {
                    stopPoints = stops.count();
                    firstSeam = stops.firstSeam();
                }
            }
            if (!afterSwap) continue;
            EXPECT_EQ(filesIn(folder), *afterSwap) << "a file in the folder put in its place changed";
            const std::string said = write.said(*state);
            if (write.intoTheFolder) {
                EXPECT_TRUE(said.find("replaced") != std::string::npos) << "not refused aloud: " << said;
                EXPECT_EQ(said.find(".making-"), std::string::npos) << "the sentence names a hidden folder: " << said;
            } else {
                EXPECT_EQ(said, OrraStudioState::kFieldDraftNotice);
            }
        }
        // The draft goes to the settings (memory here): no file of a folder is written, and no stop comes.
        if (write.intoTheFolder) EXPECT_GT(stopPoints, 3) << write.name;
    }
}

// A burst of edits while a long write runs queues a write of the held folder
// for each (one replacing the other): they share the folder's descriptor, so
// however many wait, none finds no descriptor left and calls the folder that
// nobody touched replaced.
TEST_F(HeldFolderWriteTest, ABurstOfQueuedWritesNeverCallsTheFolderReplaced) {
    const fs::path package = root / "Coded.vorra";
    OrraProjectArchive::createEmpty(package, "Coded", fixedNow());
    auto state = makeState();
    state->openProject(package);
    state->importData(survey(root, 40));
    state->flushAreaWrites();
    state->addCode("Cost", "");
    const vantrel::UUID code = state->qualWorkspaceStorage().codes.front().id;
    constexpr int kEdits = 420;
    {
        HeldStoppableWork holding; // the dataset's write, at its first stop check
        state->setStrand(OrraVariableStrand::exclude,
                         std::ranges::find(state->dataset().variables, "age", &vantrel::DataVariable::name)->id);
        ASSERT_TRUE(waitUntil([&] { return holding.entered(); }));
        // Fewer descriptors left than edits to come.
        rlimit limit{};
        ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
        const rlimit before = limit;
        std::size_t open = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++open;
        limit.rlim_cur = open + 100;
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
        for (int edit = 0; edit < kEdits; ++edit) state->toggleCode(code, OrraQualResponseRef{edit % 40, "comment"});
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &before), 0);
        holding.release();
    }
    state->flushAreaWrites();
    EXPECT_FALSE(state->hasChangesNotOnDisk()) << state->statusMessage().value_or("");
    EXPECT_EQ(state->statusMessage().value_or("").find("replaced"), std::string::npos) << *state->statusMessage();
    // The rows coded, as the window holds them and as the next open finds them.
    const auto codedRows = [](const OrraStudioState& window) {
        std::vector<std::int64_t> rows;
        for (const auto& application : window.qualWorkspaceStorage().applications)
            rows.push_back(application.response.rowIndex);
        std::ranges::sort(rows);
        return rows;
    };
    const std::vector<std::int64_t> held = codedRows(*state);
    ASSERT_FALSE(held.empty());
    state.reset();
    auto reopened = makeState();
    reopened->openProject(package);
    EXPECT_EQ(codedRows(*reopened), held);
}

} // namespace
} // namespace held_folder_write_tests
