#pragma once

// "nlp.tag" and "nlp.assign": free-text responses matched to themes by shared
// words and lemmas, or by sentence similarity when an embedding exists.

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "pellix/language/LemmaTagger.hpp"
#include "pellix/language/SentenceEmbedding.hpp"
#include "pellix/language/SentimentScorer.hpp"
#include "pellix/loop/OperationResult.hpp"

namespace pellix {

// The shared language-analysis objects, created once per process.
struct LanguageAnalysis {
  LemmaTagger& lemmaTagger;
  const SentimentScorer& sentimentTagger;
  const SentenceEmbedding* sentenceEmbedding = nullptr; // none on Linux
  double semanticThreshold = 0.62;
};

OperationResult nlpTag(const nlohmann::json& args, LanguageAnalysis& analysis);
OperationResult nlpAssign(const nlohmann::json& args, LanguageAnalysis& analysis);

// 0 when the first vector is empty or the lengths differ.
double cosine(const std::vector<double>& a, const std::vector<double>& b);

// White space collapsed to single spaces; past `limit` characters, cut at
// the last space within them and followed by "...".
std::string trimQuote(std::string_view text, std::size_t limit = 220);

} // namespace pellix
