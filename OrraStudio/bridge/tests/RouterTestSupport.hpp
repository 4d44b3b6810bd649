#pragma once

// A router over scripted panels and a recording previewer, and a synchronous
// way to run one command.

#include "BridgeTestSupport.hpp"

#include "OrraStudio/bridge/ArtifactPreviewer.hpp"
#include "OrraStudio/bridge/OrraDesktopBridgeRouter.hpp"
#include "testing/ScriptedFileDialogs.hpp"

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
    OrraDesktopBridgeRouter router{{panels, previewer}};

    // The outcome of one command; fails the test unless reply ran exactly once.
    BridgeOutcome run(const std::string& command, const nlohmann::json& args = nlohmann::json::object()) {
        int replies = 0;
        BridgeOutcome outcome;
        router.handle(command, args, [&](BridgeOutcome answer) {
            ++replies;
            outcome = std::move(answer);
        });
        EXPECT_EQ(replies, 1) << command;
        return outcome;
    }
    // The value of a command that must succeed.
    nlohmann::json value(const std::string& command, const nlohmann::json& args = nlohmann::json::object()) {
        BridgeOutcome outcome = run(command, args);
        EXPECT_TRUE(outcome.ok) << command << ": " << outcome.message;
        return outcome.value;
    }
    // The message of a command that must fail.
    std::string rejection(const std::string& command, const nlohmann::json& args = nlohmann::json::object()) {
        BridgeOutcome outcome = run(command, args);
        EXPECT_FALSE(outcome.ok) << command;
        return outcome.message;
    }
};

} // namespace orra::testing
