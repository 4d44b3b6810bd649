#include "project-model/package/OrraProjectLock.hpp"

#include "VantrelCore/support/FailureSeam.hpp"
#include "VantrelCore/support/ISODate.hpp"
#include "VantrelCore/support/Text.hpp"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace orra {

namespace {

// The record's text is read to name the holder in a sentence: a few hundred
// bytes at most are worth reading.
constexpr std::size_t kRecordLimit = 4096;
constexpr std::size_t kHolderLimit = 200;

// kRecordName as the system calls take it.
const char* const kName = OrraProjectLock::kRecordName.data();

// The system error number the test seam gives this step, 0 for none.
vantrel::FailureSeam<int> lockFailures;
int injectedFailure(std::string_view step) { return lockFailures.at(step); }

std::string userName() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return found->pw_name;
    return "user " + std::to_string(::geteuid());
}

std::string hostName() {
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "this computer";
    return name;
}

int openFolder(const std::filesystem::path& package) {
    int fd;
    do {
        fd = ::open(package.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int openRecord(int folder, int flags) {
    if ((flags & O_CREAT) != 0) {
        if (const int error = injectedFailure("open")) {
            errno = error;
            return -1;
        }
    }
    int fd;
    do {
        // Never a link (O_NOFOLLOW) and never blocking on a pipe put in its place.
        fd = ::openat(folder, kName, flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int lockRecord(int fd) {
    if (const int error = injectedFailure("lock")) {
        errno = error;
        return -1;
    }
    return ::flock(fd, LOCK_EX | LOCK_NB);
}

bool isRegular(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

// Still the file the folder names (a holder that let go removed it meanwhile otherwise).
bool stillNamed(int folder, int fd) {
    struct stat opened {}, named {};
    return ::fstat(fd, &opened) == 0 && ::fstatat(folder, kName, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Whether this account may add and remove files in the folder.
bool folderWritable(int folder) { return ::faccessat(folder, ".", W_OK | X_OK, AT_EACCESS) == 0; }

// Whoever the record names, as one line of plain text; empty when it names none.
std::string holderIn(int fd) {
    std::string bytes(kRecordLimit, '\0');
    const ssize_t read = ::pread(fd, bytes.data(), bytes.size(), 0);
    if (read <= 0) return {};
    bytes.resize(static_cast<std::size_t>(read));
    const nlohmann::json record = nlohmann::json::parse(bytes, nullptr, false);
    if (!record.is_object() || !record.contains("holder") || !record["holder"].is_string()) return {};
    std::string holder;
    for (char c : record["holder"].get<std::string>())
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) holder.push_back(c);
    if (!vantrel::text::isValidUTF8(holder) || holder.size() > kHolderLimit) return {};
    return holder;
}

OrraProjectLock::Attempt heldElsewhere(int fd) {
    return OrraProjectLock::Attempt{OrraProjectLock::Outcome::heldElsewhere, nullptr, holderIn(fd), {}};
}

OrraProjectLock::Attempt folderReadOnly() { return OrraProjectLock::Attempt{OrraProjectLock::Outcome::folderReadOnly}; }

OrraProjectLock::Attempt notLockable(std::string reason) {
    return OrraProjectLock::Attempt{OrraProjectLock::Outcome::notLockable, nullptr, {}, std::move(reason)};
}

std::string recordNamed(const std::filesystem::path& record) { return "its lock record \"" + record.string() + "\""; }

std::string systemReason(int error) { return std::generic_category().message(error); }

// Something other than a regular file stands at the record: what it is.
std::optional<OrraProjectLock::Attempt> notAFile(int folder, const std::filesystem::path& record) {
    struct stat info {};
    if (::fstatat(folder, kName, &info, AT_SYMLINK_NOFOLLOW) != 0 || S_ISREG(info.st_mode)) return std::nullopt;
    const char* what = S_ISDIR(info.st_mode)   ? " is a folder, not a file"
                       : S_ISLNK(info.st_mode) ? " is a link, not a file"
                                               : " is not a regular file";
    return notLockable(recordNamed(record) + what);
}

OrraProjectLock::Attempt cannotMake(int folder, const std::filesystem::path& record, int error) {
    if (auto standing = notAFile(folder, record)) return std::move(*standing);
    return notLockable(recordNamed(record) + " could not be made: " + systemReason(error));
}

OrraProjectLock::Attempt cannotLock(const std::filesystem::path& record, int error) {
    return notLockable(recordNamed(record) + " could not be locked: " + systemReason(error));
}

// The record may not be written by this account: it is another account's, or
// the folder cannot be written. Absent when a record nobody held was removed,
// so that the next round makes this window's own.
std::optional<OrraProjectLock::Attempt> recordNotOurs(int folder, const std::filesystem::path& record) {
    struct stat info {};
    if (::fstatat(folder, kName, &info, AT_SYMLINK_NOFOLLOW) != 0) {
        // No record, and none may be made.
        return errno == ENOENT ? folderReadOnly() : cannotMake(folder, record, errno);
    }
    if (auto standing = notAFile(folder, record)) return standing;
    vantrel::Descriptor other(openRecord(folder, O_RDONLY));
    if (other.get() < 0) {
        if (!folderWritable(folder)) return folderReadOnly();
        // Made by another account under a private umask (an older version): who holds it cannot be told.
        return notLockable(recordNamed(record) +
                           " belongs to another account and cannot be read here, so whether the project is open "
                           "elsewhere cannot be told; if it is not, remove that file");
    }
    if (!isRegular(other.get())) return notLockable(recordNamed(record) + " is not a regular file");
    // Taken exclusively, also through a descriptor only for reading: a window
    // that opened the record meanwhile finds it held, and never removes the
    // record of a window that takes over now.
    if (lockRecord(other.get()) != 0)
        return errno == EWOULDBLOCK ? heldElsewhere(other.get()) : cannotLock(record, errno);
    // Nobody holds it: its holder ended. Take its place if the folder lets us.
    if (!stillNamed(folder, other.get())) return std::nullopt;
    if (::unlinkat(folder, kName, 0) == 0) return std::nullopt;
    if (!folderWritable(folder)) return folderReadOnly();
    // A folder that keeps others' files (the sticky bit): only its owner or the record's may remove it.
    const std::string holder = holderIn(other.get());
    return notLockable(recordNamed(record) + " was left by a window " + (holder.empty() ? "" : "of " + holder + " ") +
                       "that has closed, and cannot be removed by this account; remove that file to open the project "
                       "for writing");
}

} // namespace

void OrraProjectLock::setFailureInjectionForTesting(std::function<int(std::string_view step)> inject) {
    lockFailures.set(std::move(inject));
}

OrraProjectLock::Attempt OrraProjectLock::acquire(const std::filesystem::path& package, std::chrono::sys_seconds now) {
    const std::filesystem::path record = package / kRecordName;
    // Everything goes through the folder's descriptor, so the record made and
    // the one removed at the end are in the same folder wherever it is moved.
    vantrel::Descriptor folder(openFolder(package));
    if (folder.get() < 0) return notLockable(recordNamed(record) + " could not be made: " + systemReason(errno));
    // A few rounds: a holder may let go (and remove the record) between our
    // open and our lock, or a record left by a killed holder may need removing.
    for (int round = 0; round < 4; ++round) {
        vantrel::Descriptor file(openRecord(folder.get(), O_RDWR | O_CREAT));
        if (file.get() < 0) {
            const int error = errno;
            if (error != EACCES && error != EPERM && error != EROFS) return cannotMake(folder.get(), record, error);
            if (auto decided = recordNotOurs(folder.get(), record)) return std::move(*decided);
            continue;
        }
        if (!isRegular(file.get())) return notLockable(recordNamed(record) + " is not a regular file");
        if (lockRecord(file.get()) != 0)
            return errno == EWOULDBLOCK ? heldElsewhere(file.get()) : cannotLock(record, errno);
        if (!stillNamed(folder.get(), file.get())) continue;

        // Readable by every account whatever the umask, so another can tell
        // who holds it; a record of another account keeps its mode.
        struct stat info {};
        if (::fstat(file.get(), &info) == 0 && info.st_uid == ::geteuid()) (void)::fchmod(file.get(), 0644);
        const std::string text = nlohmann::json{{"holder", userName() + " on " + hostName()},
                                                {"pid", static_cast<std::int64_t>(::getpid())},
                                                {"openedAt", vantrel::ISODate::text(now)}}
                                     .dump() +
                                 "\n";
        // The lock is what counts; a record whose text could not be written only names nobody.
        if (::ftruncate(file.get(), 0) == 0) (void)::pwrite(file.get(), text.data(), text.size(), 0);
        return Attempt{Outcome::held,
                       std::unique_ptr<OrraProjectLock>(new OrraProjectLock(std::move(folder), std::move(file))),
                       {},
                       {}};
    }
    return notLockable(recordNamed(record) + " kept changing while it was taken");
}

OrraProjectLock::~OrraProjectLock() {
    // Removed while still held, so no other window ever takes a record on its
    // way out; through the folder's descriptor, so a package moved while open
    // keeps no record at its new place.
    if (stillNamed(folder_.get(), file_.get())) ::unlinkat(folder_.get(), kName, 0);
}

} // namespace orra
