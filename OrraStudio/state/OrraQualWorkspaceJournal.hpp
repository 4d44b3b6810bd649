#pragma once

// The qualitative workspace as the background writer holds it: a copy of its
// own, kept in step by replaying the edits the state made to its workspace,
// in the order it made them. An edit costs the state's thread one entry in
// the journal, never a copy of the whole; a write reads the copy as it was
// after the edit that asked for it, on the writer's thread, while the state
// goes on editing its own workspace in place.
//
// An edit is replayed on a workspace equal to the one the state changed, so
// it must depend on nothing but that workspace and what it holds by value.

#include "project-model/qual/OrraQualWorkspace.hpp"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <utility>

namespace orra {

class OrraQualWorkspaceJournal {
public:
    // Changes the workspace in place; true when it changed anything.
    using Edit = std::function<bool(OrraQualWorkspace&)>;

    // The state's thread: the copy starts over from this whole workspace
    // (after the state's was replaced, or the journal fell out of step). The
    // edits since the last claim go: no write will read them.
    void restart(OrraQualWorkspace workspace);
    // The state's thread: an edit the state has just made to its own workspace.
    void record(Edit edit);
    // The state's thread, for a write about to be queued: the number of the
    // latest edit (a restart counts as one), which that write then reads at.
    // Every claimed number is read, by its write or by a later one that
    // replaced it on the writer, so nothing up to it may be dropped.
    std::uint64_t claim();
    // Whether an edit failed to replay (out of memory), so that the copy can
    // only be trusted again after a restart.
    bool needsRestart() const { return needsRestart_; }

    // One caller at a time, on any thread (the writer's): `use` gets the copy
    // as it was after the edit numbered `upTo`, to read or to stamp for a
    // write; later edits wait for a later read. A position older than one
    // already read is a fault of the caller (std::logic_error).
    void read(std::uint64_t upTo, const std::function<void(OrraQualWorkspace&)>& use);

private:
    struct Entry {
        std::uint64_t number;
        bool whole; // a restart
        Edit edit;
    };
    void append(bool whole, Edit edit);

    std::uint64_t recorded_ = 0; // the state's thread only
    std::uint64_t claimed_ = 0;  // the state's thread only
    std::atomic<bool> needsRestart_ = false;

    std::mutex pendingMutex_;
    std::deque<Entry> pending_;

    std::mutex copyMutex_; // held by the one reader
    OrraQualWorkspace copy_;
    std::uint64_t replayed_ = 0;
    bool broken_ = false; // an edit failed; until the next restart the copy is not the state's
};

} // namespace orra
