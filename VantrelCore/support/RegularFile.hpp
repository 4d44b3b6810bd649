#pragma once

// Reading a file that must be a regular one, with a size limit checked before
// anything is read: for files named from outside (a web page, a package),
// where a folder, a FIFO or a device must not block or exhaust the reader.
// Implemented beside the other file operations in Files.cpp.

#include "VantrelCore/support/Files.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace vantrel::Files {

// The whole content of a regular file of at most `limit` bytes. Folders, FIFOs
// and devices are refused with FileReadError without blocking or reading
// ("...: Not a regular file."). A larger file, by its size when opened or by
// what is read, calls `tooLarge`, which throws the caller's own error, before
// more than the limit is held.
std::string readRegularFile(const std::filesystem::path& path, std::uint64_t limit,
                            const std::function<void()>& tooLarge);

// The size of a regular file, with the refusals of readRegularFile.
std::uint64_t regularFileSize(const std::filesystem::path& path);

} // namespace vantrel::Files
