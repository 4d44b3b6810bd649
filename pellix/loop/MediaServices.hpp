#pragma once

// The operations that need the large media libraries. The program loads
// them from its modules on first use, so that it starts, and answers
// "ping", without them.

#include <nlohmann/json.hpp>

#include "pellix/loop/OperationResult.hpp"

namespace pellix {

// PDF text, over poppler alone.
class PdfTextService {
public:
  virtual ~PdfTextService() = default;
  virtual OperationResult pdfExtract(const nlohmann::json& args) = 0;
};

// Text recognition and speech, over poppler, tesseract, pocketsphinx and
// libav*.
class MediaServices {
public:
  virtual ~MediaServices() = default;
  virtual OperationResult visionOCR(const nlohmann::json& args) = 0;
  virtual OperationResult transcribe(const nlohmann::json& args) = 0;
};

} // namespace pellix
