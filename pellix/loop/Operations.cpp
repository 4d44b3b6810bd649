#include "pellix/loop/Operations.hpp"

#include "pellix/documents/PdfExtraction.hpp"
#include "pellix/documents/VisionOCR.hpp"
#include "pellix/generation/Generation.hpp"
#include "pellix/language/ThemeTagging.hpp"
#include "pellix/speech/Transcription.hpp"

namespace pellix {

Operations::Operations() : Operations(std::make_unique<UnavailableLanguageModel>(), nullptr) {}

Operations::Operations(std::unique_ptr<LanguageModel> model, std::unique_ptr<SentenceEmbedding> embedding,
                       std::string ocrDataPath)
    : sentenceEmbedding_(std::move(embedding)), languageModel_(std::move(model)),
      textRecognizer_(std::move(ocrDataPath)) {}

Operations::~Operations() = default;

SpeechRecognizer& Operations::speechRecognizer() {
  if (!speechRecognizer_) speechRecognizer_ = std::make_unique<SpeechRecognizer>();
  return *speechRecognizer_;
}

SidecarResponse Operations::answer(const SidecarRequest& request) {
  const std::string& op = request.op;
  const nlohmann::json& args = request.args;
  if (op == "ping") return SidecarResponse::success(request.id, {{"pong", true}, {"helper", "apple"}});

  LanguageAnalysis analysis{lemmaTagger_, sentimentTagger_, sentenceEmbedding_.get()};
  OperationResult outcome;
  if (op == "nlp.tag") outcome = nlpTag(args, analysis);
  else if (op == "speech.transcribe") outcome = transcribe(args, speechRecognizer());
  else if (op == "ai.status") outcome = appleIntelligenceStatus(*languageModel_);
  else if (op == "ai.generate") outcome = appleGenerate(args, *languageModel_);
  else if (op == "pdf.extract") outcome = pdfExtract(args);
  else if (op == "vision.ocr") outcome = visionOCR(args, textRecognizer_);
  else if (op == "nlp.assign") outcome = nlpAssign(args, analysis);
  else outcome = OperationResult::failure("unknown op: " + op);

  if (outcome.ok()) return SidecarResponse::success(request.id, std::move(*outcome.result));
  return SidecarResponse::failure(request.id, std::move(outcome.error));
}

} // namespace pellix
