/*
 * Tests OrraQualWorkspaceStore, which keeps a workspace in package/qual/workspace.json. The tests
 * cover load and save round trips and the stamping of updatedAt on the written copy only. They
 * also cover how a missing file is told apart from one that cannot be read or written, and that a
 * failed write leaves the previous file intact with no stray files. Last come moving an unreadable
 * file aside and writing invalid UTF-8 text with replacement characters. Each test works under the
 * temporary root given by TemporaryFolderTest.
 */
#include "project-model/qual/OrraQualWorkspaceStore.hpp"

#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/ISODate.hpp"

#include "VantrelCore/tests/TemporaryFolderTest.hpp"
#include "testing/TestData.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <unistd.h>

namespace qual_workspace_store_tests {
namespace fs = std::filesystem;
using namespace orra;

namespace {

// The parse result is dereferenced unchecked, so this is only for well-formed literal timestamps.
std::chrono::sys_seconds at(std::string_view iso) { return *vantrel::ISODate::parse(iso); }
// Floored to whole seconds so it compares fairly with the second-resolution updatedAt a save
// writes.
std::chrono::sys_seconds now() { return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()); }

class QualWorkspaceStoreTest : public vantrel::testing::TemporaryFolderTest {
protected:
    fs::path file(const fs::path& package) const { return package / "qual" / "workspace.json"; }

    // One code and one application that refers to it. updatedAt is set to a fixed old time, so a
    // test can tell whether a save stamped a new one.
    static OrraQualWorkspace sample() {
        OrraQualWorkspace w;
        w.formatVersion = 3;
        w.selectedVariableName = "Q5";
        const auto code = vantrel::UUID::random();
        w.codes = {{code, "Workload", "", at("2025-03-05T14:30:00Z")}};
        w.applications = {{vantrel::UUID::random(), {0, "Q5"}, code, std::nullopt, "", at("2025-03-05T14:31:10Z")}};
        w.updatedAt = at("2020-01-01T00:00:00Z");
        return w;
    }

};

} // namespace

TEST_F(QualWorkspaceStoreTest, ExampleFileLoadsAndResavesToEqualJSON) {
    const std::string original =
        vantrel::Files::readAll(orra::testing::modelTestData() / "qual" / "example-workspace.json");
    write(file(root), original);
    const std::optional<OrraQualWorkspace> loaded = OrraQualWorkspaceStore::load(root);
    ASSERT_TRUE(loaded);
    OrraQualWorkspaceStore::save(*loaded, root);

    nlohmann::json before = nlohmann::json::parse(original);
    nlohmann::json after = nlohmann::json::parse(vantrel::Files::readAll(file(root)));
    // A save always stamps a new updatedAt, so that key is compared separately and removed before
    // the rest must match exactly.
    EXPECT_NE(after["updatedAt"], before["updatedAt"]);
    before.erase("updatedAt");
    after.erase("updatedAt");
    EXPECT_EQ(after, before);
}

// The package folder exists but its qual subfolder does not, so save must create it.
TEST_F(QualWorkspaceStoreTest, SaveStampsOnlyTheWrittenCopyAndCreatesItsFolder) {
    const fs::path package = root / "Study.vorra";
    fs::create_directories(package);
    const OrraQualWorkspace workspace = sample();
    const auto before = now();
    OrraQualWorkspaceStore::save(workspace, package);
    const auto after = now();

    // The caller's workspace keeps its old stamp; only the file gets the save time.
    EXPECT_EQ(workspace.updatedAt, at("2020-01-01T00:00:00Z"));
    const std::optional<OrraQualWorkspace> loaded = OrraQualWorkspaceStore::load(package);
    ASSERT_TRUE(loaded);
    // The stamp must fall within the save call, between the two clock readings.
    EXPECT_GE(loaded->updatedAt, before);
    EXPECT_LE(loaded->updatedAt, after);
    OrraQualWorkspace expected = workspace;
    expected.updatedAt = loaded->updatedAt;
    EXPECT_EQ(*loaded, expected);
}

// Load returns no workspace when the file or the package is missing. Any other failure propagates
// as a typed exception instead of being reported as absent.
TEST_F(QualWorkspaceStoreTest, MissingFileIsAbsentAndFailuresAreThrownUnchanged) {
    EXPECT_FALSE(OrraQualWorkspaceStore::load(root));
    EXPECT_FALSE(OrraQualWorkspaceStore::load(root / "no-such-package"));

    write(file(root), "{\"codes\": \"none\"}");
    EXPECT_THROW(OrraQualWorkspaceStore::load(root), vantrel::json::JSONDecodingError);

    fs::remove_all(root / "qual");
    fs::create_directories(file(root)); // a folder where the file belongs
    EXPECT_THROW(OrraQualWorkspaceStore::load(root), vantrel::FileReadError);

    fs::remove_all(root / "qual");
    write(root / "qual", "a file where the folder belongs");
    EXPECT_THROW(OrraQualWorkspaceStore::save(sample(), root), vantrel::FileWriteError);
}

TEST_F(QualWorkspaceStoreTest, FailedWriteKeepsThePreviousFile) {
    OrraQualWorkspaceStore::save(sample(), root);
    const std::string previous = vantrel::Files::readAll(file(root));
    // Each step of the write is made to fail in turn through the injection hook, which receives
    // the step's name.
    for (const char* step : {"open", "write", "sync", "rename"}) {
        SCOPED_TRACE(step);
        vantrel::Files::setWriteFailureInjectionForTesting([step](std::string_view s) { return s == step; });
        OrraQualWorkspace changed = sample();
        changed.codes.clear();
        EXPECT_THROW(OrraQualWorkspaceStore::save(changed, root), vantrel::FileWriteError);
        // The hook is cleared before the checks, so the reads below and the next iteration run
        // without failures.
        vantrel::Files::setWriteFailureInjectionForTesting(nullptr);
        EXPECT_EQ(vantrel::Files::readAll(file(root)), previous);
        // Exactly one entry remains in qual, so a failed write leaves no temporary file behind.
        EXPECT_EQ(std::distance(fs::directory_iterator(root / "qual"), fs::directory_iterator()), 1);
    }
}

TEST_F(QualWorkspaceStoreTest, UnreadableFileIsMovedAsideBeforeASaveOverIt) {
    // With no file present there is nothing to move, so no path is returned.
    EXPECT_FALSE(OrraQualWorkspaceStore::moveAside(root, at("2026-12-12T17:45:00Z")));

    const std::string broken = "{\"codes\": [ {\"id\": 1} ]}";
    write(file(root), broken);
    EXPECT_THROW(OrraQualWorkspaceStore::load(root), vantrel::json::JSONDecodingError);
    const std::optional<fs::path> aside = OrraQualWorkspaceStore::moveAside(root, at("2026-12-12T17:45:00Z"));
    ASSERT_TRUE(aside);
    // The time is written in compact UTC form: 2026-12-12T17:45:00Z gives "20261212T174500Z".
    EXPECT_EQ(*aside, root / "qual" / "workspace.unreadable-20261212T174500Z.json");
    EXPECT_EQ(vantrel::Files::readAll(*aside), broken);
    // Once the file is moved aside, the package reads as having no workspace, so a later save
    // starts fresh.
    EXPECT_FALSE(OrraQualWorkspaceStore::load(root));

    OrraQualWorkspaceStore::save(sample(), root);
    EXPECT_TRUE(OrraQualWorkspaceStore::load(root));
    // The new save leaves the moved-aside copy untouched.
    EXPECT_EQ(vantrel::Files::readAll(*aside), broken);
}

// Text that is not valid UTF-8 (a variable name from a badly encoded import)
// must not make every later save fail: it is written with U+FFFD in place of
// the bad bytes.
TEST_F(QualWorkspaceStoreTest, InvalidUTF8TextIsSavedWithReplacementCharacters) {
    OrraQualWorkspace workspace = sample();
    // The literal is split so that the hex escape stops after ff; written as one piece, "\xff5"
    // would be read as a single longer escape.
    workspace.selectedVariableName = "Q\xff"
                                     "5";
    workspace.applications[0].response.variableName = "Q\xff"
                                                      "5";
    OrraQualWorkspaceStore::save(workspace, root);
    const std::optional<OrraQualWorkspace> loaded = OrraQualWorkspaceStore::load(root);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->selectedVariableName, std::optional<std::string>("Q\uFFFD5"));
    EXPECT_EQ(loaded->applications[0].response.variableName, "Q\uFFFD5");
}
}  // namespace qual_workspace_store_tests
