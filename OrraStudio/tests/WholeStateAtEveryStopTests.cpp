// Every long write, stopped by a quit at each of its stop checks in turn (the
// dataset's write of an import, Save's dataset step, Save a Copy, the field
// draft's new media, Save package). The invariant: reopened, what is on disk
// is one whole state. Every coding names a row and a variable of the dataset
// on disk, the quantitative choices name its variables, and the codings are
// those of the project before the change or after it whole; a copy, the
// draft and a package are each whole or absent, and no temporary is left.

#include "HeldStoppableWork.hpp"
#include "RowsAndCodings.hpp"
#include "StateTestSupport.hpp"

#include "project-model/field/VorraFieldArchive.hpp"
#include "VantrelCore/import/VorraFieldReader.hpp"
#include "project-model/package/OrraProjectDatasetStore.hpp"
#include "project-model/qual/OrraQualWorkspaceStore.hpp"
#include "project-model/quant/OrraQuantSettings.hpp"

#include "VantrelCore/support/Cancellation.hpp"
#include "VantrelCore/support/Files.hpp"
#include "testing/TestData.hpp"
#include "testing/Waiting.hpp"

#include <gmock/gmock.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <limits>
#include <mutex>
#include <set>
#include <thread>

namespace whole_state_at_every_stop_tests {
namespace fs = std::filesystem;
using namespace orra;
using namespace orra::testing;

namespace {

// A project on disk as the invariant compares it: its rows, and its codings as "code@row".
using WholeState = RowsAndCodings;

// Each run's folder holds the package, the settings file, the copies and packages saved.
class WholeStateAtEveryStopTest : public SurveyPlaceTest {
public: // the table's steps reach them through the fixture
    const std::thread::id mainThread = std::this_thread::get_id();
    using StateTest::alerts;
    using StateTest::dialogs;
    using StateTest::makeStateOn;

    fs::path survey(int rows) {
        const fs::path csv = place / ("survey-" + std::to_string(rows) + ".csv");
        std::ofstream out(csv, std::ios::binary);
        out << "id,age,score,team,comment\n";
        for (int r = 0; r < rows; ++r)
            out << r << ',' << 20 + r % 40 << ',' << 1 + r % 5 << ',' << (r % 2 ? "red" : "blue")
                << ",Answer of participant " << r << (rows > 12 ? " in the new file" : "") << "\n";
        return csv;
    }

    // The 12-row survey with participant 5's answer coded, on disk.
    std::unique_ptr<OrraStudioState> surveyWithACode() {
        auto state = makeStateOn(ini);
        state->openProject(package);
        state->importData(survey(12));
        codeAnswer(*state, "Old", 5);
        state->flushAreaWrites();
        return state;
    }

    // The first import with no project open, of a survey of `rows` rows, into a project made at `target`.
    void importWithoutAProject(OrraStudioState& state, const fs::path& target, int rows) {
        dialogs->openAnswers.push_back(survey(rows));
        dialogs->saveAnswers.push_back(target);
        state.importData();
        ASSERT_TRUE(waitForImport(state));
        state.flushAreaWrites();
    }

    // A field study of two answered cases in the field studio.
    static void twoAnsweredCases(OrraStudioState& state) {
        state.updateFieldWorkspace([](OrraFieldWorkspace& study) {
            study.study.title = "Harbour Crews";
            study.instrument = {{"I1", "Trust", "likert", "", "Explains", {}}};
            study.cases = {OrraFieldCase::makeDefault("P001"), OrraFieldCase::makeDefault("P002")};
            for (std::size_t i = 0; i < study.cases.size(); ++i)
                study.cases[i].ratings["I1"] = {std::to_string(i + 2), "", "", std::nullopt};
        });
    }

    // The field hand-off of a study of two answered cases with no project open, into a project made at `target`.
    void handOffWithoutAProject(OrraStudioState& state, const fs::path& target) {
        twoAnsweredCases(state);
        dialogs->saveAnswers.push_back(target);
        state.handoffFieldStudyToAnalysis();
        ASSERT_TRUE(waitForImport(state));
        state.flushAreaWrites();
    }

    // The project on disk, read with its stores, every reference checked against the dataset on disk.
    WholeState onDisk() const {
        const auto stored = OrraProjectDatasetStore::load(package);
        const vantrel::ImportedDataset data = stored ? *stored : OrraStudioState::emptyDataset();
        const auto hasColumn = [&](const std::string& name) { return data.columnIndex(name).has_value(); };
        WholeState found{data.rowCount(), {}};
        if (const auto qual = OrraQualWorkspaceStore::load(package)) {
            for (const auto& application : qual->applications) {
                EXPECT_LT(static_cast<std::size_t>(application.response.rowIndex), data.rowCount())
                    << "a coding names a row the dataset on disk lacks";
                EXPECT_TRUE(hasColumn(application.response.variableName));
                const auto named = std::ranges::find(qual->codes, application.codeID, &OrraQualCode::id);
                EXPECT_NE(named, qual->codes.end());
                if (named != qual->codes.end())
                    found.codings.insert(named->name + "@" + std::to_string(application.response.rowIndex));
            }
        }
        if (const auto quant = OrraQuantSettingsStore::load(package)) {
            for (const auto& name : {quant->selectedDescriptiveVariableName, quant->selectedOutcomeVariableName,
                                     quant->selectedGroupVariableName})
                if (name) EXPECT_TRUE(hasColumn(*name)) << *name;
            for (const auto& name : quant->selectedReliabilityItemNames) EXPECT_TRUE(hasColumn(name)) << name;
        }
        return found;
    }

    // The project a state holds, as the invariant compares it.
    static WholeState held(const OrraStudioState& state) {
        WholeState found{state.dataset().rowCount(), {}};
        const auto& qual = state.qualWorkspaceStorage();
        for (const auto& application : qual.applications) {
            const auto named = std::ranges::find(qual.codes, application.codeID, &OrraQualCode::id);
            if (named != qual.codes.end())
                found.codings.insert(named->name + "@" + std::to_string(application.response.rowIndex));
        }
        return found;
    }

    // Temporaries left anywhere under the folder.
    static std::vector<std::string> temporaries(const fs::path& folder) {
        std::vector<std::string> names;
        if (!fs::exists(folder)) return names;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            if (entry.path().filename().string().find(".tmp-") != std::string::npos)
                names.push_back(entry.path().string());
        return names;
    }
};

struct Case {
    const char* name;
    // Brings the state to where the change begins.
    std::function<std::unique_ptr<OrraStudioState>(WholeStateAtEveryStopTest&)> prepare;
    // Starts the long write and the edits made while it runs.
    std::function<void(WholeStateAtEveryStopTest&, OrraStudioState&)> change;
    // Waits until the change is written (counting its checks).
    std::function<void(OrraStudioState&)> finish;
    // The invariant, after the quit at a check.
    std::function<void(WholeStateAtEveryStopTest&)> check;
};

TEST_F(WholeStateAtEveryStopTest, AQuitAtEveryStopOfEveryLongWriteLeavesOneWholeState) {
    const WholeState before{12, {"Old@5"}};
    const WholeState after{40, {"New@30", "Old@5"}};
    const auto flush = [](OrraStudioState& state) { state.flushAreaWrites(); };
    const auto projectWhole = [&](WholeStateAtEveryStopTest& test) {
        EXPECT_THAT((std::vector{before, after}), ::testing::Contains(test.onDisk()));
    };
    const auto newData = [](WholeStateAtEveryStopTest& test, OrraStudioState& state) {
        test.alerts->answers = {true}; // replace the data with its coded answer
        state.importData(test.survey(40));
        codeAnswer(state, "New", 30);
    };
    const auto study = [](const std::string& title, std::vector<OrraFieldMediaFile> media) {
        return [title, media](OrraFieldWorkspace& workspace) {
            workspace.study.title = title;
            workspace.mediaFiles = media;
            workspace.cases.front().fieldNote = "Note of " + title;
        };
    };
    const std::vector<OrraFieldMediaFile> kept{{"a.m4a", std::string(1 << 20, 'a')}};
    const std::vector<OrraFieldMediaFile> grown{{"a.m4a", std::string(1 << 20, 'a')},
                                                {"b.m4a", std::string(9 << 20, 'b')}};

    std::vector<OrraFieldMediaFile> many;
    for (int i = 0; i < 5000; ++i) many.push_back({"m" + std::to_string(i) + ".png", std::string(1, 'x')});

    // The draft in place is the study kept, or the one grown from it whole.
    const auto draftCase = [&](const char* name, std::string title, std::vector<OrraFieldMediaFile> media) {
        return Case{name,
                    [&](WholeStateAtEveryStopTest& test) {
                        auto state = test.makeStateOn(test.ini);
                        state->updateFieldWorkspace(study("Kept", kept));
                        state->flushAreaWrites();
                        return state;
                    },
                    [&, title, media](WholeStateAtEveryStopTest&, OrraStudioState& state) {
                        state.updateFieldWorkspace(study(title, media));
                    },
                    flush,
                    [&, title, media](WholeStateAtEveryStopTest& test) {
                        auto next = test.makeStateOn(test.ini);
                        const auto& draft = next->fieldWorkspaceStorage();
                        EXPECT_TRUE((draft.study.title == "Kept" && draft.mediaFiles == kept) ||
                                    (draft.study.title == title && draft.mediaFiles == media))
                            << draft.study.title << ", " << draft.mediaFiles.size() << " media";
                        EXPECT_EQ(next->fieldStatusMessage(), std::nullopt);
                    }};
    };

    const Case cases[] = {
        {"the import's dataset write",
         [](WholeStateAtEveryStopTest& test) { return test.surveyWithACode(); }, newData, flush, projectWhole},
        {"Save's dataset step",
         [&](WholeStateAtEveryStopTest& test) {
             // The import's dataset write fails, and the code on its rows goes with it; Save writes both.
             auto state = test.surveyWithACode();
             vantrel::Files::setWriteFailureInjectionForTesting([](std::string_view step) { return step == "rename"; });
             newData(test, *state);
             state->flushAreaWrites();
             vantrel::Files::setWriteFailureInjectionForTesting(nullptr);
             EXPECT_EQ(test.onDisk(), before) << "a failed dataset write left codes on rows it did not write";
             return state;
         },
         [](WholeStateAtEveryStopTest&, OrraStudioState& state) { state.saveProject(); }, flush, projectWhole},
        {"Save a Copy",
         [&](WholeStateAtEveryStopTest& test) {
             auto state = test.surveyWithACode();
             newData(test, *state);
             state->flushAreaWrites();
             return state;
         },
         [](WholeStateAtEveryStopTest& test, OrraStudioState& state) {
             test.dialogs->saveAnswers.push_back(test.place / "Copy.vorra");
             ASSERT_TRUE(state.saveProjectCopy());
         },
         flush,
         [&](WholeStateAtEveryStopTest& test) {
             EXPECT_EQ(test.onDisk(), after);
             EXPECT_FALSE(fs::exists(test.place / "Copy.vorra")) << "a stopped copy left a part of itself";
         }},
        draftCase("the field draft's new media", "Grown", grown),
        draftCase("the field draft's list of many media", "Many", many),
        {"Save package",
         [&](WholeStateAtEveryStopTest& test) {
             auto state = test.makeStateOn(test.ini);
             state->updateFieldWorkspace(study("Grown", grown));
             state->flushAreaWrites();
             return state;
         },
         [](WholeStateAtEveryStopTest& test, OrraStudioState& state) {
             test.dialogs->saveAnswers.push_back(test.place / "crews.vorrafield");
             state.saveFieldPackage();
         },
         [](OrraStudioState& state) { ASSERT_TRUE(waitForImport(state)); },
         [&](WholeStateAtEveryStopTest& test) {
             const fs::path saved = test.place / "crews.vorrafield";
             if (fs::exists(saved)) EXPECT_EQ(VorraFieldArchive::readPackage(saved).mediaFiles, grown);
         }},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The checks the change passes when nothing stops it.
        int checks = 0;
        freshPlace(std::string(c.name) + " counted");
        {
            auto state = c.prepare(*this);
            HeldStoppableWork counting(std::numeric_limits<int>::max());
            c.change(*this, *state);
            c.finish(*state);
            checks = counting.checks();
        }
        EXPECT_GT(checks, 0) << "the write is no stoppable one";
        for (int stop = 0; stop < checks; ++stop) {
            SCOPED_TRACE("quit at check " + std::to_string(stop) + " of " + std::to_string(checks));
            freshPlace(std::string(c.name) + " " + std::to_string(stop));
            auto state = c.prepare(*this);
            {
                HeldStoppableWork held(stop);
                c.change(*this, *state);
                ASSERT_TRUE(waitUntil([&] { return held.entered(); }));
                alerts->choiceAnswers = {ChoiceAnswer::second}; // Discard what the quit stops
                EXPECT_TRUE(state->confirmQuitting());
                state.reset();
            }
            EXPECT_EQ(temporaries(place), std::vector<std::string>{});
            c.check(*this);
        }
    }
}

// Runs `look` at every point where a write can stop (a stop check, each
// seam of an atomic write: open, write, sync, rename, the folder's sync), on
// whatever thread reaches it: what is on disk then is what a kill there
// leaves. What `look` itself passes is no such point.
class AtEveryStop {
public:
    explicit AtEveryStop(std::function<void()> look) : look_(std::move(look)) {
        vantrel::Cancellation::setCheckpointProbeForTesting([this](std::string_view) { reached(); });
        vantrel::Files::setWriteFailureInjectionForTesting([this](std::string_view) {
            reached();
            return false;
        });
    }
    ~AtEveryStop() {
        vantrel::Cancellation::setCheckpointProbeForTesting({});
        vantrel::Files::setWriteFailureInjectionForTesting(nullptr);
    }
    AtEveryStop(const AtEveryStop&) = delete;
    AtEveryStop& operator=(const AtEveryStop&) = delete;
    int points() const { return points_; }

private:
    void reached() {
        static thread_local bool looking = false;
        if (looking) return;
        looking = true;
        ++points_;
        look_();
        looking = false;
    }
    std::function<void()> look_;
    std::atomic<int> points_{0};
};

// Every road that makes a new project of several files at a name the user
// chose: Save a Copy, the copy the quit's question makes, Open a Copy, the
// Narrix import, and the project an import or a field hand-off makes for its
// dataset when none is open. At every point where the work can stop, the
// folder at the name is absent or opens whole, as it will once done, and
// nothing but the whole package is ever there; the window says the work is
// done only of a package whole at its name; afterwards it is whole and
// nothing hidden is left beside it.
TEST_F(WholeStateAtEveryStopTest, ANewPackageAtEveryStopIsWholeOrAbsentAtItsName) {
    const WholeState after{40, {"New@30", "Old@5"}};
    const auto changed = [this] {
        auto state = surveyWithACode();
        alerts->answers = {true};
        state->importData(survey(40));
        codeAnswer(*state, "New", 30);
        state->flushAreaWrites();
        return state;
    };
    struct Road {
        const char* name;
        // Makes the package at `target`, and returns once it is made.
        std::function<void(const fs::path& target)> make;
        WholeState whole;
        // Whether the package holds a qualitative workspace of its own.
        bool workspace = true;
    };
    std::unique_ptr<OrraStudioState> state, other;
    // Whether the window has said that the work is done ("Imported …", "Field
    // study linked …"): from then on a stop leaves the whole package, or it said so of nothing.
    std::atomic<bool> saidDone{false};
    const auto watched = [&](std::unique_ptr<OrraStudioState> made) {
        QObject::connect(made.get(), &OrraStudioState::statusMessageChanged, [&saidDone, watching = made.get()] {
            const std::string said = watching->statusMessage().value_or("");
            if (said.starts_with("Imported") || said.starts_with("Field study linked")) saidDone = true;
        });
        return made;
    };
    const int answeredRows = 20000;
    const Road roads[] = {
        {"Save a Copy",
         [&](const fs::path& target) {
             state = changed();
             dialogs->saveAnswers.push_back(target);
             ASSERT_TRUE(state->saveProjectCopy());
             state->flushAreaWrites();
             EXPECT_EQ(state->statusMessage(), "Saved a copy as " + target.filename().string() + ".");
         },
         after},
        {"the quit's copy",
         [&](const fs::path& target) {
             state = changed();
             // A write that failed: the quit asks, and the copy is where the changes go.
             vantrel::Files::setWriteFailureInjectionForTesting([](std::string_view step) { return step == "write"; });
             state->addCode("Unsaved", "");
             state->flushAreaWrites();
             vantrel::Files::setWriteFailureInjectionForTesting(nullptr);
             alerts->choiceAnswers = {ChoiceAnswer::first};
             dialogs->saveAnswers.push_back(target);
             EXPECT_TRUE(state->confirmQuitting());
         },
         after},
        {"Open a Copy",
         [&](const fs::path& target) {
             state = changed(); // holds the project
             other = makeState();
             alerts->choiceAnswers = {ChoiceAnswer::first};
             dialogs->saveAnswers.push_back(target);
             EXPECT_TRUE(other->openProjectReportingFailure(package));
             EXPECT_EQ(other->projectURL(), target);
         },
         after},
        {"the Narrix import",
         [&](const fs::path& target) {
             state = makeState();
             dialogs->openAnswers.push_back(orra::testing::modelTestData() / "handoff" / "Study.vqual-handoff");
             dialogs->saveAnswers.push_back(target);
             state->importNarrixHandoff();
             ASSERT_TRUE(waitForImport(*state));
             EXPECT_EQ(state->projectURL(), target);
         },
         {12, {}}},
        {"the first import with no project open",
         [&](const fs::path& target) {
             state = watched(makeState());
             importWithoutAProject(*state, target, answeredRows);
             EXPECT_EQ(state->projectURL(), target);
             EXPECT_EQ(state->statusMessage(), "Imported survey-" + std::to_string(answeredRows) + ".csv: " +
                                                   vantrel::numtext::count(answeredRows, "row", "rows") +
                                                   ", 5 variables.");
         },
         {static_cast<std::size_t>(answeredRows), {}},
         false},
        {"the field hand-off with no project open",
         [&](const fs::path& target) {
             state = watched(makeState());
             handOffWithoutAProject(*state, target);
             EXPECT_EQ(state->projectURL(), target);
             EXPECT_EQ(state->statusMessage(), "Field study linked — 2 cases ready in the Explanatory pipeline.");
         },
         {2, {}},
         false},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        freshPlace(road.name);
        saidDone = false;
        const fs::path target = place / "Made.vorra";
        // What each point finds at the name: nothing, or the whole package.
        // Points are reached on every thread of the work at once (the pool
        // working out the default scale among them).
        std::atomic<int> seenWhole = 0, seenPart = 0;
        std::mutex partHeld;
        std::string part;
        const auto sawPart = [&](std::string what) {
            const std::lock_guard hold(partHeld);
            part = std::move(what);
            ++seenPart;
        };
        const auto look = [&] {
            std::error_code missing;
            if (!fs::exists(target, missing)) {
                if (saidDone) sawPart("the window said it was done, and nothing is at the name");
                return;
            }
            try {
                const auto data = OrraProjectDatasetStore::load(target);
                const auto qual = OrraQualWorkspaceStore::load(target);
                (void)OrraProjectArchive::loadManifest(target);
                if (data && (qual || !road.workspace) && data->rowCount() == road.whole.rows) {
                    ++seenWhole;
                    return;
                }
                sawPart(std::to_string(data ? data->rowCount() : 0) + " rows, " + (qual ? "a" : "no") + " workspace");
            } catch (const std::exception& error) {
                sawPart(error.what());
            }
        };
        {
            AtEveryStop stops(look);
            road.make(target);
            EXPECT_GT(stops.points(), 3);
        }
        EXPECT_EQ(seenPart, 0) << "a stop there leaves a part of the package at its name: " << part;
        // Whole once made: the codings as the project held them.
        other.reset();
        state.reset();
        auto opened = makeState();
        opened->openProject(target);
        const WholeState found = held(*opened);
        EXPECT_EQ(found.rows, road.whole.rows);
        for (const auto& coding : road.whole.codings) EXPECT_TRUE(found.codings.contains(coding)) << coding;
        opened.reset();
        for (const auto& entry : fs::directory_iterator(place))
            EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << "left beside it: " << entry.path();
    }
}

// The project an import or a field hand-off makes for its dataset when none
// is open, with a write failing at each of the program's write seams in
// turn: the project at the name opens whole with its rows, or it is not there,
// no project is open and the window says why; it never says the data is in
// a project that is not there.
TEST_F(WholeStateAtEveryStopTest, ANewProjectForADatasetFailingAtAnyWriteIsWholeOrNotMade) {
    struct Road {
        const char* name;
        std::function<void(WholeStateAtEveryStopTest&, OrraStudioState&, const fs::path&)> make;
        std::function<std::optional<std::string>(const OrraStudioState&)> failureSaid;
        std::size_t rows;
    };
    const Road roads[] = {
        {"the first import with no project open",
         [](WholeStateAtEveryStopTest& test, OrraStudioState& state, const fs::path& target) {
             test.importWithoutAProject(state, target, 40);
         },
         [](const OrraStudioState& state) { return state.importError(); }, 40},
        {"the field hand-off with no project open",
         [](WholeStateAtEveryStopTest& test, OrraStudioState& state, const fs::path& target) {
             test.handOffWithoutAProject(state, target);
         },
         [](const OrraStudioState& state) { return state.fieldStatusMessage(); }, 2},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        std::atomic<int> seams = 0;
        std::atomic<int> failAt = -1;
        freshPlace(std::string(road.name) + " counted");
        vantrel::Files::setWriteFailureInjectionForTesting([&](std::string_view) { return seams++ == failAt; });
        road.make(*this, *makeState(), place / "Made.vorra");
        vantrel::Files::setWriteFailureInjectionForTesting(nullptr);
        const int counted = seams;
        EXPECT_GT(counted, 3);
        for (int at = 0; at < counted; ++at) {
            SCOPED_TRACE("failing at seam " + std::to_string(at) + " of " + std::to_string(counted));
            freshPlace(std::string(road.name) + " " + std::to_string(at));
            const fs::path target = place / "Made.vorra";
            seams = 0;
            failAt = at;
            vantrel::Files::setWriteFailureInjectionForTesting([&](std::string_view) { return seams++ == failAt; });
            auto state = makeState();
            road.make(*this, *state, target);
            vantrel::Files::setWriteFailureInjectionForTesting(nullptr);
            if (fs::exists(target)) {
                EXPECT_EQ(state->projectURL(), target);
                state.reset();
                auto opened = makeState();
                opened->openProject(target);
                EXPECT_EQ(opened->dataset().rowCount(), road.rows);
            } else {
                EXPECT_FALSE(state->hasOpenProject());
                EXPECT_NE(road.failureSaid(*state), std::nullopt);
                const std::string said = state->statusMessage().value_or("");
                EXPECT_FALSE(said.starts_with("Imported") || said.starts_with("Field study linked")) << said;
            }
            for (const auto& entry : fs::directory_iterator(place))
                EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << "left beside it: " << entry.path();
        }
    }
}

// A project opened while the first import makes its own (held at the
// making's first write): the project opened stays, and the new one, whole at
// its name, is said to be there and not opened; nothing says it was imported.
TEST_F(WholeStateAtEveryStopTest, AProjectOpenedWhileOneIsMadeForADatasetStays) {
    freshPlace("opened meanwhile");
    const fs::path target = place / "Made.vorra";
    auto state = makeState();
    std::atomic<bool> entered = false, released = false;
    vantrel::Files::setWriteFailureInjectionForTesting([&](std::string_view) {
        if (std::this_thread::get_id() != mainThread && !entered.exchange(true))
            while (!released) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return false;
    });
    dialogs->openAnswers.push_back(survey(40));
    dialogs->saveAnswers.push_back(target);
    state->importData();
    ASSERT_TRUE(waitUntil([&] { return entered.load(); }));
    state->openProject(package);
    released = true;
    ASSERT_TRUE(waitForImport(*state));
    vantrel::Files::setWriteFailureInjectionForTesting(nullptr);
    EXPECT_EQ(state->projectURL(), package);
    EXPECT_EQ(state->statusMessage(),
              "Made Made.vorra with its data; it was not opened, as another project was opened meanwhile.");
    state.reset();
    auto opened = makeState();
    opened->openProject(target);
    EXPECT_EQ(opened->dataset().rowCount(), 40u);
}

// A project opened while the field hand-off builds its dataset (held at its
// reading's first stop check) is not the one the cases were handed to, whether
// the hand-off began with no project open or in another: it stays as it is,
// and the cases go into a project made for them at the name the panel gives,
// said to be there and not opened. The project the hand-off began in keeps
// what it had.
TEST_F(WholeStateAtEveryStopTest, AProjectOpenedWhileTheFieldHandOffBuildsItsDatasetStays) {
    for (const bool beganInAProject : {false, true}) {
        SCOPED_TRACE(beganInAProject ? "begun in a project" : "begun with no project open");
        freshPlace(beganInAProject ? "hand-off in a project" : "hand-off without a project");
        const fs::path opened = makePackage("Opened " + std::to_string(beganInAProject), "Opened");
        const fs::path target = place / "Made.vorra";
        auto state = beganInAProject ? surveyWithACode() : makeState();
        const WholeState before = onDisk();
        twoAnsweredCases(*state);
        {
            HeldStoppableWork holding(0, vantrel::VorraFieldReader::kReadingStage);
            state->handoffFieldStudyToAnalysis();
            ASSERT_TRUE(waitUntil([&] { return holding.entered(); }));
            state->openProject(opened);
            ASSERT_EQ(state->projectURL(), opened);
            dialogs->saveAnswers.push_back(target);
        }
        ASSERT_TRUE(waitForImport(*state));
        state->flushAreaWrites();
        EXPECT_EQ(state->projectURL(), opened);
        EXPECT_EQ(state->dataset().rowCount(), 0u) << "the project opened meanwhile took the cases";
        EXPECT_EQ(state->statusMessage(),
                  "Made Made.vorra with its data; it was not opened, as another project was opened meanwhile.");
        state.reset();
        EXPECT_EQ(onDisk(), before);
        auto made = makeState();
        made->openProject(target);
        EXPECT_EQ(made->dataset().rowCount(), 2u);
    }
}

// A package the making of which was killed leaves only its hidden folder,
// which the next making at the same name removes; one whose making is under
// way (its lock held) stays.
TEST_F(WholeStateAtEveryStopTest, AMakingKilledLeavesNothingAtTheNameAndIsSweptByTheNext) {
    freshPlace("killed making");
    const fs::path target = place / "Made.vorra";
    const fs::path left = place / (OrraProjectArchive::PackageInMaking::hiddenStem(target) + "abcd1234");
    OrraProjectArchive::createEmpty(left, "Made", fixedNow()); // as a killed making leaves it: nobody holds it
    {
        OrraProjectArchive::PackageInMaking live(place / "Other.vorra", "Other", fixedNow());
        OrraProjectArchive::PackageInMaking again(target, "Made", fixedNow());
        EXPECT_FALSE(fs::exists(left)) << "what the killed making left stays";
        EXPECT_FALSE(fs::exists(target)) << "the package is at its name before it is placed";
        EXPECT_TRUE(fs::exists(live.folder().path())) << "a making under way was swept";
        again.place();
    }
    EXPECT_NO_THROW(OrraProjectArchive::loadManifest(target));
    std::vector<std::string> hidden;
    for (const auto& entry : fs::directory_iterator(place))
        if (entry.path().filename().string().starts_with(".")) hidden.push_back(entry.path().string());
    EXPECT_EQ(hidden, std::vector<std::string>{}) << "a making not placed is not removed";
}

// A copy or a read-only open of a project that changes while its files are
// read, after each file the open reads in turn: another window saves it (it
// imports a new file and codes an answer), or its folder is replaced by
// another of the same project (a backup put back, a sync tool's mirror: the
// folder moved away and a new one made at its place holding only the
// manifest and the dataset, completed when the open reads its next file).
// The open takes one state: the project before the save or after it, never
// the old rows with the new codings; and it never says the file system's own
// words ("filesystem error: directory iterator cannot open directory…").
TEST_F(WholeStateAtEveryStopTest, ACopyOrAReadOnlyOpenTakesOneStateWhileTheProjectChanges) {
    const WholeState before{12, {"Old@5"}};
    const WholeState after{40, {"New@30", "Old@5"}};
    struct Meanwhile {
        const char* name;
        // What happens to the package once the open has read file `now`, the change coming after file `at`.
        std::function<void(WholeStateAtEveryStopTest&, OrraStudioState& holder, int now, int at)> change;
        std::vector<WholeState> whole;
    };
    const Meanwhile changes[] = {
        {"another window saves",
         [](WholeStateAtEveryStopTest& test, OrraStudioState& holder, int now, int at) {
             if (now != at) return;
             test.alerts->answers = {true};
             holder.importData(test.survey(40));
             codeAnswer(holder, "New", 30);
             holder.flushAreaWrites();
         },
         {before, after}},
        {"the folder is replaced",
         [](WholeStateAtEveryStopTest& test, OrraStudioState&, int now, int at) {
             const fs::path backup = test.place / "Backup.vorra";
             if (now == at) {
                 fs::create_directory(backup);
                 for (const auto& entry : fs::directory_iterator(test.package))
                     if (!entry.path().filename().string().starts_with("."))
                         fs::copy(entry.path(), backup / entry.path().filename(), fs::copy_options::recursive);
                 fs::rename(test.package, test.place / "Moved away.vorra");
                 fs::create_directory(test.package);
                 fs::copy(backup / "manifest.json", test.package / "manifest.json");
                 fs::copy(backup / "data", test.package / "data", fs::copy_options::recursive);
             } else if (at >= 0 && now == at + 1) {
                 for (const auto& entry : fs::directory_iterator(backup))
                     if (!fs::exists(test.package / entry.path().filename()))
                         fs::copy(entry.path(), test.package / entry.path().filename(), fs::copy_options::recursive);
             }
         },
         {before}},
    };
    struct Road {
        const char* name;
        ChoiceAnswer answer;
    };
    for (const Meanwhile& meanwhile : changes)
        for (const Road road : {Road{"Open a Copy", ChoiceAnswer::first}, Road{"Open Read-Only", ChoiceAnswer::second}}) {
            SCOPED_TRACE(std::string(road.name) + " while " + meanwhile.name);
            int files = 0;
            for (int at = -1; at < files; ++at) {
                SCOPED_TRACE("changed after file " + std::to_string(at));
                freshPlace(std::string(road.name) + " " + meanwhile.name + " " + std::to_string(at));
                auto holder = surveyWithACode();
                auto reader = makeState();
                int read = 0;
                OrraProjectArchive::setFileOfSetReadProbeForTesting(
                    [&](std::string_view) { meanwhile.change(*this, *holder, read++, at); });
                alerts->choiceAnswers = {road.answer};
                dialogs->saveAnswers.push_back(place / "Copy.vorra");
                const bool opened = reader->openProjectReportingFailure(package);
                OrraProjectArchive::setFileOfSetReadProbeForTesting({});
                const std::string said = reader->statusMessage().value_or("");
                EXPECT_TRUE(opened) << said;
                EXPECT_EQ(said.find("filesystem error"), std::string::npos) << said;
                if (at < 0) {
                    files = read;
                    EXPECT_GT(files, 2);
                    EXPECT_EQ(held(*reader), before);
                    continue;
                }
                EXPECT_THAT(meanwhile.whole, ::testing::Contains(held(*reader))) << said;
            }
        }
}

} // namespace
} // namespace whole_state_at_every_stop_tests
