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

// A regular file open for reading a piece at a time, with the refusals of
// readRegularFile; its size is the one reported when it was opened. Reads
// throw FileReadError naming the file.
class RegularFileReader {
public:
    explicit RegularFileReader(const std::filesystem::path& path);
    ~RegularFileReader();
    RegularFileReader(RegularFileReader&& other) noexcept;
    RegularFileReader(const RegularFileReader&) = delete;
    RegularFileReader& operator=(const RegularFileReader&) = delete;
    RegularFileReader& operator=(RegularFileReader&&) = delete;

    std::uint64_t size() const { return size_; }
    const std::filesystem::path& path() const { return path_; }
    // From the current position, until `room` bytes are in place or the file
    // ends; the count read (0 at the end).
    std::size_t read(char* into, std::size_t room);
    // The same from `offset`, leaving the current position alone.
    std::size_t readAt(std::uint64_t offset, char* into, std::size_t room) const;
    // Copies `length` bytes from `offset` to the end of what was written to
    // `to` (the file at `toPath`, named by a failed write's FileWriteError),
    // within the kernel where the file systems allow; the count copied, less
    // when this file ends first.
    std::uint64_t copyTo(int to, const std::filesystem::path& toPath, std::uint64_t offset, std::uint64_t length) const;

private:
    std::filesystem::path path_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

} // namespace vantrel::Files
