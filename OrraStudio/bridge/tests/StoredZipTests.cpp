#include "ArchiveCheckers.hpp"
#include "BridgeTestSupport.hpp"

#include "OrraStudio/bridge/core/OrraStoredZip.hpp"
#include "OrraStudio/bridge/core/OrraV6ShellError.hpp"

#include "VantrelCore/support/Files.hpp"

#include <gtest/gtest.h>

namespace stored_zip_tests {

using namespace orra;
using orra::testing::BridgeTest;
namespace fs = std::filesystem;

class StoredZip : public BridgeTest {
protected:
    template <typename Call>
    static std::string failure(Call call) {
        try {
            call();
        } catch (const OrraV6ShellError& error) {
            return error.what();
        }
        return "no error";
    }
    static std::vector<std::pair<std::string, std::string>> pairs(std::string_view archive) {
        std::vector<std::pair<std::string, std::string>> result;
        for (const auto& member : OrraStoredZip::entries(archive)) result.emplace_back(member.name, member.bytes);
        return result;
    }
};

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
    EXPECT_EQ(OrraStoredZip::entry("artifacts/a.png", bytes), kTwoMembers[1].second);
    EXPECT_EQ(failure([&] { OrraStoredZip::entry("missing", bytes); }),
              "Sidecar failed: The Zarav Adazer package does not contain manifest.json.");
    EXPECT_EQ(OrraZipArchive::crc32("abc"), 0x352441C2u);
    EXPECT_EQ(OrraZipArchive::crc32(""), 0u);
}

TEST_F(StoredZip, WriteRefusesWhatTheFormatCannotHold) {
    const fs::path file = root / "out.zip";
    EXPECT_EQ(failure([&] { OrraStoredZip::write(file, {}); }),
              "Sidecar failed: Field package has no entries or is too large to write.");
    EXPECT_EQ(failure([&] { OrraStoredZip::write(file, members({{"manifest.json", "{}"}, {"", "x"}})); }),
              "Sidecar failed: Invalid package entry path.");
    EXPECT_EQ(failure([&] { OrraStoredZip::write(file, members({{std::string(65536, 'n'), "x"}})); }),
              "Sidecar failed: Invalid package entry path.");
    EXPECT_FALSE(fs::exists(file));

    // A failed write leaves the earlier package whole.
    write(file, "earlier");
    vantrel::Files::setWriteFailureInjectionForTesting([](std::string_view step) { return step == "sync"; });
    EXPECT_THROW(OrraStoredZip::write(file, members(kTwoMembers)), vantrel::FileWriteError);
    EXPECT_EQ(vantrel::Files::readAll(file), "earlier");
}

TEST_F(StoredZip, ReaderSkipsCompressedMembersAndStopsAtTheDirectory) {
    const std::vector<std::pair<std::string, std::string>> three{
        {"manifest.json", "{}"}, {"audio/r.m4a", "deflated"}, {"artifacts/p.png", "png"}};
    std::string archive = *OrraZipArchive::packStored(members(three));
    const std::size_t second = 30 + 13 + 2;
    archive[second + 8] = 8; // the middle member claims deflate
    EXPECT_EQ(pairs(archive), (std::vector<std::pair<std::string, std::string>>{three[0], three[2]}));

    // Without the central directory every member still reads.
    const std::size_t membersEnd = archive.find("PK\x01\x02");
    EXPECT_EQ(pairs(archive.substr(0, membersEnd)).size(), 2u);
    // Cut inside the last member's bytes.
    EXPECT_EQ(failure([&] { OrraStoredZip::entries(std::string_view(archive).substr(0, membersEnd - 1)); }),
              "Sidecar failed: The Zarav Adazer package ended before a file entry was complete.");
    // Bytes that do not start with a local header hold no members.
    EXPECT_TRUE(pairs("not a zip archive at all, but long enough").empty());
    EXPECT_TRUE(pairs("").empty());
}

TEST_F(StoredZip, NamesMustBeUTF8) {
    std::string archive = *OrraZipArchive::packStored(members({{"ok.txt", "1"}, {"bad-name", "2"}}));
    archive[30 + 6 + 1 + 30] = '\xff';
    EXPECT_EQ(failure([&] { OrraStoredZip::entries(archive); }),
              "Sidecar failed: The Zarav Adazer package contains a non-UTF-8 file path.");
}

} // namespace stored_zip_tests
