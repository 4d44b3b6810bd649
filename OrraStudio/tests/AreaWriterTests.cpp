// The background writer: order, coalescing of queued writes to one file,
// failures kept for the owner, and queued writes finished on destruction.

#include "OrraStudio/state/OrraAreaWriter.hpp"
#include "testing/Waiting.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QTest>

#include <atomic>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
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

} // namespace
}  // namespace area_writer_tests
} // namespace orra
