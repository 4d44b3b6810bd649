#include "pellix/loop/Operations.hpp"

#include "pellix/generation/Generation.hpp"
#include "pellix/language/ThemeTagging.hpp"

namespace pellix {

Operations::Operations(MediaLoader loadMedia, std::unique_ptr<LanguageModel> model,
                       std::unique_ptr<SentenceEmbedding> embedding)
    : sentenceEmbedding_(std::move(embedding)), languageModel_(std::move(model)), loadMedia_(std::move(loadMedia)) {}

Operations::~Operations() = default;

OperationResult Operations::withMedia(const std::function<OperationResult(MediaServices&)>& handle) {
  if (!media_ && !mediaFailure_) {
    auto loaded = loadMedia_();
    if (auto* services = std::get_if<std::unique_ptr<MediaServices>>(&loaded)) media_ = std::move(*services);
    else mediaFailure_ = std::get<std::string>(loaded);
  }
  if (!media_) return OperationResult::failure("media services unavailable: " + *mediaFailure_);
  return handle(*media_);
}

SidecarResponse Operations::answer(const SidecarRequest& request) {
  const std::string& op = request.op;
  const nlohmann::json& args = request.args;
  if (op == "ping") return SidecarResponse::success(request.id, {{"pong", true}, {"helper", "apple"}});

  LanguageAnalysis analysis{lemmaTagger_, sentimentTagger_, sentenceEmbedding_.get()};
  OperationResult outcome;
  if (op == "nlp.tag") outcome = nlpTag(args, analysis);
  else if (op == "speech.transcribe") outcome = withMedia([&](MediaServices& media) { return media.transcribe(args); });
  else if (op == "ai.status") outcome = appleIntelligenceStatus(*languageModel_);
  else if (op == "ai.generate") outcome = appleGenerate(args, *languageModel_);
  else if (op == "pdf.extract") outcome = withMedia([&](MediaServices& media) { return media.pdfExtract(args); });
  else if (op == "vision.ocr") outcome = withMedia([&](MediaServices& media) { return media.visionOCR(args); });
  else if (op == "nlp.assign") outcome = nlpAssign(args, analysis);
  else outcome = OperationResult::failure("unknown op: " + op);

  if (outcome.ok()) return SidecarResponse::success(request.id, std::move(*outcome.result));
  return SidecarResponse::failure(request.id, std::move(outcome.error));
}

} // namespace pellix
