/*
 * Both checks use stat, which follows symbolic links; an empty path is refused before stat runs.
 */
#include "pellix/support/FileChecks.hpp"

#include <sys/stat.h>

namespace pellix {

bool somethingExistsAt(const std::string& path) {
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

bool isRegularFile(const std::string& path) {
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace pellix
