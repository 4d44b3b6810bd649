/*
 * Checks the field-list record codec. A record's static jsonFields() returns a tuple of required,
 * optional and defaulted entries that bind keys to members, and that one list drives both writers
 * and the reader. The DOM writer recordToDOM and the streaming JSONWriter must give identical
 * text, and readRecord must turn that text back into an equal value. Further tests cover missing
 * or null keys for each entry kind, and error sentences that name the first failing entry with its
 * full path.
 */
#include "VantrelCore/support/RecordDOM.hpp"
#include "VantrelCore/support/RecordFields.hpp"
#include "VantrelCore/support/RecordStream.hpp"
#include "VantrelCore/stats/AnalysisReadiness.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace record_fields_tests {

using namespace vantrel;
using json::JSONDecodingError;

// Nested record used both as a single member and as list elements, so error paths such as
// part.rowIndex and parts[0].rowIndex can be checked.
struct Part {
    std::int64_t rowIndex = 0;
    std::string name;

    bool operator==(const Part&) const = default;
    static constexpr auto jsonFields() {
        using namespace json::fields;
        return std::tuple{required("rowIndex", &Part::rowIndex), required("name", &Part::name)};
    }
};

// Every kind of field, listed out of key order so the writers must sort.
struct Sample {
    UUID id;
    std::string title;
    double score = 0;
    bool flagged = false;
    std::chrono::sys_seconds createdAt{};
    AnalysisReadinessStatus status = AnalysisReadinessStatus::ready;
    std::vector<UUID> linkedIDs;
    Part part;
    std::vector<Part> parts;
    std::optional<std::string> excerpt;
    // This initializer is what the defaulted entry falls back to when the key is missing or null.
    std::int64_t version = 3;
    std::map<std::string, std::int64_t> counts;

    bool operator==(const Sample&) const = default;
    static constexpr auto jsonFields() {
        using namespace json::fields;
        using R = Sample;
        // List order sets which error is reported first: title, then id, then score. A record
        // missing both score and id is therefore reported for id.
        return std::tuple{required("title", &R::title),         required("id", &R::id),
                          required("score", &R::score),         required("flagged", &R::flagged),
                          required("createdAt", &R::createdAt), required("status", &R::status),
                          required("linkedIDs", &R::linkedIDs), required("part", &R::part),
                          required("parts", &R::parts),         optional("excerpt", &R::excerpt),
                          defaulted("version", &R::version),     required("counts", &R::counts)};
    }
};

// Dereferenced without a check, so the text must parse; the writers emit it in upper case.
const UUID kID = *UUID::fromText("5f1c2a9e-7b3d-4e8a-9c6f-1d2e3f4a5b6c");

// Fills each member with a non-default value that stresses writing. The title needs escapes for a
// non-ASCII letter, a newline and quotes, and the score has no exact binary form. It also has
// duplicate identifiers, an empty name, an excerpt that is present but empty (unlike absent) and
// map keys inserted out of order, one of them non-ASCII.
Sample rich() {
    Sample s;
    s.id = kID;
    s.title = "T\u00e9\n\"q\"";
    s.score = -0.1;
    s.flagged = true;
    s.createdAt = std::chrono::sys_seconds(std::chrono::seconds(1741185000));
    s.status = AnalysisReadinessStatus::caution;
    s.linkedIDs = {kID, kID};
    s.part = {-4, "Q5"};
    s.parts = {{1, "a"}, {2, ""}};
    s.excerpt = "";
    s.version = 7;
    s.counts = {{"b", 2}, {"a", -1}, {"\u00e9", 0}};
    return s;
}

// The label given to json::Value becomes the subject of every error sentence, so each expected
// message starts with "The sample record could not be read:".
Sample read(const nlohmann::json& dom) { return json::readRecord<Sample>(json::Value(dom, "sample record")); }

// Its output is compared with dom.dump(2), so the streaming writer must match that indentation and
// key order byte for byte.
std::string streamed(const Sample& sample) {
    JSONWriter writer;
    json::writeRecord(writer, sample);
    return writer.take();
}

TEST(RecordFieldsTest, BothWritersGiveTheSameBytesAndReadBack) {
    Sample absent = rich();
    absent.excerpt.reset();
    Sample nonFinite = rich();
    nonFinite.score = std::numeric_limits<double>::infinity();
    // Covers a fully populated record, one whose optional excerpt is absent, and a
    // default-constructed one with empty strings, lists and map.
    for (const Sample& sample : {rich(), absent, Sample{}}) {
        const nlohmann::json dom = json::recordToDOM(sample);
        EXPECT_EQ(streamed(sample), dom.dump(2));
        EXPECT_EQ(read(dom), sample);
    }
    // Infinity has no JSON number form, so both writers store the string "Infinity", and the
    // reader turns that string back into an infinite double.
    EXPECT_EQ(streamed(nonFinite), json::recordToDOM(nonFinite).dump(2));
    EXPECT_EQ(json::recordToDOM(nonFinite)["score"], "Infinity");
    EXPECT_TRUE(std::isinf(read(json::recordToDOM(nonFinite)).score));

    const nlohmann::json dom = json::recordToDOM(rich());
    EXPECT_EQ(dom["id"], "5F1C2A9E-7B3D-4E8A-9C6F-1D2E3F4A5B6C");
    EXPECT_EQ(dom["createdAt"], "2025-03-05T14:30:00Z");
    EXPECT_EQ(dom["status"], "caution");
    EXPECT_FALSE(json::recordToDOM(absent).contains("excerpt"));
}

TEST(RecordFieldsTest, AbsentAndNullFollowEachFieldsPresence) {
    nlohmann::json dom = json::recordToDOM(rich());
    // Null on an optional entry reads as nullopt; the unknown key added below is ignored rather
    // than rejected.
    dom["excerpt"] = nullptr;
    dom.erase("version");
    dom["unknown"] = {1, 2};
    const Sample sample = read(dom);
    EXPECT_FALSE(sample.excerpt);
    EXPECT_EQ(sample.version, 3); // the member's default
    // A null defaulted entry falls back to the member's default just as a missing one does.
    dom["version"] = nullptr;
    EXPECT_EQ(read(dom).version, 3);
}

// Errors name the first failing field in list order, with its whole path.
TEST(RecordFieldsTest, ErrorsNameTheFieldInListOrder) {
    const nlohmann::json good = json::recordToDOM(rich());
    struct Case {
        const char* name;
        nlohmann::json dom;
        const char* sentence;
    };
    auto with = [&](const char* key, nlohmann::json value) {
        nlohmann::json dom = good;
        dom[key] = std::move(value);
        return dom;
    };
    auto without = [&](std::initializer_list<const char*> keys) {
        nlohmann::json dom = good;
        for (const char* key : keys) dom.erase(key);
        return dom;
    };
    // Each case changes one key of an otherwise good record. The optional and defaulted cases show
    // that these kinds are still type-checked when a non-null value is present. Map entries use
    // the same dotted path as nested records.
    const Case cases[] = {
        {"not an object", nlohmann::json::array(), "The sample record could not be read: the top level must be an object."},
        {"two missing", without({"score", "id"}), "The sample record could not be read: the key \"id\" is missing."},
        {"null required", with("title", nullptr), "The sample record could not be read: \"title\" must be a string."},
        {"bad identifier", with("id", "x"), "The sample record could not be read: \"id\" is not a valid identifier."},
        {"bad enum", with("status", "late"),
         "The sample record could not be read: \"status\" has the unknown value \"late\"."},
        {"bad element", with("linkedIDs", {kID.text(), 3}),
         "The sample record could not be read: \"linkedIDs[1]\" is not a valid identifier."},
        {"nested", with("part", {{"name", "n"}}),
         "The sample record could not be read: the key \"part.rowIndex\" is missing."},
        {"nested in list", with("parts", {{{"rowIndex", 1.5}, {"name", ""}}}),
         "The sample record could not be read: \"parts[0].rowIndex\" must be a whole number."},
        {"optional of wrong type", with("excerpt", 5), "The sample record could not be read: \"excerpt\" must be a string."},
        {"defaulted of wrong type", with("version", "3"),
         "The sample record could not be read: \"version\" must be a whole number."},
        {"map entry", with("counts", {{"a", 1}, {"b", "2"}}),
         "The sample record could not be read: \"counts.b\" must be a whole number."},
        {"map not an object", with("counts", {1, 2}),
         "The sample record could not be read: \"counts\" must be an object."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            read(c.dom);
            // Reached only if read returns; any exception other than JSONDecodingError escapes the
            // try and also fails the test.
            ADD_FAILURE() << "read";
        } catch (const JSONDecodingError& error) {
            EXPECT_STREQ(error.what(), c.sentence);
        }
    }
}

} // namespace record_fields_tests
