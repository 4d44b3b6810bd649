// "pdf.extract" and "vision.ocr" on the fixtures of
// data/documents/make-documents.py, compared with poppler's pdftotext and
// the tesseract command run on the same files.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include <leptonica/allheaders.h>
#include <nlohmann/json.hpp>
#include <poppler-document.h>
#include <poppler-page.h>

#include "pellix/documents/PdfDocument.hpp"
#include "pellix/documents/PdfExtraction.hpp"
#include "pellix/documents/VisionOCR.hpp"
#include "pellix/support/UnicodeText.hpp"
#include "support/PellixTestSupport.hpp"

namespace pellix {
namespace document_tests {

namespace {

using nlohmann::json;

std::string document(const std::string& name) { return (testing::testData() / "documents" / name).string(); }

json pathArgs(const std::string& path) { return {{"path", path}}; }

// pdftotext's text of one page, trimmed.
std::string pdftotextPage(const std::string& path, int page) {
  const std::string number = std::to_string(page);
  const std::optional<std::string> text =
      testing::commandOutput({"pdftotext", "-f", number, "-l", number, "-enc", "UTF-8", path, "-"});
  EXPECT_TRUE(text.has_value()) << "pdftotext failed on " << path;
  return text::trimmed(text.value_or(""));
}

TEST(PdfExtract, GivesEachPageAsPdftotextDoesAndCountsEveryPage) {
  const OperationResult result = pdfExtract(pathArgs(document("report.pdf")));
  ASSERT_TRUE(result.ok()) << result.error;
  EXPECT_EQ((*result.result)["pages"], 3);
  const std::string text = (*result.result)["text"];
  // Pages 1 and 3 joined by one blank line; the blank page 2 is skipped.
  EXPECT_EQ(pdftotextPage(document("report.pdf"), 2), "");
  EXPECT_EQ(text, pdftotextPage(document("report.pdf"), 1) + "\n\n" + pdftotextPage(document("report.pdf"), 3));
  EXPECT_NE(text.find("Café staff reported fewer late shifts — a 12% drop."), std::string::npos);
}

TEST(PdfExtract, AnswersEachFailureWithItsMessage) {
  const std::string folder = testing::testData().string();
  const std::vector<std::pair<json, std::string>> cases = {
      {json::object(), "pdf.extract needs a path"},
      {pathArgs(""), "pdf.extract needs a path"},
      {{{"path", 5}}, "pdf.extract needs a path"},
      {pathArgs(document("locked.pdf")), "the PDF is password protected"},
      {pathArgs((testing::testData() / "not-a-document.txt").string()), "could not open the PDF"},
      {pathArgs(document("missing.pdf")), "could not open the PDF"},
      {pathArgs(folder), "could not open the PDF"},
      {pathArgs("/dev/zero"), "could not open the PDF"},
  };
  for (const auto& [args, message] : cases) EXPECT_EQ(pdfExtract(args).error, message) << args.dump();
  // A scan has no text layer: a success with empty text.
  EXPECT_EQ(*pdfExtract(pathArgs(document("scan.pdf"))).result, json({{"text", ""}, {"pages", 1}}));
}

class VisionOCRTest : public ::testing::Test {
protected:
  // One engine for the suite, ended before tesseract's own caches go at exit.
  static void SetUpTestSuite() { shared = new TextRecognizer(); }
  static void TearDownTestSuite() {
    delete shared;
    shared = nullptr;
  }
  static TextRecognizer& recognizer() { return *shared; }
  static inline TextRecognizer* shared = nullptr;
  static json ocr(const std::string& path) {
    const OperationResult result = visionOCR(pathArgs(path), recognizer());
    EXPECT_TRUE(result.ok()) << path << ": " << result.error;
    return result.result.value_or(json::object());
  }
};

TEST_F(VisionOCRTest, ImagesGiveTheNonEmptyLinesOfTheTesseractCommand) {
  for (const char* name : {"notes.png", "notes.jpg", "notes.tif"}) {
    const std::optional<std::string> reference =
        testing::commandOutput({"tesseract", document(name), "-", "--oem", "1", "--psm", "3"});
    ASSERT_TRUE(reference.has_value()) << "tesseract failed on " << name;
    const std::vector<std::string> lines = testing::nonEmptyLines(*reference);
    ASSERT_EQ(lines.size(), 3u) << *reference;
    const json result = ocr(document(name));
    std::string joined;
    for (const std::string& line : lines) joined += (joined.empty() ? "" : "\n") + line;
    EXPECT_EQ(result, json({{"text", joined}, {"lines", lines.size()}})) << name;
  }
  EXPECT_EQ(ocr(document("blank.png")), json({{"text", ""}, {"lines", 0}}));
}

TEST_F(VisionOCRTest, PdfPagesAreRenderedAndRecognised) {
  // The scan's picture holds the same lines as notes.png.
  const json fromImage = ocr(document("notes.png"));
  EXPECT_EQ(ocr(document("scan.pdf")), fromImage);
  // "X.PDF" is read as a PDF: the name decides, not the content.
  const std::filesystem::path copy = std::filesystem::temp_directory_path() / ("pellix-ocr-" + std::to_string(::getpid()) + "-SCAN.PDF");
  std::filesystem::copy_file(document("scan.pdf"), copy, std::filesystem::copy_options::overwrite_existing);
  EXPECT_EQ(ocr(copy.string()), fromImage);
  std::filesystem::remove(copy);
  // A page 0 points wide is skipped; the next page is read.
  EXPECT_EQ(ocr(document("zero-width.pdf")), json({{"text", "Only this page has room for text."}, {"lines", 1}}));
  // A locked PDF is not refused; poppler renders none of its pages.
  EXPECT_EQ(ocr(document("locked.pdf")), json({{"text", ""}, {"lines", 0}}));
}

TEST_F(VisionOCRTest, AnswersEachFailureWithItsMessage) {
  const std::string notes = (testing::testData() / "not-a-document.txt").string();
  const std::vector<std::pair<json, std::string>> cases = {
      {json::object(), "vision.ocr needs a path"},
      {pathArgs(""), "vision.ocr needs a path"},
      {pathArgs(notes), "could not read the image for OCR"},
      {pathArgs(document("report.pdf") + ".heic"), "could not read the image for OCR"},
      {pathArgs(document("scan.pdf") + ".png"), "could not read the image for OCR"},
      {pathArgs(testing::testData().string()), "could not read the image for OCR"},
      {pathArgs("/dev/zero"), "could not read the image for OCR"},
      {pathArgs(notes + ".pdf"), "could not open the PDF for OCR"},
  };
  for (const auto& [args, message] : cases) EXPECT_EQ(visionOCR(args, recognizer()).error, message) << args.dump();
  // A PDF whose name does not end in ".pdf" is taken for an image.
  std::filesystem::path renamed = std::filesystem::temp_directory_path() / ("pellix-ocr-" + std::to_string(::getpid()) + "-scan.bin");
  std::filesystem::copy_file(document("scan.pdf"), renamed, std::filesystem::copy_options::overwrite_existing);
  EXPECT_EQ(visionOCR(pathArgs(renamed.string()), recognizer()).error, "could not read the image for OCR");
  std::filesystem::remove(renamed);
}

TEST(VisionOCR, FailsWhenTheEngineCannotStartInsteadOfFindingNoLines) {
  TextRecognizer withoutData((testing::testData() / "no-language-data").string());
  const OperationResult result = visionOCR(pathArgs(document("notes.png")), withoutData);
  EXPECT_EQ(result.error, "text recognition unavailable: the English language data could not be loaded");
  // Without an image to recognise the engine is not needed.
  EXPECT_EQ(*visionOCR(pathArgs(document("locked.pdf")), withoutData).result, json({{"text", ""}, {"lines", 0}}));
}

TEST(PdfPageImage, IsNoneForAPageWithoutWidthAndOpaqueWhiteOtherwise) {
  const std::unique_ptr<poppler::document> pdf = openPdf(document("zero-width.pdf"));
  ASSERT_TRUE(pdf);
  const std::unique_ptr<poppler::page> empty(pdf->create_page(0));
  const std::unique_ptr<poppler::page> page(pdf->create_page(1));
  ASSERT_TRUE(empty && page);
  EXPECT_EQ(pdfPageImage(*empty), nullptr);
  const PixImage image = pdfPageImage(*page);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(pixGetWidth(image.get()), static_cast<l_int32>(page->page_rect(poppler::media_box).width() * 2));
  l_uint32 corner = 0;
  pixGetPixel(image.get(), 0, 0, &corner);
  EXPECT_EQ(corner, 0xFFFFFFFFu); // the top-left corner: white, opaque
}

} // namespace
}  // namespace document_tests
} // namespace pellix
