/*
 * Operations::answer picks a handler by the request's op string and turns its OperationResult into
 * a reply carrying the request's id. Language handlers share the tagger, the scorer and the
 * optional embedding owned here. PDF and media handlers go through LoadedOnFirstUse wrappers, so a
 * module is loaded only when an op first needs it.
 */
#include "pellix/loop/Operations.hpp"

#include "pellix/generation/Generation.hpp"
#include "pellix/language/ThemeTagging.hpp"

namespace pellix {

Operations::Operations(ServiceLoader<PdfTextService> loadPdfText, ServiceLoader<MediaServices> loadMedia,
                       std::unique_ptr<LanguageModel> model, std::unique_ptr<SentenceEmbedding> embedding)
    : sentenceEmbedding_(std::move(embedding)), languageModel_(std::move(model)), pdfText_(std::move(loadPdfText)),
      media_(std::move(loadMedia)) {}

Operations::~Operations() = default;

SidecarResponse Operations::answer(const SidecarRequest& request) {
  const std::string& op = request.op;
  const nlohmann::json& args = request.args;
  // ping is answered before any analysis object or service is touched, so it never waits on a
  // module load.
  if (op == "ping") return SidecarResponse::success(request.id, {{"pong", true}, {"helper", "apple"}});

  // It is built for each request and refers to members, so it must not outlive this call; the
  // threshold keeps its default.
  LanguageAnalysis analysis{lemmaTagger_, sentimentTagger_, sentenceEmbedding_.get()};
  OperationResult outcome;
  if (op == "nlp.tag") outcome = nlpTag(args, analysis);
  else if (op == "speech.transcribe") outcome = media_.with([&](MediaServices& media) { return media.transcribe(args); });
  else if (op == "ai.status") outcome = appleIntelligenceStatus(*languageModel_);
  else if (op == "ai.generate") outcome = appleGenerate(args, *languageModel_);
  else if (op == "pdf.extract") outcome = pdfText_.with([&](PdfTextService& pdf) { return pdf.pdfExtract(args); });
  else if (op == "vision.ocr") outcome = media_.with([&](MediaServices& media) { return media.visionOCR(args); });
  else if (op == "nlp.assign") outcome = nlpAssign(args, analysis);
  else outcome = OperationResult::failure("unknown op: " + op);

  // A handler's result object becomes the reply's result, and a failure's message becomes its
  // error, both under the request's id.
  if (outcome.ok()) return SidecarResponse::success(request.id, std::move(*outcome.result));
  return SidecarResponse::failure(request.id, std::move(outcome.error));
}

} // namespace pellix
