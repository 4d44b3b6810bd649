#include "pellix/loop/MediaModule.hpp"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <dlfcn.h>

namespace pellix {
namespace {

// The object the module's factory makes, or why there is none. The module
// stays loaded for the rest of the run.
template <class Service>
std::variant<std::unique_ptr<Service>, std::string> createFromModule(const char* file, const char* factoryName) {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return "the program's folder is unknown: " + error.message();
  const std::string path = (program.parent_path() / file).string();
  void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) return std::string(::dlerror());
  using Factory = Service* (*)();
  const auto factory = reinterpret_cast<Factory>(::dlsym(module, factoryName));
  if (factory == nullptr) return std::string(::dlerror());
  return std::unique_ptr<Service>(factory());
}

} // namespace

std::variant<std::unique_ptr<PdfTextService>, std::string> loadPdfTextModule() {
  return createFromModule<PdfTextService>(kPdfTextModuleFile, kPdfTextModuleFactory);
}

std::variant<std::unique_ptr<MediaServices>, std::string> loadMediaModule() {
  // Tesseract's OpenMP threads make recognition of a page slower, not
  // faster, when other work shares the cores; the OpenMP runtime reads its
  // limit once, when the module brings it in. A limit the user set stays.
  ::setenv("OMP_THREAD_LIMIT", "1", 0);
  return createFromModule<MediaServices>(kMediaModuleFile, kMediaModuleFactory);
}

} // namespace pellix
