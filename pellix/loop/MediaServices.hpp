#pragma once

// The operations that need the large media libraries (poppler, tesseract,
// pocketsphinx, libav*). The program loads them from its module on first
// use, so that it starts, and answers "ping", without them.

#include <nlohmann/json.hpp>

#include "pellix/loop/OperationResult.hpp"

namespace pellix {

class MediaServices {
public:
  virtual ~MediaServices() = default;
  virtual OperationResult pdfExtract(const nlohmann::json& args) = 0;
  virtual OperationResult visionOCR(const nlohmann::json& args) = 0;
  virtual OperationResult transcribe(const nlohmann::json& args) = 0;
};

} // namespace pellix
