#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/RegularFile.hpp"

#include "VantrelCore/support/NumberText.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <locale.h>
#include <mutex>
#include <random>
#include <climits>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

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

std::mutex injectionMutex;
std::function<bool(std::string_view)> injection;

// True when the test seam makes this step fail.
bool injectedFailure(std::string_view step) {
    std::function<bool(std::string_view)> inject;
    {
        std::lock_guard lock(injectionMutex);
        inject = injection;
    }
    return inject && inject(step);
}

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
    // Closes now and reports the result (a delayed write error can surface here).
    int close() {
        int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

// Removes the file (a temporary, or one just created) unless the write went through.
class TemporaryFile {
public:
    explicit TemporaryFile(std::filesystem::path path) : path_(std::move(path)) {}
    ~TemporaryFile() {
        if (!kept_) ::unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    void keep() { kept_ = true; }

private:
    std::filesystem::path path_;
    bool kept_ = false;
};

// Writes all the pieces in order, syncs and closes the file; FileWriteError names `path`.
void writeAndSync(FileDescriptor& file, const std::filesystem::path& path, std::span<const std::string_view> pieces) {
    if (injectedFailure("write")) throwWriteError(path, EIO);
    std::size_t piece = 0;  // the first piece not yet written in full
    std::size_t offset = 0; // bytes of it already written
    while (piece < pieces.size()) {
        // Up to IOV_MAX pieces per call, and well below the 2 GiB Linux writes at most per call.
        std::array<iovec, IOV_MAX> batch{};
        std::size_t count = 0;
        std::size_t total = 0;
        constexpr std::size_t callLimit = std::size_t(1) << 30;
        for (std::size_t i = piece; i < pieces.size() && count < batch.size() && total < callLimit; ++i) {
            std::string_view part = pieces[i];
            if (i == piece) part.remove_prefix(offset);
            part = part.substr(0, callLimit - total);
            if (part.empty()) continue;
            batch[count++] = {const_cast<char*>(part.data()), part.size()};
            total += part.size();
        }
        if (count == 0) break; // only empty pieces were left
        ssize_t n = ::writev(file.get(), batch.data(), static_cast<int>(count));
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

    if (injectedFailure("sync")) throwWriteError(path, EIO);
    if (::fsync(file.get()) != 0) throwWriteError(path, errno);
    if (file.close() != 0) throwWriteError(path, errno);
}

void writeAndSync(FileDescriptor& file, const std::filesystem::path& path, std::string_view bytes) {
    writeAndSync(file, path, std::span<const std::string_view>(&bytes, 1));
}

std::string randomSuffix() {
    thread_local std::mt19937_64 generator{std::random_device{}()};
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string suffix;
    for (int i = 0; i < 8; ++i) suffix.push_back(letters[generator() % (sizeof letters - 1)]);
    return suffix;
}

} // namespace

std::string readAll(const std::filesystem::path& path) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) throwReadError(path, errno);
    FileDescriptor file(fd);

    struct stat info {};
    if (::fstat(fd, &info) != 0) throwReadError(path, errno);
    if (S_ISDIR(info.st_mode)) throwReadError(path, EISDIR);

    std::string bytes;
    if (S_ISREG(info.st_mode) && info.st_size > 0) bytes.reserve(static_cast<std::size_t>(info.st_size));
    // Read until the end rather than trusting the size: the file may change meanwhile.
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            throwReadError(path, errno);
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
}

namespace {

// Opens a regular file for reading; O_NONBLOCK keeps a FIFO from blocking the open.
FileDescriptor openRegular(const std::filesystem::path& path, struct stat& info) {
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

std::string readRegularFile(const std::filesystem::path& path, std::uint64_t limit,
                            const std::function<void()>& tooLarge) {
    struct stat info {};
    FileDescriptor file = openRegular(path, info);
    if (static_cast<std::uint64_t>(info.st_size) > limit) tooLarge();
    std::string bytes;
    bytes.resize(static_cast<std::size_t>(info.st_size));
    std::size_t filled = 0;
    auto readSome = [&](char* into, std::size_t room) {
        for (;;) {
            ssize_t n = ::read(file.get(), into, std::min<std::size_t>(room, std::size_t(1) << 30));
            if (n >= 0) return static_cast<std::size_t>(n);
            if (errno != EINTR) throwReadError(path, errno);
        }
    };
    // The size the system reported first, straight into place.
    while (filled < bytes.size()) {
        const std::size_t n = readSome(bytes.data() + filled, bytes.size() - filled);
        if (n == 0) break;
        filled += n;
    }
    bytes.resize(filled);
    // Then whatever the file holds beyond it (it grew, or reports no size).
    if (filled == static_cast<std::size_t>(info.st_size)) {
        char buffer[65536];
        while (const std::size_t n = readSome(buffer, sizeof buffer)) {
            if (bytes.size() + n > limit) tooLarge();
            bytes.append(buffer, n);
        }
    }
    return bytes;
}

std::uint64_t regularFileSize(const std::filesystem::path& path) {
    struct stat info {};
    FileDescriptor file = openRegular(path, info);
    return static_cast<std::uint64_t>(info.st_size);
}

void writeAtomically(const std::filesystem::path& path, std::string_view bytes) {
    writeAtomically(path, std::span<const std::string_view>(&bytes, 1));
}

void writeAtomically(const std::filesystem::path& path, std::span<const std::string_view> pieces) {
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    const std::string name = path.filename().string();

    // A hidden temporary beside the target, so the rename stays within one file system.
    std::filesystem::path temporaryPath;
    int fd = -1;
    if (injectedFailure("open")) throwWriteError(path, EIO);
    // The name is cut so that the temporary's name stays within the 255-byte limit.
    const std::string stem = std::string(".").append(name, 0, 200).append(".tmp-");
    for (int attempt = 0; fd < 0; ++attempt) {
        temporaryPath = folder / (stem + randomSuffix());
        fd = ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && ((errno != EEXIST && errno != EINTR) || attempt >= 100)) throwWriteError(path, errno);
    }
    FileDescriptor file(fd);
    TemporaryFile temporary(temporaryPath);

    // Replacing a file keeps its permissions; a new file gets the usual ones (0666 less the umask).
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        ::fchmod(fd, existing.st_mode & 07777);

    writeAndSync(file, path, pieces);

    if (injectedFailure("rename")) throwWriteError(path, EIO);
    if (::rename(temporaryPath.c_str(), path.c_str()) != 0) throwWriteError(path, errno);
    temporary.keep();

    // Make the rename itself durable. The new content is already in place, so a
    // folder that cannot be synced (some file systems refuse) is not a failure.
    int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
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
    TemporaryFile created(path);
    writeAndSync(file, path, bytes);
    created.keep();
}

FileWriteError writeError(const std::filesystem::path& path, int errorNumber) {
    return FileWriteError("The file \"" + displayName(path) + "\" could not be saved: " + reason(errorNumber) + ".");
}

void setWriteFailureInjectionForTesting(std::function<bool(std::string_view step)> inject) {
    std::lock_guard lock(injectionMutex);
    injection = std::move(inject);
}

} // namespace vantrel::Files
