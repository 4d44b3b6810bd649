// Importing a dataset through the workspace state (with and without an open
// project), the role operations, and the quantitative selections that ride
// along: what the state publishes, and what reaches the package on disk.

#include "ReaderGate.hpp"
#include "ScaleReadThreads.hpp"
#include "StateTestSupport.hpp"
#include "OrraStudio/state/OrraDataImporter.hpp"

#include "project-model/field/VorraFieldArchive.hpp"

#include "VantrelCore/import/SpreadsheetImporter.hpp"
#include "VantrelCore/support/Cancellation.hpp"
#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/WorkerThread.hpp"
#include "testing/TestData.hpp"
#include "testing/Waiting.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

namespace import_and_roles_state_tests {
namespace fs = std::filesystem;
using namespace orra;
using namespace orra::testing;
using ::testing::ElementsAre;
using vantrel::VariableKind;

namespace {

// 8 rows, 7 columns: id, age, three items (one "NA", one blank), team, comment.
const fs::path kSurvey = orra::testing::stateTestData() / "import" / "survey.csv";
// The user's own cancel of the project panel: a plain status sentence, no import error.
const std::string kCancelled = "Import cancelled. Save a project first, then import your data.";
// The engine's sentence for a file it does not read.
const std::string kNotFooFiles = "Vantrel Studio imports .csv, .tsv, .txt, .xlsx, .numbers, .sav, .dta, .vorra and "
                                 ".vorrafield files, not .foo files.";

struct Roles {
    VariableKind kind;
    bool reliability;
    bool descriptives;
    bool operator==(const Roles&) const = default;
};

std::vector<Roles> rolesOf(const vantrel::ImportedDataset& dataset) {
    std::vector<Roles> result;
    for (const auto& v : dataset.variables) result.push_back({v.assignedType, v.includeInReliability, v.includeInDescriptives});
    return result;
}

const vantrel::DataVariable& named(const vantrel::ImportedDataset& dataset, const std::string& name) {
    for (const auto& v : dataset.variables)
        if (v.name == name) return v;
    throw std::runtime_error("no variable " + name);
}

// Counts emissions of one signal.
struct SignalCount {
    int count = 0;
    template <typename Signal> SignalCount(OrraStudioState& state, Signal signal) {
        QObject::connect(&state, signal, &state, [this] { ++count; });
    }
};

// The roles every column of the survey takes from its inferred kind.
const std::vector<Roles> kInferredSurveyRoles = {
    {VariableKind::administrative, false, false},        // respondent_id
    {VariableKind::demographicBackground, false, false}, // age
    {VariableKind::psychometricItem, true, true},        // q1
    {VariableKind::psychometricItem, true, true},        // q2
    {VariableKind::psychometricItem, true, true},        // q3
    {VariableKind::demographicBackground, false, false}, // team (inferred grouping)
    {VariableKind::textResponse, false, false},          // comment
};

class ImportStateTest : public StateTest {};

// The panel offers exactly what the import reads: each offered extension
// reaches a reader (a file of it that is no such file fails in that reader,
// never as a type the import refuses), and each extension read is offered.
TEST_F(ImportStateTest, TheImportPanelOffersEveryTypeTheImportReadsAndNoOther) {
    const OpenPanelRequest panel = OrraDataImporter::importPanelRequest();
    std::vector<std::string> read;
    for (const std::string_view extension : vantrel::SpreadsheetImporter::readableExtensions()) read.emplace_back(extension);
    EXPECT_THAT(panel.allowedExtensions, ::testing::UnorderedElementsAreArray(read));
    for (const std::string& extension : panel.allowedExtensions) {
        const fs::path file = root / ("offered." + extension);
        vantrel::Files::writeAtomically(file, "not a data file of any kind \x01\x02");
        try {
            static_cast<void>(vantrel::SpreadsheetImporter::importData(file));
        } catch (const vantrel::SpreadsheetImportError& refused) {
            ADD_FAILURE() << "offered ." << extension << " but refused: " << refused.what();
        } catch (const std::exception&) {
            // read and found wanting by its own reader
        }
    }
}

TEST_F(ImportStateTest, WithoutAProjectTheImportAsksForAProjectFirst) {
    auto state = makeState();
    dialogs->openAnswers.push_back(kSurvey);
    dialogs->saveAnswers.push_back(root / "Course Survey"); // no extension: ".vorra" is added

    state->importData();
    // The panel has closed; the file is read on a worker, the project panel follows.
    EXPECT_TRUE(state->isImporting());
    EXPECT_TRUE(dialogs->saveRequests.empty());
    ASSERT_TRUE(waitForImport(*state));

    ASSERT_EQ(dialogs->openRequests.size(), 1u);
    EXPECT_EQ(dialogs->openRequests[0].title, "Import Data");
    EXPECT_TRUE(dialogs->openRequests[0].allowsOtherFileTypes);
    EXPECT_THAT(dialogs->openRequests[0].allowedExtensions, ::testing::IsSupersetOf({"csv", "tsv", "txt", "xlsx", "sav", "dta", "vorra", "vorrafield"}));
    // Every offered type is a file: the panel must not turn into a folder chooser.
    EXPECT_TRUE(dialogs->openRequests[0].canChooseFiles);
    EXPECT_FALSE(dialogs->openRequests[0].canChooseDirectories);
    ASSERT_EQ(dialogs->saveRequests.size(), 1u);
    EXPECT_EQ(dialogs->saveRequests[0].title, "Save New Orra Studio Project");
    EXPECT_EQ(dialogs->saveRequests[0].message,
              "Choose where to save your project. Your imported data will be stored inside it.");
    EXPECT_EQ(dialogs->saveRequests[0].proposedName, "survey.vorra");

    const fs::path package = root / "Course Survey.vorra";
    EXPECT_EQ(state->projectURL(), package);
    EXPECT_EQ(state->statusMessage(), "Imported survey.csv: 8 rows, 7 variables.");
    EXPECT_EQ(state->importError(), std::nullopt);
    EXPECT_EQ(state->activePipelineStepID(), OrraPipelineStepID::overview);
    EXPECT_EQ(state->selection(), OrraStudioScreen::overview);
    EXPECT_TRUE(state->isDirty());
    EXPECT_EQ(rolesOf(state->dataset()), kInferredSurveyRoles);

    // On disk: the manifest with its title and the chosen default design, and
    // the dataset with its roles.
    state->flushAreaWrites();
    const OrraProjectManifest manifest = OrraProjectArchive::loadManifest(package);
    EXPECT_EQ(manifest.title, "Course Survey");
    EXPECT_EQ(manifest.design, OrraStudyDesign::explanatory);
    const auto stored = OrraProjectDatasetStore::load(package);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->rowCount(), 8u);
    EXPECT_EQ(rolesOf(*stored), kInferredSurveyRoles);

    // The selections were filled from the new dataset.
    const OrraQuantSettings& quant = state->quantSettingsStorage();
    EXPECT_EQ(quant.selectedDescriptiveVariableName, "q1");
    EXPECT_EQ(quant.selectedOutcomeVariableName, "q1");
    EXPECT_EQ(quant.selectedGroupVariableName, "age");
    EXPECT_EQ(quant.selectedDescriptiveGroupName, std::nullopt);
    EXPECT_THAT(quant.selectedReliabilityItemNames, ElementsAre("q1", "q2", "q3"));
    EXPECT_EQ(state->qualWorkspaceStorage().selectedVariableName, "comment");
}

TEST_F(ImportStateTest, FailuresOfTheImportRoadLandInImportError) {
    auto state = makeState();
    write(root / "Taken.vorra" / "notes.txt", "someone's notes");

    struct Case {
        const char* name;
        std::optional<fs::path> importAnswer;
        std::optional<fs::path> saveAnswer;
        std::optional<std::string> importError;
        std::optional<std::string> statusMessage = std::nullopt;
    };
    const Case cases[] = {
        {"import panel cancelled", std::nullopt, std::nullopt, std::nullopt},
        {"project panel cancelled", kSurvey, std::nullopt, std::nullopt, kCancelled},
        {"project location in use", kSurvey, root / "Taken.vorra",
         "Could not save project: A file already exists at this location."},
        {"unreadable file", orra::testing::stateTestData() / "import" / "notes.foo", std::nullopt,
         kNotFooFiles},
    };
    for (const Case& c : cases) {
        dialogs->openAnswers = {c.importAnswer};
        dialogs->saveAnswers = {c.saveAnswer};
        state->importData();
        ASSERT_TRUE(waitForImport(*state)) << c.name;
        EXPECT_EQ(state->importError(), c.importError) << c.name;
        EXPECT_EQ(state->statusMessage(), c.statusMessage) << c.name;
        EXPECT_TRUE(state->dataset().headers.empty()) << c.name << ": the dataset read is dropped";
        EXPECT_FALSE(state->hasOpenProject()) << c.name;
        EXPECT_FALSE(state->isDirty()) << c.name;
    }
    // Nothing but the pre-existing folder was created.
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(root / "Taken.vorra"), fs::directory_iterator()), 1);
}

// A worker that cannot start (no memory or address space for its stack)
// is said in a sentence where the import's own failures are said; nothing
// waits for it, nothing is left half done, and the next import runs.
TEST_F(ImportStateTest, AnImportWhoseWorkerCannotStartSaysSo) {
    const std::string noWorker = vantrel::WorkerStartError().what();
    auto state = makeState();
    struct Case {
        const char* name;
        std::function<void()> start;
        std::function<std::optional<std::string>()> said;
    };
    const Case cases[] = {
        {"import panel", [&] { dialogs->openAnswers = {kSurvey}; state->importData(); },
         [&] { return state->importError(); }},
        {"a dropped file", [&] { state->importDataInBackground(kSurvey); }, [&] { return state->importError(); }},
        {"field package", [&] { state->openFieldPackage(root / "crews.vorrafield"); },
         [&] { return state->fieldStatusMessage(); }},
        {"field hand-off", [&] { state->handoffFieldStudyToAnalysis(); }, [&] { return state->fieldStatusMessage(); }},
        {"field package saved",
         [&] {
             dialogs->saveAnswers = {root / "Crews"};
             state->saveFieldPackage();
         },
         [&] { return state->fieldStatusMessage(); }},
    };
    const OrraFieldWorkspace study = state->fieldWorkspaceStorage();
    vantrel::WorkerThread::failureSeam().set([](std::string_view) { return true; });
    for (const Case& c : cases) {
        c.start();
        EXPECT_EQ(state->fieldWorkspaceStorage(), study) << c.name << ": the study is kept";
        EXPECT_FALSE(fs::exists(root / "Crews.vorrafield")) << c.name;
        EXPECT_FALSE(state->isImporting()) << c.name;
        EXPECT_EQ(c.said(), noWorker) << c.name;
        EXPECT_TRUE(state->dataset().headers.empty()) << c.name;
        EXPECT_FALSE(state->hasOpenProject()) << c.name;
    }
    vantrel::WorkerThread::failureSeam().set({});
    state->importDataInBackground(kSurvey);
    EXPECT_TRUE(state->isImporting());
    dialogs->saveAnswers = {root / "Course Survey"};
    ASSERT_TRUE(waitForImport(*state));
    EXPECT_EQ(state->importError(), std::nullopt);
    EXPECT_EQ(state->dataset().columnCount(), 7u);
}

TEST_F(ImportStateTest, AFileReadHereWithoutAProjectStaysInMemory) {
    auto state = makeState();
    state->importData(kSurvey);

    EXPECT_EQ(state->statusMessage(), "Imported survey.csv: 8 rows, 7 variables.");
    EXPECT_EQ(state->dataset().columnCount(), 7u);
    EXPECT_EQ(rolesOf(state->dataset()), kInferredSurveyRoles);
    EXPECT_EQ(state->activePipelineStepID(), OrraPipelineStepID::start);
    EXPECT_EQ(state->selection(), OrraStudioScreen::start);
    EXPECT_TRUE(state->isDirty());
    EXPECT_TRUE(dialogs->saveRequests.empty());
    EXPECT_TRUE(fs::is_empty(root));

    // A file the engine cannot read keeps the adopted dataset and the status text.
    state->importData(orra::testing::stateTestData() / "import" / "notes.foo");
    EXPECT_EQ(state->importError(), kNotFooFiles);
    EXPECT_EQ(state->statusMessage(), "Imported survey.csv: 8 rows, 7 variables.");
    EXPECT_EQ(state->dataset().columnCount(), 7u);

    // The next import clears the error first.
    state->importData(kSurvey);
    EXPECT_EQ(state->importError(), std::nullopt);
}

// R's write.table output (space-separated: VantrelCore/tests/data/r-csv and
// csv-shapes, written by R) imports as one column: the status says what the
// import notes say, also without quotes, with a date column and with a comma
// inside a quoted text.
TEST_F(ImportStateTest, ASpaceSeparatedFileIsNoPlainSuccess) {
    const std::string note = " The file looks space-separated; Orra Studio reads comma-, tab- and semicolon-separated "
                             "text. Save it with a comma (in R: write.csv) and import it again.";
    for (const auto& [file, status] : std::vector<std::pair<std::string, std::string>>{
             {"r-csv/mtcars-default.txt", "Imported mtcars-default.txt: 6 rows, 1 variable."},
             {"csv-shapes/iris-space-unquoted.txt", "Imported iris-space-unquoted.txt: 6 rows, 1 variable."},
             {"csv-shapes/dates-space-default.txt", "Imported dates-space-default.txt: 4 rows, 1 variable."},
             {"csv-shapes/comma-in-text-space-default.txt",
              "Imported comma-in-text-space-default.txt: 4 rows, 1 variable."}}) {
        SCOPED_TRACE(file);
        auto state = makeState();
        state->importData(orra::testing::engineTestData() / file);
        EXPECT_EQ(state->statusMessage(), status + note);
        EXPECT_EQ(state->importError(), std::nullopt);
    }
}

// A project open read-only takes the data in memory, and the import says
// that it was not saved and how to keep it.
TEST_F(ImportStateTest, AnImportIntoAProjectOpenReadOnlySaysItWasNotSaved) {
    const fs::path package = makePackage("Study", "Study");
    auto holder = makeState();
    ASSERT_TRUE(holder->openProjectReportingFailure(package));
    auto state = makeState();
    alerts->choiceAnswers = {ChoiceAnswer::second};
    ASSERT_TRUE(state->openProjectReportingFailure(package));
    ASSERT_TRUE(state->isReadOnly());
    const std::string openedReadOnly = "Opened Study read-only: ";
    ASSERT_TRUE(state->statusMessage()->starts_with(openedReadOnly)) << *state->statusMessage();
    const std::string reason = state->statusMessage()->substr(openedReadOnly.size());

    state->importData(kSurvey);
    state->flushAreaWrites();
    EXPECT_EQ(state->statusMessage(), "Imported survey.csv: 8 rows, 7 variables. Could not save Study: it is open "
                                      "read-only because " + reason + " Save a Copy to keep your work.");
    EXPECT_EQ(state->dataset().columnCount(), 7u);
    EXPECT_TRUE(state->hasChangesNotOnDisk());
    EXPECT_FALSE(OrraProjectDatasetStore::load(package)) << "nothing was written";
}

TEST_F(ImportStateTest, BackgroundImportIsAdoptedOnTheStatesThread) {
    auto state = makeState();
    SignalCount importing(*state, &OrraStudioState::isImportingChanged);
    dialogs->saveAnswers.push_back(root / "Survey");
    state->importDataInBackground(kSurvey);
    EXPECT_TRUE(state->isImporting());
    state->importDataInBackground(orra::testing::stateTestData() / "import" / "notes.foo"); // ignored: one runs
    EXPECT_EQ(state->dataset().columnCount(), 0u); // nothing changes before the state's thread takes the result
    ASSERT_TRUE(waitForImport(*state));
    // Busy while the file is read, not while the project's place is asked, busy again while it is made.
    EXPECT_EQ(importing.count, 4);
    EXPECT_EQ(state->projectURL(), root / "Survey.vorra");
    EXPECT_EQ(state->statusMessage(), "Imported survey.csv: 8 rows, 7 variables.");
    EXPECT_EQ(rolesOf(state->dataset()), kInferredSurveyRoles);
    EXPECT_EQ(state->importError(), std::nullopt);

    // A file the engine cannot read gives its sentence and keeps the dataset.
    state->importDataInBackground(orra::testing::stateTestData() / "import" / "notes.foo");
    ASSERT_TRUE(waitForImport(*state));
    EXPECT_EQ(state->importError(), kNotFooFiles);
    EXPECT_EQ(state->dataset().columnCount(), 7u);

    // A project opened while the file is read does not receive it.
    const fs::path package = makePackage("Study", "Study");
    auto other = makeState();
    other->importDataInBackground(kSurvey);
    other->openProject(package);
    ASSERT_TRUE(waitForImport(*other));
    EXPECT_EQ(other->dataset().columnCount(), 0u);

    // A state that goes away while its import runs waits for the worker and drops the result.
    auto leaving = makeState();
    leaving->importDataInBackground(kSurvey);
    leaving.reset();
    QCoreApplication::processEvents();
}

// Quitting while a file is read: the state asks the import to stop, and the
// readers stop at their next checkpoint instead of holding the quit until the
// file is read to its end.
TEST_F(ImportStateTest, AStateThatGoesAwayStopsItsImport) {
    std::atomic<bool> reading = false, stopped = false;
    auto state = makeState([&](const fs::path&) -> vantrel::ImportedDataset {
        reading = true;
        try {
            for (;;) { // a read that ends only when it is stopped
                vantrel::Cancellation::checkpoint();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        } catch (const vantrel::OperationCancelled&) {
            stopped = true;
            throw;
        }
    });
    state->importDataInBackground(kSurvey);
    ASSERT_TRUE(orra::testing::waitUntil([&] { return reading.load(); }));

    // Before, this waited for ever: the read ends only when asked to stop.
    state.reset();
    EXPECT_TRUE(stopped);
    QCoreApplication::processEvents();
}

// The end of an import costs the window's thread no read of the table's
// columns (at 6,000,000 rows, seconds): the inferred roles and the default
// scale under them are worked out on the worker that read the file, and the
// adoption, and the screens that ask for the defaults again, take them over.
// The defaults are those the import on the state's own thread chooses. So
// for an import into the open project and into a project made for it, and
// for a field study handed off into the open project (its worker builds the
// dataset from the study).
TEST_F(ImportStateTest, TheAdoptionReadsNoColumnOnTheStatesThread) {
    auto here = makeState();
    here->openProject(makePackage("Here", "Here"));
    here->importData(kSurvey);
    ASSERT_EQ(here->quantSettingsStorage().selectedReliabilityItemNames, (std::vector<std::string>{"q1", "q2", "q3"}));
    // A field study of three rated items over six cases.
    OrraFieldWorkspace study = OrraFieldWorkspace::makeDefault(fixedNow());
    for (int item = 1; item <= 3; ++item)
        study.instrument.push_back(
            {"I" + std::to_string(item), "Trust item " + std::to_string(item), "likert", "", "Explains", {}});
    for (int i = 0; i < 6; ++i) {
        study.cases.push_back(OrraFieldCase::makeDefault("P00" + std::to_string(i)));
        for (int item = 1; item <= 3; ++item)
            study.cases.back().ratings["I" + std::to_string(item)] = {std::to_string(1 + (i + item) % 5), "", "",
                                                                       std::nullopt};
    }

    struct Road {
        const char* name;
        bool intoTheOpenProject;
        std::function<void(OrraStudioState&)> start;
        bool survey;
    };
    const Road roads[] = {
        {"import into the open project", true, [&](OrraStudioState& state) { state.importDataInBackground(kSurvey); },
         true},
        {"import into a project made for it", false,
         [&](OrraStudioState& state) {
             dialogs->saveAnswers.push_back(root / "Made.vorra");
             state.importDataInBackground(kSurvey);
         },
         true},
        {"field hand-off into the open project", true,
         [&](OrraStudioState& state) {
             state.setFieldWorkspaceStorage(study);
             state.setFieldStudioActive(true);
             state.handoffFieldStudyToAnalysis();
         },
         false},
    };
    int made = 0;
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        auto state = makeState();
        const std::string name = "Study " + std::to_string(++made);
        if (road.intoTheOpenProject) state->openProject(makePackage(name, name));
        const OrraQuantSettings before = state->quantSettingsStorage();
        std::vector<std::thread::id> readOn;
        {
            ScaleReadThreads reads;
            road.start(*state);
            ASSERT_TRUE(waitForImport(*state));
            ASSERT_TRUE(state->hasOpenProject());
            state->refreshQuantDefaults(); // as a quantitative screen does when it appears
            readOn = reads.threads();
        }

        if (road.survey) {
            EXPECT_EQ(rolesOf(state->dataset()), kInferredSurveyRoles);
            EXPECT_EQ(state->quantSettingsStorage(), here->quantSettingsStorage());
        } else {
            // What this thread chooses for the cells and roles taken in.
            const OrraQuantSettings chosenHere = QuantVariables::refreshedSettings(state->dataset(), before);
            EXPECT_FALSE(chosenHere.selectedReliabilityItemNames.empty());
            EXPECT_EQ(state->quantSettingsStorage(), chosenHere);
        }
        ASSERT_FALSE(readOn.empty());
        for (const std::thread::id thread : readOn) EXPECT_NE(thread, std::this_thread::get_id());
        state->flushAreaWrites();
    }
}

TEST_F(ImportStateTest, ImportIntoAnOpenProjectKeepsItsDesignAndAreas) {
    const fs::path package = makePackage("Study", "Study");
    auto state = makeState();
    state->openProject(package);
    state->setStudyDesign(OrraStudyDesign::convergent);
    OrraQuantSettings chosen = state->quantSettingsStorage();
    chosen.constructName = "Course quality";
    chosen.selectedGroupVariableName = "team"; // not in the empty dataset yet
    state->setQuantSettingsStorage(chosen);

    dialogs->openAnswers.push_back(kSurvey);
    state->importData();
    ASSERT_TRUE(waitForImport(*state));

    EXPECT_TRUE(dialogs->saveRequests.empty()) << "no project panel with a project open";
    EXPECT_EQ(state->statusMessage(), "Imported survey.csv: 8 rows, 7 variables.");
    EXPECT_EQ(OrraProjectArchive::loadManifest(package).design, OrraStudyDesign::convergent);
    EXPECT_EQ(state->activePipelineStepID(), OrraPipelineStepID::overview);
    EXPECT_EQ(state->quantSettingsStorage().constructName, "Course quality");
    EXPECT_EQ(state->quantSettingsStorage().selectedGroupVariableName, "team")
        << "a stored name that the new dataset offers is kept";
    state->flushAreaWrites();
    EXPECT_TRUE(OrraProjectDatasetStore::hasDataset(package));
}

TEST_F(ImportStateTest, FieldPackagePanelGoesThroughTheSameImport) {
    auto state = makeState();
    dialogs->openAnswers.push_back(std::nullopt);
    state->importFieldPackage();
    ASSERT_EQ(dialogs->openRequests.size(), 1u);
    EXPECT_EQ(dialogs->openRequests[0].title, "Open Field Package");
    EXPECT_THAT(dialogs->openRequests[0].allowedExtensions, ElementsAre("vorrafield"));
    EXPECT_FALSE(dialogs->openRequests[0].canChooseDirectories) << "a field package is a file";
    EXPECT_EQ(state->importError(), std::nullopt);
    EXPECT_TRUE(state->dataset().headers.empty());

    dialogs->openAnswers.push_back(kSurvey);
    dialogs->saveAnswers.push_back(root / "Survey");
    state->importFieldPackage();
    EXPECT_TRUE(state->isImporting());
    ASSERT_TRUE(waitForImport(*state));
    EXPECT_EQ(state->statusMessage(), "Imported survey.csv: 8 rows, 7 variables.");
}

// A dropped file or a tablet's package read with no project open used to be
// adopted in memory only, and the next new project held none of it.
TEST_F(ImportStateTest, AFileDroppedOrAFieldPackageWithoutAProjectGoesIntoAProjectMadeForIt) {
    OrraFieldWorkspace field = OrraFieldWorkspace::makeDefault(fixedNow());
    field.study.title = "Harbour Crews";
    field.instrument = {{"I1", "Trust", "likert", "", "Explains", {}}};
    field.cases = {OrraFieldCase::makeDefault("P001"), OrraFieldCase::makeDefault("P002")};
    for (std::size_t i = 0; i < field.cases.size(); ++i)
        field.cases[i].ratings["I1"] = {std::to_string(i + 3), "", "", std::nullopt};
    const fs::path tablet = root / "crews.vorrafield";
    VorraFieldArchive::writePackage(field, tablet);

    struct Route {
        const char* name;
        std::function<void(OrraStudioState&)> start;
        std::string proposedName;
        std::size_t rows;
    };
    const Route routes[] = {
        {"dropped file", [&](OrraStudioState& state) { state.importDataInBackground(kSurvey); }, "survey.vorra", 8},
        {"tablet package",
         [&](OrraStudioState& state) {
             dialogs->openAnswers.push_back(tablet);
             state.importFieldPackage();
         },
         "Harbour Crews.vorra", 2},
    };
    for (const Route& route : routes) {
        SCOPED_TRACE(route.name);
        // The project panel cancelled: nothing is kept, and the sentence says so.
        auto state = makeState();
        dialogs->saveRequests.clear();
        route.start(*state);
        ASSERT_TRUE(waitForImport(*state));
        ASSERT_EQ(dialogs->saveRequests.size(), 1u);
        EXPECT_EQ(dialogs->saveRequests[0].title, "Save New Orra Studio Project");
        EXPECT_EQ(state->importError(), std::nullopt);
        EXPECT_EQ(state->statusMessage(), kCancelled);
        EXPECT_TRUE(state->dataset().headers.empty());
        EXPECT_FALSE(state->hasOpenProject());

        dialogs->saveRequests.clear();
        dialogs->saveAnswers.push_back(root / route.name);
        route.start(*state);
        ASSERT_TRUE(waitForImport(*state));
        ASSERT_EQ(dialogs->saveRequests.size(), 1u);
        EXPECT_EQ(dialogs->saveRequests[0].proposedName, route.proposedName);
        const fs::path package = root / (std::string(route.name) + ".vorra");
        ASSERT_EQ(state->projectURL(), package);
        EXPECT_EQ(state->activePipelineStepID(), OrraPipelineStepID::overview);
        state->flushAreaWrites();
        state.reset(); // its window closed
        auto reopened = makeState();
        reopened->openProject(package);
        EXPECT_EQ(reopened->dataset().rowCount(), route.rows);
    }
}

// A project "Wellbeing Study" whose answers 1 and 3 are coded and whose answer 3 is quoted.
class ReplaceCodedDataTest : public StateTest {
protected:
    static constexpr const char* kQuestion =
        "Replace the data of Wellbeing Study? Its 2 coded answers and 1 quote stay tied to row numbers and may no "
        "longer match their answers.";
    fs::path package;
    fs::path other;
    std::unique_ptr<OrraStudioState> state;

    void SetUp() override {
        StateTest::SetUp();
        package = makePackage("Study", "Wellbeing Study");
        other = write(root / "other.csv", "id,comment\n1,first\n2,second\n");
        state = makeState();
        state->openProject(package);
        state->importData(kSurvey);
        ASSERT_TRUE(alerts->requests.empty()) << "nothing is asked before anything is coded";
        state->addCode("Workshop", "");
        const vantrel::UUID code = state->qualWorkspaceStorage().codes.front().id;
        state->toggleCode(code, {0, "comment"});
        state->toggleCode(code, {2, "comment"});
        ASSERT_TRUE(state->saveQuote({2, "comment"}, ""));
        state->flushAreaWrites();
    }

    std::string datasetFile() const { return vantrel::Files::readAll(package / "data" / "dataset.json"); }
};

TEST_F(ReplaceCodedDataTest, EveryImportRouteAsksFirstAndCancelChangesNothing) {
    const std::string storedBefore = datasetFile();
    const auto applicationsBefore = state->qualWorkspaceStorage().applications;
    struct Route {
        const char* name;
        std::function<void()> start;
    };
    const Route routes[] = {
        {"import panel", [&] { dialogs->openAnswers.push_back(other); state->importData(); }},
        {"field package panel", [&] { dialogs->openAnswers.push_back(other); state->importFieldPackage(); }},
        {"dropped file", [&] { state->importDataInBackground(other); }},
        {"file read here", [&] { state->importData(other); }},
    };
    for (const Route& route : routes) {
        SCOPED_TRACE(route.name);
        alerts->requests.clear();
        alerts->answers = {false};
        route.start();
        EXPECT_FALSE(state->isImporting()) << "nothing is read after Cancel";
        ASSERT_EQ(alerts->requests.size(), 1u);
        const ConfirmationRequest& asked = alerts->requests.front();
        EXPECT_EQ(ScriptedAlerts::sentence(asked), kQuestion);
        EXPECT_EQ(asked.confirmTitle, "Replace");
        EXPECT_EQ(asked.cancelTitle, "Cancel");
        EXPECT_EQ(state->dataset().columnCount(), 7u);
        EXPECT_EQ(state->qualWorkspaceStorage().applications, applicationsBefore);
        state->flushAreaWrites();
        EXPECT_EQ(datasetFile(), storedBefore);
    }

    // Replace: the new dataset is adopted and written; the codes keep their rows.
    alerts->answers = {true};
    state->importDataInBackground(other);
    ASSERT_TRUE(waitForImport(*state));
    EXPECT_EQ(state->statusMessage(), "Imported other.csv: 2 rows, 2 variables.");
    EXPECT_EQ(state->dataset().columnCount(), 2u);
    state->flushAreaWrites();
    EXPECT_NE(datasetFile(), storedBefore);
}

// A file handed to the application while another is read is refused aloud,
// not passed over.
TEST_F(ImportStateTest, AHandedFileWhileAnImportRunsSaysSo) {
    ReaderGate gate;
    auto state = makeState(gate.reader());
    state->openProject(makePackage("Study", "Study"));
    gate.close();
    state->importDataInBackground(kSurvey);
    ASSERT_TRUE(orra::testing::waitUntil([&] { return gate.hasWaiter(); }));
    const fs::path other = write(root / "other.csv", "id\n1\n");
    state->openHandedFile(other);
    EXPECT_EQ(state->statusMessage(), "Could not import other.csv: another import is still running.");
    gate.open();
    ASSERT_TRUE(waitForImport(*state));
    EXPECT_EQ(state->dataset().rowCount(), 8u) << "the running import goes on";
}

TEST_F(ImportStateTest, TheFileIsReadOnAWorkerAndAnswersCodedMeanwhileAreAskedAbout) {
    ReaderGate gate;
    std::atomic<std::thread::id> readOn;
    auto state = makeState([&, read = gate.reader()](const fs::path& url) {
        readOn = std::this_thread::get_id();
        return read(url);
    });
    state->openProject(makePackage("Study", "Study"));
    state->importData(kSurvey);
    const fs::path other = write(root / "other.csv", "id,comment\n1,first\n2,second\n");

    gate.close();
    state->importDataInBackground(other);
    EXPECT_TRUE(alerts->requests.empty()) << "nothing coded yet";
    ASSERT_TRUE(orra::testing::waitUntil([&] { return gate.hasWaiter(); }));
    EXPECT_NE(readOn.load(), std::this_thread::get_id());
    // The state stays usable while the file is read: the researcher codes an answer.
    state->addCode("Workshop", "");
    state->toggleCode(state->qualWorkspaceStorage().codes.front().id, {0, "comment"});
    EXPECT_TRUE(state->isImporting());

    // The answer coded meanwhile is asked about before the dataset is replaced.
    alerts->answers = {false};
    gate.open();
    ASSERT_TRUE(waitForImport(*state));
    ASSERT_EQ(alerts->requests.size(), 1u);
    EXPECT_EQ(ScriptedAlerts::sentence(alerts->requests[0]),
              "Replace the data of Study? Its 1 coded answer and 0 quotes stay tied to row numbers and may no longer "
              "match their answers.");
    EXPECT_EQ(state->dataset().columnCount(), 7u);
    EXPECT_EQ(state->statusMessage(), "Imported survey.csv: 8 rows, 7 variables.");
}

class RoleStateTest : public StateTest {
protected:
    fs::path package;
    std::unique_ptr<OrraStudioState> state;

    void SetUp() override {
        StateTest::SetUp();
        package = makePackage("Roles", "Roles");
        putDataset(package);
        state = makeState();
        state->openProject(package);
        ASSERT_FALSE(state->isDirty());
    }

    // The survey as an earlier import left it, with inferred roles.
    void putDataset(const fs::path& at) {
        vantrel::ImportedDataset dataset = vantrel::SpreadsheetImporter::importData(kSurvey);
        applyAnalysisStrands(dataset.variables);
        OrraProjectDatasetStore::save(dataset, at);
    }

    std::vector<Roles> rolesOnDisk() const {
        state->flushAreaWrites();
        return rolesOf(*OrraProjectDatasetStore::load(package));
    }
};

TEST_F(RoleStateTest, OneRoleChangeIsStoredAtOnce) {
    SignalCount datasetSignals(*state, &OrraStudioState::datasetChanged);
    const vantrel::UUID commentID = named(state->dataset(), "comment").id;

    state->setStrand(OrraVariableStrand::quantOutcome, named(state->dataset(), "q2").id);
    state->setStrand(OrraVariableStrand::exclude, commentID);

    const Roles outcome{VariableKind::outcome, false, true}, excluded{VariableKind::exclude, false, false};
    EXPECT_EQ(rolesOf(state->dataset())[3], outcome);
    EXPECT_EQ(rolesOf(state->dataset())[6], excluded);
    EXPECT_EQ(named(state->dataset(), "comment").inferredType, VariableKind::textResponse);
    EXPECT_EQ(rolesOnDisk(), rolesOf(state->dataset()));
    EXPECT_TRUE(state->isDirty());
    EXPECT_EQ(datasetSignals.count, 2);
    // The selections follow: q2 stays an item candidate, the text variable is gone.
    EXPECT_THAT(state->quantSettingsStorage().selectedReliabilityItemNames, ElementsAre("q1", "q2", "q3"))
        << "q2 is still a reliability candidate (numeric)";
    EXPECT_EQ(state->selectedReliabilityItems().size(), 3u);
    EXPECT_EQ(state->qualWorkspaceStorage().selectedVariableName, std::nullopt);
    EXPECT_EQ(state->qualVariableCount(), 0);
    state->flushAreaWrites();
    EXPECT_FALSE(fs::exists(package / "analysis" / "quant-settings.json")) << "refreshing writes no settings";
}

TEST_F(RoleStateTest, AnUnknownVariableIdChangesNothing) {
    SignalCount datasetSignals(*state, &OrraStudioState::datasetChanged);
    state->flushAreaWrites();
    const auto before = fs::last_write_time(package / "data" / "dataset.json");
    state->setStrand(OrraVariableStrand::exclude, vantrel::UUID::random());
    state->flushAreaWrites();
    EXPECT_FALSE(state->isDirty());
    EXPECT_EQ(datasetSignals.count, 0);
    EXPECT_EQ(fs::last_write_time(package / "data" / "dataset.json"), before);
}

TEST_F(RoleStateTest, BulkOperationsRewriteTheRolesAndTheFile) {
    state->applyStrandToTextVariables(OrraVariableStrand::exclude);
    EXPECT_EQ(named(state->dataset(), "comment").assignedType, VariableKind::exclude);
    EXPECT_EQ(state->variableRoleSummary(),
              (OrraStudioState::VariableRoleSummary{.quant = 3, .text = 0, .grouping = 2, .identifier = 1,
                                                    .excluded = 1, .total = 7}));
    EXPECT_EQ(rolesOnDisk(), rolesOf(state->dataset()));
    EXPECT_TRUE(state->isDirty());

    state->applyStrandToNumericVariables(OrraVariableStrand::quantOutcome);
    // Every numeric column becomes an outcome, age included, but the
    // identifier, whose numbers are labels.
    EXPECT_EQ(state->variableRoleSummary(),
              (OrraStudioState::VariableRoleSummary{.quant = 4, .text = 0, .grouping = 1, .identifier = 1,
                                                    .excluded = 1, .total = 7}));
    for (const char* name : {"age", "q1"})
        EXPECT_EQ(rolesOf(state->dataset())[&named(state->dataset(), name) - state->dataset().variables.data()],
                  (Roles{VariableKind::outcome, false, true}))
            << name;
    EXPECT_EQ(named(state->dataset(), "respondent_id").assignedType, VariableKind::administrative);
    // No item is flagged any more, but the stored items are still candidates.
    EXPECT_THAT(state->quantSettingsStorage().selectedReliabilityItemNames, ElementsAre("q1", "q2", "q3"));

    state->applyInferredStrands();
    EXPECT_EQ(rolesOf(state->dataset()), kInferredSurveyRoles);
    EXPECT_EQ(rolesOnDisk(), kInferredSurveyRoles);
}

TEST_F(RoleStateTest, SummariesOfTheDataMap) {
    EXPECT_EQ(state->sampleValue(named(state->dataset(), "comment")), "Loved the workshop");
    EXPECT_EQ(state->sampleValue(named(state->dataset(), "q3")), "4");
    // Numeric, analysed columns only: age and the three items (q2 and q3 miss one each).
    const vantrel::MissingDataSummary summary = *state->missingSummary();
    EXPECT_EQ(summary.nVariables, 4);
    EXPECT_EQ(summary.missingCells, 2);
    EXPECT_EQ(summary.completeCases, 6);
}

TEST_F(RoleStateTest, AFailedDatasetWriteKeepsTheChangeInMemory) {
    vantrel::Files::setWriteFailureInjectionForTesting([](std::string_view step) { return step == "write"; });
    state->setStrand(OrraVariableStrand::exclude, named(state->dataset(), "age").id);
    state->setDirty(false); // a failure of the background write sets it again
    state->flushAreaWrites();
    vantrel::Files::setWriteFailureInjectionForTesting(nullptr);
    EXPECT_EQ(named(state->dataset(), "age").assignedType, VariableKind::exclude);
    EXPECT_TRUE(state->isDirty());
    EXPECT_EQ(rolesOnDisk(), kInferredSurveyRoles) << "the old file is untouched";
    EXPECT_EQ(state->importError(), std::nullopt);
}

// A change of roles changes which columns the default scale is chosen from,
// never their cells: the scale is worked out again from what was read of each
// column for these cells (on 300,000 rows, seconds per change otherwise), and
// it is the one a fresh reading picks. New cells are read again.
TEST_F(ImportStateTest, ARoleChangeReadsNoColumnReadBeforeForTheDefaultScale) {
    // m1 and m2 measured on a continuous range (no scale); l1 a 1-5 rating.
    std::string csv = "m1,l1,m2\n";
    for (int r = 0; r < 12; ++r)
        csv += std::to_string(10 + r) + ".5," + std::to_string(r % 5 + 1) + "," + std::to_string(100 + 3 * r) + ".25\n";
    const fs::path file = root / "measures.csv";
    vantrel::Files::writeAtomically(file, csv);
    auto state = makeState();
    state->openProject(makePackage("Measures", "Measures"));
    state->importData(file);
    const auto id = [&](const std::string& name) { return named(state->dataset(), name).id; };
    for (const char* name : {"m1", "l1", "m2"}) state->setStrand(OrraVariableStrand::quantItem, id(name));
    ASSERT_THAT(state->quantSettingsStorage().selectedReliabilityItemNames, ElementsAre("l1"));

    int reads = 0;
    QuantVariables::setScaleReadProbeForTesting([&] { ++reads; });
    const struct {
        const char* variable;
        OrraVariableStrand strand;
        std::vector<std::string> items;
    } steps[] = {
        {"l1", OrraVariableStrand::exclude, {}},        // no stored item left: chosen again, from m1 and m2
        {"m1", OrraVariableStrand::quantOutcome, {}},   // from m2 alone
        {"l1", OrraVariableStrand::quantItem, {"l1"}},  // from l1 and m2
        {"m1", OrraVariableStrand::quantItem, {"l1"}},  // l1 still offered: kept
    };
    for (const auto& step : steps) {
        reads = 0;
        state->setStrand(step.strand, id(step.variable));
        EXPECT_EQ(reads, 0) << step.variable << ": no column read again for the same cells";
        EXPECT_EQ(state->quantSettingsStorage().selectedReliabilityItemNames, step.items) << step.variable;
        EXPECT_EQ(state->quantSettingsStorage().selectedReliabilityItemNames,
                  QuantVariables::defaultScale(state->dataset()).items)
            << step.variable;
    }

    // The same columns as new cells: what was read of the old ones is not taken.
    state->importData(file);
    for (const char* name : {"m1", "l1", "m2"}) state->setStrand(OrraVariableStrand::quantItem, id(name));
    reads = 0;
    state->setStrand(OrraVariableStrand::exclude, id("l1"));
    QuantVariables::setScaleReadProbeForTesting(nullptr);
    EXPECT_GT(reads, 0);
    EXPECT_EQ(state->quantSettingsStorage().selectedReliabilityItemNames, std::vector<std::string>{});
    state->flushAreaWrites();
}

class QuantSelectionStateTest : public RoleStateTest {};

TEST_F(QuantSelectionStateTest, ToggleWritesTheSettingsWhenAProjectIsOpen) {
    state->toggleReliabilityItem("q2");
    EXPECT_THAT(state->quantSettingsStorage().selectedReliabilityItemNames, ElementsAre("q1", "q3"));
    EXPECT_TRUE(state->isDirty());
    state->flushAreaWrites();
    const auto stored = OrraQuantSettingsStore::load(package);
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, state->quantSettingsStorage());

    // Without a project the record changes and the flag is set, but nothing is written.
    auto loose = makeState();
    loose->toggleReliabilityItem("q1");
    EXPECT_THAT(loose->quantSettingsStorage().selectedReliabilityItemNames, ElementsAre("q1"));
    EXPECT_TRUE(loose->isDirty());
}

TEST_F(QuantSelectionStateTest, AnalysesFollowTheSelections) {
    // Listwise over q1..q3: rows 2 and 8 miss an item, six cases remain.
    const auto reliability = state->reliabilityResult();
    ASSERT_TRUE(reliability);
    EXPECT_THAT(reliability->itemNames, ElementsAre("q1", "q2", "q3"));
    EXPECT_EQ(reliability->casesUsed, 6);

    OrraQuantSettings settings = state->quantSettingsStorage();
    settings.selectedOutcomeVariableName = "q1";
    settings.selectedGroupVariableName = "team";
    state->setQuantSettingsStorage(settings);
    const auto comparison = state->groupComparisonResult();
    ASSERT_TRUE(comparison);
    EXPECT_EQ(comparison->groupName, "team");
    ASSERT_EQ(comparison->groupSummaries.size(), 3u);
    EXPECT_EQ(comparison->groupSummaries[0].groupLabel, "blue");

    state->toggleReliabilityItem("q1");
    state->toggleReliabilityItem("q2");
    EXPECT_FALSE(state->reliabilityResult()) << "one item left";
}

// New project, import, roles, selections, save, reopen.
TEST_F(ImportStateTest, EverythingSurvivesSaveAndReopen) {
    auto state = makeState();
    dialogs->saveAnswers.push_back(root / "Road.vorra");
    state->newProject();
    dialogs->openAnswers.push_back(kSurvey);
    state->importData();
    ASSERT_TRUE(waitForImport(*state));
    const fs::path package = root / "Road.vorra";
    ASSERT_EQ(state->projectURL(), package);

    state->setStrand(OrraVariableStrand::quantOutcome, named(state->dataset(), "age").id);
    state->applyStrandToTextVariables(OrraVariableStrand::qualText);
    OrraQuantSettings settings = state->quantSettingsStorage();
    settings.selectedDescriptiveVariableName = "age";
    settings.selectedDescriptiveGroupName = "team";
    settings.selectedOutcomeVariableName = "age";
    settings.selectedGroupVariableName = "team";
    settings.constructName = "Course quality";
    state->setQuantSettingsStorage(settings);
    state->toggleReliabilityItem("q3");
    OrraReportWorkspace report = state->reportWorkspaceStorage();
    report.authorLine = "A. Researcher";
    state->setReportWorkspaceStorage(report);
    state->saveProject();
    state->flushAreaWrites();
    ASSERT_EQ(state->statusMessage(), "Saved.");
    EXPECT_FALSE(state->isDirty());

    // Read in another window while this one still has the project open.
    alerts->choiceAnswers = {ChoiceAnswer::second};
    auto reopened = makeState();
    reopened->openProject(package);
    EXPECT_EQ(reopened->dataset().rows, state->dataset().rows);
    EXPECT_EQ(rolesOf(reopened->dataset()), rolesOf(state->dataset()));
    EXPECT_EQ(reopened->quantSettingsStorage(), state->quantSettingsStorage());
    EXPECT_THAT(reopened->quantSettingsStorage().selectedReliabilityItemNames, ElementsAre("q1", "q2"));
    EXPECT_EQ(reopened->selectedDescriptiveGroupingVariable()->name, "team");
    EXPECT_EQ(reopened->selectedOutcomeVariable()->name, "age");
    EXPECT_EQ(reopened->reportWorkspaceStorage().authorLine, "A. Researcher");
    EXPECT_EQ(reopened->activePipelineStepID(), OrraPipelineStepID::start);
    EXPECT_FALSE(reopened->isDirty());
}

} // namespace
}  // namespace import_and_roles_state_tests
