#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/RegularFile.hpp"

#include "VantrelCore/support/Cancellation.hpp"
#include "VantrelCore/support/FailureSeam.hpp"
#include "VantrelCore/support/NumberText.hpp"
#include "VantrelCore/support/Text.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <limits>
#include <locale.h>
#include <random>
#include <climits>
#include <cmath>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

namespace vantrel::Files {
namespace {

// The system's reason in English, whatever the process locale.
std::string reason(int error) {
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    if (cLocale == static_cast<locale_t>(0)) return "error " + numtext::integer(error);
    return strerror_l(error, cLocale);
}

std::string displayName(const std::filesystem::path& path) {
    std::filesystem::path name = path.filename();
    return (name.empty() ? path : name).string();
}

[[noreturn]] void throwReadError(const std::filesystem::path& path, int error) {
    throw FileReadError("The file \"" + displayName(path) + "\" could not be read: " + reason(error) + ".");
}

[[noreturn]] void throwWriteError(const std::filesystem::path& path, int error) { throw writeError(path, error); }

// A byte count for a sentence: "812 bytes", "3.5 MiB", "8 TiB" (binary units,
// one decimal below ten, whole numbers from there).
std::string sizeText(std::uint64_t bytes) {
    static constexpr std::array<const char*, 6> kUnits{"bytes", "KiB", "MiB", "GiB", "TiB", "PiB"};
    if (bytes < 1024) return numtext::integer(static_cast<std::int64_t>(bytes)) + " bytes";
    std::size_t unit = 0;
    double value = static_cast<double>(bytes);
    while (value >= 1024 && unit + 1 < kUnits.size()) {
        value /= 1024;
        ++unit;
    }
    const bool whole = value >= 10 || value == std::floor(value);
    return (whole ? numtext::integer(static_cast<std::int64_t>(std::round(value))) : numtext::fixed(value, 1)) + " " +
           kUnits[unit];
}

// True when the test seam makes this step fail.
FailureSeam<bool> writeFailures;
bool injectedFailure(std::string_view step) { return writeFailures.at(step); }

// The system's error a test has a look at a path, or the opening of a file
// to read, fail with (0: none).
FailureSeam<int> lookFailures;

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    FileDescriptor& operator=(FileDescriptor&&) = delete;
    int get() const { return fd_; }
    // Hands the descriptor over: it is no longer closed here.
    void release() { fd_ = -1; }
    // Closes now and reports the result (a delayed write error can surface here).
    int close() {
        int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

// Removes the file (a temporary, or one just created) unless the write went
// through: the name in `folder` (a descriptor, or AT_FDCWD for a path).
class TemporaryFile {
public:
    TemporaryFile(int folder, std::string name) : folder_(folder), name_(std::move(name)) {}
    ~TemporaryFile() {
        if (!kept_) ::unlinkat(folder_, name_.c_str(), 0);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    void keep() { kept_ = true; }

private:
    int folder_;
    std::string name_;
    bool kept_ = false;
};

// Runs `write` on the file, then syncs and closes it; FileWriteError names `path`.
void writeAndSync(FileDescriptor& file, const std::filesystem::path& path, const std::function<void(int fd)>& write) {
    if (injectedFailure("write")) throwWriteError(path, EIO);
    write(file.get());
    // Stopped now, the temporary goes and the file stays as it was, without waiting for the disk.
    Cancellation::checkpoint();
    if (injectedFailure("sync")) throwWriteError(path, EIO);
    if (::fsync(file.get()) != 0) throwWriteError(path, errno);
    if (file.close() != 0) throwWriteError(path, errno);
}

// The temporaries of one target: "." + its name (cut so that the temporary's
// name stays within the 255-byte limit) + ".tmp-" + eight random characters.
std::string temporaryStem(const std::string& name) { return std::string(".").append(name, 0, 200).append(".tmp-"); }

constexpr std::size_t kSuffixLength = 8;

bool isSuffixCharacter(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// True for a temporary's name: `stem` followed by a random suffix, or with an
// empty stem any ".<name>.tmp-" followed by one.
bool isTemporaryName(std::string_view entry, std::string_view stem) {
    constexpr std::string_view marker = ".tmp-";
    if (entry.size() <= kSuffixLength + marker.size()) return false;
    const std::string_view suffix = entry.substr(entry.size() - kSuffixLength);
    if (!std::all_of(suffix.begin(), suffix.end(), isSuffixCharacter)) return false;
    const std::string_view head = entry.substr(0, entry.size() - kSuffixLength);
    if (!stem.empty()) return head == stem;
    return head.size() > marker.size() + 1 && head.front() == '.' && head.ends_with(marker);
}

// A writer holds a lock on its temporary from creation until the rename, on
// the open file description, so the kernel lets it go when the writer's
// process ends, also by SIGKILL. A temporary nobody holds is left over.
// A file system without locks (some network and user-space ones) gets writes
// without them, and its temporaries are never taken for left-overs.
enum class Lock { held, busy, unsupported };

Lock lockOpenFile(int fd, short type, bool wait) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    for (;;) {
        if (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) == 0) return Lock::held;
        if (errno == EAGAIN || errno == EACCES) return Lock::busy;
        if (errno != EINTR) return Lock::unsupported;
    }
}

// Removes the folder's entry `name` when it is a regular file of this
// account's that no writer holds; another account's is its own business.
void removeIfLeftOver(int folderFd, const char* name) {
    int fd;
    do {
        fd = ::openat(folderFd, name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return;
    FileDescriptor file(fd);
    struct stat opened {}, named {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_uid != ::geteuid()) return;
    if (lockOpenFile(fd, F_RDLCK, false) != Lock::held) return; // a live writer holds it, or nobody can tell
    // Still the file that was locked (writers never rename onto a temporary's name).
    if (::fstatat(folderFd, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || named.st_dev != opened.st_dev ||
        named.st_ino != opened.st_ino)
        return;
    ::unlinkat(folderFd, name, 0);
}

// Removes the left-over temporaries in the open folder whose names begin with
// `stem` (every temporary when `stem` is empty). The folder is listed through
// an open file of its own, so the caller's descriptor keeps its position.
// Best effort: nothing here fails.
void removeLeftOverTemporaries(int folder, std::string_view stem) {
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return;
    DIR* directory = ::fdopendir(listing);
    if (!directory) {
        ::close(listing);
        return;
    }
    std::vector<std::string> found;
    while (const dirent* entry = ::readdir(directory))
        if (isTemporaryName(entry->d_name, stem)) found.emplace_back(entry->d_name);
    for (const std::string& name : found) removeIfLeftOver(folder, name.c_str());
    ::closedir(directory);
}

void removeLeftOverTemporaries(const std::filesystem::path& folder, std::string_view stem) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    removeLeftOverTemporaries(fd, stem);
    ::close(fd);
}

// The permission bits a newly created file gets (0666 less the umask), read
// without changing the umask; 0600 when the system does not say.
mode_t newFileMode() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("Umask:")) {
            try {
                return 0666 & ~static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
            } catch (const std::exception&) {
                break;
            }
        }
    return 0600;
}

std::string randomSuffix() {
    thread_local std::mt19937_64 generator{std::random_device{}()};
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string suffix;
    for (std::size_t i = 0; i < kSuffixLength; ++i) suffix.push_back(letters[generator() % (sizeof letters - 1)]);
    return suffix;
}

} // namespace

void writeAll(int fd, const std::filesystem::path& path, std::span<const std::string_view> pieces) {
    std::size_t piece = 0;  // the first piece not yet written in full
    std::size_t offset = 0; // bytes of it already written
    while (piece < pieces.size()) {
        // Work that may be stopped (a long write at a quit) stops between calls.
        Cancellation::checkpoint();
        // Up to IOV_MAX pieces per call, and at most 8 MiB, so a stop waits for no more
        // (well under a second on the slowest disk a project sits on).
        std::array<iovec, IOV_MAX> batch{};
        std::size_t count = 0;
        std::size_t total = 0;
        constexpr std::size_t callLimit = std::size_t(8) << 20;
        for (std::size_t i = piece; i < pieces.size() && count < batch.size() && total < callLimit; ++i) {
            std::string_view part = pieces[i];
            if (i == piece) part.remove_prefix(offset);
            part = part.substr(0, callLimit - total);
            if (part.empty()) continue;
            batch[count++] = {const_cast<char*>(part.data()), part.size()};
            total += part.size();
        }
        if (count == 0) break; // only empty pieces were left
        ssize_t n = ::writev(fd, batch.data(), static_cast<int>(count));
        if (n < 0) {
            if (errno == EINTR) continue;
            throwWriteError(path, errno);
        }
        // Step past what went out, whole pieces and then part of one.
        auto left = static_cast<std::size_t>(n);
        while (piece < pieces.size() && left >= pieces[piece].size() - offset) {
            left -= pieces[piece].size() - offset;
            offset = 0;
            ++piece;
        }
        offset += left;
    }
}

namespace {

// Opens a regular file for reading; O_NONBLOCK keeps a FIFO from blocking the open.
FileDescriptor openRegular(const std::filesystem::path& path, struct stat& info) {
    if (const int injected = lookFailures.at(path.native())) throwReadError(path, injected);
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) throwReadError(path, errno);
    FileDescriptor file(fd);
    if (::fstat(fd, &info) != 0) throwReadError(path, errno);
    if (S_ISDIR(info.st_mode)) throwReadError(path, EISDIR);
    if (!S_ISREG(info.st_mode))
        throw FileReadError("The file \"" + displayName(path) + "\" could not be read: Not a regular file.");
    return file;
}

} // namespace

RegularFileReader::RegularFileReader(const std::filesystem::path& path) : path_(path) {
    struct stat info {};
    FileDescriptor file = openRegular(path, info);
    size_ = static_cast<std::uint64_t>(info.st_size);
    fd_ = file.get();
    file.release();
}

RegularFileReader::~RegularFileReader() {
    if (fd_ >= 0) ::close(fd_);
}

RegularFileReader::RegularFileReader(RegularFileReader&& other) noexcept
    : path_(std::move(other.path_)), fd_(other.fd_), size_(other.size_) {
    other.fd_ = -1;
}

std::size_t RegularFileReader::read(char* into, std::size_t room) {
    std::size_t filled = 0;
    while (filled < room) {
        // Work that may be stopped (an import) stops between pieces of a large file.
        Cancellation::checkpoint();
        const ssize_t n = ::read(fd_, into + filled, std::min<std::size_t>(room - filled, std::size_t(64) << 20));
        if (n < 0) {
            if (errno == EINTR) continue;
            throwReadError(path_, errno);
        }
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    return filled;
}

std::size_t RegularFileReader::readAt(std::uint64_t offset, char* into, std::size_t room) const {
    std::size_t filled = 0;
    while (filled < room) {
        const ssize_t n = ::pread(fd_, into + filled, std::min<std::size_t>(room - filled, std::size_t(1) << 30),
                                  static_cast<off_t>(offset + filled));
        if (n < 0) {
            if (errno == EINTR) continue;
            throwReadError(path_, errno);
        }
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    return filled;
}

std::uint64_t RegularFileReader::copyTo(int to, const std::filesystem::path& toPath, std::uint64_t offset,
                                        std::uint64_t length) const {
    std::uint64_t copied = 0;
    // Within the kernel: the bytes never pass through this process.
    while (copied < length) {
        auto from = static_cast<loff_t>(offset + copied);
        const ssize_t n = ::copy_file_range(fd_, &from, to, nullptr,
                                            std::min<std::uint64_t>(length - copied, std::uint64_t(1) << 30), 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Not offered between these files: copy through a buffer below.
            if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP) break;
            throwWriteError(toPath, errno);
        }
        if (n == 0) return copied; // this file ended
        copied += static_cast<std::uint64_t>(n);
    }
    if (copied == length) return copied;
    std::string buffer(std::size_t(1) << 20, '\0');
    while (copied < length) {
        const std::size_t n = readAt(offset + copied, buffer.data(),
                                     static_cast<std::size_t>(std::min<std::uint64_t>(length - copied, buffer.size())));
        if (n == 0) break;
        const std::string_view piece(buffer.data(), n);
        writeAll(to, toPath, std::span<const std::string_view>(&piece, 1));
        copied += n;
    }
    return copied;
}

namespace {

// Appends whatever the file holds beyond the `held` bytes already read (it
// grew, or reports no size), calling `tooLarge` before the limit is passed.
void readRest(RegularFileReader& file, std::uint64_t held, std::uint64_t limit, const std::function<void()>& tooLarge,
              std::string& out) {
    char buffer[65536];
    while (const std::size_t n = file.read(buffer, sizeof buffer)) {
        if (held + out.size() + n > limit) tooLarge();
        out.append(buffer, n);
        if (n < sizeof buffer) break;
    }
}

// The most memory this process can have: the machine's physical memory, or
// less when the process's address space or data are limited.
std::uint64_t memoryCapacity() {
    std::uint64_t capacity = std::numeric_limits<std::uint64_t>::max();
    const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0) capacity = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
    for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
        struct rlimit limit {};
        if (::getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
            capacity = std::min<std::uint64_t>(capacity, limit.rlim_cur);
    }
    return capacity;
}

// A file larger than memory can hold is refused before anything is allocated for it.
void checkFitsInMemory(const RegularFileReader& file) {
    const std::uint64_t capacity = memoryCapacity();
    if (file.size() <= capacity) return;
    throw FileReadError("The file \"" + displayName(file.path()) + "\" could not be read: it is " +
                        sizeText(file.size()) + ", more than the memory of this computer (" + sizeText(capacity) +
                        ") can hold.");
}

// The whole of an open file, at most `limit` bytes. The buffer's pages are
// filled a piece at a time, each after a stop check, so work that is asked to
// stop does not first zero-fill a file's worth of memory.
std::string readWhole(RegularFileReader& file, std::uint64_t limit, const std::function<void()>& tooLarge) {
    if (file.size() > limit) tooLarge();
    checkFitsInMemory(file);
    constexpr std::size_t kPiece = std::size_t{64} << 20;
    const auto size = static_cast<std::size_t>(file.size());
    std::string bytes;
    bytes.reserve(size);
    while (bytes.size() < size) {
        const std::size_t filled = bytes.size();
        const std::size_t piece = std::min(kPiece, size - filled);
        Cancellation::checkpoint();
        bytes.resize(filled + piece);
        const std::size_t read = file.read(bytes.data() + filled, piece);
        bytes.resize(filled + read);
        if (read < piece) return bytes; // the file shrank while it was read
    }
    readRest(file, 0, limit, tooLarge, bytes);
    return bytes;
}

} // namespace

std::string readAll(const std::filesystem::path& path) {
    RegularFileReader file(path);
    // A file that grows while it is read (another program still writing it)
    // is read up to a margin beyond the size it had when opened, no further.
    const std::uint64_t limit = file.size() + file.size() / 16 + (std::uint64_t{1} << 20);
    return readWhole(file, limit, [&] {
        throw FileReadError("The file \"" + displayName(path) + "\" could not be read: it kept growing while it was read.");
    });
}

std::string readRegularFile(const std::filesystem::path& path, std::uint64_t limit,
                            const std::function<void()>& tooLarge) {
    RegularFileReader file(path);
    return readWhole(file, limit, tooLarge);
}

FileBytes readRegularFileBytes(const std::filesystem::path& path, std::uint64_t limit,
                               const std::function<void()>& tooLarge) {
    RegularFileReader file(path);
    if (file.size() > limit) tooLarge();
    checkFitsInMemory(file);
    // Uninitialised storage: the read overwrites it at once, so zero-filling
    // it first would only cost a pass over the whole file.
    const auto reported = static_cast<std::size_t>(file.size());
    FileBytes bytes;
    bytes.data_ = std::make_unique_for_overwrite<char[]>(reported);
    bytes.size_ = file.read(bytes.data_.get(), reported);
    if (bytes.size_ == reported) {
        std::string rest;
        readRest(file, reported, limit, tooLarge, rest);
        if (!rest.empty()) {
            auto grown = std::make_unique_for_overwrite<char[]>(reported + rest.size());
            std::memcpy(grown.get(), bytes.data_.get(), reported);
            std::memcpy(grown.get() + reported, rest.data(), rest.size());
            bytes.data_ = std::move(grown);
            bytes.size_ = reported + rest.size();
        }
    }
    return bytes;
}

std::uint64_t regularFileSize(const std::filesystem::path& path) { return RegularFileReader(path).size(); }

void writeAtomically(const std::filesystem::path& path, std::string_view bytes) {
    writeAtomically(path, std::span<const std::string_view>(&bytes, 1));
}

void writeAtomically(const std::filesystem::path& path, std::span<const std::string_view> pieces) {
    writeAtomically(path, [&](int fd) { writeAll(fd, path, pieces); });
}

namespace {

// Whether `path` still names the open folder (its device and inode).
bool stillNames(const std::filesystem::path& path, int folder) {
    struct stat named {}, opened {};
    return ::stat(path.c_str(), &named) == 0 && ::fstat(folder, &opened) == 0 && named.st_dev == opened.st_dev &&
           named.st_ino == opened.st_ino;
}

} // namespace

void writeAtomically(const std::filesystem::path& path, const std::function<void(int fd)>& write) {
    const std::filesystem::path folderPath = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    if (!path.has_filename()) throwWriteError(path, EISDIR);
    int fd;
    do {
        fd = ::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    // A folder this account may write and pass through but not list (a drop
    // folder): every step of the write goes through a descriptor that only
    // passes; what needs a listing (the sweep of left-over temporaries, the
    // folder's sync) is skipped there.
    if (fd < 0 && errno == EACCES) fd = ::open(folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) throwWriteError(path, errno);
    FileDescriptor folder(fd);
    // The file goes into the folder opened now, and only while the path still
    // names that folder: one moved away with another put in its place gets
    // nothing, and a change after the rename is said as it is.
    writeAtomicallyIn(folder.get(), path.filename().string(), path, write, [&] {
        if (!stillNames(folderPath, folder.get()))
            throw FileWriteError("The file \"" + displayName(path) +
                                 "\" could not be saved: its folder was moved or replaced while it was written.");
    });
    if (!stillNames(folderPath, folder.get())) throw landedElsewhere(path, folder.get(), folderPath);
}

FileWriteError landedElsewhere(const std::filesystem::path& shown, int folder, const std::filesystem::path& asked) {
    std::error_code unknown;
    const std::filesystem::path now =
        std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(folder), unknown);
    // Removed: the file went with it (a folder is removed only once empty).
    if (!unknown && now.native().ends_with(" (deleted)"))
        return FileWriteError("The file \"" + displayName(shown) +
                              "\" could not be saved: its folder was removed while it was written.");
    std::string sentence = "The file \"" + displayName(shown) +
                           "\" was saved into its folder, which was moved or replaced while it was written: it is ";
    if (!unknown) sentence += "now in \"" + now.string() + "\", ";
    return FileWriteError(sentence + "not in \"" + asked.string() + "\".");
}

void writeAtomicallyIn(int folder, const std::string& name, const std::filesystem::path& shown,
                       const std::function<void(int fd)>& write, const std::function<void()>& beforeRename) {
    const std::string stem = temporaryStem(name);

    // Temporaries of this target that writers killed before their rename left
    // behind; they may hold partial data and take much room, so they go first.
    removeLeftOverTemporaries(folder, stem);

    // Replacing a file keeps its permissions; a new file gets the usual ones
    // (0666 less the umask). The temporary is created in the open call
    // private, or with the replaced file's own permissions, so nobody who may
    // not read the target can open it while it is written. A link at the
    // target is replaced like any name, never followed: its target lends no
    // mode; nor does a file with other names (a hard link to a file elsewhere,
    // whose mode its owner chose for that one).
    struct stat existing {};
    const bool replacing = ::fstatat(folder, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
                           S_ISREG(existing.st_mode) && existing.st_nlink == 1;
    const mode_t createMode = replacing ? (existing.st_mode & 0777) : 0600;

    // A hidden temporary beside the target, so the rename stays within one folder.
    std::string temporaryName;
    int fd = -1;
    if (injectedFailure("open")) throwWriteError(shown, EIO);
    for (int attempt = 0; fd < 0; ++attempt) {
        temporaryName = stem + randomSuffix();
        fd = ::openat(folder, temporaryName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, createMode);
        if (fd < 0) {
            if ((errno != EEXIST && errno != EINTR) || attempt >= 100) throwWriteError(shown, errno);
            continue;
        }
        // Held until the rename. Another writer's sweep may have removed the
        // file between its creation and the lock: then start again.
        struct stat opened {}, named {};
        if (lockOpenFile(fd, F_WRLCK, true) == Lock::busy || ::fstat(fd, &opened) != 0 ||
            ::fstatat(folder, temporaryName.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            named.st_dev != opened.st_dev || named.st_ino != opened.st_ino) {
            ::close(fd);
            fd = -1;
            if (attempt >= 100) throwWriteError(shown, EAGAIN);
        }
    }
    FileDescriptor file(fd);
    TemporaryFile temporary(folder, temporaryName);
    // A second descriptor of the same open file keeps the lock when the
    // write's own descriptor is closed (to see delayed write errors).
    FileDescriptor lockHolder(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    if (lockHolder.get() < 0) throwWriteError(shown, errno);

    writeAndSync(file, shown, write);

    ::fchmod(lockHolder.get(), replacing ? (existing.st_mode & 07777) : newFileMode());

    if (injectedFailure("rename")) throwWriteError(shown, EIO);
    if (beforeRename) beforeRename();
    if (::renameat(folder, temporaryName.c_str(), folder, name.c_str()) != 0) throwWriteError(shown, errno);
    temporary.keep();

    // Make the rename itself durable. The new content is already in place, so a
    // folder that cannot be synced (some file systems refuse; a folder open
    // only to pass through) is not a failure.
    if (!injectedFailure("sync folder")) ::fsync(folder);
}

void removeStaleTemporaries(const std::filesystem::path& folder) { removeLeftOverTemporaries(folder, {}); }

void removeStaleTemporaries(int folder) { removeLeftOverTemporaries(folder, {}); }

void removeStaleTemporariesOf(const std::filesystem::path& target) {
    if (!target.has_filename()) return;
    removeLeftOverTemporaries(target.has_parent_path() ? target.parent_path() : std::filesystem::path("."),
                              temporaryStem(target.filename().string()));
}

void createExclusively(const std::filesystem::path& path, std::string_view bytes) {
    if (injectedFailure("open")) throwWriteError(path, EIO);
    int fd;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) throwWriteError(path, errno);
    FileDescriptor file(fd);
    // The file is ours from here on: a write that fails removes it rather than leave it half written.
    TemporaryFile created(AT_FDCWD, path.string());
    writeAndSync(file, path, [&](int descriptor) { writeAll(descriptor, path, std::span<const std::string_view>(&bytes, 1)); });
    created.keep();
}

namespace {

// A character no chosen name may hold: a line break or another control.
bool isRefusedInName(char32_t c) { return text::isControl(c) || c == U'\u2028' || c == U'\u2029'; }

} // namespace

void checkChosenName(const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    for (std::size_t i = 0; i < name.size();)
        if (isRefusedInName(text::decodeUTF8(name, i)))
            throw FileWriteError("The file name cannot hold a line break or another control character. Choose another name.");
}

namespace {

// The text with each "/" and each character a chosen name may not hold as
// "-", and without the direction controls and invisible characters, which
// would show the name reordered (its ending hidden) or not as it is spelled.
std::string withSafeCharacters(std::string_view text) {
    std::string cleaned;
    cleaned.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const char32_t c = text::decodeUTF8(text, i);
        if (text::isDirectionControl(c) || text::isInvisible(c)) continue;
        if (c == U'/' || isRefusedInName(c)) cleaned.push_back('-');
        else text::appendUTF8(cleaned, c);
    }
    return cleaned;
}

// Where a name's extension begins (its last "."), or npos when it has none.
std::size_t extensionStart(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return std::string_view::npos;
    std::size_t count = 0;
    for (std::size_t i = dot + 1; i < name.size(); ++count) {
        const char32_t c = text::decodeUTF8(name, i);
        if (count == 16 || !(text::isLetter(c) || text::isNumber(c))) return std::string_view::npos;
    }
    return dot;
}

// The text as a name shows it (withSafeCharacters) without the dots and
// blanks at its start: a name that begins with "." is hidden from every
// listing, and one that begins with a blank looks like another name.
std::string visibleName(std::string_view text) {
    const std::string cleaned = withSafeCharacters(text);
    std::size_t start = 0;
    for (std::size_t at = 0; at < cleaned.size(); start = at) {
        const char32_t c = text::decodeUTF8(cleaned, at);
        if (c != U'.' && !text::isWhiteSpaceOrNewline(c)) break;
    }
    return cleaned.substr(start);
}

// `name` cut between two user-perceived characters so that it and `tail` fit
// in `limit` bytes; both are cleaned already.
std::string nameWithin(std::string name, std::string tail, std::size_t limit) {
    if (tail.size() > limit) tail.assign(text::firstCharactersWithinBytes(tail, limit));
    name.resize(text::firstCharactersWithinBytes(name, limit - tail.size()).size());
    name += tail;
    return name;
}

} // namespace

std::string proposedName(std::string_view stem, std::string_view ending, std::string_view fallbackStem) {
    // Blanks at the stem's end would stand before the ending (" copy.vorra").
    std::string name(text::trimmedView(visibleName(stem)));
    if (name.empty()) name = text::trimmedView(visibleName(fallbackStem));
    return nameWithin(std::move(name), withSafeCharacters(ending), kFileNameBytes);
}

std::string proposedName(std::string_view name, std::string_view fallback, std::size_t room) {
    const std::size_t limit = std::min(room, kFileNameBytes);
    const std::size_t dot = extensionStart(name);
    std::string stem = visibleName(dot == std::string_view::npos ? name : name.substr(0, dot));
    // A stem of dots, blanks or invisible characters alone would leave the
    // extension as a hidden name (".csv").
    if (stem.empty()) return std::string(fallback);
    return nameWithin(std::move(stem), dot == std::string_view::npos ? std::string() : withSafeCharacters(name.substr(dot)),
                      limit);
}

FileWriteError writeError(const std::filesystem::path& path, int errorNumber) {
    return FileWriteError("The file \"" + displayName(path) + "\" could not be saved: " + reason(errorNumber) + ".");
}

FileReadError folderReadError(const std::filesystem::path& folder, int errorNumber) {
    return FileReadError("The folder \"" + displayName(folder) + "\" could not be read: " + reason(errorNumber) + ".");
}

void setWriteFailureInjectionForTesting(std::function<bool(std::string_view step)> inject) {
    writeFailures.set(std::move(inject));
}

int lookAt(const std::filesystem::path& path) {
    if (const int injected = lookFailures.at(path.native())) return injected;
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? 0 : errno;
}

bool isGone(int errorNumber) { return errorNumber == ENOENT || errorNumber == ENOTDIR; }

std::string unreachableSentence(std::string_view failing, const std::filesystem::path& path, int errorNumber) {
    const std::string start = std::string(failing) + ": " + path.string();
    if (isGone(errorNumber)) return start + " could not be found. It may have been moved or deleted.";
    if (errorNumber != EACCES && errorNumber != EPERM) return start + " could not be reached: " + reason(errorNumber) + ".";
    // The folder that refuses is the deepest on the way that can still be
    // looked at: it is the one this account may not enter.
    std::filesystem::path closed = path;
    for (std::filesystem::path folder = path.parent_path(); !folder.empty(); folder = folder.parent_path()) {
        if (lookAt(folder) == 0) {
            closed = folder;
            break;
        }
        if (folder == folder.parent_path()) break;
    }
    return start + " could not be reached. " + folderReadError(closed, errorNumber).what();
}

void setLookFailureInjectionForTesting(std::function<int(std::string_view path)> inject) {
    lookFailures.set(std::move(inject));
}

} // namespace vantrel::Files
