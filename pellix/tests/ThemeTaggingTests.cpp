// "nlp.tag" and "nlp.assign" against the independent reference of
// data/tagging/make-tagging-reference.py (PyICU, PyStemmer and the npm
// package's own sentiment), plus the paths that need a sentence embedding.

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include <nlohmann/json.hpp>

#include "pellix/language/ThemeTagging.hpp"
#include "support/PellixTestSupport.hpp"

namespace pellix {
namespace theme_tagging_tests {

namespace {

using nlohmann::json;

// Parses a JSON file from the tagging test data; a missing or malformed file makes json::parse
// throw, which fails the test.
json readJSON(const std::string& name) {
  std::ifstream file(testing::testData() / "tagging" / name);
  return json::parse(file);
}

// Equal JSON values, numbers compared by value (the reference writes the
// integer 0 and floats such as 0.5 as Python prints them).
void expectSameJSON(const json& actual, const json& expected, const std::string& where) {
  // Numbers compare as doubles, so the integer 0 and 0.0, or integer and float forms of one value,
  // match.
  if (expected.is_number() && actual.is_number()) {
    EXPECT_DOUBLE_EQ(actual.get<double>(), expected.get<double>()) << where;
  } else if (expected.is_object() && actual.is_object()) {
    // A size mismatch does not stop the comparison, so each expected key is still checked and
    // reported under its dotted path.
    EXPECT_EQ(actual.size(), expected.size()) << where << ": " << actual.dump();
    for (const auto& [key, value] : expected.items()) {
      if (!actual.contains(key)) {
        ADD_FAILURE() << where << ": no key " << key;
        continue;
      }
      expectSameJSON(actual.at(key), value, where + "." + key);
    }
  } else if (expected.is_array() && actual.is_array()) {
    // On a length mismatch ASSERT returns from this call only, before indexing past the shorter
    // array; the caller's comparison continues.
    ASSERT_EQ(actual.size(), expected.size()) << where << ": " << actual.dump();
    for (std::size_t i = 0; i < expected.size(); ++i) {
      expectSameJSON(actual[i], expected[i], where + "[" + std::to_string(i) + "]");
    }
  } else {
    EXPECT_EQ(actual, expected) << where;
  }
}

// Fixture with a lemma tagger, a sentiment scorer and no embedding; analysis is declared after
// both, so it is built from members that already exist.
class ThemeTaggingTest : public ::testing::Test {
protected:
  LemmaTagger lemmaTagger;
  SentimentScorer sentimentTagger;
  LanguageAnalysis analysis{lemmaTagger, sentimentTagger};
};

// One request file feeds both operations, and each result must match its own reference file value
// by value.
TEST_F(ThemeTaggingTest, TagAndAssignEqualTheReferenceOnFiftyResponsesAndFiveThemes) {
  const json request = readJSON("nlp-request.json");
  const OperationResult tag = nlpTag(request, analysis);
  ASSERT_TRUE(tag.ok()) << tag.error;
  expectSameJSON(*tag.result, readJSON("nlp-tag-expected.json"), "nlp.tag");
  const OperationResult assign = nlpAssign(request, analysis);
  ASSERT_TRUE(assign.ok()) << assign.error;
  expectSameJSON(*assign.result, readJSON("nlp-assign-expected.json"), "nlp.assign");
}

TEST_F(ThemeTaggingTest, SentimentEqualsThePackagesCompoundScore) {
  const json sentences = readJSON("sentiment-sentences.json");
  const json expected = readJSON("sentiment-expected.json");
  ASSERT_EQ(sentences.size(), expected.size());
  for (std::size_t i = 0; i < sentences.size(); ++i) {
    const std::string sentence = sentences[i].get<std::string>();
    // Compound scores must agree with the package's within 5e-5.
    EXPECT_NEAR(sentimentTagger.compound(sentence), expected[i].get<double>(), 0.00005) << sentence;
  }
  // Only the first paragraph counts.
  EXPECT_EQ(sentimentTagger.sentimentScore("Great work.\nTerrible pay."), sentimentTagger.compound("Great work."));
  // A paragraph separator U+2029 ends the first paragraph just as a line feed does.
  EXPECT_EQ(sentimentTagger.sentimentScore("Great work.\u2029Terrible pay."), sentimentTagger.compound("Great work."));
}

TEST_F(ThemeTaggingTest, ArgumentsThatAreNotArraysOfObjectsAreRefused) {
  const json theme = {{"id", "t"}, {"keywords", {"pay"}}};
  // Each refused set lacks themes, has rows that are not an array, has a row that is not an
  // object, or has a theme that is not an object.
  const std::vector<json> refused = {
      json::object(),
      {{"rows", json::array()}},
      {{"rows", {{"text", "a"}}}, {"themes", {theme}}},          // rows as an object
      {{"rows", {"plain text"}}, {"themes", {theme}}},           // a row that is a string
      {{"rows", json::array()}, {"themes", {theme, 5}}},         // a theme that is a number
  };
  for (const json& args : refused) {
    EXPECT_EQ(nlpTag(args, analysis).error, "nlp.tag needs rows and themes") << args.dump();
    EXPECT_EQ(nlpAssign(args, analysis).error, "nlp.assign needs rows and themes") << args.dump();
  }
  // Empty arrays are accepted: all counts are zero, group_ns is empty, and semantic is false
  // because no embedding is given.
  const json empty = {{"rows", json::array()}, {"themes", json::array()}};
  EXPECT_EQ(*nlpTag(empty, analysis).result,
            json({{"responses_total", 0}, {"responses_nonempty", 0}, {"untagged", 0}, {"group_ns", json::object()},
                  {"themes", json::array()}, {"engine", "apple-nl"}, {"semantic", false}}));
  EXPECT_EQ(*nlpAssign(empty, analysis).result,
            json({{"rows", json::array()}, {"engine", "apple-nl"}, {"semantic", false}}));
}

TEST(TrimQuote, CollapsesWhiteSpaceAndCutsLongTextAtTheLastSpace) {
  // Runs of spaces, tabs and line feeds become one space, and the ends are trimmed.
  EXPECT_EQ(trimQuote("  two\n\tlines  here "), "two lines here");
  std::string longText;
  while (longText.size() < 300) longText += "word ";
  const std::string quote = trimQuote(longText);
  EXPECT_EQ(quote, longText.substr(0, 219) + "...");  // 44 words of 5 characters, the last space dropped
  // Text with no space is cut hard at 220 characters before the ellipsis.
  EXPECT_EQ(trimQuote(std::string(300, 'x')), std::string(220, 'x') + "...");
  // Characters are user-perceived characters: "e" with a combining accent counts once.
  std::string accented;
  for (int i = 0; i < 230; ++i) accented += "e\xCC\x81";
  // 230 accented letters cut at 220 keep 220 clusters of three bytes each (e plus a two-byte
  // combining acute) and the three-byte ellipsis.
  EXPECT_EQ(trimQuote(accented, 220).size(), 220u * 3 + 3);
}

// A sentence embedding whose vectors the test chooses.
class TableEmbedding final : public SentenceEmbedding {
public:
  // std::less<> lets find take a string_view without building a std::string.
  std::map<std::string, std::vector<double>, std::less<>> vectors;
  // A sentence missing from the table has no vector, standing for text the embedding cannot
  // encode.
  std::optional<std::vector<double>> vector(std::string_view sentence) const override {
    const auto found = vectors.find(sentence);
    if (found == vectors.end()) return std::nullopt;
    return found->second;
  }
};

TEST(SemanticMatching, ACosineAtTheThresholdMatchesAndBelowItDoesNot) {
  LemmaTagger lemmaTagger;
  SentimentScorer sentimentTagger;
  TableEmbedding embedding;
  // Theme text: label + ". " + kept keywords. cos = 0.62 exactly against
  // (1, 0); 0.6199 just below.
  const double below = 0.6199;
  // Each second component makes its vector unit length, so the cosine with (1, 0) is the first
  // component: 0.62 for quiet afternoons, 0.6199 for loud mornings and 0 for calm days.
  embedding.vectors = {{"Mood. calm", {1, 0}},
                       {"quiet afternoons", {0.62, std::sqrt(1 - 0.62 * 0.62)}},
                       {"loud mornings", {below, std::sqrt(1 - below * below)}},
                       {"calm days", {0, 1}}};
  LanguageAnalysis analysis{lemmaTagger, sentimentTagger, &embedding};
  const json args = {{"rows",
                      {{{"id", 1}, {"text", "quiet afternoons"}, {"group", "a"}},
                       {{"id", 2}, {"text", "loud mornings"}},
                       {{"id", 3}, {"text", "calm days"}}}},
                     {"themes", {{{"id", "mood"}, {"label", "Mood"}, {"keywords", {"calm"}}}}}};
  const json tag = *nlpTag(args, analysis).result;
  EXPECT_EQ(tag["semantic"], true);
  const json& theme = tag["themes"][0];
  EXPECT_EQ(theme["participants"], 2);      // the semantic match and the keyword match
  EXPECT_EQ(theme["semantic_matches"], 1);
  EXPECT_EQ(theme["segments"], 2);          // 1 for the semantic match, 1 shared lemma
  // Only loud mornings is untagged: it is just below the threshold and lacks the keyword.
  EXPECT_EQ(tag["untagged"], 1);

  const json assign = *nlpAssign(args, analysis).result;
  // A semantic match reports its cosine as the score.
  EXPECT_EQ(assign["rows"][0]["matches"], json({{{"theme", "mood"}, {"kind", "semantic"}, {"score", 0.62}}}));
  EXPECT_EQ(assign["rows"][1]["matches"], json::array());
  EXPECT_EQ(assign["rows"][2]["matches"][0]["kind"], "keyword");

  // "semantic": false turns the embedding off.
  json keywordOnly = args;
  keywordOnly["semantic"] = false;
  // With the embedding off, only the keyword row calm days counts.
  EXPECT_EQ((*nlpTag(keywordOnly, analysis).result)["themes"][0]["participants"], 1);
}

// Cosine is 0 when either vector is empty, the lengths differ, or a vector has zero length.
TEST(Cosine, IsZeroForEmptyOrUnequalVectors) {
  EXPECT_EQ(cosine({}, {}), 0.0);
  EXPECT_EQ(cosine({1, 2}, {1}), 0.0);
  EXPECT_EQ(cosine({0, 0}, {1, 1}), 0.0);
  // Parallel vectors give 1 up to rounding error.
  EXPECT_NEAR(cosine({1, 2}, {2, 4}), 1.0, 1e-15);
}

} // namespace
}  // namespace theme_tagging_tests
} // namespace pellix
