#pragma once

// What is at a path, checked before a library opens it: only regular files
// are opened, so a folder, a FIFO or a device never blocks or floods a reader.

#include <string>

namespace pellix {

// True when anything (a file, a folder, a device) exists at the path.
bool somethingExistsAt(const std::string& path);

// True when the path names a regular file (after following links).
bool isRegularFile(const std::string& path);

} // namespace pellix
