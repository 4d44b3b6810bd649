#pragma once

// The field package's own minimal ZIP kit: writes an archive whose entries are
// all stored uncompressed. The functions here work on buffers and throw
// nothing; the writer that streams to files is StoredZipWriter.hpp. Packages
// are read through the engine's ZipArchiveReader::Directory.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orra::OrraZipArchive {

struct Entry {
    std::string name;      // written as its bytes, unchanged
    std::string_view data; // must outlive the write
    // When set, the bytes are instead read from this file as the archive is
    // written (StoredZipWriter), never held whole.
    std::filesystem::path source = {};
    // When set, the bytes are instead handed over in pieces by `read` as the
    // archive is written, never held whole: exactly `size` of them, whose
    // CRC-32 `crc32` is known before (a member of another archive, which
    // `read` checks against both, throwing to abandon the archive).
    struct Streamed {
        std::uint64_t size = 0;
        std::uint32_t crc32 = 0;
        std::function<void(const std::function<void(std::string_view)>& piece)> read;
    };
    std::optional<Streamed> streamed = {};
    // When set, `name` is a member's name as another archive stored it, and
    // it is declared UTF-8 only when that archive declared it so (its
    // general-purpose flags): a reader reads it as it read it there.
    std::optional<std::uint16_t> storedFlags = {};
};

// The format's field widths: no ZIP64 records are written.
inline constexpr std::size_t maxEntries = 0xFFFF;
inline constexpr std::size_t maxNameBytes = 0xFFFF;
inline constexpr std::uint64_t maxArchiveOffset = 0xFFFFFFFFu;

// The ZIP format's CRC-32 of the bytes (zlib's); given the CRC-32 of the bytes
// before them, that of the two together.
std::uint32_t crc32(std::string_view data, std::uint32_t before = 0);

// The archive: every entry stored (method 0, zero time and date, the given
// general-purpose flags: 0, or 0x0800 for names declared UTF-8), in list
// order, then the central directory and the end record. Absent when the input
// does not fit the format's fields (more than 65,535 entries, a name over
// 65,535 bytes, local records or the directory reaching past 4 GiB). An entry
// with a `source` is read from it (FileReadError when it cannot be).
std::optional<std::string> packStored(const std::vector<Entry>& entries, std::uint16_t flags = 0);

} // namespace orra::OrraZipArchive
