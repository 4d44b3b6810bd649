#include "OrraStudio/state/OrraAreaWriter.hpp"

#include "VantrelCore/support/Cancellation.hpp"
#include "VantrelCore/support/TestProbe.hpp"
#include "VantrelCore/support/WorkerThread.hpp"

#include <algorithm>
#include <exception>
#include <iterator>
#include <optional>
#include <utility>

namespace orra {

OrraAreaWriter::OrraAreaWriter(std::function<void()> notice)
    : notice_(std::move(notice)), thread_(vantrel::WorkerThread::start([this](std::stop_token stop) { run(stop); })) {}

OrraAreaWriter::~OrraAreaWriter() {
    stopLongWrites();
    waitUntilIdle();
    thread_.request_stop();
    wake_.notify_all();
    // The jthread joins here, before the members it uses go away.
}

namespace {

vantrel::TestProbe<OrraAreaWriter&, const std::string&>& groupStopProbe() {
    static vantrel::TestProbe<OrraAreaWriter&, const std::string&> probe;
    return probe;
}

} // namespace

void OrraAreaWriter::setGroupStopProbeForTesting(
    std::function<void(OrraAreaWriter& writer, const std::string& group)> probe) {
    groupStopProbe().set(std::move(probe));
}

void OrraAreaWriter::enqueue(std::string key, Write write, Length length, Placement placement,
                             std::uint64_t version) {
    enqueueTask(
        std::move(key),
        [write = std::move(write)] {
            write();
            return std::function<void()>{};
        },
        length, std::move(placement), version);
}

void OrraAreaWriter::enqueueTask(std::string key, Task task, Length length, Placement placement,
                                 std::uint64_t version) {
    bool dropped = false;
    {
        std::lock_guard lock(mutex_);
        if (!placement.group.empty() && groupsBroken_.contains(placement.group)) {
            // A base of its project stopped: nothing of the project lands after it.
            outcomes_.push_back(Outcome{std::move(key), std::nullopt, {}, true, version});
            dropped = true;
        } else {
            auto queued = std::ranges::find(queue_, key, &Job::key);
            // A base with writes of its group queued after it stays: they were made
            // against what it writes, and moved behind them it would let them land
            // without it (or be taken along by its stop too late).
            if (queued != queue_.end() && queued->placement.base && !queued->placement.keepsPlace &&
                std::any_of(std::next(queued), queue_.end(),
                            [&](const Job& after) { return after.placement.group == queued->placement.group; }))
                queued = queue_.end();
            Job job{std::move(key), std::move(task), length, std::move(placement), version};
            // The write replaced may hold the only copy of a large record: it goes on the writer's thread.
            if (queued != queue_.end()) released_.push_back(std::make_shared<Task>(std::move(queued->task)));
            if (queued != queue_.end() && queued->placement.keepsPlace) {
                *queued = std::move(job);
            } else {
                if (queued != queue_.end()) queue_.erase(queued);
                queue_.push_back(std::move(job));
            }
        }
    }
    if (dropped) {
        if (notice_) notice_();
        return;
    }
    wake_.notify_one();
}

bool OrraAreaWriter::stopsNow(const std::string& group, bool handedOnByALeave) const {
    if (!group.empty() && groupsHandedOn_.contains(group)) return false;
    return allStopped_ || (!group.empty() && !handedOnByALeave && groupsStopped_.contains(group));
}

void OrraAreaWriter::stopLongWrites() {
    std::lock_guard lock(mutex_);
    allStopped_ = true;
    if (running_ && stopsNow(runningGroup_, runningHandedOnByALeave_)) running_->request_stop();
}

void OrraAreaWriter::stopLongWrites(const std::string& group) {
    bool left = false;
    {
        std::lock_guard lock(mutex_);
        groupsStopped_.insert(group);
        if (running_ && runningGroup_ == group && stopsNow(group, runningHandedOnByALeave_)) running_->request_stop();
        // The queued ones would stop at their first check: they stop now, so a
        // leave waits for none of them behind another group's long write.
        for (auto job = queue_.begin(); job != queue_.end();) {
            if (job->placement.group != group || job->length != Length::growsWithData ||
                !stopsNow(group, job->placement.handedOnByALeave)) {
                ++job;
                continue;
            }
            const bool base = job->placement.base;
            outcomes_.push_back(Outcome{std::move(job->key), std::nullopt, {}, true, job->version});
            queue_.erase(job);
            left = true;
            if (base) {
                dropGroup(group, std::nullopt);
                break;
            }
            job = queue_.begin();
        }
        idle_.notify_all();
    }
    if (left && notice_) notice_();
    groupStopProbe()(*this, group);
}

void OrraAreaWriter::handOn(const std::string& group) {
    std::lock_guard lock(mutex_);
    if (writesOf(group)) groupsHandedOn_.insert(group);
}

void OrraAreaWriter::resumeLongWrites() {
    std::lock_guard lock(mutex_);
    allStopped_ = false;
    groupsStopped_.clear();
    groupsBroken_.clear();
}

void OrraAreaWriter::waitUntilIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] { return queue_.empty() && !busy_; });
}

bool OrraAreaWriter::writesOf(const std::string& group) const {
    return (busy_ && runningGroup_ == group) ||
           std::ranges::any_of(queue_, [&](const Job& job) { return job.placement.group == group; });
}

bool OrraAreaWriter::longWritesOf(const std::string& group) const {
    return (busy_ && running_ && runningGroup_ == group && !runningHandedOnByALeave_) ||
           std::ranges::any_of(queue_, [&](const Job& job) {
               return job.placement.group == group && job.length == Length::growsWithData &&
                      !job.placement.handedOnByALeave;
           });
}

void OrraAreaWriter::waitUntilLongWritesEnded(const std::string& group) {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] { return !longWritesOf(group); });
}

void OrraAreaWriter::waitUntilDone(const std::string& group) {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] { return !writesOf(group); });
}

bool OrraAreaWriter::behindLongWrite(const std::string& group) const {
    if (busy_ && runningGroup_ == group) return false;
    if (busy_ && running_) return true; // a long write of another group runs
    for (const Job& job : queue_) {
        if (job.placement.group == group) return false;
        if (job.length == Length::growsWithData) return true;
    }
    return false;
}

bool OrraAreaWriter::waitUntilDoneUnlessBehindLongWrite(const std::string& group) {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] { return !writesOf(group) || behindLongWrite(group); });
    return !writesOf(group);
}

bool OrraAreaWriter::waitUntilDone(const std::string& group, std::stop_token stop) {
    std::unique_lock lock(mutex_);
    return idle_.wait(lock, stop, [&] { return !writesOf(group); });
}

void OrraAreaWriter::release(std::shared_ptr<const void> held) {
    if (!held) return;
    {
        std::lock_guard lock(mutex_);
        released_.push_back(std::move(held));
    }
    wake_.notify_one();
}

bool OrraAreaWriter::hasWritesOf(const std::string& group) {
    std::lock_guard lock(mutex_);
    return writesOf(group);
}

bool OrraAreaWriter::isIdle() {
    std::lock_guard lock(mutex_);
    return queue_.empty() && !busy_;
}

bool OrraAreaWriter::hasLongWritesOf(const std::string& group) {
    std::lock_guard lock(mutex_);
    return longWritesOf(group);
}

std::vector<OrraAreaWriter::Outcome> OrraAreaWriter::takeOutcomes() {
    std::lock_guard lock(mutex_);
    return std::exchange(outcomes_, {});
}

void OrraAreaWriter::dropGroup(const std::string& group, const std::optional<std::string>& failure) {
    if (!failure) groupsBroken_.insert(group);
    std::erase_if(queue_, [&](Job& job) {
        if (job.placement.group != group) return false;
        outcomes_.push_back(Outcome{std::move(job.key), failure, {}, !failure, job.version});
        return true;
    });
}

void OrraAreaWriter::run(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, stop, [&] { return !queue_.empty() || !released_.empty(); });
        if (!released_.empty()) {
            // Freed here, outside the lock, before the next write.
            std::vector<std::shared_ptr<const void>> going = std::exchange(released_, {});
            lock.unlock();
            going.clear();
            lock.lock();
            continue;
        }
        if (queue_.empty()) return; // stop requested with nothing left
        Job job = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
        runningGroup_ = job.placement.group;
        runningHandedOnByALeave_ = job.placement.handedOnByALeave;
        // A long write checks the stop asked for now or while it runs; any other runs to its end.
        std::stop_token mayStop;
        if (job.length == Length::growsWithData) {
            running_.emplace();
            if (stopsNow(runningGroup_, runningHandedOnByALeave_)) running_->request_stop();
            mayStop = running_->get_token();
        }
        lock.unlock();

        Outcome outcome{std::move(job.key), std::nullopt, {}, false, job.version};
        try {
            const vantrel::Cancellation::Scope stoppable(mayStop);
            outcome.reply = job.task();
        } catch (const vantrel::OperationCancelled&) {
            outcome.stopped = true;
        } catch (const std::exception& error) {
            outcome.failure = error.what();
        } catch (...) {
            outcome.failure = "unknown error";
        }
        job.task = nullptr; // release the job's snapshot outside the lock

        lock.lock();
        busy_ = false;
        running_.reset();
        runningGroup_.clear();
        runningHandedOnByALeave_ = false;
        const bool left = outcome.failure || outcome.reply || outcome.stopped;
        const bool dropsGroup =
            (outcome.stopped || outcome.failure) && job.placement.base && !job.placement.group.empty();
        const std::optional<std::string> failure = outcome.failure;
        if (left) outcomes_.push_back(std::move(outcome));
        if (dropsGroup) dropGroup(job.placement.group, failure);
        // A project left keeps its writes from stops only while it has some.
        if (groupsHandedOn_.contains(job.placement.group) && !writesOf(job.placement.group))
            groupsHandedOn_.erase(job.placement.group);
        const bool notify = left && notice_;
        idle_.notify_all(); // waitUntilIdle, and waitUntilDone for a group
        if (notify) {
            lock.unlock();
            notice_();
            lock.lock();
        }
    }
}

} // namespace orra
