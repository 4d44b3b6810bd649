#pragma once

// The project's background writer: area and dataset files are written on one
// worker thread, in the order they were asked for. A write asked for again
// before it started replaces the queued one (the newer content wins, and the
// write moves to the end of the queue), so a burst of edits to one file costs
// one write. A failed write, and the reply of a task (a write whose end the
// owner acts on), are kept in order until the owner takes them on its own
// thread; the notice callback only tells the owner to do so.
//
// A write that grows with the data (the dataset's, the field draft's media) is
// queued as one that may stop: stopLongWrites() ends the one running at its
// next check (vantrel::Cancellation; an atomic write then leaves the file as
// it was) and the queued ones at their first, so a quit never waits for them.
// Every other write, and what a long write does outside its checks, runs to
// its end.
//
// A write may name the project it goes into (its group) and be a base of it:
// a write the group's later writes depend on (the dataset's, a save's). The
// invariant kept: no write of a group lands after a base queued before it was
// stopped. A stopped base drops every queued write of its group with it (each
// an outcome that says it stopped), and so does every write of the group asked
// for until resumeLongWrites(), so the project stays as its last whole state.
// A base that fails drops the writes of its group queued then, each an
// outcome with the base's failure.
// A write that keeps its place (the dataset's) replaces a queued one of its
// file in that one's place rather than at the end: the writes queued between
// depend on it too, and its newer content is what they were made against or
// newer. Any other base (a save) replaces a queued one only when no write of
// its group is queued after that one; else both stay, the newer at the end,
// so no write made against a base ever runs ahead of it.
//
// A leave hands a Save on: stopLongWrites(group) leaves a write placed so
// (handedOnByALeave) to run to its end, and waitUntilLongWritesEnded(group)
// does not wait for it. Once the project is left (handOn), every write of
// its group goes on to its end whatever stop comes later (a quit), so what
// was handed on lands or fails, never stops unsaid.
//
// Each write carries the owner's version of what it writes (a number taken
// when the write is asked for, growing with every write asked for), and every
// outcome of it says that version: the stopped writes of a group are said at
// once while the one running may still land after them, so the owner tells a
// late reply of an older write from a newer write's stop by it.
//
// What is large to free (a dataset let go, a queued write replaced by a newer
// one, with the copies it holds) is freed on the writer's thread too
// (release()), between writes, so the owner's thread never pays for it.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace orra {

// Where a write goes and what the writes after it make of it (OrraAreaWriter::Placement).
struct OrraAreaWritePlacement {
    std::string group; // the project's folder; empty: none
    bool base = false;
    bool keepsPlace = false;
    bool handedOnByALeave = false; // a long write a leave of its group does not stop (a Save)
};

class OrraAreaWriter {
public:
    using Write = std::function<void()>; // throws on failure
    // A write that returns what the owner's thread runs once it is done.
    using Task = std::function<std::function<void()>()>;

    // Whether a write may be stopped before its end (see above).
    enum class Length { bounded, growsWithData };

    // The project a write goes into, and whether the writes after it depend on it (see above).
    using Placement = OrraAreaWritePlacement;

    // What a finished job leaves for the owner: a failure's message, a task's
    // reply, or that a long write was stopped (the file is as it was).
    struct Outcome {
        std::string key;
        std::optional<std::string> failure;
        std::function<void()> reply;
        bool stopped = false;
        std::uint64_t version = 0; // the version the write was asked for with
    };

    // `notice` runs on the writer's thread after a job left an outcome; it
    // should only post work to the owner's thread (which then calls takeOutcomes()).
    // Throws vantrel::WorkerStartError when its thread cannot start.
    explicit OrraAreaWriter(std::function<void()> notice = {});
    // Stops the long writes, runs every other queued write, then stops the thread.
    ~OrraAreaWriter();

    OrraAreaWriter(const OrraAreaWriter&) = delete;
    OrraAreaWriter& operator=(const OrraAreaWriter&) = delete;

    // Queues a write of the file named by `key` (its path), of the owner's `version`.
    void enqueue(std::string key, Write write, Length length = Length::bounded, Placement placement = {},
                 std::uint64_t version = 0);
    // Queues a task under the same rules; a non-empty reply becomes an outcome.
    void enqueueTask(std::string key, Task task, Length length = Length::bounded, Placement placement = {},
                     std::uint64_t version = 0);
    // The long write running ends at its next check, and those queued at
    // their first (each an outcome that says it stopped), until resumeLongWrites().
    void stopLongWrites();
    // The same for the long writes of one group only (a project being left):
    // those queued stop now, without running (a base takes the group's writes
    // queued after it along), so nothing of the group waits for them. A
    // write handed on by a leave goes on.
    void stopLongWrites(const std::string& group);
    // The group's project was left: its writes, queued or running, go on to
    // their ends whatever stop is asked later, until none is left.
    void handOn(const std::string& group);
    void resumeLongWrites();
    // Runs on the caller's thread after stopLongWrites(group) has said the
    // group's queued long writes stopped (tests hold a write running past its
    // last check until then, to make it land after them, and may wait for it
    // on the writer it is given).
    static void setGroupStopProbeForTesting(
        std::function<void(OrraAreaWriter& writer, const std::string& group)> probe);
    // Returns once every write queued so far has finished.
    void waitUntilIdle();
    // Returns once no write of the group is queued or running (those of
    // other groups queued before them run first).
    void waitUntilDone(const std::string& group);
    // The same, unless the group's writes wait behind a long write of
    // another (a copy being written): true once they are done, false at once
    // when they wait so, and then run on in their turn.
    bool waitUntilDoneUnlessBehindLongWrite(const std::string& group);
    // The same from another thread that may be asked to stop: false when
    // `stop` was requested first.
    bool waitUntilDone(const std::string& group, std::stop_token stop);
    // Returns once no long write of the group that a leave stops is queued
    // or running: after stopLongWrites(group), once the one running has
    // reached its next check (or its end), so every stop of the group has
    // been said. Its other writes (a Save among them) go on in their turn.
    void waitUntilLongWritesEnded(const std::string& group);
    // Lets `held` go on the writer's thread, before its next write (or after
    // the one running); the last holder frees it there.
    void release(std::shared_ptr<const void> held);
    // Whether a write of the group is queued or running.
    bool hasWritesOf(const std::string& group);
    // Whether no write is queued or running (what waitUntilIdle waits for).
    bool isIdle();
    // Whether a long write of the group that a leave stops is queued or
    // running (what waitUntilLongWritesEnded waits for the end of).
    bool hasLongWritesOf(const std::string& group);
    // The outcomes since the last call, oldest first.
    std::vector<Outcome> takeOutcomes();

private:
    struct Job {
        std::string key;
        Task task;
        Length length = Length::bounded;
        Placement placement;
        std::uint64_t version = 0;
    };

    void run(std::stop_token stop);
    // Whether a write of the group is queued or running (under the mutex).
    bool writesOf(const std::string& group) const;
    // The same for its long writes only (under the mutex).
    bool longWritesOf(const std::string& group) const;
    // Whether the group's writes wait behind a long write of another group (under the mutex).
    bool behindLongWrite(const std::string& group) const;
    // Whether a long write of the group, handed on by a leave or not, is to stop now (under the mutex).
    bool stopsNow(const std::string& group, bool handedOnByALeave) const;
    // After a base of `group` stopped (or failed): its queued writes go, each
    // said stopped (or failed with the base's failure) (under the mutex).
    void dropGroup(const std::string& group, const std::optional<std::string>& failure);

    std::function<void()> notice_;
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::condition_variable_any idle_;
    std::deque<Job> queue_;
    bool busy_ = false;
    std::vector<Outcome> outcomes_;
    // What release() and replaced writes left for the writer's thread to let go.
    std::vector<std::shared_ptr<const void>> released_;
    // What stopLongWrites() asked for, until resumeLongWrites().
    bool allStopped_ = false;
    std::set<std::string> groupsStopped_;
    // Groups whose base stopped: their writes are dropped until resumeLongWrites().
    std::set<std::string> groupsBroken_;
    // Groups whose project was left (handOn): nothing of theirs stops.
    std::set<std::string> groupsHandedOn_;
    // The group of the write running, whether a leave hands it on, and its stop when it is a long one.
    std::string runningGroup_;
    bool runningHandedOnByALeave_ = false;
    std::optional<std::stop_source> running_;
    std::jthread thread_; // last: started after every member it uses exists
};

} // namespace orra
