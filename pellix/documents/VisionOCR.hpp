#pragma once

// "vision.ocr": printed text recognised in an image file, or in every page of
// a PDF rendered at two pixels per point.

#include <memory>

#include <nlohmann/json.hpp>

#include "pellix/documents/TextRecognizer.hpp"
#include "pellix/loop/OperationResult.hpp"

namespace poppler {
class page;
}

namespace pellix {

// Frees a Leptonica image.
struct PixFreer {
  void operator()(Pix* image) const;
};
using PixImage = std::unique_ptr<Pix, PixFreer>;

// Images larger than this many pixels are not decoded or rendered.
inline constexpr double kLargestImagePixels = 1 << 27;

// `pdfPageImage(_:scale:)`: the page's media box drawn on opaque white at
// `scale` pixels per point, or none when it has no area or is too large.
PixImage pdfPageImage(const poppler::page& page, double scale = 2);

OperationResult visionOCR(const nlohmann::json& args, TextRecognizer& recognizer);

} // namespace pellix
