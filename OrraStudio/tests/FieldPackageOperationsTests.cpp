// Field packages in the workspace state, and the hand-off of a field study
// to analysis: the panels, the outcome texts and what reaches the disk.

#include "HeldStoppableWork.hpp"
#include "ReaderGate.hpp"
#include "StateTestSupport.hpp"

#include "OrraStudio/state/QSettingsStore.hpp"

#include "project-model/field/OrraFieldWorkspaceStore.hpp"
#include "project-model/field/OrraZipArchive.hpp"
#include "project-model/field/VorraFieldArchive.hpp"
#include "project-model/package/OrraProjectArchive.hpp"
#include "project-model/package/OrraProjectDatasetStore.hpp"
#include "project-model/tests/FieldPackageTestSupport.hpp"

#include "VantrelCore/import/VorraFieldReader.hpp"
#include "VantrelCore/support/Cancellation.hpp"
#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/JSON.hpp"
#include "testing/LargeFieldStudy.hpp"
#include "testing/TestData.hpp"
#include "testing/Waiting.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <limits>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace field_package_operations_tests {
using namespace orra;
using namespace orra::testing;

namespace {

// Watches the package work for the scope's length (VorraFieldArchive's probe).
class WorkProbe {
public:
    explicit WorkProbe(std::function<void(std::string_view work)> probe) {
        VorraFieldArchive::setWorkProbeForTesting(std::move(probe));
    }
    ~WorkProbe() { VorraFieldArchive::setWorkProbeForTesting(nullptr); }
    WorkProbe(const WorkProbe&) = delete;
    WorkProbe& operator=(const WorkProbe&) = delete;
};

class FieldPackageOperationsTest : public StateTest {
protected:
    // A study with three cases that answered.
    static OrraFieldWorkspace answeredStudy() {
        OrraFieldWorkspace w = OrraFieldWorkspace::makeDefault(fixedNow());
        w.study.title = "Harbour Crews";
        w.study.purpose = "Why crews stay.";
        w.instrument = {{"I1", "Trust", "likert", "", "Explains", {}}};
        w.cases = {OrraFieldCase::makeDefault("P001"), OrraFieldCase::makeDefault("P002"),
                   OrraFieldCase::makeDefault("P003")};
        for (std::size_t i = 0; i < w.cases.size(); ++i)
            w.cases[i].ratings["I1"] = {std::to_string(i + 2), "", "", std::nullopt};
        return w;
    }

    // Continue to analysis, to its end: the dataset is built on a worker.
    static void handOff(OrraStudioState& state) {
        state.handoffFieldStudyToAnalysis();
        ASSERT_TRUE(waitForImport(state));
    }

    std::unique_ptr<OrraStudioState> stateWith(const OrraFieldWorkspace& workspace) {
        auto state = makeState();
        state->setFieldWorkspaceStorage(workspace);
        state->setFieldStudioActive(true);
        return state;
    }
};

TEST(FieldSafeProjectName, MatchesPythonsRegularExpression) {
    // safe-names.json: make-safe-names.py, Python's re.sub and str.lower.
    const auto table = nlohmann::json::parse(
        vantrel::Files::readAll(orra::testing::stateTestData() / "field" / "safe-names.json"));
    ASSERT_FALSE(table.empty());
    for (const auto& row : table)
        EXPECT_EQ(OrraStudioState::safeProjectName(row["title"].get<std::string>()), row["name"].get<std::string>())
            << row["title"];
}

TEST_F(FieldPackageOperationsTest, SaveUsesThePanelsNameAndAddsTheExtensionOnlyWhenThereIsNone) {
    auto state = stateWith(answeredStudy());
    dialogs->saveAnswers = {std::nullopt, root / "notes.zip", root / "notes"};

    state->setFieldStatusMessage("before");
    state->saveFieldPackage(); // cancelled
    EXPECT_EQ(state->fieldStatusMessage(), "before");
    ASSERT_EQ(dialogs->saveRequests.size(), 1u);
    const SavePanelRequest& request = dialogs->saveRequests[0];
    EXPECT_EQ(request.title, "Save Orra Field Study Package");
    EXPECT_EQ(request.proposedName, "harbour-crews.vorrafield");
    EXPECT_EQ(request.allowedExtensions, std::vector<std::string>{"vorrafield"});

    state->saveFieldPackage();
    EXPECT_TRUE(waitForImport(*state));
    EXPECT_EQ(state->fieldStatusMessage(), "Saved package: notes.zip");
    EXPECT_FALSE(state->fieldStatusIsFailure());
    EXPECT_TRUE(std::filesystem::exists(root / "notes.zip"));
    state->saveFieldPackage();
    EXPECT_TRUE(waitForImport(*state));
    EXPECT_EQ(state->fieldStatusMessage(), "Saved package: notes.vorrafield");
    EXPECT_EQ(VorraFieldArchive::readPackage(root / "notes.vorrafield").cases.size(), 3u);
    EXPECT_FALSE(std::filesystem::exists(root / "notes"));

    dialogs->saveAnswers = {root / "missing-folder" / "x.vorrafield"};
    state->saveFieldPackage();
    EXPECT_TRUE(waitForImport(*state));
    EXPECT_TRUE(state->fieldStatusMessage()->starts_with("Could not save field package: ")) << *state->fieldStatusMessage();
    EXPECT_TRUE(state->fieldStatusIsFailure()); // shown as a failure, not as the green "Saved package"
    EXPECT_FALSE(state->isDirty());
}

// Save package returns at once: the package is written on a worker, held
// here at its start, while the window's thread takes its events; a second
// click is ignored meanwhile. The package holds the study as it stood at the
// click; an edit made meanwhile stays in the study, which also takes the
// consent time and note id the package recorded.
TEST_F(FieldPackageOperationsTest, SaveWritesThePackageOnAWorkerAndKeepsEditsMadeMeanwhile) {
    OrraFieldWorkspace study = answeredStudy();
    study.cases[0].consent.participate = true;
    study.cases[1].fieldNote = "Met at the quay.";
    auto state = stateWith(study);
    ReaderGate gate;
    gate.close();
    std::optional<std::thread::id> writtenOn;
    const std::thread::id window = std::this_thread::get_id();
    const WorkProbe probe([&](std::string_view work) {
        if (work != "write") return;
        writtenOn = std::this_thread::get_id();
        if (*writtenOn != window) gate.pass();
    });
    dialogs->saveAnswers = {root / "crews.vorrafield"};

    state->saveFieldPackage();
    EXPECT_TRUE(state->isImporting()) << "the click returned only once the package was written";
    EXPECT_FALSE(std::filesystem::exists(root / "crews.vorrafield"));
    EXPECT_EQ(state->fieldStatusMessage(), std::nullopt);
    state->saveFieldPackage(); // ignored while it runs: no second panel
    EXPECT_EQ(dialogs->saveRequests.size(), 1u);
    state->selectFieldCase(2);
    state->updateFieldRating("I1", [](OrraFieldRating& rating) { rating.value = "5"; });
    ASSERT_TRUE(orra::testing::waitUntil([&] { return gate.hasWaiter(); }));
    gate.open();
    ASSERT_TRUE(waitForImport(*state));
    ASSERT_TRUE(writtenOn);
    EXPECT_NE(*writtenOn, std::this_thread::get_id());
    EXPECT_EQ(state->fieldStatusMessage(), "Saved package: crews.vorrafield");

    const OrraFieldWorkspace package = VorraFieldArchive::readPackage(root / "crews.vorrafield");
    EXPECT_EQ(package.cases[2].ratings.at("I1").value, "4"); // as it stood at the click
    EXPECT_EQ(package.cases[0].consent.signedAt, "2026-03-04T05:06:07Z");
    ASSERT_TRUE(package.cases[1].fieldNoteID);
    const OrraFieldWorkspace& held = state->fieldWorkspaceStorage();
    EXPECT_EQ(held.cases[2].ratings.at("I1").value, "5");
    EXPECT_EQ(held.activeCaseIndex, 2);
    EXPECT_EQ(held.cases[0].consent.signedAt, "2026-03-04T05:06:07Z");
    EXPECT_EQ(held.cases[1].fieldNoteID, package.cases[1].fieldNoteID);
    // The edit is work no package holds: opening the package asks first.
    alerts->choiceAnswers = {ChoiceAnswer::cancel};
    dialogs->openAnswers = {root / "crews.vorrafield"};
    state->openFieldPackage();
    ASSERT_TRUE(waitForImport(*state));
    EXPECT_EQ(alerts->choiceRequests.size(), 1u);
    state->flushAreaWrites();
    EXPECT_EQ(OrraFieldWorkspaceStore::loadDraft(*settings).cases[2].ratings.at("I1").value, "5");
}

// Closing the window while a package is written stops the write: the
// package on disk stays as it was, and nothing of the write is left beside it.
TEST_F(FieldPackageOperationsTest, ClosingDuringASaveLeavesThePackageAsItWas) {
    VorraFieldArchive::writePackage(answeredStudy(), root / "crews.vorrafield");
    const std::string before = vantrel::Files::readAll(root / "crews.vorrafield");
    OrraFieldWorkspace changed = answeredStudy();
    changed.study.title = "Changed";
    auto state = stateWith(changed);
    std::atomic<bool> writing = false;
    const std::thread::id window = std::this_thread::get_id();
    const WorkProbe probe([&](std::string_view work) {
        if (work != "write") return;
        writing = true;
        if (std::this_thread::get_id() == window) return;
        while (!vantrel::Cancellation::requested()) std::this_thread::yield(); // until the window closes
    });
    dialogs->saveAnswers = {root / "crews.vorrafield"};
    state->saveFieldPackage();
    ASSERT_TRUE(orra::testing::waitUntil([&] { return writing.load(); }));
    state.reset();
    EXPECT_TRUE(vantrel::Files::readAll(root / "crews.vorrafield") == before) << "the package changed";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root), std::filesystem::directory_iterator()), 1);
}

// A quit while Save package writes the package (held at one stop check, so
// it would never end by itself), at every stop check of that write, to a new
// name and over an older package: the quit asks. "Finish Saving" waits for
// it: the package is whole, the status line says so, and the next start has
// the consent time the package recorded; "Quit Without It" stops it: the
// older package as it was or nothing at the name, no "Saved package", and
// nothing left beside it; "Cancel" keeps the window and the save ends as any.
TEST_F(FieldPackageOperationsTest, AQuitWhileAPackageIsSavedFinishesItOrLeavesTheFileAsItWas) {
    OrraFieldWorkspace study = answeredStudy();
    study.study.title = "Saved at the quit";
    study.cases[0].consent.participate = true; // its time is the save's
    for (char c = 'a'; c < 'e'; ++c) study.mediaFiles.push_back({std::string(1, c) + ".m4a", std::string(4096, c)});
    int checks = 0;
    {
        HeldStoppableWork counting(std::numeric_limits<int>::max());
        const std::stop_source stoppable;
        const vantrel::Cancellation::Scope scope(stoppable.get_token());
        VorraFieldArchive::writePackage(study, root / "counted.vorrafield");
        checks = counting.checks();
    }
    ASSERT_GT(checks, 1) << "the package's write has no stop checks to quit at";
    const std::string older = vantrel::Files::readAll(root / "counted.vorrafield");
    // The study as a save that ends writes it, read back.
    VorraFieldArchive::writePackage(VorraFieldArchive::stampedForExport(study, "2026-03-04T05:06:07Z"),
                                    root / "whole.vorrafield");
    const OrraFieldWorkspace whole = VorraFieldArchive::readPackage(root / "whole.vorrafield");
    int run = 0;
    for (int stop = 0; stop < checks; ++stop)
        for (const ChoiceAnswer answer : {ChoiceAnswer::first, ChoiceAnswer::second, ChoiceAnswer::cancel})
            for (const bool replacing : {false, true}) {
                const std::filesystem::path location = root / ("quit-" + std::to_string(run++) + ".vorrafield");
                SCOPED_TRACE(location.filename().string() + ": quit at check " + std::to_string(stop) +
                             (replacing ? " over an older package" : "") + ", answered " +
                             std::to_string(static_cast<int>(answer)));
                if (replacing) vantrel::Files::writeAtomically(location, older);
                settings = std::make_shared<InMemorySettingsStore>();
                auto asking = std::make_shared<AlertsThatAct>();
                alerts = asking;
                auto state = stateWith(study);
                state->flushAreaWrites();
                dialogs->saveAnswers = {location};
                {
                    HeldStoppableWork held(stop);
                    state->saveFieldPackage();
                    ASSERT_TRUE(waitUntil([&] { return held.entered(); }));
                    asking->choiceAnswers = {answer};
                    if (answer == ChoiceAnswer::first) asking->whenAsked = [&] { held.release(); };
                    EXPECT_EQ(state->confirmQuitting(), answer != ChoiceAnswer::cancel);
                    ASSERT_EQ(asking->choiceRequests.size(), 1u) << "the quit asked nothing";
                    EXPECT_EQ(asking->choiceRequests[0].message,
                              "The field study package is still being saved as " + location.filename().string() + ".");
                    EXPECT_EQ(asking->choiceRequests[0].detail,
                              std::string(replacing ? "Quitting now stops it, and the file at that name stays as it was."
                                                    : "Quitting now stops it, and nothing is left at its name.") +
                                  " Finish saving first, or quit without it.");
                }
                if (answer == ChoiceAnswer::cancel) ASSERT_TRUE(waitForImport(*state)); // the save goes on
                const bool saved = answer != ChoiceAnswer::second;
                EXPECT_EQ(state->fieldStatusMessage() == "Saved package: " + location.filename().string(), saved)
                    << state->fieldStatusMessage().value_or("");
                state.reset();
                for (const auto& entry : std::filesystem::directory_iterator(root))
                    EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << "left behind: " << entry.path();
                if (!saved) {
                    EXPECT_EQ(std::filesystem::exists(location), replacing);
                    if (replacing) EXPECT_TRUE(vantrel::Files::readAll(location) == older) << "the older package changed";
                    continue;
                }
                const OrraFieldWorkspace package = VorraFieldArchive::readPackage(location);
                EXPECT_TRUE(VorraFieldArchive::samePackageContent(package, whole))
                    << "the package is not the whole study";
                EXPECT_EQ(package.cases[0].consent.signedAt, "2026-03-04T05:06:07Z");
                // The next start's study records the time the package did, so its next save writes the same.
                EXPECT_EQ(makeState()->fieldWorkspaceStorage().cases[0].consent.signedAt, "2026-03-04T05:06:07Z");
            }
}

// A save killed midway leaves a hidden temporary with part of the study
// beside the package; the next save of that package removes it.
TEST_F(FieldPackageOperationsTest, TheNextSaveRemovesWhatAKilledSaveLeft) {
    auto state = stateWith(answeredStudy());
    const auto leftOver = root / ".crews.vorrafield.tmp-k3v9q0zz";
    vantrel::Files::writeAtomically(leftOver, std::string(4096, 'p'));
    dialogs->saveAnswers = {root / "crews.vorrafield"};
    state->saveFieldPackage();
    EXPECT_TRUE(waitForImport(*state));
    EXPECT_EQ(state->fieldStatusMessage(), "Saved package: crews.vorrafield");
    EXPECT_FALSE(std::filesystem::exists(leftOver));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root), std::filesystem::directory_iterator()), 1);
}

// Opening the package removes what a killed save of it left, at once: never
// a temporary a live writer still holds, nor another file's.
TEST_F(FieldPackageOperationsTest, OpeningAPackageRemovesWhatAKilledSaveOfItLeft) {
    VorraFieldArchive::writePackage(answeredStudy(), root / "crews.vorrafield");
    const auto dead = root / ".crews.vorrafield.tmp-k3v9q0zz";
    const auto live = root / ".crews.vorrafield.tmp-w0rk1ng0";
    const auto another = root / ".other.vorrafield.tmp-k3v9q0zz";
    for (const auto& file : {dead, live, another}) vantrel::Files::writeAtomically(file, std::string(4096, 'p'));
    // A writer holds a lock on its temporary until its rename.
    const int writer = ::open(live.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(writer, F_OFD_SETLK, &lock), 0);

    auto state = makeState();
    dialogs->openAnswers = {root / "crews.vorrafield"};
    state->openFieldPackage();
    ASSERT_TRUE(waitForImport(*state));
    EXPECT_EQ(state->fieldStatusMessage(), "Opened package: crews.vorrafield");
    EXPECT_FALSE(std::filesystem::exists(dead));
    EXPECT_TRUE(std::filesystem::exists(live));
    EXPECT_TRUE(std::filesystem::exists(another));
    ::close(writer);
}

// The package is read on a worker; a package that cannot be read, or that is
// damaged, leaves the study and its draft as they were.
TEST_F(FieldPackageOperationsTest, OpenReadsOnAWorkerAndKeepsTheStudyWhenTheReadFails) {
    const OrraFieldWorkspace saved = answeredStudy();
    VorraFieldArchive::writePackage(saved, root / "crews.vorrafield");
    vantrel::Files::writeAtomically(root / "plain.vorrafield", "not a package");
    const auto damaged = modelTestData() / "field" / "packages" / "python-damaged-media.vorrafield";

    auto state = makeState();
    state->setFieldScreen(OrraFieldScreen::collect);
    const OrraFieldWorkspace before = state->fieldWorkspaceStorage();
    dialogs->openAnswers = {root / "plain.vorrafield", damaged, root / "crews.vorrafield"};
    const std::vector<std::string> refusals = {
        "This file is not a field package: it is not a ZIP archive.",
        "This field package could not be read. The archive is damaged. Checksum mismatch for artifacts/P001.png."};
    for (const std::string& refusal : refusals) {
        state->openFieldPackage();
        EXPECT_TRUE(state->isImporting());
        ASSERT_TRUE(waitForImport(*state));
        EXPECT_EQ(state->fieldStatusMessage(), refusal);
        EXPECT_EQ(state->fieldWorkspaceStorage(), before);
        EXPECT_FALSE(state->isFieldStudioActive());
        state->flushAreaWrites();
        EXPECT_FALSE(settings->readData(OrraFieldWorkspaceStore::draftKey)) << "no draft is saved from it";
    }
    EXPECT_EQ(dialogs->openRequests.at(0).title, "Open Field Study Package");
    EXPECT_TRUE(alerts->choiceRequests.empty());

    state->openFieldPackage(); // a new study, untouched: replaced without a question
    ASSERT_TRUE(waitForImport(*state));
    EXPECT_TRUE(alerts->choiceRequests.empty());
    EXPECT_EQ(state->fieldStatusMessage(), "Opened package: crews.vorrafield");
    EXPECT_EQ(state->fieldWorkspaceStorage().study.title, "Harbour Crews");
    EXPECT_EQ(state->fieldWorkspaceStorage().cases.size(), 3u);
    EXPECT_EQ(state->fieldWorkspaceStorage().activeCaseIndex, -1);
    EXPECT_EQ(state->fieldScreen(), OrraFieldScreen::instrument);
    EXPECT_TRUE(state->isFieldStudioActive());
    state->flushAreaWrites();
    EXPECT_EQ(OrraFieldWorkspaceStore::loadDraft(*settings).study.title, "Harbour Crews");
}

// A quit while a package of many media is read, or compared with a study no
// package holds, ends at the reading's next member, record or medium: held
// at any of its stop checks (the first, one midway, the last), the state goes
// and the reading passes no check after.
TEST_F(FieldPackageOperationsTest, AQuitWhileAPackageOfManyMediaIsReadEndsAtItsNextMedium) {
    constexpr int kMedia = 600;
    const std::filesystem::path path = root / "photos.vorrafield";
    VorraFieldArchive::writePackage(manyMediaFieldStudy(kMedia, 64), path);
    const std::string_view stage = vantrel::VorraFieldReader::kReadingStage;
    for (const bool compared : {false, true}) {
        SCOPED_TRACE(compared ? "compared with the study held" : "read");
        const auto start = [&] {
            settings = std::make_shared<InMemorySettingsStore>();
            // The study the package holds, kept by no package here (a draft after a restart).
            return compared ? stateWith(VorraFieldArchive::readPackage(path)) : makeState();
        };
        int checks = 0;
        {
            HeldStoppableWork counting(std::numeric_limits<int>::max(), stage);
            auto state = start();
            state->openFieldPackage(path);
            ASSERT_TRUE(waitForImport(*state));
            ASSERT_EQ(state->fieldWorkspaceStorage().mediaFiles.size(), std::size_t{kMedia});
            checks = counting.checks();
            state->flushAreaWrites();
        }
        // A check at every member and medium, and at every case and record of the manifest.
        ASSERT_GE(checks, (compared ? 3 : 2) * kMedia);
        for (const int at : {0, checks / 2, checks - 1}) {
            SCOPED_TRACE(at);
            HeldStoppableWork held(at, stage);
            auto state = start();
            state->openFieldPackage(path);
            ASSERT_TRUE(waitUntil([&] { return held.entered(); }));
            state.reset(); // the quit: the reading is asked to stop, and joined
            EXPECT_EQ(held.checks(), at + 1) << "the reading went on after the stop";
        }
    }
}

// Work that no package holds is replaced only when the user starts anew;
// the study as last saved or opened is replaced without a question.
TEST_F(FieldPackageOperationsTest, OpenAsksBeforeReplacingWorkNoPackageHolds) {
    VorraFieldArchive::writePackage(answeredStudy(), root / "crews.vorrafield");
    OrraFieldWorkspace current = OrraFieldWorkspace::makeDefault(fixedNow());
    current.study.title = "Current";
    auto state = stateWith(current);
    const auto open = [&](std::optional<ChoiceAnswer> answer) {
        if (answer) alerts->choiceAnswers.push_back(*answer);
        const std::size_t asked = alerts->choiceRequests.size();
        dialogs->openAnswers.push_back(root / "crews.vorrafield");
        state->openFieldPackage();
        EXPECT_TRUE(waitForImport(*state));
        return alerts->choiceRequests.size() > asked;
    };

    EXPECT_TRUE(open(ChoiceAnswer::first)); // Continue
    EXPECT_EQ(state->fieldWorkspaceStorage().study.title, "Current");
    const ChoiceRequest& question = alerts->choiceRequests.at(0);
    // The button that replaces the study names the package it opens.
    EXPECT_EQ(question.message, "Continue the field study in progress or open crews.vorrafield?");
    EXPECT_EQ(question.firstTitle, "Continue");
    EXPECT_EQ(question.secondTitle, "Open crews.vorrafield");
    EXPECT_EQ(question.cancelTitle, "Cancel");
    EXPECT_TRUE(open(ChoiceAnswer::cancel));
    EXPECT_EQ(state->fieldWorkspaceStorage().study.title, "Current");
    state->flushAreaWrites();
    EXPECT_FALSE(settings->readData(OrraFieldWorkspaceStore::draftKey)) << "the draft is left as it was";

    EXPECT_TRUE(open(ChoiceAnswer::second)); // Open crews.vorrafield
    EXPECT_EQ(state->fieldWorkspaceStorage().study.title, "Harbour Crews");
    state->selectFieldCase(1); // choosing a case changes no work
    EXPECT_FALSE(open(std::nullopt));
    EXPECT_EQ(state->fieldStatusMessage(), "Opened package: crews.vorrafield");

    state->selectFieldCase(0);
    state->updateFieldRating("I1", [](OrraFieldRating& rating) { rating.value = "5"; });
    EXPECT_TRUE(open(ChoiceAnswer::cancel));
    EXPECT_EQ(state->fieldWorkspaceStorage().cases[0].ratings.at("I1").value, "5");

    dialogs->saveAnswers = {root / "mine.vorrafield"};
    state->saveFieldPackage(); // saved: nothing unsaved remains
    EXPECT_TRUE(waitForImport(*state));
    EXPECT_FALSE(open(std::nullopt));
    EXPECT_EQ(state->fieldWorkspaceStorage().cases[0].ratings.at("I1").value, "2");
}

// python-numbers.vorrafield (make-study-packages.py, Python's json): the
// participant IDs 1001 and 1002 and the answers 9007199254740993 and
// 123456789012345678901 written as JSON numbers.
TEST_F(FieldPackageOperationsTest, NumbersAndParticipantIDsKeepTheirDigitsThroughOpenSaveAndAnalysis) {
    auto state = makeState();
    const auto openPackage = [&](const std::filesystem::path& package) {
        dialogs->openAnswers.push_back(package);
        state->openFieldPackage();
        return waitForImport(*state);
    };
    const auto numericAnswers = [&] {
        std::vector<std::pair<std::string, std::string>> answers;
        for (const OrraFieldCase& fieldCase : state->fieldWorkspaceStorage().cases)
            answers.emplace_back(fieldCase.id, fieldCase.ratings.at("N1").value);
        return answers;
    };
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"1001", "9007199254740993"}, {"1002", "123456789012345678901"}, {"P003", "3.5"}};

    ASSERT_TRUE(openPackage(modelTestData() / "field" / "packages" / "python-numbers.vorrafield"));
    EXPECT_EQ(numericAnswers(), expected);

    dialogs->saveAnswers = {root / "numbers.vorrafield"};
    state->saveFieldPackage();
    EXPECT_TRUE(waitForImport(*state));
    const std::optional<std::string> manifestText =
        fieldtest::entryOf(vantrel::Files::readAll(root / "numbers.vorrafield"), "manifest.json");
    ASSERT_TRUE(manifestText);
    const nlohmann::json manifest = vantrel::json::parseKeepingNumberDigits(*manifestText, "manifest");
    EXPECT_EQ(manifest["cases"][0]["metadata"]["participantID"], 1001); // written back as the package held it
    EXPECT_EQ(manifest["cases"][0]["quantResponses"][1]["numericValue"], 9007199254740993);
    EXPECT_EQ(manifest["cases"][1]["quantResponses"][1]["numericValue"], "123456789012345678901");
    ASSERT_TRUE(openPackage(root / "numbers.vorrafield"));
    EXPECT_EQ(numericAnswers(), expected);

    // Typed into the numeric item, the number is saved as typed.
    state->selectFieldCase(2);
    state->updateFieldRating("N1", [](OrraFieldRating& rating) { rating.value = "9007199254740993"; });
    state->saveFieldPackage();
    EXPECT_TRUE(waitForImport(*state));
    EXPECT_NE(fieldtest::entryOf(vantrel::Files::readAll(root / "numbers.vorrafield"), "manifest.json")
                  ->find("\"numericValue\": 9007199254740993"),
              std::string::npos);

    dialogs->saveAnswers = {root / "numbers"};
    handOff(*state);
    const vantrel::ImportedDataset& dataset = state->dataset();
    ASSERT_EQ(dataset.rowCount(), 3u);
    const auto column = [&](const std::string& name) { return dataset.values(name); };
    EXPECT_EQ(column("participantID"), (std::vector<std::string>{"1001", "1002", "P003"}));
    EXPECT_EQ(column("Years at sea"),
              (std::vector<std::string>{"9007199254740993", "123456789012345678901", "9007199254740993"}));
}

// Each artifact's file as the study holds it, by the artifact's file name.
std::vector<std::string> artifactFiles(const OrraFieldWorkspace& workspace, std::size_t caseIndex) {
    std::vector<std::string> files;
    for (const OrraFieldArtifact& artifact : workspace.cases.at(caseIndex).artifacts) {
        const auto file = std::find_if(workspace.mediaFiles.begin(), workspace.mediaFiles.end(),
                                       [&](const OrraFieldMediaFile& media) { return media.fileName == artifact.fileName; });
        files.push_back(file == workspace.mediaFiles.end() ? "<none>" : OrraMediaReader().readAll(file->data));
    }
    return files;
}

// Three files of one bare name are three members, and each artifact names its own.
TEST_F(FieldPackageOperationsTest, EveryMediaFileIsSavedUnderANameOfItsOwn) {
    OrraFieldWorkspace study = answeredStudy();
    study.cases[0].artifacts = {{"A1", "Plan", "Document", "", "a/plan.pdf"},
                                {"A2", "Plan", "Document", "", "b/plan.pdf"},
                                {"A3", "Plan", "Document", "", "plan.pdf"}};
    study.mediaFiles = {{"a/plan.pdf", "first plan"}, {"b/plan.pdf", "second plan"}, {"plan.pdf", "third plan"}};
    auto state = stateWith(study);
    dialogs->saveAnswers = {root / "plans.vorrafield"};
    state->saveFieldPackage();
    EXPECT_TRUE(waitForImport(*state));
    EXPECT_EQ(state->fieldStatusMessage(), "Saved package: plans.vorrafield");

    const std::string package = vantrel::Files::readAll(root / "plans.vorrafield");
    EXPECT_EQ(fieldtest::entryOf(package, "artifacts/plan.pdf"), "first plan");
    EXPECT_EQ(fieldtest::entryOf(package, "artifacts/plan-2.pdf"), "second plan");
    EXPECT_EQ(fieldtest::entryOf(package, "artifacts/plan-3.pdf"), "third plan");
    const nlohmann::json artifacts = fieldtest::manifestOf(package)["cases"][0]["artifacts"];
    EXPECT_EQ(artifacts[0]["fileName"], "plan.pdf");
    EXPECT_EQ(artifacts[1]["fileName"], "plan-2.pdf");
    EXPECT_EQ(artifacts[2]["fileName"], "plan-3.pdf");

    dialogs->openAnswers = {root / "plans.vorrafield"};
    state->openFieldPackage();
    ASSERT_TRUE(waitForImport(*state));
    EXPECT_EQ(artifactFiles(state->fieldWorkspaceStorage(), 0),
              (std::vector<std::string>{"first plan", "second plan", "third plan"}));
}

// python-duplicate-members.vorrafield (make-study-packages.py, Python's
// zipfile): two members both named artifacts/plan.pdf, one for each of two
// artifacts naming "plan.pdf"; both are kept, and both are saved again.
TEST_F(FieldPackageOperationsTest, MembersOfOneNameInAPackageAreKeptApart) {
    auto state = makeState();
    dialogs->openAnswers = {modelTestData() / "field" / "packages" / "python-duplicate-members.vorrafield"};
    state->openFieldPackage();
    ASSERT_TRUE(waitForImport(*state));
    const std::vector<std::string> plans = {"%PDF-1.4 first plan", "%PDF-1.4 revised plan, longer"};
    EXPECT_EQ(artifactFiles(state->fieldWorkspaceStorage(), 0), plans);

    dialogs->saveAnswers = {root / "again.vorrafield"};
    state->saveFieldPackage();
    EXPECT_TRUE(waitForImport(*state));
    const std::string package = vantrel::Files::readAll(root / "again.vorrafield");
    EXPECT_EQ(fieldtest::entryOf(package, "artifacts/plan.pdf"), plans[0]);
    EXPECT_EQ(fieldtest::entryOf(package, "artifacts/plan-2.pdf"), plans[1]);
    dialogs->openAnswers = {root / "again.vorrafield"};
    state->openFieldPackage();
    ASSERT_TRUE(waitForImport(*state));
    EXPECT_EQ(artifactFiles(state->fieldWorkspaceStorage(), 0), plans);
}

// python-study.vorrafield (make-study-packages.py, Python's json and
// zipfile): answers, follow-ups and case details of several paragraphs with
// tabs, two notes per case with their titles, times, a drawing and a
// recording, consents signed at recorded times, and an artifact whose file
// the archive lacks. Open and Save keep all of it as recorded.
TEST_F(FieldPackageOperationsTest, OpenAndSaveKeepWhatTheResearcherRecorded) {
    const auto study = modelTestData() / "field" / "packages" / "python-study.vorrafield";
    const nlohmann::json recorded = fieldtest::manifestOf(vantrel::Files::readAll(study));
    auto state = makeState();
    dialogs->openAnswers = {study};
    state->openFieldPackage();
    ASSERT_TRUE(waitForImport(*state));
    const std::string missing = "1 media file the study names is missing: site-plan.pdf.";
    EXPECT_EQ(state->fieldStatusMessage(), "Opened package: python-study.vorrafield. " + missing);
    EXPECT_TRUE(state->fieldStatusIsFailure());

    const OrraFieldCase& first = state->fieldWorkspaceStorage().cases.at(0);
    EXPECT_EQ(first.openResponses.at("Q1"), "The crew.\n\nMy father fished here\tbefore me.");
    EXPECT_EQ(first.consent.signedAt, "2026-02-01T08:11:00Z");
    EXPECT_EQ(first.fieldNoteTitle, "Arrival");
    ASSERT_TRUE(first.laterFieldNotes && first.laterFieldNotes->size() == 1u);
    EXPECT_EQ(first.laterFieldNotes->at(0).body, "Left at dusk.\n\n\tNets still out.");

    dialogs->saveAnswers = {root / "again.vorrafield"};
    state->saveFieldPackage();
    EXPECT_TRUE(waitForImport(*state));
    EXPECT_EQ(state->fieldStatusMessage(), "Saved package: again.vorrafield. " + missing);
    EXPECT_TRUE(state->fieldStatusIsFailure());
    const std::string saved = vantrel::Files::readAll(root / "again.vorrafield");
    const nlohmann::json manifest = fieldtest::manifestOf(saved);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const nlohmann::json& before = recorded["cases"][i];
        const nlohmann::json& after = manifest["cases"][i];
        EXPECT_EQ(after["fieldNotes"], before["fieldNotes"]); // both notes: text, title, time, drawing, recording
        EXPECT_EQ(after["consent"], before["consent"]);       // signed when it was, not when saved
        EXPECT_EQ(after["standaloneQual"], before["standaloneQual"]);
        EXPECT_EQ(after["quantResponses"][0]["linkedResponse"], before["quantResponses"][0]["linkedResponse"]);
        EXPECT_EQ(after["integrationSummary"], before["integrationSummary"]);
        EXPECT_EQ(after["artifacts"], before["artifacts"]);
    }
    for (const char* media : {"pencil-notes/P002-quay.png", "audio/P002-memo.m4a"})
        EXPECT_EQ(fieldtest::entryOf(saved, media), fieldtest::entryOf(vantrel::Files::readAll(study), media)) << media;
}

// Every package reaches analysis with the same rows on every road: the
// tablet import of the package, Continue to analysis once it is opened, and
// the tablet import of what Save package writes of it. The packages of
// make-study-packages.py and make-tool-packages.py (Python's json and
// zipfile, Info-ZIP's zip), python-kept with what a tablet writes beyond
// the studio's records (an answer under another type's key, a case detail of
// its own, open answers of three spaces).
TEST_F(FieldPackageOperationsTest, EveryRoadToAnalysisGivesTheSameRows) {
    for (const std::string name : {"python-study", "python-numbers", "python-long-decimals", "python-phantom", "python-kept",
                                   "python-streamed", "zip-fd", "python-duplicate-members", "python-dot-member"}) {
        SCOPED_TRACE(name);
        const auto package = modelTestData() / "field" / "packages" / (name + ".vorrafield");
        const auto tabletImport = [&](const std::filesystem::path& file) {
            auto tablet = makeState();
            tablet->importData(file);
            EXPECT_EQ(tablet->importError(), std::nullopt);
            return std::pair{tablet->dataset().headers, tablet->dataset().rows};
        };
        const auto imported = tabletImport(package);
        ASSERT_FALSE(imported.second.empty());

        settings = std::make_shared<InMemorySettingsStore>(); // no draft of the package before
        auto studio = makeState();
        dialogs->openAnswers = {package};
        studio->openFieldPackage();
        ASSERT_TRUE(waitForImport(*studio));
        dialogs->saveAnswers = {root / (name + "-saved.vorrafield")};
        studio->saveFieldPackage();
        ASSERT_TRUE(waitForImport(*studio));
        EXPECT_EQ(tabletImport(root / (name + "-saved.vorrafield")), imported) << "the package saved again";
        dialogs->saveAnswers = {root / name};
        handOff(*studio);
        ASSERT_TRUE(studio->hasOpenProject()) << *studio->fieldStatusMessage();
        EXPECT_EQ(studio->dataset().headers, imported.first) << "Continue to analysis";
        EXPECT_EQ(studio->dataset().rows, imported.second) << "Continue to analysis";
    }
}

// The shapes a tablet, a script or a hand edit can give a manifest
// (data/field/shapes, make-shape-packages.py: Python's json and zipfile, with
// Python's reading of each). Every road to analysis gives Python's table:
// the tablet import; Open, then Continue to analysis; Open, Save package,
// then the tablet import; and Open again the package saved, then Continue.
// Save package writes the manifest read ("exportedAt" apart; the writer's
// "format" and "version"), adding and dropping nothing, and every other
// member of the package as it was, in its order; saving the saved package
// again writes it again as it is. A package no road can read is refused on
// every road with one sentence.
TEST_F(FieldPackageOperationsTest, EveryPackageShapeReadsAsPythonReadsItOnEveryRoad) {
    const auto folder = modelTestData() / "field" / "shapes";
    const nlohmann::json readings = nlohmann::json::parse(vantrel::Files::readAll(folder / "shape-readings.json"));
    using Texts = std::vector<std::vector<std::string>>;
    const auto texts = [](const vantrel::Table& table) {
        Texts rows;
        for (std::size_t r = 0; r < table.size(); ++r) rows.emplace_back(table[r].begin(), table[r].end());
        return rows;
    };
    std::vector<std::string> tabletNotes;
    const auto tabletImport = [&](const std::filesystem::path& file) {
        auto tablet = makeState();
        tablet->importData(file);
        tabletNotes = tablet->dataset().importMetadata.notes;
        return std::tuple{tablet->importError(), tablet->dataset().headers, texts(tablet->dataset().rows)};
    };
    // The members after the manifest, each with its bytes, in order.
    const auto otherMembers = [](const std::filesystem::path& file) {
        const std::string bytes = vantrel::Files::readAll(file);
        vantrel::ZipArchiveReader::Directory directory(bytes);
        std::vector<std::pair<std::string, std::string>> members;
        for (const vantrel::ZipArchiveReader::Entry& entry : directory.entries())
            if (entry.name != "manifest.json") members.emplace_back(entry.name, directory.data(entry));
        return members;
    };
    const auto manifestText = [](const std::filesystem::path& file) {
        std::string text = fieldtest::entryOf(vantrel::Files::readAll(file), "manifest.json").value_or("");
        // The time of export is the save's own.
        const std::size_t at = text.find("\"exportedAt\": \"");
        if (at != std::string::npos) text.replace(at, text.find('"', at + 15) - at, "\"exportedAt\": <time>");
        return text;
    };
    for (const auto& [name, python] : readings.items()) {
        SCOPED_TRACE(name);
        const auto package = folder / (name + ".vorrafield");
        const auto [error, headers, rows] = tabletImport(package);
        settings = std::make_shared<InMemorySettingsStore>(); // no draft of another package
        auto studio = makeState();
        dialogs->openAnswers = {package};
        studio->openFieldPackage();
        ASSERT_TRUE(waitForImport(*studio));
        if (python.contains("refused")) {
            ASSERT_TRUE(error.has_value()) << "the tablet import";
            EXPECT_TRUE(studio->fieldStatusIsFailure()) << "Open package";
            EXPECT_EQ(studio->fieldStatusMessage(), *error) << "one sentence on every road";
            if (python.contains("sentence")) {
                EXPECT_EQ(*error, python["sentence"].get<std::string>());
            }
            EXPECT_TRUE(studio->fieldWorkspaceStorage().cases.empty() ||
                        studio->fieldStatusMessage()->find(name) == std::string::npos);
            continue;
        }
        ASSERT_EQ(error, std::nullopt) << *error;
        const auto pythonHeaders = python["headers"].get<std::vector<std::string>>();
        const auto pythonRows = python["rows"].get<Texts>();
        EXPECT_EQ(headers, pythonHeaders) << "the tablet import";
        EXPECT_EQ(rows, pythonRows) << "the tablet import";
        for (const auto& note : python.value("notes", nlohmann::json::array()))
            EXPECT_NE(std::ranges::find(tabletNotes, note.get<std::string>()), tabletNotes.end()) << note;

        const auto saved = root / (name + "-saved.vorrafield");
        dialogs->saveAnswers = {saved};
        studio->saveFieldPackage();
        ASSERT_TRUE(waitForImport(*studio));
        std::string expected = python["saved"].get<std::string>();
        const std::size_t at = expected.find("\"exportedAt\": \"");
        expected.replace(at, expected.find('"', at + 15) - at, "\"exportedAt\": <time>");
        EXPECT_EQ(manifestText(saved), expected) << "Save package";
        EXPECT_EQ(otherMembers(saved), otherMembers(package)) << "the other members of the package";
        std::vector<std::string> memberNames;
        for (const auto& [member, bytes] : otherMembers(package)) memberNames.push_back(member);
        std::vector<std::string> pythonMembers;
        for (const auto& member : python.value("members", nlohmann::json::array())) pythonMembers.push_back(member[0]);
        EXPECT_EQ(memberNames, pythonMembers);
        const auto [savedError, savedHeaders, savedRows] = tabletImport(saved);
        EXPECT_EQ(savedHeaders, pythonHeaders) << "Save package, then the tablet import";
        EXPECT_EQ(savedRows, pythonRows) << "Save package, then the tablet import";

        dialogs->saveAnswers = {root / name};
        handOff(*studio);
        ASSERT_TRUE(studio->hasOpenProject()) << *studio->fieldStatusMessage();
        EXPECT_EQ(studio->dataset().headers, pythonHeaders) << "Continue to analysis";
        EXPECT_EQ(texts(studio->dataset().rows), pythonRows) << "Continue to analysis";

        settings = std::make_shared<InMemorySettingsStore>();
        auto again = makeState();
        dialogs->openAnswers = {saved};
        again->openFieldPackage();
        ASSERT_TRUE(waitForImport(*again));
        // Saved again as it was: no save adds or drops anything.
        const auto savedAgain = root / (name + "-saved-again.vorrafield");
        dialogs->saveAnswers = {savedAgain};
        again->saveFieldPackage();
        ASSERT_TRUE(waitForImport(*again));
        EXPECT_EQ(manifestText(savedAgain), manifestText(saved)) << "Save package of the package saved";
        EXPECT_EQ(otherMembers(savedAgain), otherMembers(saved)) << "Save package of the package saved";
        dialogs->saveAnswers = {root / (name + "-again")};
        handOff(*again);
        ASSERT_TRUE(again->hasOpenProject()) << *again->fieldStatusMessage();
        EXPECT_EQ(again->dataset().headers, pythonHeaders) << "the package saved, opened again";
        EXPECT_EQ(texts(again->dataset().rows), pythonRows) << "the package saved, opened again";
        for (const auto& note : python.value("notes", nlohmann::json::array()))
            EXPECT_NE(std::ranges::find(again->dataset().importMetadata.notes, note.get<std::string>()),
                      again->dataset().importMetadata.notes.end())
                << "Continue to analysis: " << note;
    }
}

// What a package holds beyond the studio's records is written back as it was
// read, also after a restart between the open and the save (the draft keeps
// it): the saved manifest is the one read but for the time of export. What
// the researcher changes is written as the studio writes it.
TEST_F(FieldPackageOperationsTest, SavePackageWritesBackWhatThePackageHeld) {
    const auto package = modelTestData() / "field" / "packages" / "python-kept.vorrafield";
    nlohmann::json held = fieldtest::manifestOf(vantrel::Files::readAll(package));
    held.erase("exportedAt");
    const auto savedManifest = [&](const std::filesystem::path& file) {
        nlohmann::json manifest = fieldtest::manifestOf(vantrel::Files::readAll(file));
        manifest.erase("exportedAt");
        return manifest;
    };
    {
        auto state = makeState();
        dialogs->openAnswers = {package};
        state->openFieldPackage();
        ASSERT_TRUE(waitForImport(*state));
        const OrraFieldCase& first = state->fieldWorkspaceStorage().cases.at(0);
        EXPECT_EQ(first.id, "K001");
        EXPECT_EQ(first.ratings.at("N1").value, "7"); // answered under "likertValue", as every road reads it
        EXPECT_EQ(first.openResponses.at("Q1"), "   ");
        dialogs->saveAnswers = {root / "kept.vorrafield"};
        state->saveFieldPackage();
        ASSERT_TRUE(waitForImport(*state));
        EXPECT_EQ(savedManifest(root / "kept.vorrafield"), held);
        state->flushAreaWrites();
    }

    auto restarted = makeState(); // from the draft
    dialogs->saveAnswers = {root / "after-restart.vorrafield"};
    restarted->saveFieldPackage();
    ASSERT_TRUE(waitForImport(*restarted));
    EXPECT_EQ(savedManifest(root / "after-restart.vorrafield"), held);

    // Changed in the studio: written as the studio writes it; the rest as read.
    restarted->selectFieldCase(0);
    restarted->updateFieldRating("N1", [](OrraFieldRating& rating) { rating.value = "5"; });
    restarted->updateActiveFieldCase([](OrraFieldCase& fieldCase) { fieldCase.group = "Skipper"; });
    restarted->updateFieldOpenResponse("Q1", "  The sea.  ");
    // An edit that only trims a text read with spaces around it lands too.
    restarted->updateFieldRating("L1", [](OrraFieldRating& rating) { rating.follow = "They have my back."; });
    dialogs->saveAnswers = {root / "edited.vorrafield"};
    restarted->saveFieldPackage();
    ASSERT_TRUE(waitForImport(*restarted));
    nlohmann::json edited = held;
    nlohmann::json& first = edited["cases"][0];
    first["quantResponses"][1]["likertValue"] = nullptr;
    first["quantResponses"][1]["numericValue"] = 5;
    first["metadata"]["groupRole"] = "Skipper";
    first["standaloneQual"][0]["response"] = "The sea.";
    first["quantResponses"][0]["linkedResponse"] = "They have my back.";
    EXPECT_EQ(savedManifest(root / "edited.vorrafield"), edited);
}

// Continue to analysis and the tablet import of one package build the same
// dataset: the ratings named by their items, the follow-up and the open
// answers as text columns to code, each column in the same role.
TEST_F(FieldPackageOperationsTest, ContinueToAnalysisAndTheTabletImportGiveTheSameColumnsAndRoles) {
    const auto study = modelTestData() / "field" / "packages" / "python-study.vorrafield";
    auto tablet = makeState();
    tablet->importData(study);
    ASSERT_EQ(tablet->importError(), std::nullopt);

    auto state = makeState();
    dialogs->openAnswers = {study};
    state->openFieldPackage();
    ASSERT_TRUE(waitForImport(*state));
    dialogs->saveAnswers = {root / "crews"};
    handOff(*state);
    ASSERT_TRUE(state->hasOpenProject());

    const auto roles = [](const vantrel::ImportedDataset& dataset) {
        std::vector<std::pair<std::string, vantrel::VariableKind>> kinds;
        for (const vantrel::DataVariable& variable : dataset.variables) kinds.emplace_back(variable.name, variable.assignedType);
        return kinds;
    };
    EXPECT_EQ(roles(state->dataset()), roles(tablet->dataset()));
    EXPECT_EQ(state->dataset().rows, tablet->dataset().rows);
    EXPECT_EQ(state->dataset().headers,
              (std::vector<std::string>{"participantID", "groupRole", "siteLocation", "sessionDate", "Trust in the crew",
                                        "Years at sea", "Why that score?", "What keeps you on the boats?",
                                        "What would make you leave?"}));
    const OrraStudioState::VariableRoleSummary summary = state->variableRoleSummary();
    EXPECT_EQ(summary.text, 3);
    EXPECT_EQ(summary.quant, 2); // the Likert and the numeric item
    EXPECT_EQ(state->dataset().values("What would make you leave?")[1],
              "Another winter like the last.\n\nOr a better job.");
}

// python-long-decimals.vorrafield (make-study-packages.py): numbers that a
// double does not hold, or whose range it cannot reach, keep the digits
// Python's json reads, on both roads; none refuses the package.
TEST_F(FieldPackageOperationsTest, LongDecimalsKeepTheirDigitsOnBothRoadsToAnalysis) {
    const std::vector<std::string> written = {"9007199254740993.0", "123456789012345678901.5", "1e400",
                                              "-1E+400",            "1e-400",                  "0.1"};
    const auto package = modelTestData() / "field" / "packages" / "python-long-decimals.vorrafield";
    auto tablet = makeState();
    tablet->importData(package);
    ASSERT_EQ(tablet->importError(), std::nullopt);
    EXPECT_EQ(tablet->dataset().values("Years at sea"), written);

    auto state = makeState();
    dialogs->openAnswers = {package};
    state->openFieldPackage();
    ASSERT_TRUE(waitForImport(*state));
    EXPECT_FALSE(state->fieldStatusIsFailure()) << *state->fieldStatusMessage();
    std::vector<std::string> answers;
    for (const OrraFieldCase& fieldCase : state->fieldWorkspaceStorage().cases)
        answers.push_back(fieldCase.ratings.count("N1") ? fieldCase.ratings.at("N1").value : "<none>");
    EXPECT_EQ(answers, written);
    dialogs->saveAnswers = {root / "decimals"};
    handOff(*state);
    EXPECT_EQ(state->dataset().values("Years at sea"), written);
}

// A case with nothing answered is no participant: not the new study's blank
// case, nor a blank case or a text among a package's cases, on either road.
TEST_F(FieldPackageOperationsTest, NoCaseWithoutAnAnswerReachesAnalysis) {
    auto fresh = makeState();
    fresh->startNewFieldStudy();
    ASSERT_EQ(fresh->fieldWorkspaceStorage().cases.size(), 1u);
    handOff(*fresh);
    EXPECT_EQ(fresh->fieldStatusMessage(), "Add at least one case with data before continuing to analysis.");
    EXPECT_TRUE(dialogs->saveRequests.empty());
    EXPECT_FALSE(fresh->hasOpenProject());
    EXPECT_TRUE(fresh->isFieldStudioActive());

    // python-phantom.vorrafield: a blank P001, a text, P002 answered, P004
    // with only an open answer.
    const auto package = modelTestData() / "field" / "packages" / "python-phantom.vorrafield";
    auto tablet = makeState();
    tablet->importData(package);
    ASSERT_EQ(tablet->importError(), std::nullopt);
    auto state = makeState();
    dialogs->openAnswers = {package};
    state->openFieldPackage();
    ASSERT_TRUE(waitForImport(*state));
    dialogs->saveAnswers = {root / "phantom"};
    handOff(*state);
    ASSERT_TRUE(state->hasOpenProject());
    EXPECT_EQ(state->statusMessage(), "Field study linked — 2 cases ready in the Explanatory pipeline.");
    EXPECT_EQ(tablet->dataset().values("participantID"), (std::vector<std::string>{"P002", "P004"}));
    EXPECT_EQ(state->dataset().headers, tablet->dataset().headers);
    EXPECT_EQ(state->dataset().rows, tablet->dataset().rows);
}

// python-no-cases.vorrafield: "cases": [] opens with no case, and nothing is
// handed to analysis.
TEST_F(FieldPackageOperationsTest, APackageWithoutCasesOpensWithNone) {
    auto state = makeState();
    dialogs->openAnswers = {modelTestData() / "field" / "packages" / "python-no-cases.vorrafield"};
    state->openFieldPackage();
    ASSERT_TRUE(waitForImport(*state));
    EXPECT_EQ(state->fieldStatusMessage(), "Opened package: python-no-cases.vorrafield");
    EXPECT_FALSE(state->fieldStatusIsFailure());
    EXPECT_TRUE(state->fieldWorkspaceStorage().cases.empty());
    EXPECT_EQ(state->fieldWorkspaceStorage().instrument.size(), 2u);

    handOff(*state);
    EXPECT_EQ(state->fieldStatusMessage(), "Add at least one case with data before continuing to analysis.");
    EXPECT_TRUE(state->fieldStatusIsFailure());
    EXPECT_TRUE(dialogs->saveRequests.empty());
    EXPECT_FALSE(state->hasOpenProject());
}

// After a restart the study comes back from its draft; opening the package
// it was saved as asks nothing, since the draft holds what the package holds.
TEST_F(FieldPackageOperationsTest, OpeningThePackageTheDraftHoldsAsksNothing) {
    {
        auto state = makeState();
        dialogs->openAnswers = {modelTestData() / "field" / "packages" / "python-study.vorrafield"};
        state->openFieldPackage();
        ASSERT_TRUE(waitForImport(*state));
        state->selectFieldCase(1);
        state->updateFieldOpenResponse("Q1", "The pay.\n\nAnd the sea.");
        state->updateActiveFieldCase([](OrraFieldCase& fieldCase) { fieldCase.consent.participate = true; });
        dialogs->saveAnswers = {root / "crews.vorrafield"};
        state->saveFieldPackage();
        EXPECT_TRUE(waitForImport(*state));
        state->flushAreaWrites();
    }
    auto restarted = makeState();
    EXPECT_EQ(restarted->fieldWorkspaceStorage().cases.at(1).openResponses.at("Q1"), "The pay.\n\nAnd the sea.");
    // The comparison reads every media file of both: it runs on the worker,
    // never on the window's thread.
    std::mutex probed;
    std::vector<std::thread::id> comparedOn;
    std::optional<WorkProbe> probe;
    probe.emplace([&](std::string_view work) {
        const std::lock_guard lock(probed);
        if (work == "compare") comparedOn.push_back(std::this_thread::get_id());
    });
    dialogs->openAnswers = {root / "crews.vorrafield"};
    restarted->openFieldPackage();
    ASSERT_TRUE(waitForImport(*restarted));
    probe.reset();
    ASSERT_FALSE(comparedOn.empty());
    for (const std::thread::id thread : comparedOn) EXPECT_NE(thread, std::this_thread::get_id());
    EXPECT_TRUE(alerts->choiceRequests.empty());
    EXPECT_EQ(restarted->fieldStatusMessage()->substr(0, 31), "Opened package: crews.vorrafiel");

    // Work beyond the package is still asked about.
    restarted->selectFieldCase(0);
    restarted->updateFieldOpenResponse("Q2", "Changed.");
    alerts->choiceAnswers = {ChoiceAnswer::cancel};
    dialogs->openAnswers = {root / "crews.vorrafield"};
    restarted->openFieldPackage();
    ASSERT_TRUE(waitForImport(*restarted));
    EXPECT_EQ(alerts->choiceRequests.size(), 1u);
}

// An opened package is the study of the next start, every case and media file
// byte for byte, also once the package is gone, and after an edit made then.
// The packages: stored (python-study), streamed (python-streamed) and
// deflated (zip-fd), written by Python's zipfile and Info-ZIP's zip.
TEST_F(FieldPackageOperationsTest, AnOpenedPackageIsTheNextStartsStudyWithEveryMediaFile) {
    for (const char* name : {"python-study.vorrafield", "python-streamed.vorrafield", "zip-fd.vorrafield"}) {
        SCOPED_TRACE(name);
        const std::filesystem::path fixture = modelTestData() / "field" / "packages" / name;
        const OrraFieldWorkspace expected = VorraFieldArchive::readPackage(fixture);
        ASSERT_FALSE(expected.mediaFiles.empty());
        const std::filesystem::path package = root / "carried.vorrafield";
        std::filesystem::copy_file(fixture, package, std::filesystem::copy_options::overwrite_existing);
        const QString ini = QString::fromStdString((root / (std::string(name) + ".ini")).string());
        const auto start = [&] { return makeStateOn(ini); };

        auto state = start();
        dialogs->openAnswers = {package};
        state->openFieldPackage();
        ASSERT_TRUE(waitForImport(*state));
        EXPECT_EQ(state->fieldWorkspaceStorage().cases, expected.cases);
        EXPECT_EQ(state->fieldWorkspaceStorage().mediaFiles, expected.mediaFiles);
        state->flushAreaWrites(); // a quit before the draft's media are written keeps the draft before them
        state.reset();
        std::filesystem::remove(package);

        state = start();
        EXPECT_EQ(state->fieldWorkspaceStorage().study, expected.study);
        EXPECT_EQ(state->fieldWorkspaceStorage().cases, expected.cases);
        EXPECT_EQ(state->fieldWorkspaceStorage().mediaFiles, expected.mediaFiles);
        state->updateFieldWorkspace([](OrraFieldWorkspace& w) { w.study.title = "Edited after a restart"; });
        state.reset();

        state = start();
        EXPECT_EQ(state->fieldWorkspaceStorage().study.title, "Edited after a restart");
        EXPECT_EQ(state->fieldWorkspaceStorage().cases, expected.cases);
        EXPECT_EQ(state->fieldWorkspaceStorage().mediaFiles, expected.mediaFiles);
    }
}

// The study opened holds where its media lie in the package, not their
// bytes; the draft copies them from there as they are. A package changed in
// place since the open makes Save package say so and write nothing.
TEST_F(FieldPackageOperationsTest, AnOpenedStudyLeavesItsMediaInThePackageAndSaysWhenItChanged) {
    const std::filesystem::path package = root / "carried.vorrafield";
    std::filesystem::copy_file(modelTestData() / "field" / "packages" / "python-study.vorrafield", package);
    const std::string bytes = vantrel::Files::readAll(package);
    auto state = makeState();
    dialogs->openAnswers = {package};
    state->openFieldPackage();
    ASSERT_TRUE(waitForImport(*state));
    state->flushAreaWrites();
    const std::vector<OrraFieldMediaFile>& media = state->fieldWorkspaceStorage().mediaFiles;
    ASSERT_EQ(media.size(), 6u);
    std::size_t held = 0;
    for (const OrraFieldMediaFile& file : media) held += file.data.view().size();
    EXPECT_EQ(held, 0u) << "media bytes held in memory";
    const OrraFieldWorkspace draft = OrraFieldWorkspaceStore::loadDraft(*settings);
    ASSERT_EQ(draft.mediaFiles.size(), media.size());
    for (const OrraFieldMediaFile& file : draft.mediaFiles) {
        const std::size_t at = bytes.find(std::string(file.data.view()));
        EXPECT_NE(at, std::string::npos) << file.fileName << " is not what the package holds";
    }

    // One byte of the last recording changed in place.
    const std::size_t inside = bytes.rfind(std::string(draft.mediaFiles.back().data.view())) + 100;
    const int fd = ::open(package.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const char changed = static_cast<char>(bytes[inside] ^ 0x20);
    ASSERT_EQ(::pwrite(fd, &changed, 1, static_cast<off_t>(inside)), 1);
    ::close(fd);
    dialogs->saveAnswers = {root / "again.vorrafield"};
    state->saveFieldPackage();
    ASSERT_TRUE(waitForImport(*state));
    EXPECT_EQ(state->fieldStatusMessage(),
              "Could not save field package: The field package carried.vorrafield has changed since it was opened, "
              "and its media can no longer be read from it. Open the package again.");
    EXPECT_TRUE(state->fieldStatusIsFailure());
    EXPECT_FALSE(std::filesystem::exists(root / "again.vorrafield"));
}

// Continue to analysis returns at once: the dataset is built on a worker
// from the study's manifest alone, while the window's thread takes its
// events; no media file is written for it, so a study with more media than
// a package can hold still reaches analysis.
TEST_F(FieldPackageOperationsTest, ContinueToAnalysisBuildsTheDatasetFromTheManifestOnAWorker) {
    OrraFieldWorkspace study = answeredStudy();
    const auto recording = std::make_shared<const std::string>("m4a");
    for (std::size_t i = 0; i <= OrraZipArchive::maxEntries; ++i)
        study.mediaFiles.push_back({"memo-" + std::to_string(i) + ".m4a", OrraSharedBytes(recording, *recording)});
    auto state = stateWith(study);
    dialogs->saveAnswers = {root / "crews"};

    state->handoffFieldStudyToAnalysis();
    EXPECT_TRUE(state->isImporting());
    EXPECT_TRUE(dialogs->saveRequests.empty()); // the project panel waits for the dataset
    EXPECT_TRUE(state->isFieldStudioActive());
    state->handoffFieldStudyToAnalysis(); // ignored while it runs
    ASSERT_TRUE(waitForImport(*state));
    EXPECT_EQ(dialogs->saveRequests.size(), 1u);
    EXPECT_EQ(state->statusMessage(), "Field study linked — 3 cases ready in the Explanatory pipeline.");
    EXPECT_FALSE(state->isFieldStudioActive());
    EXPECT_EQ(state->dataset().values("Trust"), (std::vector<std::string>{"2", "3", "4"}));
}

// A quit while Continue to analysis builds the dataset ends at the building's
// next case or record: held at any of its stop checks (the first, one midway,
// the last), the state goes, the building passes no check after, and nothing
// comes back of it (no project panel, no project).
TEST_F(FieldPackageOperationsTest, AQuitWhileAStudyIsHandedOffEndsAtItsNextCase) {
    const OrraFieldWorkspace study = largeFieldStudy(false);
    const std::string_view stage = vantrel::VorraFieldReader::kReadingStage;
    int checks = 0;
    {
        HeldStoppableWork counting(std::numeric_limits<int>::max(), stage);
        auto state = stateWith(study);
        dialogs->saveAnswers = {std::nullopt};
        handOff(*state);
        ASSERT_EQ(dialogs->saveRequests.size(), 1u);
        checks = counting.checks();
    }
    // A check at every case written and read back.
    ASSERT_GE(checks, 2 * static_cast<int>(study.cases.size()));
    for (const int at : {0, checks / 2, checks - 1}) {
        SCOPED_TRACE(at);
        dialogs->saveRequests.clear();
        dialogs->saveAnswers = {root / "crews"};
        HeldStoppableWork held(at, stage);
        auto state = stateWith(study);
        state->handoffFieldStudyToAnalysis();
        ASSERT_TRUE(waitUntil([&] { return held.entered(); }));
        state.reset(); // the quit: the building is asked to stop, and joined
        QCoreApplication::processEvents();
        EXPECT_EQ(held.checks(), at + 1) << "the building went on after the stop";
        EXPECT_TRUE(dialogs->saveRequests.empty());
        EXPECT_FALSE(std::filesystem::exists(root / "crews.vorra"));
    }
}

TEST_F(FieldPackageOperationsTest, HandoffIntoANewProject) {
    auto state = stateWith(answeredStudy());
    dialogs->saveAnswers = {std::nullopt, root / "crews"};
    handOff(*state); // cancelled
    EXPECT_TRUE(state->isFieldStudioActive());
    EXPECT_FALSE(state->hasOpenProject());
    EXPECT_EQ(dialogs->saveRequests.at(0).title, "Create Analysis Project");
    EXPECT_EQ(dialogs->saveRequests.at(0).proposedName, "harbour-crews");

    handOff(*state);
    ASSERT_TRUE(state->hasOpenProject());
    EXPECT_EQ(*state->projectURL(), root / "crews.vorra");
    EXPECT_EQ(state->manifest()->title, "Harbour Crews");
    EXPECT_EQ(state->manifest()->summary, "Why crews stay.");
    EXPECT_EQ(state->manifest()->design, OrraStudyDesign::explanatory);
    EXPECT_EQ(state->activePipelineStepID(), OrraPipelineStepID::overview);
    EXPECT_FALSE(state->isFieldStudioActive());
    EXPECT_TRUE(state->isDirty());
    EXPECT_EQ(state->statusMessage(), "Field study linked — 3 cases ready in the Explanatory pipeline.");
    EXPECT_EQ(state->dataset().rowCount(), 3u);

    // Both files reached the package.
    state->flushAreaWrites();
    EXPECT_EQ(OrraProjectArchive::loadManifest(root / "crews.vorra").summary, "Why crews stay.");
    const auto stored = OrraProjectDatasetStore::load(root / "crews.vorra");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->rowCount(), 3u);

    // The study stays, and a second hand-off into the same package asks no panel.
    handOff(*state);
    EXPECT_EQ(dialogs->saveRequests.size(), 2u);
    EXPECT_EQ(state->fieldWorkspaceStorage().cases.size(), 3u);
}

TEST_F(FieldPackageOperationsTest, HandoffIntoTheOpenProjectAndItsFailures) {
    const auto project = makePackage("Open", "Open Study");
    auto state = stateWith(answeredStudy());
    state->openProject(project);

    // A dataset write that fails keeps the project dirty and says so, as an import's does.
    vantrel::Files::setWriteFailureInjectionForTesting([](std::string_view step) { return step == "rename"; });
    handOff(*state);
    state->flushAreaWrites();
    vantrel::Files::setWriteFailureInjectionForTesting(nullptr);
    EXPECT_TRUE(dialogs->saveRequests.empty());
    EXPECT_TRUE(state->statusMessage()->starts_with("Could not save the dataset: ")) << *state->statusMessage();
    EXPECT_TRUE(state->hasChangesNotOnDisk());
    EXPECT_TRUE(state->isDirty());
    EXPECT_EQ(state->dataset().rowCount(), 3u);

    alerts->answers = {true}; // the project holds the data now: replace it
    handOff(*state);
    EXPECT_EQ(state->statusMessage(), "Field study linked — 3 cases ready in the Explanatory pipeline.");
    state->flushAreaWrites();
    EXPECT_EQ(OrraProjectDatasetStore::load(project)->rowCount(), 3u);

    // A study without cases gives no dataset: nothing else changes.
    OrraFieldWorkspace empty = answeredStudy();
    empty.cases.clear();
    state->setFieldWorkspaceStorage(empty);
    state->setFieldStudioActive(true);
    handOff(*state);
    EXPECT_EQ(state->fieldStatusMessage(), "Add at least one case with data before continuing to analysis.");
    EXPECT_TRUE(state->isFieldStudioActive());
    EXPECT_EQ(state->dataset().rowCount(), 3u);
}

// The open project's own data is replaced only when the user confirms.
TEST_F(FieldPackageOperationsTest, HandoffAsksBeforeReplacingTheOpenProjectsData) {
    const auto project = makePackage("Open", "Open Study");
    OrraProjectDatasetStore::save(makeDataset("wave", {{"score", vantrel::VariableKind::outcome}}, {{"1"}, {"2"}}), project);
    auto state = stateWith(answeredStudy());
    state->openProject(project);
    state->setFieldStudioActive(true);

    handOff(*state); // Cancel
    ASSERT_EQ(alerts->requests.size(), 1u);
    EXPECT_EQ(alerts->requests[0].message, "Replace the data of Open Study?");
    EXPECT_EQ(alerts->requests[0].confirmTitle, "Replace");
    EXPECT_EQ(alerts->requests[0].detail, "");
    EXPECT_TRUE(state->isFieldStudioActive());
    EXPECT_EQ(state->dataset().rowCount(), 2u);
    state->flushAreaWrites();
    EXPECT_EQ(OrraProjectDatasetStore::load(project)->rowCount(), 2u);

    alerts->answers = {true};
    handOff(*state);
    EXPECT_FALSE(state->isFieldStudioActive());
    state->flushAreaWrites();
    EXPECT_EQ(OrraProjectDatasetStore::load(project)->rowCount(), 3u);
}

TEST_F(FieldPackageOperationsTest, HandoffOverAnExistingPathCreatesNothing) {
    auto state = stateWith(answeredStudy());
    write(root / "taken.vorra" / "notes.txt", "someone's notes");
    dialogs->saveAnswers = {root / "taken.vorra"};
    handOff(*state);
    EXPECT_EQ(state->fieldStatusMessage(), "Could not save project: A file already exists at this location.");
    EXPECT_TRUE(state->fieldStatusIsFailure());
    EXPECT_FALSE(state->hasOpenProject());
    EXPECT_TRUE(state->isFieldStudioActive());
}

} // namespace
}  // namespace field_package_operations_tests
