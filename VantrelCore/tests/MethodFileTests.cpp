// Method files: the default file name, the stored form and strict reading.

#include "VantrelCore/files/MethodFile.hpp"
#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/JSON.hpp"
#include "VantrelCore/support/JSONDOM.hpp"
#include "VantrelCore/support/VantrelEngine.hpp"
#include "VantrelCore/tests/TemporaryFolderTest.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace vantrel {
namespace method_file_tests {

namespace {

using namespace std::chrono;

// Fixed method file shared by every test. The id is parsed from lower-case text, and resultHash is
// left unset.
MethodFile sample() {
    MethodFile file;
    file.id = *UUID::fromText("1f3a9c2b-0d4e-4f5a-8b6c-7d8e9f0a1b2c");
    file.analysisType = "One-way ANOVA";
    file.variablesUsed = {"wellbeing", "site"};
    file.filtersUsed = {};
    file.missingDataRule = "analysis-by-analysis deletion";
    file.options = {{"postHoc", "tukey"}, {"alpha", "0.05"}};
    file.timestamp = sys_days{year{2026} / December / 12} + hours{14} + minutes{53} + seconds{34};
    file.engineVersion = std::string(VantrelEngine::version);
    return file;
}

TEST(MethodFile, DefaultFilename) {
    struct Case {
        const char* analysisType;
        const char* expected;
    };
    // The name is lower-cased, with each space and slash turned into one underscore, while tabs
    // and dots are kept. Then come an underscore, the first eight id digits upper-cased, and
    // .vmethod; an empty type gives "_1F3A9C2B.vmethod".
    for (const Case& c : {Case{"One-way ANOVA", "one-way_anova_1F3A9C2B.vmethod"},
                          Case{"Group Comparison/ANOVA", "group_comparison_anova_1F3A9C2B.vmethod"},
                          Case{" two  spaces ", "_two__spaces__1F3A9C2B.vmethod"},
                          Case{"", "_1F3A9C2B.vmethod"},
                          Case{"ÉTUDE Ünïcode/İ", "étude_ünïcode_i̇_1F3A9C2B.vmethod"},
                          Case{"a\tb.c", "a\tb.c_1F3A9C2B.vmethod"}}) {
        MethodFile file = sample();
        file.analysisType = c.analysisType;
        EXPECT_EQ(file.defaultFilename(), c.expected);
    }
}

TEST(MethodFile, StoredFormIsSortedPrettyAndRoundTrips) {
    const MethodFile file = sample();
    const std::string encoded = file.encode();
    // Keys are sorted at every level and indented by two spaces, the id is written upper-case,
    // list order is kept, and an unset resultHash is left out.
    EXPECT_EQ(encoded, R"({
  "analysisType": "One-way ANOVA",
  "engineVersion": "Vantrel native 0.1.0",
  "filtersUsed": [],
  "id": "1F3A9C2B-0D4E-4F5A-8B6C-7D8E9F0A1B2C",
  "missingDataRule": "analysis-by-analysis deletion",
  "options": {
    "alpha": "0.05",
    "postHoc": "tukey"
  },
  "timestamp": "2026-12-12T14:53:34Z",
  "variablesUsed": [
    "wellbeing",
    "site"
  ]
})");
    EXPECT_EQ(MethodFile::decode(encoded), file);

    MethodFile hashed = sample();
    // An empty hash is written as the key with "", so it decodes back as set and differs from the
    // unset hash of sample().
    hashed.resultHash = "";
    EXPECT_NE(hashed.encode().find("\"resultHash\": \"\""), std::string::npos);
    EXPECT_EQ(MethodFile::decode(hashed.encode()), hashed);
    EXPECT_NE(MethodFile::decode(hashed.encode()), file); // absent and empty differ
}

TEST(MethodFile, EqualityComparesOptionsAsMaps) {
    MethodFile a = sample(), b = sample();
    // Options are filled in opposite orders, yet compare equal, since equality treats them as
    // maps.
    a.options.clear();
    a.options["x"] = "1";
    a.options["y"] = "2";
    b.options.clear();
    b.options["y"] = "2";
    b.options["x"] = "1";
    EXPECT_EQ(a, b);
    b.options["y"] = "3";
    EXPECT_NE(a, b);
    b = a;
    b.variablesUsed = {"site", "wellbeing"}; // lists keep their order
    EXPECT_NE(a, b);
}

TEST(MethodFile, StrictReading) {
    const nlohmann::json base = nlohmann::json::parse(sample().encode());
    // Lower-case identifiers, a null hash and unknown keys are accepted.
    nlohmann::json lenient = base;
    lenient["id"] = "1f3a9c2b-0d4e-4f5a-8b6c-7d8e9f0a1b2c";
    lenient["resultHash"] = nullptr;
    lenient["comment"] = {1, 2};
    EXPECT_EQ(MethodFile::decode(lenient.dump()), sample());

    struct Case {
        const char* pointer;
        nlohmann::json value; // discarded: the key is removed
        const char* message;
    };
    const nlohmann::json removed = "remove";
    for (const Case& c : {
             Case{"/filtersUsed", removed, "The method file could not be read: the key \"filtersUsed\" is missing."},
             Case{"/options", removed, "The method file could not be read: the key \"options\" is missing."},
             Case{"/id", "not-a-uuid", "The method file could not be read: \"id\" is not a valid identifier."},
             Case{"/timestamp", 1765551214, "The method file could not be read: \"timestamp\" must be an ISO 8601 date-time."},
             Case{"/timestamp", "2026-12-12T14:53:34.5Z",
                  "The method file could not be read: \"timestamp\" must be an ISO 8601 date-time."},
             Case{"/options/alpha", 0.05, "The method file could not be read: \"options.alpha\" must be a string."},
             Case{"/variablesUsed/1", nullptr, "The method file could not be read: \"variablesUsed[1]\" must be a string."},
             Case{"/resultHash", 12, "The method file could not be read: \"resultHash\" must be a string."},
             Case{"/engineVersion", nlohmann::json::array(), "The method file could not be read: \"engineVersion\" must be a string."},
         }) {
        // Each case starts from the valid form. It either removes the top-level key named by the
        // pointer's last token or writes the case's value at the pointer. decode must then throw
        // JSONDecodingError with exactly the case's message.
        nlohmann::json broken = base;
        const nlohmann::json::json_pointer pointer(c.pointer);
        // Removal by last token works because every removal case names a top-level key.
        if (c.value == removed)
            broken.erase(pointer.back());
        else
            broken[pointer] = c.value;
        try {
            MethodFile::decode(broken.dump());
            // Reached only if decode accepted the broken form.
            ADD_FAILURE() << "read with " << c.pointer << " changed";
        } catch (const json::JSONDecodingError& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
    // An empty filter list is fine; truncated, nested or non-object bytes are not.
    nlohmann::json empty = base;
    empty["filtersUsed"] = nlohmann::json::array();
    EXPECT_TRUE(MethodFile::decode(empty.dump()).filtersUsed.empty());
    const std::string encoded = sample().encode();
    // Half the encoded bytes, 100,000 levels of nesting, a bare JSON string and empty input must
    // all throw.
    EXPECT_THROW(MethodFile::decode(encoded.substr(0, encoded.size() / 2)), json::JSONDecodingError);
    EXPECT_THROW(MethodFile::decode(std::string(100000, '[') + std::string(100000, ']')), json::JSONDecodingError);
    EXPECT_THROW(MethodFile::decode("\"one-way\""), json::JSONDecodingError);
    EXPECT_THROW(MethodFile::decode(""), json::JSONDecodingError);
}

// Fixture that supplies the temporary folder root used for the file paths.
class MethodFileStorage : public testing::TemporaryFolderTest {};

TEST_F(MethodFileStorage, WrittenAtomicallyAndReadBack) {
    const MethodFile file = sample();
    const std::filesystem::path path = root / file.defaultFilename();
    file.write(path);
    EXPECT_EQ(MethodFile::read(path), file);
    // The bytes on disk are exactly the encoded form.
    EXPECT_EQ(Files::readAll(path), file.encode());

    // A failed rewrite leaves the earlier file whole.
    MethodFile changed = file;
    changed.analysisType = "Welch ANOVA";
    // Makes the write fail at its "sync" step. The hook is cleared right after, so later writes in
    // the process are not failed.
    Files::setWriteFailureInjectionForTesting([](std::string_view step) { return step == "sync"; });
    EXPECT_THROW(changed.write(path), FileWriteError);
    Files::setWriteFailureInjectionForTesting(nullptr);
    // After the failed rewrite, reading still returns the earlier contents unchanged.
    EXPECT_EQ(MethodFile::read(path), file);
    EXPECT_THROW(MethodFile::read(root / "absent.vmethod"), FileReadError);
}

} // namespace
}  // namespace method_file_tests
} // namespace vantrel
