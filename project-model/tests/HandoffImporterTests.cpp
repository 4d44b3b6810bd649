// Importing Narrix hand-off bundles written by tests/data/handoff/make_bundles.py:
// every failure in the import's order with nothing written, the packages of
// three bundles against what the generator worked out with Python's csv and
// json from the same files, records the delimited-text import drops, the
// clean-up of a package whose writing failed, and imports on two threads.

#include "project-model/package/OrraProjectArchive.hpp"
#include "project-model/package/OrraProjectDatasetStore.hpp"
#include "project-model/package/OrraProjectError.hpp"
#include "project-model/qual/OrraQualHandoffBundle.hpp"
#include "project-model/qual/OrraQualHandoffImporter.hpp"
#include "project-model/qual/OrraQualTrustworthiness.hpp"

#include "VantrelCore/import/SpreadsheetImporter.hpp"
#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/ISODate.hpp"
#include "VantrelCore/support/JSON.hpp"

#include "VantrelCore/tests/TemporaryFolderTest.hpp"
#include "testing/TestData.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace handoff_importer_tests {
namespace fs = std::filesystem;
using namespace orra;
using nlohmann::json;
using Importer = OrraQualHandoffImporter;

namespace {

// Root of the hand-off fixtures written by make_bundles.py, including the expected/ results and
// the errors/ bundles.
fs::path bundles() { return orra::testing::modelTestData() / "handoff"; }

json readJSON(const fs::path& file) { return json::parse(vantrel::Files::readAll(file)); }

// Truncated to whole seconds, so that stamps stored with second precision still fall between the
// before and after bounds.
std::chrono::sys_seconds now() { return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()); }
// Parses a JSON string as an ISO date and dereferences the result, so the string must parse.
std::chrono::sys_seconds date(const json& text) { return *vantrel::ISODate::parse(text.get<std::string>()); }

// What the call throws, as its message; empty when it returns.
template <typename F> std::string failure(F&& call) {
    try {
        call();
    } catch (const std::exception& error) {
        return error.what();
    }
    return {};
}

// Every path under the folder, for "nothing was written".
std::vector<std::string> tree(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.push_back(entry.path().lexically_relative(folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

// The tests work in the base's temporary root folder and write files with its write helper.
class HandoffImporterTest : public vantrel::testing::TemporaryFolderTest {};

} // namespace

TEST_F(HandoffImporterTest, EachFailureInTheImportsOrderWritesNothing) {
    const fs::path errors = bundles() / "errors";
    // The unknown-source error names the identifier in upper case, so the first application's
    // sourceID is upper-cased to build the expected message.
    const std::string pilotSource = [&] {
        std::string id = readJSON(errors / "unknown-source.vqual-handoff/qual/workspace.json")["applications"][0]
                                 ["response"]["sourceID"];
        std::transform(id.begin(), id.end(), id.begin(), [](unsigned char c) { return std::toupper(c); });
        return id;
    }();
    // The last source in the manifest is the one whose row index matches no case.
    const std::string droppedSource = readJSON(errors / "dropped-row-source.vqual-handoff/handoff/manifest.json")
                                          ["sources"].back()["sourceId"];

    // Planted bundles: a folder where the manifest belongs, a link that loops,
    // a manifest cut short and one nested past reason.
    const fs::path folderManifest = root / "folder-manifest.vqual-handoff";
    fs::copy(bundles() / "Pilot.vqual-handoff", folderManifest, fs::copy_options::recursive);
    fs::remove(folderManifest / "handoff/manifest.json");
    // A directory is put at the manifest's path, so the file exists by name but cannot be read.
    fs::create_directories(folderManifest / "handoff/manifest.json");
    const fs::path loop = root / "loop.vqual-handoff";
    // A symbolic link pointing to itself fails with "Too many levels of symbolic links" when it is
    // reached.
    fs::create_symlink(loop, loop);
    const fs::path truncated = root / "truncated.vqual-handoff";
    fs::copy(bundles() / "Pilot.vqual-handoff", truncated, fs::copy_options::recursive);
    const std::string manifestText = vantrel::Files::readAll(truncated / "handoff/manifest.json");
    // Half the manifest text cannot be a complete JSON document.
    write(truncated / "handoff/manifest.json", manifestText.substr(0, manifestText.size() / 2));
    const fs::path nested = root / "nested.vqual-handoff";
    fs::copy(bundles() / "Pilot.vqual-handoff", nested, fs::copy_options::recursive);
    // 100000 nested arrays must be refused as unreadable, not parsed.
    write(nested / "qual/workspace.json", std::string(100000, '[') + std::string(100000, ']'));
    const fs::path scalarMap = root / "scalar-map.vqual-handoff";
    fs::copy(bundles() / "Pilot.vqual-handoff", scalarMap, fs::copy_options::recursive);
    // A JSON string where the variable map is expected, so it is valid JSON but of the wrong
    // shape.
    write(scalarMap / "handoff/variable-map.json", "\"qual\"");

    struct Case {
        fs::path bundle;
        std::string message; // the start of it, for errors that go on to name a detail
    };
    // The cases follow the order of the import's checks, and each bundle carries only the fault it
    // is named for.
    const std::vector<Case> cases = {
        {root / "absent.vqual-handoff", "This folder is not a valid Narrix handoff bundle."},
        {loop, "Could not open the Narrix handoff: " + loop.string() + " could not be reached: Too many levels of symbolic links."},
        {errors / "plain-file.vqual-handoff", "Narrix handoff is missing handoff/manifest.json."},
        {errors / "no-dataset-no-workspace.vqual-handoff", "Narrix handoff is missing handoff/dataset.csv."},
        {folderManifest, "The file \"handoff/manifest.json\" could not be read"},
        {truncated, "The Narrix handoff manifest (handoff/manifest.json) could not be read"},
        {errors / "version-3.vqual-handoff", "Narrix handoff version 3 is not supported by this Orra Studio build."},
        {errors / "version-0.vqual-handoff", "Narrix handoff version 0 is not supported by this Orra Studio build."},
        {nested, "The Narrix handoff workspace (qual/workspace.json) could not be read"},
        {scalarMap, "The Narrix handoff variable map (handoff/variable-map.json) could not be read"},
        {errors / "header-only.vqual-handoff", "Narrix handoff dataset has no rows."},
        {errors / "unknown-source.vqual-handoff",
         "Narrix handoff references an unknown source (" + pilotSource + ")."},
        {errors / "dropped-row-source.vqual-handoff",
         "Narrix handoff source (" + droppedSource +
             ") refers to row index 3, which matches no case of the dataset."},
    };
    const fs::path destination = root / "out" / "Study.vorra";
    // The parent is created so that only the destination itself is missing, and any file left
    // behind shows up under out.
    fs::create_directories(destination.parent_path());
    for (const Case& c : cases) {
        const std::string message = failure([&] { Importer::importHandoff(c.bundle, destination); });
        // Only the start of the message is compared, because some messages go on to name a detail.
        EXPECT_EQ(message.substr(0, c.message.size()), c.message) << c.bundle.filename() << ": " << message;
        // Each failure must leave out empty, with no package and no temporary file.
        EXPECT_TRUE(tree(root / "out").empty()) << c.bundle.filename();
    }

    // The unknown source is the importer's own error with the upper-case identifier.
    try {
        Importer::importHandoff(errors / "unknown-source.vqual-handoff", destination);
        ADD_FAILURE();
    } catch (const Importer::ImportError& error) {
        // The error also reports its case and the identifier on their own, apart from the
        // sentence.
        EXPECT_EQ(error.errorCase(), Importer::ImportError::Case::unknownSource);
        EXPECT_EQ(error.text(), pilotSource);
    }
}

// A destination that holds something is refused with the project-making
// rule's sentence (an empty folder of this account's is taken, as every road
// that makes a project takes it: see the lifecycle tests).
TEST_F(HandoffImporterTest, AnExistingDestinationFailsAfterTheBundleWasReadAndStaysUntouched) {
    const fs::path destination = root / "Taken.vorra";
    // Fills the destination with a real empty project, so it is not an empty folder.
    OrraProjectArchive::createEmpty(destination, "Taken", std::chrono::system_clock::now());
    // A snapshot of the project's paths, to check afterwards that the import changed nothing.
    const auto held = tree(destination);
    try {
        Importer::importHandoff(bundles() / "Study.vqual-handoff", destination);
        ADD_FAILURE();
    } catch (const OrraProjectError& error) {
        EXPECT_EQ(error.errorCase(), OrraProjectError::Case::writeFailed);
        EXPECT_STREQ(error.what(), "Could not save project: A file already exists at this location.");
    }
    EXPECT_EQ(tree(destination), held);
    // A bundle fault still comes first: the whole bundle is read before the destination is looked at.
    EXPECT_EQ(failure([&] { Importer::importHandoff(bundles() / "errors/header-only.vqual-handoff", destination); }),
              "Narrix handoff dataset has no rows.");
}

TEST_F(HandoffImporterTest, PackagesHoldWhatTheBundlesSay) {
    struct Case {
        std::string name;
        std::string participantColumn;
    };
    for (const Case& c : std::vector<Case>{
             {"Study", "participant_id"}, {"Pilot", "id"}, {"Codebook", "interview_id"}, {"Gaps", "id"}}) {
        SCOPED_TRACE(c.name);
        const fs::path bundle = bundles() / (c.name + ".vqual-handoff");
        // The generator's results for the same bundle, worked out with Python's csv and json.
        const json expected = readJSON(bundles() / "expected" / (c.name + ".json"));
        const fs::path package = root / (c.name + ".vorra");

        // Now is taken before and after the import, to bound the save stamps.
        const auto before = now();
        const Importer::Result result = Importer::importHandoff(bundle, package);
        const auto after = now();

        EXPECT_EQ(result.projectURL, package);
        EXPECT_EQ(result.manifest,
                  OrraQualHandoffBundle::decodeManifest(vantrel::Files::readAll(bundle / "handoff/manifest.json")));
        EXPECT_EQ(result.rowCount, expected["rowCount"]);
        EXPECT_EQ(result.codesImported, expected["codesImported"]);
        const json& leftOut = expected["leftOut"];
        EXPECT_EQ(result.leftOut, (Importer::LeftOut{leftOut["applicationsWithoutCode"], leftOut["themeLinksWithoutCode"],
                                                     leftOut["quoteLinksWithoutCode"], leftOut["quoteLinksWithoutTheme"]}));

        // The manifest, stamped when it was saved.
        const json manifest = readJSON(package / "manifest.json");
        // Only keys the expected manifest lists are compared. Any other keys are not checked.
        for (const auto& [key, value] : expected["manifest"].items()) EXPECT_EQ(manifest[key], value) << key;
        EXPECT_GE(date(manifest["updatedAt"]), before);
        EXPECT_LE(date(manifest["updatedAt"]), after);

        // The qualitative workspace: every id, text and time kept, the save time as "updatedAt".
        json workspace = readJSON(package / "qual/workspace.json");
        EXPECT_GE(date(workspace["updatedAt"]), before);
        EXPECT_LE(date(workspace["updatedAt"]), after);
        // The save time changes on each run, so it is removed before the exact comparison.
        workspace.erase("updatedAt");
        json expectedWorkspace = expected["workspace"];
        // A member check with no date in the generator's result is expected to carry the date that
        // a newly built OrraQualMemberCheck starts with.
        for (json& check : expectedWorkspace["trustworthiness"]["memberChecks"])
            if (check["date"].is_null())
                check["date"] = OrraQualMemberCheck(vantrel::UUID::random(), "", "", "", "").date;
        EXPECT_EQ(workspace, expectedWorkspace) << workspace.dump(1);

        // The dataset is the CSV imported alone, with the map's roles.
        const std::optional<vantrel::ImportedDataset> dataset = OrraProjectDatasetStore::load(package);
        ASSERT_TRUE(dataset);
        // The same CSV is imported on its own through the spreadsheet importer, as the reference
        // the stored dataset must match.
        vantrel::ImportedDataset alone = vantrel::SpreadsheetImporter::importData(bundle / "handoff/dataset.csv");
        ASSERT_EQ(alone.variables.size(), dataset->variables.size());
        for (std::size_t i = 0; i < alone.variables.size(); ++i) {
            vantrel::DataVariable& variable = alone.variables[i];
            const vantrel::DataVariable& stored = dataset->variables[i];
            // The role from the variable map, or null when the map gives this variable none.
            const json role = expected["roles"].value(variable.name, json());
            EXPECT_EQ(vantrel::rawValue(stored.assignedType),
                      role.is_null() ? vantrel::rawValue(variable.assignedType) : role.get<std::string>())
                << variable.name;
            EXPECT_EQ(stored.inferredType, variable.inferredType) << variable.name;
            variable.id = stored.id; // each import makes its own
            // Mapped variables take the stored type and inclusion flags, so the full comparison
            // below checks everything else.
            if (!role.is_null()) {
                variable.assignedType = stored.assignedType;
                variable.includeInDescriptives = stored.includeInDescriptives;
                variable.includeInReliability = stored.includeInReliability;
            }
        }
        EXPECT_EQ(*dataset, alone);

        // Each coded passage and quote lands on its own participant's case.
        const std::vector<std::string> participants = dataset->values(c.participantColumn);
        auto landed = [&](const json& items) {
            std::vector<std::string> names;
            // at() throws on a rowIndex past the last case, which makes the test fail.
            for (const json& item : items) names.push_back(participants.at(item["response"]["rowIndex"].get<std::size_t>()));
            return names;
        };
        EXPECT_EQ(landed(workspace["applications"]), expected["applicationParticipants"].get<std::vector<std::string>>());
        EXPECT_EQ(landed(workspace["quotes"]), expected["quoteParticipants"].get<std::vector<std::string>>());
    }
}

TEST_F(HandoffImporterTest, APackageWhoseWritingFailsIsRemovedSoThatARetrySucceeds) {
    const fs::path bundle = bundles() / "Study.vqual-handoff";
    const fs::path destination = root / "Study.vorra";
    // The import renames four files into place: the new manifest, the stamped
    // manifest, the dataset and the workspace. Fail each in turn.
    for (int failing = 1; failing <= 4; ++failing) {
        SCOPED_TRACE(failing);
        std::atomic<int> renames = 0;
        // Only the failing-th rename fails. The counter is atomic because the hook may be called
        // from any thread that writes.
        vantrel::Files::setWriteFailureInjectionForTesting(
            [&](std::string_view step) { return step == "rename" && ++renames == failing; });
        EXPECT_FALSE(failure([&] { Importer::importHandoff(bundle, destination); }).empty());
        // The hook is reset before the checks, so later writes in the test run normally.
        vantrel::Files::setWriteFailureInjectionForTesting(nullptr);
        // symlink_status also catches a leftover link, even one that points nowhere.
        EXPECT_FALSE(fs::exists(fs::symlink_status(destination)));
        // The whole root must be empty: no package, no partial files and no temporary files.
        EXPECT_EQ(tree(root), std::vector<std::string>{});
    }
    // With the hook gone, the same destination takes a full import of the bundle's 12 rows.
    EXPECT_EQ(Importer::importHandoff(bundle, destination).rowCount, 12);
}

TEST_F(HandoffImporterTest, ImportsOnTwoThreadsGiveThePackagesOfOneAfterTheOther) {
    // Study appears twice, so two threads import the same bundle at the same time into different
    // packages.
    const std::vector<std::string> names = {"Study", "Pilot", "Study", "Codebook"};
    auto importAll = [&](const std::string& prefix, bool parallel) {
        // The jthreads join when the vector is destroyed, so all parallel imports finish before
        // importAll returns.
        std::vector<std::jthread> threads;
        for (std::size_t i = 0; i < names.size(); ++i) {
            // The index is captured by value, because it changes as the loop goes on while the
            // threads still run.
            auto run = [&, i] {
                Importer::importHandoff(bundles() / (names[i] + ".vqual-handoff"),
                                        root / (prefix + std::to_string(i) + ".vorra"));
            };
            if (parallel)
                threads.emplace_back(run);
            else
                run();
        }
    };
    importAll("parallel", true);
    importAll("serial", false);

    // The packages' files, times and the variables' fresh ids aside.
    auto contents = [&](const std::string& package) {
        json files;
        for (const char* file : {"manifest.json", "data/dataset.json", "qual/workspace.json"}) {
            json content = readJSON(root / package / file);
            for (const char* time : {"createdAt", "updatedAt"}) content.erase(time);
            if (content.contains("variables"))
                for (json& variable : content["variables"]) variable.erase("id");
            files[file] = content;
        }
        return files;
    };
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(contents("parallel" + std::to_string(i) + ".vorra"), contents("serial" + std::to_string(i) + ".vorra"))
            << names[i];
}
}  // namespace handoff_importer_tests
