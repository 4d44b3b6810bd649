#pragma once

// "pdf.extract": the text layer of a PDF file, read with poppler.

#include <nlohmann/json.hpp>

#include "pellix/loop/OperationResult.hpp"

namespace pellix {

OperationResult pdfExtract(const nlohmann::json& args);

} // namespace pellix
