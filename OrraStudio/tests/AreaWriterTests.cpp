// The background writer: order, coalescing of queued writes to one file,
// failures kept for the owner, queued writes finished on destruction, and
// long writes stopped (on destruction too) while the others run to their end.

#include "OrraStudio/state/OrraAreaWriter.hpp"
#include "VantrelCore/support/Cancellation.hpp"
#include "testing/Waiting.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QTest>

#include <atomic>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace orra {
namespace area_writer_tests {

namespace {

using ::testing::ElementsAre;

// Records what ran, and can hold the worker inside a write until released.
struct Recorder {
    std::mutex mutex;
    std::vector<std::string> ran;
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();

    OrraAreaWriter::Write record(std::string name) {
        return [this, name] {
            std::lock_guard lock(mutex);
            ran.push_back(name);
        };
    }
    OrraAreaWriter::Write blockThenRecord(std::string name) {
        return [this, name] {
            entered.set_value();
            released.wait();
            std::lock_guard lock(mutex);
            ran.push_back(name);
        };
    }
};

TEST(AreaWriter, KeepsOrderAndCoalescesQueuedWritesOfOneFile) {
    Recorder recorder;
    OrraAreaWriter writer;
    writer.enqueue("a", recorder.blockThenRecord("a0"));
    recorder.entered.get_future().wait(); // "a0" is running: what follows is queued

    writer.enqueue("a", recorder.record("a1"));
    writer.enqueue("b", recorder.record("b1"));
    writer.enqueue("c", recorder.record("c1"));
    writer.enqueue("a", recorder.record("a2")); // replaces a1 and goes behind b1, c1
    writer.enqueue("c", recorder.record("c2")); // replaces c1
    recorder.release.set_value();
    writer.waitUntilIdle();

    EXPECT_THAT(recorder.ran, ElementsAre("a0", "b1", "a2", "c2"));
}

TEST(AreaWriter, FailuresAndRepliesAreKeptInOrderForTheOwnerAndTheNoticeFires) {
    std::atomic<int> notices = 0;
    OrraAreaWriter writer([&] { ++notices; });
    int replied = 0;
    writer.enqueue("a", [] { throw std::runtime_error("disk full"); });
    writer.enqueue("b", [] {});
    writer.enqueueTask("t", [&] { return std::function<void()>([&] { ++replied; }); });
    writer.enqueueTask("u", [] { return std::function<void()>{}; }); // nothing to say
    writer.enqueue("c", [] { throw 42; });
    writer.waitUntilIdle();

    auto outcomes = writer.takeOutcomes();
    ASSERT_EQ(outcomes.size(), 3u);
    EXPECT_EQ(outcomes[0].key, "a");
    EXPECT_EQ(outcomes[0].failure, "disk full");
    EXPECT_EQ(outcomes[1].key, "t");
    EXPECT_FALSE(outcomes[1].failure);
    ASSERT_TRUE(outcomes[1].reply);
    EXPECT_EQ(replied, 0) << "a reply runs only when the owner runs it";
    outcomes[1].reply();
    EXPECT_EQ(replied, 1);
    EXPECT_EQ(outcomes[2].key, "c");
    EXPECT_EQ(outcomes[2].failure, "unknown error");
    EXPECT_TRUE(writer.takeOutcomes().empty()) << "taken once";
    // The notice runs after the outcome is recorded; wait for the third.
    EXPECT_TRUE(orra::testing::waitUntil([&] { return notices.load() == 3; }));
    EXPECT_EQ(notices.load(), 3);
}

TEST(AreaWriter, DestructionFinishesEveryQueuedWrite) {
    Recorder recorder;
    {
        OrraAreaWriter writer;
        writer.enqueue("a", recorder.blockThenRecord("a"));
        recorder.entered.get_future().wait();
        for (int i = 0; i < 50; ++i) writer.enqueue("f" + std::to_string(i), recorder.record(std::to_string(i)));
        recorder.release.set_value();
    }
    ASSERT_EQ(recorder.ran.size(), 51u);
    EXPECT_EQ(recorder.ran.front(), "a");
    EXPECT_EQ(recorder.ran.back(), "49");
}

// A long write that checks for a stop, and would otherwise run until released.
OrraAreaWriter::Write checkingUntilStopped(std::promise<void>& entered, std::atomic<bool>& ranToItsEnd) {
    return [&] {
        entered.set_value();
        for (int i = 0; i < 60'000; ++i) {
            vantrel::Cancellation::checkpoint();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ranToItsEnd = true;
    };
}

// The long write running stops at its check and a queued one at its first,
// each an outcome that says so; the bounded writes between them run, and so
// does a long one that meets no check; after resumeLongWrites() a long write
// runs again.
TEST(AreaWriter, StoppedLongWritesEndAtTheirNextCheckAndTheOthersRun) {
    Recorder recorder;
    OrraAreaWriter writer;
    std::promise<void> entered;
    std::atomic<bool> ranToItsEnd = false;
    writer.enqueue("data", checkingUntilStopped(entered, ranToItsEnd), OrraAreaWriter::Length::growsWithData);
    entered.get_future().wait();
    writer.enqueue("code", recorder.record("code"));
    writer.enqueue("media", [&] {
        vantrel::Cancellation::checkpoint();
        recorder.record("media")();
    }, OrraAreaWriter::Length::growsWithData);
    writer.enqueue("draft", recorder.record("draft"), OrraAreaWriter::Length::growsWithData); // checks nothing
    writer.stopLongWrites();
    writer.waitUntilIdle();

    EXPECT_FALSE(ranToItsEnd);
    EXPECT_THAT(recorder.ran, ElementsAre("code", "draft"));
    const auto outcomes = writer.takeOutcomes();
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[0].key, "data");
    EXPECT_TRUE(outcomes[0].stopped);
    EXPECT_FALSE(outcomes[0].failure);
    EXPECT_EQ(outcomes[1].key, "media");
    EXPECT_TRUE(outcomes[1].stopped);

    writer.resumeLongWrites();
    writer.enqueue("media", recorder.record("media again"), OrraAreaWriter::Length::growsWithData);
    writer.waitUntilIdle();
    EXPECT_THAT(recorder.ran, ElementsAre("code", "draft", "media again"));
    EXPECT_TRUE(writer.takeOutcomes().empty());
}

TEST(AreaWriter, DestructionStopsALongWriteAndFinishesTheOthers) {
    Recorder recorder;
    std::promise<void> entered;
    std::atomic<bool> ranToItsEnd = false;
    {
        OrraAreaWriter writer;
        writer.enqueue("data", checkingUntilStopped(entered, ranToItsEnd), OrraAreaWriter::Length::growsWithData);
        entered.get_future().wait();
        writer.enqueue("code", recorder.record("code"));
    }
    EXPECT_FALSE(ranToItsEnd);
    EXPECT_THAT(recorder.ran, ElementsAre("code"));
}

// A base of a project (its dataset's write) that stops takes along every
// write of that project queued after it, and every one asked for until the
// writes resume, each an outcome that says it stopped; a stop for one project
// leaves the long writes of the others, and the writes of no project, alone.
// The invariant: nothing of a project lands after a base queued before it was stopped.
TEST(AreaWriter, AStoppedBaseTakesAlongTheLaterWritesOfItsProjectOnly) {
    for (const bool byDestruction : {false, true}) {
        SCOPED_TRACE(byDestruction ? "the writer destroyed" : "the project's writes stopped");
        Recorder recorder;
        std::promise<void> entered;
        std::atomic<bool> ranToItsEnd = false;
        const OrraAreaWriter::Placement base{.group = "P", .base = true};
        const OrraAreaWriter::Placement inP{.group = "P"};
        {
            OrraAreaWriter writer;
            writer.enqueue("P/data", checkingUntilStopped(entered, ranToItsEnd), OrraAreaWriter::Length::growsWithData,
                           base);
            entered.get_future().wait();
            writer.enqueue("P/qual", recorder.record("P/qual"), OrraAreaWriter::Length::bounded, inP);
            writer.enqueue("Q/qual", recorder.record("Q/qual"), OrraAreaWriter::Length::bounded, {.group = "Q"});
            writer.enqueue("draft", recorder.record("draft"));
            writer.enqueue("P/report", recorder.record("P/report"), OrraAreaWriter::Length::bounded, inP);
            if (byDestruction) continue;
            writer.stopLongWrites("P");
            writer.waitUntilDone("P");
            // Q's long write meets its checks and is not stopped by P's stop.
            writer.enqueue(
                "Q/data",
                [&] {
                    vantrel::Cancellation::checkpoint();
                    recorder.record("Q/data")();
                },
                OrraAreaWriter::Length::growsWithData, {.group = "Q", .base = true});
            writer.enqueue("P/settings", recorder.record("P/settings"), OrraAreaWriter::Length::bounded, inP);
            writer.waitUntilIdle();
            EXPECT_THAT(recorder.ran, ElementsAre("Q/qual", "draft", "Q/data"));
            std::vector<std::string> stopped;
            for (const auto& outcome : writer.takeOutcomes()) {
                EXPECT_TRUE(outcome.stopped) << outcome.key;
                stopped.push_back(outcome.key);
            }
            EXPECT_THAT(stopped, ElementsAre("P/data", "P/qual", "P/report", "P/settings"));

            writer.resumeLongWrites();
            writer.enqueue("P/settings", recorder.record("P/settings again"), OrraAreaWriter::Length::bounded, inP);
            writer.waitUntilIdle();
            EXPECT_THAT(recorder.ran, ElementsAre("Q/qual", "draft", "Q/data", "P/settings again"));
        }
        EXPECT_FALSE(ranToItsEnd);
        if (byDestruction) EXPECT_THAT(recorder.ran, ElementsAre("Q/qual", "draft"));
    }
}

// A leave's stop of a project (stopLongWrites of its group) leaves the Saves
// it hands on running and queued, and its wait for the project's long writes
// does not wait for them; once the project is handed on, a quit's stop of
// every long write stops none of its writes, while another project's long
// write still stops.
TEST(AreaWriter, ALeaveHandsASaveOnAndAProjectLeftKeepsItsWritesFromEveryLaterStop) {
    Recorder recorder;
    OrraAreaWriter writer;
    std::promise<void> entered;
    std::atomic<bool> released = false;
    const OrraAreaWriter::Placement save{.group = "P", .base = true, .handedOnByALeave = true};
    // A long write that checks for a stop until let go.
    const auto checkingUntilReleased = [&](std::string name, std::promise<void>* started) {
        return [&, name, started] {
            if (started) started->set_value();
            do {
                vantrel::Cancellation::checkpoint();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            } while (!released);
            recorder.record(name)();
        };
    };
    writer.enqueue("P/save", checkingUntilReleased("P/save", &entered), OrraAreaWriter::Length::growsWithData, save);
    entered.get_future().wait();
    writer.enqueue("P/data", recorder.record("P/data"), OrraAreaWriter::Length::growsWithData, {.group = "P"});
    writer.enqueue("P/save again", checkingUntilReleased("P/save again", nullptr), OrraAreaWriter::Length::growsWithData,
                   save);

    // The leave: its wait returns at once, the Saves running and queued.
    writer.stopLongWrites("P");
    writer.waitUntilLongWritesEnded("P");
    EXPECT_TRUE(writer.hasWritesOf("P"));
    // The project is left: the quit's stop leaves its writes, and stops Q's.
    writer.resumeLongWrites();
    writer.handOn("P");
    writer.enqueue("Q/data", checkingUntilReleased("Q/data", nullptr), OrraAreaWriter::Length::growsWithData,
                   {.group = "Q"});
    writer.stopLongWrites();
    released = true;
    writer.waitUntilIdle();

    EXPECT_THAT(recorder.ran, ElementsAre("P/save", "P/save again"));
    std::vector<std::string> stopped;
    for (const auto& outcome : writer.takeOutcomes()) {
        EXPECT_TRUE(outcome.stopped) << outcome.key;
        stopped.push_back(outcome.key);
    }
    EXPECT_THAT(stopped, ElementsAre("P/data", "Q/data"));
}

// A newer write of a file that keeps its place (the dataset's) replaces the
// queued one where it stands, ahead of the writes made against it; any other
// goes to the end.
TEST(AreaWriter, AWriteThatKeepsItsPlaceReplacesTheQueuedOneWhereItStands) {
    Recorder recorder;
    OrraAreaWriter writer;
    writer.enqueue("running", recorder.blockThenRecord("running"));
    recorder.entered.get_future().wait();
    const OrraAreaWriter::Placement dataset{.group = "P", .base = true, .keepsPlace = true};
    writer.enqueue("P/data", recorder.record("data 1"), OrraAreaWriter::Length::growsWithData, dataset);
    writer.enqueue("P/qual", recorder.record("qual 1"), OrraAreaWriter::Length::bounded, {.group = "P"});
    writer.enqueue("P/data", recorder.record("data 2"), OrraAreaWriter::Length::growsWithData, dataset);
    writer.enqueue("P/qual", recorder.record("qual 2"), OrraAreaWriter::Length::bounded, {.group = "P"});
    recorder.release.set_value();
    writer.waitUntilIdle();
    EXPECT_THAT(recorder.ran, ElementsAre("running", "data 2", "qual 2"));
}

// A base that does not keep its place (a save) asked for again replaces the
// queued one only while no write of its project waits behind that one: else
// both stay, so a write made against the first never runs ahead of it, and a
// stop of the first (a quit) takes it along.
TEST(AreaWriter, ABaseAskedForAgainNeverMovesBehindTheWritesMadeAgainstIt) {
    for (const bool writtenBetween : {false, true}) {
        SCOPED_TRACE(writtenBetween ? "a write of its project queued between" : "nothing of its project between");
        Recorder recorder;
        std::vector<std::string> stopped;
        {
            OrraAreaWriter writer;
            writer.enqueue("running", recorder.blockThenRecord("running"));
            recorder.entered.get_future().wait();
            const OrraAreaWriter::Placement save{.group = "P", .base = true};
            const auto checked = [&](std::string name) -> OrraAreaWriter::Write {
                return [&recorder, name] {
                    vantrel::Cancellation::checkpoint();
                    recorder.record(name)();
                };
            };
            writer.enqueue("P/save", checked("save 1"), OrraAreaWriter::Length::growsWithData, save);
            writer.enqueue("Q/qual", recorder.record("Q/qual"), OrraAreaWriter::Length::bounded, {.group = "Q"});
            if (writtenBetween)
                writer.enqueue("P/qual", recorder.record("P/qual"), OrraAreaWriter::Length::bounded, {.group = "P"});
            writer.enqueue("P/save", checked("save 2"), OrraAreaWriter::Length::growsWithData, save);
            writer.stopLongWrites();
            recorder.release.set_value();
            writer.waitUntilIdle();
            for (const auto& outcome : writer.takeOutcomes())
                if (outcome.stopped) stopped.push_back(outcome.key);
        }
        EXPECT_THAT(recorder.ran, ElementsAre("running", "Q/qual"));
        if (writtenBetween) EXPECT_THAT(stopped, ElementsAre("P/save", "P/qual", "P/save"));
        else EXPECT_THAT(stopped, ElementsAre("P/save"));
    }
}

// Every outcome says the version its write was asked for with: the queued
// writes a group's stop ends are said at once, before the write running past
// its last check lands, so only the versions tell the older from the newer.
TEST(AreaWriter, EveryOutcomeSaysTheVersionItsWriteWasAskedWith) {
    Recorder recorder;
    OrraAreaWriter writer;
    const OrraAreaWriter::Placement dataset{.group = "P", .base = true, .keepsPlace = true};
    writer.enqueueTask(
        "P/data",
        [&] {
            recorder.blockThenRecord("data 1")();
            return std::function<void()>([] {});
        },
        OrraAreaWriter::Length::growsWithData, dataset, 1);
    recorder.entered.get_future().wait();
    writer.enqueue("P/data", recorder.record("data 2"), OrraAreaWriter::Length::growsWithData, dataset, 2);
    writer.enqueue("P/qual", recorder.record("qual 3"), OrraAreaWriter::Length::bounded, {.group = "P"}, 3);
    writer.stopLongWrites("P");
    writer.enqueue("P/report", recorder.record("report 4"), OrraAreaWriter::Length::bounded, {.group = "P"}, 4);
    writer.enqueue("P/fails", [] { throw std::runtime_error("disk full"); }, OrraAreaWriter::Length::bounded, {}, 5);
    recorder.release.set_value();
    writer.waitUntilIdle();
    std::vector<std::string> said;
    for (const auto& outcome : writer.takeOutcomes())
        said.push_back(outcome.key + " " + std::to_string(outcome.version) +
                       (outcome.stopped ? " stopped" : outcome.failure ? " failed" : " landed"));
    EXPECT_THAT(said, ElementsAre("P/data 2 stopped", "P/qual 3 stopped", "P/report 4 stopped", "P/data 1 landed",
                                  "P/fails 5 failed"));
    EXPECT_THAT(recorder.ran, ElementsAre("data 1"));
}

} // namespace
}  // namespace area_writer_tests
} // namespace orra
