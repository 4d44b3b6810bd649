// Save writes on the background writer and only what changed: a save after a
// code edit leaves "data/dataset.json" as it was (same file, same time), a
// dataset whose own write failed is written by the next save, and Save returns
// while the writer is busy, its files written on the writer's thread; an edit
// made meanwhile keeps the project dirty. A quit stops the write of a new
// dataset where it is: the file stays as last written, and so do the files of
// the edits queued behind it, which may name its rows.

#include "HeldRename.hpp"
#include "HeldStoppableWork.hpp"
#include "ReaderGate.hpp"
#include "StateTestSupport.hpp"

#include "project-model/qual/OrraQualWorkspaceStore.hpp"
#include "project-model/settings/InMemorySettingsStore.hpp"

#include "VantrelCore/support/Files.hpp"
#include "testing/Waiting.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <map>
#include <mutex>
#include <ostream>
#include <set>
#include <thread>
#include <vector>

namespace save_in_background_tests {
namespace fs = std::filesystem;
using namespace orra;
using namespace orra::testing;

namespace {

// The file's identity and modification time, to the nanosecond.
struct Stamp {
    ino_t inode = 0;
    long long nanoseconds = 0;
    bool operator==(const Stamp&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const Stamp& stamp) {
        return out << "inode " << stamp.inode << ", modified at " << stamp.nanoseconds << " ns";
    }
};
Stamp stampOf(const fs::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return {};
    return {info.st_ino, static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec};
}

// Settings whose writes wait at a gate: the field-study draft, written on the
// same background writer, holds Save back behind it.
class GatedSettingsStore : public InMemorySettingsStore {
public:
    bool writeData(std::string_view key, std::string_view bytes) override {
        gate.pass();
        return InMemorySettingsStore::writeData(key, bytes);
    }
    ReaderGate gate;
};

class SaveInBackgroundTest : public StateTest {
protected:
    fs::path package;
    fs::path datasetFile;

    void SetUp() override {
        StateTest::SetUp();
        package = makePackage("Survey", "Survey");
        datasetFile = package / "data" / "dataset.json";
    }
    fs::path survey(int rows) {
        const fs::path csv = root / "survey.csv";
        std::ofstream out(csv, std::ios::binary);
        out << "id,age,score,team,comment\n";
        for (int r = 0; r < rows; ++r)
            out << r << ',' << 20 + r % 40 << ',' << 1 + r % 5 << ',' << (r % 2 ? "red" : "blue") << ",Answer number "
                << r << " about the week\n";
        return csv;
    }
    // A state with the survey adopted into the package and written.
    std::unique_ptr<OrraStudioState> openedWithSurvey(int rows = 12) {
        auto state = makeState();
        state->openProject(package);
        state->importData(survey(rows));
        EXPECT_FALSE(state->importError()) << *state->importError();
        state->flushAreaWrites();
        EXPECT_TRUE(fs::is_regular_file(datasetFile));
        return state;
    }
    static std::string text(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

TEST_F(SaveInBackgroundTest, ASaveAfterACodeEditLeavesTheDatasetFileAlone) {
    auto state = openedWithSurvey();
    const Stamp before = stampOf(datasetFile);
    ASSERT_NE(before.inode, 0u);

    state->addCode("Rest", "");
    state->saveProject();
    state->flushAreaWrites();
    EXPECT_EQ(state->statusMessage(), "Saved.");
    EXPECT_FALSE(state->isDirty());
    EXPECT_EQ(stampOf(datasetFile), before) << "the dataset was written again";
    EXPECT_NE(text(package / "qual" / "workspace.json").find("\"Rest\""), std::string::npos);

    // The same after reopening: the dataset read from the file is the file's.
    state.reset(); // its window closed
    auto reopened = makeState();
    reopened->openProject(package);
    reopened->addCode("Sleep", "");
    reopened->saveProject();
    reopened->flushAreaWrites();
    EXPECT_EQ(reopened->statusMessage(), "Saved.");
    EXPECT_EQ(stampOf(datasetFile), before);
}

TEST_F(SaveInBackgroundTest, ASaveAfterADatasetChangeWritesIt) {
    auto state = openedWithSurvey();
    const vantrel::UUID team = state->dataset().variables[3].id;
    ASSERT_EQ(state->dataset().variables[3].name, "team");

    // The role change's own write fails: the file keeps the old role.
    vantrel::Files::setWriteFailureInjectionForTesting([](std::string_view) { return true; });
    state->setStrand(OrraVariableStrand::exclude, team);
    state->flushAreaWrites();
    vantrel::Files::setWriteFailureInjectionForTesting(nullptr);
    ASSERT_TRUE(state->isDirty());
    ASSERT_TRUE(state->statusMessage()->starts_with("Could not save the dataset: ")) << *state->statusMessage();
    const Stamp before = stampOf(datasetFile);

    state->saveProject();
    state->flushAreaWrites();
    EXPECT_EQ(state->statusMessage(), "Saved.");
    EXPECT_FALSE(state->isDirty());
    EXPECT_NE(stampOf(datasetFile), before);
    // Read in another window while this one still has the project open.
    alerts->choiceAnswers = {ChoiceAnswer::second};
    auto reopened = makeState();
    reopened->openProject(package);
    EXPECT_EQ(reopened->dataset().variables[3].assignedType, vantrel::VariableKind::exclude);

    // A dataset file removed behind the state's back is written again too.
    fs::remove(datasetFile);
    state->saveProject();
    state->flushAreaWrites();
    EXPECT_EQ(state->statusMessage(), "Saved.");
    EXPECT_TRUE(fs::is_regular_file(datasetFile));
}

// The draft of a field edit holds the writer; Save queued behind it returns at
// once, every file is written on another thread, and an edit made meanwhile
// keeps the project dirty. A valve opens the gate after 30 s, so a Save that
// waits for the writer fails the test instead of hanging it.
TEST_F(SaveInBackgroundTest, SaveReturnsAtOnceWritesOnTheWriterAndALaterEditStaysUnsaved) {
    auto gated = std::make_shared<GatedSettingsStore>();
    auto state = std::make_unique<OrraStudioState>(OrraStudioState::Services{
        .settings = gated, .dialogs = dialogs, .now = fixedNow, .alerts = alerts});
    state->openProject(package);
    state->importData(survey(3000));
    ASSERT_FALSE(state->importError()) << *state->importError();
    state->flushAreaWrites();
    fs::remove(datasetFile); // so that this save writes the dataset itself

    std::mutex threadsMutex;
    std::set<std::thread::id> writingThreads;
    vantrel::Files::setWriteFailureInjectionForTesting([&](std::string_view) {
        std::lock_guard lock(threadsMutex);
        writingThreads.insert(std::this_thread::get_id());
        return false;
    });
    gated->gate.close();
    std::atomic<bool> stop = false;
    std::jthread valve([&] {
        for (int i = 0; i < 300 && !stop; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        gated->gate.open();
    });
    state->addFieldPrompt(); // its draft write waits at the gate
    ASSERT_TRUE(waitUntil([&] { return gated->gate.hasWaiter(); }));

    state->addCode("Rest", "");
    state->saveProject();
    EXPECT_TRUE(gated->gate.hasWaiter()) << "Save waited for the writer";
    EXPECT_TRUE(state->isDirty()) << "not saved yet";
    EXPECT_FALSE(fs::exists(datasetFile));

    state->addCode("Sleep", ""); // after Save began: stays unsaved
    stop = true;
    gated->gate.open();
    state->flushAreaWrites();
    vantrel::Files::setWriteFailureInjectionForTesting(nullptr);
    EXPECT_EQ(state->statusMessage(), "Saved.");
    EXPECT_TRUE(state->isDirty()) << "the edit made during the save";
    EXPECT_TRUE(fs::is_regular_file(datasetFile));
    EXPECT_FALSE(writingThreads.empty());
    EXPECT_FALSE(writingThreads.contains(std::this_thread::get_id())) << "a file was written on the state's thread";

    // Read in another window while this one still has the project open.
    alerts->choiceAnswers = {ChoiceAnswer::second};
    auto reopened = makeState();
    reopened->openProject(package);
    EXPECT_EQ(reopened->dataset().rowCount(), 3000u);
    EXPECT_EQ(reopened->qualWorkspaceStorage().codes.size(), 2u) << "the later edit's own write landed";

    state->saveProject();
    state->flushAreaWrites();
    EXPECT_FALSE(state->isDirty());
}

// Every file of the folder and its bytes.
std::map<std::string, std::string> filesIn(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[entry.path().lexically_relative(folder).generic_string()] = vantrel::Files::readAll(entry.path());
    return files;
}

// Writes queued in one window land in the folder that window holds, or
// nowhere: the folder renamed away and a copy put in its place (a sync or a
// restore does so) is a new project, which a second window opens and saves.
// Two windows whose writers tell them of outcomes at the same moment (a run
// of failed writes, then a save each): each writer hands its window the
// outcome through the window's event queue while the other does; each
// project on disk then holds its own window's codes.
TEST_F(SaveInBackgroundTest, TwoWindowsWritingAtOnceEachHearOfTheirOwnWrites) {
    const fs::path packages[] = {package, makePackage("Other", "Other")};
    std::vector<std::unique_ptr<OrraStudioState>> windows;
    for (const fs::path& at : packages) {
        windows.push_back(makeState());
        windows.back()->openProject(at);
        windows.back()->importData(survey(6));
        ASSERT_FALSE(windows.back()->importError()) << *windows.back()->importError();
        windows.back()->flushAreaWrites();
    }
    const auto codeName = [](std::size_t window, int step) {
        return "Window " + std::to_string(window) + ", edit " + std::to_string(step);
    };
    // Every edit's write fails and is told; nothing is taken from the event
    // queue meanwhile, so it grows while both writers post.
    vantrel::Files::setWriteFailureInjectionForTesting([](std::string_view) { return true; });
    for (int step = 0; step < 150; ++step)
        for (std::size_t w = 0; w < windows.size(); ++w) windows[w]->addCode(codeName(w, step), "");
    for (auto& window : windows) window->flushAreaWrites();
    vantrel::Files::setWriteFailureInjectionForTesting(nullptr);
    QCoreApplication::processEvents();
    for (std::size_t w = 0; w < windows.size(); ++w) {
        EXPECT_TRUE(windows[w]->isDirty());
        ASSERT_TRUE(windows[w]->statusMessage());
        EXPECT_TRUE(windows[w]->statusMessage()->starts_with("Could not save the qualitative workspace: "))
            << *windows[w]->statusMessage();
    }

    for (auto& window : windows) window->saveProject();
    for (auto& window : windows) window->flushAreaWrites();
    QCoreApplication::processEvents();
    for (std::size_t w = 0; w < windows.size(); ++w) {
        EXPECT_FALSE(windows[w]->isDirty());
        EXPECT_EQ(windows[w]->statusMessage(), "Saved.");
        const auto stored = OrraQualWorkspaceStore::load(packages[w]);
        ASSERT_TRUE(stored);
        ASSERT_EQ(stored->codes.size(), 150u);
        EXPECT_EQ(stored->codes, windows[w]->qualWorkspaceStorage().codes);
        EXPECT_EQ(stored->codes.back().name, codeName(w, 149));
    }
}

// The first window's writes used to land in it later, by path, and neither
// window was told.
TEST_F(SaveInBackgroundTest, AQueuedWriteNeverLandsInAFolderPutInThePackagesPlace) {
    auto gated = std::make_shared<GatedSettingsStore>();
    auto first = std::make_unique<OrraStudioState>(OrraStudioState::Services{
        .settings = gated, .dialogs = dialogs, .now = fixedNow, .alerts = alerts});
    first->openProject(package);
    first->importData(survey(12));
    ASSERT_FALSE(first->importError()) << *first->importError();
    first->flushAreaWrites();

    gated->gate.close();
    std::atomic<bool> stop = false;
    std::jthread valve([&] {
        for (int i = 0; i < 300 && !stop; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        gated->gate.open();
    });
    first->addFieldPrompt(); // its draft write holds the writer
    ASSERT_TRUE(waitUntil([&] { return gated->gate.hasWaiter(); }));
    first->addCode("First window's code", "");
    first->saveProject();

    const fs::path aside = root / "Survey moved.vorra";
    fs::rename(package, aside);
    fs::copy(aside, package, fs::copy_options::recursive);
    auto second = makeState();
    ASSERT_TRUE(second->openProjectReportingFailure(package));
    ASSERT_FALSE(second->isReadOnly()) << "a folder of its own";
    second->importData(survey(5));
    second->addCode("Second window's code", "");
    second->saveProject();
    second->flushAreaWrites();
    ASSERT_EQ(second->statusMessage(), "Saved.");
    const auto secondFiles = filesIn(package);

    stop = true;
    gated->gate.open();
    first->flushAreaWrites();
    EXPECT_EQ(filesIn(package), secondFiles) << "the first window wrote into the second's project";
    EXPECT_EQ(first->statusMessage(), "The project folder " + package.string() +
                                          " was replaced by another folder while it was open: nothing was saved "
                                          "into that one. Save a Copy to keep your work.");
    EXPECT_TRUE(first->hasChangesNotOnDisk());
    EXPECT_TRUE(first->isDirty());

    // The next edit finds the window read-only there.
    first->addCode("Later code", "");
    first->flushAreaWrites();
    EXPECT_TRUE(first->isReadOnly());
    EXPECT_EQ(filesIn(package), secondFiles);
    auto reopened = makeState();
    alerts->choiceAnswers = {ChoiceAnswer::second};
    reopened->openProject(package);
    EXPECT_EQ(reopened->dataset().rowCount(), 5u);
    ASSERT_EQ(reopened->qualWorkspaceStorage().codes.size(), 1u);
    EXPECT_EQ(reopened->qualWorkspaceStorage().codes[0].name, "Second window's code");
}

// The quit returns while the dataset's write, held at its first check, would
// never end by itself: the write stops there, the temporary goes, and the
// file holds the dataset last written. The code added meanwhile names the new
// rows, so it is not written either: the project stays as its last whole
// state, and the quit says which change it will not keep before it goes.
TEST_F(SaveInBackgroundTest, AQuitStopsTheDatasetsWriteAndTheWritesThatDependOnIt) {
    auto state = openedWithSurvey(12);
    const std::string lastWritten = text(datasetFile);
    const fs::path qualFile = package / "qual" / "workspace.json";
    const std::string qualWritten = text(qualFile);
    const auto temporaries = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(package / "data"))
            if (entry.path().filename() != "dataset.json") names.push_back(entry.path().filename().string());
        return names;
    };
    {
        HeldStoppableWork held;
        state->importData(survey(40));
        ASSERT_FALSE(state->importError()) << *state->importError();
        ASSERT_TRUE(waitUntil([&] { return held.entered(); })) << "the dataset's write is no long write";
        state->addCode("Cost", "Mentions of money");

        alerts->choiceAnswers = {ChoiceAnswer::second}; // Discard
        EXPECT_TRUE(state->confirmQuitting()) << state->statusMessage().value_or("");
        ASSERT_EQ(alerts->choiceRequests.size(), 1u) << "the quit left a change behind without a word";
        EXPECT_EQ(alerts->choiceRequests[0].message, "Some changes to Survey are not saved yet.");
        EXPECT_EQ(alerts->choiceRequests[0].detail,
                  "Leaving now stops their writing: the dataset, the quantitative settings and the "
                  "qualitative workspace stay as last saved, and the project keeps its last whole state "
                  "without these changes. Save a copy of the project to keep them, or discard them.");
        EXPECT_EQ(text(datasetFile), lastWritten);
        EXPECT_EQ(temporaries(), std::vector<std::string>{});
        EXPECT_EQ(text(qualFile), qualWritten) << "a code on rows that are not on disk was written";
    }
    state.reset();
    EXPECT_EQ(text(datasetFile), lastWritten);
    EXPECT_EQ(text(qualFile), qualWritten);
    EXPECT_EQ(temporaries(), std::vector<std::string>{});
}

// With the dataset's write held at a check (it would never end by itself),
// each of these returns before the write is released, and what is saved in
// the end is one whole state: a second import's adoption (the newest dataset
// is written, the older one's table kept alive for its write), opening
// another project (the write stops, as at a quit, and the open says which
// change it does not keep), and Save then quit (Save's dataset step stops,
// and its areas with it).
TEST_F(SaveInBackgroundTest, NothingWaitsOnTheWindowsThreadForADatasetWriteUnderWay) {
    const fs::path qualFile = package / "qual" / "workspace.json";
    {
        SCOPED_TRACE("a second import's adoption");
        auto state = openedWithSurvey(12);
        const std::string lastWritten = text(datasetFile);
        {
            HeldStoppableWork held;
            state->importData(survey(40));
            ASSERT_TRUE(waitUntil([&] { return held.entered(); }));
            state->importData(survey(25)); // adopted while the 40 rows are written
            EXPECT_EQ(state->dataset().rowCount(), 25u);
            EXPECT_EQ(text(datasetFile), lastWritten) << "the adoption waited for the write";
            held.release();
            state->flushAreaWrites();
        }
        state.reset();
        auto reopened = makeState();
        reopened->openProject(package);
        EXPECT_EQ(reopened->dataset().rowCount(), 25u);
    }
    {
        SCOPED_TRACE("opening another project");
        auto state = openedWithSurvey(12);
        const std::string lastWritten = text(datasetFile);
        const std::string qualWritten = text(qualFile);
        const fs::path other = makePackage("Other", "Other");
        {
            HeldStoppableWork held;
            state->importData(survey(40));
            ASSERT_TRUE(waitUntil([&] { return held.entered(); }));
            state->addCode("Cost", "");
            alerts->choiceRequests.clear();
            alerts->choiceAnswers = {ChoiceAnswer::cancel, ChoiceAnswer::second};
            EXPECT_FALSE(state->openProjectReportingFailure(other));
            ASSERT_EQ(alerts->choiceRequests.size(), 1u) << "the open waited for the write";
            EXPECT_EQ(alerts->choiceRequests[0].message, "Some changes to Survey are not saved yet.");
            EXPECT_EQ(state->projectURL(), package);
            // Taken back, the write goes on; asked again, Discard leaves the project as last saved.
            ASSERT_TRUE(waitUntil([&] { return held.entered(); }));
            EXPECT_TRUE(state->openProjectReportingFailure(other));
            EXPECT_EQ(state->projectURL(), other);
            EXPECT_EQ(text(datasetFile), lastWritten);
            EXPECT_EQ(text(qualFile), qualWritten);
        }
        state.reset();
        EXPECT_EQ(text(datasetFile), lastWritten);
        EXPECT_EQ(text(qualFile), qualWritten);
    }
    {
        SCOPED_TRACE("Save, then quit");
        auto state = openedWithSurvey(12);
        const std::string lastWritten = text(datasetFile);
        const std::string qualWritten = text(qualFile);
        // The import's own write fails, so Save writes the dataset.
        vantrel::Files::setWriteFailureInjectionForTesting([](std::string_view step) { return step == "rename"; });
        state->importData(survey(40));
        state->flushAreaWrites();
        vantrel::Files::setWriteFailureInjectionForTesting(nullptr);
        {
            HeldStoppableWork held;
            state->saveProject();
            state->addCode("Cost", "");
            ASSERT_TRUE(waitUntil([&] { return held.entered(); })) << "Save's dataset step cannot be stopped";
            alerts->choiceRequests.clear();
            alerts->choiceAnswers = {ChoiceAnswer::second};
            EXPECT_TRUE(state->confirmQuitting());
            ASSERT_EQ(alerts->choiceRequests.size(), 1u);
            EXPECT_EQ(alerts->choiceRequests[0].message, "Some changes to Survey are not saved yet.");
            state.reset();
        }
        EXPECT_EQ(text(datasetFile), lastWritten);
        EXPECT_EQ(text(qualFile), qualWritten) << "Save wrote areas about rows it did not write";
    }
}

TEST_F(SaveInBackgroundTest, AQuitTakenBackWritesTheStoppedDatasetAfterAll) {
    auto state = openedWithSurvey(12);
    // A write that failed earlier: the quit asks, and the user cancels it.
    vantrel::Files::setWriteFailureInjectionForTesting([](std::string_view step) { return step == "write"; });
    state->addCode("Cost", "");
    state->flushAreaWrites();
    vantrel::Files::setWriteFailureInjectionForTesting(nullptr);
    ASSERT_TRUE(state->hasChangesNotOnDisk());
    alerts->choiceAnswers = {ChoiceAnswer::cancel};
    {
        HeldStoppableWork held;
        state->importData(survey(40));
        ASSERT_TRUE(waitUntil([&] { return held.entered(); }));
        EXPECT_FALSE(state->confirmQuitting());
    }
    state->flushAreaWrites();
    alerts->choiceAnswers = {ChoiceAnswer::second};
    auto reopened = makeState();
    reopened->openProject(package);
    EXPECT_EQ(reopened->dataset().rowCount(), 40u);
}

// Save a Copy returns at once: the copy is written on the background writer
// (held here at its first check, on a thread other than the caller's) and
// holds the project as it was when the copy was asked for; an edit made
// meanwhile stays in the project and out of the copy.
TEST_F(SaveInBackgroundTest, SaveACopyReturnsBeforeTheCopyIsWrittenAndHoldsTheProjectAsAsked) {
    auto state = openedWithSurvey(12);
    state->addCode("Before", "");
    const fs::path copy = root / "Copy.vorra";
    {
        HeldStoppableWork held;
        dialogs->saveAnswers.push_back(root / "Copy");
        ASSERT_TRUE(state->saveProjectCopy());
        ASSERT_TRUE(waitUntil([&] { return held.entered(); })) << "the copy was written on the caller's thread";
        EXPECT_NE(held.heldOn(), std::this_thread::get_id());
        EXPECT_EQ(state->statusMessage(), "Saving a copy as Copy.vorra…");
        EXPECT_FALSE(fs::exists(copy / "qual" / "workspace.json"));

        state->addCode("During", "");
        held.release();
        state->flushAreaWrites();
    }
    EXPECT_EQ(state->statusMessage(), "Saved a copy as Copy.vorra.");
    EXPECT_EQ(state->qualWorkspaceStorage().codes.size(), 2u) << "the edit made during the copy is kept";
    const auto written = OrraQualWorkspaceStore::load(package);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->codes.size(), 2u);

    auto opened = makeState();
    opened->openProject(copy);
    EXPECT_EQ(opened->manifest()->title, "Copy");
    EXPECT_EQ(opened->dataset(), state->dataset());
    ASSERT_EQ(opened->qualWorkspaceStorage().codes.size(), 1u);
    EXPECT_EQ(opened->qualWorkspaceStorage().codes[0].name, "Before");
}

// Save a Copy takes the codings as they are at its click, on the writer's
// thread from the writer's own copy, whatever waits ahead of it there: a
// coding's write held at its rename, with the click and more codings made
// behind it. The copy holds the click's codings, the project every one.
TEST_F(SaveInBackgroundTest, SaveACopyTakesTheCodingsOfItsClickBehindTheWritesAheadOfIt) {
    auto state = openedWithSurvey(12);
    state->addCode("Coded", "");
    const auto code = state->qualWorkspaceStorage().codes.front().id;
    state->toggleCode(code, {1, "comment"});
    state->flushAreaWrites();
    const fs::path copy = root / "Copy.vorra";
    const auto codedRows = [](const OrraQualWorkspace& workspace) {
        std::set<std::int64_t> rows;
        for (const auto& application : workspace.applications) rows.insert(application.response.rowIndex);
        return rows;
    };
    {
        HeldRename ahead(false, 0);
        state->toggleCode(code, {2, "comment"});
        ASSERT_TRUE(waitUntil([&] { return ahead.entered(); }));
        dialogs->saveAnswers.push_back(copy);
        ASSERT_TRUE(state->saveProjectCopy());
        state->toggleCode(code, {3, "comment"});
        state->toggleCode(code, {1, "comment"}); // uncoded again
        ahead.release();
        state->flushAreaWrites();
    }
    EXPECT_EQ(state->statusMessage(), "Saved a copy as Copy.vorra.");
    const auto written = OrraQualWorkspaceStore::load(package);
    const auto copied = OrraQualWorkspaceStore::load(copy);
    ASSERT_TRUE(written && copied);
    EXPECT_EQ(codedRows(*written), (std::set<std::int64_t>{2, 3}));
    EXPECT_EQ(codedRows(*copied), (std::set<std::int64_t>{1, 2})) << "the copy is not the project at its click";
}

// Leaving a project while its copy is written (held at the copy's first
// check): the edit made after Save a Copy waits on the writer behind the
// copy, and the leave waits for neither. The copy and the edit then land in
// their turn, the left project's edit in its own folder, whose lock goes after it.
TEST_F(SaveInBackgroundTest, LeavingAfterSaveACopyWaitsForNothingQueuedBehindTheCopy) {
    struct Leave {
        const char* name;
        std::function<void(OrraStudioState&)> leave;
        fs::path opened;
    };
    const Leave leaves[] = {
        {"open another project",
         [this](OrraStudioState& state) {
             EXPECT_TRUE(state.openProjectReportingFailure(makePackage("Other", "Other")));
         },
         root / "Other.vorra"},
        {"New Project",
         [this](OrraStudioState& state) {
             dialogs->saveAnswers.push_back(root / "Fresh.vorra");
             state.newProject();
         },
         root / "Fresh.vorra"},
    };
    for (const Leave& road : leaves) {
        SCOPED_TRACE(road.name);
        auto state = openedWithSurvey(12);
        const fs::path copy = root / (std::string(road.name) + " copy.vorra");
        {
            HeldStoppableWork held;
            dialogs->saveAnswers.push_back(copy);
            ASSERT_TRUE(state->saveProjectCopy());
            ASSERT_TRUE(waitUntil([&] { return held.entered(); }));
            state->addCode(std::string("After the copy, ") + road.name, "");
            // Only so that a leave that waits ends at all: the verdict is whether it waited.
            ReleasedIfStillHeld watchdog([&held] { held.release(); });
            road.leave(*state);
            EXPECT_FALSE(watchdog.released()) << "the leave waited for the copy";
            EXPECT_EQ(state->projectURL(), road.opened);
            watchdog.stop();
            held.release();
            state->flushAreaWrites();
        }
        EXPECT_TRUE(alerts->choiceRequests.empty()) << alerts->choiceRequests.front().message;
        const auto left = OrraQualWorkspaceStore::load(package);
        ASSERT_TRUE(left);
        EXPECT_EQ(left->codes.back().name, std::string("After the copy, ") + road.name)
            << "the left project's edit did not land";
        const auto copied = OrraQualWorkspaceStore::load(copy);
        EXPECT_TRUE(!copied || copied->codes.empty() || copied->codes.back().name != left->codes.back().name)
            << "the copy holds an edit made after it was asked for";
        EXPECT_TRUE(fs::is_regular_file(copy / "data" / "dataset.json")) << state->statusMessage().value_or("");
        // The left project's lock went after its writes: another window takes it.
        auto other = makeState();
        other->openProject(package);
        EXPECT_FALSE(other->isReadOnly());
    }
}

// A quit while a copy is written (held at a check, so it would never end by
// itself) asks about the copy. Quit Without It stops the copy, which leaves
// nothing at its name; Finish the Copy waits for it and quits with it whole;
// Cancel keeps the window and the copy goes on. The project's own files hold
// what was saved and the edit made meanwhile; a quit taken back at the
// project's question writes the copy after all, as it was at its click.
TEST_F(SaveInBackgroundTest, AQuitAsksAboutACopyUnderWayAndLeavesItWholeOrAbsent) {
    struct Case {
        const char* name;
        std::deque<ChoiceAnswer> answers;
        bool failedEarlier; // a write failed before: the quit asks about the project too
        bool quits;
        bool copyKept;
    };
    const Case cases[] = {
        {"Quit Without It", {ChoiceAnswer::second}, false, true, false},
        {"Finish the Copy", {ChoiceAnswer::first}, false, true, true},
        {"Cancel", {ChoiceAnswer::cancel}, false, false, true},
        {"Quit Without It, then the project's question cancelled", {ChoiceAnswer::second, ChoiceAnswer::cancel}, true,
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto asking = std::make_shared<AlertsThatAct>();
        alerts = asking;
        auto state = openedWithSurvey(12);
        const std::string lastWritten = text(datasetFile);
        const fs::path copy = root / (std::string(c.name) + ".vorra");
        const std::string edit = std::string("Cost, ") + c.name;
        if (c.failedEarlier) {
            vantrel::Files::setWriteFailureInjectionForTesting([](std::string_view step) { return step == "write"; });
            state->setStudyDesign(OrraStudyDesign::convergent);
            vantrel::Files::setWriteFailureInjectionForTesting(nullptr);
            ASSERT_TRUE(state->hasChangesNotOnDisk());
        }
        {
            HeldStoppableWork held;
            dialogs->saveAnswers.push_back(copy);
            ASSERT_TRUE(state->saveProjectCopy());
            ASSERT_TRUE(waitUntil([&] { return held.entered(); })) << "the copy was written on the caller's thread";
            state->addCode(edit, "");
            asking->choiceAnswers = c.answers;
            if (c.answers.front() == ChoiceAnswer::first) asking->whenAsked = [&] { held.release(); };

            EXPECT_EQ(state->confirmQuitting(), c.quits) << state->statusMessage().value_or("");
            ASSERT_FALSE(asking->choiceRequests.empty());
            EXPECT_EQ(asking->choiceRequests[0].message, "A copy is still being saved as " + copy.filename().string() + ".");
            EXPECT_EQ(asking->choiceRequests[0].detail,
                      "Quitting now stops it, and nothing is left at its name. Finish saving first, or quit without it.");
            if (c.quits) EXPECT_EQ(fs::exists(copy), c.copyKept) << "the copy is not as the answer said";
            held.release();
            state->flushAreaWrites();
        }
        EXPECT_EQ(text(datasetFile), lastWritten);
        const auto qual = OrraQualWorkspaceStore::load(package);
        ASSERT_TRUE(qual);
        EXPECT_EQ(qual->codes.back().name, edit);
        if (c.copyKept) {
            EXPECT_EQ(state->statusMessage(), "Saved a copy as " + copy.filename().string() + ".");
            auto opened = makeState();
            opened->openProject(copy);
            EXPECT_EQ(opened->dataset().rowCount(), 12u);
            const auto& codes = opened->qualWorkspaceStorage().codes;
            EXPECT_FALSE(!codes.empty() && codes.back().name == edit) << "the copy holds an edit made after its click";
        }
        state.reset();
        EXPECT_EQ(fs::exists(copy), c.copyKept);
        EXPECT_EQ(text(datasetFile), lastWritten);
        for (const auto& entry : fs::directory_iterator(root))
            EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << "left behind: " << entry.path();
    }
}

} // namespace
} // namespace save_in_background_tests
