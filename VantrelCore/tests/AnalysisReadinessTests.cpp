/*
 * Pins down the readiness record shared by the analysis models: the three status values with their
 * raw and display strings and which of them may run, the overall status derived from a list of
 * issues, issue identity, equality and hashing over every field, and the JSON form. JSON is
 * checked in both directions: the writer's key order and omission of an absent group count, a
 * write-then-read round trip, and a strict reader whose decoding errors name the key path of the
 * bad field.
 */
#include "VantrelCore/stats/AnalysisReadiness.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace vantrel {
namespace analysis_readiness_tests {

namespace {

using enum AnalysisReadinessStatus;

// The default message lets tests that care only about status skip one.
AnalysisReadinessIssue issue(AnalysisReadinessStatus status, std::string message = "Something to note.") {
    return {status, std::move(message)};
}

// Parses the text and decodes it as a record; decoding errors propagate as json::JSONDecodingError
// for the strict-reading test.
AnalysisReadiness readJSON(std::string_view text) {
    const nlohmann::json dom = json::parse(text, "readiness record");
    return readAnalysisReadiness(json::Value(dom, "readiness record"));
}

TEST(AnalysisReadiness, StatusCasesRawValuesAndDisplayNames) {
    struct Case {
        AnalysisReadinessStatus status;
        std::string_view raw;
        std::string_view display;
        bool canRun;
    };
    // Listed in the order allCases is expected to return.
    const Case cases[] = {{ready, "ready", "Ready", true},
                          {caution, "caution", "Ready with cautions", true},
                          {blocked, "blocked", "Blocked", false}};
    const auto all = allCases<AnalysisReadinessStatus>();
    ASSERT_EQ(all.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(all[i], c.status);
        EXPECT_EQ(rawValue(c.status), c.raw);
        // id is the raw value.
        EXPECT_EQ(id(c.status), c.raw);
        EXPECT_EQ(displayName(c.status), c.display);
        EXPECT_EQ(fromRawValue<AnalysisReadinessStatus>(c.raw), c.status);
        // canRun reads the status alone here: ready and caution can run, blocked cannot.
        EXPECT_EQ(AnalysisReadiness{.status = c.status}.canRun(), c.canRun);
    }
    // Exactly the three raw values: no case folding, no trimming, no display names.
    for (std::string_view text : {"Ready", "READY", " ready", "ready ", "Blocked", "Ready with cautions", "", "warning"})
        EXPECT_FALSE(fromRawValue<AnalysisReadinessStatus>(text).has_value()) << text;
}

TEST(AnalysisReadiness, OverallStatusIsTheMostSevereIssue) {
    struct Case {
        std::vector<AnalysisReadinessStatus> issues;
        AnalysisReadinessStatus expected;
    };
    const Case cases[] = {
        {{}, ready},
        {{ready}, ready},
        {{caution}, caution},
        {{caution, caution, caution}, caution},
        {{blocked}, blocked},
        {{blocked, caution, caution}, blocked},
        {{caution, blocked, caution}, blocked},
        {{caution, caution, blocked}, blocked},
        {{ready, blocked, ready}, blocked},
    };
    for (const Case& c : cases) {
        std::vector<AnalysisReadinessIssue> issues;
        // Each issue gets the default message, so only its status affects the outcome.
        for (auto status : c.issues) issues.push_back(issue(status));
        // The most severe status wins regardless of position, and an empty list is ready.
        EXPECT_EQ(AnalysisReadiness::overallStatus(issues), c.expected) << "issues: " << c.issues.size();
    }
}

TEST(AnalysisReadiness, RecordKeepsTheStatusItWasGiven) {
    // The record does not derive its status: a blocked record without issues stays blocked.
    const AnalysisReadiness record{blocked, "at least one value", 3, 3, std::nullopt, {}};
    EXPECT_EQ(record.status, blocked);
    EXPECT_FALSE(record.canRun());
    // A ready record still runs despite a blocked issue, since canRun looks at the status field.
    const AnalysisReadiness ready_{ready, "at least one value", 3, 0, 1, {issue(blocked)}};
    EXPECT_TRUE(ready_.canRun());
}

TEST(AnalysisReadiness, IssueIdentityIsStatusHyphenMessage) {
    EXPECT_EQ(issue(blocked, "Cronbach alpha needs at least two item columns.").id(),
              "blocked-Cronbach alpha needs at least two item columns.");
    EXPECT_EQ(issue(caution, "Group sizes are uneven.").id(), "caution-Group sizes are uneven.");
    // An empty message leaves a trailing hyphen.
    EXPECT_EQ(issue(ready, "").id(), "ready-");
    EXPECT_EQ(issue(caution, "").id(), "caution-");
}

TEST(AnalysisReadiness, EqualityAndHashCoverEveryField) {
    const AnalysisReadiness base{caution, "at least two groups", 10, 8, 2, {issue(caution, "A."), issue(caution, "B.")}};
    const std::hash<AnalysisReadiness> hash;
    AnalysisReadiness same = base;
    EXPECT_EQ(same, base);
    EXPECT_EQ(hash(same), hash(base));

    // Each variant changes exactly one field of base.
    std::vector<AnalysisReadiness> variants(7, base);
    variants[0].status = blocked;
    variants[1].minimumRequired = "at least two groups ";
    variants[2].totalRows = 11;
    variants[3].validCases = 7;
    variants[4].usableGroups = std::nullopt;
    variants[5].issues = {issue(caution, "B."), issue(caution, "A.")}; // order matters
    variants[6].issues.push_back(issue(caution, "B."));                 // duplicates are kept
    for (const auto& v : variants) EXPECT_NE(v, base);
    AnalysisReadiness zeroGroups = base;
    zeroGroups.usableGroups = 0;
    EXPECT_NE(zeroGroups, variants[4]); // present 0 is not absent
    // Issue equality includes the status, not only the message.
    EXPECT_NE(issue(caution, "A."), issue(blocked, "A."));
}

TEST(AnalysisReadiness, WritesKeysInFieldOrderAndLeavesOutAbsentGroups) {
    const AnalysisReadiness record{caution, "at least one numeric value", 5, 4, std::nullopt,
                                   {issue(caution, "1 values were excluded as missing.")}};
    // Keys follow field order, and usableGroups is left out when absent.
    EXPECT_EQ(toJSON(record).dump(),
              R"({"status":"caution","minimumRequired":"at least one numeric value","totalRows":5,"validCases":4,)"
              R"("issues":[{"status":"caution","message":"1 values were excluded as missing."}]})");
    AnalysisReadiness withZero = record;
    withZero.usableGroups = 0;
    const auto written = toJSON(withZero);
    ASSERT_TRUE(written.contains("usableGroups"));
    EXPECT_EQ(written["usableGroups"], 0);
    // A present 0 is written in its slot between validCases and issues.
    EXPECT_EQ(written.dump().find(R"("validCases":4,"usableGroups":0,"issues")") != std::string::npos, true);
}

TEST(AnalysisReadiness, ReadsWhatItWrites) {
    // Covers an empty message and usableGroups 0, then the absent case.
    const AnalysisReadiness record{blocked, "at least two groups", 12, 0, 0,
                                   {issue(blocked, "No paired outcome/group rows are available."), issue(caution, "")}};
    EXPECT_EQ(readJSON(toJSON(record).dump()), record);
    AnalysisReadiness noGroups = record;
    noGroups.usableGroups = std::nullopt;
    EXPECT_EQ(readJSON(toJSON(noGroups).dump()), noGroups);
}

TEST(AnalysisReadiness, ReadingIsStrict) {
    const std::string_view base =
        R"({"status":"ready","minimumRequired":"m","totalRows":1,"validCases":1,"issues":[],"extra":true})";
    const AnalysisReadiness read = readJSON(base);
    EXPECT_FALSE(read.usableGroups.has_value());
    EXPECT_FALSE(readJSON(R"({"status":"ready","minimumRequired":"m","totalRows":1,"validCases":1,)"
                          R"("usableGroups":null,"issues":[]})")
                     .usableGroups.has_value());

    struct Bad {
        std::string_view text;
        std::string_view keyPath;
    };
    // Each text breaks one rule: a missing key, a wrong-case or unknown status, a non-integer or
    // string number, a missing issue field, or an object where an array belongs. The expected key
    // path names the bad field, with an index for array items.
    const Bad bad[] = {
        {R"({"status":"ready","totalRows":1,"validCases":1,"issues":[]})", "minimumRequired"},
        {R"({"status":"ready","minimumRequired":"m","totalRows":1,"validCases":1})", "issues"},
        {R"({"status":"Ready","minimumRequired":"m","totalRows":1,"validCases":1,"issues":[]})", "status"},
        {R"({"status":"fine","minimumRequired":"m","totalRows":1,"validCases":1,"issues":[]})", "status"},
        {R"({"status":"ready","minimumRequired":"m","totalRows":1.5,"validCases":1,"issues":[]})", "totalRows"},
        {R"({"status":"ready","minimumRequired":"m","totalRows":1,"validCases":"1","issues":[]})", "validCases"},
        {R"({"status":"ready","minimumRequired":"m","totalRows":1,"validCases":1,"usableGroups":"2","issues":[]})",
         "usableGroups"},
        {R"({"status":"ready","minimumRequired":"m","totalRows":1,"validCases":1,"issues":[{"status":"caution"}]})",
         "issues[0].message"},
        {R"({"status":"ready","minimumRequired":"m","totalRows":1,"validCases":1,"issues":[{"message":"x"}]})",
         "issues[0].status"},
        {R"({"status":"ready","minimumRequired":"m","totalRows":1,"validCases":1,"issues":{}})", "issues"},
    };
    // A text that decodes fails the test; other exception types are not caught here.
    for (const Bad& b : bad) {
        try {
            readJSON(b.text);
            ADD_FAILURE() << "accepted " << b.text;
        } catch (const json::JSONDecodingError& error) {
            EXPECT_EQ(error.keyPath(), b.keyPath) << error.what();
        }
    }
}

} // namespace
}  // namespace analysis_readiness_tests
} // namespace vantrel
