#pragma once

// Loading the media services from the module "pellix-media.so" beside the
// program.

#include <memory>
#include <string>
#include <variant>

#include "pellix/loop/MediaServices.hpp"

namespace pellix {

// The name of the function the module exports: it returns a new
// MediaServices object, owned by the caller.
inline constexpr const char* kMediaModuleFactory = "pellixCreateMediaServices";
inline constexpr const char* kMediaModuleFile = "pellix-media.so";

// The services, or why the module could not be loaded.
std::variant<std::unique_ptr<MediaServices>, std::string> loadMediaModule();

} // namespace pellix
