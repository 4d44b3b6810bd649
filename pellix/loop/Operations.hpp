#pragma once

// The operation table and the shared objects its handlers use. Models load
// on first use, so a first "ping" is answered at once.

#include <memory>
#include <optional>
#include <string>

#include "pellix/documents/TextRecognizer.hpp"
#include "pellix/generation/LanguageModel.hpp"
#include "pellix/language/LemmaTagger.hpp"
#include "pellix/language/SentenceEmbedding.hpp"
#include "pellix/language/SentimentScorer.hpp"
#include "pellix/protocol/SidecarProtocol.hpp"
#include "pellix/speech/SpeechRecognizer.hpp"

namespace pellix {

class Operations {
public:
  // The Linux services: no on-device language model, no sentence embedding.
  Operations();
  Operations(std::unique_ptr<LanguageModel> model, std::unique_ptr<SentenceEmbedding> embedding,
             std::string ocrDataPath = {});
  ~Operations();

  // The reply to one request: the handler of its op, or "unknown op: ".
  SidecarResponse answer(const SidecarRequest& request);

private:
  SpeechRecognizer& speechRecognizer();

  LemmaTagger lemmaTagger_;
  SentimentScorer sentimentTagger_;
  std::unique_ptr<SentenceEmbedding> sentenceEmbedding_;
  std::unique_ptr<LanguageModel> languageModel_;
  TextRecognizer textRecognizer_;
  std::unique_ptr<SpeechRecognizer> speechRecognizer_;
};

} // namespace pellix
