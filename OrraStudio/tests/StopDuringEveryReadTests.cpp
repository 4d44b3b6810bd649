// A quit during each long read of a project ends promptly: every file the
// open reads (the list the read itself names, file by file) checks for a stop
// as it is decoded, at least once per kMostRecordsBetweenChecks records of
// it, and a stop asked at any check ends the whole read with nothing
// returned; a quit while the open's worker decodes the dataset's rows or the
// coded answers ends at that check, and no later file is read.

#include "StateTestSupport.hpp"

#include "project-model/ai/OrraQualAISuggestionStore.hpp"
#include "project-model/integration/OrraIntegrationWorkspace.hpp"
#include "project-model/package/OrraProjectArchive.hpp"
#include "project-model/package/OrraProjectDatasetStore.hpp"
#include "project-model/package/OrraProjectLock.hpp"
#include "project-model/qual/OrraQualWorkspaceStore.hpp"
#include "project-model/quant/OrraQuantSettings.hpp"
#include "project-model/report/OrraReportWorkspaceStore.hpp"

#include "VantrelCore/support/Cancellation.hpp"
#include "VantrelCore/support/Files.hpp"
#include "testing/CheckCounting.hpp"
#include "testing/Waiting.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace stop_during_every_read_tests {
namespace fs = std::filesystem;
using namespace orra;
using namespace orra::testing;

// The most records of a file its reader may decode between two stop checks.
constexpr std::size_t kMostRecordsBetweenChecks = 2'000;
// Records added to the file under test: five times that bound.
constexpr std::size_t kRecords = 5 * kMostRecordsBetweenChecks;

// A read of the package in a stoppable scope (runCountingChecks), and what it handed out.
struct CheckedRead {
    std::uint64_t checks = 0;
    bool stopped = false;  // ended by OperationCancelled
    bool returned = false; // handed out what it read
    int failures = 0;      // of the files it handed out
};
CheckedRead readCountingChecks(const fs::path& package, std::uint64_t stopAt = 0) {
    CheckedRead run;
    const CheckedRun counted = runCountingChecks(
        [&] {
            const auto read = OrraStudioState::readProjectFiles(package, false);
            run.returned = true;
            for (const std::exception_ptr& failure :
                 {read.dataset.failure, read.quantSettings.failure, read.qualWorkspace.failure,
                  read.qualAISuggestions.failure, read.qualAISettings.failure, read.integration.failure,
                  read.report.failure})
                run.failures += failure ? 1 : 0;
        },
        stopAt);
    run.checks = counted.checks;
    run.stopped = counted.stopped;
    return run;
}

// The files the open reads, in its order, as the read names them.
std::vector<std::string> filesTheOpenReads(const fs::path& package) {
    std::mutex listing;
    std::vector<std::string> files;
    OrraProjectArchive::setFileOfSetReadProbeForTesting([&](std::string_view file) {
        const std::lock_guard lock(listing);
        files.emplace_back(file);
    });
    OrraStudioState::readProjectFiles(package, false);
    OrraProjectArchive::setFileOfSetReadProbeForTesting({});
    return files;
}

// Every area of the package written with a small record of its own: one
// row, one code, one suggestion; the rest as a new project has them.
void writeEveryArea(const fs::path& package) {
    OrraProjectDatasetStore::save(
        makeDataset("Survey", {{"id", vantrel::VariableKind::administrative}, {"comment", vantrel::VariableKind::textResponse}},
                    {{"1", "An answer"}}),
        package);
    OrraQuantSettingsStore::save(OrraQuantSettings{}, package);
    OrraQualWorkspace workspace;
    workspace.codes.push_back({vantrel::UUID::random(), "Code", "", std::chrono::floor<std::chrono::seconds>(fixedNow())});
    OrraQualWorkspaceStore::save(workspace, package);
    OrraQualAISuggestion suggestion;
    suggestion.id = vantrel::UUID::random();
    suggestion.response = {0, "comment"};
    suggestion.createdAt = std::chrono::floor<std::chrono::seconds>(fixedNow());
    OrraQualAISuggestionStore::saveSuggestions({suggestion}, package);
    OrraQualAISuggestionStore::saveSettings(OrraQualAIProjectSettings{}, package);
    OrraIntegrationWorkspaceStore::save(OrraIntegrationWorkspace{}, package);
    OrraReportWorkspaceStore::save(OrraReportWorkspace{}, package);
}

// Makes the file kRecords records longer: a list of records the reader
// reads (the file's own elements, when it is one list) or, in a record, a
// member of records it passes over.
void lengthen(const fs::path& file) {
    nlohmann::json json = nlohmann::json::parse(vantrel::Files::readAll(file));
    if (json.is_array()) {
        ASSERT_FALSE(json.empty()) << file;
        const nlohmann::json first = json.front();
        for (std::size_t i = 1; i < kRecords; ++i) json.push_back(first);
    } else {
        nlohmann::json& records = json["laterVersionRecords"] = nlohmann::json::array();
        for (std::size_t i = 0; i < kRecords; ++i)
            records.push_back({{"id", i},
                               {"name", "record"},
                               {"kept", true},
                               {"weights", {1.5, 2.5, 3.5}},
                               {"note", nullptr},
                               {"place", {{"row", i}, {"column", "comment"}}}});
    }
    vantrel::Files::writeAtomically(file, json.dump());
}

using StopDuringEveryReadTest = StateTest;

TEST_F(StopDuringEveryReadTest, EveryFileTheOpenReadsChecksForAStopAsItIsDecoded) {
    const fs::path plain = makePackage("Plain", "Plain");
    writeEveryArea(plain);
    const std::vector<std::string> files = filesTheOpenReads(plain);
    ASSERT_GE(files.size(), 7u);
    const CheckedRead baseline = readCountingChecks(plain);
    ASSERT_TRUE(baseline.returned);
    ASSERT_EQ(baseline.failures, 0);

    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const fs::path package = makePackage("Long " + std::to_string(&file - files.data()), "Long");
        writeEveryArea(package);
        lengthen(package / file);
        const CheckedRead whole = readCountingChecks(package);
        ASSERT_TRUE(whole.returned);
        EXPECT_EQ(whole.failures, 0) << "the lengthened file was refused";
        EXPECT_GE(whole.checks - baseline.checks, kRecords / kMostRecordsBetweenChecks)
            << "its decoding passes " << whole.checks - baseline.checks << " checks in " << kRecords << " records";

        // A stop asked at any check, in that file's decoding or elsewhere, ends the read with nothing.
        for (std::uint64_t at : {std::uint64_t{1}, whole.checks / 2, whole.checks}) {
            const CheckedRead stopped = readCountingChecks(package, at);
            EXPECT_TRUE(stopped.stopped) << "stop at check " << at << " of " << whole.checks;
            EXPECT_FALSE(stopped.returned) << "stop at check " << at << ": a part of the project was handed out";
            EXPECT_EQ(stopped.checks, at) << "the read went on past the stop";
        }
    }
}

// Holds the first thread that reaches a check of `stage` until its work is
// asked to stop, and records, in order, what every thread does from then on:
// "stop" once the held thread sees the request, each later check's stage, each file read.
class StopAtStage {
public:
    explicit StopAtStage(std::string stage) : stage_(std::move(stage)) {
        vantrel::Cancellation::setCheckpointProbeForTesting([this](std::string_view at) { reached(at); });
        OrraProjectArchive::setFileOfSetReadProbeForTesting([this](std::string_view file) { note("read " + std::string(file)); });
    }
    ~StopAtStage() {
        vantrel::Cancellation::setCheckpointProbeForTesting({});
        OrraProjectArchive::setFileOfSetReadProbeForTesting({});
    }
    StopAtStage(const StopAtStage&) = delete;
    StopAtStage& operator=(const StopAtStage&) = delete;

    bool held() const { return held_; }
    std::vector<std::string> afterTheStop() {
        const std::lock_guard lock(mutex_);
        return after_;
    }

private:
    void reached(std::string_view at) {
        if (!vantrel::Cancellation::current().stop_possible()) return;
        if (at == stage_ && !held_.exchange(true)) {
            while (!vantrel::Cancellation::requested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            note("stop");
            return;
        }
        note("check " + std::string(at));
    }
    void note(std::string event) {
        const std::lock_guard lock(mutex_);
        if (stopped_ || event == "stop") after_.push_back(std::move(event));
        stopped_ = stopped_ || after_.size() > 0;
    }

    const std::string stage_;
    std::atomic<bool> held_{false};
    std::mutex mutex_;
    bool stopped_ = false;
    std::vector<std::string> after_;
};

// A package the user's open reads on its worker: 40,000 rows and as many codings.
class QuitDuringTheOpenTest : public StateTest {
protected:
    static constexpr std::size_t kRows = 40'000;
    fs::path package;

    void SetUp() override {
        StateTest::SetUp();
        package = makePackage("Large", "Large");
        std::vector<std::vector<std::string>> rows;
        rows.reserve(kRows);
        for (std::size_t r = 0; r < kRows; ++r)
            rows.push_back({std::to_string(r), "An answer long enough to fill the file " + std::to_string(r)});
        OrraProjectDatasetStore::save(makeDataset("Large", {{"id", vantrel::VariableKind::administrative},
                                                            {"comment", vantrel::VariableKind::textResponse}},
                                                  rows),
                                      package);
        OrraQualWorkspace workspace;
        const auto at = std::chrono::floor<std::chrono::seconds>(fixedNow());
        workspace.codes.push_back({vantrel::UUID::random(), "Code", "", at});
        for (std::size_t r = 0; r < kRows; ++r)
            workspace.applications.push_back(
                {vantrel::UUID::random(), {static_cast<std::int64_t>(r), "comment"}, workspace.codes[0].id, std::nullopt, "", at});
        OrraQualWorkspaceStore::save(workspace, package);
        ASSERT_GE(std::filesystem::file_size(package / "data" / "dataset.json"), OrraStudioState::kBackgroundOpenBytes);
    }
};

// The quit comes while the worker decodes the dataset's rows, or the coded
// answers: the read ends at that check. After the stop no check is passed,
// no file is read (the dataset's decoding, or the workspace's, never ends),
// and the package's lock is free once the state has gone.
TEST_F(QuitDuringTheOpenTest, AQuitWhileTheOpenDecodesALargeFileEndsTheReadAtThatCheck) {
    for (const char* stage : {"dataset decoding", "qualitative workspace decoding"}) {
        SCOPED_TRACE(stage);
        auto state = makeState();
        StopAtStage stop(stage);
        ASSERT_TRUE(state->openProjectReportingFailure(package));
        ASSERT_TRUE(state->isImporting());
        ASSERT_TRUE(waitUntil([&] { return stop.held() || !state->isImporting(); }));
        ASSERT_TRUE(stop.held()) << "the open was read without a check of its decoding";
        EXPECT_FALSE(state->hasOpenProject());
        EXPECT_TRUE(state->confirmQuitting());
        state.reset();
        EXPECT_EQ(stop.afterTheStop(), std::vector<std::string>{"stop"});
        EXPECT_EQ(OrraProjectLock::acquire(package, std::chrono::sys_seconds{}).outcome, OrraProjectLock::Outcome::held);
    }
}

} // namespace stop_during_every_read_tests
