// Every long write, stopped by a quit at each of its stop checks in turn (the
// dataset's write of an import, Save's dataset step, Save a Copy, the field
// draft's new media, Save package). The invariant: reopened, what is on disk
// is one whole state. Every coding names a row and a variable of the dataset
// on disk, the quantitative choices name its variables, and the codings are
// those of the project before the change or after it whole; a copy, the
// draft and a package are each whole or absent, and no temporary is left.

#include "HeldStoppableWork.hpp"
#include "StateTestSupport.hpp"

#include "project-model/field/VorraFieldArchive.hpp"
#include "project-model/package/OrraProjectDatasetStore.hpp"
#include "project-model/qual/OrraQualWorkspaceStore.hpp"
#include "project-model/quant/OrraQuantSettings.hpp"

#include "VantrelCore/support/Cancellation.hpp"
#include "VantrelCore/support/Files.hpp"
#include "testing/Waiting.hpp"

#include <gmock/gmock.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <limits>
#include <set>
#include <thread>

namespace whole_state_at_every_stop_tests {
namespace fs = std::filesystem;
using namespace orra;
using namespace orra::testing;

namespace {

// A project on disk as the invariant compares it: its rows, and its codings as "code@row".
struct WholeState {
    std::size_t rows = 0;
    std::set<std::string> codings;
    bool operator==(const WholeState&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const WholeState& state) {
        out << state.rows << " rows, codings";
        for (const auto& coding : state.codings) out << " " << coding;
        return out;
    }
};

class WholeStateAtEveryStopTest : public StateTest {
public: // the table's steps reach them through the fixture
    using StateTest::alerts;
    using StateTest::dialogs;
    using StateTest::makeStateOn;

    // Each run's folder: the package, the settings file, the copies and packages saved.
    fs::path place;
    fs::path package;
    QString ini;

    void freshPlace(const std::string& name) {
        place = root / name;
        fs::create_directories(place);
        package = place / "Survey.vorra";
        OrraProjectArchive::createEmpty(package, "Survey", fixedNow());
        ini = QString::fromStdString((place / "settings.ini").string());
    }

    fs::path survey(int rows) {
        const fs::path csv = place / ("survey-" + std::to_string(rows) + ".csv");
        std::ofstream out(csv, std::ios::binary);
        out << "id,age,score,team,comment\n";
        for (int r = 0; r < rows; ++r)
            out << r << ',' << 20 + r % 40 << ',' << 1 + r % 5 << ',' << (r % 2 ? "red" : "blue")
                << ",Answer of participant " << r << (rows > 12 ? " in the new file" : "") << "\n";
        return csv;
    }

    static void code(OrraStudioState& state, const std::string& name, std::int64_t row) {
        state.addCode(name, "");
        const auto& codes = state.qualWorkspaceStorage().codes;
        const auto found = std::ranges::find(codes, name, &OrraQualCode::name);
        ASSERT_NE(found, codes.end());
        state.toggleCode(found->id, OrraQualResponseRef{row, "comment"});
    }

    // The 12-row survey with participant 5's answer coded, on disk.
    std::unique_ptr<OrraStudioState> surveyWithACode() {
        auto state = makeStateOn(ini);
        state->openProject(package);
        state->importData(survey(12));
        code(*state, "Old", 5);
        state->flushAreaWrites();
        return state;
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
        code(state, "New", 30);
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

} // namespace
} // namespace whole_state_at_every_stop_tests
