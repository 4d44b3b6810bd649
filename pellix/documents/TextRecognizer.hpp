#pragma once

// Printed-text recognition with tesseract (English LSTM model, automatic page
// segmentation). The engine starts on first use and is kept.

#include <memory>
#include <optional>
#include <string>
#include <vector>

struct Pix;
namespace tesseract {
class TessBaseAPI;
}

namespace pellix {

class TextRecognizer {
public:
  // `dataPath`: the folder of the language data; empty for tesseract's own.
  explicit TextRecognizer(std::string dataPath = {});
  ~TextRecognizer();
  TextRecognizer(const TextRecognizer&) = delete;
  TextRecognizer& operator=(const TextRecognizer&) = delete;

  // Starts the engine when it is not running: none when it runs, else why
  // it cannot.
  std::optional<std::string> start();

  // `ocrText(from:)`: the recognised lines of the image in order, trimmed,
  // empty ones left out; no lines when recognition fails. The engine must
  // have started.
  std::vector<std::string> ocrText(Pix* from);

private:
  std::string dataPath_;
  std::unique_ptr<tesseract::TessBaseAPI> engine_;
};

} // namespace pellix
