#pragma once

// Writing a stored ZIP archive as its members come, for the field package and
// the bridge's package alike. Each member's CRC-32 is taken from the bytes
// just before they are written, while they are still in the cache: a member in
// memory is checksummed then written; a member read from a file goes through
// one reused buffer (read, checksum, write) and its header's CRC and sizes are
// filled in once its end is reached. No pass ever covers the whole archive.

#include "project-model/field/OrraZipArchive.hpp"

#include "VantrelCore/import/ZipArchiveReader.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace orra::OrraZipArchive {

// Where the archive's bytes go.
class StoredZipOutput {
public:
    virtual ~StoredZipOutput() = default;
    // Appends the pieces, in order.
    virtual void append(std::span<const std::string_view> pieces) = 0;
    // Replaces bytes already appended, from `offset` on.
    virtual void overwrite(std::uint64_t offset, std::string_view bytes) = 0;
};

// An output into a buffer.
class StoredZipString : public StoredZipOutput {
public:
    void append(std::span<const std::string_view> pieces) override;
    void overwrite(std::uint64_t offset, std::string_view bytes) override;
    std::string bytes;
};

// An output to an open file, from its current position; failures throw
// vantrel::FileWriteError naming `path`.
class StoredZipFile : public StoredZipOutput {
public:
    StoredZipFile(int fd, std::filesystem::path path);
    void append(std::span<const std::string_view> pieces) override;
    void overwrite(std::uint64_t offset, std::string_view bytes) override;

private:
    int fd_;
    std::uint64_t start_; // the file's position when the archive began
    std::filesystem::path path_;
    std::uint64_t written_ = 0; // bytes appended
    std::uint64_t started_ = 0; // bytes the disk has been started on
};

// Called as a member's bytes are read from its file: the entry's index and the
// count read so far. It may throw to abandon the archive.
using ReadProgress = std::function<void(std::size_t entry, std::uint64_t read)>;

// The general-purpose flag that declares a member's name UTF-8.
inline constexpr std::uint16_t utf8Names = vantrel::ZipArchiveReader::utf8NameFlag;

// The general-purpose flags of a member named `name`: `flags`, with the UTF-8
// flag added for a name that is not ASCII and is UTF-8, so that every reader
// (Python's zipfile, unzip) takes it as written; a name of other bytes (another
// writer's code page, kept as read) is not declared what it is not.
std::uint16_t nameFlags(std::string_view name, std::uint16_t flags);

class StoredZipWriter {
public:
    // `flags`: the general-purpose flags of every header (0, or utf8Names for
    // names declared UTF-8), the UTF-8 flag added by nameFlags.
    StoredZipWriter(StoredZipOutput& out, std::uint16_t flags);

    // Appends the entry: its bytes in memory, handed over by `entry.streamed`
    // (what its reader throws passes on), or read from `entry.source` (a
    // regular file, read until it ends; vantrel::FileReadError when it cannot
    // be). False, with nothing more to be written, when the archive would no
    // longer fit the format's fields.
    bool add(const Entry& entry, const ReadProgress& progress = {});

    // Appends the central directory and the end record; false when they do
    // not fit the format's fields.
    bool finish();

private:
    StoredZipOutput& out_;
    std::uint16_t flags_;
    std::uint64_t offset_ = 0; // where the next local header starts
    std::size_t count_ = 0;
    std::string central_;
    std::unique_ptr<char[]> buffer_; // for members read from files, made on first use
};

// Whether the entries fit the format's fields as far as can be told before
// writing: their count, their names, the bytes in memory and the sizes of
// streamed ones (a member read from a file counts as empty; its size is
// checked as it is read).
bool fitsStored(const std::vector<Entry>& entries);

// The whole archive, as packStored lays it out, written atomically to `path`
// (vantrel::Files::writeAtomically). False, with nothing written, when the
// entries do not fit the format; file errors throw.
bool writeStored(const std::filesystem::path& path, const std::vector<Entry>& entries, std::uint16_t flags = 0,
                 const ReadProgress& progress = {});

} // namespace orra::OrraZipArchive
