#pragma once

#include "VantrelCore/support/UserFacingError.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vantrel {

namespace Files {
class RegularFileReader;
}

// Strict reader of ZIP archives, held in memory or read by position from a
// file: walks the central directory, reads stored (0) and deflate (8)
// entries, no ZIP64. Sizes and checksums come from the central directory, so
// entries whose local headers defer them to a data descriptor (as streaming
// writers write them) read like any other. Entries whose bytes overlap are
// refused, and every entry read is checked against its size and CRC-32. Every
// structural fault throws ZipError; file-system failures pass through.
struct ZipArchiveReader {
    struct Entry {
        // The name as ZIP readers read it (memberName): UTF-8, found and
        // compared by it; and its bytes and general-purpose flags as stored,
        // for a writer that puts the member back under the same name.
        std::string name;
        std::string storedName;
        std::uint16_t flags = 0;
        std::uint16_t method = 0;
        std::int64_t compressedSize = 0;
        std::int64_t uncompressedSize = 0;
        std::int64_t localHeaderOffset = 0;
        std::uint32_t crc32 = 0;
        bool nameReplaced = false; // bytes of a name declared UTF-8 that are none were replaced
        // Where the entry's bytes must have ended: the next local header, the
        // central directory or the end record, whichever follows its own header.
        std::int64_t spanEnd = std::numeric_limits<std::int64_t>::max();
        bool operator==(const Entry&) const = default;
    };

    class ZipError : public UserFacingError {
    public:
        enum class Case { corruptArchive, unsupported, notAZipFile };
        static ZipError corruptArchive(const std::string& detail);
        static ZipError unsupported(const std::string& detail);
        static ZipError notAZipFile();

        Case errorCase() const { return case_; }
        const std::string& detail() const { return detail_; }
        std::string errorDescription() const { return what(); }
        bool operator==(const ZipError& other) const {
            return case_ == other.case_ && detail_ == other.detail_;
        }

    private:
        ZipError(Case c, std::string detail, const std::string& message)
            : UserFacingError(message), case_(c), detail_(std::move(detail)) {}
        Case case_;
        std::string detail_;
    };

    // Writes every file entry below `to`, creating folders as needed. Entries are
    // written one after another; on failure earlier files stay on disk.
    static void extract(const std::filesystem::path& archive, const std::filesystem::path& to);

    // Bytes of the first entry whose name equals `named` exactly; nothing when absent.
    static std::optional<std::string> entryData(const std::filesystem::path& in, std::string_view named);

    // An archive's central directory, read once: its entries in directory
    // order, found by name without another pass, and read from the archive
    // it was made from (bytes in memory, or a file read by position, which
    // must outlive it). Not for use by two threads at once.
    class Directory {
    public:
        // Reads the end record and the directory; throws ZipError for their
        // faults and for two entries whose bytes overlap.
        explicit Directory(std::string_view archive);
        explicit Directory(const Files::RegularFileReader& archive);
        Directory(Directory&&) noexcept;
        ~Directory();

        const std::vector<Entry>& entries() const { return entries_; }
        // The first entry stored under exactly this name; null when none is.
        const Entry* find(std::string_view name) const;
        // The names more than one entry is stored under, each once.
        const std::vector<std::string_view>& sharedNames() const { return sharedNames_; }
        std::uint64_t archiveSize() const;

        // As readEntry and entryData below, for an entry of this directory.
        void read(const Entry& entry, const std::function<bool(std::string_view)>& sink);
        std::string data(const Entry& entry);

        class Bytes;

    private:
        explicit Directory(std::unique_ptr<Bytes> bytes);
        std::unique_ptr<Bytes> bytes_;
        std::vector<Entry> entries_;
        std::unordered_map<std::string_view, std::size_t> byName_;
        std::vector<std::string_view> sharedNames_;
    };

    // Entries of an archive read again by position after its directory has
    // gone: for a caller that kept the records of the few entries it wants
    // (their names may be left empty), so that the whole directory need not
    // stay. Each entry read is checked as Directory::read checks it: its local
    // header, its place and its size and CRC-32. Entries read one after
    // another share one read window. Not for use by two threads at once.
    class EntryReader {
    public:
        explicit EntryReader(std::string_view archive);
        explicit EntryReader(const Files::RegularFileReader& archive);
        EntryReader(EntryReader&&) noexcept;
        ~EntryReader();

        void read(const Entry& entry, const std::function<bool(std::string_view)>& sink);

    private:
        std::unique_ptr<Directory::Bytes> bytes_;
    };

    // Steps of the two operations above, usable on bytes already in memory.
    static std::vector<Entry> centralDirectoryEntries(std::string_view archive);
    static std::string entryData(const Entry& entry, std::string_view archive);

    // The entry's bytes handed to `sink` in pieces as they are decoded, so an
    // entry is never held whole. A false from the sink stops the reading, and
    // the size and CRC-32 checks with it.
    static void readEntry(const Entry& entry, std::string_view archive,
                          const std::function<bool(std::string_view)>& sink);

    // The bytes an import reads from an archive, counted by the sizes its
    // entries declare: at most 256 MiB, or 128 times the archive's size when
    // that is more. Every entry read is charged, also when it is read again.
    class ReadBudget {
    public:
        explicit ReadBudget(std::uint64_t archiveBytes);
        // Throws ZipError (unsupported) once the entries charged pass the budget.
        void charge(const Entry& entry);

    private:
        std::uint64_t budget_;
        std::uint64_t left_;
    };

    // The general-purpose flag that declares a member's name UTF-8.
    static constexpr std::uint16_t utf8NameFlag = 0x0800;
    // A stored name as every ZIP reader reads it: UTF-8 when its flags
    // declare it so (bytes that are none replaced by U+FFFD) or when its
    // bytes are UTF-8 (this program's writers and tablets long wrote such
    // names undeclared), else in the PC code page 437, as Python's zipfile
    // reads names that older zip tools stored in it.
    static std::string memberName(std::string_view stored, std::uint16_t flags);

    // A relative path for an entry name, or nothing when the name could leave
    // the destination folder.
    static std::optional<std::string> sanitizedPath(std::string_view name);
    // A path inside the archive as a file system would read it: doubled
    // slashes and "." pieces dropped, ".." taking back the piece before it;
    // nothing when it would leave the archive or names nothing.
    static std::optional<std::string> resolvedPath(std::string_view path);
};

} // namespace vantrel
