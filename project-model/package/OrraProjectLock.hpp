#pragma once

// One project package open in one window at a time. The window that opens a
// package holds an exclusive lock on the package folder itself, so no tool
// that removes or replaces files in it (git clean, rm, a sync that mirrors a
// deletion) can break it, and one on the package's record ".orra-lock",
// which names who holds it and which windows of the previous version lock
// alone. Both are locks on open files: the kernel lets them go when the
// holder's process ends, also when it is killed.
//
// The record appears in the folder whole and readable by every account,
// already locked (made unnamed, then linked into place). Another window, of
// this process or another account's, finds the lock taken and reads who
// holds it. The record is removed when the holder lets go, also from where a
// package moved while open now is; one left by a holder that was killed
// holds no lock and is taken over, by another account too where the folder
// lets it remove the record. A record whose file has other names (a hard
// link) is never used. A package whose record cannot be made, locked or
// taken over is not lockable, and the attempt says why.
//
// Before each write the holder confirms that it still holds what the package
// names: a record removed from outside is made again; one another window
// holds now, or a folder put in the package's place, ends the hold.

#include "project-model/package/OrraPackageFolder.hpp"

#include "VantrelCore/support/Descriptor.hpp"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace orra {

class OrraProjectLock {
public:
    static constexpr std::string_view kRecordName = ".orra-lock";

    enum class Outcome {
        held,           // this window holds the package now
        heldElsewhere,  // another window holds it
        folderReadOnly, // the package's folder cannot be written here
        notLockable,    // the record cannot be made, locked or taken over: `reason` says why
    };

    struct Attempt {
        Outcome outcome = Outcome::notLockable;
        std::unique_ptr<OrraProjectLock> lock; // set for held by acquire only
        std::string holder;                    // heldElsewhere: "<user> on <host>", empty when the record names none
        std::string reason;                    // notLockable: a clause naming the record ("its lock record "…" …")
    };

    // Takes the package's lock for this window; the record names this
    // process's user and host, its process id and `now`. Never throws.
    static Attempt acquire(const std::filesystem::path& package, std::chrono::sys_seconds now);

    // Before a write into `package`: held while this window still holds what
    // the path names, its record made again when it was removed or replaced
    // from outside; otherwise why not (another window holds the record now,
    // the folder at the path is another one, or the record cannot be made).
    // A package no longer at the path is left for the write to report.
    Attempt confirm(const std::filesystem::path& package);

    // Whether `package` names the folder this lock holds (through any link).
    bool holds(const std::filesystem::path& package) const;

    // The folder this lock holds, which `package` names, for the writes into
    // it: each goes through the folder's own descriptor (one open of it made
    // for the writes and shared by all of them, so a burst of queued writes
    // holds no descriptor each; it outlives the lock and carries none of its
    // locks), and only while `package` still names it. Throws
    // vantrel::FileWriteError with the system's reason when the folder cannot
    // be opened again (no descriptor left, say).
    OrraPackageFolder heldFolder(const std::filesystem::path& package) const;

    // Test seam: when set, called at the named steps of taking and letting
    // go ("lock folder", "open" before the record is made, "lock" before a
    // record is locked, "link" before a made record is put in place, "look
    // again" before an unreadable record is read once more, "let go" after
    // the record is removed and before the folder's lock goes, "confirm"
    // before a hold is confirmed, its look at the package's path); a non-zero
    // result fails that step with that system error number.
    static void setFailureInjectionForTesting(std::function<int(std::string_view step)> inject);
    // Test seam: while set, locks follow NFS's rules (an exclusive lock
    // through a descriptor open only for reading, or a shared one through one
    // open only for writing, fails with EBADF; no unnamed files are made).
    static void applyNFSRulesForTesting(bool apply);

    // Removes the record and lets the lock go.
    ~OrraProjectLock();
    OrraProjectLock(const OrraProjectLock&) = delete;
    OrraProjectLock& operator=(const OrraProjectLock&) = delete;

private:
    OrraProjectLock(vantrel::Descriptor folder, vantrel::Descriptor file, std::string text)
        : folder_(std::move(folder)), file_(std::move(file)), text_(std::move(text)) {}

    vantrel::Descriptor folder_; // the package folder, wherever it is moved to; locked where its file system allows
    vantrel::Descriptor file_;   // the record, locked
    std::string text_;           // what the record says, for a record made again
    // The open of the folder the writes share, made at the first write.
    mutable std::shared_ptr<const vantrel::Descriptor> forWrites_;
};

} // namespace orra
