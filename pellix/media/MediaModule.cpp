// The entry point of the module "pellix-media.so", which the program loads
// on the first OCR or speech request.

#include "pellix/loop/MediaModule.hpp"
#include "pellix/media/LinkedMediaServices.hpp"

extern "C" __attribute__((visibility("default"))) pellix::MediaServices* pellixCreateMediaServices() {
  return new pellix::LinkedMediaServices();
}
