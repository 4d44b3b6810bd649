#include "OrraStudio/state/OrraAreaWriter.hpp"

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

namespace orra {

OrraAreaWriter::OrraAreaWriter(std::function<void()> failureNotice)
    : failureNotice_(std::move(failureNotice)), thread_([this](std::stop_token stop) { run(stop); }) {}

OrraAreaWriter::~OrraAreaWriter() {
    waitUntilIdle();
    thread_.request_stop();
    wake_.notify_all();
    // The jthread joins here, before the members it uses go away.
}

void OrraAreaWriter::enqueue(std::string key, Write write) {
    {
        std::lock_guard lock(mutex_);
        std::erase_if(queue_, [&](const Job& job) { return job.key == key; });
        queue_.push_back(Job{std::move(key), std::move(write)});
    }
    wake_.notify_one();
}

void OrraAreaWriter::waitUntilIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] { return queue_.empty() && !busy_; });
}

std::vector<OrraAreaWriter::Failure> OrraAreaWriter::takeFailures() {
    std::lock_guard lock(mutex_);
    return std::exchange(failures_, {});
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

        std::optional<std::string> failure;
        try {
            job.write();
        } catch (const std::exception& error) {
            failure = error.what();
        } catch (...) {
            failure = "unknown error";
        }
        job.write = nullptr; // release the job's snapshot outside the lock

        lock.lock();
        busy_ = false;
        if (failure) failures_.push_back(Failure{job.key, *failure});
        const bool notify = failure.has_value() && failureNotice_;
        if (queue_.empty()) idle_.notify_all();
        if (notify) {
            lock.unlock();
            failureNotice_();
            lock.lock();
        }
    }
}

} // namespace orra
