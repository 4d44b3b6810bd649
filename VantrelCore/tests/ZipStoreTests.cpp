/*
 * Checks ZipStore::extract against fixture archives. It covers which entry a name selects, how
 * names must match, and that the declared size is not enforced. It also checks that each malformed
 * or unsupported archive in the fault table gives std::nullopt. Every archive is read whole into a
 * string by fixtureBytes before extract sees it.
 */
#include "VantrelCore/import/ZipStore.hpp"
#include "VantrelCore/support/Files.hpp"
#include "testing/TestData.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// Fixtures: VantrelCore/tests/data/zip, written by make_fixtures.py there with
// Python's zipfile.

namespace vantrel {
namespace zip_store_tests {

namespace {

// The whole fixture file as one string of bytes, the form extract takes its archive in.
std::string fixtureBytes(const std::string& name) {
    return Files::readAll(orra::testing::engineTestData() / "zip" / name);
}

TEST(ZipStore, FindsTheFirstLocalHeaderWithTheName) {
    const std::string store = fixtureBytes("store.zip");
    // Two "manifest.json" entries: the first in file order (deflated) decides.
    EXPECT_EQ(ZipStore::extract(store, "manifest.json"), "{\"first\": true}");
    // The expected media entry is 1024 bytes: the values 0 through 255, in order, four times over.
    std::string media;
    for (int i = 0; i < 4; ++i)
        for (int b = 0; b < 256; ++b) media += static_cast<char>(b);
    EXPECT_EQ(ZipStore::extract(store, "media/a.bin"), media);
    // Names match byte for byte, so a change of case finds nothing.
    EXPECT_EQ(ZipStore::extract(store, "Manifest.json"), std::nullopt);
    EXPECT_EQ(ZipStore::extract(store, "missing.json"), std::nullopt);

    const std::string mixed = fixtureBytes("mixed.zip");
    // The loose content.csv fixture is the reference for the entry's bytes.
    EXPECT_EQ(ZipStore::extract(mixed, "data/content.csv"), fixtureBytes("content.csv"));
    // A name with non-ASCII UTF-8 bytes must match its stored bytes exactly.
    EXPECT_EQ(ZipStore::extract(mixed, "caf\xC3\xA9.txt"), "caf\xC3\xA9");
}

TEST(ZipStore, LenientWhereTheStrictReaderThrows) {
    // The declared size is not compared with the output.
    const std::string content = fixtureBytes("content.csv");
    // Both entries must still give content.csv's full bytes.
    EXPECT_EQ(ZipStore::extract(fixtureBytes("short.zip"), "short.csv"), content);
    EXPECT_EQ(ZipStore::extract(fixtureBytes("long.zip"), "long.csv"), content);
}

TEST(ZipStore, FaultsGiveNothing) {
    const std::string store = fixtureBytes("store.zip");
    const std::string mixed = fixtureBytes("mixed.zip");
    struct Case {
        const char* label;
        std::string archive;
        const char* name;
    };
    // Each case is a fault or an unsupported form that must give std::nullopt.
    const Case cases[] = {
        {"sizes in a data descriptor", fixtureBytes("streamed.zip"), "manifest.json"},
        {"empty stored entry", mixed, "empty-stored.txt"},
        {"deflated entry with no output", mixed, "empty-deflated.txt"},
        {"method 12", fixtureBytes("bzip2.zip"), "b.txt"},
        {"declared size beyond deflate's ratio", fixtureBytes("bomb.zip"), "bomb.bin"},
        {"data cut short", store.substr(0, store.find("manifest.json") + 20), "manifest.json"},
        {"name cut short", store.substr(0, store.find("manifest.json") + 5), "manifest.json"},
        {"not an archive", std::string(1000, 'P'), "manifest.json"},
        {"empty", std::string(), "manifest.json"},
    };
    for (const Case& c : cases) {
        // Tags any failure with the case's label, since every case runs through the same EXPECT.
        SCOPED_TRACE(c.label);
        EXPECT_EQ(ZipStore::extract(c.archive, c.name), std::nullopt);
    }
}

} // namespace
}  // namespace zip_store_tests
} // namespace vantrel
