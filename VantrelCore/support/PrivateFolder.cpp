#include "VantrelCore/support/PrivateFolder.hpp"

#include "VantrelCore/support/Files.hpp"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace vantrel::PrivateFolder {
namespace {

constexpr std::string_view kPrefix = "orra-studio-";
constexpr std::string_view kOwnerRecord = ".owner";

std::filesystem::path temporaryBase() {
    std::error_code error;
    std::filesystem::path base = std::filesystem::temp_directory_path(error);
    return error ? std::filesystem::path("/tmp") : base;
}

class Folder {
public:
    Folder() {
        std::string pattern = (temporaryBase() / (std::string(kPrefix) + "XXXXXX")).string();
        // mkdtemp makes the folder with mode 0700.
        if (::mkdtemp(pattern.data()) == nullptr) throw Files::writeError(pattern, errno);
        path_ = pattern;
        holdOwnerRecord();
    }
    ~Folder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
        if (owner_ >= 0) ::close(owner_);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    // Locked before anything is written into it: the record's text tells a
    // later run that the lock means something. Without a record the folder
    // still serves; it is only never taken for a leftover.
    void holdOwnerRecord() {
        const std::filesystem::path record = path_ / kOwnerRecord;
        owner_ = ::open(record.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (owner_ < 0) return;
        const std::string pid = std::to_string(::getpid()) + "\n";
        if (::flock(owner_, LOCK_EX) != 0 || ::write(owner_, pid.data(), pid.size()) != static_cast<ssize_t>(pid.size())) {
            ::close(owner_);
            owner_ = -1;
            ::unlink(record.c_str());
        }
    }

    std::filesystem::path path_;
    int owner_ = -1;
};

// True for a folder of this account whose owner record exists, has its text
// and is locked by no process.
bool isLeftover(const std::filesystem::path& folder) {
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) return false;
    const int fd = ::open((folder / kOwnerRecord).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    bool leftover = false;
    // An empty record may be one whose run has not locked it yet.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
        leftover = true;
    ::close(fd);
    return leftover;
}

} // namespace

const std::filesystem::path& path() {
    // Made once, thread-safely; a failed attempt is tried again on the next call.
    static const Folder folder;
    return folder.path();
}

void removeLeftovers() {
    std::error_code error;
    for (std::filesystem::directory_iterator entry(temporaryBase(), error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (name.size() != kPrefix.size() + 6 || !name.starts_with(kPrefix)) continue;
        if (!isLeftover(entry->path())) continue;
        std::error_code ignored;
        std::filesystem::remove_all(entry->path(), ignored);
    }
}

} // namespace vantrel::PrivateFolder
