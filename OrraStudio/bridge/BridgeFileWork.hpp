#pragma once

// The bridge's work that grows with the data (a project parsed, serialised
// and written, a file read, a report or PDF written, a large request read or
// a large answer prepared), off the window's thread: on one worker, one job
// at a time, in the order asked for, so a second save of a file never
// overtakes the first and a read sees every write asked for before it. What a
// job returns runs on the main thread once it is done.
//
// The worker lives as long as the program: a job whose window or router has
// gone still runs to its end (an atomic write leaves the old file or the new
// one whole), and its main-thread step should check that what it answers
// still exists. The program's end waits for no job (stopAll): the one running
// ends at its next stop check (vantrel::Cancellation: every piece of a file
// read or written, each member of a package, before a write's sync), where a
// write leaves its file as it was and a read is dropped; the queued ones never
// start; nobody is answered.
//
// The page's requests are read (parsed, and taken from the page's server
// where the page left their text) on a second worker of the same kind
// (queueRead), so that a request is never read behind a file being written,
// nor a write kept waiting by a read.

#include <QByteArray>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace orra::BridgeFileWork {

// A job: runs on the worker and returns what then runs on the main thread
// (may be empty). It should not throw: a failure is its answer.
using Job = std::function<std::function<void()>()>;

// Queues the job. Throws vantrel::WorkerStartError when the worker cannot
// start; then nothing runs.
void queue(Job job);
// The same on the worker that reads the page's requests.
void queueRead(Job job);

// What a write's main-thread step is told: its failure's sentence, or none.
using WriteDone = std::function<void(std::optional<std::string> failure)>;

// Writes the bytes whole or not at all (vantrel::Files::writeAtomically) as a
// job; `done` runs on the main thread once it is written or has failed, at
// once with the sentence when the worker cannot start.
void writeAtomically(std::filesystem::path file, std::string bytes, WriteDone done);
void writeAtomically(std::filesystem::path file, QByteArray bytes, WriteDone done);

// Returns once every job queued so far has run on both workers.
void waitForAll();

// The program's end: stops the job running on each worker at its next check
// and the queued ones before they start, and returns once both are idle; the
// jobs queued after it run again.
void stopAll();

} // namespace orra::BridgeFileWork
