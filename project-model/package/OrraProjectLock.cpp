#include "project-model/package/OrraProjectLock.hpp"

#include "project-model/package/OrraProjectError.hpp"

#include "VantrelCore/support/FailureSeam.hpp"
#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/ISODate.hpp"
#include "VantrelCore/support/Text.hpp"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace orra {

namespace {

using Attempt = OrraProjectLock::Attempt;
using Outcome = OrraProjectLock::Outcome;

// The record's text is read to name the holder in a sentence: a few hundred
// bytes at most are worth reading.
constexpr std::size_t kRecordLimit = 4096;
constexpr std::size_t kHolderLimit = 200;

// A record another account made private may be one a window of the previous
// version is still making readable: it is looked at a few times before it is
// taken for one left behind.
constexpr int kLooksAtAnUnreadableRecord = 5;
constexpr auto kPauseBetweenLooks = std::chrono::milliseconds(20);

// kRecordName as the system calls take it.
const char* const kName = OrraProjectLock::kRecordName.data();

// The system error number the test seam gives this step, 0 for none.
vantrel::FailureSeam<int> lockFailures;
int injectedFailure(std::string_view step) { return lockFailures.at(step); }

// The test seam's NFS: a lock there is a POSIX lock on the server, which an
// exclusive lock takes only through a descriptor open for writing and a
// shared one only through one open for reading; and it makes no unnamed files.
std::atomic<bool> nfsRules{false};

bool refusedOnNFS(int fd, int operation) {
    if (!nfsRules.load()) return false;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0) return false;
    const int access = flags & O_ACCMODE;
    if (operation == LOCK_EX) return access == O_RDONLY || (flags & O_PATH) != 0;
    return access == O_WRONLY || (flags & O_PATH) != 0;
}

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
        fd = ::open(package.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    // A folder this account may pass through but not list cannot be locked
    // itself: its record alone holds it.
    if (fd < 0 && errno == EACCES) fd = ::open(package.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    return fd;
}

int openRecord(int folder, int access) {
    int fd;
    do {
        // Never a link (O_NOFOLLOW) and never blocking on a pipe put in its place.
        fd = ::openat(folder, kName, access | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int openRecordToRead(int folder) { return openRecord(folder, O_RDONLY); }

// Another window's record, to be locked: open for writing where this account
// may write it (on NFS only such a descriptor takes an exclusive lock), for
// reading otherwise. Nothing is ever written through it.
int openRecordToTake(int folder) {
    const int fd = openRecord(folder, O_RDWR);
    if (fd >= 0 || (errno != EACCES && errno != EPERM && errno != EROFS && errno != ETXTBSY)) return fd;
    return openRecordToRead(folder);
}

bool openForReadingOnly(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && (flags & O_ACCMODE) == O_RDONLY;
}

// A lock on the open file that is not waited for: EWOULDBLOCK when another holds it.
int lockFile(int fd, std::string_view step, int operation = LOCK_EX) {
    if (const int error = injectedFailure(step)) {
        errno = error;
        return -1;
    }
    if (refusedOnNFS(fd, operation)) {
        errno = EBADF;
        return -1;
    }
    int result;
    do {
        result = ::flock(fd, operation | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    return result;
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool isRegular(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

bool hasOtherNames(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 && info.st_nlink > 1;
}

// A file no name leads to any more (its holder let go, or a taker removed it,
// while it was being opened): gone, not another name of anything.
bool isGone(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 && info.st_nlink == 0;
}

// Still the file the folder names (a holder that let go removed it meanwhile otherwise).
bool stillNamed(int folder, int fd) {
    struct stat opened {}, named {};
    return ::fstat(fd, &opened) == 0 && ::fstatat(folder, kName, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           sameFile(opened, named);
}

// Whether this account may add and remove files in the folder.
bool folderWritable(int folder) { return ::faccessat(folder, ".", W_OK | X_OK, AT_EACCESS) == 0; }

// Whoever the record names, as one line of plain text without controls or
// direction overrides; empty when it names none.
std::string holderIn(int fd) {
    std::string bytes(kRecordLimit, '\0');
    const ssize_t read = ::pread(fd, bytes.data(), bytes.size(), 0);
    if (read <= 0) return {};
    bytes.resize(static_cast<std::size_t>(read));
    const nlohmann::json record = nlohmann::json::parse(bytes, nullptr, false);
    if (!record.is_object() || !record.contains("holder") || !record["holder"].is_string()) return {};
    const std::string& named = record["holder"].get_ref<const std::string&>();
    if (!vantrel::text::isValidUTF8(named)) return {};
    std::string holder = vantrel::text::withoutControls(named);
    if (holder.size() > kHolderLimit) return {};
    return holder;
}

// Whoever the folder's record names; empty when there is none that can be read.
std::string holderNamedIn(int folder) {
    vantrel::Descriptor record(openRecordToRead(folder));
    return record.get() >= 0 && isRegular(record.get()) && !hasOtherNames(record.get()) ? holderIn(record.get())
                                                                                         : std::string();
}

Attempt heldElsewhere(std::string holder) { return Attempt{Outcome::heldElsewhere, nullptr, std::move(holder), {}}; }

Attempt folderReadOnly() { return Attempt{Outcome::folderReadOnly}; }

Attempt notLockable(std::string reason) { return Attempt{Outcome::notLockable, nullptr, {}, std::move(reason)}; }

Attempt stillHeld() { return Attempt{Outcome::held}; }

std::string recordNamed(const std::filesystem::path& record) { return "its lock record \"" + record.string() + "\""; }

std::string systemReason(int error) { return std::generic_category().message(error); }

// Something other than a regular file stands at the record: what it is.
std::optional<Attempt> notAFile(const struct stat& info, const std::filesystem::path& record) {
    if (S_ISREG(info.st_mode)) return std::nullopt;
    const char* what = S_ISDIR(info.st_mode)   ? " is a folder, not a file"
                       : S_ISLNK(info.st_mode) ? " is a link, not a file"
                                               : " is not a regular file";
    return notLockable(recordNamed(record) + what);
}

// The record is another name of a file (a hard link): writing it would write that file.
Attempt hardLinked(const std::filesystem::path& record) {
    return notLockable(recordNamed(record) + " is a hard link to another file; remove that link to open the project "
                                             "for writing");
}

Attempt cannotMake(int folder, const std::filesystem::path& record, int error) {
    struct stat info {};
    if (::fstatat(folder, kName, &info, AT_SYMLINK_NOFOLLOW) == 0)
        if (auto standing = notAFile(info, record)) return std::move(*standing);
    if ((error == EACCES || error == EPERM || error == EROFS) && !folderWritable(folder)) return folderReadOnly();
    return notLockable(recordNamed(record) + " could not be made: " + systemReason(error));
}

// Why a lock was refused, in words: a file system that offers no lock here is
// said so, never by the number's own text ("Bad file descriptor").
std::string lockReason(int error) {
    switch (error) {
    case ENOLCK:
    case EBADF:
    case EINVAL:
    case EOPNOTSUPP:
        return "the file system it is on offers no lock this program can take";
    default: return systemReason(error);
    }
}

Attempt cannotLock(const std::filesystem::path& record, int error) {
    return notLockable(recordNamed(record) + " could not be locked: " + lockReason(error));
}

// A folder this account may not write: read-only, unless a window holds the
// package, which is then named. The locks are only looked at (shared), and
// go when the attempt ends.
Attempt unwritableFolder(int folder) {
    if (lockFile(folder, "lock folder", LOCK_SH) != 0 && errno == EWOULDBLOCK)
        return heldElsewhere(holderNamedIn(folder));
    vantrel::Descriptor record(openRecordToRead(folder));
    if (record.get() >= 0 && isRegular(record.get()) && lockFile(record.get(), "lock", LOCK_SH) != 0 &&
        errno == EWOULDBLOCK)
        return heldElsewhere(holderIn(record.get()));
    return folderReadOnly();
}

// What a step of taking the record came to: the record this window holds now,
// a final answer, or neither (the record changed meanwhile: look again).
struct RecordStep {
    vantrel::Descriptor file;
    std::optional<Attempt> decided;
};

RecordStep decided(Attempt attempt) { return RecordStep{{}, std::move(attempt)}; }

bool writeWhole(int fd, const std::string& text) {
    for (std::size_t written = 0; written < text.size();) {
        const ssize_t n = ::pwrite(fd, text.data() + written, text.size() - written, static_cast<off_t>(written));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

// Makes this window's record: written, readable by every account whatever
// the umask, and locked while it has no name yet, then linked into place, so
// no other window ever meets it half made, private or free. Where the file
// system makes no unnamed files it is made in place (free for a moment: a
// window of the previous version that locks it first holds the package).
RecordStep makeRecord(int folder, const std::filesystem::path& record, const std::string& text) {
    if (const int error = injectedFailure("open")) return decided(cannotMake(folder, record, error));
    vantrel::Descriptor file(nfsRules.load() ? (errno = EOPNOTSUPP, -1)
                                             : ::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0644));
    const bool unnamed = file.get() >= 0;
    if (!unnamed && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        return decided(cannotMake(folder, record, errno));
    if (unnamed) {
        (void)::fchmod(file.get(), 0644);
        // The lock is what counts; a record whose text could not be written only names nobody.
        (void)writeWhole(file.get(), text);
        if (lockFile(file.get(), "lock") != 0) return decided(cannotLock(record, errno));
        if (const int error = injectedFailure("link")) return decided(cannotMake(folder, record, error));
        const std::string self = "/proc/self/fd/" + std::to_string(file.get());
        if (::linkat(AT_FDCWD, self.c_str(), folder, kName, AT_SYMLINK_FOLLOW) == 0)
            return RecordStep{std::move(file), {}};
        if (errno == EEXIST) return {}; // another window's record took the name meanwhile
        // No /proc to link it from: made in place below.
        if (errno != ENOENT) return decided(cannotMake(folder, record, errno));
    }
    file = vantrel::Descriptor(
        ::openat(folder, kName, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644));
    if (file.get() < 0) return errno == EEXIST ? RecordStep{} : decided(cannotMake(folder, record, errno));
    if (lockFile(file.get(), "lock") != 0) {
        const int error = errno;
        if (error == EWOULDBLOCK) return decided(heldElsewhere({}));
        // Made just now and held by nobody: it goes again.
        if (stillNamed(folder, file.get())) ::unlinkat(folder, kName, 0);
        return decided(cannotLock(record, error));
    }
    // Free for a moment before its lock: another window may have taken it for
    // one left behind and removed it, then made its own. Only the record the
    // folder names holds the package, so one no longer named is looked at again.
    if (!stillNamed(folder, file.get())) return {};
    (void)::fchmod(file.get(), 0644);
    (void)writeWhole(file.get(), text);
    return RecordStep{std::move(file), {}};
}

// The record at the folder's name for this window: its own made when there
// is none; one a holder left behind when it ended taken over (removed, then
// made anew); one another window holds, or one that cannot be used, named.
RecordStep takeRecord(int folder, const std::filesystem::path& record, const std::string& text) {
    struct stat named {};
    if (::fstatat(folder, kName, &named, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? makeRecord(folder, record, text) : decided(cannotMake(folder, record, errno));
    if (auto standing = notAFile(named, record)) return decided(std::move(*standing));
    // A name being removed shows no links for a moment: gone, look again.
    if (named.st_nlink == 0) return {};
    if (named.st_nlink != 1) return decided(hardLinked(record));

    vantrel::Descriptor other(openRecordToTake(folder));
    for (int look = 1; other.get() < 0 && errno == EACCES && look < kLooksAtAnUnreadableRecord; ++look) {
        (void)injectedFailure("look again");
        std::this_thread::sleep_for(kPauseBetweenLooks);
        other = vantrel::Descriptor(openRecordToTake(folder));
    }
    if (other.get() < 0) {
        if (errno == ENOENT) return {}; // its holder let go meanwhile
        if (errno != EACCES) return decided(cannotMake(folder, record, errno));
        if (!folderWritable(folder)) return decided(folderReadOnly());
        // Made by another account under a private umask (an older version): who holds it cannot be told.
        return decided(notLockable(recordNamed(record) +
                                   " belongs to another account and cannot be read here, so whether the project is "
                                   "open elsewhere cannot be told; if it is not, remove that file"));
    }
    if (!isRegular(other.get())) return decided(notLockable(recordNamed(record) + " is not a regular file"));
    if (isGone(other.get())) return {};
    if (hasOtherNames(other.get())) return decided(hardLinked(record));
    // Taken exclusively: a window that opened the record meanwhile finds it
    // held, and never removes the record of a window that takes over now.
    // Where an exclusive lock needs a descriptor open for writing (NFS) and
    // this account may only read the record, a shared lock tells whether a
    // window holds it.
    if (lockFile(other.get(), "lock") != 0) {
        int error = errno;
        if (error == EBADF && openForReadingOnly(other.get()))
            error = lockFile(other.get(), "lock", LOCK_SH) == 0 ? 0 : errno;
        if (error == EWOULDBLOCK) return decided(heldElsewhere(holderIn(other.get())));
        if (error != 0) return decided(cannotLock(record, error));
    }
    // Nobody holds it: its holder ended. Take its place if the folder lets us.
    if (!stillNamed(folder, other.get())) return {};
    if (::unlinkat(folder, kName, 0) == 0) return {};
    if (!folderWritable(folder)) return decided(folderReadOnly());
    // A folder that keeps others' files (the sticky bit): only its owner or the record's may remove it.
    const std::string holder = holderIn(other.get());
    return decided(notLockable(recordNamed(record) + " was left by a window " +
                               (holder.empty() ? "" : "of " + holder + " ") +
                               "that has closed, and cannot be removed by this account; remove that file to open the "
                               "project for writing"));
}

} // namespace

void OrraProjectLock::setFailureInjectionForTesting(std::function<int(std::string_view step)> inject) {
    lockFailures.set(std::move(inject));
}

void OrraProjectLock::applyNFSRulesForTesting(bool apply) { nfsRules = apply; }

Attempt OrraProjectLock::acquire(const std::filesystem::path& package, std::chrono::sys_seconds now) {
    const std::filesystem::path record = package / kRecordName;
    // Everything goes through the folder's descriptor, so the record made and
    // the one removed at the end are in the same folder wherever it is moved.
    vantrel::Descriptor folder(openFolder(package));
    if (folder.get() < 0) return notLockable(recordNamed(record) + " could not be made: " + systemReason(errno));
    if (!folderWritable(folder.get())) return unwritableFolder(folder.get());
    // The folder's own lock decides between windows of this version; one
    // that cannot be taken for want of support (a file system that locks no
    // folders) leaves the record alone to hold the package.
    if (lockFile(folder.get(), "lock folder") != 0 && errno == EWOULDBLOCK)
        return heldElsewhere(holderNamedIn(folder.get()));

    const std::string text = nlohmann::json{{"holder", userName() + " on " + hostName()},
                                            {"pid", static_cast<std::int64_t>(::getpid())},
                                            {"openedAt", vantrel::ISODate::text(now)}}
                                 .dump() +
                             "\n";
    // A few rounds: a holder may let go (and remove the record) between our
    // look and our lock, or a record left by a killed holder may need removing.
    for (int round = 0; round < 4; ++round) {
        RecordStep step = takeRecord(folder.get(), record, text);
        if (step.decided) return std::move(*step.decided);
        if (step.file.get() >= 0)
            return Attempt{Outcome::held,
                           std::unique_ptr<OrraProjectLock>(
                               new OrraProjectLock(std::move(folder), std::move(step.file), text)),
                           {},
                           {}};
    }
    return notLockable(recordNamed(record) + " kept changing while it was taken");
}

Attempt OrraProjectLock::confirm(const std::filesystem::path& package) {
    struct stat atPath {}, held {};
    // No package at the path any more: the write itself says so.
    if (injectedFailure("confirm") != 0 || ::stat(package.c_str(), &atPath) != 0) return stillHeld();
    if (::fstat(folder_.get(), &held) != 0 || !sameFile(atPath, held))
        return notLockable("its folder \"" + package.string() + "\" was replaced by another one while it was open");
    if (stillNamed(folder_.get(), file_.get())) return stillHeld();
    // Removed or replaced from outside: this window's record is made again,
    // unless another window holds the record there now.
    const std::filesystem::path record = package / kRecordName;
    for (int round = 0; round < 4; ++round) {
        RecordStep step = takeRecord(folder_.get(), record, text_);
        if (step.decided) return std::move(*step.decided);
        if (step.file.get() >= 0) {
            file_ = std::move(step.file);
            return stillHeld();
        }
    }
    return notLockable(recordNamed(record) + " kept changing while it was taken");
}

OrraPackageFolder OrraProjectLock::heldFolder(const std::filesystem::path& package) const {
    if (!forWrites_) {
        // A new open file of the folder: the writes never hold this lock's own
        // descriptor, so the folder's lock goes when this lock does.
        int fd = ::openat(folder_.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) fd = ::openat(folder_.get(), ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
        // Not a folder that is no descriptor, which every later check would take for another folder.
        if (fd < 0) throw vantrel::Files::writeError(package, errno);
        forWrites_ = std::make_shared<const vantrel::Descriptor>(fd);
    }
    return OrraPackageFolder(package, forWrites_);
}

bool OrraProjectLock::holds(const std::filesystem::path& package) const {
    struct stat atPath {}, held {};
    return ::stat(package.c_str(), &atPath) == 0 && ::fstat(folder_.get(), &held) == 0 && sameFile(atPath, held);
}

OrraProjectLock::~OrraProjectLock() {
    // Removed while still held, so no other window ever takes a record on its
    // way out; through the folder's descriptor, so a package moved while open
    // keeps no record at its new place. The folder's lock goes last.
    if (stillNamed(folder_.get(), file_.get())) ::unlinkat(folder_.get(), kName, 0);
    (void)injectedFailure("let go");
}

} // namespace orra
