#include "project-model/package/OrraProjectLock.hpp"

#include "VantrelCore/support/ISODate.hpp"
#include "VantrelCore/support/Text.hpp"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <pwd.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace orra {

namespace {

// The record's text is read to name the holder in a sentence: a few hundred
// bytes at most are worth reading.
constexpr std::size_t kRecordLimit = 4096;
constexpr std::size_t kHolderLimit = 200;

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

int openRecord(const std::filesystem::path& record, int flags) {
    int fd;
    do {
        // Never a link (O_NOFOLLOW) and never blocking on a pipe put in its place.
        fd = ::open(record.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool isRegular(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

// Still the file the path names (a holder that let go removed it meanwhile otherwise).
bool stillNamed(int fd, const std::filesystem::path& record) {
    struct stat opened {}, named {};
    return ::fstat(fd, &opened) == 0 && ::lstat(record.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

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
    return OrraProjectLock::Attempt{OrraProjectLock::Outcome::heldElsewhere, nullptr, holderIn(fd)};
}

} // namespace

OrraProjectLock::Attempt OrraProjectLock::acquire(const std::filesystem::path& package, std::chrono::sys_seconds now) {
    const std::filesystem::path record = package / kRecordName;
    // A few rounds: a holder may let go (and remove the record) between our
    // open and our lock, or a record left by a killed holder may need removing.
    for (int round = 0; round < 4; ++round) {
        vantrel::Descriptor file(openRecord(record, O_RDWR | O_CREAT));
        if (file.get() < 0) {
            const int error = errno;
            if (error != EACCES && error != EPERM && error != EROFS) return {};
            // Not ours to write: held by another account, left by one, or a
            // folder that cannot be written.
            vantrel::Descriptor other(openRecord(record, O_RDONLY));
            if (other.get() >= 0 && isRegular(other.get())) {
                if (::flock(other.get(), LOCK_SH | LOCK_NB) != 0)
                    return errno == EWOULDBLOCK ? heldElsewhere(other.get()) : Attempt{};
                // Nobody holds it: its holder ended. Take its place if the folder lets us.
                other.close();
                if (::unlink(record.c_str()) == 0) continue;
            }
            return Attempt{Outcome::folderReadOnly, nullptr, {}};
        }
        if (!isRegular(file.get())) return {};
        if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0)
            return errno == EWOULDBLOCK ? heldElsewhere(file.get()) : Attempt{};
        if (!stillNamed(file.get(), record)) continue;

        const std::string text = nlohmann::json{{"holder", userName() + " on " + hostName()},
                                                {"pid", static_cast<std::int64_t>(::getpid())},
                                                {"openedAt", vantrel::ISODate::text(now)}}
                                     .dump() +
                                 "\n";
        // The lock is what counts; a record whose text could not be written only names nobody.
        if (::ftruncate(file.get(), 0) == 0) (void)::pwrite(file.get(), text.data(), text.size(), 0);
        return Attempt{Outcome::held, std::unique_ptr<OrraProjectLock>(new OrraProjectLock(record, std::move(file))), {}};
    }
    return {};
}

OrraProjectLock::~OrraProjectLock() {
    // Removed while still held, so no other window ever takes a record on its way out.
    if (stillNamed(file_.get(), record_)) ::unlink(record_.c_str());
}

} // namespace orra
