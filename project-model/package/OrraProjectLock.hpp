#pragma once

// One project package open in one window at a time. The window that opens a
// package holds an exclusive lock on the package's record ".orra-lock" (a lock
// on the open file, so the kernel lets it go when the holder's process ends,
// also when it is killed) and writes into it who holds it; the record is
// readable by every account whatever the umask. Another window, of this
// process or another account's, finds the lock taken and reads who holds it.
// The record is removed when the holder lets it go, also from where a package
// moved while open now is; one left by a holder that was killed holds no lock
// and is taken over, by another account too where the folder lets it remove
// the record. A package whose record cannot be made, locked or taken over is
// not lockable, and the attempt says why.

#include "VantrelCore/support/Descriptor.hpp"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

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
        std::unique_ptr<OrraProjectLock> lock; // set for held only
        std::string holder;                    // heldElsewhere: "<user> on <host>", empty when the record names none
        std::string reason;                    // notLockable: a clause naming the record ("its lock record "…" …")
    };

    // Takes the package's lock for this window; the record names this
    // process's user and host, its process id and `now`. Never throws.
    static Attempt acquire(const std::filesystem::path& package, std::chrono::sys_seconds now);

    // Test seam: when set, called before the record is opened for writing
    // ("open") and before it is locked ("lock"); a non-zero result fails that
    // step with that system error number.
    static void setFailureInjectionForTesting(std::function<int(std::string_view step)> inject);

    // Removes the record and lets the lock go.
    ~OrraProjectLock();
    OrraProjectLock(const OrraProjectLock&) = delete;
    OrraProjectLock& operator=(const OrraProjectLock&) = delete;

private:
    OrraProjectLock(vantrel::Descriptor folder, vantrel::Descriptor file)
        : folder_(std::move(folder)), file_(std::move(file)) {}

    vantrel::Descriptor folder_; // the package folder, wherever it is moved to
    vantrel::Descriptor file_;
};

} // namespace orra
