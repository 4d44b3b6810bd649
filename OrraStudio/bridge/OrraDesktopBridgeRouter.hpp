#pragma once

// Answers the web page's bridge requests: dispatches each command by its
// exact name to the handler that does the work, and owns the two sidecar
// clients and the bridge's bits of shell state. Lives on the main thread.

#include "OrraStudio/bridge/BridgeOutcome.hpp"
#include "OrraStudio/bridge/OrraAIBridgeService.hpp"
#include "OrraStudio/bridge/OrraSurveyBridgeService.hpp"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>


namespace orra {

class ArtifactPreviewer;
class BridgeWebView;
class FileDialogs;
class OrraNetworkAccess;
class OrraPellixSidecar;
class OrraPythonEngineSidecar;

class OrraDesktopBridgeRouter {
public:
    struct Services {
        std::shared_ptr<FileDialogs> dialogs;          // the open and save panels
        std::shared_ptr<ArtifactPreviewer> previewer;  // "quick_look"
        std::optional<QUrl> surveyServerRoot;          // the survey cloud; none configured by default
        // Hands a report file the page wrote to the desktop's opener.
        std::function<void(const std::filesystem::path&)> openFile;
        // Says which files were left out of a list the page asked for as
        // their names are not UTF-8 text; absent: nobody is told.
        std::function<void(const std::vector<std::filesystem::path>&)> namesNotTaken;
    };

    explicit OrraDesktopBridgeRouter(Services services);
    ~OrraDesktopBridgeRouter();
    OrraDesktopBridgeRouter(const OrraDesktopBridgeRouter&) = delete;
    OrraDesktopBridgeRouter& operator=(const OrraDesktopBridgeRouter&) = delete;

    // Runs the command and calls reply exactly once with its value or its
    // failure's message. The file commands read, parse, serialise and write
    // on the bridge's file worker (BridgeFileWork) and answer later, on the
    // main thread; their arguments go there with them (moved when given as
    // an rvalue), so a large request is also freed there.
    void handle(const std::string& command, nlohmann::json args, const BridgeReply& reply);

    // Every command name the page may send, in table order.
    static std::vector<std::string_view> commandNames();
    // Whether the command writes a file the user chose (the quit counts it
    // from the page's call of it until its answer); what the program writes
    // into its own folders (extracted artifacts, previews, the recent list)
    // is not.
    static bool writesUserFile(std::string_view command);

    // Returns once the helpers' work started so far ("engine_call",
    // "apple_call", "media_transcribe", the AI commands) has ended, answered
    // or abandoned; a router that has gone stopped pellix and the engine, so
    // its work ends at once.
    static void waitForHelperWork();

    // A file the desktop asked the application to open, until the page takes it.
    std::optional<std::string> pendingOpenPath;
    // The page's last reported unsaved-changes flag.
    bool isDirty = false;
    std::function<void(bool)> onDirtyChanged;

    // The saves the page asked for (a command that writes a file the user
    // keeps) whose writing has not ended yet; the quit asks about them.
    int savesUnderWay() const { return savesUnderWay_; }
    // Called on the main thread as each such save ends, with whether it failed.
    std::function<void(bool failed)> onSaveEnded;

    // The workspace web view while one exists (set and cleared by it).
    BridgeWebView* webView = nullptr;
    // Called by "open_report_builder" with its "command" argument.
    std::function<void(const std::optional<std::string>&)> onOpenReportBuilder;

    // The name a shared report gets: letters, digits (any script), ".", "-"
    // and "_" kept, anything else "-"; empty: "vantrel-report.doc".
    static std::string shareFileName(const std::string& filename);

    OrraPellixSidecar& appleSidecar() { return *appleSidecar_; }

private:
    using Handler = nlohmann::json (OrraDesktopBridgeRouter::*)(const nlohmann::json& args);
    // A command answered later, from the event loop (network requests).
    using AsyncHandler = void (OrraDesktopBridgeRouter::*)(const nlohmann::json& args, const BridgeReply& reply);
    // A command that reads or writes a file that grows with the data: run on
    // the file worker, so it touches nothing of the router.
    using FileHandler = nlohmann::json (*)(const nlohmann::json& args);
    struct Command {
        std::string_view name;
        Handler handler; // all null: answered as not implemented yet
        AsyncHandler asyncHandler = nullptr;
        FileHandler fileHandler = nullptr;
        bool writesUserFile = false; // writes a file the user chose: counted as a save until answered
    };
    static const std::vector<Command>& commandTable();

    // Sidecars and state: the helpers' calls on workers (runOffWindow).
    void engineCall(const nlohmann::json& args, const BridgeReply& reply);
    void appleCall(const nlohmann::json& args, const BridgeReply& reply);
    nlohmann::json setDirty(const nlohmann::json& args);
    nlohmann::json takePendingOpen(const nlohmann::json& args);
    // Project and file commands, on the file worker.
    static nlohmann::json projectSave(const nlohmann::json& args);
    static nlohmann::json projectOpen(const nlohmann::json& args);
    static nlohmann::json exportTextFile(const nlohmann::json& args);
    static nlohmann::json readTextFile(const nlohmann::json& args);
    static nlohmann::json exportBinaryFile(const nlohmann::json& args);
    // Runs the file command on the file worker and answers on the main thread.
    void runOnFileWorker(FileHandler handler, nlohmann::json args, const BridgeReply& reply);
    // The reply of a save counted from now until its answer has gone.
    BridgeReply countedAsSave(BridgeReply reply);
    static nlohmann::json recentAdd(const nlohmann::json& args);
    // Panels.
    nlohmann::json pickDataFile(const nlohmann::json& args);
    nlohmann::json pickImportFiles(const nlohmann::json& args);
    nlohmann::json pickSavePath(const nlohmann::json& args);
    nlohmann::json dialogOpen(const nlohmann::json& args);
    nlohmann::json dialogSave(const nlohmann::json& args);
    // Field packages: all but the preview on the file worker.
    static nlohmann::json writeFieldLabPackage(const nlohmann::json& args);
    static nlohmann::json readFieldPackageManifest(const nlohmann::json& args);
    static nlohmann::json extractFieldArtifacts(const nlohmann::json& args);
    static nlohmann::json prepareArtifact(const nlohmann::json& args);
    void quickLook(const nlohmann::json& args, const BridgeReply& reply);
    void listFolderFiles(const nlohmann::json& args, const BridgeReply& reply);
    static nlohmann::json writeTempCSV(const nlohmann::json& args);
    // AI providers.
    void aiStatus(const nlohmann::json& args, const BridgeReply& reply);
    void aiSaveConnection(const nlohmann::json& args, const BridgeReply& reply);
    void aiClearConnection(const nlohmann::json& args, const BridgeReply& reply);
    void aiGenerate(const nlohmann::json& args, const BridgeReply& reply);
    // Transcription, on a worker thread.
    void mediaTranscribe(const nlohmann::json& args, const BridgeReply& reply);
    // Runs work that waits for a helper (pellix, the engine, the keyring) on
    // a worker of its own; what it returns runs on the main thread while the
    // router lives (none: abandoned, nothing runs). A failure it throws is
    // the request's answer.
    void runOffWindowThen(OffWindowWork work, const BridgeReply& reply);
    // runOffWindowThen for work whose outcome is the answer; none: abandoned, unanswered.
    void runOffWindow(std::function<std::optional<BridgeOutcome>()> work, const BridgeReply& reply);
    // Survey cloud.
    void surveyStart(const nlohmann::json& args, const BridgeReply& reply);
    void surveyPoll(const nlohmann::json& args, const BridgeReply& reply);
    void surveyStatus(const nlohmann::json& args, const BridgeReply& reply);
    void surveyLogout(const nlohmann::json& args, const BridgeReply& reply);
    void surveyList(const nlohmann::json& args, const BridgeReply& reply);
    void surveyResponses(const nlohmann::json& args, const BridgeReply& reply);
    void projectList(const nlohmann::json& args, const BridgeReply& reply);
    void projectDataset(const nlohmann::json& args, const BridgeReply& reply);
    void projectCreate(const nlohmann::json& args, const BridgeReply& reply);
    void projectLaunch(const nlohmann::json& args, const BridgeReply& reply);

    OrraNetworkAccess& network();

    // Web view services.
    void printWindow(const nlohmann::json& args, const BridgeReply& reply);
    void exportPdfNative(const nlohmann::json& args, const BridgeReply& reply);
    // Writes a report file on the file worker; once written, `written` runs
    // on the main thread (while the router lives) and gives the answer.
    void writeReportFile(std::filesystem::path file, std::string contents, const BridgeReply& reply,
                         std::function<nlohmann::json()> written);
    void shareReport(const nlohmann::json& args, const BridgeReply& reply);
    void reportPreview(const nlohmann::json& args, const BridgeReply& reply);
    nlohmann::json openReportBuilder(const nlohmann::json& args);

    Services services_;
    // Shared with the transcriptions still running on worker threads.
    std::shared_ptr<OrraPellixSidecar> appleSidecar_;
    // The statistics engine, started by the first call on its worker; shared
    // with the calls still running there.
    class Engine;
    std::shared_ptr<Engine> engine_;
    OrraAIBridgeService::ProviderHosts aiHosts_ = OrraAIBridgeService::ProviderHosts::fromEnvironment();
    // Before the network manager, so that it outlives the replies it waits for.
    OrraSurveyBridgeService survey_;
    std::unique_ptr<OrraNetworkAccess> network_; // created on the first request
    // Expires with the router: work finishing later on a worker thread then
    // stops and its answer is dropped.
    std::shared_ptr<const bool> lifetime_ = std::make_shared<const bool>(true);
    int savesUnderWay_ = 0;
};

} // namespace orra
