/*
 * Tests OrraStoredZip in two ways. Archives it writes are checked by outside tools (unzip and a
 * Python listing) and read back through the engine's ZIP reader. Writes it must refuse throw
 * OrraV6ShellError and leave no file behind. A write that fails at its sync step leaves the
 * earlier file unchanged. The fixture's failure() turns a refused call into its message, and
 * pairs() turns archive bytes into name/contents pairs that compare directly with the input list.
 */
#include "ArchiveCheckers.hpp"
#include "BridgeTestSupport.hpp"

#include "OrraStudio/bridge/core/OrraStoredZip.hpp"
#include "OrraStudio/bridge/core/OrraV6ShellError.hpp"

#include "VantrelCore/import/ZipArchiveReader.hpp"
#include "VantrelCore/support/Files.hpp"

#include <gtest/gtest.h>

namespace stored_zip_tests {

using namespace orra;
using orra::testing::BridgeTest;
namespace fs = std::filesystem;

class StoredZip : public BridgeTest {
protected:
    // Returns the OrraV6ShellError message, or "no error" when the call returns normally; any
    // other exception escapes and fails the test.
    template <typename Call>
    static std::string failure(Call call) {
        try {
            call();
        } catch (const OrraV6ShellError& error) {
            return error.what();
        }
        return "no error";
    }
    // The members as the engine's ZIP reader reads them back.
    static std::vector<std::pair<std::string, std::string>> pairs(std::string_view archive) {
        std::vector<std::pair<std::string, std::string>> result;
        vantrel::ZipArchiveReader::Directory directory(archive);
        for (const auto& member : directory.entries()) result.emplace_back(member.name, directory.data(member));
        return result;
    }
};

// The second member is given an explicit length of 3, so its raw non-text bytes are kept exactly.
const std::vector<std::pair<std::string, std::string>> kTwoMembers{{"manifest.json", "{}"},
                                                                   {"artifacts/a.png", std::string("\x89PN", 3)}};

std::vector<OrraStoredZip::Member> members(const std::vector<std::pair<std::string, std::string>>& list) {
    std::vector<OrraStoredZip::Member> result;
    for (const auto& [name, bytes] : list) result.push_back({name, bytes});
    return result;
}

TEST_F(StoredZip, WrittenArchivesPassStandardToolsAndReadBack) {
    const fs::path file = root / "study.vorrafield";
    OrraStoredZip::write(file, members(kTwoMembers));
    EXPECT_TRUE(orra::testing::unzipTestPasses(file));
    // Flag bit 11 (2048): names are UTF-8.
    EXPECT_EQ(orra::testing::pythonZipListing(file), "manifest.json:2:2048\nartifacts/a.png:3:2048\n");
    const std::string bytes = vantrel::Files::readAll(file);
    EXPECT_EQ(pairs(bytes), kTwoMembers);
    // archive() builds the same bytes in memory, so the reader must accept both paths.
    EXPECT_EQ(pairs(OrraStoredZip::archive(members(kTwoMembers))), kTwoMembers);
    // 0x352441C2 is the standard CRC-32 of "abc", and an empty input gives 0.
    EXPECT_EQ(OrraZipArchive::crc32("abc"), 0x352441C2u);
    EXPECT_EQ(OrraZipArchive::crc32(""), 0u);
}

TEST_F(StoredZip, WriteRefusesWhatTheFormatCannotHold) {
    const fs::path file = root / "out.zip";
    // An empty member list is refused before anything is written.
    EXPECT_EQ(failure([&] { OrraStoredZip::write(file, {}); }),
              "Sidecar failed: Field package has no entries or is too large to write.");
    EXPECT_EQ(failure([&] { OrraStoredZip::write(file, members({{"manifest.json", "{}"}, {"", "x"}})); }),
              "Sidecar failed: Invalid package entry path.");
    // ZIP stores a name's length in 16 bits, so 65536 bytes is one past what fits.
    EXPECT_EQ(failure([&] { OrraStoredZip::write(file, members({{std::string(65536, 'n'), "x"}})); }),
              "Sidecar failed: Invalid package entry path.");
    // None of the three refused writes created the file.
    EXPECT_FALSE(fs::exists(file));

    // A failed write leaves the earlier package whole.
    write(file, "earlier");
    // Failing the "sync" step surfaces as FileWriteError, not as the shell error.
    vantrel::Files::setWriteFailureInjectionForTesting([](std::string_view step) { return step == "sync"; });
    EXPECT_THROW(OrraStoredZip::write(file, members(kTwoMembers)), vantrel::FileWriteError);
    EXPECT_EQ(vantrel::Files::readAll(file), "earlier");
}

} // namespace stored_zip_tests
