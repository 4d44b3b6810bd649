/*
 * Runs text recognition on an image file, or on the pages of a PDF, for the vision.ocr operation.
 * Poppler renders each PDF page as an ARGB image, which is repacked as a Leptonica pix and handed
 * to the shared TextRecognizer. Other files are read by Leptonica directly. Both paths refuse
 * images larger than kLargestImagePixels before allocating them. The recognizer starts lazily on
 * the first image, and if it cannot start, the whole request fails.
 */
#include "pellix/documents/VisionOCR.hpp"

#include <cstdint>
#include <cstring>

#include <leptonica/allheaders.h>
#include <poppler-document.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include "pellix/documents/PdfDocument.hpp"
#include "pellix/support/FileChecks.hpp"
#include "pellix/support/UnicodeText.hpp"

namespace pellix {
namespace {

constexpr double kPointsPerInch = 72.0;

// The first image of an image file, or none when it is not a regular file,
// cannot be decoded or is too large.
PixImage readImage(const std::string& path) {
  // Silences Leptonica's messages. The header is read first, so an oversized image is refused
  // before its pixels are decoded.
  setMsgSeverity(L_SEVERITY_NONE);
  if (!isRegularFile(path)) return nullptr;
  l_int32 format = 0, width = 0, height = 0, bitsPerSample = 0, samplesPerPixel = 0, colormapped = 0;
  if (pixReadHeader(path.c_str(), &format, &width, &height, &bitsPerSample, &samplesPerPixel, &colormapped) != 0 ||
      width <= 0 || height <= 0 || static_cast<double>(width) * height > kLargestImagePixels) {
    return nullptr;
  }
  return PixImage(pixRead(path.c_str()));
}

// Poppler's ARGB words (premultiplied; opaque here) as Leptonica's RGBA words.
PixImage toPix(const poppler::image& rendered, double resolution) {
  const int width = rendered.width(), height = rendered.height();
  PixImage pix(pixCreate(width, height, 32));
  if (!pix) return nullptr;
  pixSetResolution(pix.get(), static_cast<l_int32>(resolution), static_cast<l_int32>(resolution));
  l_uint32* out = pixGetData(pix.get());
  const l_int32 wordsPerLine = pixGetWpl(pix.get());
  for (int y = 0; y < height; ++y) {
    const char* row = rendered.const_data() + static_cast<std::ptrdiff_t>(y) * rendered.bytes_per_row();
    for (int x = 0; x < width; ++x) {
      std::uint32_t argb = 0;
      // memcpy reads the word without an aligned access. For example, opaque 0xFF112233 becomes
      // 0x11223300 | 0xFF = 0x112233FF, with alpha moved to the low byte.
      std::memcpy(&argb, row + static_cast<std::ptrdiff_t>(x) * 4, 4);
      out[static_cast<std::ptrdiff_t>(y) * wordsPerLine + x] = (argb << 8) | (argb >> 24);
    }
  }
  return pix;
}

} // namespace

void PixFreer::operator()(Pix* image) const { pixDestroy(&image); }

PixImage pdfPageImage(const poppler::page& page, double scale) {
  const poppler::rectf box = page.page_rect(poppler::media_box);
  // Point size times scale, truncated. A 612 by 792 point page at scale 2 gives 1224 by 1584
  // pixels, which matches the 144 dpi resolution used below.
  const auto pixelWidth = static_cast<long long>(box.width() * scale);
  const auto pixelHeight = static_cast<long long>(box.height() * scale);
  if (pixelWidth <= 0 || pixelHeight <= 0) return nullptr;
  // Multiplied in double, so very large dimensions cannot overflow before the limit check.
  if (static_cast<double>(pixelWidth) * static_cast<double>(pixelHeight) > kLargestImagePixels) return nullptr;
  poppler::page_renderer renderer;
  // Opaque white paper keeps every rendered pixel opaque, which the repacking in toPix relies on.
  renderer.set_paper_color(0xFFFFFFFF);
  renderer.set_image_format(poppler::image::format_argb32);
  renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
  renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
  const double resolution = kPointsPerInch * scale;
  const poppler::image rendered = renderer.render_page(&page, resolution, resolution);
  if (!rendered.is_valid() || rendered.format() != poppler::image::format_argb32) return nullptr;
  return toPix(rendered, resolution);
}

OperationResult visionOCR(const nlohmann::json& args, TextRecognizer& recognizer) {
  const std::optional<std::string> path = nonEmptyPath(args);
  if (!path) return OperationResult::failure("vision.ocr needs a path");

  std::vector<std::string> lines;
  std::optional<std::string> unavailable;
  const auto recognize = [&](Pix* image) {
    // Tries to start the engine only on the first image and stops trying once it has failed, so
    // every later image is skipped.
    if (!unavailable) unavailable = recognizer.start();
    if (unavailable) return;
    for (std::string& line : recognizer.ocrText(image)) lines.push_back(std::move(line));
  };

  if (text::lowercased(*path).ends_with(".pdf")) {
    const std::unique_ptr<poppler::document> document = openPdf(*path);
    if (!document) return OperationResult::failure("could not open the PDF for OCR");
    // A locked document has no page poppler can render.
    const int pages = document->is_locked() ? 0 : document->pages();
    // The !unavailable test stops rendering further pages once recognition cannot run.
    for (int index = 0; index < pages && !unavailable; ++index) {
      const std::unique_ptr<poppler::page> page(document->create_page(index));
      if (!page) continue;
      if (const PixImage image = pdfPageImage(*page)) recognize(image.get());
    }
  } else {
    const PixImage image = readImage(*path);
    if (!image) return OperationResult::failure("could not read the image for OCR");
    recognize(image.get());
  }
  // Without its language data the engine cannot start: a failure, not a
  // success with no lines.
  if (unavailable) return OperationResult::failure("text recognition unavailable: " + *unavailable);

  // The lines are joined by single newlines. With no lines, as for a locked PDF, the result is
  // empty text and a count of 0.
  std::string text;
  for (const std::string& line : lines) {
    if (!text.empty()) text += '\n';
    text += line;
  }
  return OperationResult::success({{"text", text}, {"lines", lines.size()}});
}

} // namespace pellix
