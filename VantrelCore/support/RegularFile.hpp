#pragma once

// Reading a file that must be a regular one, with a size limit checked before
// anything is read: for files named from outside (a web page, a package),
// where a folder, a FIFO or a device must not block or exhaust the reader.
// Implemented beside the other file operations in Files.cpp.

#include "VantrelCore/support/Files.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace vantrel::Files {

// The whole content of a regular file of at most `limit` bytes. Folders, FIFOs
// and devices are refused with FileReadError without blocking or reading
// ("...: Not a regular file."). A larger file, by its size when opened or by
// what is read, calls `tooLarge`, which throws the caller's own error, before
// more than the limit is held.
std::string readRegularFile(const std::filesystem::path& path, std::uint64_t limit,
                            const std::function<void()>& tooLarge);

// A file's bytes held in storage that was not zero-filled before the read.
class FileBytes {
public:
    std::string_view view() const { return {data_.get(), size_}; }
    std::size_t size() const { return size_; }

private:
    friend FileBytes readRegularFileBytes(const std::filesystem::path&, std::uint64_t, const std::function<void()>&);
    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
};

// readRegularFile for large files: the same checks and refusals, without the
// zero-filled string (a 250 MB package would otherwise be written twice).
FileBytes readRegularFileBytes(const std::filesystem::path& path, std::uint64_t limit,
                               const std::function<void()>& tooLarge);

// The size of a regular file, with the refusals of readRegularFile.
std::uint64_t regularFileSize(const std::filesystem::path& path);

} // namespace vantrel::Files
