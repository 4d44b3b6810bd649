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

// One worker: created at its first job, so that a worker that cannot start
// is that job's failure (and the next job tries again). Its finished jobs'
// main-thread steps are handed to the main thread, oldest first.
class Worker {
public:
    OrraAreaWriter& writer() {
        std::lock_guard lock(mutex_);
        if (!made_) {
            made_ = std::make_unique<OrraAreaWriter>([this] {
                if (QCoreApplication* application = QCoreApplication::instance())
                    postToThreadOf(application, [this] { takeFinished(); });
            });
        }
        return *made_;
    }
    // The worker if it has started.
    OrraAreaWriter* started() {
        std::lock_guard lock(mutex_);
        return made_.get();
    }

    void queue(Job job) {
        // Every job its own key: the writer replaces a queued job of the same
        // key, and no request may lose its answer.
        // Every job may be stopped: a first check before it starts, so a
        // queued job stopped at the program's end never runs.
        writer().enqueueTask(
            "bridge-job-" + std::to_string(next_++),
            [job = std::move(job)]() mutable {
                vantrel::Cancellation::checkpoint("bridge job");
                return job();
            },
            OrraAreaWriter::Length::growsWithData);
    }

private:
    void takeFinished() {
        for (OrraAreaWriter::Outcome& finished : writer().takeOutcomes())
            if (finished.reply) finished.reply();
    }

    std::mutex mutex_;
    std::unique_ptr<OrraAreaWriter> made_;
    std::atomic<unsigned long long> next_{0};
};

Worker& fileWorker() {
    static Worker worker;
    return worker;
}
Worker& readWorker() {
    static Worker worker;
    return worker;
}

} // namespace

void queue(Job job) { fileWorker().queue(std::move(job)); }

void queueRead(Job job) { readWorker().queue(std::move(job)); }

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
    for (Worker* worker : {&fileWorker(), &readWorker()})
        if (OrraAreaWriter* started = worker->started()) started->waitUntilIdle();
}

void stopAll() {
    std::vector<OrraAreaWriter*> started;
    for (Worker* worker : {&fileWorker(), &readWorker()})
        if (OrraAreaWriter* writer = worker->started()) started.push_back(writer);
    for (OrraAreaWriter* writer : started) writer->stopLongWrites();
    for (OrraAreaWriter* writer : started) writer->waitUntilIdle();
    for (OrraAreaWriter* writer : started) writer->resumeLongWrites();
}

} // namespace orra::BridgeFileWork
