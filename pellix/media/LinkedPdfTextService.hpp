#pragma once

// PDF text over the poppler linked into this binary.

#include "pellix/documents/PdfExtraction.hpp"
#include "pellix/loop/MediaServices.hpp"

namespace pellix {

class LinkedPdfTextService final : public PdfTextService {
public:
  OperationResult pdfExtract(const nlohmann::json& args) override { return pellix::pdfExtract(args); }
};

} // namespace pellix
