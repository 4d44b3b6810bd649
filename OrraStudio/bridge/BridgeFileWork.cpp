#include "OrraStudio/bridge/BridgeFileWork.hpp"

#include "OrraStudio/state/OrraAreaWriter.hpp"
#include "OrraStudio/state/PostToThread.hpp"

#include "VantrelCore/support/Cancellation.hpp"
#include "VantrelCore/support/Files.hpp"

#include <QCoreApplication>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace orra::BridgeFileWork {

namespace {

// Hands the finished jobs' main-thread steps to the main thread, oldest first.
void takeFinished();

std::mutex madeMutex;
std::unique_ptr<OrraAreaWriter> made;

// Created at the first job, so that a worker that cannot start is that job's
// failure (and the next job tries again).
OrraAreaWriter& worker() {
    std::lock_guard lock(madeMutex);
    if (!made) {
        made = std::make_unique<OrraAreaWriter>([] {
            if (QCoreApplication* application = QCoreApplication::instance())
                postToThreadOf(application, &takeFinished);
        });
    }
    return *made;
}

void takeFinished() {
    for (OrraAreaWriter::Outcome& finished : worker().takeOutcomes())
        if (finished.reply) finished.reply();
}

} // namespace

void queue(Job job) {
    // Every job its own key: the writer replaces a queued job of the same
    // key, and no request may lose its answer.
    static std::atomic<unsigned long long> next{0};
    // Every job may be stopped: a first check before it starts, so a queued
    // job stopped at the program's end never runs.
    worker().enqueueTask(
        "bridge-job-" + std::to_string(next++),
        [job = std::move(job)]() mutable {
            vantrel::Cancellation::checkpoint("bridge job");
            return job();
        },
        OrraAreaWriter::Length::growsWithData);
}

namespace {

template <typename Bytes>
void write(std::filesystem::path file, Bytes bytes, WriteDone done) {
    try {
        queue([file = std::move(file), bytes = std::move(bytes), done]() mutable -> std::function<void()> {
            std::optional<std::string> failure;
            try {
                vantrel::Files::writeAtomically(file, std::string_view(bytes.data(), static_cast<std::size_t>(bytes.size())));
            } catch (const vantrel::OperationCancelled&) {
                throw; // stopped at the program's end: the file is as it was, nobody is told
            } catch (const std::exception& error) {
                failure = error.what();
            }
            bytes = Bytes(); // freed here, not on the main thread
            return [done, failure = std::move(failure)]() mutable { done(std::move(failure)); };
        });
    } catch (const std::exception& error) { // the worker could not start
        done(error.what());
    }
}

} // namespace

void writeAtomically(std::filesystem::path file, std::string bytes, WriteDone done) {
    write(std::move(file), std::move(bytes), std::move(done));
}

void writeAtomically(std::filesystem::path file, QByteArray bytes, WriteDone done) {
    write(std::move(file), std::move(bytes), std::move(done));
}

void waitForAll() {
    OrraAreaWriter* started = nullptr;
    {
        std::lock_guard lock(madeMutex);
        started = made.get();
    }
    if (started) started->waitUntilIdle();
}

void stopAll() {
    OrraAreaWriter* started = nullptr;
    {
        std::lock_guard lock(madeMutex);
        started = made.get();
    }
    if (!started) return;
    started->stopLongWrites();
    started->waitUntilIdle();
    started->resumeLongWrites();
}

} // namespace orra::BridgeFileWork
