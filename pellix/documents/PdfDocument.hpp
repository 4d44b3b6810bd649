#pragma once

// Opening PDF files with poppler-cpp: only regular files, with poppler's
// messages silenced.

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace poppler {
class document;
class page;
} // namespace poppler

namespace pellix {

// The "path" argument when it is a non-empty string.
std::optional<std::string> nonEmptyPath(const nlohmann::json& args);

// The document at the path, or none when it is not a regular file or not
// readable as PDF. A document that needs a password opens locked.
std::unique_ptr<poppler::document> openPdf(const std::string& path);

// The text of one page in reading order (as `pdftotext` gives it), trimmed.
std::string pageText(const poppler::page& page);

} // namespace pellix
