#include "project-model/package/OrraProjectArchive.hpp"

#include "project-model/package/AreaFile.hpp"

#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/JSON.hpp"
#include "VantrelCore/support/JSONDOM.hpp"

#include "VantrelCore/support/Descriptor.hpp"
#include "VantrelCore/support/TestProbe.hpp"
#include "VantrelCore/support/UserFacingError.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <random>
#include <sys/file.h>
#include <tuple>
#include <string_view>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace orra::OrraProjectArchive {

namespace fs = std::filesystem;

namespace {

std::chrono::sys_seconds wholeSeconds(std::chrono::system_clock::time_point time) {
    return std::chrono::floor<std::chrono::seconds>(time);
}

// True when the path names anything at all, a dangling or looping symbolic
// link included.
bool somethingExists(const fs::path& path) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    return status.type() != fs::file_type::not_found && status.type() != fs::file_type::none;
}

// A folder itself (not a link to one) that holds nothing.
bool isEmptyFolder(const fs::path& folder) {
    std::error_code error;
    return fs::is_directory(fs::symlink_status(folder, error)) && fs::is_empty(folder, error) && !error;
}

// Whether an account other than this one has `group` as its primary group
// (in the account list, whatever the group's own list of members says).
bool anotherAccountsPrimaryGroup(gid_t group) {
    // The account list is walked through one shared cursor.
    static std::mutex walking;
    std::lock_guard lock(walking);
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    bool another = false;
    ::setpwent();
    while (!another) {
        const int error = ::getpwent_r(&entry, buffer.data(), buffer.size(), &found);
        if (error == ENOENT || (error == 0 && !found)) break;
        // A list that cannot be read to its end may name such an account.
        another = error != 0 || (found->pw_gid == group && found->pw_uid != ::geteuid());
    }
    ::endpwent();
    return another;
}

// True when `group` is this account's own private group: its primary group,
// named after it, with no other member and no other account's primary group.
// Under a umask of 002 (user private groups) every folder the user makes is
// group-writable, yet no other account may write it.
bool isOwnPrivateGroup(gid_t group) {
    if (group != ::getegid()) return false;
    std::vector<char> buffer(16384);
    passwd account{};
    passwd* accountFound = nullptr;
    if (::getpwuid_r(::geteuid(), &account, buffer.data(), buffer.size() / 2, &accountFound) != 0 || !accountFound)
        return false;
    ::group entry{};
    ::group* groupFound = nullptr;
    char* groupBuffer = buffer.data() + buffer.size() / 2;
    if (::getgrgid_r(group, &entry, groupBuffer, buffer.size() / 2, &groupFound) != 0 || !groupFound) return false;
    if (std::string_view(entry.gr_name) != account.pw_name) return false;
    for (char** member = entry.gr_mem; member && *member; ++member)
        if (std::string_view(*member) != account.pw_name) return false;
    return !anotherAccountsPrimaryGroup(group);
}

// One entry of an ACL as the kernel keeps it in its extended attribute: a
// 4-byte version, then entries of a 2-byte tag, 2-byte permissions and 4-byte id.
struct ACLEntry {
    std::uint16_t tag, permissions;
    std::uint32_t id;
};
enum : std::uint16_t { kUser = 0x02, kGroupObject = 0x04, kNamedGroup = 0x08, kMask = 0x10, kOther = 0x20 };
constexpr std::uint16_t kWrite = 0x02;
constexpr std::size_t kACLHeader = 4, kACLEntry = 8;
constexpr const char* kAccessACL = "system.posix_acl_access";
constexpr const char* kDefaultACL = "system.posix_acl_default";

// Whether the open folder has an access ACL beyond its mode bits. Its group
// bits are then the ACL's mask: write there lets the ACL's named accounts and
// groups write.
bool hasAccessACL(int folder) {
    const ssize_t size = ::fgetxattr(folder, kAccessACL, nullptr, 0);
    return size > 0 || (size < 0 && errno != ENODATA && errno != ENOTSUP && errno != EOPNOTSUPP);
}

// The open folder's ACL named `attribute`; absent when it has none (or the
// file system keeps none), and when it cannot be read, which `unreadable` then says.
std::optional<std::vector<ACLEntry>> readACL(int folder, const char* attribute, bool& unreadable) {
    unreadable = false;
    std::string acl(4096, '\0');
    const ssize_t size = ::fgetxattr(folder, attribute, acl.data(), acl.size());
    if (size < 0) {
        unreadable = errno != ENODATA && errno != ENOTSUP && errno != EOPNOTSUPP;
        return std::nullopt;
    }
    if (static_cast<std::size_t>(size) < kACLHeader || (static_cast<std::size_t>(size) - kACLHeader) % kACLEntry != 0) {
        unreadable = true;
        return std::nullopt;
    }
    std::vector<ACLEntry> entries;
    for (std::size_t at = kACLHeader; at < static_cast<std::size_t>(size); at += kACLEntry) {
        ACLEntry entry{};
        std::memcpy(&entry.tag, acl.data() + at, 2);
        std::memcpy(&entry.permissions, acl.data() + at + 2, 2);
        std::memcpy(&entry.id, acl.data() + at + 4, 4);
        entries.push_back(entry);
    }
    return entries;
}

// Whether the entry lets an account other than this one write, as far as the
// ACL's mask (`allowed`) lets it: a named account or group, the owning group
// (unless it is this account's own private group `group`), or everyone.
bool letsAnotherWrite(const ACLEntry& entry, std::uint16_t allowed, gid_t group) {
    if ((entry.permissions & kWrite) == 0) return false;
    switch (entry.tag) {
    case kUser: return (allowed & kWrite) && entry.id != ::geteuid();
    case kNamedGroup: return (allowed & kWrite) != 0;
    case kGroupObject: return (allowed & kWrite) && !isOwnPrivateGroup(group);
    case kOther: return true;
    default: return false;
    }
}

std::uint16_t maskOf(const std::vector<ACLEntry>& entries) {
    for (const ACLEntry& entry : entries)
        if (entry.tag == kMask) return entry.permissions;
    return 0x07;
}

// Whether the open folder's ACL named `attribute` lets another account write
// (the default ACL: anything made in the folder, which inherits it). An ACL
// that cannot be read may.
bool aclLetsAnotherWrite(int folder, const char* attribute, gid_t group) {
    bool unreadable = false;
    const std::optional<std::vector<ACLEntry>> entries = readACL(folder, attribute, unreadable);
    if (!entries) return unreadable;
    const std::uint16_t allowed = maskOf(*entries);
    return std::ranges::any_of(*entries, [&](const ACLEntry& entry) { return letsAnotherWrite(entry, allowed, group); });
}

// The rule every folder of a new project keeps, whether the program makes it
// or adopts it (an empty one found at the chosen place): no account but this
// one may write in it, nor in what is made in it. Why another may, as a
// sentence's clause: absent when none may. The mode's group bits are an
// access ACL's mask, and a group is no other account's when it is this
// account's own private group (a umask of 002 then opens nothing).
std::optional<std::string> whyOthersMayWrite(int folder) {
    struct stat info {};
    if (::fstat(folder, &info) != 0) return "it cannot be looked at";
    if ((info.st_mode & S_IWOTH) != 0) return "every account may write in it";
    if ((info.st_mode & S_IWGRP) != 0) {
        if (hasAccessACL(folder)) return "its access list lets other accounts write in it";
        if (!isOwnPrivateGroup(info.st_gid)) {
            std::vector<char> buffer(16384);
            ::group entry{};
            ::group* found = nullptr;
            const std::string name = ::getgrgid_r(info.st_gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found
                                         ? std::string(found->gr_name)
                                         : std::to_string(info.st_gid);
            return "its group " + name + " may write in it";
        }
    }
    if (aclLetsAnotherWrite(folder, kDefaultACL, info.st_gid))
        return "its default access list lets other accounts write in what is made in it";
    return std::nullopt;
}

// Takes from a folder the program has just made every right it gives
// another account to write, in it and in what is made in it: the mode's
// bits for everyone and for a group that is not this account's own, and each
// entry of ACLs it inherited from its parent's default ACL (whatever the
// umask: the system applies none there), with their mask. Reading stays as
// the parent gives it. Best effort: the caller holds the folder to the rule.
void closeToOthers(int folder) {
    struct stat info {};
    if (::fstat(folder, &info) != 0) return;
    bool unreadable = false;
    if (readACL(folder, kDefaultACL, unreadable)) {
        for (const char* attribute : {kDefaultACL, kAccessACL}) {
            std::optional<std::vector<ACLEntry>> entries = readACL(folder, attribute, unreadable);
            if (!entries) continue;
            const std::uint16_t allowed = maskOf(*entries);
            for (ACLEntry& entry : *entries)
                if (entry.tag == kMask || letsAnotherWrite(entry, allowed, info.st_gid))
                    entry.permissions &= static_cast<std::uint16_t>(~kWrite);
            std::string acl(kACLHeader, '\0');
            acl[0] = 2; // the format's version
            for (const ACLEntry& entry : *entries) {
                char bytes[kACLEntry];
                std::memcpy(bytes, &entry.tag, 2);
                std::memcpy(bytes + 2, &entry.permissions, 2);
                std::memcpy(bytes + 4, &entry.id, 4);
                acl.append(bytes, kACLEntry);
            }
            (void)::fsetxattr(folder, attribute, acl.data(), acl.size(), 0);
        }
    }
    // An access ACL without named entries is the mode's bits alone.
    if (::fstat(folder, &info) == 0) {
        mode_t mode = info.st_mode & 07777 & ~S_IWOTH;
        if (hasAccessACL(folder) || !isOwnPrivateGroup(info.st_gid)) mode &= ~S_IWGRP;
        if (mode != (info.st_mode & 07777)) (void)::fchmod(folder, mode);
    }
}

// The open folder is this account's, and a folder itself.
bool isOwnFolder(int folder) {
    struct stat info {};
    return ::fstat(folder, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
}

// The folder itself, never a link to one; -1 when it cannot be opened so.
vantrel::Descriptor openFolderItself(const fs::path& folder) {
    return vantrel::Descriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// A folder itself (not a link to one) that this account owns.
bool isOwnFolder(const fs::path& folder) {
    const vantrel::Descriptor opened = openFolderItself(folder);
    return opened.get() >= 0 && isOwnFolder(opened.get());
}

// Why a new package may not go into what stands at its place, as the reason
// of the refusal; absent for an empty folder of this account's that keeps the
// rule (a creation killed before it wrote anything, one made in the save
// panel), which holds nothing to lose. `opened`, when given, is that folder
// as the package will hold it (checked on its descriptor).
std::optional<std::string> whyNotAdopted(const fs::path& place, int opened = -1) {
    vantrel::Descriptor own;
    if (opened < 0) {
        own = openFolderItself(place);
        opened = own.get();
    }
    if (opened < 0 || !isEmptyFolder(place)) return "A file already exists at this location.";
    struct stat info {};
    if (::fstat(opened, &info) != 0 || !S_ISDIR(info.st_mode)) return "A file already exists at this location.";
    if (info.st_uid != ::geteuid()) return "The empty folder at this location belongs to another account.";
    if (const std::optional<std::string> why = whyOthersMayWrite(opened))
        return "Other accounts may write in the empty folder at this location (" + *why +
               "), so they could change the project's files. Choose another place.";
    return std::nullopt;
}

// The folders a createEmpty made, removed again (deepest first) when the call
// fails. fs::remove only removes an empty folder, so nothing another process
// put there meanwhile is lost.
class CreatedFolders {
public:
    ~CreatedFolders() {
        if (committed_) return;
        for (auto folder = folders_.rbegin(); folder != folders_.rend(); ++folder) {
            std::error_code ignored;
            fs::remove(*folder, ignored);
        }
    }

    // Creates the folder and any missing parent, one level at a time, noting
    // the levels that did not exist before. Each level made keeps the rule
    // of a project's folders (closeToOthers): a level another account could
    // write would let it move the project away and put another in its place.
    void create(const fs::path& folder) {
        std::vector<fs::path> missing;
        for (fs::path level = folder; !level.empty() && !somethingExists(level); level = level.parent_path()) {
            missing.push_back(level);
            if (level == level.parent_path()) break;
        }
        for (auto level = missing.rbegin(); level != missing.rend(); ++level) {
            if (::mkdir(level->c_str(), 0755) != 0) {
                if (errno == EEXIST) continue;
                throw fs::filesystem_error("cannot create directory", *level, std::error_code(errno, std::generic_category()));
            }
            folders_.push_back(*level);
            const vantrel::Descriptor made = openFolderItself(*level);
            if (made.get() < 0) continue; // swapped at once: the package's own check refuses it
            closeToOthers(made.get());
            if (whyOthersMayWrite(made.get()))
                throw OrraProjectError::createFailed("the folder " + level->parent_path().string() +
                                                     " lets other accounts change what is made in it, and that could "
                                                     "not be taken from " + level->string() + ".");
        }
        // A path ending in "." or ".." may need no level of its own; the folder must be there now.
        if (!fs::is_directory(folder))
            throw fs::filesystem_error("cannot create directory", folder,
                                       std::make_error_code(std::errc::not_a_directory));
    }

    // Whether this call made the folder.
    bool made(const fs::path& folder) const { return std::ranges::find(folders_, folder) != folders_.end(); }

    void commit() { committed_ = true; }

private:
    std::vector<fs::path> folders_;
    bool committed_ = false;
};

// The sentence of a folder that could not be made for a new package: the
// folder it goes in cannot be written, is no folder, or the system's reason.
OrraProjectError folderFailure(const fs::filesystem_error& failure) {
    const fs::path made = failure.path1();
    const fs::path parent = made.parent_path();
    const std::error_code code = failure.code();
    if (code == std::errc::permission_denied || code == std::errc::operation_not_permitted ||
        code == std::errc::read_only_file_system)
        return OrraProjectError::createFailed("the folder " + parent.string() + " cannot be written.");
    if (code == std::errc::not_a_directory && fs::exists(parent) && !fs::is_directory(parent))
        return OrraProjectError::createFailed(parent.string() + " is a file, not a folder.");
    return OrraProjectError::createFailed("the folder " + made.string() + " could not be made (" + code.message() + ").");
}

} // namespace

void saveManifest(const OrraProjectManifest& manifest, const OrraPackageFolder& package,
                  std::chrono::system_clock::time_point now) {
    OrraProjectManifest copy = manifest;
    copy.updatedAt = wholeSeconds(now);
    const std::string bytes = AreaFile::encode(toJSON(copy));
    try {
        package.write({}, kManifestFileName, bytes);
    } catch (const vantrel::FileWriteError& error) {
        throw OrraProjectError::writeFailed(error.what());
    }
}

OrraPackageFolder createEmpty(const fs::path& at, const std::string& title, std::chrono::system_clock::time_point now) {
    // "Study.vorra/" names the same folder as "Study.vorra".
    const fs::path folder = at.has_filename() || !at.has_parent_path() ? at : at.parent_path();
    removeStaleTemporaries(folder);
    // An empty folder of this account's that no other may write (a creation
    // killed before it wrote anything, or one made in the save panel) holds
    // nothing to lose: the package goes in it. One another account may write
    // could have the new project's files renamed away under it.
    const bool adopting = somethingExists(folder);
    if (adopting)
        if (const std::optional<std::string> refused = whyNotAdopted(folder))
            throw OrraProjectError::writeFailed(*refused);

    CreatedFolders created;
    try {
        created.create(folder);
    } catch (const fs::filesystem_error& failure) {
        throw folderFailure(failure);
    }
    // The folder made or found empty is held from here on: every file of the
    // new package goes into it, wherever it is moved, and none into another
    // folder put at its place. One swapped meanwhile for a link, or for a
    // folder of another's, is not this one; a folder found there is held to
    // the rule on its own descriptor.
    vantrel::Descriptor opened = openFolderItself(folder);
    if (opened.get() < 0 || !isOwnFolder(opened.get()))
        throw OrraProjectError::writeFailed("A file already exists at this location.");
    if (!created.made(folder))
        if (const std::optional<std::string> refused = whyNotAdopted(folder, opened.get()))
            throw OrraProjectError::writeFailed(*refused);
    OrraPackageFolder package(folder, std::move(opened));
    const OrraProjectManifest manifest(title, std::nullopt, std::nullopt, wholeSeconds(now), wholeSeconds(now));
    saveManifest(manifest, package, now);
    created.commit();
    return package;
}

namespace {

// The hidden folder a package to be made at `at` is made in.
fs::path hiddenSibling(const fs::path& at) {
    thread_local std::mt19937_64 generator{std::random_device{}()};
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = PackageInMaking::hiddenStem(at);
    for (int i = 0; i < 8; ++i) name.push_back(letters[generator() % (sizeof letters - 1)]);
    return at.parent_path() / name;
}

// A failure of the hidden folder's making, said of the package's own place.
OrraProjectError namedAt(const OrraProjectError& failure, const fs::path& hidden, const fs::path& at) {
    const auto renamed = [&](std::string text) {
        for (std::size_t found; (found = text.find(hidden.string())) != std::string::npos;)
            text.replace(found, hidden.string().size(), at.string());
        return text;
    };
    switch (failure.errorCase()) {
    case OrraProjectError::Case::writeFailed: return OrraProjectError::writeFailed(renamed(failure.reason().value_or("")));
    case OrraProjectError::Case::createFailed: return OrraProjectError::createFailed(renamed(failure.reason().value_or("")));
    case OrraProjectError::Case::packageMissing: return OrraProjectError::packageMissing(at.string());
    case OrraProjectError::Case::packageReplaced: return OrraProjectError::packageReplaced(at.string());
    default: return failure;
    }
}

// Makes the hidden folder's package, its failures named at `at`.
OrraPackageFolder createHidden(const fs::path& hidden, const fs::path& at, const std::string& title,
                               std::chrono::system_clock::time_point now) {
    try {
        return createEmpty(hidden, title, now);
    } catch (const OrraProjectError& failure) {
        throw namedAt(failure, hidden, at);
    }
}

// Why a new package may not take the place of what stands at `at`; absent when nothing stands there.
std::optional<std::string> whyPlaceTaken(const fs::path& at) {
    if (!somethingExists(at)) return std::nullopt;
    return whyNotAdopted(at);
}

// Removes the hidden folders that makings of a package at `at` left when
// their process was killed: this account's, held by no making.
void removeLeftOverMakings(const fs::path& at) {
    const std::string stem = PackageInMaking::hiddenStem(at);
    std::error_code error;
    for (fs::directory_iterator entry(at.parent_path().empty() ? fs::path(".") : at.parent_path(), error), end;
         !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (!name.starts_with(stem) || name.size() != stem.size() + 8) continue;
        vantrel::Descriptor left = openFolderItself(entry->path());
        if (left.get() < 0 || !isOwnFolder(left.get()) || ::flock(left.get(), LOCK_EX | LOCK_NB) != 0) continue;
        OrraPackageFolder(entry->path(), std::move(left)).removeMade();
    }
}

// What a look at the package's files sees of each: its place, identity, size and times.
using FileLook = std::tuple<std::string, dev_t, ino_t, off_t, long long, long long>;

void lookAt(const fs::path& file, const std::string& place, std::vector<FileLook>& looks) {
    struct stat info {};
    if (::lstat(file.c_str(), &info) != 0) return;
    looks.emplace_back(place, info.st_dev, info.st_ino, info.st_size,
                       info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec,
                       info.st_ctim.tv_sec * 1000000000LL + info.st_ctim.tv_nsec);
}

// The package's manifest and the files of its area folders, hidden ones
// (the temporaries of writes, the lock record) left out.
std::vector<FileLook> lookAtPackage(const fs::path& package) {
    std::vector<FileLook> looks;
    lookAt(package / kManifestFileName, std::string(kManifestFileName), looks);
    std::error_code error;
    for (fs::directory_iterator area(package, error), end; !error && area != end; area.increment(error)) {
        const std::string areaName = area->path().filename().string();
        std::error_code kind;
        if (areaName.starts_with('.') || area->is_symlink(kind) || !area->is_directory(kind)) continue;
        lookAt(area->path(), areaName, looks);
        std::error_code inner;
        for (fs::directory_iterator file(area->path(), inner); !inner && file != end; file.increment(inner)) {
            const std::string name = file->path().filename().string();
            if (!name.starts_with('.')) lookAt(file->path(), areaName + "/" + name, looks);
        }
    }
    std::ranges::sort(looks);
    return looks;
}

vantrel::TestProbe<std::string_view>& fileOfSetReadProbe() {
    static vantrel::TestProbe<std::string_view> probe;
    return probe;
}

} // namespace

std::string PackageInMaking::hiddenStem(const fs::path& at) {
    const fs::path folder = at.has_filename() || !at.has_parent_path() ? at : at.parent_path();
    return "." + folder.filename().string().substr(0, 200) + ".making-";
}

PackageInMaking::PackageInMaking(const fs::path& at, const std::string& title, std::chrono::system_clock::time_point now)
    : at_(at.has_filename() || !at.has_parent_path() ? at : at.parent_path()), hidden_(hiddenSibling(at_)),
      folder_(hidden_) {
    removeStaleTemporaries(at_);
    if (const std::optional<std::string> taken = whyPlaceTaken(at_)) throw OrraProjectError::writeFailed(*taken);
    removeLeftOverMakings(at_);
    folder_ = createHidden(hidden_, at_, title, now);
    // Held while it is made: a making killed lets it go, and the next one removes what it left.
    lock_ = openFolderItself(hidden_);
    if (lock_.get() >= 0) (void)::flock(lock_.get(), LOCK_EX | LOCK_NB);
}

PackageInMaking::~PackageInMaking() {
    if (!placed_) folder_.removeMade();
}

void PackageInMaking::fill(const std::function<void(const OrraPackageFolder& folder)>& write) const {
    try {
        write(folder_);
    } catch (const std::exception& failure) {
        std::string sentence = failure.what();
        if (sentence.find(hidden_.string()) == std::string::npos) throw;
        for (std::size_t found; (found = sentence.find(hidden_.string())) != std::string::npos;)
            sentence.replace(found, hidden_.string().size(), at_.string());
        throw vantrel::UserFacingError(sentence);
    }
}

void PackageInMaking::place() {
    if (const std::optional<std::string> taken = whyPlaceTaken(at_)) throw OrraProjectError::writeFailed(*taken);
    // The hidden folder must still be the one written (a rename moves whatever stands at its name).
    struct stat held {}, named {};
    if (lock_.get() < 0 || ::fstat(lock_.get(), &held) != 0 || ::lstat(hidden_.c_str(), &named) != 0 ||
        held.st_dev != named.st_dev || held.st_ino != named.st_ino)
        throw OrraProjectError::packageReplaced(at_.string());
    // An empty folder of this account's at the name (one made in the save
    // panel) is replaced in one step; anything else is never replaced.
    int renamed = somethingExists(at_) ? ::rename(hidden_.c_str(), at_.c_str())
                                       : ::renameat2(AT_FDCWD, hidden_.c_str(), AT_FDCWD, at_.c_str(), RENAME_NOREPLACE);
    if (renamed != 0 && (errno == EINVAL || errno == ENOSYS) && !somethingExists(at_))
        renamed = ::rename(hidden_.c_str(), at_.c_str()); // a file system that cannot refuse to replace
    if (renamed != 0) {
        if (errno == EEXIST || errno == ENOTEMPTY || errno == ENOTDIR || errno == EISDIR)
            throw OrraProjectError::writeFailed("A file already exists at this location.");
        throw OrraProjectError::writeFailed(at_.string() + " could not be put in place: " +
                                            std::generic_category().message(errno) + ".");
    }
    placed_ = true;
    // The rename itself made durable, best effort: the package is whole at its name by now.
    const vantrel::Descriptor parent(
        ::open(at_.has_parent_path() ? at_.parent_path().c_str() : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (parent.get() >= 0) ::fsync(parent.get());
}

void readAsOneState(const fs::path& package, std::string_view failing, const std::function<void()>& read) {
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        const std::vector<FileLook> before = lookAtPackage(package);
        try {
            read();
        } catch (const vantrel::OperationCancelled&) {
            throw;
        } catch (const std::exception&) {
            // A file or folder gone while the package changed (another
            // window's save, the folder replaced): read again. A failure of a
            // package that stayed as it was is its own.
            if (lookAtPackage(package) != before) continue;
            throw;
        }
        if (lookAtPackage(package) == before) return;
    }
    throw vantrel::UserFacingError(std::string(failing) + ": " + package.string() +
                                   " changed while it was read (another window is saving it). Try again once its "
                                   "changes are saved.");
}

void fileOfSetRead(std::string_view file) { fileOfSetReadProbe()(file); }

void setFileOfSetReadProbeForTesting(std::function<void(std::string_view file)> probe) {
    fileOfSetReadProbe().set(std::move(probe));
}

// The copy itself, read again while the package changes under it.
static void copyPackageAsOneState(const fs::path& from, const fs::path& to, const std::string& title,
                                  std::chrono::system_clock::time_point now);

void copyPackage(const fs::path& from, const fs::path& to, const std::string& title,
                 std::chrono::system_clock::time_point now) {
    // A package that cannot be reached, before or while it is read (moved
    // away, a folder on the way closed to this account), fails in whatever
    // step comes next (no manifest, a file gone): said as what happened.
    constexpr std::string_view kFailing = "Could not open a copy";
    if (const int unreachable = vantrel::Files::lookAt(from))
        throw vantrel::UserFacingError(vantrel::Files::unreachableSentence(kFailing, from, unreachable));
    try {
        copyPackageAsOneState(from, to, title, now);
    } catch (const vantrel::OperationCancelled&) {
        throw;
    } catch (const std::exception&) {
        if (const int unreachable = vantrel::Files::lookAt(from))
            throw vantrel::UserFacingError(vantrel::Files::unreachableSentence(kFailing, from, unreachable));
        throw;
    }
}

static void copyPackageAsOneState(const fs::path& from, const fs::path& to, const std::string& title,
                                  std::chrono::system_clock::time_point now) {
    std::optional<PackageInMaking> copy;
    readAsOneState(from, "Could not open a copy", [&] {
        copy.reset(); // a copy of files that changed meanwhile goes
        OrraProjectManifest manifest = loadManifest(from);
        manifest.title = title;
        fileOfSetRead(kManifestFileName);
        copy.emplace(to, title, now);
        copy->fill([&](const OrraPackageFolder& into) {
            saveManifest(manifest, into, now);
            // A folder that cannot be listed is said as the window says a file that cannot be read.
            const auto listed = [](const fs::path& folder, const std::error_code& error) {
                if (error) throw vantrel::Files::folderReadError(folder, error.value());
            };
            std::error_code error;
            fs::directory_iterator area(from, error), end;
            for (; !error && area != end; area.increment(error)) {
                const std::string areaName = area->path().filename().string();
                std::error_code kind;
                if (areaName.starts_with('.') || area->is_symlink(kind) || !area->is_directory(kind)) continue;
                std::error_code inner;
                fs::directory_iterator file(area->path(), inner);
                for (; !inner && file != end; file.increment(inner)) {
                    const std::string name = file->path().filename().string();
                    if (name.starts_with('.') || file->is_symlink(kind) || !file->is_regular_file(kind)) continue;
                    AreaFile::copyFile(from, into, fs::path(areaName) / name);
                    fileOfSetRead((fs::path(areaName) / name).generic_string());
                }
                listed(area->path(), inner);
            }
            listed(from, error);
        });
    });
    copy->place();
}

OrraProjectManifest loadManifest(const fs::path& from) {
    const fs::path file = from / kManifestFileName;
    // Only a regular file is read: a device or a pipe planted under the name
    // could block or never end.
    std::error_code error;
    const fs::file_status status = fs::status(file, error);
    // A folder this account may not enter is said so, as a manifest it may not
    // read is: not called no project (nothing there, a file, a link loop are none).
    if (error && error != std::errc::no_such_file_or_directory && error != std::errc::not_a_directory &&
        error != std::errc::too_many_symbolic_link_levels)
        throw vantrel::Files::folderReadError(from, error.value());
    if (!fs::is_regular_file(status)) throw OrraProjectError::invalidPackage();
    const std::string bytes = vantrel::Files::readAll(file);
    const nlohmann::json json = vantrel::json::parse(bytes, kProjectManifestRecord);
    OrraProjectManifest manifest = orraProjectManifestFromJSON(vantrel::json::Value(json, kProjectManifestRecord));

    const std::int64_t version = manifest.formatVersion;
    if (manifest.app.find("Orra Studio") != std::string::npos || version > 5) {
        if (version < 7) return manifest;
        throw OrraProjectError::unsupportedVersion(version);
    }
    throw OrraProjectError::invalidPackage();
}

void removeStaleTemporaries(const fs::path& projectURL) {
    // The folder itself, never a link to one, and its area folders through it.
    vantrel::Descriptor package = openFolderItself(projectURL);
    if (package.get() < 0) return;
    const bool heldSomething = !isEmptyFolder(projectURL);
    OrraPackageFolder(projectURL, std::move(package)).removeStaleTemporaries();
    std::error_code error;
    // Only dead temporaries were there, and no manifest: what a killed
    // creation of this account leaves. fs::remove takes only an empty
    // folder, so anything put there meanwhile keeps it.
    if (heldSomething && isEmptyFolder(projectURL) && isOwnFolder(projectURL)) fs::remove(projectURL, error);
}

} // namespace orra::OrraProjectArchive
