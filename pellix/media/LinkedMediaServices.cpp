/*
 * OCR and transcription requests are forwarded to their handlers with the text or speech
 * recognizer this object holds, so every request uses the same engine object.
 */
#include "pellix/media/LinkedMediaServices.hpp"

#include "pellix/documents/VisionOCR.hpp"
#include "pellix/speech/Transcription.hpp"

namespace pellix {

LinkedMediaServices::LinkedMediaServices(std::string ocrDataPath) : textRecognizer_(std::move(ocrDataPath)) {}

OperationResult LinkedMediaServices::visionOCR(const nlohmann::json& args) {
  return pellix::visionOCR(args, textRecognizer_);
}

OperationResult LinkedMediaServices::transcribe(const nlohmann::json& args) {
  return pellix::transcribe(args, speechRecognizer_);
}

} // namespace pellix
