/*
 * Checks the stored-only ZIP writer against Python-made fixtures, standard tools and the engine's
 * reader. packStored lays the whole archive out in memory, and writeStored streams members from
 * memory or from files into a target path. The in-memory result is the yardstick that each
 * streamed write is compared to. The tests cover exact bytes, record offsets, refusals at the
 * format's field widths, lookups through ZipArchiveReader::Directory, and writes that are
 * abandoned partway. The StoredZipStreaming fixture gives each test its own temporary folder,
 * which it removes before and after the test.
 */
#include "project-model/field/OrraZipArchive.hpp"
#include "project-model/field/StoredZipWriter.hpp"

#include "VantrelCore/import/ZipArchiveReader.hpp"
#include "VantrelCore/support/Files.hpp"
#include "testing/TestData.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>
#include <unistd.h>

namespace field_zip_archive_tests {
using namespace orra;
namespace Zip = orra::OrraZipArchive;

namespace {

std::filesystem::path zipFixture(const char* name) { return orra::testing::modelTestData() / "field" / "zip" / name; }

// The entries of make-zip-fixtures.py, in its order.
struct NamedBytes {
    std::string name;
    std::string data;
};

// Builds the four reference members afresh on each call, so that each test can compare them or
// change its own copy.
std::vector<NamedBytes> referenceEntries() {
    std::string ramp;
    for (int i = 0; i < 256; ++i) ramp.push_back(static_cast<char>(i));
    // The audio member holds 535 bytes: 256 + 4 + 19 + 256. A local-header signature sits in its
    // middle, so a reader that scans for signatures instead of taking sizes from the headers would
    // split it wrongly.
    std::string audio = ramp + "PK\x03\x04 inside stored data" + std::string(ramp.rbegin(), ramp.rend());
    std::string jpeg = "\xff\xd8\xff";
    // The JPEG member is 3 marker bytes plus 300 × 4 = 1203 bytes in all.
    for (int i = 0; i < 300; ++i) jpeg += "jpeg";
    return {{"manifest.json", "{\n  \"format\": \"vantrel.vorrafield\"\n}"},
            {"audio/take one.m4a", audio},
            {"media/empty.txt", ""},
            {"artifacts/photo.jpg", jpeg}};
}

std::vector<Zip::Entry> entriesOf(const std::vector<NamedBytes>& named) {
    std::vector<Zip::Entry> entries;
    for (const NamedBytes& entry : named) entries.push_back({entry.name, entry.data});
    return entries;
}

// Reads a 32-bit little-endian field, the byte order of every ZIP header field. The caller must
// keep at + 4 within the string.
std::uint32_t u32At(const std::string& bytes, std::size_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

} // namespace

TEST(FieldZipArchive, WritesTheBytesPythonZipfileWritesForStoredEntries) {
    // stored.zip passed zipfile's testzip() and `unzip -t` when it was made.
    const std::optional<std::string> packed = Zip::packStored(entriesOf(referenceEntries()));
    ASSERT_TRUE(packed);
    EXPECT_EQ(*packed, vantrel::Files::readAll(zipFixture("stored.zip")));
}

TEST(FieldZipArchive, RecordLayoutForNoEntryAndForOneEntry) {
    const std::optional<std::string> none = Zip::packStored({});
    ASSERT_TRUE(none);
    // With no members, the archive is only the 22-byte end record: its signature, then zero
    // counts, size, offset and comment length.
    EXPECT_EQ(*none, std::string("PK\x05\x06", 4) + std::string(18, '\0'));

    const std::string data(100, 'x');
    const std::optional<std::string> one = Zip::packStored({{"manifest.json", data}});
    ASSERT_TRUE(one);
    // 124 bytes of records: a 30-byte local header plus the 13-byte name (43), a 46-byte central
    // record plus the name (59), and the 22-byte end record.
    ASSERT_EQ(one->size(), 124u + data.size());
    // The end record is the last 22 bytes, since there is no archive comment. Its size field is at
    // +12 and its offset field at +16.
    const std::size_t end = one->size() - 22;
    EXPECT_EQ(u32At(*one, end + 12), 59u);               // central directory size
    // The directory starts right after the one local record and its 100 data bytes, at 143.
    EXPECT_EQ(u32At(*one, end + 16), 43u + data.size()); // and where it starts
    // 0x02014B50 is the central directory header signature read little-endian, found at the offset
    // the end record gives.
    EXPECT_EQ(u32At(*one, 43 + data.size()), 0x02014B50u);
}

TEST(FieldZipArchive, StandardToolsVerifyAnArchiveOfManyAndUnusualEntries) {
    // Takes in a non-ASCII name and a name used twice, then 300 members of 0 to 299 bytes, each
    // filled with its own index as a byte.
    std::vector<NamedBytes> named = {{"Études/naïve ✓.txt", "accented name"}, {"twice", "first"}, {"twice", "second"}};
    for (int i = 0; i < 300; ++i) named.push_back({"media/file-" + std::to_string(i) + ".bin", std::string(i, char(i))});
    const std::optional<std::string> packed = Zip::packStored(entriesOf(named));
    ASSERT_TRUE(packed);
    // The process id in the name keeps concurrent runs from writing the same temporary file.
    const std::filesystem::path path = std::filesystem::temp_directory_path() / ("orra-zip-kit-check-" + std::to_string(::getpid()) + ".zip");
    vantrel::Files::writeAtomically(path, *packed);
    // -t tests every member's CRC and -qq silences the listing. Only the exit status is checked.
    const std::string command = "unzip -tqq '" + path.string() + "' > /dev/null 2>&1";
    const int status = std::system(command.c_str());
    // The file is removed before the expectation, so a failing run leaves nothing behind.
    std::filesystem::remove(path);
    EXPECT_EQ(status, 0) << "unzip -t rejected the archive (is unzip installed? scripts/install-deps adds it)";
}

TEST(FieldZipArchive, RefusesInputBeyondTheFormatsFieldWidths) {
    EXPECT_FALSE(Zip::packStored({{std::string(Zip::maxNameBytes + 1, 'n'), ""}}));
    // Exactly maxNameBytes is still accepted, so the limit is inclusive.
    EXPECT_TRUE(Zip::packStored({{std::string(Zip::maxNameBytes, 'n'), ""}}));
    EXPECT_FALSE(Zip::packStored(std::vector<Zip::Entry>(Zip::maxEntries + 1, Zip::Entry{"e", ""})));
    // Local records reaching past 4 GiB: the views are never read when refused.
    static const char byte = 0;
    const std::string_view huge(&byte, std::size_t{1} << 31);
    // Each view claims 2^31 bytes, so the second member's data would end past 2^32, beyond what
    // 32-bit offsets can hold.
    EXPECT_FALSE(Zip::packStored({{"a", huge}, {"b", huge}}));
}

// The packages' reader (the engine's directory, read once) finds every entry
// of the stored, deflated and streamed archives: sizes only in data
// descriptors read like any other.
TEST(FieldZipArchive, TheDirectoryReadsEveryEntryOfStoredDeflatedAndStreamedArchives) {
    for (const char* fixture : {"stored.zip", "deflated.zip", "streamed.zip"}) {
        const std::string archive = vantrel::Files::readAll(zipFixture(fixture));
        // The directory is read once from the whole archive held in memory, then queried for each
        // member.
        vantrel::ZipArchiveReader::Directory directory(archive);
        for (const NamedBytes& entry : referenceEntries()) {
            const vantrel::ZipArchiveReader::Entry* found = directory.find(entry.name);
            ASSERT_NE(found, nullptr) << fixture << ": " << entry.name;
            EXPECT_EQ(directory.data(*found), entry.data) << fixture << ": " << entry.name;
        }
        // Lookups match whole names exactly and are case-sensitive.
        EXPECT_EQ(directory.find("manifest"), nullptr) << "a prefix of a name";
        EXPECT_EQ(directory.find("Manifest.json"), nullptr) << "another letter case";
    }
    // With a duplicated name, find returns the member written first.
    const std::string twice = *Zip::packStored({{"same", "first"}, {"same", "second"}});
    vantrel::ZipArchiveReader::Directory directory(twice);
    EXPECT_EQ(directory.data(*directory.find("same")), "first");
}

// A folder of the test's own for files streamed into archives.
class StoredZipStreaming : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep each test's folder apart from other tests and
        // other runs.
        folder = std::filesystem::temp_directory_path() /
                 ("orra-zip-stream-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears anything a crashed earlier run left under the same name.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::filesystem::path file(const std::string& name, const std::string& bytes) const {
        const std::filesystem::path path = folder / name;
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete when the path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        // Sorted file names only, so the comparison does not depend on the order in which the
        // directory is listed.
        for (const auto& entry : std::filesystem::directory_iterator(folder)) found.push_back(entry.path().filename());
        std::sort(found.begin(), found.end());
        return found;
    }

    std::filesystem::path folder;
};

// Bytes read from files while the archive is written (header first, its CRC
// and sizes filled in afterwards) give the archive laid out in memory: the
// reference entries as Python wrote them, and a member of several buffers.
TEST_F(StoredZipStreaming, MembersReadFromFilesGiveTheSameArchive) {
    std::vector<NamedBytes> named = referenceEntries();
    std::string large;
    std::mt19937 random(5);
    // The fixed seed 5 makes the 3 MiB + 7 bytes the same on every run. The odd length leaves a
    // partial last buffer.
    for (int i = 0; i < (3 << 20) + 7; ++i) large.push_back(static_cast<char>(random() & 0xFF));
    named.push_back({"media/large.bin", large});

    // The archive is written once with no flags and once with 0x0800, the general-purpose bit that
    // marks names as UTF-8. Each result must equal packStored with the same flags.
    for (const std::uint16_t flags : {0, 0x0800}) {
        std::vector<Zip::Entry> fromFiles;
        for (std::size_t i = 0; i < named.size(); ++i) {
            // Every other member from memory, the rest from files.
            if (i % 2 == 0) fromFiles.push_back({named[i].name, {}, file("source-" + std::to_string(i), named[i].data)});
            else fromFiles.push_back({named[i].name, named[i].data});
        }
        const std::filesystem::path target = folder / "package.zip";
        std::vector<std::uint64_t> lastRead(named.size(), 0);
        // The callback gets a member's index and the bytes read from it so far. Each report must
        // be larger than the one before it for that member.
        ASSERT_TRUE(Zip::writeStored(target, fromFiles, flags, [&](std::size_t entry, std::uint64_t read) {
            EXPECT_GT(read, lastRead[entry]);
            lastRead[entry] = read;
        }));
        const std::string written = vantrel::Files::readAll(target);
        EXPECT_EQ(written, *Zip::packStored(entriesOf(named), flags)) << flags;
        // packStored also reads members that have only a path, and must give the same bytes as the
        // streamed write.
        EXPECT_EQ(*Zip::packStored(fromFiles, flags), written) << flags;
        EXPECT_EQ(lastRead[4], large.size()); // seen as it was read
        EXPECT_EQ(lastRead[2], 0u);           // an empty file reads nothing
    }
    const std::vector<NamedBytes> reference = referenceEntries();
    std::vector<Zip::Entry> allFromFiles;
    for (std::size_t i = 0; i < reference.size(); ++i)
        allFromFiles.push_back({reference[i].name, {}, file("reference-" + std::to_string(i), reference[i].data)});
    // With the default flags and no callback, a write made only from files reproduces the Python
    // fixture byte for byte.
    ASSERT_TRUE(Zip::writeStored(folder / "reference.zip", allFromFiles));
    EXPECT_EQ(vantrel::Files::readAll(folder / "reference.zip"), vantrel::Files::readAll(zipFixture("stored.zip")));
}

// A source that cannot be read, or a reader's refusal midway, abandons the
// write: the earlier archive stays whole and no temporary file is left.
TEST_F(StoredZipStreaming, AnAbandonedWriteLeavesTheEarlierArchive) {
    const std::filesystem::path target = file("package.zip", "earlier archive");
    // A file of 2 MiB + 1 bytes takes more than one read. Progress passes the 1 MiB threshold
    // midway, after some of the archive has been written.
    const std::filesystem::path media = file("media.bin", std::string((2 << 20) + 1, 'm'));
    struct Refused {};
    EXPECT_THROW(Zip::writeStored(target, {{"manifest.json", "{}"}, {"media.bin", {}, media}}, 0,
                                  [](std::size_t, std::uint64_t read) {
                                      if (read > (1 << 20)) throw Refused{};
                                  }),
                 Refused);
    // A missing source file throws FileReadError after the manifest member has already been
    // handled.
    EXPECT_THROW(Zip::writeStored(target, {{"manifest.json", "{}"}, {"gone.bin", {}, folder / "gone.bin"}}),
                 vantrel::FileReadError);
    // A directory given as a source cannot be read as a file and fails the same way.
    EXPECT_THROW(Zip::writeStored(target, {{"folder", {}, folder}}), vantrel::FileReadError);
    // Past the format's fields before anything is written.
    EXPECT_FALSE(Zip::writeStored(target, {{std::string(Zip::maxNameBytes + 1, 'n'), ""}}));
    EXPECT_EQ(vantrel::Files::readAll(target), "earlier archive");
    // Only the two files the test made remain, so every abandoned write removed its temporary
    // file.
    EXPECT_EQ(names(), (std::vector<std::string>{"media.bin", "package.zip"}));
}
}  // namespace field_zip_archive_tests
