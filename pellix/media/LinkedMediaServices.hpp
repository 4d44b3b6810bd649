#pragma once

// The media services over the libraries linked into this binary: the OCR
// and speech handlers with their engines, started on first use.

#include <memory>
#include <string>

#include "pellix/documents/TextRecognizer.hpp"
#include "pellix/loop/MediaServices.hpp"
#include "pellix/speech/SpeechRecognizer.hpp"

namespace pellix {

class LinkedMediaServices final : public MediaServices {
public:
  // `ocrDataPath`: tesseract's language data folder; empty for its own.
  explicit LinkedMediaServices(std::string ocrDataPath = {});

  OperationResult visionOCR(const nlohmann::json& args) override;
  OperationResult transcribe(const nlohmann::json& args) override;

private:
  TextRecognizer textRecognizer_;
  SpeechRecognizer speechRecognizer_;
};

} // namespace pellix
