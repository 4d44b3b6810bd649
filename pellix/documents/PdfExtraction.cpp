#include "pellix/documents/PdfExtraction.hpp"

#include <poppler-document.h>
#include <poppler-page.h>

#include "pellix/documents/PdfDocument.hpp"

namespace pellix {

// Poppler has no text of the document as a whole: the page texts joined by a
// blank line serve, which is also what the page-by-page fallback gives.
OperationResult pdfExtract(const nlohmann::json& args) {
  const std::optional<std::string> path = nonEmptyPath(args);
  if (!path) return OperationResult::failure("pdf.extract needs a path");
  const std::unique_ptr<poppler::document> document = openPdf(*path);
  if (!document) return OperationResult::failure("could not open the PDF");
  if (document->is_locked()) return OperationResult::failure("the PDF is password protected");

  std::string text;
  const int pages = document->pages();
  for (int index = 0; index < pages; ++index) {
    const std::unique_ptr<poppler::page> page(document->create_page(index));
    if (!page) continue;
    const std::string pageString = pageText(*page);
    if (pageString.empty()) continue;
    if (!text.empty()) text += "\n\n";
    text += pageString;
  }
  return OperationResult::success({{"text", text}, {"pages", pages}});
}

} // namespace pellix
