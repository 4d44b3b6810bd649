#include "OrraStudio/bridge/OrraDesktopBridgeRouter.hpp"

#include "OrraStudio/bridge/BridgeArguments.hpp"
#include "OrraStudio/bridge/BridgeFileWork.hpp"
#include "OrraStudio/bridge/OrraPellixSidecar.hpp"
#include "OrraStudio/bridge/OrraPythonEngineSidecar.hpp"
#include "OrraStudio/bridge/core/OrraV6ShellError.hpp"
#include "OrraStudio/state/FileDialogs.hpp"
#include "OrraStudio/state/PostToThread.hpp"

#include "OrraStudio/network/OrraNetworkAccess.hpp"
#include "VantrelCore/support/Cancellation.hpp"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <mutex>

namespace orra {

using nlohmann::json;
using namespace BridgeArguments;

// The engine's client, started on a worker by the first call (a failed start
// leaves none, so the next call tries again), stopped with the router.
class OrraDesktopBridgeRouter::Engine {
public:
    std::optional<json> call(const std::string& op, const json& args) {
        OrraPythonEngineSidecar* client = nullptr;
        {
            std::lock_guard guard(lock_);
            if (!client_ && !stopped_) client_ = std::make_unique<OrraPythonEngineSidecar>();
            // A stop during the start ends it here.
            if (stopped_ && client_) client_->stop();
            client = client_.get();
        }
        if (!client) throw OrraV6ShellError::sidecarFailed("The statistics engine was stopped");
        return client->call(op, args);
    }
    // Never waits for a start under way: that start sees the stop itself.
    void stop() {
        stopped_ = true;
        std::unique_lock guard(lock_, std::try_to_lock);
        if (guard && client_) client_->stop();
    }

private:
    std::mutex lock_;
    std::atomic<bool> stopped_{false};
    std::unique_ptr<OrraPythonEngineSidecar> client_;
};

OrraDesktopBridgeRouter::OrraDesktopBridgeRouter(Services services)
    : services_(std::move(services)), appleSidecar_(std::make_shared<OrraPellixSidecar>()),
      engine_(std::make_shared<Engine>()),
      survey_(services_.surveyServerRoot, [this]() -> OrraNetworkAccess& { return network(); },
              [this](OffWindowWork work, const BridgeReply& reply) { runOffWindowThen(std::move(work), reply); }) {
    if (!services_.dialogs) services_.dialogs = std::make_shared<CancellingFileDialogs>();
}

// pellix and the engine under an exchange end now: their workers answer
// nobody and the program's end does not wait for their replies.
OrraDesktopBridgeRouter::~OrraDesktopBridgeRouter() {
    appleSidecar_->stop();
    engine_->stop();
}

const std::vector<OrraDesktopBridgeRouter::Command>& OrraDesktopBridgeRouter::commandTable() {
    using R = OrraDesktopBridgeRouter;
    static const std::vector<Command> table{
        {"engine_call", nullptr, &R::engineCall},
        {"apple_call", nullptr, &R::appleCall},
        {"media_transcribe", nullptr, &R::mediaTranscribe},
        {"project_save", nullptr, nullptr, &R::projectSave, true},
        {"project_open", nullptr, nullptr, &R::projectOpen},
        {"export_text_file", nullptr, nullptr, &R::exportTextFile, true},
        {"read_text_file", nullptr, nullptr, &R::readTextFile},
        {"export_binary_file", nullptr, nullptr, &R::exportBinaryFile, true},
        {"pick_data_file", &R::pickDataFile},
        {"pick_import_files", &R::pickImportFiles},
        {"pick_save_path", &R::pickSavePath},
        {"dialog_open", &R::dialogOpen},
        {"dialog_save", &R::dialogSave},
        {"set_dirty", &R::setDirty},
        {"recent_add", nullptr, nullptr, &R::recentAdd},
        {"take_pending_open", &R::takePendingOpen},
        {"survey_start", nullptr, &R::surveyStart},
        {"survey_poll", nullptr, &R::surveyPoll},
        {"survey_status", nullptr, &R::surveyStatus},
        {"survey_logout", nullptr, &R::surveyLogout},
        {"survey_list", nullptr, &R::surveyList},
        {"survey_responses", nullptr, &R::surveyResponses},
        {"orra_project_list", nullptr, &R::projectList},
        {"orra_project_dataset", nullptr, &R::projectDataset},
        {"orra_project_create", nullptr, &R::projectCreate},
        {"orra_project_launch", nullptr, &R::projectLaunch},
        {"ai_status", nullptr, &R::aiStatus},
        {"ai_save_connection", nullptr, &R::aiSaveConnection},
        {"ai_clear_connection", nullptr, &R::aiClearConnection},
        {"ai_generate", nullptr, &R::aiGenerate},
        {"write_field_lab_package", nullptr, nullptr, &R::writeFieldLabPackage, true},
        {"read_field_package_manifest", nullptr, nullptr, &R::readFieldPackageManifest},
        // Unpacks into the run's own temporary folder: no file of the user's.
        {"extract_field_artifacts", nullptr, nullptr, &R::extractFieldArtifacts},
        {"prepare_artifact", nullptr, nullptr, &R::prepareArtifact},
        {"quick_look", nullptr, &R::quickLook},
        {"list_folder_files", nullptr, &R::listFolderFiles},
        {"write_temp_csv", nullptr, nullptr, &R::writeTempCSV},
        {"print_window", nullptr, &R::printWindow},
        {"export_pdf_native", nullptr, &R::exportPdfNative, nullptr, true},
        {"share_report", nullptr, &R::shareReport},
        {"report_preview", nullptr, &R::reportPreview},
        {"open_report_builder", &R::openReportBuilder},
    };
    return table;
}

std::vector<std::string_view> OrraDesktopBridgeRouter::commandNames() {
    std::vector<std::string_view> names;
    for (const Command& command : commandTable()) names.push_back(command.name);
    return names;
}

bool OrraDesktopBridgeRouter::writesUserFile(std::string_view command) {
    for (const Command& entry : commandTable())
        if (entry.name == command) return entry.writesUserFile;
    return false;
}

void OrraDesktopBridgeRouter::handle(const std::string& command, json args, const BridgeReply& reply) {
    Handler handler = nullptr;
    AsyncHandler asyncHandler = nullptr;
    FileHandler fileHandler = nullptr;
    bool save = false;
    for (const Command& entry : commandTable()) {
        if (entry.name == command) {
            handler = entry.handler;
            asyncHandler = entry.asyncHandler;
            fileHandler = entry.fileHandler;
            save = entry.writesUserFile;
            break;
        }
    }
    // A save counts from here until its answer has gone.
    const BridgeReply answer = save ? countedAsSave(reply) : reply;
    if (fileHandler != nullptr) {
        runOnFileWorker(fileHandler, std::move(args), answer);
        return;
    }
    if (asyncHandler != nullptr) {
        try {
            (this->*asyncHandler)(args, answer);
        } catch (const std::exception& error) {
            answer(BridgeOutcome::rejected(error.what()));
        }
        return;
    }
    if (handler == nullptr) {
        reply(BridgeOutcome::rejected("Desktop bridge command '" + command + "' is not implemented in the v6 shell yet."));
        return;
    }
    BridgeOutcome outcome;
    try {
        outcome = BridgeOutcome::resolved((this->*handler)(args));
    } catch (const std::exception& error) {
        outcome = BridgeOutcome::rejected(error.what());
    }
    reply(std::move(outcome));
}

BridgeReply OrraDesktopBridgeRouter::countedAsSave(BridgeReply reply) {
    // Ends at the answer, or when the reply is dropped unanswered (its web
    // view gone, its job stopped: perhaps on the file worker, so the end is
    // then told on the main thread), so that a quit never waits for a save
    // that cannot end.
    struct UnderWay {
        OrraDesktopBridgeRouter* router;
        std::weak_ptr<const bool> lifetime;
        std::atomic<bool> ended{false};
        static void end(OrraDesktopBridgeRouter* router, const std::weak_ptr<const bool>& lifetime, bool failed) {
            if (lifetime.expired()) return;
            --router->savesUnderWay_;
            if (router->onSaveEnded) router->onSaveEnded(failed);
        }
        void answered(bool failed) {
            if (!ended.exchange(true)) end(router, lifetime, failed);
        }
        ~UnderWay() {
            if (ended.exchange(true)) return;
            QCoreApplication* application = QCoreApplication::instance();
            if (!application) return;
            if (QThread::currentThread() == application->thread())
                end(router, lifetime, true);
            else
                postToThreadOf(application, [router = router, lifetime = lifetime] { end(router, lifetime, true); });
        }
    };
    ++savesUnderWay_;
    auto underWay = std::make_shared<UnderWay>(this, lifetime_);
    return [underWay, reply = std::move(reply)](BridgeOutcome outcome) {
        const bool failed = !outcome.ok;
        reply(std::move(outcome));
        underWay->answered(failed);
    };
}

void OrraDesktopBridgeRouter::runOnFileWorker(FileHandler handler, json args, const BridgeReply& reply) {
    std::weak_ptr<const bool> router = lifetime_;
    try {
        BridgeFileWork::queue([handler, args = std::move(args), reply, router]() mutable -> std::function<void()> {
            BridgeOutcome outcome;
            try {
                outcome = BridgeOutcome::resolved(handler(args));
            } catch (const vantrel::OperationCancelled&) {
                throw; // stopped at the program's end: nobody is answered
            } catch (const std::exception& error) {
                outcome = BridgeOutcome::rejected(error.what());
            }
            args = nullptr; // a large request is freed here, not on the main thread
            return [router, reply, outcome = std::move(outcome)]() mutable {
                if (!router.expired()) reply(std::move(outcome));
            };
        });
    } catch (const std::exception& error) { // the worker could not start
        reply(BridgeOutcome::rejected(error.what()));
    }
}

void OrraDesktopBridgeRouter::engineCall(const json& args, const BridgeReply& reply) {
    std::string op = stringArg(args, {"op"}).value_or("");
    json operationArgs = objectArg(args, "args").value_or(json::object());
    runOffWindow(
        [op = std::move(op), operationArgs = std::move(operationArgs), engine = engine_]() -> std::optional<BridgeOutcome> {
            std::optional<json> result = engine->call(op, operationArgs);
            return BridgeOutcome::resolved(json{{"ok", true}, {"result", result.value_or(nullptr)}});
        },
        reply);
}

json OrraDesktopBridgeRouter::setDirty(const json& args) {
    // Only a Boolean (or a number) sets the flag; the text "true" does not.
    isDirty = boolArg(args, {"dirty"}).value_or(false);
    if (onDirtyChanged) onDirtyChanged(isDirty);
    return nullptr;
}

json OrraDesktopBridgeRouter::takePendingOpen(const json&) {
    std::optional<std::string> path = std::exchange(pendingOpenPath, std::nullopt);
    return path ? json(*path) : json(nullptr);
}

} // namespace orra
