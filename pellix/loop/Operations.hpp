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

// Gives a service, or why it cannot be had.
template <class Service>
using ServiceLoader = std::function<std::variant<std::unique_ptr<Service>, std::string>()>;

// A service loaded on its first use. A failure to load is kept: every later
// request gets the same answer without another attempt.
template <class Service>
class LoadedOnFirstUse {
public:
  explicit LoadedOnFirstUse(ServiceLoader<Service> load) : load_(std::move(load)) {}

  OperationResult with(const std::function<OperationResult(Service&)>& handle) {
    if (!service_ && !failure_) {
      auto loaded = load_();
      if (auto* service = std::get_if<std::unique_ptr<Service>>(&loaded)) service_ = std::move(*service);
      else failure_ = std::get<std::string>(loaded);
    }
    if (!service_) return OperationResult::failure("media services unavailable: " + *failure_);
    return handle(*service_);
  }

private:
  ServiceLoader<Service> load_;
  std::unique_ptr<Service> service_;
  std::optional<std::string> failure_;
};

class Operations {
public:
  // Linux has no on-device language model and no sentence embedding: the
  // defaults are the model's "unavailable" answer and keyword matching only.
  Operations(ServiceLoader<PdfTextService> loadPdfText, ServiceLoader<MediaServices> loadMedia,
             std::unique_ptr<LanguageModel> model = std::make_unique<UnavailableLanguageModel>(),
             std::unique_ptr<SentenceEmbedding> embedding = nullptr);
  ~Operations();

  // The reply to one request: the handler of its op, or "unknown op: ".
  SidecarResponse answer(const SidecarRequest& request);

private:
  LemmaTagger lemmaTagger_;
  SentimentScorer sentimentTagger_;
  std::unique_ptr<SentenceEmbedding> sentenceEmbedding_;
  std::unique_ptr<LanguageModel> languageModel_;
  LoadedOnFirstUse<PdfTextService> pdfText_;
  LoadedOnFirstUse<MediaServices> media_;
};

} // namespace pellix
