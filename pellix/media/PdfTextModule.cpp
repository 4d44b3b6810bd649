// The entry point of the module "pellix-pdf.so", which the program loads on
// the first "pdf.extract" request.

#include "pellix/loop/MediaModule.hpp"
#include "pellix/media/LinkedPdfTextService.hpp"

extern "C" __attribute__((visibility("default"))) pellix::PdfTextService* pellixCreatePdfTextService() {
  return new pellix::LinkedPdfTextService();
}
