// The engine's folder package: its manifest and the creation of a new package.

#include "VantrelCore/files/VantrelPackageLayout.hpp"
#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/JSON.hpp"
#include "VantrelCore/support/VantrelEngine.hpp"
#include "VantrelCore/tests/TemporaryFolderTest.hpp"

#include "testing/TestData.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace vantrel {
namespace vantrel_package_layout_tests {

namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;
using namespace std::chrono;

VantrelProjectManifest sampleManifest() {
    // 1 March 2025, 09:30:00 UTC.
    return {"Campus climate", sys_days{year{2025} / March / 1} + hours{9} + minutes{30}, std::string(VantrelEngine::version),
            DatasetStorageMode::pointer};
}

// Lists only the direct children of the folder by file name, sorted, so comparisons do not depend
// on the order in which the directory iterator yields entries.
Strings entriesOf(const fs::path& folder) {
    Strings names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Raw storage-mode values must match exactly and in lowercase: a different case, an unknown word
// or an empty string gives an empty optional. The package extension is stored without a leading
// dot.
TEST(VantrelProjectManifest, StorageModesAndVersion) {
    EXPECT_EQ(VantrelEngine::version, "Vantrel native 0.1.0");
    EXPECT_EQ(kEngineVersion, VantrelEngine::version);
    EXPECT_EQ(fromRawValue<DatasetStorageMode>("copy"), DatasetStorageMode::copy);
    EXPECT_EQ(fromRawValue<DatasetStorageMode>("pointer"), DatasetStorageMode::pointer);
    for (const char* other : {"Copy", "POINTER", "link", ""}) EXPECT_FALSE(fromRawValue<DatasetStorageMode>(other));
    EXPECT_EQ(VantrelPackageLayout::packageExtension, "vantrel");
}

// The encoding is frozen in project_manifest.json, which
// package_manifest_check.py reads with Python's json and datetime.fromisoformat.
TEST(VantrelProjectManifest, EncodingIsTheCheckedFile) {
    // The checked file is the fixed reference: encoding must reproduce it byte for byte, and
    // decoding it must give back the same manifest.
    const std::string expected =
        Files::readAll(orra::testing::engineTestData() / "prepare" / "project_manifest.json");
    EXPECT_EQ(sampleManifest().encode(), expected);
    // The encoder ends the text at the closing brace, so the checked file must not end with a
    // newline either.
    EXPECT_NE(expected.back(), '\n');
    EXPECT_EQ(VantrelProjectManifest::decode(expected), sampleManifest());
}

TEST(VantrelProjectManifest, StrictReading) {
    struct Case {
        const char* json;
        const char* message;
    };
    // At an offset of two hours, 11:30 local time is 09:30 UTC, the same instant as
    // sampleManifest. The unknown key "extra" is accepted and ignored rather than rejected.
    const char* complete =
        R"({"createdAt":"2025-03-01T11:30:00+02:00","datasetMode":"copy","engineVersion":"v","projectName":"p","extra":[1]})";
    const VantrelProjectManifest read = VantrelProjectManifest::decode(complete);
    EXPECT_EQ(read.createdAt, sampleManifest().createdAt); // an offset is read as the instant
    EXPECT_EQ(read.datasetMode, DatasetStorageMode::copy);
    // Each malformed input must throw JSONDecodingError with exactly this message. The cases cover
    // a missing key, a number given as the date, enum case sensitivity, null given as a string,
    // truncated JSON, nesting past the stated limit and a top-level array.
    for (const Case& c : {
             Case{R"({"datasetMode":"copy","engineVersion":"v","projectName":"p"})",
                  "The package manifest could not be read: the key \"createdAt\" is missing."},
             Case{R"({"createdAt":1740821400,"datasetMode":"copy","engineVersion":"v","projectName":"p"})",
                  "The package manifest could not be read: \"createdAt\" must be an ISO 8601 date-time."},
             Case{R"({"createdAt":"2025-03-01T09:30:00Z","datasetMode":"Copy","engineVersion":"v","projectName":"p"})",
                  "The package manifest could not be read: \"datasetMode\" has the unknown value \"Copy\"."},
             Case{R"({"createdAt":"2025-03-01T09:30:00Z","datasetMode":"copy","engineVersion":"v"})",
                  "The package manifest could not be read: the key \"projectName\" is missing."},
             Case{R"({"createdAt":"2025-03-01T09:30:00Z","datasetMode":"copy","engineVersion":null,"projectName":"p"})",
                  "The package manifest could not be read: \"engineVersion\" must be a string."},
             Case{R"({"createdAt":"2025-03-01T09:30:00Z",)", "The package manifest could not be read: it is not valid JSON."},
             Case{"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]",
                  "The package manifest could not be read: it is nested more than 64 levels deep."},
             Case{"[]", "The package manifest could not be read: the top level must be an object."},
         }) {
        // If decode returns, ADD_FAILURE records it. An exception of any other type escapes the
        // catch and fails the test.
        try {
            VantrelProjectManifest::decode(c.json);
            ADD_FAILURE() << "read " << c.json;
        } catch (const json::JSONDecodingError& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

// Tests in this fixture build packages under root and create files with the fixture's write
// helper.
class VantrelPackageTest : public testing::TemporaryFolderTest {};

// Neither "studies" nor "2025" exists beforehand, so creation must make every missing parent.
TEST_F(VantrelPackageTest, CreatesExactlyTheEightEntriesWithMissingParents) {
    const fs::path package = root / "studies" / "2025" / "climate.vantrel";
    VantrelPackageLayout::createFolderPackage(package, sampleManifest());
    // requiredEntries is kept in creation order, while entriesOf sorts, so the expected list is
    // sorted before comparing.
    Strings expected(VantrelPackageLayout::requiredEntries.begin(), VantrelPackageLayout::requiredEntries.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(entriesOf(package), expected);
    // The three list files start as an empty JSON array with no trailing newline, and the four
    // folders start empty.
    for (const char* list : {"variable_map.json", "construct_map.json", "audit_log.json"})
        EXPECT_EQ(Files::readAll(package / list), "[]") << list;
    for (const char* folder : {"dataset", "analyses", "method_files", "reports"}) {
        EXPECT_TRUE(fs::is_directory(package / folder)) << folder;
        EXPECT_TRUE(fs::is_empty(package / folder)) << folder;
    }
    EXPECT_EQ(VantrelProjectManifest::decode(Files::readAll(package / "project.json")), sampleManifest());
    // Pins both the contents and the order of requiredEntries, so a change to the list is caught
    // here.
    EXPECT_EQ(VantrelPackageLayout::requiredEntries,
              (std::array<std::string_view, 8>{"project.json", "dataset", "variable_map.json", "construct_map.json",
                                               "analyses", "method_files", "reports", "audit_log.json"}));
}

// A folder that already exists, with a file inside, is reused as it is. Its file survives creation
// untouched.
TEST_F(VantrelPackageTest, ExistingFoldersAreAcceptedExistingFilesAreNeverOverwritten) {
    const fs::path package = root / "p.vantrel";
    fs::create_directories(package / "analyses");
    write(package / "analyses" / "kept.json", "{}");
    VantrelPackageLayout::createFolderPackage(package, sampleManifest());
    EXPECT_EQ(Files::readAll(package / "analyses" / "kept.json"), "{}");

    // A second creation over the package refuses and changes nothing.
    write(package / "audit_log.json", "[\"imported survey\"]");
    // In round one the error names project.json. The loop then deletes project.json and the two
    // maps, so round two writes those three again (named Replacement) and stops at the audit log.
    // The deletion after round two is why project.json is absent at the end.
    VantrelProjectManifest other = sampleManifest();
    other.projectName = "Replacement";
    for (const char* existing : {"project.json", "audit_log.json"}) {
        try {
            VantrelPackageLayout::createFolderPackage(package, other);
            ADD_FAILURE() << "created over an existing package";
        } catch (const FileWriteError& error) {
            // The message ends with the system's text for an existing file.
            EXPECT_STREQ(error.what(), ("The file \"" + std::string(existing) + "\" could not be saved: File exists.").c_str());
        }
        // The next round finds only the changed audit log.
        for (const char* removed : {"project.json", "variable_map.json", "construct_map.json"})
            fs::remove(package / removed);
    }
    EXPECT_EQ(Files::readAll(package / "audit_log.json"), "[\"imported survey\"]");
    EXPECT_FALSE(fs::exists(package / "project.json"));

    // Only a list left over, in a fresh folder: refused before the folders are made.
    const fs::path partial = root / "partial.vantrel";
    // The write helper creates the folder itself. The refusal happens before any folder or
    // project.json is made, so the leftover list is the only entry.
    write(partial / "construct_map.json", "[1]");
    EXPECT_THROW(VantrelPackageLayout::createFolderPackage(partial, sampleManifest()), FileWriteError);
    EXPECT_EQ(entriesOf(partial), Strings{"construct_map.json"});
}

TEST_F(VantrelPackageTest, FailuresArePassedOnAndNothingIsRolledBack) {
    // The parent is a file: the folder cannot be made, nothing is created.
    write(root / "plain-file", "x");
    // Making the folder fails inside std::filesystem, and that filesystem_error reaches the caller
    // unwrapped instead of becoming a FileWriteError.
    EXPECT_THROW(VantrelPackageLayout::createFolderPackage(root / "plain-file" / "p.vantrel", sampleManifest()),
                 fs::filesystem_error);
    EXPECT_EQ(entriesOf(root), Strings{"plain-file"});

    // A failed write of the third list: what came before stays, the failed file is not left half written.
    const fs::path package = root / "p.vantrel";
    // The hook is called with each step's name and fails the step when it returns true. Counting
    // only "write" steps makes the third file write fail. That write is construct_map.json:
    // project.json and variable_map.json come first, and the folders exist before any write.
    int opens = 0;
    Files::setWriteFailureInjectionForTesting([&](std::string_view step) { return step == "write" && ++opens == 3; });
    EXPECT_THROW(VantrelPackageLayout::createFolderPackage(package, sampleManifest()), FileWriteError);
    // Clears the hook so later tests write normally.
    Files::setWriteFailureInjectionForTesting(nullptr);
    EXPECT_EQ(entriesOf(package), (Strings{"analyses", "dataset", "method_files", "project.json", "reports",
                                           "variable_map.json"}));
}

} // namespace
}  // namespace vantrel_package_layout_tests
} // namespace vantrel
