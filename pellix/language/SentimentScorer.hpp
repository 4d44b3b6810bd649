#pragma once

// A VADER sentiment scorer: the rules of the npm package "vader-sentiment"
// 1.1.3 with its lexicon compiled in. Scores run from -1 to 1.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pellix {

class SentimentScorer {
public:
  SentimentScorer();

  // The package's compound score of the text, rounded to 4 decimals as the
  // package gives it.
  double compound(std::string_view text) const;

  // `sentimentScore(of:)`: the compound score of the first paragraph (the
  // text before its first line break).
  double sentimentScore(std::string_view text) const;

private:
  std::unordered_map<std::string_view, double> lexicon_;

  std::vector<std::string> wordsAndEmoticons(std::string_view text) const;
  double valence(const std::vector<std::string>& words, const std::vector<std::string>& lower, std::size_t index,
                 bool capDifferential) const;
  bool inLexicon(const std::string& lowerWord) const { return lexicon_.count(lowerWord) != 0; }
};

} // namespace pellix
