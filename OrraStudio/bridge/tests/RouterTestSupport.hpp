#pragma once

// A router over scripted panels and a recording previewer, and a synchronous
// way to run one command posted as the page posts it.

#include "BridgeTestSupport.hpp"
#include "PageRequest.hpp"

#include "OrraStudio/bridge/ArtifactPreviewer.hpp"
#include "OrraStudio/bridge/OrraDesktopBridgeRouter.hpp"
#include "testing/ScriptedFileDialogs.hpp"
#include "testing/Waiting.hpp"

#include <memory>

namespace orra::testing {

class RecordingPreviewer : public ArtifactPreviewer {
public:
    std::vector<std::filesystem::path> shown;
    void preview(const std::filesystem::path& file) override { shown.push_back(file); }
};

class RouterTest : public BridgeTest {
protected:
    std::shared_ptr<ScriptedFileDialogs> panels = std::make_shared<ScriptedFileDialogs>();
    std::shared_ptr<RecordingPreviewer> previewer = std::make_shared<RecordingPreviewer>();
    // The files each list left out, as the router said them.
    std::vector<std::vector<std::filesystem::path>> namesNotTaken;
    OrraDesktopBridgeRouter router{
        {panels, previewer, {}, {}, [this](const std::vector<std::filesystem::path>& names) { namesNotTaken.push_back(names); }}};

    // The outcome of one command posted as the page posts it (PageRequest.hpp:
    // args is JSON text, $1... the values given), once it has answered (the
    // file commands answer from the event loop); fails the test unless reply
    // ran exactly once.
    template <class... Values>
    BridgeOutcome run(const std::string& command, std::string_view args = "{}", const Values&... values) {
        int replies = 0;
        BridgeOutcome outcome;
        postToRouter(router, command, args, {nlohmann::json(values)...}, [&](BridgeOutcome answer) {
            ++replies;
            outcome = std::move(answer);
        });
        // No limit of its own, as the commands answered at once had none (a
        // 64 MB save under the sanitizers takes minutes); ctest's time-out ends a hang.
        waitUntil([&] { return replies > 0; }, -1);
        // A second answer would come in the same turn as the first.
        QCoreApplication::processEvents();
        EXPECT_EQ(replies, 1) << command;
        return outcome;
    }
    // The value of a command that must succeed.
    template <class... Values>
    nlohmann::json value(const std::string& command, std::string_view args = "{}", const Values&... values) {
        BridgeOutcome outcome = run(command, args, values...);
        EXPECT_TRUE(outcome.ok) << command << " " << args << ": " << outcome.message;
        return outcome.value;
    }
    // The message of a command that must fail.
    template <class... Values>
    std::string rejection(const std::string& command, std::string_view args = "{}", const Values&... values) {
        BridgeOutcome outcome = run(command, args, values...);
        EXPECT_FALSE(outcome.ok) << command << " " << args;
        return outcome.message;
    }
};

} // namespace orra::testing
