/*
 * Opens PDF files for the pdf.extract and OCR operations and reads page text. The path comes from
 * the request arguments, only regular files are loaded, and poppler's diagnostics are silenced
 * before each load.
 */
#include "pellix/documents/PdfDocument.hpp"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include "pellix/support/FileChecks.hpp"
#include "pellix/support/UnicodeText.hpp"

namespace pellix {
namespace {

void ignoreMessage(const std::string&, void*) {}

} // namespace

std::optional<std::string> nonEmptyPath(const nlohmann::json& args) {
  const auto path = args.find("path");
  if (path == args.end() || !path->is_string() || path->get_ref<const std::string&>().empty()) return std::nullopt;
  return path->get<std::string>();
}

std::unique_ptr<poppler::document> openPdf(const std::string& path) {
  // Installed before loading, so no poppler message is printed while the file is parsed.
  poppler::set_debug_error_function(ignoreMessage, nullptr);
  if (!isRegularFile(path)) return nullptr;
  return std::unique_ptr<poppler::document>(poppler::document::load_from_file(path));
}

std::string pageText(const poppler::page& page) {
  // The empty rectangle asks for the whole page, and the text is converted to UTF-8 before it is
  // trimmed.
  const poppler::byte_array bytes = page.text(poppler::rectf(), poppler::page::non_raw_non_physical_layout).to_utf8();
  return text::trimmed(std::string_view(bytes.data(), bytes.size()));
}

} // namespace pellix
