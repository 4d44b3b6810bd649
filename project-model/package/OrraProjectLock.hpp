#pragma once

// One project package open in one window at a time. The window that opens a
// package holds an exclusive lock on the package's record ".orra-lock" (a lock
// on the open file, so the kernel lets it go when the holder's process ends,
// also when it is killed) and writes into it who holds it. Another window,
// of this process or another account's, finds the lock taken and reads who
// holds it. The record is removed when the holder lets it go; one left by a
// holder that was killed holds no lock and is taken over.

#include "VantrelCore/support/Descriptor.hpp"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace orra {

class OrraProjectLock {
public:
    static constexpr std::string_view kRecordName = ".orra-lock";

    enum class Outcome {
        held,          // this window holds the package now
        heldElsewhere, // another window holds it
        folderReadOnly, // the record cannot be made: the package cannot be written here
        unsupported,   // the file system keeps no locks (or a link stands in the record's place): nothing can be told
    };

    struct Attempt {
        Outcome outcome = Outcome::unsupported;
        std::unique_ptr<OrraProjectLock> lock; // set for held only
        std::string holder;                    // heldElsewhere: "<user> on <host>", empty when the record names none
    };

    // Takes the package's lock for this window; the record names this
    // process's user and host, its process id and `now`. Never throws.
    static Attempt acquire(const std::filesystem::path& package, std::chrono::sys_seconds now);

    // Removes the record and lets the lock go.
    ~OrraProjectLock();
    OrraProjectLock(const OrraProjectLock&) = delete;
    OrraProjectLock& operator=(const OrraProjectLock&) = delete;

private:
    OrraProjectLock(std::filesystem::path record, vantrel::Descriptor file)
        : record_(std::move(record)), file_(std::move(file)) {}

    std::filesystem::path record_;
    vantrel::Descriptor file_;
};

} // namespace orra
