/*
 * Matches free-text responses against themes by shared lemmas, falling back to embedding cosine
 * similarity, and scores each response's sentiment. nlpTag summarises per theme (counts, groups,
 * sentiment, quotes), while nlpAssign lists for each response which themes match and how. Both
 * prepare each response once. They map lemmas to numbers through one LemmaNumbers that responses
 * and themes share, and judge every response-theme pair with one Matcher, so whether semantic
 * matching applies is decided once per request.
 */
#include "pellix/language/ThemeTagging.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <unordered_map>

#include "pellix/support/IdText.hpp"
#include "pellix/support/Rounding.hpp"
#include "pellix/support/UnicodeText.hpp"

namespace pellix {
namespace {

using nlohmann::json;
using Vector = std::optional<std::vector<double>>;

constexpr std::size_t kShortestKeyword = 3;
constexpr std::size_t kQuotesPerTheme = 3;
constexpr double kPositiveAbove = 0.15;
constexpr double kNegativeBelow = -0.15;
constexpr const char* kEngine = "apple-nl";

const json* member(const json& object, const char* key) {
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

std::string stringMember(const json& object, const char* key) {
  const json* value = member(object, key);
  return value != nullptr && value->is_string() ? value->get<std::string>() : std::string();
}

std::optional<std::string> optionalStringMember(const json& object, const char* key) {
  const json* value = member(object, key);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

bool isArrayOfObjects(const json* value) {
  if (value == nullptr || !value->is_array()) return false;
  for (const json& element : *value) {
    if (!element.is_object()) return false;
  }
  return true;
}

// The theme's keywords lower-cased, those shorter than 3 characters dropped;
// none unless every keyword is a string.
std::vector<std::string> keptKeywords(const json& theme) {
  std::vector<std::string> kept;
  const json* keywords = member(theme, "keywords");
  if (keywords == nullptr || !keywords->is_array()) return kept;
  for (const json& keyword : *keywords) {
    // A single non-string keyword drops them all, not just itself.
    if (!keyword.is_string()) return {};
  }
  for (const json& keyword : *keywords) {
    std::string lower = text::lowercased(keyword.get_ref<const std::string&>());
    if (text::characterCount(lower) >= kShortestKeyword) kept.push_back(std::move(lower));
  }
  return kept;
}

// Duplicates across keywords collapse, as merge moves only lemmas not yet in the set.
LemmaSet keywordLemmas(const std::vector<std::string>& keywords, LemmaTagger& tagger) {
  LemmaSet set;
  for (const std::string& keyword : keywords) {
    set.merge(tagger.lemmas(keyword));
    set.insert(keyword);
  }
  return set;
}

// Label "Price" with keywords "cost" and "fee" gives "Price. cost, fee".
std::string themeText(const std::string& label, const std::vector<std::string>& keywords) {
  std::string text = label + ". ";
  for (std::size_t i = 0; i < keywords.size(); ++i) {
    if (i > 0) text += ", ";
    text += keywords[i];
  }
  return text;
}

// A request's lemmas as small numbers, one per distinct lemma, each
// response's and theme's kept sorted: counting shared lemmas of every
// response and theme is then a merge of two short lists of numbers, not a
// string hash per lemma.
using LemmaList = std::vector<std::uint32_t>;

class LemmaNumbers {
public:
  // The size is read before try_emplace inserts, so a new lemma gets the next number and the first
  // lemma is 0. Numbers only mean something within one LemmaNumbers, so rows and themes must share
  // it.
  LemmaList of(const LemmaSet& lemmas) {
    LemmaList list;
    list.reserve(lemmas.size());
    for (const std::string& lemma : lemmas) {
      list.push_back(numbers_.try_emplace(lemma, static_cast<std::uint32_t>(numbers_.size())).first->second);
    }
    std::sort(list.begin(), list.end());
    return list;
  }

private:
  std::unordered_map<std::string, std::uint32_t> numbers_;
};

// Both lists are sorted with no repeats, so one linear merge counts common lemmas: {1,4,7} and
// {4,7,9} share 2.
std::size_t sharedCount(const LemmaList& a, const LemmaList& b) {
  std::size_t count = 0;
  for (auto i = a.begin(), j = b.begin(); i != a.end() && j != b.end();) {
    if (*i < *j) {
      ++i;
    } else if (*j < *i) {
      ++j;
    } else {
      ++count;
      ++i;
      ++j;
    }
  }
  return count;
}

// How one response and one theme match: by k shared lemmas, or failing
// that by a cosine at or above the threshold.
struct Match {
  bool matched = false;
  std::size_t shared = 0;
  double similarity = 0.0;
};

class Matcher {
public:
  Matcher(const json& args, LanguageAnalysis& analysis)
      : analysis_(analysis), semantic_(semanticRequested(args) && analysis.sentenceEmbedding != nullptr) {}

  bool semantic() const { return semantic_; }

  // With semantic matching off, no embedding call is made.
  Vector vectorOf(std::string_view text) const {
    if (!semantic_) return std::nullopt;
    return analysis_.sentenceEmbedding->vector(text);
  }

  Match match(const LemmaList& rowLemmas, const Vector& rowVector, const LemmaList& themeLemmas,
              const Vector& themeVector) const {
    Match result;
    result.shared = sharedCount(rowLemmas, themeLemmas);
    // Cosine is consulted only when no lemma is shared, so a keyword match reports its count and a
    // similarity of 0.
    if (result.shared > 0) {
      result.matched = true;
    } else if (semantic_ && rowVector && themeVector) {
      result.similarity = cosine(*rowVector, *themeVector);
      result.matched = result.similarity >= analysis_.semanticThreshold;
    }
    return result;
  }

private:
  // Semantic matching stays on unless "semantic" is exactly false, and the constructor also
  // requires an embedding.
  static bool semanticRequested(const json& args) {
    const json* semantic = member(args, "semantic");
    return semantic == nullptr || !semantic->is_boolean() || semantic->get<bool>();
  }

  LanguageAnalysis& analysis_;
  bool semantic_;
};

// A non-empty response, prepared once for all themes.
struct Row {
  std::string text;
  std::optional<std::string> group;
  LemmaList lemmas;
  Vector vector;
  double sentiment = 0.0;
};

// Scans every row against one theme and marks each row it takes in matched, so nlpTag can count
// untagged rows afterwards.
json themeSummary(const json& theme, const std::vector<Row>& rows, std::vector<bool>& matched, const Matcher& matcher,
                  LanguageAnalysis& analysis, LemmaNumbers& numbers) {
  const std::vector<std::string> keywords = keptKeywords(theme);
  const std::string label = stringMember(theme, "label");
  // Lemmas come from keywords only; the label enters only through the embedded text.
  const LemmaList lemmas = numbers.of(keywordLemmas(keywords, analysis.lemmaTagger));
  const Vector vector = matcher.vectorOf(themeText(label, keywords));

  std::size_t segments = 0, participants = 0, semanticMatches = 0;
  std::size_t positive = 0, negative = 0, neutral = 0;
  double scoreSum = 0.0;
  json byGroup = json::object();
  json quotes = json::array();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    const Match match = matcher.match(row.lemmas, row.vector, lemmas, vector);
    if (!match.matched) continue;
    matched[i] = true;
    // A keyword match adds its shared-lemma count and a semantic one adds 1: rows sharing 2 lemmas
    // and 0 lemmas give 3.
    segments += std::max<std::size_t>(match.shared, 1);
    ++participants;
    if (match.shared == 0) ++semanticMatches;
    // A row with no group counts in every total but in no by_group entry.
    if (row.group) byGroup[*row.group] = byGroup.value(*row.group, 0) + 1;
    scoreSum += row.sentiment;
    // Above 0.15 is positive, below -0.15 negative, and the band between, ends included, neutral.
    if (row.sentiment > kPositiveAbove) ++positive;
    else if (row.sentiment < kNegativeBelow) ++negative;
    else ++neutral;
    // Quotes are the first three matching rows in input order.
    if (quotes.size() < kQuotesPerTheme) {
      quotes.push_back({{"text", trimQuote(row.text)}, {"group", row.group ? json(*row.group) : json(nullptr)}});
    }
  }
  // The mean sentiment of matched rows to 3 decimals, or null when none matched instead of
  // dividing by zero.
  const json score = participants == 0 ? json(nullptr) : json(roundedTo3(scoreSum / static_cast<double>(participants)));
  return {{"id", stringMember(theme, "id")},
          {"label", label},
          {"segments", segments},
          {"participants", participants},
          {"by_group", byGroup},
          {"sentiment", {{"positive", positive}, {"negative", negative}, {"neutral", neutral}, {"score", score}}},
          {"semantic_matches", semanticMatches},
          {"quotes", quotes},
          {"keywords_used", keywords}};
}

} // namespace

OperationResult nlpTag(const nlohmann::json& args, LanguageAnalysis& analysis) {
  const json* rowsArg = member(args, "rows");
  const json* themesArg = member(args, "themes");
  // Every element of both arrays must be an object; empty arrays pass.
  if (!isArrayOfObjects(rowsArg) || !isArrayOfObjects(themesArg)) {
    return OperationResult::failure("nlp.tag needs rows and themes");
  }
  const Matcher matcher(args, analysis);
  LemmaNumbers numbers;

  std::vector<Row> rows;
  json groupNs = json::object();
  for (const json& element : *rowsArg) {
    std::string rowText = text::trimmed(stringMember(element, "text"));
    // A blank response is counted only in responses_total.
    if (rowText.empty()) continue;
    Row row;
    row.group = optionalStringMember(element, "group");
    row.lemmas = numbers.of(analysis.lemmaTagger.lemmas(rowText));
    row.vector = matcher.vectorOf(rowText);
    row.sentiment = analysis.sentimentTagger.sentimentScore(rowText);
    row.text = std::move(rowText);
    // group_ns counts non-empty responses per group, the base for each theme's by_group.
    if (row.group) groupNs[*row.group] = groupNs.value(*row.group, 0) + 1;
    rows.push_back(std::move(row));
  }

  std::vector<bool> matched(rows.size(), false);
  json themes = json::array();
  // A theme with no usable keywords can still match semantically through its label.
  for (const json& theme : *themesArg) themes.push_back(themeSummary(theme, rows, matched, matcher, analysis, numbers));
  const auto untagged = static_cast<std::size_t>(std::count(matched.begin(), matched.end(), false));

  return OperationResult::success({{"responses_total", rowsArg->size()},
                                   {"responses_nonempty", rows.size()},
                                   {"untagged", untagged},
                                   {"group_ns", groupNs},
                                   {"themes", themes},
                                   {"engine", kEngine},
                                   {"semantic", matcher.semantic()}});
}

OperationResult nlpAssign(const nlohmann::json& args, LanguageAnalysis& analysis) {
  const json* rowsArg = member(args, "rows");
  const json* themesArg = member(args, "themes");
  if (!isArrayOfObjects(rowsArg) || !isArrayOfObjects(themesArg)) {
    return OperationResult::failure("nlp.assign needs rows and themes");
  }
  const Matcher matcher(args, analysis);
  LemmaNumbers numbers;

  // Each theme is prepared once before the rows, so its lemmas and vector serve every row.
  struct ATheme {
    std::string tid;
    LemmaList keywordLemmas;
    Vector vector;
  };
  std::vector<ATheme> themes;
  for (const json& theme : *themesArg) {
    const std::vector<std::string> keywords = keptKeywords(theme);
    const std::string label = stringMember(theme, "label");
    LemmaSet lemmas = keywordLemmas(keywords, analysis.lemmaTagger);
    // Unlike in nlpTag, the label's lemmas join the keyword lemmas here.
    lemmas.merge(analysis.lemmaTagger.lemmas(label));
    themes.push_back({idText(member(theme, "id")), numbers.of(lemmas), matcher.vectorOf(themeText(label, keywords))});
  }

  json rows = json::array();
  for (const json& element : *rowsArg) {
    const std::string rid = idText(member(element, "id"));
    const std::string rowText = text::trimmed(stringMember(element, "text"));
    // A blank response still gets an entry with sentiment 0 and no matches, so the output keeps
    // one row per input row, in order.
    if (rowText.empty()) {
      rows.push_back({{"id", rid}, {"sentiment", 0}, {"matches", json::array()}});
      continue;
    }
    const LemmaList lemmas = numbers.of(analysis.lemmaTagger.lemmas(rowText));
    const Vector vector = matcher.vectorOf(rowText);
    const double sentiment = analysis.sentimentTagger.sentimentScore(rowText);
    json matches = json::array();
    for (const ATheme& theme : themes) {
      const Match match = matcher.match(lemmas, vector, theme.keywordLemmas, theme.vector);
      if (!match.matched) continue;
      // A keyword match scores its shared-lemma count, and a semantic one its cosine to 3
      // decimals.
      if (match.shared > 0) matches.push_back({{"theme", theme.tid}, {"kind", "keyword"}, {"score", match.shared}});
      else matches.push_back({{"theme", theme.tid}, {"kind", "semantic"}, {"score", roundedTo3(match.similarity)}});
    }
    rows.push_back({{"id", rid}, {"sentiment", roundedTo3(sentiment)}, {"matches", matches}});
  }
  return OperationResult::success({{"rows", rows}, {"semantic", matcher.semantic()}, {"engine", kEngine}});
}

double cosine(const std::vector<double>& a, const std::vector<double>& b) {
  // Empty or unequal-length vectors and a zero vector give 0; [1,0] and [1,1] give 1/sqrt(2),
  // about 0.707.
  if (a.empty() || a.size() != b.size()) return 0.0;
  double dot = 0.0, normA = 0.0, normB = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    dot += a[i] * b[i];
    normA += a[i] * a[i];
    normB += b[i] * b[i];
  }
  const double d = std::sqrt(normA) * std::sqrt(normB);
  return d > 0 ? dot / d : 0.0;
}

// Collapses whitespace runs to one space. If more than limit characters remain, it cuts to limit,
// backs off to the last space and appends "...". With limit 10, "alpha beta gamma" becomes
// "alpha...", and a prefix with no space is cut mid-word.
std::string trimQuote(std::string_view text, std::size_t limit) {
  std::string collapsed;
  for (const std::string& piece : text::whiteSpaceSeparated(text)) {
    if (!collapsed.empty()) collapsed += ' ';
    collapsed += piece;
  }
  if (text::characterCount(collapsed) <= limit) return collapsed;
  std::string prefix = text::firstCharacters(collapsed, limit);
  if (const auto space = prefix.rfind(' '); space != std::string::npos) prefix.resize(space);
  return prefix + "...";
}

} // namespace pellix
