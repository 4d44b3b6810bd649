// The project's dataset in its package: round trips, a stored dataset without
// import diagnostics, absence, and failures that reach the caller unchanged.

#include "project-model/package/OrraProjectDatasetStore.hpp"

#include "VantrelCore/dataset/DatasetJSON.hpp"
#include "VantrelCore/import/CSVImporter.hpp"
#include "VantrelCore/support/Files.hpp"

#include "VantrelCore/tests/TemporaryFolderTest.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <string>

namespace dataset_store_tests {
namespace fs = std::filesystem;
using namespace orra;

namespace {

class DatasetStoreTest : public vantrel::testing::TemporaryFolderTest {
protected:
};

// Quoted cells, a missing marker, a short and a long row, non-ASCII text.
vantrel::ImportedDataset survey() {
    // The header has three fields and the rows have three, two and four; the doubled quotes inside
    // the quoted cell stand for one quote each.
    return vantrel::CSVImporter::importCSV("survey.csv", "id,score,comment\n"
                                                         "1,4,\"good, \"\"really\"\"\"\n"
                                                         "2,NA\n"
                                                         "3,5,sch\xC3\xB6n,extra\n");
}

// A stored dataset from before import diagnostics were kept: no "importMetadata".
constexpr const char* kWithoutImportMetadata = R"({
  "name": "old.csv",
  "headers": ["a", "b"],
  "rows": [["1", "x"], ["2"], ["3", "y", "z"]],
  "variables": [
    {"id": "0f8fad5b-d9cb-469f-a165-70867728950e", "name": "a", "inferredType": "outcome", "assignedType": "outcome",
     "includeInReliability": false, "includeInDescriptives": true, "missingCount": 0, "nonMissingCount": 3,
     "uniqueCount": 3, "sampleValues": ["1", "2", "3"], "warnings": []},
    {"id": "7C9E6679-7425-40DE-944B-E07FC1F90AE7", "name": "b", "inferredType": "text_response",
     "assignedType": "text_response", "includeInReliability": false, "includeInDescriptives": true,
     "missingCount": 1, "nonMissingCount": 2, "uniqueCount": 2, "sampleValues": ["x", "y"], "warnings": []}
  ]
})";

TEST_F(DatasetStoreTest, SaveIntoANewPackageCreatesItsDataFolderAndRoundTrips) {
    const fs::path package = root / "Study.vorra";
    fs::create_directories(package);
    const vantrel::ImportedDataset dataset = survey();
    // All three rows are kept, even though their field counts do not match the header.
    ASSERT_EQ(dataset.rowCount(), 3u);

    OrraProjectDatasetStore::save(dataset, package);
    EXPECT_TRUE(fs::is_regular_file(package / "data" / "dataset.json"));
    // The save writes only the dataset file and creates no package manifest.
    EXPECT_FALSE(fs::exists(package / "manifest.json"));
    EXPECT_TRUE(OrraProjectDatasetStore::hasDataset(package));
    EXPECT_EQ(OrraProjectDatasetStore::load(package), dataset);

    // Saving again replaces the stored dataset.
    vantrel::ImportedDataset changed = dataset;
    // The assigned kind of one variable changes, so the reload can only equal changed if the
    // second save replaced the first.
    changed.variables[1].assignType(vantrel::VariableKind::exclude);
    OrraProjectDatasetStore::save(changed, package);
    EXPECT_EQ(OrraProjectDatasetStore::load(package), changed);
}

TEST_F(DatasetStoreTest, MissingImportMetadataIsRebuiltFromTheTable) {
    fs::create_directories(root / "data");
    // The stored rows have two, one and three cells under two headers.
    write(root / "data" / "dataset.json", kWithoutImportMetadata);

    const std::optional<vantrel::ImportedDataset> loaded = OrraProjectDatasetStore::load(root);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->headers, (std::vector<std::string>{"a", "b"}));
    const vantrel::ImportReadinessMetadata& metadata = loaded->importMetadata;
    EXPECT_EQ(metadata.sourceKind, vantrel::ImportSourceKind::unknown);
    EXPECT_FALSE(metadata.worksheetName);
    // No stored issues to keep: only the two mismatched rows are reported.
    ASSERT_EQ(metadata.issues.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(metadata.issues[i].kind, vantrel::ImportReadinessIssueKind::rowColumnMismatch);
        // Source rows are counted with the header as row 1, so the data rows are 2 to 4, and the
        // short row and the long row are 3 and 4.
        EXPECT_EQ(metadata.issues[i].sourceRowNumber, static_cast<std::int64_t>(i) + 3);
    }
    ASSERT_EQ(metadata.rowSummaries.size(), 3u);
    struct Row {
        std::int64_t sourceRowNumber, originalColumnCount, extraFieldCount, paddedFieldCount;
    };
    // Row 3 has one cell and is padded by one to reach two; row 4 has three cells, one more than
    // the two headers.
    const Row expected[] = {{2, 2, 0, 0}, {3, 1, 0, 1}, {4, 3, 1, 0}};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(metadata.rowSummaries[i].sourceRowNumber, expected[i].sourceRowNumber);
        EXPECT_EQ(metadata.rowSummaries[i].originalColumnCount, expected[i].originalColumnCount);
        // Every row is normalized to the two headers.
        EXPECT_EQ(metadata.rowSummaries[i].normalizedColumnCount, 2);
        EXPECT_EQ(metadata.rowSummaries[i].extraFieldCount, expected[i].extraFieldCount);
        EXPECT_EQ(metadata.rowSummaries[i].paddedFieldCount, expected[i].paddedFieldCount);
    }

    // Once saved, the rebuilt diagnostics are stored and read back as they are.
    OrraProjectDatasetStore::save(*loaded, root);
    // The file written now holds the metadata member itself.
    EXPECT_NE(vantrel::Files::readAll(root / "data" / "dataset.json").find("\"importMetadata\""), std::string::npos);
    EXPECT_EQ(OrraProjectDatasetStore::load(root), loaded);
}

TEST_F(DatasetStoreTest, APackageWithoutADatasetReadsAsAbsent) {
    // A package without a data folder and a path that does not exist both read as absent.
    for (const fs::path& package : {root, root / "missing.vorra"}) {
        EXPECT_FALSE(OrraProjectDatasetStore::load(package)) << package;
        EXPECT_FALSE(OrraProjectDatasetStore::hasDataset(package)) << package;
    }
    // An empty data folder still holds no dataset.
    fs::create_directories(root / "data");
    EXPECT_FALSE(OrraProjectDatasetStore::load(root));
    EXPECT_FALSE(OrraProjectDatasetStore::hasDataset(root));
}

TEST_F(DatasetStoreTest, FailuresPassThroughUnchangedAndKeepTheStoredDataset) {
    // Undecodable: the dataset decoder's own error, naming the key.
    fs::create_directories(root / "bad" / "data");
    // variables is a number where an array belongs, so decoding fails at that key.
    write(root / "bad" / "data" / "dataset.json", R"({"name": "x", "headers": ["a"], "rows": [], "variables": 3})");
    try {
        OrraProjectDatasetStore::load(root / "bad");
        ADD_FAILURE() << "read without error";
    } catch (const vantrel::DatasetDecodingError& error) {
        EXPECT_EQ(error.keyPath(), "variables");
    }
    // The first 200 characters of a valid document: cut-off JSON gives the same kind of decoding
    // error.
    write(root / "bad" / "data" / "dataset.json", std::string(kWithoutImportMetadata).substr(0, 200));
    EXPECT_THROW(OrraProjectDatasetStore::load(root / "bad"), vantrel::DatasetDecodingError);

    // Unreadable: a folder where the file belongs.
    fs::create_directories(root / "folder" / "data" / "dataset.json");
    // hasDataset answers true for a folder at the file's path, while load throws on it.
    EXPECT_TRUE(OrraProjectDatasetStore::hasDataset(root / "folder"));
    EXPECT_THROW(OrraProjectDatasetStore::load(root / "folder"), vantrel::FileReadError);

    // The area folder cannot be created.
    fs::create_directories(root / "file");
    // A regular file named data stands where the area folder must be created.
    write(root / "file" / "data", "not a folder");
    EXPECT_THROW(OrraProjectDatasetStore::save(survey(), root / "file"), vantrel::FileWriteError);

    // A failed write leaves the stored dataset as it was.
    const vantrel::ImportedDataset stored = survey();
    fs::create_directories(root / "kept");
    OrraProjectDatasetStore::save(stored, root / "kept");
    vantrel::ImportedDataset changed = stored;
    changed.name = "changed.csv";
    // Each step's injected failure fails the save, and the reload still equals the dataset stored
    // first.
    for (const char* step : {"open", "write", "sync", "rename"}) {
        vantrel::Files::setWriteFailureInjectionForTesting([step](std::string_view s) { return s == step; });
        EXPECT_THROW(OrraProjectDatasetStore::save(changed, root / "kept"), vantrel::FileWriteError) << step;
        vantrel::Files::setWriteFailureInjectionForTesting(nullptr);
        EXPECT_EQ(OrraProjectDatasetStore::load(root / "kept"), stored) << step;
    }
}

} // namespace
}  // namespace dataset_store_tests
