#pragma once

// The operation table and the shared objects its handlers use. The media
// services and every model load on first use, so a first "ping" is answered
// at once.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "pellix/generation/LanguageModel.hpp"
#include "pellix/language/LemmaTagger.hpp"
#include "pellix/language/SentenceEmbedding.hpp"
#include "pellix/language/SentimentScorer.hpp"
#include "pellix/loop/MediaServices.hpp"
#include "pellix/protocol/SidecarProtocol.hpp"

namespace pellix {

// Gives the media services, or why they cannot be had.
using MediaLoader = std::function<std::variant<std::unique_ptr<MediaServices>, std::string>()>;

class Operations {
public:
  // Linux has no on-device language model and no sentence embedding: the
  // defaults are the model's "unavailable" answer and keyword matching only.
  explicit Operations(MediaLoader loadMedia,
                      std::unique_ptr<LanguageModel> model = std::make_unique<UnavailableLanguageModel>(),
                      std::unique_ptr<SentenceEmbedding> embedding = nullptr);
  ~Operations();

  // The reply to one request: the handler of its op, or "unknown op: ".
  SidecarResponse answer(const SidecarRequest& request);

private:
  OperationResult withMedia(const std::function<OperationResult(MediaServices&)>& handle);

  LemmaTagger lemmaTagger_;
  SentimentScorer sentimentTagger_;
  std::unique_ptr<SentenceEmbedding> sentenceEmbedding_;
  std::unique_ptr<LanguageModel> languageModel_;
  MediaLoader loadMedia_;
  std::unique_ptr<MediaServices> media_;
  std::optional<std::string> mediaFailure_;
};

} // namespace pellix
