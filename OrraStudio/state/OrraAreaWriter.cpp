#include "OrraStudio/state/OrraAreaWriter.hpp"

#include "VantrelCore/support/WorkerThread.hpp"

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

namespace orra {

OrraAreaWriter::OrraAreaWriter(std::function<void()> notice)
    : notice_(std::move(notice)), thread_(vantrel::WorkerThread::start([this](std::stop_token stop) { run(stop); })) {}

OrraAreaWriter::~OrraAreaWriter() {
    waitUntilIdle();
    thread_.request_stop();
    wake_.notify_all();
    // The jthread joins here, before the members it uses go away.
}

void OrraAreaWriter::enqueue(std::string key, Write write) {
    enqueueTask(std::move(key), [write = std::move(write)] {
        write();
        return std::function<void()>{};
    });
}

void OrraAreaWriter::enqueueTask(std::string key, Task task) {
    {
        std::lock_guard lock(mutex_);
        std::erase_if(queue_, [&](const Job& job) { return job.key == key; });
        queue_.push_back(Job{std::move(key), std::move(task)});
    }
    wake_.notify_one();
}

void OrraAreaWriter::waitUntilIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] { return queue_.empty() && !busy_; });
}

std::vector<OrraAreaWriter::Outcome> OrraAreaWriter::takeOutcomes() {
    std::lock_guard lock(mutex_);
    return std::exchange(outcomes_, {});
}

void OrraAreaWriter::run(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, stop, [&] { return !queue_.empty(); });
        if (queue_.empty()) return; // stop requested with nothing left
        Job job = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
        lock.unlock();

        Outcome outcome{std::move(job.key), std::nullopt, {}};
        try {
            outcome.reply = job.task();
        } catch (const std::exception& error) {
            outcome.failure = error.what();
        } catch (...) {
            outcome.failure = "unknown error";
        }
        job.task = nullptr; // release the job's snapshot outside the lock

        lock.lock();
        busy_ = false;
        const bool left = outcome.failure || outcome.reply;
        if (left) outcomes_.push_back(std::move(outcome));
        const bool notify = left && notice_;
        if (queue_.empty()) idle_.notify_all();
        if (notify) {
            lock.unlock();
            notice_();
            lock.lock();
        }
    }
}

} // namespace orra
