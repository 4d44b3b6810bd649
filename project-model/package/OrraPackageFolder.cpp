#include "project-model/package/OrraPackageFolder.hpp"

#include "project-model/package/OrraProjectError.hpp"

#include "VantrelCore/support/Cancellation.hpp"
#include "VantrelCore/support/Files.hpp"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orra {

namespace {

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A folder for writing through: listable where allowed (its sync and the
// sweep of left-over temporaries need that), else only passable.
int openFolderAt(int at, const char* name, int flags) {
    int fd;
    do {
        fd = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | flags);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno == EACCES) fd = ::openat(at, name, O_PATH | O_DIRECTORY | O_CLOEXEC | flags);
    return fd;
}

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// The area folder inside the package, made when missing and never followed
// when something else stands there. It is made writable by this account
// alone, whatever the umask, and the package's group (a shared one, in a
// folder that passes its group on) or an ACL inherited from the package's
// default ACL can then only read it: no other account may rename its files away.
vantrel::Descriptor openArea(int root, std::string_view area, const std::filesystem::path& shown, bool make) {
    const std::string name(area);
    if (make && ::mkdirat(root, name.c_str(), 0755) != 0 && errno != EEXIST) throw vantrel::Files::writeError(shown, errno);
    vantrel::Descriptor folder(openFolderAt(root, name.c_str(), O_NOFOLLOW));
    if (folder.get() >= 0) return folder;
    const int error = errno;
    if (!make && error == ENOENT) return folder;
    struct stat standing {};
    if ((error == ELOOP || error == ENOTDIR) && ::fstatat(root, name.c_str(), &standing, AT_SYMLINK_NOFOLLOW) == 0)
        throw vantrel::FileWriteError("The file \"" + shown.filename().string() + "\" could not be saved: " +
                                      quoted(area) + " in the project folder is " +
                                      (S_ISLNK(standing.st_mode) ? "a link" : "not a folder") +
                                      ", and nothing is written through it.");
    throw vantrel::Files::writeError(shown, error);
}

// Throws when the area folder named in the package is no longer `folder`;
// once the file `landed` there, with where it is.
void confirmArea(int root, std::string_view area, int folder, const std::filesystem::path& shown, bool landed) {
    struct stat named {}, opened {};
    if (::fstatat(root, std::string(area).c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(folder, &opened) == 0 &&
        sameFile(named, opened))
        return;
    if (landed) throw vantrel::Files::landedElsewhere(shown, folder, shown.parent_path());
    throw vantrel::FileWriteError("The file \"" + shown.filename().string() + "\" could not be saved: its folder " +
                                  quoted(area) + " was replaced while it was written.");
}

// The names in the open folder, "." and ".." left out.
std::vector<std::string> namesIn(int folder) {
    std::vector<std::string> names;
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return names;
    DIR* directory = ::fdopendir(listing);
    if (!directory) {
        ::close(listing);
        return names;
    }
    while (const dirent* entry = ::readdir(directory)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    ::closedir(directory);
    return names;
}

// Removes every entry of the open folder that is no folder.
void removeFilesIn(int folder) {
    for (const std::string& name : namesIn(folder)) ::unlinkat(folder, name.c_str(), 0);
}

} // namespace

OrraPackageFolder::OrraPackageFolder(std::filesystem::path path) : path_(std::move(path)) {}

OrraPackageFolder::OrraPackageFolder(std::filesystem::path path, vantrel::Descriptor folder)
    : path_(std::move(path)), held_(std::make_shared<const vantrel::Descriptor>(std::move(folder))) {}

OrraPackageFolder::OrraPackageFolder(std::filesystem::path path, std::shared_ptr<const vantrel::Descriptor> folder)
    : path_(std::move(path)), held_(std::move(folder)) {}

vantrel::Descriptor OrraPackageFolder::openedNow() const {
    vantrel::Descriptor folder(openFolderAt(AT_FDCWD, path_.c_str(), 0));
    if (folder.get() < 0) {
        if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP) throw OrraProjectError::packageMissing(path_.string());
        throw vantrel::Files::writeError(path_, errno);
    }
    return folder;
}

int OrraPackageFolder::root(vantrel::Descriptor& opened) const {
    if (held_) return held_->get();
    opened = openedNow();
    return opened.get();
}

void OrraPackageFolder::confirm(int root) const {
    // Moved or replaced only when the path says so: a look that fails for
    // another reason (no memory, no descriptor) is that reason.
    struct stat atPath {}, held {};
    if (::stat(path_.c_str(), &atPath) != 0) {
        if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP) throw OrraProjectError::packageMissing(path_.string());
        throw vantrel::Files::writeError(path_, errno);
    }
    if (!S_ISDIR(atPath.st_mode)) throw OrraProjectError::packageMissing(path_.string());
    if (::fstat(root, &held) != 0) throw vantrel::Files::writeError(path_, errno);
    if (!sameFile(atPath, held)) throw OrraProjectError::packageReplaced(path_.string());
}

void OrraPackageFolder::write(std::string_view area, std::string_view name,
                              const std::function<void(int fd)>& write) const {
    const std::filesystem::path shown = area.empty() ? path_ / name : path_ / area / name;
    vantrel::Descriptor opened;
    const int package = root(opened);
    confirm(package);
    try {
        vantrel::Descriptor areaFolder;
        if (!area.empty()) areaFolder = openArea(package, area, shown, true);
        const int into = area.empty() ? package : areaFolder.get();
        const auto inPlace = [&](bool landed) {
            confirm(package);
            if (!area.empty()) confirmArea(package, area, into, shown, landed);
        };
        vantrel::Files::writeAtomicallyIn(into, std::string(name), shown, write, [&] { inPlace(false); });
        // Landed in this folder; the path naming another one by now is said all the same.
        inPlace(true);
    } catch (const vantrel::OperationCancelled&) {
        throw;
    } catch (const OrraProjectError&) {
        throw;
    } catch (const std::exception&) {
        // The package went away or was replaced while it was written: that is the reason.
        confirm(package);
        throw;
    }
}

void OrraPackageFolder::write(std::string_view area, std::string_view name, std::string_view bytes) const {
    write(area, name, [&](int fd) {
        vantrel::Files::writeAll(fd, path_ / area / name, std::span<const std::string_view>(&bytes, 1));
    });
}

bool OrraPackageFolder::renameInArea(std::string_view area, std::string_view name, std::string_view to) const {
    const std::filesystem::path shown = path_ / area / name;
    vantrel::Descriptor opened;
    const int package = root(opened);
    confirm(package);
    vantrel::Descriptor folder = openArea(package, area, shown, false);
    if (folder.get() < 0) throw vantrel::Files::writeError(shown, ENOENT);
    const std::string from(name), target(to);
    if (::renameat2(folder.get(), from.c_str(), folder.get(), target.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno == EEXIST) return false;
    if (errno != EINVAL && errno != ENOSYS) throw vantrel::Files::writeError(shown, errno);
    // A file system that cannot refuse to replace: looked at first.
    struct stat standing {};
    if (::fstatat(folder.get(), target.c_str(), &standing, AT_SYMLINK_NOFOLLOW) == 0) return false;
    if (::renameat(folder.get(), from.c_str(), folder.get(), target.c_str()) != 0)
        throw vantrel::Files::writeError(shown, errno);
    return true;
}

bool OrraPackageFolder::holdsInArea(std::string_view area, std::string_view name) const {
    vantrel::Descriptor opened;
    int package = -1;
    try {
        package = root(opened);
    } catch (const std::exception&) {
        return false;
    }
    vantrel::Descriptor folder(openFolderAt(package, std::string(area).c_str(), O_NOFOLLOW));
    struct stat standing {};
    return folder.get() >= 0 && ::fstatat(folder.get(), std::string(name).c_str(), &standing, AT_SYMLINK_NOFOLLOW) == 0;
}

void OrraPackageFolder::removeStaleTemporaries() const noexcept {
    try {
        vantrel::Descriptor opened;
        const int package = root(opened);
        vantrel::Files::removeStaleTemporaries(package);
        for (const std::string& name : namesIn(package)) {
            const vantrel::Descriptor area(openFolderAt(package, name.c_str(), O_NOFOLLOW));
            if (area.get() >= 0) vantrel::Files::removeStaleTemporaries(area.get());
        }
    } catch (...) {
        // The package is gone: nothing of it to sweep.
    }
}

void OrraPackageFolder::removeMade() const noexcept {
    try {
        vantrel::Descriptor opened;
        const int package = root(opened);
        for (const std::string& name : namesIn(package)) {
            vantrel::Descriptor area(openFolderAt(package, name.c_str(), O_NOFOLLOW));
            if (area.get() >= 0) {
                removeFilesIn(area.get());
                ::unlinkat(package, name.c_str(), AT_REMOVEDIR);
            } else {
                ::unlinkat(package, name.c_str(), 0);
            }
        }
        struct stat atPath {}, held {};
        if (::lstat(path_.c_str(), &atPath) == 0 && ::fstat(package, &held) == 0 && sameFile(atPath, held))
            ::rmdir(path_.c_str());
    } catch (...) {
        // The package is gone already: nothing to remove.
    }
}

} // namespace orra
