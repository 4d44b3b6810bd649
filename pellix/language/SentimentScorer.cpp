/*
 * Scores a text's sentiment in -1..1 by the VADER rules. The text is split on whitespace into
 * tokens with edge punctuation peeled off. Each lexicon word gets a valence, adjusted for
 * capitals, up to three preceding boosters, negations and idioms. A contrastive "but" then
 * reweights both sides, and the sum plus '!' and '?' emphasis is normalised and rounded to 4
 * decimals. The lexicon is copied into a map once per scorer, and every other table is a
 * function-local static built on first use.
 */
#include "pellix/language/SentimentScorer.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <unordered_set>

#include "pellix/language/VaderLexicon.hpp"
#include "pellix/support/UnicodeText.hpp"

// The rules follow the package's own code step by step, including its
// quirks (case-sensitive negation and "but", lengths in UTF-16 units), so
// that scores equal the package's.

namespace pellix {
namespace {

// scalarIncDec flips these for a negative valence, so an increment always strengthens a word and a
// decrement always weakens it.
constexpr double kBoosterIncrement = 0.293;
constexpr double kBoosterDecrement = -0.293;
constexpr double kCapsIncrement = 0.733;
// A negated word flips sign and weakens: 2.0 becomes -1.48.
constexpr double kNegationScalar = -0.74;

// Tried in this order as a prefix or suffix to peel off a token, so "good!!" is tested with "!"
// before "!!".
constexpr std::array<std::string_view, 17> kPunctuation = {
    ".", "!", "?", ",", ";", ":", "-", "'", "\"", "!!", "!!!", "??", "???", "?!?", "!?!", "?!?!", "!?!?"};

// Matched against the token as written, so "Not" is no negation; negated() also counts any word
// containing "n't".
const std::unordered_set<std::string_view>& negations() {
  static const std::unordered_set<std::string_view> words = {
      "aint",     "arent",    "cannot",   "cant",     "couldnt",  "darent",   "didnt",   "doesnt",  "ain't",
      "aren't",   "can't",    "couldn't", "daren't",  "didn't",   "doesn't",  "dont",    "hadnt",   "hasnt",
      "havent",   "isnt",     "mightnt",  "mustnt",   "neither",  "don't",    "hadn't",  "hasn't",  "haven't",
      "isn't",    "mightn't", "mustn't",  "neednt",   "needn't",  "never",    "none",    "nope",    "nor",
      "not",      "nothing",  "nowhere",  "oughtnt",  "shant",    "shouldnt", "uhuh",    "wasnt",   "werent",
      "oughtn't", "shan't",   "shouldn't", "uh-uh",   "wasn't",   "weren't",  "without", "wont",    "wouldnt",
      "won't",    "wouldn't", "rarely",   "seldom",   "despite"};
  return words;
}

// Multi-word entries such as "kind of" can only be found through idiomsCheck's joined pairs,
// because tokens never contain a space.
const std::unordered_map<std::string_view, double>& boosters() {
  static const std::unordered_map<std::string_view, double> words = [] {
    std::unordered_map<std::string_view, double> map;
    for (std::string_view word :
         {"absolutely", "amazingly",   "awfully",      "completely", "considerably", "decidedly",  "deeply",
          "effing",     "enormously",  "entirely",     "especially", "exceptionally", "extremely", "fabulously",
          "flipping",   "flippin",     "fricking",     "frickin",    "frigging",     "friggin",    "fully",
          "fucking",    "greatly",     "hella",        "highly",     "hugely",       "incredibly", "intensely",
          "majorly",    "more",        "most",         "particularly", "purely",     "quite",      "really",
          "remarkably", "so",          "substantially", "thoroughly", "totally",     "tremendously", "uber",
          "unbelievably", "unusually", "utterly",      "very"}) {
      map.emplace(word, kBoosterIncrement);
    }
    for (std::string_view word :
         {"almost", "barely", "hardly", "just enough", "kind of", "kinda", "kindof", "kind-of", "less", "little",
          "marginally", "occasionally", "partly", "scarcely", "slightly", "somewhat", "sort of", "sorta", "sortof",
          "sort-of"}) {
      map.emplace(word, kBoosterDecrement);
    }
    return map;
  }();
  return words;
}

const std::unordered_map<std::string_view, double>& idioms() {
  static const std::unordered_map<std::string_view, double> phrases = {
      {"the shit", 3},        {"the bomb", 3},          {"bad ass", 1.5},      {"yeah right", -2},
      {"cut the mustard", 2}, {"kiss of death", -1.5}, {"hand to mouth", -2}};
  return phrases;
}

// JavaScript's \s.
bool isScriptSpace(char32_t c) {
  return c == U'\t' || c == U'\n' || c == U'\v' || c == U'\f' || c == U'\r' || c == U' ' || c == 0xA0 ||
         c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

// Swift's line-break characters, which end the first paragraph.
bool isLineBreak(char32_t c) {
  return (c >= U'\n' && c <= U'\r') || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool isASCIIPunctuation(char c) {
  return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') || (c >= '{' && c <= '~');
}

// Length in UTF-16 code units, as JavaScript counts.
std::size_t scriptLength(std::string_view text) {
  std::size_t length = 0;
  // Code points above U+FFFF count 2, so a lone emoji has length 2 and survives as a token.
  for (std::size_t i = 0; i < text.size();) length += text::nextCodePoint(text, i) >= 0x10000 ? 2 : 1;
  return length;
}

std::vector<std::string> scriptSplit(std::string_view text) {
  // Each whitespace code point opens a new piece, so "a  b" gives "a", "", "b"; callers drop the
  // empty pieces by length.
  std::vector<std::string> pieces(1);
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    if (isScriptSpace(text::nextCodePoint(text, i))) pieces.emplace_back();
    else pieces.back().append(text.substr(start, i - start));
  }
  return pieces;
}

// Python's str.isupper as the package writes it: an ASCII capital and no
// ASCII small letter.
bool isUpper(std::string_view word) {
  bool capital = false;
  for (const char c : word) {
    if (c >= 'a' && c <= 'z') return false;
    if (c >= 'A' && c <= 'Z') capital = true;
  }
  return capital;
}

bool negated(const std::string& word) {
  return negations().count(word) != 0 || word.find("n't") != std::string::npos;
}

bool isSoOrThis(const std::string& word) { return word == "so" || word == "this"; }

// A booster before the scored word shifts it by 0.293 toward or away from zero; in capitals it
// adds a further 0.733 in the valence's direction. Any other word gives 0.
double scalarIncDec(const std::string& word, const std::string& lower, double valence, bool capDifferential) {
  const auto booster = boosters().find(lower);
  if (booster == boosters().end()) return 0.0;
  double scalar = booster->second;
  if (valence < 0) scalar *= -1;
  if (capDifferential && isUpper(word)) scalar += valence > 0 ? kCapsIncrement : -kCapsIncrement;
  return scalar;
}

// At pass startI the word startI+1 back is tested for negation, times -0.74. "never so" or "never
// this" just before the word instead gives 1.5. At the third pass, either of those one word
// further back, or "so"/"this" right before the word, gives 1.25.
double neverCheck(double valence, const std::vector<std::string>& words, std::size_t startI, std::size_t index) {
  if (startI == 0 && negated(words[index - 1])) valence *= kNegationScalar;
  if (startI == 1) {
    if (words[index - 2] == "never" && isSoOrThis(words[index - 1])) valence *= 1.5;
    else if (negated(words[index - 2])) valence *= kNegationScalar;
  }
  if (startI == 2) {
    if ((words[index - 3] == "never" && isSoOrThis(words[index - 2])) || isSoOrThis(words[index - 1])) valence *= 1.25;
    else if (negated(words[index - 3])) valence *= kNegationScalar;
  }
  return valence;
}

// Runs only at the third pass, where index is at least 3. The backward sequences are tried in
// order, and the first idiom found replaces the valence. Idioms starting at the word override it
// when enough words follow.
double idiomsCheck(double valence, const std::vector<std::string>& words, std::size_t index) {
  const auto joined = [&](std::initializer_list<std::size_t> at) {
    std::string text;
    for (const std::size_t i : at) {
      if (!text.empty()) text += ' ';
      text += words[i];
    }
    return text;
  };
  const std::string threeTwo = joined({index - 3, index - 2});
  const std::string twoOne = joined({index - 2, index - 1});
  for (const std::string& sequence : {joined({index - 1, index}), joined({index - 2, index - 1, index}), twoOne,
                                      joined({index - 3, index - 2, index - 1}), threeTwo}) {
    if (const auto idiom = idioms().find(sequence); idiom != idioms().end()) {
      valence = idiom->second;
      break;
    }
  }
  if (words.size() - 1 > index) {
    if (const auto idiom = idioms().find(joined({index, index + 1})); idiom != idioms().end()) valence = idiom->second;
  }
  if (words.size() - 1 > index + 1) {
    if (const auto idiom = idioms().find(joined({index, index + 1, index + 2})); idiom != idioms().end()) {
      valence = idiom->second;
    }
  }
  // A two-word booster like "sort of" just before the word subtracts 0.293 whatever the valence's
  // sign.
  if (boosters().count(threeTwo) != 0 || boosters().count(twoOne) != 0) valence += kBoosterDecrement;
  return valence;
}

double normalized(double score) {
  // A sum of 2 gives 2 / sqrt(19), about 0.4588.
  const double value = score / std::sqrt(score * score + 15.0);
  return std::clamp(value, -1.0, 1.0);
}

// JavaScript's parseFloat(x.toFixed(4)): the exact value rounded to 4
// decimals, an exact tie going away from zero.
double toFixed4(double value) {
  const double scaled = value * 10000.0;
  // The fma confirms value * 10000 was exact, so a .5 remainder is a true tie and goes away from
  // zero: 0.03125 scales to 312.5 and gives 0.0313.
  if (std::fma(value, 10000.0, -scaled) == 0.0 && std::fabs(scaled - std::trunc(scaled)) == 0.5) {
    return (std::trunc(scaled) + (scaled > 0 ? 1.0 : -1.0)) / 10000.0;
  }
  char buffer[64];
  // Any other value is printed with 4 decimals from its exact binary value and read back.
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 4).ptr;
  double rounded = 0.0;
  std::from_chars(buffer, end, rounded);
  return rounded;
}

} // namespace

SentimentScorer::SentimentScorer() {
  lexicon_.reserve(vaderLexicon().size());
  // Keys are string_views over each entry's word, so they rely on the lexicon's storage staying
  // alive; a repeated word keeps the later valence.
  for (const VaderLexiconEntry& entry : vaderLexicon()) lexicon_[entry.word] = entry.valence;
}

// Pieces longer than one UTF-16 unit become tokens. A plain word with a listed mark before or
// after it loses one mark, while an emoticon like ":)" stays whole because no plain word remains.
std::vector<std::string> SentimentScorer::wordsAndEmoticons(std::string_view text) const {
  std::string withoutPunctuation;
  withoutPunctuation.reserve(text.size());
  for (const char c : text) {
    if (!isASCIIPunctuation(c)) withoutPunctuation += c;
  }
  std::unordered_set<std::string> plainWords;
  for (std::string& word : scriptSplit(withoutPunctuation)) {
    if (scriptLength(word) > 1) plainWords.insert(std::move(word));
  }
  std::vector<std::string> tokens;
  for (std::string& token : scriptSplit(text)) {
    if (scriptLength(token) <= 1) continue;
    // A word with one of the listed punctuation marks before or after it
    // stands for the word.
    for (const std::string_view mark : kPunctuation) {
      if (token.size() <= mark.size()) continue;
      if (token.starts_with(mark) && plainWords.count(token.substr(mark.size()))) {
        token = token.substr(mark.size());
        break;
      }
      if (token.ends_with(mark) && plainWords.count(token.substr(0, token.size() - mark.size()))) {
        token.resize(token.size() - mark.size());
        break;
      }
    }
    tokens.push_back(std::move(token));
  }
  return tokens;
}

double SentimentScorer::valence(const std::vector<std::string>& words, const std::vector<std::string>& lower,
                                std::size_t index, bool capDifferential) const {
  const auto entry = lexicon_.find(lower[index]);
  if (entry == lexicon_.end()) return 0.0;
  double valence = entry->second;
  if (isUpper(words[index]) && capDifferential) valence += valence > 0 ? kCapsIncrement : -kCapsIncrement;
  for (std::size_t startI = 0; startI < 3; ++startI) {
    // A preceding word with its own valence skips the whole pass, booster and negation check
    // alike; index <= startI means no word lies that far back.
    if (index <= startI || inLexicon(lower[index - (startI + 1)])) continue;
    double scalar = scalarIncDec(words[index - (startI + 1)], lower[index - (startI + 1)], valence, capDifferential);
    // "very" two words back adds 0.293 * 0.95, about 0.278.
    if (startI == 1 && scalar != 0) scalar *= 0.95;
    else if (startI == 2 && scalar != 0) scalar *= 0.9;
    valence += scalar;
    valence = neverCheck(valence, words, startI, index);
    if (startI == 2) valence = idiomsCheck(valence, words, index);
  }
  // "least" before the word negates it, except in "at least" and "very least".
  if (index > 1 && lower[index - 1] == "least" && !inLexicon(lower[index - 1])) {
    if (lower[index - 2] != "at" && lower[index - 2] != "very") valence *= kNegationScalar;
  } else if (index > 0 && lower[index - 1] == "least" && !inLexicon(lower[index - 1])) {
    valence *= kNegationScalar;
  }
  return valence;
}

double SentimentScorer::compound(std::string_view text) const {
  const std::vector<std::string> words = wordsAndEmoticons(text);
  if (words.empty()) return 0.0;
  std::vector<std::string> lower;
  lower.reserve(words.size());
  std::size_t allCaps = 0;
  for (const std::string& word : words) {
    lower.push_back(text::lowercased(word));
    if (isUpper(word)) ++allCaps;
  }
  const std::size_t differential = words.size() - allCaps;
  // Caps emphasis applies only when some but not all tokens are in capitals: "GREAT job"
  // qualifies, "GREAT JOB" does not.
  const bool capDifferential = differential > 0 && differential < words.size();

  std::vector<double> sentiments;
  sentiments.reserve(words.size());
  for (std::size_t i = 0; i < words.size(); ++i) {
    // The "kind" of "kind of" scores 0 like a booster word.
    const bool kindOf = i < words.size() - 1 && lower[i] == "kind" && lower[i + 1] == "of";
    if (kindOf || boosters().count(lower[i]) != 0) {
      sentiments.push_back(0.0);
      continue;
    }
    sentiments.push_back(valence(words, lower, i, capDifferential));
  }

  // A contrastive "but" halves what comes before it and strengthens what follows.
  auto but = std::find(words.begin(), words.end(), "but");
  if (but == words.end()) but = std::find(words.begin(), words.end(), "BUT");
  if (but != words.end()) {
    const auto butIndex = static_cast<std::size_t>(but - words.begin());
    for (std::size_t i = 0; i < sentiments.size(); ++i) {
      if (i < butIndex) sentiments[i] *= 0.5;
      else if (i > butIndex) sentiments[i] *= 1.5;
    }
  }

  double sum = 0.0;
  for (const double sentiment : sentiments) sum += sentiment;
  // Up to four '!' add 0.292 each; two or three '?' add 0.18 each, four or more a flat 0.96, and
  // one adds nothing. For example, a sum of 1 with "!!" becomes 1.584.
  const auto exclamations = std::min<std::size_t>(std::count(text.begin(), text.end(), '!'), 4);
  const auto questions = static_cast<std::size_t>(std::count(text.begin(), text.end(), '?'));
  double emphasis = static_cast<double>(exclamations) * 0.292;
  if (questions > 1) emphasis += questions <= 3 ? static_cast<double>(questions) * 0.18 : 0.96;
  if (sum > 0) sum += emphasis;
  else if (sum < 0) sum -= emphasis;
  return toFixed4(normalized(sum));
}

double SentimentScorer::sentimentScore(std::string_view text) const {
  // Walks code points to the first line break; text with no break is scored whole.
  std::size_t end = 0;
  while (end < text.size()) {
    std::size_t next = end;
    if (isLineBreak(text::nextCodePoint(text, next))) break;
    end = next;
  }
  return compound(text.substr(0, end));
}

} // namespace pellix
