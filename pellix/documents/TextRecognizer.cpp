/*
 * Wraps one tesseract engine. start() creates and initialises it once and keeps it. ocrText() then
 * recognises one image per call and clears the engine afterwards, so each call starts fresh. The
 * destructor ends the engine before the pointer frees it.
 */
#include "pellix/documents/TextRecognizer.hpp"

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include "pellix/support/UnicodeText.hpp"

namespace pellix {

TextRecognizer::TextRecognizer(std::string dataPath) : dataPath_(std::move(dataPath)) {}

TextRecognizer::~TextRecognizer() {
  if (engine_) engine_->End();
}

std::optional<std::string> TextRecognizer::start() {
  // When the engine is already running, starting again does nothing, so callers may call this
  // before every image.
  if (engine_) return std::nullopt;
  auto engine = std::make_unique<tesseract::TessBaseAPI>();
  // Tesseract's messages go to its debug file, not to standard error.
  std::vector<std::string> names = {"debug_file"};
  std::vector<std::string> values = {"/dev/null"};
  const char* dataPath = dataPath_.empty() ? nullptr : dataPath_.c_str();
  // On failure engine_ stays empty, so a later start() tries again from scratch.
  if (engine->Init(dataPath, "eng", tesseract::OEM_LSTM_ONLY, nullptr, 0, &names, &values, false) != 0) {
    return "the English language data could not be loaded";
  }
  engine->SetPageSegMode(tesseract::PSM_AUTO);
  engine_ = std::move(engine);
  return std::nullopt;
}

std::vector<std::string> TextRecognizer::ocrText(Pix* from) {
  std::vector<std::string> lines;
  if (!engine_ || from == nullptr) return lines;
  engine_->SetImage(from);
  if (engine_->Recognize(nullptr) == 0) {
    std::unique_ptr<tesseract::ResultIterator> line(engine_->GetIterator());
    if (line) {
      do {
        const std::unique_ptr<char[]> text(line->GetUTF8Text(tesseract::RIL_TEXTLINE));
        // A continue inside a do-while jumps to the loop condition, so the iterator still moves
        // past this line.
        if (!text) continue;
        std::string trimmedLine = text::trimmed(text.get());
        if (!trimmedLine.empty()) lines.push_back(std::move(trimmedLine));
      } while (line->Next(tesseract::RIL_TEXTLINE));
    }
  }
  engine_->Clear();
  return lines;
}

} // namespace pellix
