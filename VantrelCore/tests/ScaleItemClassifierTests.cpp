// The scale-item classifier: the verdict table, keyword hits, text lengths,
// the JSON form and first uses from many threads.

#include "VantrelCore/prepare/ScaleItemClassifier.hpp"
#include "VantrelCore/support/JSONDOM.hpp"
#include "VantrelCore/support/Text.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <latch>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace vantrel {
namespace scale_item_classifier_tests {

namespace {

using Strings = std::vector<std::string>;
using Category = ScaleItemClassification::Category;
using enum ScaleItemClassification::Category;

// The cells repeated to `count` cells.
Strings cycle(const Strings& cells, std::size_t count) {
    Strings out;
    // The cells must not be empty when count is above zero, since the index is taken modulo their
    // size. For example, cycle({"Yes", "No"}, 5) gives Yes, No, Yes, No, Yes.
    for (std::size_t i = 0; i < count; ++i) out.push_back(cells[i % cells.size()]);
    return out;
}

// Both ends are included, so range(1, 5) gives the five texts "1" to "5". When from is above to,
// the result is empty.
Strings range(int from, int to) {
    Strings out;
    for (int v = from; v <= to; ++v) out.push_back(std::to_string(v));
    return out;
}

std::string repeated(std::string_view piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

// Headers and columns pair up by index, but their counts may differ. Questions are keyed by
// header, and expected holds one classification per header.
struct Case {
    const char* name;
    Strings headers;
    std::vector<Strings> columns;
    std::map<std::string, std::string> questions;
    std::vector<ScaleItemClassification> expected;
};

// Shared by VerdictTable and RacingFirstUsesAgree, so the threaded run checks the same
// expectations as the single-threaded one.
std::vector<Case> verdictCases() {
    // Forty whole ages, 30 distinct, from 18 to 65.
    Strings ages = range(18, 46);
    // range(18, 46) supplies 29 values; of these eleven extras only "65" is new, giving 40 cells
    // with 30 distinct.
    for (const std::string& extra : Strings{"65", "18", "20", "30", "31", "40", "41", "44", "45", "46", "19"})
        ages.push_back(extra);
    // Numbers that also read as dates, are long and unique: five signals.
    Strings longNumbers;
    // Each value is "2024.5", forty zeros and one digit: 47 characters, all four distinct, and its
    // start "2024.5" fits a date's digits-separator-digits shape.
    for (int i = 1; i <= 4; ++i) longNumbers.push_back("2024.5" + std::string(40, '0') + std::to_string(i));

    // Each expected entry lists columnName, category, scaleProbability, reasons and
    // autoSelectAsScale in that order. The probabilities are compared exactly, so they must be the
    // precise values classify produces.
    return {
        {"scale name, bounded range, neighbour",
         {"satisfaction_1", "satisfaction_2"},
         {cycle(range(1, 5), 20), cycle(range(1, 5), 20)},
         {},
         {{"satisfaction_1", likelyScale, 1,
           {"Name contains 'satisfaction'", "Bounded 1-5 Likert range", "Shares Likert range with neighbor"}, true},
          {"satisfaction_2", likelyScale, 1,
           {"Name contains 'satisfaction'", "Bounded 1-5 Likert range", "Shares Likert range with neighbor"}, true}}},
        {"neutral name, seven-point range",
         {"Item 7"}, {cycle(range(1, 7), 30)}, {}, {{"Item 7", likelyScale, 0.87, {"Bounded 1-7 Likert range"}, true}}},
        {"age",
         {"Age"}, {ages}, {},
         {{"Age", likelyInformational, 0,
           {"Name contains 'age' (demographic)", "Numeric range looks demographic / count, not a scale"}, false}}},
        {"e-mail addresses",
         {"Email"}, {{"a@x.org", "b@x.org", "c@y.org", "d@y.org", "e@z.org"}}, {},
         {{"Email", likelyIDMetadata, 0,
           {"Name contains 'email' (ID / metadata)", "Mostly unique values (looks like an ID)",
            "Values look like emails"},
           false}}},
        {"id comes before student",
         {"Student ID"}, {{"S001", "S002", "S003", "S004", "S005", "S006"}}, {},
         {{"Student ID", likelyIDMetadata, 0,
           {"Name contains 'id' (ID / metadata)", "Mostly unique values (looks like an ID)"}, false}}},
        {"experience is informational first",
         {"Teaching experience"}, {{"3", "5", "10", "12", "25", "3", "5", "10"}}, {},
         {{"Teaching experience", likelyInformational, 0.03,
           {"Name contains 'experience' (demographic)", "Numeric range looks demographic / count, not a scale"},
           false}}},
        {"keyword from the question",
         {"Q3"}, {cycle(range(1, 5), 10)}, {{"Q3", "How satisfied are you?"}},
         {{"Q3", likelyScale, 1, {"Name contains 'satisfied'", "Bounded 1-5 Likert range"}, true}}},
        {"yes and no",
         {"Consent"}, {cycle({"Yes", "No"}, 10)}, {},
         {{"Consent", likelyInformational, 0.07, {"Name contains 'consent' (demographic)", "Boolean / yes-no values"},
           false}}},
        {"zeros and ones",
         {"Q9"}, {cycle({"0", "1"}, 10)}, {},
         {{"Q9", unclear, 0.69, {"Bounded 0-1 Likert range", "Boolean / yes-no values"}, false}}},
        {"only missing tokens",
         {"Q10"}, {{"NA", "n/a", "-", ".", "", "  NULL ", "Missing"}}, {},
         {{"Q10", likelyInformational, 0.3, {"Single distinct value"}, false}}},
        {"a value beyond ten",
         {"Q11"}, {{"1", "2", "1e30"}}, {},
         {{"Q11", likelyInformational, 0.28, {"Numeric range looks demographic / count, not a scale"}, false}}},
        {"a fraction",
         {"Q12"}, {{"1", "2", "3.5"}}, {},
         {{"Q12", likelyInformational, 0.28, {"Numeric range looks demographic / count, not a scale"}, false}}},
        {"nan is a number that is not whole",
         {"Q13"}, {{"1", "2", "nan", "3", "1", "2", "3", "NaN"}}, {},
         {{"Q13", likelyInformational, 0.33, {"Numeric range looks demographic / count, not a scale"}, false}}},
        {"dates",
         {"Submitted"}, {{"2024-01-05", "2024/02/07 10:30", "5.3.2024", "2024-03-01T09:30:00Z", "unknown"}}, {},
         {{"Submitted", likelyIDMetadata, 0,
           {"Mostly unique values (looks like an ID)", "Values look like dates / timestamps"}, false}}},
        {"too few dates",
         {"Submitted"}, {{"2024-01-05", "2024/02/07", "x", "y", "z"}}, {},
         {{"Submitted", likelyIDMetadata, 0.2, {"Mostly unique values (looks like an ID)"}, false}}},
        {"three colours",
         {"Colour"}, {cycle({"red", "green", "blue"}, 10)}, {},
         {{"Colour", unclear, 0.55, {"No strong scale or informational signals"}, false}}},
        {"five reasons, four kept",
         {"Participant age"}, {longNumbers}, {},
         {{"Participant age", likelyInformational, 0,
           {"Name contains 'age' (demographic)", "Mostly unique values (looks like an ID)",
            "Values look like dates / timestamps", "Long free-text values"},
           false}}},
        {"three headers, two columns",
         {"Q1", "Q2", "Q3"}, {cycle(range(1, 5), 10), cycle(range(1, 4), 10)}, {},
         {{"Q1", likelyScale, 0.87, {"Bounded 1-5 Likert range"}, true},
          {"Q2", likelyScale, 0.87, {"Bounded 1-4 Likert range"}, true},
          {"Q3", likelyInformational, 0.3, {"Single distinct value"}, false}}},
        {"a column past the last header is still a neighbour",
         {"Q1"}, {cycle(range(1, 5), 10), cycle(range(1, 5), 10)}, {},
         {{"Q1", likelyScale, 0.99, {"Bounded 1-5 Likert range", "Shares Likert range with neighbor"}, true}}},
    };
}

// Fields are compared one by one so a failure names the field that differs; categories are
// compared through their raw values.
TEST(ScaleItemClassifier, VerdictTable) {
    for (const Case& c : verdictCases()) {
        SCOPED_TRACE(c.name);
        const auto result = ScaleItemClassifier::classify(c.headers, c.columns, c.questions);
        // One result per header even when the columns differ in count: three headers with two
        // columns give three results, and one header with two columns gives one.
        ASSERT_EQ(result.size(), c.expected.size());
        for (std::size_t i = 0; i < result.size(); ++i) {
            // Indexing headers by i stays in range because result.size() was just checked against
            // expected, which has one entry per header in every case.
            SCOPED_TRACE(c.headers[i]);
            EXPECT_EQ(result[i].columnName, c.expected[i].columnName);
            EXPECT_EQ(rawValue(result[i].category), rawValue(c.expected[i].category));
            EXPECT_EQ(result[i].scaleProbability, c.expected[i].scaleProbability);
            EXPECT_EQ(result[i].reasons, c.expected[i].reasons);
            EXPECT_EQ(result[i].autoSelectAsScale, c.expected[i].autoSelectAsScale);
        }
    }
    // With no headers there is nothing to classify, even though a column is given.
    EXPECT_TRUE(ScaleItemClassifier::classify({}, {{"1"}}, {}).empty());
}

// The first reason of a one-column dataset under the header, with values that add no signal of their own.
std::string nameReason(const std::string& header, const std::string& question = {}) {
    // The question is stored under the same header only when one is given, so the default adds no
    // question text.
    std::map<std::string, std::string> questions;
    if (!question.empty()) questions[header] = question;
    // Three distinct letters repeated nine times; reading reasons[0] relies on classify giving at
    // least one reason, here either the keyword hit or the no-signal fallback.
    const auto result = ScaleItemClassifier::classify({header}, {cycle({"a", "b", "c"}, 9)}, questions);
    return result[0].reasons[0];
}

// Keywords must match whole words or phrases: "average", "page" and "usage" contain "age" but
// yield no hit.
TEST(ScaleItemClassifier, KeywordsHitTokensOrPhrases) {
    constexpr std::string_view none = "No strong scale or informational signals";
    struct Hit {
        const char* header;
        std::string_view reason;
    };
    for (const Hit& h : {Hit{"age_years", "Name contains 'age' (demographic)"}, Hit{"Age group", "Name contains 'age' (demographic)"},
                         Hit{"average", none}, Hit{"page", none}, Hit{"usage", none},
                         Hit{"groupAge", none}, // lower-cased before it is split: one word
                         Hit{"Self-Efficacy 2", "Name contains 'self-efficacy'"},
                         Hit{"selfefficacy", none},
                         Hit{"E-mail address", "Name contains 'e-mail' (ID / metadata)"},
                         Hit{"Grade level", "Name contains 'grade' (demographic)"},
                         Hit{"Number of visits", "Name contains 'number of' (demographic)"},
                         Hit{"TRUST_3", "Name contains 'trust'"},
                         Hit{"Ünïcödé trust", "Name contains 'trust'"}}) {
        // The header is streamed after a failure so the failing hit can be told apart.
        EXPECT_EQ(nameReason(h.header), h.reason) << h.header;
    }
    // The question's wording counts; a question stored under another header does not.
    EXPECT_EQ(nameReason("Q5", "I feel safe here"), "Name contains 'feel'");
    // The question is keyed "Q6", not the column's header "Q5", so it is not read for this column.
    EXPECT_EQ(ScaleItemClassifier::classify({"Q5"}, {cycle({"a", "b", "c"}, 9)}, {{"Q6", "I feel safe"}})[0].reasons[0],
              none);
}

// The expectations below place the length boundary between 40 and 41 characters, counted as
// user-perceived characters, not bytes.
TEST(ScaleItemClassifier, LongTextCountsCharactersNotBytes) {
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467"; // one character, 18 bytes
    const std::string composed = "e\u0301";                                    // one character, 3 bytes
    // Each column is cycled to four cells, so two given texts appear twice each.
    const auto reasonsOf = [](const Strings& cells) {
        return ScaleItemClassifier::classify({"Q1"}, {cycle(cells, 4)}, {})[0].reasons;
    };
    // Forty family characters take 720 bytes, far past any byte limit, yet stay below the length
    // signal.
    EXPECT_EQ(reasonsOf({repeated(family, 40), repeated(family, 39)}), Strings{"No strong scale or informational signals"});
    EXPECT_EQ(reasonsOf({repeated(composed, 41), repeated(composed, 41) + "x"}), Strings{"Long free-text values"});
    // Half of the values with more than three blanks.
    EXPECT_EQ(reasonsOf({"a b c d e", "short"}), Strings{"Long free-text values"});
    // "a b c d" has exactly three blanks, not more than three, so the blank rule does not fire.
    EXPECT_EQ(reasonsOf({"a b c d", "short"}), Strings{"No strong scale or informational signals"});
}

TEST(ScaleItemClassifier, DatesAreThePatternsMatches) {
    // The classifier decides plain ASCII text without the regular-expression
    // engine; its verdict must be the pattern's for every text.
    const text::Regex pattern(R"(^\s*\d{1,4}[-/:.]\d{1,2}([-/:.T ]\d{1,4})*)");
    // The pieces mix ASCII digits and separators with non-ASCII digits and letters, so texts of
    // both kinds are checked against the pattern.
    const std::vector<std::string> pieces{"0", "1", "2", "9", "-", "/", ":", ".", "T", " ", "x", "٣", "１", "é"};
    // A fixed seed makes the same 3000 random texts every run, so a mismatch reproduces.
    std::mt19937 random(117);
    Strings values{"2024-01-05", "12345-1", "1234-1", "1-", "1-x", "1:2", "5.3.2024", "1٣-2", "1-٣",
                   "٣٣-1", "1é-2", "99999.5", "7/x", "1234/12 10:30"};
    for (int i = 0; i < 3000; ++i) {
        std::string v;
        // Each random text is one to eight pieces long.
        const int length = 1 + static_cast<int>(random() % 8);
        for (int k = 0; k < length; ++k) v += pieces[random() % pieces.size()];
        values.push_back(v);
    }
    for (const std::string& v : values) {
        // The pattern is applied to the trimmed cell, while the classifier receives the raw text
        // v; both must agree.
        const std::string cell = text::trimmed(v);
        if (cell.empty() || cell == "-" || cell == ".") continue; // missing tokens
        // A one-cell column, so the date reason comes from this text alone.
        const Strings reasons = ScaleItemClassifier::classify({"h"}, {{v}}, {})[0].reasons;
        const bool dates = std::find(reasons.begin(), reasons.end(), "Values look like dates / timestamps") != reasons.end();
        EXPECT_EQ(dates, pattern.search(cell)) << v;
    }
}

TEST(ScaleItemClassifier, JSONFormKeepsFiveKeysInOrder) {
    const ScaleItemClassification c{"Item 7", likelyScale, 0.87, {"Bounded 1-7 Likert range"}, true};
    // ordered_json keeps insertion order, so the dump shows the key order that toJSON writes.
    const nlohmann::ordered_json json = toJSON(c);
    EXPECT_EQ(json.dump(),
              R"({"columnName":"Item 7","category":"likelyScale","scaleProbability":0.87,"reasons":["Bounded 1-7 Likert range"],"autoSelectAsScale":true})");
    const nlohmann::json back = nlohmann::json::parse(json.dump());
    // Parsing the dump into a plain json and reading it back must give an equal classification.
    EXPECT_EQ(readScaleItemClassification(json::Value(back, "scale-item classification")), c);

    // Each key is removed in turn; decoding must fail and name exactly that key in its key path.
    for (const char* key : {"columnName", "category", "scaleProbability", "reasons", "autoSelectAsScale"}) {
        nlohmann::json partial = back;
        partial.erase(key);
        try {
            readScaleItemClassification(json::Value(partial, "scale-item classification"));
            ADD_FAILURE() << "read without " << key;
        } catch (const json::JSONDecodingError& error) {
            EXPECT_EQ(error.keyPath(), key);
        }
    }
    nlohmann::json unknown = back;
    // Category names are matched exactly, so the lower-cased "likelyscale" is refused.
    unknown["category"] = "likelyscale";
    EXPECT_THROW(readScaleItemClassification(json::Value(unknown, "scale-item classification")), json::JSONDecodingError);
    EXPECT_EQ(displayName(unclear), "Unclear / Needs Review");
    EXPECT_EQ(fromRawValue<Category>("likelyIDMetadata"), likelyIDMetadata);
}

// Eight threads call classify at the same moment, so any state built on first use is reached by
// all of them together. Each thread's results must still equal the table's expectations.
TEST(ScaleItemClassifier, RacingFirstUsesAgree) {
    const std::vector<Case> cases = verdictCases();
    constexpr int kThreads = 8;
    // Each thread arrives and waits until all eight have arrived, so none starts classifying
    // before the others are ready.
    std::latch start(kThreads);
    // One result vector per thread, written only by that thread, so the pushes need no lock.
    std::vector<std::vector<std::vector<ScaleItemClassification>>> results(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop variable changes while threads still run.
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (const Case& c : cases) results[t].push_back(ScaleItemClassifier::classify(c.headers, c.columns, c.questions));
        });
    }
    // All threads are joined before their results are read.
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(results[t].size(), cases.size());
        for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(results[t][i], cases[i].expected) << cases[i].name;
    }
}

} // namespace
}  // namespace scale_item_classifier_tests
} // namespace vantrel
