#include "ArchiveCheckers.hpp"
#include "RouterTestSupport.hpp"

#include "OrraStudio/bridge/BridgeTempFolder.hpp"
#include "OrraStudio/bridge/OrraBridgeSupport.hpp"
#include "OrraStudio/bridge/core/OrraStoredZip.hpp"
#include "OrraStudio/tests/ForeignFileNames.hpp"

#include "VantrelCore/import/StatPackageImporter.hpp"
#include "VantrelCore/import/ZipArchiveReader.hpp"
#include "VantrelCore/support/Base64.hpp"
#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/tests/ScaledFieldBudget.hpp"
#include "VantrelCore/tests/ZipBuilder.hpp"
#include "project-model/field/OrraFieldWorkspaceStore.hpp"
#include "project-model/field/VorraFieldArchive.hpp"
#include "project-model/settings/InMemorySettingsStore.hpp"
#include "testing/TestData.hpp"

#include <gtest/gtest.h>

#include <iterator>

#include <sys/stat.h>

namespace field_package_bridge_tests {

using namespace orra;
using orra::testing::RouterTest;
using nlohmann::json;
namespace fs = std::filesystem;

class FieldPackageBridge : public RouterTest {
protected:
    static constexpr std::string_view kManifest = R"({"format":"vantrel.vorrafield","version":2})";

    fs::path package(const std::vector<std::pair<std::string, std::string>>& list, const std::string& name = "p.vorrafield") {
        std::vector<OrraStoredZip::Member> members;
        for (const auto& [member, bytes] : list) members.push_back({member, bytes});
        const fs::path file = root / name;
        OrraStoredZip::write(file, members);
        return file;
    }
    static std::string sidecar(const std::string& message) { return "Sidecar failed: " + message; }
    // A member of a written package, read by the engine's ZIP reader.
    static std::string member(const fs::path& file, const std::string& name) {
        const std::string bytes = vantrel::Files::readAll(file);
        vantrel::ZipArchiveReader::Directory directory(bytes);
        const vantrel::ZipArchiveReader::Entry* entry = directory.find(name);
        return entry ? directory.data(*entry) : "<none>";
    }
};

// The manifest is read as every road reads a package (any JSON object, its
// refusals the sentences every road gives); one given for writing must name
// the format and a version 1 or 2.
TEST_F(FieldPackageBridge, ManifestFormatAndVersion) {
    struct Case {
        std::string manifest;
        std::string readFailure;  // empty: accepted
        std::string writeFailure;
    };
    const std::string writeVersion = sidecar("Field package version must be 1 or 2.");
    const std::vector<Case> cases{
        {R"({"format":"vantrel.vorrafield","version":1})", "", ""},
        {R"({"format":"vantrel.vorrafield","version":2.0})", "", ""},
        {R"({"format":"vantrel.vorrafield","version":3})", "", writeVersion},
        {R"({"format":"vantrel.vorrafield","version":"2"})", "", writeVersion},
        {R"({"format":"vantrel.vorrafield"})", "", writeVersion},
        {R"({"format":"vantrel.vorrafield","version":1e300})", "", writeVersion},
        {R"({"format":"other","version":2})", "", sidecar("Field package format must be vantrel.vorrafield.")},
        {R"([1, 2])", sidecar("This field package's manifest.json holds no field study: it is not a JSON object."),
         sidecar("parse Field package manifest")},
        // Text that is no JSON: a sentence, never the parser's words.
        {R"({"format":"vantrel.vorrafield",)", sidecar("This field package's manifest.json is not valid JSON."),
         sidecar("The field package's manifest is not JSON text: it goes wrong at byte 32.")},
    };
    for (const Case& c : cases) {
        const fs::path file = package({{"manifest.json", c.manifest}});
        BridgeOutcome read = run("read_field_package_manifest", R"({"path": $1})", file);
        if (c.readFailure.empty()) EXPECT_EQ(read.value, json::parse(c.manifest)) << c.manifest;
        else EXPECT_EQ(read.message, c.readFailure) << c.manifest;

        const fs::path target = root / "written.vorrafield";
        BridgeOutcome written = run("write_field_lab_package", R"({"path": $1, "manifestJson": $2})", target, c.manifest);
        if (c.writeFailure.empty()) {
            EXPECT_TRUE(written.ok) << written.message;
            // The manifest goes in exactly as given.
            EXPECT_EQ(member(target, "manifest.json"), c.manifest);
        } else {
            EXPECT_EQ(written.message, c.writeFailure) << c.manifest;
        }
    }
    EXPECT_EQ(rejection("read_field_package_manifest", R"({"path": $1})", package({{"other.json", "{}"}})),
              sidecar("This file is not a field package: it holds no manifest.json."));
    // Numbers reach the page as the values written: a double that names one
    // exactly, else the text of its digits (no double holds them).
    const json numbers = value("read_field_package_manifest", R"({"path": $1})",
                               package({{"manifest.json", "\xEF\xBB\xBF{\"cases\": [{\"metadata\": {\"participantID\": "
                                                          "12345678901234567890123, \"a\": 3.50, \"b\": 1e400}}]}"}}));
    EXPECT_EQ(numbers["cases"][0]["metadata"],
              json({{"participantID", "12345678901234567890123"}, {"a", 3.5}, {"b", "1e400"}}));
    EXPECT_EQ(rejection("write_field_lab_package", R"({"path": $1, "manifest_json": "{"})", root / "x"),
              sidecar("The field package's manifest is not JSON text: it goes wrong at byte 2."));
}

// Every road that reads a field package (the tablet import, the field
// studio's Open package, the browser-hosted workspace's manifest read)
// accepts and refuses the same packages, with the same sentence: a member no
// road reads that none can read (bzip2, LZMA, deflate64), is damaged or
// passes the budget refuses the package on each, as does a manifest whose
// reading could not be held, counted the same whether the road reads it
// whole or in pieces. A package every road can hold is read on each, and on
// the roads after Open package (the draft read back at the next start,
// Continue to analysis): the tablet study reported, at a thousandth of its
// size against the budget at a thousandth. What the bridge writes, every road
// reads.
TEST_F(FieldPackageBridge, EveryRoadAcceptsAndRefusesTheSamePackages) {
    using vantrel::testing::ZipEntry;
    const std::string manifest = R"({"format":"vantrel.vorrafield","version":2,"cases":[)"
                                 R"({"metadata":{"participantID":"P001"},"quantResponses":[{"id":"q1","likertValue":4}]}]})";
    const std::string deep = R"({"format":"vantrel.vorrafield","version":2,"cases":[],"layout":)" + std::string(300, '[') +
                             std::string(300, ']') + "}";
    const std::string cannotRead = "This field package could not be read. ";
    const std::string method = cannotRead + "The archive uses an unsupported feature. Compression method ";
    // Past its first megabyte (the piece a road reading the file holds at
    // once), a text then 240,000 empty cases: more than a package of its
    // size may take.
    std::string padded = R"({"format":"vantrel.vorrafield","version":2,"note":")" + std::string(1'200'000, 'x') + R"(","cases":[{})";
    for (int i = 1; i < 240'000; ++i) padded += ",{}";
    padded += "]}";
    const fs::path packages = orra::testing::engineTestData() / "packages";
    struct Case {
        std::string name;
        std::vector<ZipEntry> members; // the package; none: the file at `file`
        std::string refusal;           // empty: every road reads it
        fs::path file = {};
        std::uint64_t scale = 1; // the budget's fixed part divided by it
    };
    const std::vector<Case> cases{
        {"a member no road reads", {{"manifest.json", manifest}, {"logs/tablet.txt", "log"}}, ""},
        {"bzip2", {{"manifest.json", manifest}, {"logs/tablet.bz2", "BZh9", 12}}, method + "12 in logs/tablet.bz2."},
        {"LZMA", {{"manifest.json", manifest}, {"logs/tablet.lzma", "]", 14}}, method + "14 in logs/tablet.lzma."},
        {"deflate64", {{"manifest.json", manifest}, {"logs/tablet.d64", "x", 9}}, method + "9 in logs/tablet.d64."},
        {"damaged", {{"manifest.json", manifest}, {"logs/tablet.txt", "log", 0, std::nullopt, 1234u}},
         cannotRead + "The archive is damaged. Checksum mismatch for logs/tablet.txt."},
        {"past the budget", {{"manifest.json", manifest}, {"audio/r1.m4a", "x", 8, 300u << 20}},
         cannotRead + "The archive uses an unsupported feature. Its entries expand to more than 256 MiB, more than an "
                      "archive of its size is read for."},
        {"nested 300 deep", {{"manifest.json", deep}}, "This field package's manifest.json is not valid JSON."},
        {"a manifest too dense to hold", {},
         "This field package's manifest.json holds 0.3 MB, more than the 0.1 MB a package of its size may hold.",
         packages / "dense_manifest.vorrafield"},
        {"a manifest said to pass the budget", {},
         "This field package's manifest.json holds 1073.7 MB, more than the 537.1 MB a package of its size may hold.",
         packages / "manifest_bomb.vorrafield"},
        {"counted past the budget after its first megabyte", {{"manifest.json", padded}},
         "This field package's manifest.json holds 1.9 MB, more than the 1.8 MB a package of its size may hold."},
        {"the tablet study reported, at a thousandth", {}, "", packages / "sparse_study.vorrafield", 1000},
        {"the same study indented", {}, "", packages / "sparse_study_indented.vorrafield", 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = c.members.empty() ? c.file : write(root / "road.vorrafield", vantrel::testing::zipArchive(c.members));
        const vantrel::testing::ScaledFieldBudget budget(c.scale);
        std::string tablet, studio;
        std::optional<vantrel::ImportedDataset> imported;
        std::optional<OrraFieldWorkspace> opened;
        try {
            imported = vantrel::StatPackageImporter::importVorraField(file);
        } catch (const vantrel::StatPackageImportError& error) {
            tablet = error.what();
        }
        try {
            opened = VorraFieldArchive::readPackage(file);
        } catch (const VorraFieldArchiveError& error) {
            studio = error.what();
        }
        const BridgeOutcome bridge = run("read_field_package_manifest", R"({"path": $1})", file);
        EXPECT_EQ(tablet, c.refusal) << "the tablet import";
        EXPECT_EQ(studio, c.refusal) << "Open package";
        EXPECT_EQ(bridge.ok ? "" : bridge.message, c.refusal.empty() ? "" : sidecar(c.refusal)) << "the bridge";
        if (!imported || !opened) continue;
        InMemorySettingsStore settings;
        ASSERT_TRUE(OrraFieldWorkspaceStore::saveDraft(settings, *opened));
        EXPECT_EQ(OrraFieldWorkspaceStore::loadDraft(settings).cases, opened->cases) << "the draft read back";
        const std::optional<vantrel::ImportedDataset> handedOff = VorraFieldArchive::importedDataset(*opened);
        ASSERT_TRUE(handedOff) << "Continue to analysis";
        EXPECT_EQ(handedOff->headers, imported->headers) << "Continue to analysis";
        EXPECT_EQ(handedOff->rows, imported->rows) << "Continue to analysis";
    }
    // The bridge's writer reads what it writes as every road will.
    EXPECT_EQ(rejection("write_field_lab_package", R"({"path": $1, "manifestJson": $2})", root / "deep.vorrafield", deep),
              sidecar("The manifest written would not read again. This field package's manifest.json is not valid JSON."));
    EXPECT_FALSE(fs::exists(root / "deep.vorrafield"));
}

TEST_F(FieldPackageBridge, ArtifactNamesStayInsideTheArtifactsFolder) {
    const fs::path source = write(root / "photo.png", "png bytes");
    const std::vector<std::pair<std::string, std::string>> cases{
        {"artifacts/", "Artifact path is not allowed."},
        {"artifacts/.", "Artifact path is not allowed."},
        {"artifacts/a/b.png", "Artifact path is not allowed."},
        {"artifacts/..png", "Artifact path is not allowed."},
        {"artifacts/a\\b.png", "Artifact path is not allowed."},
        {"artifacts/caf\xc3\xa9.png", "Artifact file name has unsupported characters."},
        {"artifacts/a b.png", "Artifact file name has unsupported characters."},
        {"media/a.png", "Artifact path must be inside artifacts/."},
        {"", "Artifact path must be inside artifacts/."},
    };
    const fs::path target = root / "out.vorrafield";
    write(target, "earlier");
    for (const auto& [stored, message] : cases) {
        EXPECT_EQ(rejection("write_field_lab_package",
                            R"({"path": $1, "manifestJson": $2, "artifacts": [{"stored_path": $3, "source_path": $4}]})",
                            target, kManifest, stored, source),
                  sidecar(message))
            << stored;
    }
    EXPECT_EQ(vantrel::Files::readAll(target), "earlier"); // nothing written on failure

    // Duplicates: the first source wins; the other key spellings are read too.
    const fs::path other = write(root / "other.png", "other bytes");
    EXPECT_EQ(value("write_field_lab_package", R"({"path": $1, "manifestJson": $2, "artifacts": [
                        {"storedPath": "artifacts/A-1_b.png", "sourcePath": $3},
                        {"stored_path": "artifacts/A-1_b.png", "source_path": $4},
                        {"stored_path": "artifacts/c.png", "source_path": $4}]})",
                    target, kManifest, source, other),
              nullptr);
    EXPECT_TRUE(orra::testing::unzipTestPasses(target));
    EXPECT_EQ(orra::testing::pythonZipListing(target),
              "manifest.json:43:2048\nartifacts/A-1_b.png:9:2048\nartifacts/c.png:11:2048\n");
    EXPECT_NE(rejection("write_field_lab_package",
                        R"({"path": $1, "manifestJson": $2, "artifacts": [{"stored_path": "artifacts/x.png", "source_path": $3}]})",
                        target, kManifest, root),
              "");
}

// A write killed midway leaves a hidden temporary beside the package; the
// next write of that package removes it.
TEST_F(FieldPackageBridge, TheNextWriteRemovesWhatAKilledWriteLeft) {
    const fs::path target = root / "study.vorrafield";
    const fs::path leftOver = write(root / ".study.vorrafield.tmp-a1b2c3d4", std::string(4096, 'p'));
    EXPECT_EQ(value("write_field_lab_package", R"({"path": $1, "manifestJson": $2})", target, std::string(kManifest)), nullptr);
    EXPECT_FALSE(fs::exists(leftOver));
    EXPECT_EQ(member(target, "manifest.json"), kManifest);
}

TEST_F(FieldPackageBridge, WriteLimitsHoldAtTheLimitAndFailOneByteOver) {
    const fs::path target = root / "big.vorrafield";
    // The manifest text: padded with spaces to exactly 25 MB.
    std::string manifest(kManifest);
    manifest.resize(26'214'400, ' ');
    EXPECT_EQ(value("write_field_lab_package", R"({"path": $1, "manifestJson": $2})", target, manifest), nullptr);
    manifest.push_back(' ');
    EXPECT_EQ(rejection("write_field_lab_package", R"({"path": $1, "manifestJson": $2})", target, manifest),
              sidecar("Field package manifest is larger than 25 MB."));

    // One artifact of 200 MB, the next filling the package to exactly 250 MB.
    const fs::path largest = sparse(root / "largest.bin", 209'715'200);
    const fs::path rest = sparse(root / "rest.bin", 262'144'000 - 209'715'200 - kManifest.size());
    constexpr std::string_view withArtifacts = R"({"path": $1, "manifestJson": $2, "artifacts": [
        {"stored_path": "artifacts/largest.bin", "source_path": $3}, {"stored_path": "artifacts/rest.bin", "source_path": $4}]})";
    EXPECT_EQ(value("write_field_lab_package", withArtifacts, target, kManifest, largest, rest), nullptr);
    EXPECT_EQ(fs::file_size(target), 262'144'000u + 3 * 30 + 13 + 21 + 18 + 3 * 46 + 13 + 21 + 18 + 22);

    fs::resize_file(rest, fs::file_size(rest) + 1);
    EXPECT_EQ(rejection("write_field_lab_package", withArtifacts, target, kManifest, largest, rest),
              sidecar("Field package is larger than the 250 MB desktop limit."));
    fs::resize_file(largest, 209'715'201);
    EXPECT_EQ(rejection("write_field_lab_package", withArtifacts, target, kManifest, largest, rest),
              sidecar("Artifact " + largest.string() + " is larger than 200 MB."));
}

TEST_F(FieldPackageBridge, ReadLimitsHoldAtTheLimitAndFailOneByteOver) {
    const std::string over = sidecar("Zarav Adazer packages are limited to 250 MB for desktop import.");
    const std::string notAZip = sidecar("This file is not a field package: it is not a ZIP archive.");
    const fs::path file = sparse(root / "zeros.vorrafield", 262'144'000);
    // At the limit the bytes are read (and hold no members).
    EXPECT_EQ(rejection("read_field_package_manifest", R"({"path": $1})", file), notAZip);
    EXPECT_EQ(value("extract_field_artifacts", R"({"path": $1})", file), json::array());
    EXPECT_EQ(value("prepare_artifact", R"({"path": $1})", file), json({{"size", 262'144'000}, {"thumb", ""}}));
    fs::resize_file(file, 262'144'001);
    // The manifest is read as on every road, whatever the package's size.
    EXPECT_EQ(rejection("read_field_package_manifest", R"({"path": $1})", file), notAZip);
    EXPECT_EQ(rejection("extract_field_artifacts", R"({"path": $1})", file), over);
    EXPECT_EQ(rejection("prepare_artifact", R"({"path": $1})", file), sidecar("Artifacts are limited to 250 MB."));

    // Thumbnails for images of 1 byte to 12 MB.
    const fs::path image = sparse(root / "scan.PNG", 12'582'912);
    EXPECT_EQ(value("prepare_artifact", R"({"path": $1})", image)["thumb"].get<std::string>().substr(0, 22), "data:image/png;base64,");
    fs::resize_file(image, 12'582'913);
    EXPECT_EQ(value("prepare_artifact", R"({"path": $1})", image), json({{"size", 12'582'913}, {"thumb", ""}}));
    EXPECT_EQ(value("prepare_artifact", R"({"path": $1})", sparse(root / "empty.jpg", 0)), json({{"size", 0}, {"thumb", ""}}));
    EXPECT_EQ(value("prepare_artifact", R"({"path": $1})", write(root / "notes.txt", "text")), json({{"size", 4}, {"thumb", ""}}));
    ::mkfifo((root / "pipe.png").c_str(), 0600);
    EXPECT_EQ(rejection("prepare_artifact", R"({"path": $1})", root / "pipe.png"),
              "The file \"pipe.png\" could not be read: Not a regular file.");
    EXPECT_NE(rejection("read_field_package_manifest", R"({"path": $1})", root), "");
}

TEST_F(FieldPackageBridge, ExtractionWritesArtifactsIntoThePrivateFolder) {
    const std::string png("\x89PNG\r\n\x1a\n", 8);
    const fs::path file = package({{"manifest.json", std::string(kManifest)},
                                   {"audio/r1.m4a", "audio"},
                                   {"artifacts/p.png", png},
                                   {"artifacts/../escape.png", "no"},
                                   {"artifacts/sub/q.png", "no"},
                                   {"artifacts/notes.txt", "notes"}});
    const json extracted = value("extract_field_artifacts", R"({"path": $1})", file);
    ASSERT_EQ(extracted.size(), 2u);
    EXPECT_EQ(extracted[0]["stored_path"], "artifacts/p.png");
    EXPECT_EQ(extracted[0]["size"], 8);
    EXPECT_EQ(extracted[0]["thumb"], "data:image/png;base64," + vantrel::base64::encode(png));
    EXPECT_EQ(extracted[1]["stored_path"], "artifacts/notes.txt");
    EXPECT_EQ(extracted[1]["thumb"], "");
    // Copied from the package without a thumbnail.
    EXPECT_EQ(vantrel::Files::readAll(extracted[1]["temp_path"].get<std::string>()), "notes");

    const fs::path extractedFile = extracted[0]["temp_path"].get<std::string>();
    EXPECT_EQ(vantrel::Files::readAll(extractedFile), png);
    EXPECT_EQ(extractedFile.parent_path().parent_path(), BridgeTempFolder::path());
    EXPECT_TRUE(extractedFile.parent_path().filename().string().starts_with("vantrel_field_artifacts_"));
    struct stat info {};
    ASSERT_EQ(::stat(BridgeTempFolder::path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_FALSE(fs::exists(root / "escape.png"));
}

// python-duplicate-members.vorrafield (make-study-packages.py, Python's
// zipfile): two members both named artifacts/plan.pdf go to two files.
TEST_F(FieldPackageBridge, ExtractionKeepsMembersOfOneNameApart) {
    const json extracted = value("extract_field_artifacts", R"({"path": $1})",
                                 orra::testing::modelTestData() / "field" / "packages" /
                                     "python-duplicate-members.vorrafield");
    ASSERT_EQ(extracted.size(), 2u);
    EXPECT_EQ(extracted[0]["stored_path"], "artifacts/plan.pdf");
    EXPECT_EQ(extracted[1]["stored_path"], "artifacts/plan.pdf");
    const fs::path first = extracted[0]["temp_path"].get<std::string>();
    const fs::path second = extracted[1]["temp_path"].get<std::string>();
    EXPECT_EQ(first.filename(), "plan.pdf");
    EXPECT_EQ(second.filename(), "plan-2.pdf");
    EXPECT_EQ(vantrel::Files::readAll(first), "%PDF-1.4 first plan");
    EXPECT_EQ(vantrel::Files::readAll(second), "%PDF-1.4 revised plan, longer");
    EXPECT_EQ(extracted[1]["size"], 29);
}

// A member's name longer than a file name may be is extracted under a cut
// name that keeps its extension; two such members stay apart.
TEST_F(FieldPackageBridge, ExtractionCutsAMembersNameToOneTheDiskTakes) {
    const std::string longName = std::string(200, 'p') + "\u00e9" + std::string(100, 'q') + ".png";
    const fs::path file = package({{"manifest.json", std::string(kManifest)},
                                   {"artifacts/" + longName, "first"},
                                   {"artifacts/" + longName.substr(0, 299) + "r.png", "second"}});
    const json extracted = value("extract_field_artifacts", R"({"path": $1})", file);
    ASSERT_EQ(extracted.size(), 2u);
    EXPECT_EQ(extracted[0]["stored_path"], "artifacts/" + longName);
    const fs::path first = extracted[0]["temp_path"].get<std::string>();
    const fs::path second = extracted[1]["temp_path"].get<std::string>();
    EXPECT_NE(first, second);
    for (const fs::path& made : {first, second}) {
        EXPECT_LE(made.filename().string().size(), vantrel::Files::kFileNameBytes);
        EXPECT_EQ(made.extension(), ".png");
    }
    EXPECT_EQ(vantrel::Files::readAll(first), "first");
    EXPECT_EQ(vantrel::Files::readAll(second), "second");
}

// A package cut short has lost its list of members (the central directory at
// its end): it fails as a cut archive before any artifact is written.
TEST_F(FieldPackageBridge, CutPackagesFailAsCutArchives) {
    const std::string cut = sidecar("The Zarav Adazer package ended before a file entry was complete.");
    const fs::path file = package({{"manifest.json", std::string(kManifest)}, {"artifacts/scan.bin", std::string(5000, 's')}});
    const std::string whole = vantrel::Files::readAll(file);
    const std::size_t membersEnd = whole.find("PK\x01\x02");
    for (const std::size_t length : {membersEnd, membersEnd - 1, std::size_t{30 + 13 + 5}, whole.size() - 1}) {
        SCOPED_TRACE(length);
        const fs::path shorter = write(root / "cut.vorrafield", whole.substr(0, length));
        EXPECT_EQ(rejection("read_field_package_manifest", R"({"path": $1})", shorter),
                  sidecar("This file is not a field package: it is not a ZIP archive."));
        EXPECT_EQ(rejection("extract_field_artifacts", R"({"path": $1})", shorter), cut);
    }
}

// Packages other ZIP writers made (project-model/tests/data/field/packages,
// make-tool-packages.py): sizes in data descriptors, deflated members, a
// member "artifacts/." beside real artifacts, and damage named, not hidden.
TEST_F(FieldPackageBridge, PackagesOfOtherWritersReadAndDamageIsNamed) {
    const fs::path packages = orra::testing::modelTestData() / "field" / "packages";
    const std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string photo = png;
    for (int i = 0; i < 50; ++i) photo += "photo of the quay ";
    for (const char* name : {"python-streamed.vorrafield", "zip-fd.vorrafield"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(value("read_field_package_manifest", R"({"path": $1})", packages / name)["study"]["title"], "Harbour crews");
        const json extracted = value("extract_field_artifacts", R"({"path": $1})", packages / name);
        ASSERT_EQ(extracted.size(), 1u);
        EXPECT_EQ(extracted[0]["stored_path"], "artifacts/P001.png");
        EXPECT_EQ(extracted[0]["size"], photo.size());
        EXPECT_EQ(vantrel::Files::readAll(extracted[0]["temp_path"].get<std::string>()), photo);
        EXPECT_EQ(extracted[0]["thumb"], "data:image/png;base64," + vantrel::base64::encode(photo));
    }

    const json extracted = value("extract_field_artifacts", R"({"path": $1})", packages / "python-dot-member.vorrafield");
    ASSERT_EQ(extracted.size(), 2u);
    EXPECT_EQ(extracted[0]["stored_path"], "artifacts/first.png");
    EXPECT_EQ(extracted[1]["stored_path"], "artifacts/P001.png");
    EXPECT_EQ(vantrel::Files::readAll(extracted[1]["temp_path"].get<std::string>()), photo);

    // A damaged artifact fails the extraction, and its folder goes with it.
    const auto folders = [] {
        return std::distance(fs::directory_iterator(BridgeTempFolder::path()), fs::directory_iterator());
    };
    const auto before = folders();
    EXPECT_EQ(rejection("extract_field_artifacts", R"({"path": $1})", packages / "python-damaged-media.vorrafield"),
              sidecar("The archive is damaged. Checksum mismatch for artifacts/P001.png."));
    EXPECT_EQ(folders(), before);
    EXPECT_EQ(rejection("read_field_package_manifest", R"({"path": $1})", packages / "python-damaged-manifest.vorrafield"),
              sidecar("This field package could not be read. The archive is damaged. Checksum mismatch for manifest.json."));
}

TEST_F(FieldPackageBridge, FolderListingIsSortedAndSkipsHiddenFilesAndFolders) {
    const fs::path folder = root / "media";
    write(folder / "b.csv", "");
    write(folder / "a.csv", "");
    write(folder / ".hidden", "");
    fs::create_directories(folder / "sub");
    fs::create_directories(folder / ".git");
    EXPECT_EQ(value("list_folder_files", R"({"path": $1})", folder), json::array({(folder / "a.csv").string(), (folder / "b.csv").string()}));
    EXPECT_EQ(rejection("list_folder_files", R"({"path": $1})", root / "missing"),
              "The folder \"missing\" could not be read: No such file or directory.");
    EXPECT_EQ(rejection("list_folder_files", R"({"path": $1})", folder / "a.csv"),
              "The folder \"a.csv\" could not be read: Not a directory.");
    EXPECT_TRUE(namesNotTaken.empty());
}

// A name that is not UTF-8 text would reach the page as another name (each
// stray byte U+FFFD), which then names no file: such files are left out of
// the list and said, by their bytes, while every UTF-8 name is listed.
TEST_F(FieldPackageBridge, FolderListingLeavesOutNamesThatAreNotTextAndSaysWhich) {
    const fs::path folder = root / "names";
    std::vector<std::string> listed;
    std::vector<fs::path> leftOut;
    for (const orra::testing::ForeignFileName& name : orra::testing::foreignFileNames()) {
        const fs::path file = folder / (name.stem + ".csv");
        write(file, "a\n1\n");
        if (std::string_view(name.encoding) == "UTF-8")
            listed.push_back(file.string());
        else
            leftOut.push_back(file);
    }
    std::sort(leftOut.begin(), leftOut.end());
    EXPECT_EQ(value("list_folder_files", R"({"path": $1})", folder), json(listed));
    ASSERT_EQ(namesNotTaken.size(), 1u);
    EXPECT_EQ(namesNotTaken[0], leftOut);
}

TEST_F(FieldPackageBridge, QuickLookShowsExistingFilesInTheAppsOwnPreview) {
    const fs::path file = write(root / "photo.png", "png");
    EXPECT_EQ(value("quick_look", R"({"path": $1})", file), nullptr);
    EXPECT_EQ(previewer->shown, std::vector<fs::path>{file});
    fs::remove(file);
    EXPECT_EQ(rejection("quick_look", R"({"path": $1})", file), sidecar("That file is no longer on this computer."));
    EXPECT_EQ(rejection("quick_look"), sidecar("That file is no longer on this computer."));
}

TEST_F(FieldPackageBridge, TemporaryCSVNamesAndLimit) {
    const fs::path written = value("write_temp_csv", R"({"name": 7, "contents": "a,b\n1,2\n"})").get<std::string>();
    EXPECT_EQ(written.parent_path(), BridgeTempFolder::path());
    EXPECT_TRUE(written.filename().string().starts_with("vantrel_fieldstudioimport_"));
    EXPECT_TRUE(written.filename().string().ends_with(".csv"));
    EXPECT_EQ(vantrel::Files::readAll(written), "a,b\n1,2\n");

    const std::vector<std::pair<std::string, std::string>> prefixes{
        {"field-studio-import", "fieldstudioimport"},
        {"Zarav Adazer Import!", "zaravadazerimport"},
        {"-.-/!", ""},
        {std::string(100, 'Q'), std::string(72, 'q')},
        {"Über_Größe 2", "über_größe2"},
    };
    for (const auto& [prefix, cleaned] : prefixes) EXPECT_EQ(OrraBridgeSupport::cleanedPrefix(prefix), cleaned) << prefix;

    // 72 letters of four bytes each: the name is cut, its time and extension stay.
    std::string wide;
    for (int i = 0; i < 80; ++i) wide += "\U0001D49C";
    const fs::path cut = value("write_temp_csv", R"({"name": $1, "contents": "a\n"})", wide).get<std::string>();
    EXPECT_LE(cut.filename().string().size(), vantrel::Files::kFileNameBytes);
    EXPECT_TRUE(cut.filename().string().starts_with("vantrel_\U0001D49C\U0001D49C"));
    EXPECT_TRUE(cut.filename().string().ends_with(".csv"));
    EXPECT_EQ(vantrel::Files::readAll(cut), "a\n");

    // The limit lies beyond the largest request the web channel carries, so
    // these two go to the router directly.
    static_assert(BridgeProtocol::maximumRequestBytes < 104'857'600);
    std::string contents(104'857'600, 'x');
    BridgeOutcome atLimit, overLimit;
    int answers = 0;
    router.handle("write_temp_csv", {{"contents", contents}}, [&](BridgeOutcome answer) { atLimit = std::move(answer); ++answers; });
    contents.push_back('x');
    router.handle("write_temp_csv", {{"contents", contents}}, [&](BridgeOutcome answer) { overLimit = std::move(answer); ++answers; });
    ASSERT_TRUE(orra::testing::waitUntil([&] { return answers == 2; }));
    EXPECT_TRUE(atLimit.ok) << atLimit.message;
    EXPECT_EQ(overLimit.message, sidecar("Temporary import CSV is larger than 100 MB."));
}

} // namespace field_package_bridge_tests
