#pragma once

// Loading the media services from the modules beside the program. PDF text
// has a module of its own: poppler alone loads in a fraction of the time of
// all the media libraries, so a first "pdf.extract" does not wait for them.

#include <memory>
#include <string>
#include <variant>

#include "pellix/loop/MediaServices.hpp"

namespace pellix {

// Each module exports a function that returns a new service object, owned
// by the caller.
inline constexpr const char* kPdfTextModuleFile = "pellix-pdf.so";
inline constexpr const char* kPdfTextModuleFactory = "pellixCreatePdfTextService";
inline constexpr const char* kMediaModuleFile = "pellix-media.so";
inline constexpr const char* kMediaModuleFactory = "pellixCreateMediaServices";

// The services, or why the module could not be loaded.
std::variant<std::unique_ptr<PdfTextService>, std::string> loadPdfTextModule();
std::variant<std::unique_ptr<MediaServices>, std::string> loadMediaModule();

} // namespace pellix
