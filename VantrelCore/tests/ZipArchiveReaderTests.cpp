/*
 * Tests for ZipArchiveReader: extraction into a folder, reading one entry by name, directory
 * parsing over a file or over bytes, name decoding, error reporting, the read budget and path
 * checks. Inputs are either fixture archives on disk or archives built in memory by
 * testing::zipArchive. Fault tests then patch single header fields at fixed offsets with putUInt16
 * and putUInt32. Most fault tests parse the central directory first and then read each entry in
 * directory order, so the first error thrown is the one compared.
 */
#include "VantrelCore/import/ZipArchiveReader.hpp"
#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/RegularFile.hpp"

#include "VantrelCore/tests/TemporaryFolderTest.hpp"
#include "VantrelCore/tests/ZipBuilder.hpp"
#include "testing/TestData.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

// Fixtures: VantrelCore/tests/data/zip, written by make_fixtures.py there with
// Python's zipfile; the expected listings are what zipfile / `unzip -l` read.

namespace vantrel {
namespace zip_archive_reader_tests {

namespace {

namespace fs = std::filesystem;
using ZipError = ZipArchiveReader::ZipError;

// Fixtures live under engineTestData()/zip; fixtureBytes loads the whole file so a test can patch
// it in memory.
fs::path fixture(const std::string& name) { return orra::testing::engineTestData() / "zip" / name; }
std::string fixtureBytes(const std::string& name) { return Files::readAll(fixture(name)); }

// Writes little-endian in place without growing the string, so `at + 3` must already lie inside
// `bytes`. For example, 0x0800 through putUInt16 stores 0x00 and then 0x08.
void putUInt32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}
void putUInt16(std::string& bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>(value >> 8);
}
// Takes the last end-record signature. The fault cases patch it at +10 (total entry count) and +16
// (central directory offset), which matches the layout zipArchive writes.
std::size_t endRecord(const std::string& bytes) { return bytes.rfind(std::string("PK\x05\x06", 4)); }
// Finds the first central directory record. Offsets used below: +8 flags, +20 compressed size, +28
// name length, +42 local header offset, +46 first name byte.
std::size_t firstDirectoryRecord(const std::string& bytes) { return bytes.find(std::string("PK\x01\x02", 4)); }

// Snapshot of every file below a folder: relative path -> content.
std::vector<std::pair<std::string, std::string>> tree(const fs::path& root) {
    std::vector<std::pair<std::string, std::string>> files;
    // A folder that was never created gives an empty list, so a test can compare it the same way
    // as an empty one.
    if (!fs::exists(root)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            files.emplace_back(entry.path().lexically_relative(root).string(), Files::readAll(entry.path()));
    // Sorting by path makes the result independent of directory iteration order, so expected lists
    // are written in sorted order.
    std::sort(files.begin(), files.end());
    return files;
}

// The fixture's `root` folder and `write` helper come from TemporaryFolderTest.
class ZipArchiveReaderTest : public testing::TemporaryFolderTest {};

TEST_F(ZipArchiveReaderTest, ExtractsStoredDeflatedAndEmptyEntries) {
    const fs::path out = root / "out";
    ZipArchiveReader::extract(fixture("mixed.zip"), out);
    // These are in path order to match tree(). "caf\xC3\xA9" is the UTF-8 spelling, and the
    // doubled slash in the stored name is collapsed on disk.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"caf\xC3\xA9.txt", "caf\xC3\xA9"},
        {"data/content.csv", fixtureBytes("content.csv")},
        {"data/double.txt", "double slash"}, // "data//double.txt" with one slash
        {"empty-deflated.txt", ""},
        {"empty-stored.txt", ""},
        {"readme.txt", "hello, archive\n"},
    };
    EXPECT_EQ(tree(out), expected);
    // Nothing besides the destination appeared next to it.
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 1);
}

TEST_F(ZipArchiveReaderTest, ExtractionReplacesExistingFilesAndEmptyArchiveWritesNothing) {
    const fs::path out = root / "out";
    fs::create_directories(out);
    // An archive with no entries extracts into an existing folder without error and adds nothing
    // to it.
    ASSERT_NO_THROW(ZipArchiveReader::extract(fixture("empty.zip"), out));
    EXPECT_TRUE(fs::is_empty(out));

    // The 100-byte file is longer than the 15-byte entry, so the check below shows the file is
    // replaced as a whole, not overwritten from its start.
    Files::writeAtomically(out / "readme.txt", std::string(100, 'x'));
    ZipArchiveReader::extract(fixture("mixed.zip"), out);
    EXPECT_EQ(Files::readAll(out / "readme.txt"), "hello, archive\n");
}

TEST_F(ZipArchiveReaderTest, EntryDataByExactName) {
    // Lookup uses the stored name byte for byte: "//" is not collapsed, case matters, and an
    // absent name gives nullopt. A missing archive throws FileReadError rather than ZipError.
    EXPECT_EQ(ZipArchiveReader::entryData(fixture("mixed.zip"), "data/content.csv"), fixtureBytes("content.csv"));
    EXPECT_EQ(ZipArchiveReader::entryData(fixture("mixed.zip"), "data//double.txt"), "double slash");
    EXPECT_EQ(ZipArchiveReader::entryData(fixture("mixed.zip"), "data/double.txt"), std::nullopt);
    EXPECT_EQ(ZipArchiveReader::entryData(fixture("mixed.zip"), "README.TXT"), std::nullopt);
    EXPECT_THROW(ZipArchiveReader::entryData(fixture("missing.zip"), "x"), FileReadError);
}

// A directory read once over the archive's file, by position, finds and reads
// what the same directory over its bytes does, small entries and one larger
// than a read's window alike; a file that shrinks after it was opened fails
// as a cut entry.
TEST_F(ZipArchiveReaderTest, TheDirectoryOfAFileReadsAsThatOfItsBytes) {
    // 3 << 19 is 1,572,864 bytes of seeded random data. This is larger than a single read window,
    // so reading it from the file takes several reads.
    std::string big(3 << 19, '\0');
    std::mt19937 random(7);
    for (char& c : big) c = static_cast<char>(random());
    // zipArchive stores entries uncompressed and in this order. a.txt takes 30 + 5 + 5 = 40 bytes,
    // so big.bin's local header starts at offset 40.
    const std::string bytes = testing::zipArchive({{"a.txt", "first"}, {"big.bin", big}, {"b.txt", "last"}});
    const fs::path file = write(root / "p.zip", bytes);
    {
        const Files::RegularFileReader reader(file);
        ZipArchiveReader::Directory fromFile(reader);
        ZipArchiveReader::Directory fromBytes(bytes);
        ASSERT_EQ(fromFile.entries(), fromBytes.entries());
        // Names are looked up in a different order from how they are stored, so finding an entry
        // cannot depend on walking the file in order.
        for (const char* name : {"b.txt", "big.bin", "a.txt"}) {
            ASSERT_NE(fromFile.find(name), nullptr) << name;
            EXPECT_EQ(fromFile.data(*fromFile.find(name)), fromBytes.data(*fromBytes.find(name))) << name;
        }
        EXPECT_EQ(fromFile.data(*fromFile.find("big.bin")), big);
        EXPECT_EQ(fromFile.find("c.txt"), nullptr);
    }
    const Files::RegularFileReader reader(file);
    ZipArchiveReader::Directory shrinking(reader);
    // Truncates to 40 + 786,432 bytes. big.bin's header survives, but its data, which starts at
    // 77, is cut near halfway. `shrinking` had already read the directory, so only the data read
    // can notice.
    ASSERT_EQ(::truncate(file.c_str(), static_cast<off_t>(40 + big.size() / 2)), 0);
    try {
        shrinking.data(*shrinking.find("big.bin"));
        ADD_FAILURE() << "read";
    } catch (const ZipError& error) {
        EXPECT_TRUE(error == ZipError::corruptArchive("Entry data is truncated for big.bin.")) << error.what();
    }
}

// When several end records are present, the last valid one decides.
TEST(ZipArchiveReaderDirectory, EndRecordNearestTheEndIsTaken) {
    // comment.zip's comment holds a whole end record claiming no entries.
    EXPECT_TRUE(ZipArchiveReader::centralDirectoryEntries(fixtureBytes("comment.zip")).empty());
    // A signature in the last 21 bytes cannot begin a record and is passed over.
    const auto entries = ZipArchiveReader::centralDirectoryEntries(fixtureBytes("comment-tail.zip"));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "inside.txt");
    // Method 0 is stored; the 6-byte sizes and offset 0 describe the one entry placed at the start
    // of the file.
    EXPECT_EQ(entries[0].method, 0);
    EXPECT_EQ(entries[0].compressedSize, 6);
    EXPECT_EQ(entries[0].uncompressedSize, 6);
    EXPECT_EQ(entries[0].localHeaderOffset, 0);
}

// Names as Python's zipfile reads them (name.decode("cp437") without the
// UTF-8 flag, e.g. b"Zo\x89-memo.m4a".decode("cp437") == "Zoë-memo.m4a"),
// but for undeclared names whose bytes are UTF-8, read as UTF-8.
TEST(ZipArchiveReaderDirectory, NamesReadAsDeclaredElseUTF8ElseCodePage437) {
    // `flags` is the general purpose bit field. 0x0800 is its UTF-8 bit, and 0x0808 also sets bit
    // 3, which must not disturb name decoding.
    struct Case {
        std::uint16_t flags;
        std::string stored;
        std::string name;
    };
    // Without the UTF-8 bit, names that are valid UTF-8 are kept as UTF-8 and other names are read
    // as code page 437. With the bit set, invalid bytes become U+FFFD.
    const Case cases[] = {
        {0, "Zo\x89-memo.m4a", "Zo\u00EB-memo.m4a"},
        {0, "\x80\x9B\xE1\xFE.txt", "\u00C7\u00A2\u00DF\u25A0.txt"},
        {0, "\xFFnside.txt", "\u00A0nside.txt"},
        {0, "Zo\u00EB-memo.m4a", "Zo\u00EB-memo.m4a"},
        {0x0800, "Zo\u00EB-memo.m4a", "Zo\u00EB-memo.m4a"},
        {0x0800, "\xFFnside.txt", "\uFFFDnside.txt"},
        {0x0808, "plain.txt", "plain.txt"},
    };
    for (const Case& c : cases) EXPECT_EQ(ZipArchiveReader::memberName(c.stored, c.flags), c.name) << c.stored;

    // The directory keeps the bytes and flags as stored beside the name read.
    std::string bytes = fixtureBytes("comment-tail.zip");
    // +46 is the first name byte, so "inside.txt" becomes "\xFFnside.txt". Without the UTF-8 flag
    // this reads as U+00A0 and nothing is replaced.
    bytes[firstDirectoryRecord(bytes) + 46] = '\xFF';
    auto entries = ZipArchiveReader::centralDirectoryEntries(bytes);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "\u00A0nside.txt");
    EXPECT_EQ(entries[0].storedName, "\xFFnside.txt");
    EXPECT_FALSE(entries[0].nameReplaced);
    // Setting the UTF-8 flag makes the same byte invalid, so the name gets U+FFFD and nameReplaced
    // turns true.
    putUInt16(bytes, firstDirectoryRecord(bytes) + 8, 0x0800);
    entries = ZipArchiveReader::centralDirectoryEntries(bytes);
    EXPECT_EQ(entries[0].name, "\uFFFDnside.txt");
    EXPECT_EQ(entries[0].flags, 0x0800);
    EXPECT_TRUE(entries[0].nameReplaced);
}

// `mutate` may be null when the fixture itself is faulty; `expected` is checked both by equality
// and by message text.
struct FaultCase {
    const char* label;
    const char* fixture;
    std::function<void(std::string&)> mutate;
    ZipError expected;
};

TEST(ZipArchiveReaderFaults, EachFaultGivesItsError) {
    // 21 bytes cannot hold a 22-byte end record. Padding by 65536 bytes pushes the record beyond
    // the comment search window. 0xFFFF and 0xFFFFFFFF are the ZIP64 markers and count as
    // unsupported, while 0xFFFFFF00 is simply an offset past the end. The first directory record
    // belongs to readme.txt, so its faults name that entry.
    const std::vector<FaultCase> cases = {
        {"21 bytes", "empty.zip", [](std::string& b) { b.resize(21); }, ZipError::notAZipFile()},
        {"record beyond the search window", "empty.zip",
         [](std::string& b) { b += std::string(65536, ' '); }, ZipError::notAZipFile()},
        {"count 0xFFFF", "mixed.zip", [](std::string& b) { putUInt16(b, endRecord(b) + 10, 0xFFFF); },
         ZipError::unsupported("ZIP64 archives are not supported.")},
        {"directory offset 0xFFFFFFFF", "mixed.zip",
         [](std::string& b) { putUInt32(b, endRecord(b) + 16, 0xFFFFFFFF); },
         ZipError::unsupported("ZIP64 archives are not supported.")},
        {"directory offset past the end", "mixed.zip",
         [](std::string& b) { putUInt32(b, endRecord(b) + 16, 0xFFFFFF00); },
         ZipError::corruptArchive("Central directory record is malformed.")},
        {"count beyond the records", "mixed.zip",
         [](std::string& b) { putUInt16(b, endRecord(b) + 10, 8); },
         ZipError::corruptArchive("Central directory record is malformed.")},
        {"name past the end", "mixed.zip",
         [](std::string& b) { putUInt16(b, firstDirectoryRecord(b) + 28, 0xFFFF); },
         ZipError::corruptArchive("Central directory record is truncated.")},
        {"sizes 0xFFFFFFFF", "mixed.zip",
         [](std::string& b) { putUInt32(b, firstDirectoryRecord(b) + 20, 0xFFFFFFFF); },
         ZipError::unsupported("ZIP64 archives are not supported.")},
        {"local header moved", "mixed.zip",
         [](std::string& b) { putUInt32(b, firstDirectoryRecord(b) + 42, 1); },
         ZipError::corruptArchive("Local file header is malformed for readme.txt.")},
        {"local header past the end", "mixed.zip",
         [](std::string& b) { putUInt32(b, firstDirectoryRecord(b) + 42, 0xFFFFFFF0); },
         ZipError::corruptArchive("Local file header is malformed for readme.txt.")},
        {"data past the end", "mixed.zip",
         [](std::string& b) { putUInt32(b, firstDirectoryRecord(b) + 20, 0xFFFFFFF0); },
         ZipError::corruptArchive("Entry data is truncated for readme.txt.")},
        {"method 12", "bzip2.zip", nullptr, ZipError::unsupported("Compression method 12 in b.txt.")},
        {"one byte fewer than declared", "short.zip", nullptr,
         ZipError::corruptArchive("Could not decompress short.csv.")},
        {"declared size beyond deflate's ratio", "bomb.zip", nullptr,
         ZipError::unsupported("Entry bomb.bin is larger than its compressed data allows.")},
        {"corrupt deflate stream", "mixed.zip",
         [](std::string& b) {
             // "data/content.csv" is 16 bytes long. find hits the local header first, because it
             // comes before the directory, so `data` points at the first byte of the deflated
             // stream.
             const std::size_t data = b.find("data/content.csv") + 16; // local header name, no extra field
             b[data] = '\xFF';
             b[data + 1] = '\xFF';
         },
         ZipError::corruptArchive("Could not decompress data/content.csv.")},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.label);
        std::string bytes = fixtureBytes(c.fixture);
        // Fixtures that are broken as stored have no mutation.
        if (c.mutate) c.mutate(bytes);
        try {
            // Parsing comes before any entry is read, so directory faults surface before any data
            // fault.
            for (const auto& entry : ZipArchiveReader::centralDirectoryEntries(bytes))
                ZipArchiveReader::entryData(entry, bytes);
            // Reached only if parsing and every read succeeded.
            ADD_FAILURE() << "no error";
        } catch (const ZipError& error) {
            EXPECT_TRUE(error == c.expected) << error.what();
            // This also pins the exact text users see, which the equality check alone might not
            // cover.
            EXPECT_STREQ(error.what(), c.expected.what());
        }
    }
}

TEST(ZipArchiveReaderFaults, MessagesAreTheUsersSentences) {
    // what() of notAZipFile is one sentence. errorDescription of the other kinds puts a fixed
    // sentence for the kind before the detail.
    EXPECT_STREQ(ZipError::notAZipFile().what(), "The file is not a ZIP archive.");
    EXPECT_EQ(ZipError::corruptArchive("Central directory record is malformed.").errorDescription(),
              "The archive is damaged. Central directory record is malformed.");
    EXPECT_EQ(ZipError::unsupported("ZIP64 archives are not supported.").errorDescription(),
              "The archive uses an unsupported feature. ZIP64 archives are not supported.");
}

// long.zip's deflate stream runs past its declared size. Stopping at the declared size gives bytes
// whose CRC-32 does not match, and that mismatch is reported instead of extra output.
TEST(ZipArchiveReaderInflate, LongerStreamCutAtTheDeclaredSizeFailsItsChecksum) {
    const std::string bytes = fixtureBytes("long.zip");
    const auto entries = ZipArchiveReader::centralDirectoryEntries(bytes);
    ASSERT_EQ(entries.size(), 1u);
    try {
        ZipArchiveReader::entryData(entries[0], bytes);
        ADD_FAILURE() << "no error";
    } catch (const ZipError& error) {
        EXPECT_TRUE(error == ZipError::corruptArchive("Checksum mismatch for long.csv.")) << error.what();
    }
}

// Archives that lie: the bytes of one entry claimed by two directory records,
// an entry whose local header lies inside another's data, a wrong checksum.
TEST(ZipArchiveReaderFaults, OverlapsAndChecksumsAreRefused) {
    using testing::ZipEntry;
    // outer.bin's data spans offsets 39 to 238, since its header is 30 bytes and its name is 9.
    std::string inside = testing::zipArchive({{"outer.bin", std::string(200, 'x')}, {"next.txt", "n"}});
    // Point the second record at a local header planted inside the first entry's data.
    const std::string planted = testing::zipArchive({{"inner.txt", "i"}}).substr(0, 31);
    // The 31 bytes are a full 30-byte local header plus one name byte, written over outer.bin's
    // data at offset 40. The replacement keeps the archive's length unchanged.
    inside.replace(40, planted.size(), planted);
    // The last directory record, next.txt's, is pointed at that planted header.
    putUInt32(inside, inside.rfind(std::string("PK\x01\x02", 4)) + 42, 40);
    struct Case {
        const char* label;
        std::string archive;
        ZipError expected;
    };
    // b.txt uses sameBytesAs 0, so its record reuses a.txt's local header. The third case writes a
    // CRC that does not match "text".
    const Case cases[] = {
        {"two records, one entry's bytes",
         testing::zipArchive({{"a.txt", "same"}, {"b.txt", "same", 0, std::nullopt, std::nullopt, 0}}),
         ZipError::corruptArchive("Entries a.txt and b.txt overlap.")},
        {"a local header inside another entry's data", inside,
         ZipError::corruptArchive("Entries outer.bin and next.txt overlap.")},
        {"wrong checksum", testing::zipArchive({{"a.txt", "text", 0, std::nullopt, 0x12345678u}}),
         ZipError::corruptArchive("Checksum mismatch for a.txt.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        try {
            for (const auto& entry : ZipArchiveReader::centralDirectoryEntries(c.archive))
                ZipArchiveReader::entryData(entry, c.archive);
            ADD_FAILURE() << "no error";
        } catch (const ZipError& error) {
            EXPECT_TRUE(error == c.expected) << error.what();
        }
    }
}

// The entries an import reads are charged by the sizes they declare (stored
// ones by their bytes): 256 MiB, or 128 times the archive's size when more.
TEST(ZipArchiveReaderBudget, ChargesDeclaredSizesUpToTheBudget) {
    // Only the fields that charging reads are set.
    auto entry = [](std::uint16_t method, std::int64_t compressed, std::int64_t declared) {
        ZipArchiveReader::Entry e;
        e.name = "part.xml";
        e.method = method;
        e.compressedSize = compressed;
        e.uncompressedSize = declared;
        return e;
    };
    // A MiB is 1,048,576 bytes.
    constexpr std::int64_t MiB = 1 << 20;
    // 128 × 10,000 is far below 256 MiB, so the limit is 256 MiB. 200 MiB plus 50 MiB of stored
    // bytes makes 250 MiB, and adding 7 more would reach 257 MiB and throw.
    ZipArchiveReader::ReadBudget small(10'000);
    small.charge(entry(8, 1000, 200 * MiB));
    small.charge(entry(0, 50 * MiB, 1)); // stored: its bytes count, not what it declares
    try {
        small.charge(entry(8, 1000, 7 * MiB));
        ADD_FAILURE() << "no error";
    } catch (const ZipError& error) {
        EXPECT_TRUE(error == ZipError::unsupported(
                                 "Its entries expand to more than 256 MiB, more than an archive of its size is read for."))
            << error.what();
    }
    // 128 × 4 MiB gives a 512 MiB limit. 500 MiB fits, and another 13 MiB would reach 513 MiB and
    // throw.
    ZipArchiveReader::ReadBudget large(4 * MiB);
    large.charge(entry(8, 1000, 500 * MiB));
    EXPECT_THROW(large.charge(entry(8, 1000, 13 * MiB)), ZipError);
}

TEST_F(ZipArchiveReaderTest, RefusedNamesStopExtractionInsideTheFolder) {
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"escape-dotdot.zip", "../evil.txt"},
        {"escape-nested-dotdot.zip", "a/../../evil.txt"},
        {"escape-absolute.zip", "/x"},
        {"escape-dot.zip", "."},
        {"escape-empty.zip", ""},
    };
    // Each fixture holds first.txt before the refused entry. `out` sits two levels below root, so
    // any write beside it would show up in tree(root).
    for (const auto& [archive, name] : cases) {
        SCOPED_TRACE(archive);
        const fs::path out = root / "nest" / "out";
        try {
            ZipArchiveReader::extract(fixture(archive), out);
            ADD_FAILURE() << "no error";
        } catch (const ZipError& error) {
            EXPECT_TRUE(error == ZipError::corruptArchive("Entry name escapes the archive: " + name));
            EXPECT_EQ(std::string(error.what()), "The archive is damaged. Entry name escapes the archive: " + name);
        }
        // The entry before the refused one stays; nothing lands beside the folder.
        EXPECT_EQ(tree(root), (std::vector<std::pair<std::string, std::string>>{{"nest/out/first.txt", "first"}}));
        // Clears the folder so each case starts from an empty root.
        fs::remove_all(root / "nest");
    }
}

TEST(ZipArchiveReaderNames, SanitizedPaths) {
    // Empty segments collapse, "." segments stay, and a ".." segment, a name with no segments, or
    // a NUL byte is refused.
    EXPECT_EQ(ZipArchiveReader::sanitizedPath("a//b/c.txt"), "a/b/c.txt");
    EXPECT_EQ(ZipArchiveReader::sanitizedPath("a/./b"), "a/./b");
    EXPECT_EQ(ZipArchiveReader::sanitizedPath("a\\..\\b"), "a\\..\\b"); // backslash is a plain character
    EXPECT_EQ(ZipArchiveReader::sanitizedPath("a/../b"), std::nullopt);
    EXPECT_EQ(ZipArchiveReader::sanitizedPath("//"), std::nullopt);
    EXPECT_EQ(ZipArchiveReader::sanitizedPath(std::string("a\0/b", 4)), std::nullopt);
}

TEST(ZipArchiveReaderNames, ResolvedPathsStayInsideTheArchive) {
    // "." and ".." are resolved as text. Climbing above the top or ending up empty gives nullopt.
    EXPECT_EQ(ZipArchiveReader::resolvedPath("xl/../xl/./worksheets//sheet1.xml"), "xl/worksheets/sheet1.xml");
    EXPECT_EQ(ZipArchiveReader::resolvedPath("xl/worksheets/../../docProps/app.xml"), "docProps/app.xml");
    EXPECT_EQ(ZipArchiveReader::resolvedPath("a\\..\\b"), "a\\..\\b"); // backslash is a plain character
    EXPECT_EQ(ZipArchiveReader::resolvedPath("xl/../../escape.xml"), std::nullopt);
    EXPECT_EQ(ZipArchiveReader::resolvedPath("xl/.."), std::nullopt);
    EXPECT_EQ(ZipArchiveReader::resolvedPath("./"), std::nullopt);
}

TEST_F(ZipArchiveReaderTest, SymbolicLinksInTheDestinationAreNotFollowed) {
    const fs::path out = root / "out";
    const fs::path outside = root / "outside";
    fs::create_directories(out);
    fs::create_directories(outside);
    fs::create_directory_symlink(outside, out / "link");
    // The directory link does not let extraction write into `outside`; it throws ZipError and
    // `outside` stays empty.
    EXPECT_THROW(ZipArchiveReader::extract(fixture("through-link.zip"), out), ZipError);
    EXPECT_TRUE(fs::is_empty(outside));

    Files::writeAtomically(outside / "victim.txt", "keep");
    fs::create_symlink(outside / "victim.txt", out / "readme.txt");
    // A file symlink where readme.txt would go makes extraction throw filesystem_error, and the
    // linked file keeps its content.
    EXPECT_THROW(ZipArchiveReader::extract(fixture("mixed.zip"), out), fs::filesystem_error);
    EXPECT_EQ(tree(outside), (std::vector<std::pair<std::string, std::string>>{{"victim.txt", "keep"}}));
}

} // namespace
}  // namespace zip_archive_reader_tests
} // namespace vantrel
