#include "project-model/field/OrraZipArchive.hpp"

#include "VantrelCore/support/Files.hpp"
#include "testing/TestData.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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

std::vector<NamedBytes> referenceEntries() {
    std::string ramp;
    for (int i = 0; i < 256; ++i) ramp.push_back(static_cast<char>(i));
    std::string audio = ramp + "PK\x03\x04 inside stored data" + std::string(ramp.rbegin(), ramp.rend());
    std::string jpeg = "\xff\xd8\xff";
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
    EXPECT_EQ(*none, std::string("PK\x05\x06", 4) + std::string(18, '\0'));

    const std::string data(100, 'x');
    const std::optional<std::string> one = Zip::packStored({{"manifest.json", data}});
    ASSERT_TRUE(one);
    ASSERT_EQ(one->size(), 124u + data.size());
    const std::size_t end = one->size() - 22;
    EXPECT_EQ(u32At(*one, end + 12), 59u);               // central directory size
    EXPECT_EQ(u32At(*one, end + 16), 43u + data.size()); // and where it starts
    EXPECT_EQ(u32At(*one, 43 + data.size()), 0x02014B50u);
}

TEST(FieldZipArchive, StandardToolsVerifyAnArchiveOfManyAndUnusualEntries) {
    std::vector<NamedBytes> named = {{"Études/naïve ✓.txt", "accented name"}, {"twice", "first"}, {"twice", "second"}};
    for (int i = 0; i < 300; ++i) named.push_back({"media/file-" + std::to_string(i) + ".bin", std::string(i, char(i))});
    const std::optional<std::string> packed = Zip::packStored(entriesOf(named));
    ASSERT_TRUE(packed);
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "orra-zip-kit-check.zip";
    vantrel::Files::writeAtomically(path, *packed);
    const std::string command = "unzip -tqq '" + path.string() + "' > /dev/null 2>&1";
    const int status = std::system(command.c_str());
    std::filesystem::remove(path);
    EXPECT_EQ(status, 0) << "unzip -t rejected the archive (is unzip installed? scripts/install-deps adds it)";
}

TEST(FieldZipArchive, RefusesInputBeyondTheFormatsFieldWidths) {
    EXPECT_FALSE(Zip::packStored({{std::string(Zip::maxNameBytes + 1, 'n'), ""}}));
    EXPECT_TRUE(Zip::packStored({{std::string(Zip::maxNameBytes, 'n'), ""}}));
    EXPECT_FALSE(Zip::packStored(std::vector<Zip::Entry>(Zip::maxEntries + 1, Zip::Entry{"e", ""})));
    // Local records reaching past 4 GiB: the views are never read when refused.
    static const char byte = 0;
    const std::string_view huge(&byte, std::size_t{1} << 31);
    EXPECT_FALSE(Zip::packStored({{"a", huge}, {"b", huge}}));
}

TEST(FieldZipArchive, ExtractFindsEveryEntryOfStoredAndDeflatedArchives) {
    for (const char* fixture : {"stored.zip", "deflated.zip"}) {
        const std::string archive = vantrel::Files::readAll(zipFixture(fixture));
        for (const NamedBytes& entry : referenceEntries()) {
            const std::optional<std::string> extracted = Zip::extract(archive, entry.name);
            ASSERT_TRUE(extracted) << fixture << ": " << entry.name;
            EXPECT_EQ(*extracted, entry.data) << fixture << ": " << entry.name;
        }
    }
}

TEST(FieldZipArchive, ExtractEdgeCases) {
    const std::string stored = vantrel::Files::readAll(zipFixture("stored.zip"));
    const std::string streamed = vantrel::Files::readAll(zipFixture("streamed.zip"));
    const std::optional<std::string> twice = Zip::packStored({{"same", "first"}, {"same", "second"}});
    ASSERT_TRUE(twice);
    const std::size_t audioDataEnd = 43 + 36 + 30 + 18 + 256 + 25 + 256; // inside the next header
    const std::size_t audioDataMiddle = 43 + 36 + 30 + 18 + 100;

    struct Case {
        const char* what;
        std::string archive;
        std::string name;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"empty stored entry", stored, "media/empty.txt", std::string()},
        {"prefix of a name", stored, "manifest", std::nullopt},
        {"other letter case", stored, "Manifest.json", std::nullopt},
        {"first of two with one name", *twice, "same", std::string("first")},
        {"shorter than a header", stored.substr(0, 29), "manifest.json", std::nullopt},
        {"no local signature", std::string(200, 'z'), "manifest.json", std::nullopt},
        {"cut inside the wanted data", stored.substr(0, audioDataMiddle), "audio/take one.m4a", std::nullopt},
        {"cut inside a later entry", stored.substr(0, audioDataMiddle), "manifest.json",
         referenceEntries()[0].data},
        {"cut inside a name", stored.substr(0, audioDataEnd + 40), "artifacts/photo.jpg", std::nullopt},
        {"sizes only in a data descriptor", streamed, "audio/take one.m4a", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(Zip::extract(c.archive, c.name), c.expected) << c.what;
}

TEST(FieldZipArchive, ExtractRefusesEntriesBeyondTheLimit) {
    const std::string deflated = vantrel::Files::readAll(zipFixture("deflated.zip"));
    const std::string photo = referenceEntries()[3].data;
    EXPECT_EQ(Zip::extract(deflated, "artifacts/photo.jpg", photo.size()), photo);
    EXPECT_FALSE(Zip::extract(deflated, "artifacts/photo.jpg", photo.size() - 1));
    const std::string stored = vantrel::Files::readAll(zipFixture("stored.zip"));
    EXPECT_FALSE(Zip::extract(stored, "artifacts/photo.jpg", photo.size() - 1));
}
}  // namespace field_zip_archive_tests
