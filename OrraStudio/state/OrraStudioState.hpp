#pragma once

// The workspace state every native screen works through: the open project
// package (location, manifest, dataset), one working copy of each analysis
// area, the field study, the pipeline position, the recent projects and the
// status texts. Screens read the published values and call the operations;
// every published value has one change signal, emitted only when the value
// really changed.
//
// An edit of an area is three steps: the changed copy of the area record is
// stored back whole (the qualitative workspace is changed in place instead,
// see below), isDirty is set, and the area's persist…IfNeeded() queues the
// area file's write on the project's background writer when a project is
// open (a failure there keeps the project dirty; Save writes everything again
// and reports).
//
// Operations live in one source file per area (see the marked blocks below).

#include "OrraStudio/state/Alerts.hpp"
#include "OrraStudio/state/DraftEditors.hpp"
#include "OrraStudio/state/FieldDraftSnapshot.hpp"
#include "OrraStudio/state/FileDialogs.hpp"
#include "OrraStudio/state/HeldDraftsValue.hpp"
#include "OrraStudio/state/NumberColumnReaders.hpp"
#include "OrraStudio/state/OrraAreaWriter.hpp"
#include "OrraStudio/state/OrraQualWorkspaceJournal.hpp"
#include "OrraStudio/state/OrraStudioScreen.hpp"
#include "OrraStudio/state/QuantVariables.hpp"

#include "project-model/package/OrraProjectLock.hpp"

#include "project-model/ai/OrraQualAISuggestion.hpp"
#include "project-model/field/OrraFieldScreen.hpp"
#include "project-model/field/OrraFieldWorkspace.hpp"
#include "project-model/field/OrraFieldWorkspaceStore.hpp"
#include "project-model/integration/OrraIntegrationWorkspace.hpp"
#include "project-model/integration/OrraJointDisplay.hpp"
#include "project-model/package/OrraProjectManifest.hpp"
#include "project-model/package/OrraStudyDesign.hpp"
#include "project-model/pipeline/OrraPipeline.hpp"
#include "project-model/qual/OrraQualResponseRef.hpp"
#include "project-model/qual/OrraQualWorkspace.hpp"
#include "project-model/quant/OrraQuantSettings.hpp"
#include "project-model/report/OrraReportComposer.hpp"
#include "project-model/report/OrraReportWorkspace.hpp"
#include "project-model/roles/OrraVariableStrand.hpp"
#include "project-model/settings/SettingsStore.hpp"

#include "VantrelCore/support/WorkerThread.hpp"
#include "VantrelCore/dataset/DataVariable.hpp"
#include "VantrelCore/dataset/ImportedDataset.hpp"
#include "VantrelCore/stats/GroupComparisonEngine.hpp"
#include "VantrelCore/stats/MissingDataAnalysis.hpp"
#include "VantrelCore/stats/ReliabilityAnalyzer.hpp"
#include "VantrelCore/support/UUID.hpp"

#include <QObject>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace orra {

// Every road that ends the open project, one value each: another project
// opened (openProjectReportingFailure, behind the open panel, Recent and a
// handed file), the same one read again (a reopen, which leaves nothing: its
// writes are waited for off the window's thread), New Project (newProject), a
// Narrix import (importNarrixHandoff), and the quit (confirmQuitting: Ctrl+Q,
// the window closed, SIGTERM). A road added here joins the tables that take
// every end with every write under way.
enum class ProjectEnd { openAnother, reopen, newProject, narrixImport, quit };
inline constexpr std::array kProjectEnds{ProjectEnd::openAnother, ProjectEnd::reopen, ProjectEnd::newProject,
                                         ProjectEnd::narrixImport, ProjectEnd::quit};

class OrraStudioState : public QObject {
    Q_OBJECT

public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    // Reads a data file into a dataset; runs on an import's worker thread.
    using DatasetReader = std::function<vantrel::ImportedDataset(const std::filesystem::path&)>;

    // What the state reaches outside itself. Absent members take: settings in
    // memory (nothing persists), dialogs and alerts that cancel, the system
    // clock, the engine's import entry point.
    struct Services {
        std::shared_ptr<SettingsStore> settings;
        std::shared_ptr<FileDialogs> dialogs;
        Clock now;
        // Reads the AI API key; absent: the Secret Service (OrraKeychainStore).
        std::function<std::optional<std::string>()> loadAIAPIKey;
        std::shared_ptr<Alerts> alerts;
        DatasetReader readDataset;
    };

    // The recent-project list in the user defaults: a JSON array of paths,
    // newest first.
    static constexpr std::string_view kRecentProjectsKey = "orrastudio.v6.recentProjects";
    static constexpr std::size_t kMaximumRecentProjects = 12;
    // The step each recent project was last at: a JSON object of package
    // path to step raw value, for the recent projects only.
    static constexpr std::string_view kProjectStepsKey = "orrastudio.v6.projectSteps";

    // The initial values of every field, then the recent list is loaded.
    explicit OrraStudioState(Services services = {}, QObject* parent = nullptr);
    ~OrraStudioState() override;

    // The dataset held whenever none is loaded: "No dataset", no headers.
    static vantrel::ImportedDataset emptyDataset();

    // ---- published fields (getters; setters for what screens bind) ----

    const std::optional<OrraStudioScreen>& selection() const { return selection_; }
    // A change of screen stores the drafts of the one shown first (drafts()).
    void setSelection(std::optional<OrraStudioScreen> selection);

    // The screens' editors that keep a draft until a button of their own:
    // every one is stored, as its button would, by the window's Save and
    // before the screen, the step, the project or the window goes (a change
    // of selection, step or field studio, confirmLeavingProject(),
    // confirmQuitting()), so open drafts never outlive a road out unstored.
    DraftEditors& drafts() { return drafts_; }
    const DraftEditors& drafts() const { return drafts_; }
    // Stores every draft (DraftEditors::commitAll) and keeps what the cards
    // hold that no button of theirs may store yet with the project it was
    // typed in, in the user's settings (kHeldDraftsKey, by the package's
    // place and identity: HeldDraftsValue), so the project's next open, in
    // this window or another, or after a restart, shows it on its card again.
    // The window's Save then says which cards hold such changes in place of
    // "Saved.". Only the cards' changes since the project's entry was read
    // are written, merged into the value as the settings hold it then, under
    // their hold (SettingsStore::holdValues), so windows of several processes
    // on one settings file keep each other's texts, card by card; a window
    // that opened the project read-only keeps its texts apart. A write the
    // settings refuse is said, by the window's Save too, and asked about at a
    // quit, once.
    void storeDrafts();
    static constexpr std::string_view kHeldDraftsKey = "orrastudio.v6.heldDrafts";
    static constexpr std::string_view kHeldDraftsNotKept =
        "Could not keep the unsaved changes that cannot be stored yet: the settings could not be written.";

    const std::optional<OrraProjectManifest>& manifest() const { return manifest_; }
    const std::optional<std::filesystem::path>& projectURL() const { return projectURL_; }

    const vantrel::ImportedDataset& dataset() const { return *dataset_; }
    const std::vector<std::filesystem::path>& recentProjects() const { return recentProjects_; }

    const std::optional<std::string>& statusMessage() const { return statusMessage_; }
    // The user has moved on from where the status text was said: it is gone.
    void clearStatusMessage() { setStatusMessage(std::nullopt); }
    const std::optional<std::string>& importError() const { return importError_; }

    bool isDirty() const { return isDirty_; }
    void setDirty(bool dirty);

    const OrraQuantSettings& quantSettingsStorage() const { return quantSettingsStorage_; }
    void setQuantSettingsStorage(OrraQuantSettings settings);

    const OrraQualWorkspace& qualWorkspaceStorage() const { return qualWorkspaceStorage_; }
    void setQualWorkspaceStorage(OrraQualWorkspace workspace);

    const std::vector<OrraQualAISuggestion>& qualAISuggestionsStorage() const { return qualAISuggestionsStorage_; }
    void setQualAISuggestionsStorage(std::vector<OrraQualAISuggestion> suggestions);

    const OrraQualAIProjectSettings& qualAIProjectSettingsStorage() const { return qualAIProjectSettingsStorage_; }
    void setQualAIProjectSettingsStorage(OrraQualAIProjectSettings settings);

    const std::optional<std::string>& qualAIStatusMessage() const { return qualAIStatusMessage_; }
    // The answer the AI status text is about, when it is about one: the
    // coding screen shows the text only while that answer is on screen.
    const std::optional<OrraQualResponseRef>& qualAIStatusResponse() const { return qualAIStatusResponse_; }
    void setQualAIStatusMessage(std::optional<std::string> message,
                                std::optional<OrraQualResponseRef> about = std::nullopt);

    bool isQualAIWorking() const { return isQualAIWorking_; }
    void setQualAIWorking(bool working);

    const OrraIntegrationWorkspace& integrationWorkspaceStorage() const { return integrationWorkspaceStorage_; }
    void setIntegrationWorkspaceStorage(OrraIntegrationWorkspace workspace);

    const OrraReportWorkspace& reportWorkspaceStorage() const { return reportWorkspaceStorage_; }
    void setReportWorkspaceStorage(OrraReportWorkspace workspace);

    bool isFieldStudioActive() const { return isFieldStudioActive_; }
    void setFieldStudioActive(bool active);

    const OrraFieldWorkspace& fieldWorkspaceStorage() const { return fieldWorkspaceStorage_; }
    void setFieldWorkspaceStorage(OrraFieldWorkspace workspace);

    OrraFieldScreen fieldScreen() const { return fieldScreen_; }
    void setFieldScreen(OrraFieldScreen screen);

    const std::optional<std::string>& fieldStatusMessage() const { return fieldStatusMessage_; }
    // Whether the message says that something failed or was left out; the
    // field studio's banner shows it as a failure. Announced with the message.
    bool fieldStatusIsFailure() const { return fieldStatusIsFailure_; }
    void setFieldStatusMessage(std::optional<std::string> message, bool failure = false);

    OrraPipelineStepID activePipelineStepID() const { return activePipelineStepID_; }

    // Grows by one whenever the dataset or its variables' metadata change, so
    // screens and caches can tell a changed dataset without comparing it.
    std::uint64_t datasetVersion() const { return datasetVersion_; }
    // Grows by one whenever the dataset's cells may have changed (a new
    // dataset), never for its variables' metadata alone.
    std::uint64_t datasetCellsVersion() const { return datasetCellsVersion_; }

    // ---- project lifecycle (OrraStudioStateLifecycle.cpp) ----

    bool hasOpenProject() const { return projectURL_.has_value(); }
    // The manifest's design; explanatory without a manifest or design.
    OrraStudyDesign selectedStudyDesign() const;
    // The number columns (DataVariable::isNumberColumn), in dataset order.
    std::vector<vantrel::DataVariable> numericVariables() const;

    // Asks for a location, creates an empty package there and opens it on
    // the Overview step (after confirmLeavingProject()).
    void newProject();
    // Asks for a package and opens it where it was left; a failure goes to statusMessage.
    void openProject();
    // The user's open (the open panel, a recent project, a file handed to
    // the application): the package opens and its work shows, the field
    // studio giving way and the pipeline at the step the project was last at
    // (Overview when none is remembered, or that step was Start or is not in
    // its design). A failure goes to statusMessage and leaves everything as
    // it was; a package no longer there also leaves the recent list (until
    // the next launch reads the stored list again). Changes of the open
    // project not on disk are asked about first (confirmLeavingProject()).
    // A package whose dataset and qualitative files are large (at least
    // kBackgroundOpenBytes) is read on a worker (isImporting() meanwhile),
    // the project open until then staying as it is, and taken in when read.
    // True when it opened, or its files are being read.
    bool openProjectReportingFailure(const std::filesystem::path& url);
    static constexpr std::uintmax_t kBackgroundOpenBytes = std::uintmax_t{2} << 20;
    // Thrown by openProject when the user cancelled one of its questions.
    struct OpenCancelled : std::exception {
        const char* what() const noexcept override { return "The open was cancelled."; }
    };
    // Reads the manifest first and switches only when it could be read; a
    // failure names the project ("Could not open the project <path>: <reason>").
    // A package another window holds is opened only as the user chooses
    // (a copy, or read-only; Cancel throws OpenCancelled). A package that
    // cannot be written here opens read-only, and the open says so. An area
    // file, the dataset's included, that cannot be read is named and never
    // written over while the project is open; one that cannot be decoded is
    // moved aside and named; one of a newer format opens read-only. Throws
    // the first failure and then leaves the state as it was. A package that
    // is not there fails with "Could not open the project: <path> could not
    // be found. It may have been moved or deleted."
    void openProject(const std::filesystem::path& url);
    // A file handed to the application (its command line, the desktop, a
    // second start): a project package (a folder, a ".vorra" path or its
    // manifest.json) opens as the user's open does, a field package opens in
    // the field studio, any other file is imported (into a project made for
    // it when none is open; an open project's data is replaced only after the
    // user confirmed "Replace the data of <title>?"). A path that cannot be opened says why in
    // statusMessage (an import's failure goes to importError, as every import's).
    void openHandedFile(const std::filesystem::path& path);
    // Writes, on the background writer after the writes already asked for,
    // what the project holds now: the manifest, the dataset (only with headers,
    // and only when its file does not already hold this version), then the
    // five areas; returns at once. When the writes are done: "Saved." and a
    // clean project (unless it was edited meanwhile), or, when any failed,
    // "Could not save project: <reason>" and the project stays dirty.
    void saveProject();
    // Asks for a new location (never inside the project) and writes the open
    // project there as it is now (manifest titled after the new name, dataset,
    // every area; an area whose file is held back as that file stands, a file
    // moved aside with its area); the open project stays open, and unchanged
    // on disk. The files are written on the background writer after the
    // writes already asked for, and the call returns at once ("Saving a copy
    // as <name>…"); edits made meanwhile stay in the project, not in the copy.
    // Then "Saved a copy as <name>." with what the copy lacks or holds
    // besides, or "Could not save a copy: <reason>" (the partial copy is
    // removed). A quit stops it and removes what it wrote (a quit taken back
    // asks for it again). True when the copy was asked for.
    bool saveProjectCopy();
    // Changes the manifest's design and writes the manifest; nothing without a
    // manifest. A write that fails or may not happen is said in statusMessage.
    void setStudyDesign(OrraStudyDesign design);

    // Whether the open project is read-only (another window holds it, or it
    // cannot be written here); every write is then refused aloud.
    bool isReadOnly() const { return readOnlyReason_.has_value(); }
    // Whether some change of the open project failed to reach its file (a
    // failed or refused write since the last save, not written since).
    bool hasChangesNotOnDisk() const { return !writesNotOnDisk_.empty(); }
    // Before the open project goes (quit, another project): when changes are
    // not on disk, asks "Save a copy", "Discard" or "Cancel"; true when it may
    // go (a copy was saved, or the user discarded the changes). The answer
    // holds once the project is replaced; a road that ends without replacing
    // it takes the answer back, as a Cancel (see AgreedLeave).
    bool confirmLeavingProject();
    // The project's long writes (its dataset's) stop first, as at a quit, and
    // a stopped one is asked about too ("Some changes to <title> are not
    // saved yet.", naming every area whose changes the answer lets go);
    // taken back, they are asked for again. Its other writes, a Save under
    // way among them, are not waited for: they land after the project went
    // (what a Save under way carries is not asked about), and a failure of
    // them is said then, and asked about at a quit.
    //
    // Before the window quits: the writes that grow with the data (the
    // dataset's, a save's dataset step, the field draft's new media, a copy)
    // stop where they are, their files left as last written, so the quit
    // waits for none of them; a stopped write of the project takes along
    // every write of it queued after it (they may name its rows), so the
    // project stays one whole state; then the question above. When the quit
    // is cancelled they are asked for again. A field draft whose write was
    // stopped (its new media) lacks the latest field edits: the quit asks
    // "Your latest field study edits are not in the local draft yet." with
    // "Finish the Draft" (written to its end, which no quit stops), "Discard"
    // (the draft in place stays) or "Cancel". A field package still being
    // saved is asked about first ("The field study package is still being
    // saved as <name>."): "Finish Saving" waits for it and takes it in as its
    // end would, "Quit Without It" stops it (the file at its name as it was).
    // A write of a project left earlier that failed after the leave is asked
    // about ("Some changes to <title> could not be saved after it was
    // closed."): "Quit Without Them" or "Cancel".
    // True when the window may quit.
    bool confirmQuitting();

    // The proposed package name for a project created for an import.
    static std::string sanitizedProjectFilename(std::string_view name);
    // "<title> copy.vorra", the name Save a Copy and Open a Copy propose,
    // cut to fit the disk (Files::proposedName: the title loses white space
    // at both ends and the dots it begins with, which would hide the copy);
    // one that shows nothing then is "Untitled Study".
    static std::string copyName(std::string_view title);
    // The names proposed names fall back to (Files::proposedName): a project
    // without a title, a new project, a field study without a title.
    static constexpr std::string_view kUntitledStudy = "Untitled Study";
    static constexpr std::string_view kDefaultProjectName = "My Mixed Methods Study";
    static constexpr std::string_view kFieldStudyName = "orra-field-study";

    // ---- pipeline navigation (OrraStudioStateNavigation.cpp) ----

    static OrraStudioScreen screen(OrraPipelineStepID step) { return screenForStep(step); }
    // The current design's step with activePipelineStepID; absent when not listed.
    std::optional<OrraPipelineStep> activePipelineStep() const;
    // Its 0-based position; 0 when the design does not list it.
    int activePipelineIndex() const;
    // Whether the current design's steps include the step.
    bool designLists(OrraPipelineStepID step) const;
    // Ignored for a step the current design does not list.
    void goToPipelineStep(OrraPipelineStepID step);
    // setStudyDesign, then keep the step, or fall back to overview / the first step.
    void applyStudyDesign(OrraStudyDesign design);

    // ---- import and roles (OrraStudioStateImport.cpp) ----

    struct VariableRoleSummary {
        std::int64_t quant = 0;
        std::int64_t text = 0;
        std::int64_t grouping = 0;
        std::int64_t identifier = 0;
        std::int64_t excluded = 0;
        std::int64_t total = 0;
        bool operator==(const VariableRoleSummary&) const = default;
    };

    // Every import asks first when it would replace the dataset of an open
    // project that has coded answers or quotes (the codes stay tied to row
    // numbers); Cancel changes nothing. While drafts are typed on answers
    // (the quote excerpt), it asks once the file is read, when it knows
    // which of their answers the new data keeps: those drafts are stored
    // first, on their answers; the others are named, and Replace lets them go.
    //
    // The import panel, then the file is read on a worker thread
    // (isImporting() meanwhile); back on the state's thread, a project is made
    // when none is open and the dataset is adopted. Ignored while an import runs.
    void importData();
    // Reads the file on the calling thread and adopts it (no project is made).
    void importData(const std::filesystem::path& url);
    // What the screens call for a given file (a drop, a field package, a file
    // handed to the application): the file is read and classified on a worker
    // thread; back on the state's thread a project is made when none is open
    // (the project panel of importData(), whose cancel drops the dataset with
    // its sentence in importError) and the dataset is adopted, when the project
    // is still the one the import began in. A request while one runs is
    // refused with a status sentence naming the file. isImporting() is true
    // meanwhile.
    void importDataInBackground(const std::filesystem::path& url);
    // An import's file, or a package for an open, is read (or copied) on a worker.
    bool isImporting() const { return importWorker_ != nullptr || openWorker_ != nullptr; }
    // The field-package panel, then importDataInBackground with the chosen file.
    void importFieldPackage();
    // A Narrix hand-off bundle becomes a new project: the bundle panel, the
    // save panel, then the bundle is read and the package written on a worker
    // thread (isImporting() meanwhile); back on the state's thread the package
    // opens on the codebook step with "Imported from Narrix: <n> cases, <m>
    // codes.". A failure sets importError and clears statusMessage, and the
    // open project stays; cancelling a panel only clears importError.
    // Ignored while an import runs.
    void importNarrixHandoff();
    // The package name proposed for a bundle: its folder name without every
    // ".vqual-handoff", then ".vorra"; "Narrix Import.vorra" when nothing remains.
    static std::string narrixProjectFilename(const std::filesystem::path& bundle);
    // The two panels of a Narrix import: the bundle, then the new project.
    static OpenPanelRequest narrixBundlePanel();
    static SavePanelRequest narrixProjectPanel(const std::filesystem::path& bundle);
    // The question before such a replacement, with Replace and Cancel:
    // "Replace the data of <title>?" over "Its <n> coded answers and <q>
    // quotes stay tied to row numbers and may no longer match their answers."
    // (no detail when there are neither), then the drafts typed on answers
    // the new data does not keep, each named with its words, which Replace
    // lets go and Cancel keeps (draftsLetGoSentence).
    static ConfirmationRequest replaceDataConfirmation(const std::string& title, std::size_t codedAnswers,
                                                       std::size_t quotes,
                                                       const std::vector<DraftEditors::AnswerDraft>& lettingGo = {});
    void setStrand(OrraVariableStrand strand, const vantrel::UUID& variableID);
    void applyInferredStrands();
    void applyStrandToTextVariables(OrraVariableStrand strand);
    void applyStrandToNumericVariables(OrraVariableStrand strand);
    VariableRoleSummary variableRoleSummary() const;
    // The Data Map's sample of a variable (VariableRoles::sampleValues), made
    // once per version of the cells for every column (here for a small
    // table); "" while a large table's are not made (sampleValuesOrStart).
    std::string sampleValue(const vantrel::DataVariable& variable) const;
    // Makes the sample values of the cells in hand unless they are kept: here
    // when every column's cells fit (cellsFitHere), else on a worker (which reads the cells where they lie), `ready` called
    // on this thread once they are kept. True when they are kept on return.
    bool sampleValuesOrStart(std::function<void()> ready);
    bool isSampleValuesRunning() const;
    std::int64_t qualVariableCount() const;
    // The missing-data summary of the analysed numeric variables, kept on the
    // cells and the variables it covers (a change of roles that leaves them
    // computes nothing). Every kept result is handed out shared with the
    // cache: a read copies nothing, and a reader keeps what it read however
    // the cache moves on.
    std::shared_ptr<const vantrel::MissingDataSummary> missingSummary() const;
    // For a screen: the summary when it is ready (kept, or computed here when
    // the cells of its variables fit, cellsFitHere); for a larger dataset it is computed on a worker, the call
    // returns null, and `ready` is called on this thread once it is kept
    // (then ask again).
    static constexpr std::size_t kBackgroundAnalysisCells = 1'000'000;
    std::shared_ptr<const vantrel::MissingDataSummary> missingSummaryOrStart(std::function<void()> ready);
    bool isMissingSummaryRunning() const;

    // ---- quantitative settings and analyses (OrraStudioStateQuant.cpp) ----

    std::vector<vantrel::DataVariable> descriptiveNumericVariables() const;
    std::vector<vantrel::DataVariable> groupingVariables() const;
    std::vector<vantrel::DataVariable> outcomeVariables() const;
    std::vector<vantrel::DataVariable> reliabilityCandidates() const;
    // The sentence naming the columns of numbers no figure reads that the
    // reader would show were they read (unreadColumnsSentence); empty for none.
    std::string unreadColumnsSentence(NumberColumnReader reader) const;
    std::optional<vantrel::DataVariable> selectedDescriptiveVariable() const;
    std::optional<vantrel::DataVariable> selectedDescriptiveGroupingVariable() const;
    std::optional<vantrel::DataVariable> selectedOutcomeVariable() const;
    std::optional<vantrel::DataVariable> selectedGroupVariable() const;
    std::vector<vantrel::DataVariable> selectedReliabilityItems() const;
    // Repairs the selections against the dataset in memory: no flag, no write.
    // True when they changed.
    bool refreshQuantDefaults();
    void toggleReliabilityItem(const std::string& name);
    vantrel::ItemMatrix reliabilityMatrix(const std::vector<vantrel::DataVariable>& variables) const;
    // The two analyses and the descriptives below are kept on their inputs
    // (dataset version, chosen variables, options): a repeated call, or one
    // after an unrelated change, returns the kept figures without rerunning.
    // Null is the analysis' own "no result". The results are shared with the
    // cache (a result of many items carries their whole inter-item matrix);
    // the reliability's construct name is the settings' of the moment.
    std::shared_ptr<const vantrel::ReliabilityResult> reliabilityResult() const;
    std::shared_ptr<const vantrel::GroupComparisonAnalysisResult> groupComparisonResult() const;
    // For a screen: the reliability of the selected items when it is ready
    // (kept, or computed here when the items' cells fit, cellsFitHere, and
    // they are fewer than kBackgroundReliabilityItems: the inter-item matrix
    // grows with their square); for more, it is computed on a worker
    // (which reads the items' cells where they lie), the call returns absent,
    // and `ready` is called on this thread once a result is kept (then ask
    // again). A null inside is the analysis' own "no result".
    static constexpr std::size_t kBackgroundReliabilityItems = 100;
    std::optional<std::shared_ptr<const vantrel::ReliabilityResult>>
    reliabilityResultOrStart(std::function<void()> ready);
    bool isReliabilityRunning() const;
    // Tests watch or hold the workers of the missing-data summary and the
    // reliability: the probe hears ("missing summary" or "reliability",
    // "start") on the worker before it reads any cell, and (…, "made") once
    // its figures are made, before they are posted back.
    static void setAnalysisWorkerProbeForTesting(
        std::function<void(std::string_view analysis, std::string_view step)> probe);
    // Tests watch where the codings are indexed: the probe hears, on the
    // thread that does it, each index made of a whole list of codings.
    static void setCodingIndexProbeForTesting(std::function<void()> probe);

    // For a screen: the group comparison of the current selections when it is
    // ready (kept, or computed here when its two columns' cells fit,
    // cellsFitHere); for a larger dataset the analysis starts
    // on a worker and the call returns absent, and `ready` is called on this
    // thread once a result is kept (then ask again). A null inside is the
    // analysis' own "no result".
    static constexpr std::size_t kBackgroundAnalysisRows = 20000;
    std::optional<std::shared_ptr<const vantrel::GroupComparisonAnalysisResult>>
    groupComparisonResultOrStart(std::function<void()> ready);
    bool isGroupComparisonRunning() const;

    // Stores the changed copy of the settings, sets the flag and writes the file.
    void commitQuantSettings(OrraQuantSettings settings);

    // The figures of the selected descriptives variable: its valid values
    // counted, and the engine's summary of its column (absent entries
    // missing) with the 0.95 Student t interval for the mean. Infinite values
    // are in no figure and not in the valid n; they are counted on their own.
    struct DescriptiveFigures {
        std::int64_t validN = 0;
        std::int64_t infiniteN = 0;
        vantrel::NotNumbers notNumbers; // cells neither numbers nor missing, in no figure
        std::optional<double> mean;
        std::optional<double> median;
        std::optional<double> standardDeviation;
        std::optional<double> minimum;
        std::optional<double> maximum;
        std::optional<double> skewness;
        std::optional<double> confidenceIntervalLower;
        std::optional<double> confidenceIntervalUpper;
        bool operator==(const DescriptiveFigures&) const = default;
    };
    // One group of the grouped descriptives, or one variable of the table of
    // all descriptives variables: count, mean and sample SD of its finite
    // values, and the counts of its infinite ones and of its cells that are
    // not numbers, left out.
    struct DescriptiveRow {
        std::string label;
        std::int64_t n = 0;
        std::int64_t infiniteN = 0;
        std::int64_t notNumberN = 0;
        std::optional<double> mean;
        std::optional<double> standardDeviation;
        bool operator==(const DescriptiveRow&) const = default;
    };
    // Absent without a selected variable.
    std::optional<DescriptiveFigures> descriptiveFigures() const;
    // The selected variable by the selected grouping: one row per group of
    // RowGroups (canonically equal labels are one group, shown in their first
    // spelling), in the order groups are listed everywhere
    // (RowGroups::displayOrder), a group without a
    // value with n = 0, then the rows without a group ("Without a G value")
    // when there are any; empty without both.
    std::vector<DescriptiveRow> groupedDescriptives() const;
    // The first `limit` descriptives variables, in list order, labelled by name.
    std::vector<DescriptiveRow> descriptiveTableRows(std::size_t limit) const;
    // The three above, for the descriptives screen.
    struct Descriptives {
        std::optional<DescriptiveFigures> figures;
        std::vector<DescriptiveRow> grouped;
        std::vector<DescriptiveRow> table;
        bool operator==(const Descriptives&) const = default;
    };
    // For a screen: the descriptives of the current choices (the table with
    // `limit` rows at most) when they are ready: kept, or computed here when
    // the cells of the columns they lack fit (cellsFitHere). Else what is
    // not kept is computed on a worker, the call returns absent, and `ready`
    // is called on this thread once the results are kept (then ask again).
    // Each figure depends on the cells alone, and is kept per column while
    // they stay: a change of roles computes only the columns it brings in.
    std::optional<Descriptives> descriptivesOrStart(std::size_t limit, std::function<void()> ready);
    bool isDescriptivesRunning() const;
    // What the descriptives lack, and what a run made of it (QuantAnalysisCache.hpp).
    struct DescriptivesWork;
    struct DescriptivesMade;

    // How often each kept analysis actually ran (for tests and benchmarks).
    struct QuantAnalysisRuns {
        std::int64_t descriptives = 0;
        std::int64_t grouped = 0;
        std::int64_t table = 0;         // tables that computed a row
        std::int64_t tableColumns = 0;  // the rows (columns) computed for them
        std::int64_t groupComparison = 0;
        std::int64_t reliability = 0;
        std::int64_t missingSummary = 0;
    };
    QuantAnalysisRuns quantAnalysisRuns() const;

    // ---- qualitative coding (OrraStudioStateQual.cpp) ----
    // Every edit changes the workspace in place (nothing else of it is copied),
    // sets isDirty and calls persistQualWorkspaceIfNeeded(); the background
    // writer replays the edit on its own copy and writes that copy as it was
    // after the edit (OrraQualWorkspaceJournal.hpp). Reads of coded answers go
    // through an index (response -> applications) kept in step with the
    // workspace, and the coded count is kept up to date by each toggle.

    struct QualCodingProgress {
        std::int64_t coded = 0;
        std::int64_t total = 0;
        bool operator==(const QualCodingProgress&) const = default;
    };

    // The first text variable named selectedVariableName; absent when no name
    // is selected or no text variable has it.
    std::optional<vantrel::DataVariable> selectedQualVariable() const;
    // The variable picker: "" stores no selection; then isDirty and persist.
    void setSelectedQualVariableName(const std::string& name);
    // Rows of the column (first column with that header) whose cell, trimmed,
    // is neither empty nor a missing-value marker, in row order.
    std::vector<OrraQualResponseRef> qualResponses(const std::string& variableName) const;
    // The same rows, shared: kept per column for the cells in hand (a change
    // of roles reads only a column it brings in); read here when not kept.
    // Null when no column has the name.
    std::shared_ptr<const std::vector<std::int64_t>> qualAnswerRows(const std::string& variableName) const;
    // For a screen: whether the answers of every text variable are kept. Those
    // not kept are read here when their cells fit (cellsFitHere), else on a
    // worker (which reads the cells where they lie), and `ready` is called on
    // this thread once they are kept (then ask again). The reads above, the
    // coding progress and coverage and the integration readiness then read
    // no cell.
    bool qualAnswersOrStart(std::function<void()> ready);
    bool isQualAnswersRunning() const;
    // For the coding list's filter: the rows of the variable's answers (kept,
    // qualAnswersOrStart) with a code (`coded`) or without, in row order, for
    // the codings as they are (qualCodingRevision). Made here for fewer than
    // kBackgroundAnalysisRows answers, else on a worker over the answers and
    // the codings' index as they are then (an edit meanwhile goes on a copy
    // of the index): absent then, and `ready` is called on this thread once
    // they are kept (then ask again). Null when the answers are not kept.
    std::shared_ptr<const std::vector<std::int64_t>>
    qualFilteredAnswerRowsOrStart(const std::string& variableName, bool coded, std::function<void()> ready);
    bool isQualFilterRunning() const;
    // The untrimmed cell; "" when the row or column does not exist.
    std::string qualResponseText(const OrraQualResponseRef& response) const;
    // Answers of the selected text variable with at least one code, and all of them.
    QualCodingProgress qualCodingProgress() const;
    std::optional<OrraQualCode> code(const vantrel::UUID& id) const;
    std::optional<OrraQualTheme> theme(const vantrel::UUID& id) const;
    // The first code (theme) of that name, trimmed, letter case and canonical
    // spelling aside, other than `except`: a name the codebook (the themes)
    // already has, which the add cards and the rows refuse.
    std::optional<vantrel::UUID> codeNamed(std::string_view name, std::optional<vantrel::UUID> except = {}) const;
    std::optional<vantrel::UUID> themeNamed(std::string_view name, std::optional<vantrel::UUID> except = {}) const;
    // The applications on the response, in stored order.
    std::vector<OrraQualCodeApplication> applications(const OrraQualResponseRef& response) const;
    bool isCodeApplied(const vantrel::UUID& codeID, const OrraQualResponseRef& response) const;
    // True when the response has at least one application (the coded filter).
    bool hasApplications(const OrraQualResponseRef& response) const;
    // Applications of the code over the whole workspace ("<n> uses").
    std::int64_t applicationCount(const vantrel::UUID& codeID) const;
    // Counts the changes of the coded answers. The answers whose applications
    // changed since a count taken earlier, so that a list of answers can follow
    // a toggle without reading every answer; absent when that cannot be told
    // (many changes ago, or the coding changed as a whole), and the list is read anew.
    std::uint64_t qualCodingRevision() const { return qualCodingRevision_; }
    std::optional<std::vector<OrraQualResponseRef>> qualCodingChangesSince(std::uint64_t revision) const;

    // A blank (trimmed) name changes nothing; the name is stored trimmed, the
    // definition as typed.
    void addCode(const std::string& name, const std::string& definition);
    // A blank (trimmed) name keeps the code's previous name (an empty name
    // would make the next refresh delete the code with its coded answers).
    void updateCode(const vantrel::UUID& id, const std::string& name, const std::string& definition);
    // Removes the code, its applications and its id from themes and quotes.
    void deleteCode(const vantrel::UUID& id);
    // Removes the first application of the code on the response, or adds one.
    void toggleCode(const vantrel::UUID& codeID, const OrraQualResponseRef& response);
    void addTheme(const std::string& name, const std::string& memo);
    void updateTheme(const vantrel::UUID& id, const std::string& name, const std::string& memo,
                     std::vector<vantrel::UUID> codeIDs);
    // Removes the theme and its id from every quote.
    void deleteTheme(const vantrel::UUID& id);
    void deleteQuote(const vantrel::UUID& id);
    // "Add to quote bank": the draft when not empty, else the response's text,
    // trimmed, with the codes applied to the response now. A blank text saves
    // nothing. Returns whether a quote was saved.
    bool saveQuote(const OrraQualResponseRef& response, const std::string& draft);

    // ---- trustworthiness (OrraStudioStateQual.cpp) ----

    // Answers of every text variable that carry an application, all answers,
    // and the share in whole percent (halves away from zero; 0 without
    // answers). Applications on cells that are not answers (now blank, or in a
    // column no longer a text variable) stay stored but are not counted, so
    // coded never exceeds total.
    struct QualCodingCoverage {
        std::int64_t coded = 0;
        std::int64_t total = 0;
        std::int64_t percent = 0;
        bool operator==(const QualCodingCoverage&) const = default;
    };

    // A trimmed finding first in the log, with outcome "Confirmed" and today's
    // date (the state's clock, the locale's medium style); a blank one does nothing.
    void addMemberCheck(const std::string& finding);
    // Replaces the first check with the record's id, all fields.
    void updateMemberCheck(const OrraQualMemberCheck& check);
    // Removes every check with the id.
    void deleteMemberCheck(const vantrel::UUID& id);
    // Stores the three notes as given; the member checks stay as stored.
    void saveCredibilityNotes(const OrraQualTrustworthinessRecord& notes);
    // One event per code, theme, application, quote and member check (in that
    // order of gathering), sorted newest first, equal times in gathering
    // order. A member check carries its stored day (its first moment; the
    // epoch, so last, when the day cannot be read) and the day's text.
    std::vector<OrraQualAuditEvent> qualAuditTrail() const;
    // The first `limit` events of qualAuditTrail, in its order, and the count
    // of all: only the events returned are made (a pass over the records'
    // moments finds them), so a screen that shows a few costs no string per coding.
    struct QualAuditTrailHead {
        std::vector<OrraQualAuditEvent> events;
        std::size_t total = 0;
    };
    QualAuditTrailHead qualAuditTrailHead(std::size_t limit) const;
    QualCodingCoverage qualCodingCoverage() const;

    // ---- AI suggestions (OrraStudioStateQualAI.cpp) ----

    // Pending suggestions of the response, in stored order.
    std::vector<OrraQualAISuggestion> pendingSuggestions(const OrraQualResponseRef& response) const;
    // Asks the cloud service (assist on, a key, cloud preferred) or the local
    // engine; returns at once, the outcome arrives later on this thread through
    // the event loop and is reported in qualAIStatusMessage.
    void suggestForResponse(const OrraQualResponseRef& response);
    // Adds proposed codes (once, ignoring case) when asked, applies the
    // suggested codes that are not yet applied and marks the suggestion accepted.
    void acceptSuggestion(const vantrel::UUID& id, bool addProposedCodes);
    void updateSuggestionStatus(const vantrel::UUID& id, OrraAISuggestionStatus status);
    // The project's two AI switches, as the coding screen sets them: stored,
    // the project marked dirty and written with the suggestions.
    void setQualAIProjectSettings(OrraQualAIProjectSettings settings);

    // ---- integration and joint displays (OrraStudioStateIntegration.cpp) ----

    // What the integration overview reports as ready.
    struct IntegrationReadiness {
        bool quantReady = false;        // some numeric variable for descriptives
        bool qualReady = false;         // a codebook and a coded response of the selected text variable
        std::int64_t rigorComplete = 0; // checklist items done
        std::int64_t rigorTotal = 0;    // checklist items
        bool operator==(const IntegrationReadiness&) const = default;
    };

    // The display with selectedJointDisplayID; the first display when none is
    // selected; absent when the selected id names no display.
    std::optional<OrraJointDisplay> selectedJointDisplay() const;
    IntegrationReadiness integrationReadiness() const;
    // A new display first in the list and selected; the title is kept exactly
    // as passed and nothing is validated (unknown columns give no rows). The
    // rows of a large table are made on a worker: the display comes once they
    // are (isJointDisplayRunning meanwhile), in the project it was asked in.
    void buildJointDisplay(const std::string& title, const std::string& groupVariableName,
                           const std::string& outcomeVariableName, const std::vector<vantrel::UUID>& themeIDs);
    // Recomputes the rows from the current dataset and codes; a row keeps the
    // narrative of the old row with its group label. Nothing for an unknown id.
    void regenerateJointDisplay(const vantrel::UUID& id);
    bool isJointDisplayRunning() const;
    // Sets the summary and the narratives of the rows named in the map.
    void updateJointDisplayNarratives(const vantrel::UUID& id, const std::string& summary,
                                      const std::map<vantrel::UUID, std::string>& rowNarratives);
    // A new "partial" note first in the list; nothing for a blank title.
    void addConvergenceNote(const std::string& title);
    // Replaces the note with the same id as a whole.
    void updateConvergenceNote(const OrraConvergenceNote& note);
    void deleteConvergenceNote(const vantrel::UUID& id);
    void setRigorItemComplete(const std::string& itemID, bool complete, const std::string& notes);

    // ---- mixed-methods step records (OrraStudioStateIntegration.cpp) ----
    // Adds put a new record first; those with a text trim it and do nothing
    // at all for a blank one. Updates replace the first record with the same
    // id as a whole (never append); deletes remove every record with the id.
    // Both set the flag and write also when no record matched.
    void addQuantResultToExplain(const std::string& title, const std::string& variableName);
    void updateQuantResultToExplain(const OrraQuantResultToExplain& record);
    void deleteQuantResultToExplain(const vantrel::UUID& id);
    void addQuantToQualLink(const std::string& quantLabel);
    void updateQuantToQualLink(const OrraStrandLink& record);
    void deleteQuantToQualLink(const vantrel::UUID& id);
    void addQualToQuantMeasure(const std::string& proposedVariable);
    void updateQualToQuantMeasure(const OrraThemeToMeasure& record);
    void deleteQualToQuantMeasure(const vantrel::UUID& id);
    void addMergeCompareRow();
    void updateMergeCompareRow(const OrraMergeCompareRow& record);
    void deleteMergeCompareRow(const vantrel::UUID& id);
    void addContextualLensReview();
    void updateContextualLensReview(const OrraContextualLensReview& record);
    void deleteContextualLensReview(const vantrel::UUID& id);
    void addMetaInference(const std::string& title);
    void updateMetaInference(const OrraMetaInference& record);
    void deleteMetaInference(const vantrel::UUID& id);
    // The single records are stored whole as passed (a rating is not clamped).
    void updateQualSamplingPlan(const OrraQualSamplingPlan& plan);
    void updateEvidenceStrength(const OrraEvidenceStrengthReview& review);

    // ---- report (OrraStudioStateReport.cpp) ----

    OrraReportComposerInput reportComposerInput() const;
    // For a screen: the same input once the report's quantitative figures are
    // ready (kept, or made here when the cells of the columns they read fit,
    // cellsFitHere); else those missing are made on workers (the descriptive
    // lines, the reliability, the group comparison), the call returns absent,
    // and `ready` is called on this thread as each is kept (then ask again).
    std::optional<OrraReportComposerInput> reportComposerInputOrStart(std::function<void()> ready);
    bool isReportLinesRunning() const;
    // Composes the report here (from the figures kept) and writes it as UTF-8
    // text, atomically, on the background writer: once it is on disk the
    // status line says so, and `done` is called on this thread with absent, or
    // with the write's failure. Refuses a file name holding a line break at
    // once (throws, Files::checkChosenName).
    using ExportDone = std::function<void(std::optional<std::string> failure)>;
    void exportReport(const std::filesystem::path& url, ExportDone done = {});
    // The file name the export panel suggests: "<title> — Orra Report.txt"
    // ("Untitled Study" without a manifest). A title comes from a file that may
    // have been written elsewhere, so every "/" and control character in it
    // becomes "-" and its direction controls and invisible characters are
    // left out: the suggestion always names one file in the chosen folder,
    // shown as it is spelled.
    // A title too long for a 255-byte name is shortened between two
    // characters; the name always ends " — Orra Report.txt".
    static std::string suggestedReportFilename(const std::optional<OrraProjectManifest>& manifest);
    // Runs the save panel "Export Report" (plain text only) with that name;
    // absent when cancelled.
    std::optional<std::filesystem::path> chooseReportExportLocation();

    // ---- field study (OrraStudioStateField.cpp) ----
    // Field edits stay apart from the open project: they never set isDirty.
    // Every edit stores the changed copy of the field workspace back (an edit
    // of the active case only that case), queues the draft's write on the
    // background writer (the latest edit wins)
    // and shows kFieldDraftNotice; a draft that could not be stored replaces
    // the notice with "Could not save the local draft: <reason>. Save a
    // .vorrafield package to keep your changes." once the write has failed.

    static constexpr std::string_view kFieldDraftNotice =
        "Draft saved locally. Save a .vorrafield package when you want to continue on iPad or reopen on desktop.";
    // One window at a time keeps the draft (SettingsStore::claim, taken as
    // the state starts): another window on the same settings (two started
    // without a session bus) starts from the draft, writes none, and says so
    // in place of the notice, so it never replaces a draft the first called saved.
    static constexpr std::string_view kFieldDraftHeldElsewhere =
        "The local draft is open in another Orra Studio window: field study edits here are not saved locally. Save "
        "a .vorrafield package to keep them.";

    // Opens the field studio on a new study. When the study held differs from
    // a new one (its time and the blank case's date aside) the user chooses:
    // Continue (open it as it is), Start New, or Cancel.
    void startNewFieldStudy();
    // Out of range: nothing at all happens.
    void selectFieldCase(std::int64_t index);
    // "P" + the new number of cases (at least three digits), made active.
    void addFieldCase();
    void addFieldInstrumentItem(const std::string& type);
    void addFieldPrompt();
    // The first item or prompt with the id.
    void updateFieldInstrumentItem(const std::string& id, const std::function<void(OrraFieldInstrumentItem&)>& mutate);
    void updateFieldPrompt(const std::string& id, const std::function<void(OrraFieldPrompt&)>& mutate);
    // Every item or prompt with the id, and every case's answer to it.
    void deleteFieldInstrumentItem(const std::string& id);
    void deleteFieldPrompt(const std::string& id);
    // The active case's rating (a new empty one first) or answer; nothing
    // changes without an active case, but the draft is saved all the same.
    void updateFieldRating(const std::string& itemID, const std::function<void(OrraFieldRating&)>& mutate);
    void updateFieldOpenResponse(const std::string& promptID, const std::string& response);
    // The edit rule for the screens' bindings: a change of the study, or of
    // the active case (none active: no change, the draft is saved all the same).
    void updateFieldWorkspace(const std::function<void(OrraFieldWorkspace&)>& mutate);
    void updateActiveFieldCase(const std::function<void(OrraFieldCase&)>& mutate);

    // The save panel, then the package is written on a worker thread
    // (isImporting() meanwhile, as for an open; ignored while one runs) from
    // the study as it stood at the click; the outcome in fieldStatusMessage.
    // Edits made meanwhile stay in the study (and count as not saved); the
    // consent and note times the package records are kept with the study.
    // Closing the state meanwhile stops the write and leaves the file as it was.
    void saveFieldPackage();
    // The open panel, then openFieldPackage with the chosen file.
    void openFieldPackage();
    // The package is read on a worker thread (isImporting() meanwhile) and
    // replaces the field study here, on the state's thread, which then shows.
    // When the study held differs from the package last saved or opened (and
    // from a new study), the user first chooses, as for a new study: Start
    // New replaces it; Continue or Cancel keep it. A failure goes to
    // fieldStatusMessage and to statusMessage as "Could not open <name>:
    // <reason>" (from the panel, to fieldStatusMessage only). Ignored while an
    // import runs.
    void openFieldPackage(const std::filesystem::path& package);
    // The study's cases become the dataset of the open project, or of a new
    // one made through the save panel; the field studio closes. An open
    // project that holds a dataset is replaced only when the user confirms
    // "Replace the data of <title>?". The dataset is built from the study's
    // manifest on a worker thread (isImporting() meanwhile); the rest follows
    // on the state's thread. Ignored while an import runs.
    void handoffFieldStudyToAnalysis();
    // The file-name form of a study title: lower-case a-z and 0-9 with "-"
    // between runs, at most 64 characters; "orra-field-study" when none is left.
    static std::string safeProjectName(std::string_view title);

    // ---- area load, persist and refresh (OrraStudioStateAreas.cpp) ----
    // The five loaders run while a project opens (in this order); each takes the
    // area's defaults when the file is missing or cannot be read or decoded, and
    // a file that exists but could not be loaded is moved aside (reported in
    // statusMessage) so that no later write destroys it. The writers do nothing
    // without an open project and drop a store error; saveProject() uses the
    // reporting variants below.

    // What an open reads of a package's files: the dataset and each area's
    // record, or the failure its store threw. Read on any thread (the large
    // ones on a worker), taken in by the loaders on the state's thread.
    template <typename Kept> struct ReadRecord {
        using Record = Kept;
        std::optional<Record> record;
        std::exception_ptr failure;
        // The record read (absent: no file), or the failure thrown again.
        std::optional<Record> take() {
            if (failure) std::rethrow_exception(failure);
            return std::move(record);
        }
    };
    // Response -> applications and code -> use count (OrraQualCodingIndex.hpp).
    class QualCodingIndex;
    // setQualWorkspaceStorage with the workspace's codings indexed with it (an
    // open's worker makes the index): in place before the change is announced,
    // so the screens that follow it index nothing; absent: made on first use.
    void replaceQualWorkspace(OrraQualWorkspace workspace, std::shared_ptr<QualCodingIndex> index);
    struct ProjectFiles {
        ReadRecord<vantrel::ImportedDataset> dataset;
        ReadRecord<OrraQuantSettings> quantSettings;
        ReadRecord<OrraQualWorkspace> qualWorkspace;
        // The codings of the workspace read, indexed where it was read (a
        // large package's on the open's worker), so the take-in and the
        // first screen that counts uses index nothing.
        std::shared_ptr<QualCodingIndex> qualCodingIndex;
        ReadRecord<std::vector<OrraQualAISuggestion>> qualAISuggestions;
        ReadRecord<OrraQualAIProjectSettings> qualAISettings;
        ReadRecord<OrraIntegrationWorkspace> integration;
        ReadRecord<OrraReportWorkspace> report;
        // Set by a reopen's worker when the table read holds the same cells
        // as the one in hand when the read began: that table's
        // datasetCellsVersion, so the state's thread compares no rows.
        std::optional<std::uint64_t> sameCellsAs;
        // The default scale the quantitative settings read need over the
        // dataset read (QuantVariables::neededDefaultScale), worked out by the
        // open's worker (workOutDefaultScale), so the take-in reads no column.
        std::optional<QuantVariables::DefaultScale> defaultScale;
        // Works it out here; false when a stop came first.
        bool workOutDefaultScale();
    };
    // When `othersMayWrite` (the package is open read-only: another window
    // may save it), the files are read as one state
    // (OrraProjectArchive::readAsOneState): its refusal, after files that
    // kept changing, is thrown.
    static ProjectFiles readProjectFiles(const std::filesystem::path& package, bool othersMayWrite);

    void loadQuantSettings(const std::filesystem::path& from, ProjectFiles& files);
    void persistQuantSettingsIfNeeded();

    void loadQualWorkspace(const std::filesystem::path& from, ProjectFiles& files);
    void persistQualWorkspaceIfNeeded();
    // Re-validates the qualitative workspace against the dataset and codebook:
    // no flag, no write. True when it changed.
    bool refreshQualDefaults();
    // Variables whose assigned kind is textResponse, in dataset order.
    std::vector<vantrel::DataVariable> qualTextVariables() const;

    void loadQualAIData(const std::filesystem::path& from, ProjectFiles& files);
    void persistQualAIDataIfNeeded();
    // Keeps in every suggestion only the code ids of the current codebook.
    void pruneQualAISuggestions();

    void loadIntegrationWorkspace(const std::filesystem::path& from, ProjectFiles& files);
    void persistIntegrationWorkspaceIfNeeded();
    // Default rigor items when none; a dangling selected display repaired.
    void refreshIntegrationDefaults();

    void loadReportWorkspace(const std::filesystem::path& from, ProjectFiles& files);
    void persistReportWorkspaceIfNeeded();

    // Area and dataset files are written in the background, in order; this
    // returns once every write asked for so far has reached its file (tests
    // and code that read a file right after an edit call it).
    void flushAreaWrites();
    // The files a project's own writes go to, each named by its place in the
    // package, with whether its write may be stopped (it grows with the data)
    // and its place among a Save's writes (0 the first): the dataset's, the
    // other areas' in the order a save writes them, the manifest.
    struct ProjectWriteFile {
        std::filesystem::path file;
        bool growsWithData = false;
        int saveStep = 0;
    };
    static std::vector<ProjectWriteFile> projectWriteFiles();

signals:
    void selectionChanged();
    void manifestChanged();
    void projectURLChanged();
    void datasetChanged();
    void recentProjectsChanged();
    void statusMessageChanged();
    void importErrorChanged();
    void isDirtyChanged();
    void isImportingChanged();
    void quantSettingsStorageChanged();
    void qualWorkspaceStorageChanged();
    void qualAISuggestionsStorageChanged();
    void qualAIProjectSettingsStorageChanged();
    void qualAIStatusMessageChanged();
    void isQualAIWorkingChanged();
    void integrationWorkspaceStorageChanged();
    void reportWorkspaceStorageChanged();
    void isFieldStudioActiveChanged();
    void fieldWorkspaceStorageChanged();
    void fieldScreenChanged();
    void fieldStatusMessageChanged();
    void activePipelineStepIDChanged();

private:
    // ---- private setters of the published fields (OrraStudioState.cpp) ----
    void setManifest(std::optional<OrraProjectManifest> manifest);
    void setProjectURL(std::optional<std::filesystem::path> url);
    // `sameCells`: the caller knows the table holds the cells of the one in
    // hand (see ProjectFiles::sameCellsAs), so only the variables are compared.
    // The table replaced is let go on the writer's thread.
    void setDataset(vantrel::ImportedDataset dataset, bool sameCells = false);
    // Whether two datasets hold the same cells: all but their variables.
    static bool sameCells(const vantrel::ImportedDataset& a, const vantrel::ImportedDataset& b);
    void setRecentProjects(std::vector<std::filesystem::path> recents);
    void setStatusMessage(std::optional<std::string> message);
    void setImportError(std::optional<std::string> message);
    void setActivePipelineStepID(OrraPipelineStepID step);

    std::chrono::system_clock::time_point now() const;
    std::chrono::sys_seconds nowSeconds() const;
    SettingsStore& settings() const { return *services_.settings; }
    FileDialogs& dialogs() const { return *services_.dialogs; }
    // The one place the window's questions are asked, each under its name.
    ChoiceAnswer ask(WindowQuestion question, ChoiceRequest request) const {
        request.question = question;
        return services_.alerts->choose(request);
    }
    bool ask(WindowQuestion question, ConfirmationRequest request) const {
        request.question = question;
        return services_.alerts->confirm(request);
    }

    // ---- project lifecycle (OrraStudioStateLifecycle.cpp) ----
    void loadRecents();
    void addRecent(const std::filesystem::path& url);
    void saveRecents();
    // Shows the open project's work: leaves the field studio and goes to the
    // remembered step, else Overview.
    void showOpenProjectWork();

    // ---- pipeline navigation (OrraStudioStateNavigation.cpp) ----
    // The step of the open project, kept for its next open (never Start),
    // stored on the background writer under this key and the package's path.
    void rememberProjectStep(OrraPipelineStepID step);
    static constexpr std::string_view kProjectStepWriteKeyPrefix = "project step: ";
    std::optional<OrraPipelineStepID> rememberedProjectStep(const std::filesystem::path& url) const;

    // ---- card drafts a button cannot store (OrraStudioStateDrafts.cpp) ----
    // What the open project's cards changed since their texts were last read
    // or kept becomes pending (heldPending_), and is written to the settings
    // on the background writer under this key when anything changed, or when
    // the last write failed (`length`: a quit's try runs to its end).
    void keepHeldDrafts(OrraAreaWriter::Length length = OrraAreaWriter::Length::bounded);
    static constexpr std::string_view kHeldDraftsWriteKeyPrefix = "held drafts: ";
    // Queues the write of what is pending for the entry into the settings.
    void writeHeldDrafts(const std::string& entry, OrraAreaWriter::Length length);
    // The open project changes: what the cards of the one left hold is kept,
    // and the cards of the one opened (`package` as it was opened, with its
    // manifest, read-only or not) take back what the settings keep for it,
    // with what this window changed that is not yet written.
    void switchHeldDrafts(const std::filesystem::path& package, const OrraProjectManifest& manifest, bool readOnly);
    // "Saved.", or the sentence naming the cards that hold what is not stored,
    // followed by kHeldDraftsNotKept while their settings write has failed.
    std::string savedSentence() const;
    // At a quit, after the field draft's question: held drafts whose settings
    // write failed are written again, to their end; when that fails too, the
    // quit asks (WindowQuestion::heldDraftsNotKept). An answer that quits
    // without them lets them go, so the window's close that follows the quit
    // does not ask again.
    bool keepHeldDraftsAtQuit();

    // ---- import and roles (OrraStudioStateImport.cpp) ----
    // When an import asks before it replaces the open project's dataset:
    // only when coded answers or quotes are tied to its rows (the user chose
    // to import in the window), or whenever it holds data (a file handed to
    // the window from outside); and whenever drafts are typed on answers the
    // new data does not keep.
    enum class ReplaceQuestion { whenCodesTied, whenDataHeld };
    // One import: the file, the label of its status text, whether a project
    // is made for it when none is open, the project it began in, the coded
    // answers and quotes the user agreed to leave behind (absent: not asked
    // before the read, as drafts typed on answers wait for the data), and
    // when it asks.
    struct ImportJob {
        std::filesystem::path url;
        std::string sourceLabel;
        bool makesProject = false;
        std::optional<std::filesystem::path> startedIn;
        std::optional<std::pair<std::size_t, std::size_t>> confirmedCodes;
        ReplaceQuestion question = ReplaceQuestion::whenCodesTied;
    };
    // The job for a file, once the user agreed to any replacement; absent
    // when they cancelled.
    std::optional<ImportJob> prepareImport(const std::filesystem::path& url, std::string sourceLabel, bool makesProject,
                                           ReplaceQuestion question = ReplaceQuestion::whenCodesTied);
    // importDataInBackground with the given question.
    void importInBackground(const std::filesystem::path& url, ReplaceQuestion question);
    // A project given to an import, on every import road: one of this
    // workspace opens; one of the browser-hosted workspace is named in
    // importError with the way to open it there. True when the file was one.
    bool handledAsProject(const std::filesystem::path& url);
    // Coded answers and quotes of the open project that a new dataset would
    // leave tied to row numbers; (0, 0) without an open project.
    std::pair<std::size_t, std::size_t> codesTiedToRows() const;
    // Asks before replacing the data of a project with those codes; true
    // when there are none or the user chose Replace.
    bool confirmReplacingData(std::pair<std::size_t, std::size_t> codes);
    // Asks replaceDataConfirmation about the open project; true for Replace.
    bool askToReplaceData(std::pair<std::size_t, std::size_t> codes,
                          const std::vector<DraftEditors::AnswerDraft>& lettingGo);
    // Whether the question is asked whatever is tied to the rows: a file
    // handed from outside, or a field hand-off, when the project holds data.
    bool asksWhateverIsTied(ReplaceQuestion question) const;
    // The drafts typed on answers that the new data does not keep: the words
    // in its row and field differ (trimmed), or there is no such row or field.
    std::vector<DraftEditors::AnswerDraft> draftsReplacedBy(const vantrel::ImportedDataset& incoming) const;
    // Just before the new data replaces the open project's: asks when
    // drafts are typed on answers it does not keep, when the question was
    // not asked before the read and its road asks whatever is tied, or when
    // the coded answers and quotes differ from those `agreed` to; on
    // Replace, lets go of those drafts and stores every other draft typed on
    // an answer first, on its answer. False: Cancel, nothing changed.
    bool agreeToReplaceData(const vantrel::ImportedDataset& incoming,
                            const std::optional<std::pair<std::size_t, std::size_t>>& agreed,
                            ReplaceQuestion question);
    // "Replace lets go of the quote excerpt typed on Case 2 of comment
    // ("Parking was hard"), which is not stored yet: …. Cancel keeps it."
    static std::string draftsLetGoSentence(const std::vector<DraftEditors::AnswerDraft>& lettingGo);
    // How many characters of a draft's words the question quotes.
    static constexpr std::size_t kLetGoWordsShown = 40;
    // A dataset as read, and what its adoption derives from its data, worked
    // out where it was read: the inferred roles and the default scale under
    // them (absent when the dataset was read on this thread).
    struct ReadDataset {
        vantrel::ImportedDataset dataset;
        std::optional<QuantVariables::DefaultScale> defaultScale;
    };
    // Gives the dataset's variables their inferred roles and works out the
    // default scale under them; on the worker that read it.
    static void deriveAdoptionDefaults(ReadDataset& read);
    // Reads the job's file on a worker thread and finishes it on this one.
    void startBackgroundImport(ImportJob job);
    // The end of every import on the state's thread: dropped when another
    // project is open now; asks again when codes were added meanwhile; the
    // error's sentence, or a project when the job makes one, then adoption.
    void finishImport(const ImportJob& job, std::shared_ptr<ReadDataset> read, std::optional<std::string> error);
    // Without an open project, asks where to save a new one and makes it with
    // the dataset read in it (makeProjectWithDataset), then adopts it there;
    // a failure goes to importError. The user's cancel of the panel drops
    // the dataset, said in statusMessage.
    void ensureProjectForImport(std::shared_ptr<ReadDataset> read, const std::string& sourceLabel);
    // A new project made with its first dataset, for an import or a field
    // hand-off when none is open: the manifest and the dataset (its roles
    // given) are written on the import worker into a package made out of
    // sight (OrraProjectArchive::PackageInMaking) and put at `location` only
    // once whole, so a stop, a failure or a kill at any moment leaves the
    // whole project there or none. It then opens here with the dataset in
    // hand (nothing is read back) and `opened` runs; nothing opens and
    // `failed` gets the sentence when it could not be made or opened. The
    // dataset's default scale, when the caller has not worked it out
    // (`defaultScale`), is worked out on the worker too. Another project
    // opened since the road began in `startedIn` stays (openMadeProject).
    void makeProjectWithDataset(const std::filesystem::path& location, OrraProjectManifest manifest,
                                std::shared_ptr<vantrel::ImportedDataset> dataset,
                                std::optional<QuantVariables::DefaultScale> defaultScale,
                                const std::optional<std::filesystem::path>& startedIn, std::function<void()> opened,
                                std::function<void(std::string failure)> failed);
    // The open of a project just made, with the dataset its file holds and
    // that dataset's default scale. Another project opened meanwhile stays;
    // false, with the sentence in statusMessage (or importError for a failed
    // open), when the new one is not opened.
    bool openMadeProject(const std::filesystem::path& location, vantrel::ImportedDataset dataset,
                         const std::optional<std::filesystem::path>& startedIn,
                         std::optional<QuantVariables::DefaultScale> defaultScale);
    // Opens the package a Narrix import wrote, or reports the import's failure;
    // `leftOut` says what the bundle held that the project could not take.
    // Another project opened since the import began (`startedIn`) stays, as
    // at openMadeProject.
    void finishNarrixImport(std::optional<std::filesystem::path> projectURL, std::int64_t rowCount,
                            std::int64_t codesImported, const std::string& leftOut,
                            std::optional<std::string> error,
                            // the package's files as the import's worker read them
                            std::shared_ptr<ProjectFiles> files,
                            const std::optional<std::filesystem::path>& startedIn);
    // setStudyDesign with the manifest's write queued on the background
    // writer (a failure reaches statusMessage when it is collected): the
    // adoption of a dataset, whose own large write a sync here would wait for.
    void setStudyDesignInBackground(OrraStudyDesign design);
    void changeStudyDesign(OrraStudyDesign design, bool inBackground);
    void adoptDataset(vantrel::ImportedDataset dataset, const std::string& sourceLabel,
                      std::optional<QuantVariables::DefaultScale> defaultScale = std::nullopt);
    // The adoption of the dataset the state holds now: with `inItsFile`, one
    // a project was just made with, whose roles are given and whose file
    // holds it already (it is not written again).
    void adoptHeldDataset(const std::string& sourceLabel, std::optional<QuantVariables::DefaultScale> defaultScale,
                          bool inItsFile);
    // After the dataset in memory changed: the quantitative and qualitative
    // choices are repaired against it, and the dataset's write is queued with
    // the writes of the choices that changed behind it, so the files on disk
    // name only the variables of the dataset on disk. False when the dataset's
    // write was not queued (no project, the empty dataset, a refusal, which is
    // said): the choices then stay in memory, as the dataset does. Without
    // `writeDataset` (its file holds it already) only the choices are written.
    bool followDatasetChange(bool writeDataset = true);
    void mutateAllStrands(const std::function<OrraVariableStrand(const vantrel::DataVariable&)>& rule);
    // Stores changed variable metadata without copying or comparing the rows.
    void replaceVariables(std::vector<vantrel::DataVariable> variables);
    // The running background import; joined before the state goes away.
    std::unique_ptr<std::jthread> importWorker_;
    // The worker reading (or copying) a package for an open, beside an
    // import's: a large open asked for while a file is imported is read
    // there too. Joined before the state goes away.
    std::unique_ptr<std::jthread> openWorker_;
    // What an open's worker sends back to the state's thread; dropped, and
    // let go on the writer's thread (it may hold a table read), once a later
    // open has taken the worker over.
    using OpenReply = std::function<void(std::function<void()>)>;
    // Starts `work` on the open's worker, which reads (or copies) the package
    // `reading` names for an open (isImporting() meanwhile, the open's road
    // held). An open still under way there is asked to stop and is joined by
    // the new worker before `work` runs: the later open wins, the window's
    // thread waits for neither, and nothing of the earlier is taken in.
    void startOpenWorker(std::optional<std::filesystem::path> reading,
                         std::function<void(std::stop_token, const OpenReply& back)> work,
                         std::function<void(std::string)> failed);
    // Counts the opens started on the worker; a reply of an earlier one is dropped.
    std::uint64_t openRuns_ = 0;
    // Starts a worker in `slot` with `body`. When no thread can start,
    // nothing runs and `failed` reports the sentence that says so.
    template <typename Body, typename Failed>
    void startWorkerIn(std::unique_ptr<std::jthread>& slot, Body&& body, Failed&& failed) {
        try {
            slot = std::make_unique<std::jthread>(vantrel::WorkerThread::start(std::forward<Body>(body)));
        } catch (const vantrel::WorkerStartError& error) {
            failed(std::string(error.what()));
            return;
        }
        emit isImportingChanged();
    }
    template <typename Body, typename Failed>
    void startImportWorker(Body&& body, Failed&& failed) {
        startWorkerIn(importWorker_, std::forward<Body>(body), std::forward<Failed>(failed));
    }

    // ---- quantitative settings and analyses (OrraStudioStateQuant.cpp) ----
    // The kept analysis results, made on first use (QuantAnalysisCache.hpp).
    struct QuantCache;
    QuantCache& quantCache() const;
    // Whether work that reads `columns` columns of the dataset's cells is made
    // on this thread: below kBackgroundAnalysisRows rows and
    // kBackgroundAnalysisCells cells. Every analysis and figure that may go to
    // a worker decides by it, so a wide table goes there however few its rows.
    bool cellsFitHere(std::size_t columns) const;
    // What the descriptives of the current choices lack, up to `limit` table rows.
    DescriptivesWork missingDescriptives(std::size_t limit, bool figures, bool grouped) const;
    // Computes the work here and keeps it.
    void makeDescriptivesHere(const DescriptivesWork& work) const;
    // Keeps what the worker made, when it belongs to the current cells, and
    // tells the waiting screens.
    void finishDescriptives(DescriptivesMade made);
    // Asks the descriptives' worker to stop and waits for the read it has in
    // hand: after this it reads none of the dataset's cells.
    void stopReadingCells();
    // Keeps a result computed on the worker and tells the waiting screens.
    void finishGroupComparison(std::uint64_t datasetVersion, std::vector<std::string> names,
                               std::shared_ptr<const vantrel::GroupComparisonAnalysisResult> result);
    mutable std::shared_ptr<QuantCache> quantCache_;
    // The default scale worked out for the dataset's table (none until it is
    // needed, or handed over by the import that read the table).
    std::optional<QuantVariables::DefaultScale> defaultScale_;

    // ---- qualitative coding (OrraStudioStateQual.cpp) ----
    using QualEdit = OrraQualWorkspaceJournal::Edit;
    // Makes the edit on the workspace in place and hands it to the writer's
    // copy; announces the workspace when it changed. An edit that changes the
    // applications keeps the index only when the caller brought it up to date
    // (`indexKept`). Returns whether anything changed.
    bool applyQualEdit(const QualEdit& edit, bool indexKept);
    // The edit rule: the edit, then isDirty and the write.
    void commitQualEdit(const QualEdit& edit, bool indexKept = true);
    // The index (declared above), built on first use after the workspace
    // was replaced whole, unless the open read it with the workspace.
    const QualCodingIndex& qualCodingIndex() const;
    QualCodingIndex& qualCodingIndexForEdit();
    mutable std::shared_ptr<QualCodingIndex> qualCodingIndex_;
    // The index goes (it is built again when read), and so do what is kept of
    // the coded answers: the coded count and the changes since a revision.
    void resetQualCodingIndex();
    void qualCodingChangedWhole();
    // One response's applications changed (a toggle, the index already updated).
    void qualResponseCodingChanged(const OrraQualResponseRef& response, bool wasCoded);
    std::uint64_t qualCodingRevision_ = 0;
    // Toggled responses by revision, the latest few; complete after qualCodingChangesFrom_.
    std::deque<std::pair<std::uint64_t, OrraQualResponseRef>> qualCodingChanges_;
    std::uint64_t qualCodingChangesFrom_ = 0;
    // The coded count of the selected variable, for the dataset version and
    // variable it was counted for; each toggle moves it.
    struct QualProgressCount {
        std::uint64_t datasetVersion = 0;
        std::string variableName;
        QualCodingProgress progress;
    };
    mutable std::optional<QualProgressCount> qualProgressCount_;
    // Whether the response is an answer of its column (as qualResponses lists them).
    bool isQualAnswer(const OrraQualResponseRef& response) const;
    // The answer rows of the columns given, those not kept read here and kept.
    void readQualAnswersHere(const std::vector<std::size_t>& columns) const;
    // The writer's copy of the workspace. In step while every edit since its
    // last restart was recorded; out of step after the workspace was replaced
    // whole, or edited while no write could follow (no project, read-only,
    // its file held back). A write first restarts it from a copy of the whole.
    std::shared_ptr<OrraQualWorkspaceJournal> qualJournal_ = std::make_shared<OrraQualWorkspaceJournal>();
    mutable bool qualJournalInStep_ = false;
    // Brings the journal into step: a copy of the whole workspace.
    void restartQualJournalIfNeeded() const;
    bool qualWritesMayFollow() const;

    // ---- AI suggestions (OrraStudioStateQualAI.cpp) ----
    // What a suggestion request is for: the project open when it was made, the
    // generation of requests it belongs to, the answer and that answer's text.
    struct QualAIRequest {
        std::optional<std::filesystem::path> project;
        std::uint64_t generation = 0;
        OrraQualResponseRef response;
        std::string responseText;
    };
    // Whether the request's outcome may still be kept: the same project is
    // open, no project was opened and no AI switch turned off since it was
    // made, assist is on and the answer still reads as it did.
    bool isCurrent(const QualAIRequest& request) const;
    // Ends the requests under way: their outcomes are dropped when they arrive.
    void endQualAIRequests();
    // Steps after the engine answered: a draft is stored; a failure (its
    // description) falls back to the local engine. An outcome of a request
    // that is no longer current is dropped.
    void finishSuggestion(const QualAIRequest& request, std::optional<OrraQualAISuggestionDraft> draft,
                          const std::string& failure);
    void upsertSuggestion(OrraQualAISuggestion suggestion);
    std::uint64_t qualAIRequestGeneration_ = 0;
    // The OrraNetworkAccess of cloud suggestions: created on first use, child of the state.
    QObject* qualAINetworkAccess_ = nullptr;

    // ---- integration and joint displays (OrraStudioStateIntegration.cpp) ----
    // The rows of a display over the current dataset and qualitative workspace:
    // made here when the two columns' cells fit (cellsFitHere), else on a
    // worker (OrraStudioStateQuant.cpp), which reads the two columns where they
    // lie; absent then, and `ready` is called on this thread once they are
    // kept (then ask again).
    std::optional<std::vector<OrraJointDisplayRow>> jointDisplayRowsOrStart(const std::string& groupVariableName,
                                                                            const std::string& outcomeVariableName,
                                                                            const std::vector<vantrel::UUID>& themeIDs,
                                                                            std::function<void()> ready);
    // Stores the changed copy, sets the flag and writes the integration file.
    void commitIntegrationWorkspace(OrraIntegrationWorkspace workspace);
    // The three operations of one list of step records, named by its member.
    template <typename Record>
    void insertStepRecord(std::vector<Record> OrraIntegrationWorkspace::*list, Record record);
    template <typename Record>
    void replaceStepRecord(std::vector<Record> OrraIntegrationWorkspace::*list, const Record& record);
    template <typename Record>
    void removeStepRecords(std::vector<Record> OrraIntegrationWorkspace::*list, const vantrel::UUID& id);

    // ---- report (OrraStudioStateReport.cpp) ----
    OrraReportQuantSnapshot reportQuantSnapshot() const;
    // The snapshot when every figure is kept or made here (above); absent
    // after starting the workers of those missing.
    std::optional<OrraReportQuantSnapshot> reportQuantSnapshotOrStart(const std::function<void()>& ready);
    // The input around a snapshot.
    OrraReportComposerInput reportComposerInput(OrraReportQuantSnapshot snapshot) const;
    // The report's descriptive lines read every row: they are kept for the
    // dataset version and the two names they were made for, so composing again
    // after an unrelated edit (a keystroke in the report settings) reuses them.
    struct ReportDescriptiveLines {
        std::uint64_t datasetVersion = 0;
        std::optional<std::string> variableName;
        std::optional<std::string> groupName;
        std::vector<std::string> lines;
        bool operator==(const ReportDescriptiveLines&) const = default;
    };
    // The names the lines are made for now, with no lines.
    ReportDescriptiveLines reportDescriptiveLinesKey() const;
    // The lines of those names, made here unless kept.
    const ReportDescriptiveLines& keepReportLinesHere() const;
    mutable std::optional<ReportDescriptiveLines> reportDescriptiveLines_;

    // ---- field study (OrraStudioStateField.cpp) ----
    // The end of every field edit: store, queue the draft, show the notice.
    void commitFieldWorkspace(OrraFieldWorkspace workspace);
    // Queues the draft's write of the workspace held now; nothing when
    // another window keeps the draft.
    void saveFieldDraft(OrraAreaWriter::Length length = OrraAreaWriter::Length::growsWithData);
    // kFieldDraftNotice after an edit, or kFieldDraftHeldElsewhere.
    void showFieldDraftNotice();
    // This window's claim on the draft; none while another window keeps it.
    std::unique_ptr<SettingsStore::Hold> fieldDraftHold_;
    // At a quit, after the project's question: the field edits the draft
    // lacks, its write stopped or failed (tried again first), or kept by
    // another window (then only a package keeps them); see confirmQuitting.
    bool keepFieldEditsAtQuit();
    // The last field draft write failed (its sentence is in the field status line).
    bool fieldDraftWriteFailed_ = false;
    // The version of the newest draft write asked for: an older one's failure is not the last's.
    std::uint64_t fieldDraftAsked_ = 0;
    // Field edits were made here while another window keeps the draft: in
    // no draft, they are asked about at a quit unless a package holds the study.
    bool fieldEditsNotInDraft_ = false;
    // Installs the hand-off's dataset, with the default scale its worker
    // worked out, into the open project and leaves the field studio.
    void adoptFieldHandoffDataset(ReadDataset read);
    // The rest of the hand-off once the dataset is the state's; `inItsFile` as for adoptHeldDataset.
    void linkFieldHandoff(bool inItsFile);
    // Whether to keep the study held (Continue) or replace it: with a new
    // study ("Continue the field study in progress or start a new one?", Start
    // New) or with the package being opened, which the question and its
    // button name ("… or open <package>?", Open <package>).
    ChoiceAnswer askAboutFieldStudyInProgress(const std::optional<std::filesystem::path>& package = std::nullopt);
    // Whether the study held may be replaced without asking: it is a new
    // study, untouched, or the one last saved or opened as a package.
    bool fieldStudyIsSaved() const;
    // The hand-off once its dataset is built (null: no case with an answer),
    // into the project open when it began (`startedIn`). Another project
    // opened meanwhile is not replaced: the cases go into a project made for
    // them, which is not opened, as at the first import.
    void finishFieldHandoff(std::shared_ptr<ReadDataset> read, const std::optional<std::filesystem::path>& startedIn);
    // The study in progress when the application last stopped (a new one
    // when there is none); reading never writes. Media files the draft names
    // but that are gone are named in fieldStatusMessage, as a failure.
    void loadFieldDraft();
    // Starts the worker of openFieldPackage.
    void readFieldPackage(const std::filesystem::path& package, bool failureInStatusLine);
    // A package as the worker read it: the study to hold, a copy of it as
    // opened and the media it names but lacks (made on the worker, so the
    // hand-over copies and searches nothing).
    struct OpenedFieldPackage {
        OrraFieldWorkspace workspace;
        std::shared_ptr<const OrraFieldWorkspace> asOpened;
        std::vector<std::string> missingMedia;
        // The study held when the open began, and whether it makes the same
        // package as the one read (compared on the worker, only when the
        // study held was no saved one then).
        std::optional<FieldDraftSnapshot::Taken> held;
        bool sameAsHeld = false;
    };
    // A package as the worker wrote it: the study it holds (stamped with the
    // times it records), a copy of that to hold when the stamps changed the
    // study, and the media the study names but lacks; or the failure.
    struct SavedFieldPackage {
        std::optional<std::string> error;
        std::shared_ptr<const OrraFieldWorkspace> saved;
        std::optional<OrraFieldWorkspace> stamped;
        std::vector<std::string> missingMedia;
    };
    // A Save package under way on the import worker, from the click until its
    // outcome is taken in (by the worker's post, or by a quit that waited).
    struct FieldPackageSave {
        std::filesystem::path location;
        FieldDraftSnapshot::Taken study; // as it stood at the click
        std::string exportedAt;          // the click's time, which the package records
        SavedFieldPackage result;        // the worker's, once `ended`
        std::atomic<bool> ended{false};  // false after a stop: nothing was written
        bool quitWaits = false;          // a quit takes it in: the worker's post leaves it alone
    };
    std::shared_ptr<FieldPackageSave> fieldPackageSave_;
    // A save a quit stopped ("Quit Without It"): started again, as it was
    // asked for, when the quit is taken back.
    std::shared_ptr<FieldPackageSave> stoppedFieldPackageSave_;
    // Starts the worker that writes the package of `save`.
    void startSavingFieldPackage(std::shared_ptr<FieldPackageSave> save);
    // The outcome of the save under way, with the draft's write of what it
    // stamped queued at `draftLength`.
    void finishSavingFieldPackage(OrraAreaWriter::Length draftLength);
    // Before a quit while a package is saved: finish it, quit without it, or
    // stay (see confirmQuitting). True when the quit may go on.
    bool finishFieldPackageBeforeQuitting();
    // The package save under way, joined (asked to stop first when `stop`)
    // and taken in as its worker's post would, the draft of its stamps
    // written to its end; one stopped is kept for the quit taken back. False
    // when it failed (its sentence in the field status line).
    bool takeInFieldPackageSave(bool stop);
    // The read package replaces the study, unless the user keeps the one held.
    void finishOpeningFieldPackage(const std::filesystem::path& url, std::shared_ptr<OpenedFieldPackage> opened,
                                   std::optional<std::string> error);
    // The study as last saved or opened as a package; absent before either.
    std::shared_ptr<const OrraFieldWorkspace> fieldPackageStudy_;
    // The key of the draft's writes on the background writer (never a package path).
    static constexpr std::string_view kFieldDraftWriteKey = "field-study draft";
    // What the next draft write stores; kept in step with fieldWorkspaceStorage_.
    FieldDraftSnapshot fieldDraft_;
    // The media value the stored draft refers to; used on the writer's thread only.
    std::shared_ptr<OrraFieldWorkspaceStore::StoredMedia> fieldDraftMedia_ =
        std::make_shared<OrraFieldWorkspaceStore::StoredMedia>();

    // ---- area load, persist and refresh (OrraStudioStateAreas.cpp) ----
    // The files of a project the state loads and writes, manifest aside.
    enum class Area { dataset, quantSettings, qualWorkspace, qualAISuggestions, qualAISettings, integration, report };
    static constexpr Area kAreasInSaveOrder[] = {Area::quantSettings,     Area::qualWorkspace, Area::qualAISuggestions,
                                                 Area::qualAISettings,    Area::integration,   Area::report};
    // Queues the area's write on the background writer (the dataset only with
    // headers); a write that may not happen, or fails, keeps the project dirty
    // and is said in statusMessage. True when it was queued.
    bool writeAreaInBackground(Area area);
    // The group of a project's writes on the background writer (OrraAreaWriter::Placement).
    static std::string writeGroup(const std::filesystem::path& package);
    // Queues a write into the open project under `key`; once it lands, its
    // file is off the changes not on disk and the writes stopped, as far as
    // they are not newer than it.
    void queueProjectWrite(const std::string& key, std::function<void()> write, OrraAreaWriter::Length length,
                           OrraAreaWriter::Placement placement);
    // The main-thread half of a write: the sentence saying why it may not
    // happen (the project is open read-only, or the area's file is held back),
    // absent when it may. An area held back because its damaged file could not
    // be moved aside is tried once more.
    std::optional<std::string> prepareAreaWrite(Area area, const std::filesystem::path& package);
    // The write of one file into the package folder it is given when it runs.
    using AreaWrite = std::function<void(const OrraPackageFolder& into)>;
    // The write itself, over a copy of the area's record taken now; runs on any
    // thread; a failure is thrown as a sentence naming the area.
    AreaWrite areaWrite(Area area) const;
    // `write` with its failures said as "Could not save <the area>: <reason>"
    // (a package moved or replaced says so itself; a stop stays a stop).
    static AreaWrite namedAfter(Area area, AreaWrite write);
    // The dataset's variables copied now; its table, shared with the state,
    // read when the write runs (a new dataset replaces the state's, never this one).
    AreaWrite datasetWrite() const;
    // The same write into the open project, noting the version it leaves in
    // the file. The quantitative choices on disk that name variables the new
    // dataset lacks are taken out of their file just before it (and put back
    // when the dataset's write stops or fails), so no stop leaves them naming
    // what the dataset on disk lacks.
    AreaWrite projectDatasetWrite() const;
    // The folder this window holds for `package` (the lock's, through its own
    // descriptor). Where no lock is held (read-only, or let go when a check
    // found the folder replaced) it throws vantrel::UserFacingError with the
    // sentence that says why: nothing is ever written by the package's path.
    OrraPackageFolder projectFolder(const std::filesystem::path& package) const;
    // A write into the open project queued now, bound to the folder this
    // window holds: every file is made, written and renamed through that
    // folder's descriptor, and only while `package` still names it, so one
    // put in its place meanwhile (and maybe another window's by then) is never
    // written, and the write fails with the sentence that says so. Without a
    // held folder the write fails when it runs, with projectFolder's sentence.
    std::function<void()> intoHeldFolder(const std::filesystem::path& package, AreaWrite write) const;
    // Which version of the dataset the package's file holds, as far as this
    // state knows (set by an open and by each dataset write that succeeds, on
    // either thread); a save writes the dataset only when the file holds neither
    // its version nor a newer one.
    void noteDatasetInFile(const std::filesystem::path& package, std::uint64_t version) const;
    bool datasetFileHolds(const std::filesystem::path& package, std::uint64_t version) const;
    mutable std::mutex datasetInFileMutex_;
    // By package: a Save handed on by a leave notes the project it left, not the one open.
    mutable std::map<std::filesystem::path, std::uint64_t> datasetInFile_;
    // Save's end on the state's thread: `failure` absent when every write succeeded.
    void finishSave(const std::filesystem::path& package, std::optional<std::string> failure,
                    std::uint64_t editsAtSave, std::uint64_t version);
    // On the state's thread, in the order they happened: failed background
    // writes of the open project set isDirty and report the latest in
    // statusMessage; a write that succeeded takes its file off the changes
    // not on disk; a save's end is taken in.
    void collectBackgroundWrites();
    // flushAreaWrites for the window's own roads (a quit, the copy a leave
    // makes): the writes are waited for off the window's thread, which goes
    // on repainting and answering meanwhile (waitOffThisThread).
    void landAreaWrites();
    // "Could not save project: <reason>", the reason's own prefix not repeated.
    static std::string saveFailureMessage(const std::string& reason);
    // The key of an area's writes on the background writer: the file's
    // place in the package, so a failure names its project.
    static std::string writeKey(const std::filesystem::path& package, Area area);
    // The key of a save's writes on the background writer; a failed save keeps
    // it among the changes not on disk.
    static std::string saveWriteKey(const std::filesystem::path& package);
    std::unique_ptr<OrraAreaWriter> areaWriter_;

    // What the open found of an area's file, when it cannot be used as the
    // record to write back: the area then starts from defaults (or, for a
    // newer format, from what this build reads of it) and is not written.
    enum class Holdback {
        unreadable,    // the file is there but could not be read (permissions, I/O)
        newerFormat,   // written by a newer version: kept as it is
        notMovedAside, // damaged and could not be moved aside: tried again at each write
    };
    struct HeldBack {
        Holdback why;
        std::string sentence; // the refusal of a write, after "Could not save <area>: "
    };
    // Loads an area with its store: a file that cannot be read is held back,
    // one that cannot be decoded moved aside (both noted for the open's
    // message); absent then, and when there is no file.
    template <typename Record, typename Load>
    std::optional<Record> loadArea(Area area, const std::filesystem::path& from, Load load);
    // A file that could not be read: noted, and held back for this open.
    void holdBackUnreadable(Area area, const std::exception& failure);
    // Whether the loaded record is of a newer format than this build reads;
    // when it is, the area opens read-only with a note.
    bool holdsNewerFormat(Area area, std::int64_t formatVersion, std::int64_t currentVersion);
    // After a failed decoding: the file is moved aside, and a note for
    // statusMessage is kept; when it cannot be moved (or the project is open
    // read-only) the area is held back from writing for this project.
    void setAsideUnreadable(Area area, const std::filesystem::path& package, const std::exception& failure);
    // "the qualitative workspace"
    static std::string_view areaDescription(Area area);
    // Whether the description names many ("the report settings"), for the verb after it.
    static bool areaDescribedAsMany(Area area);
    // The area file's place in the package ("qual/workspace.json").
    static std::filesystem::path areaFile(Area area);
    // Moves the area's file aside; absent when there was no file; throws when
    // the file exists and cannot be moved.
    static std::optional<std::filesystem::path> moveAreaFileAside(Area area, const OrraPackageFolder& package,
                                                                  std::chrono::sys_seconds now);
    // Into a copy of the project (Save a Copy), taken now and run on the
    // writer: the area's record, or, for an area held back, its file as it is
    // in the package, and a set-aside file with it; what the copy lacks or
    // holds besides goes to the notes it is given.
    using AreaCopy = std::function<void(const OrraPackageFolder& copy, std::vector<std::string>& notes)>;
    // The qualitative workspace as it was at a copy's click, taken on the
    // writer's thread from its journal (tens of thousands of codings are
    // never copied on the state's thread): filled by a write queued at the
    // click, ahead of the copy, which no stop drops.
    struct QualAtTheClick {
        std::optional<OrraQualWorkspace> workspace;
        std::string failure;
    };
    std::shared_ptr<const QualAtTheClick> takeQualWorkspaceOnTheWriter();
    AreaCopy areaCopy(Area area, const std::shared_ptr<const QualAtTheClick>& qualAtTheClick) const;
    // Whether the areas name variables of a dataset (a choice, a coded answer):
    // a package without its dataset file then misses one.
    bool areasReferToData() const;
    // Notes collected by the loaders of the open in progress, appended to "Opened <title>.".
    std::vector<std::string> areaLoadNotes_;
    std::map<Area, HeldBack> areasHeldBack_;
    // Files the open moved aside, by area: where they went in the package.
    std::map<Area, std::filesystem::path> areasSetAside_;
    // Areas edited since the open (a set-aside area's defaults are not its record until then).
    std::set<Area> areasEdited_;
    // Every write is asked for with a version, the next number of one count
    // (so a later write of a file, and a save begun later, has a higher one).
    // A record of a file's write that failed or stopped keeps the version of
    // the newest such write; a write that lands ends the records of its file
    // not newer than itself, a save those of every file older than its own
    // (what it wrote), so an older write landing late never ends the record
    // of a newer one.
    using WriteRecords = std::map<std::string, std::uint64_t>;
    std::uint64_t writesAsked_ = 0;
    std::uint64_t nextWriteVersion() { return ++writesAsked_; }
    // The record of `key` at `version`, or at a newer one it already holds.
    static void recordWrite(WriteRecords& records, const std::string& key, std::uint64_t version);
    // A write of `key` at `version` landed: its file's records not newer than that end.
    void writeLanded(const std::string& key, std::uint64_t version);
    // Keys of the writes that failed or were refused since the last save (or
    // open), until a later write of the same file succeeds: changes not on disk.
    WriteRecords writesNotOnDisk_;
    // Keys of the long writes a quit or a leave stopped (the files as they
    // were), until written again. Those a Save asked for again carries stay,
    // so that its stop or failure still names them, until it lands.
    WriteRecords writesStopped_;
    // The files a Save has written so far, by key, in its order: added on the
    // writer's thread as each lands, read on the state's once its end (any
    // outcome) is taken in, so a Save that failed or stopped part way ends
    // the records of the files it did write.
    using SaveLanded = std::shared_ptr<std::vector<std::string>>;
    // The open project's Saves asked for and not yet ended (landed, failed
    // or stopped), by version; a Save's end ends the earlier ones too, which
    // it followed or replaced on the writer.
    using SavesUnderWay = std::map<std::uint64_t, SaveLanded>;
    SavesUnderWay savesUnderWay_;
    // A Save's end came back (any outcome): it and those before it are under
    // way no more, and what each wrote ends the records in `records` (the
    // open project's, or a left one's) not newer than that Save.
    static void saveEnded(SavesUnderWay& saves, std::uint64_t version, const std::vector<WriteRecords*>& records);
    void saveEnded(std::uint64_t version) { saveEnded(savesUnderWay_, version, {&writesNotOnDisk_, &writesStopped_}); }
    // Whether a change recorded at `version` is carried by a Save still under
    // way (asked for after it): that Save writes it, and a leave hands it on.
    bool carriedBySaveUnderWay(std::uint64_t version) const {
        return !savesUnderWay_.empty() && version < savesUnderWay_.rbegin()->first;
    }
    // The records of the open project not on disk and not carried by a Save
    // under way: failed, refused or stopped writes, by key at their versions.
    WriteRecords changesLeftBehind() const;
    // Those of them no answer to a leave's question covers: taken in after
    // it was asked (a write that failed while the road went on), or newer.
    WriteRecords changesLeftBehindUnanswered() const;
    // The sentence of the open project's latest write that failed on the
    // writer, for a failure that a leave then has to say for it.
    std::string lastWriteFailure_;
    // A project left while its writes were still under way, by write group:
    // its title, and those writes that failed since (by key, at their
    // versions, until a later write of the file, or a Save of it, lands),
    // with the last failure's reason.
    struct LeftProject {
        std::filesystem::path package;
        std::string title;
        WriteRecords failed;
        std::string reason;
        // What the Saves handed on with it carried, not asked about at the
        // leave: lost too, and named, if one of them fails; and those Saves.
        WriteRecords carried;
        SavesUnderWay saves;
        // "Some changes to <title> could not be saved after it was closed: <reason>"
        std::string sentence() const;
    };
    // Kept while its writes are under way, and after one failed until the
    // project is opened again (its open says it, as the quit asks it).
    std::map<std::string, LeftProject> leftProjects_;
    // The left project a key is written into, if any (not the open one).
    LeftProject* leftProjectOf(const std::string& key);
    // A write of a left project failed: kept and said.
    void failedAfterLeaving(const std::string& key, std::uint64_t version, const std::string& failure);
    // At a quit, once every write has ended: the left projects whose changes
    // were lost after they were left are asked about. True when the quit may go on.
    bool quitWithoutChangesLostAfterLeaving();
    // The dataset came from the package (or was brought in since): while it
    // has not, the choices and selections that name its variables are not
    // repaired against the empty dataset, so no save writes them pruned.
    bool datasetAvailable_ = false;
    // The qualitative workspace came whole from the package: only then are
    // the AI suggestions' code references pruned against its codebook.
    bool qualWorkspaceRead_ = false;

    // ---- project lifecycle guards (OrraStudioStateLifecycle.cpp) ----
    // The open project's lock record (absent when read-only: the package is
    // held elsewhere or cannot be locked); released when another project
    // opens or the state goes.
    std::unique_ptr<OrraProjectLock> projectLock_;
    // Why the open project is read-only ("its folder cannot be written"): every
    // write is refused with it; absent when it may be written.
    std::optional<std::string> readOnlyReason_;
    // The refusal of any write while the project is open read-only.
    std::string readOnlySentence() const;
    // Before any write into the open project: its refusal when the project is
    // read-only, or has just become so because this window no longer holds
    // what the package's path names (the lock's reason); absent when the
    // write may go ahead.
    std::optional<std::string> refusedProjectWrite();
    // Why a package whose lock this window could not take (or keep) is read-only.
    static std::string readOnlyReason(const OrraProjectLock::Attempt& attempt);
    // Another window holds the package: Open a Copy, Open Read-Only or Cancel.
    ChoiceAnswer askAboutProjectHeldElsewhere(const std::string& title, const std::string& holder);
    // Open a Copy: the save panel, then a copy of the package as it is on
    // disk, opened; OpenCancelled when the panel is cancelled. A large
    // package (kBackgroundOpenBytes) is copied and then read on the worker,
    // the project open until then staying as it is.
    void openCopyOf(const std::filesystem::path& package, const std::string& title);
    // The open that follows a step done on the worker after the user's
    // confirmation (a copy made, a reopen read again after an edit): read on
    // the worker as writesFirst is, whatever the package's size, so that
    // changes not on disk made meanwhile (never asked about) are asked about
    // at the switch; a failure in statusMessage.
    void openAfterConfirmation(const std::filesystem::path& location);
    // An open in two halves: what it decides on the state's thread before the
    // package's files are read (the place, the manifest, the lock and the
    // question about a package another window holds; absent when a copy was
    // opened instead), and the files, read, taken in.
    struct PreparedOpen {
        std::filesystem::path location;
        OrraProjectManifest manifest;
        bool reopening = false;
        bool holdsLock = false;
        // A reopen whose project still has writes queued (or whose edits are
        // still to be asked about): the read waits for them on the worker
        // (prepareOpen left the wait to it), and the leave is asked at the switch.
        bool writesFirst = false;
        // Only the place is known: a project left with writes still queued
        // (behind a copy being saved), which may change its manifest and hold
        // its lock, is prepared once they have landed (openOnceWritesLanded).
        bool afterWrites = false;
        std::unique_ptr<OrraProjectLock> lock;
        std::optional<std::string> readOnly;
    };
    // Whether the package (its one spelling) is the open project's.
    bool opensTheOpenProject(const std::filesystem::path& location) const;
    // `readWaits`: the wait for the package's queued writes goes to the
    // worker: a reopen's read waits for them (writesFirst); any other open
    // is prepared once they have landed (afterWrites). Otherwise they land
    // here first.
    std::optional<PreparedOpen> prepareOpen(const std::filesystem::path& url, bool readWaits = false);
    // The files of a prepared open read and taken in: on the open's worker
    // when the package is large, its writes are still to land, or another
    // open holds the worker (false), else here (true).
    bool readAndInstall(PreparedOpen prepared);
    // The user's open of a project left with writes still queued: the worker
    // waits for them, then the open goes on here as one confirmed
    // (openAfterConfirmation), the leave asked about again at the switch.
    void openOnceWritesLanded(const std::filesystem::path& location);
    void installOpenedProject(PreparedOpen prepared, ProjectFiles& files);
    static std::uintmax_t packageFilesBytes(const std::filesystem::path& package);
    void readProjectInBackground(PreparedOpen prepared);
    // An open's failure in statusMessage; a package no longer there leaves the recent list.
    void reportOpenFailure(const std::filesystem::path& url, const std::exception& error);
    // The manifest of a package for an open, its failures named with the project.
    static OrraProjectManifest readManifestForOpen(const std::filesystem::path& package);
    // "Could not save a copy: <reason>", the reason without a "Could not save project: " or "Could not create
    // the project: " of its own.
    static std::string copyFailureMessage(const std::exception& failure);
    // Save a Copy's panel and its checks; the place of the copy, or absent
    // (cancelled, or refused with its sentence in statusMessage).
    std::optional<std::filesystem::path> chooseCopyLocation();
    // Queues the copy of the project as it is now on the background writer
    // and returns; "Saving a copy as <name>…" until it is written. The flag
    // says, once the writer has run it, whether the copy was written. A copy
    // that fails or is stopped (a long one, at a quit) leaves nothing at its place.
    std::shared_ptr<const std::atomic<bool>> writeProjectCopy(const std::filesystem::path& location,
                                                              OrraAreaWriter::Length length);
    // A copy as it was at its click: the manifest and the areas' records taken
    // then. It is kept while the copy is under way, and after a quit stopped
    // it, so a quit taken back writes that state again, not the window's later
    // one (another file imported, another project opened).
    struct ProjectCopy {
        std::filesystem::path location;
        OrraProjectManifest manifest;
        std::vector<AreaCopy> areas;
        std::chrono::system_clock::time_point at;
    };
    std::shared_ptr<const std::atomic<bool>> queueProjectCopy(std::shared_ptr<const ProjectCopy> copy,
                                                              OrraAreaWriter::Length length);
    // The question of confirmLeavingProject once the project's long writes
    // (every long write, when quitting) were asked to stop; true when the project may go.
    bool leaveProject(bool quitting);
    // The answer to that question ("Save a copy" or "Discard") holds only once
    // the project is left (another opened, or the quit goes on): until then the
    // writes it was about stay kept, stopped ones in writesStopped_, failed
    // ones in writesNotOnDisk_, and a later question asks only when there is
    // more to ask about (a change made since, a write not answered for).
    struct AgreedLeave {
        std::uint64_t edits = 0;
        WriteRecords answered; // each write answered for, at the version asked about
    };
    std::optional<AgreedLeave> agreedLeave_;
    // A road that may leave the open project (an open, New Project, a Narrix
    // import) holds one while it may still replace it: its panels, its checks,
    // its worker. When the last one goes and no project replaced this one, the
    // leave did not happen: as at a Cancel, the stopped writes are asked for
    // again and the changes stay unsaved (settleLeave).
    class LeaveRoad {
    public:
        explicit LeaveRoad(OrraStudioState& state) : state_(&state) { ++state.leaveRoads_; }
        LeaveRoad(LeaveRoad&& other) noexcept : state_(std::exchange(other.state_, nullptr)) {}
        LeaveRoad& operator=(LeaveRoad&&) = delete;
        ~LeaveRoad() {
            if (state_ && --state_->leaveRoads_ == 0) state_->settleLeave();
        }

    private:
        OrraStudioState* state_;
    };
    int leaveRoads_ = 0;
    // The roads held by the open's worker and the Narrix import's, until their ends come back here.
    std::optional<LeaveRoad> openWorkerRoad_;
    std::optional<LeaveRoad> narrixRoad_;
    // A quit's questions are up: a road that ends meanwhile leaves the stopped writes to the quit.
    bool quitting_ = false;
    // The project was left: what the answer let go is not asked about again.
    void leaveTaken();
    // The last road ended with the project still open: the leave did not happen.
    void settleLeave();
    // What the records of a project's writes leave as last saved: "the
    // dataset and the qualitative workspace", every file whose change an
    // answer would let go (a Save's own record names the dataset only while
    // its file lacks the window's, the Save's other files having records of
    // their own when their changes are not on disk). Empty: nothing would go.
    struct Named {
        std::string name;
        bool many = false; // "the report settings stay"
    };
    std::vector<Named> areasLeftBehind(const std::filesystem::path& package, const WriteRecords& records,
                                       bool datasetUnsaved) const;
    // "the dataset stays", "the report settings stay", "the dataset and the qualitative workspace stay".
    static std::string stayAsLastSaved(const std::vector<Named>& names);
    // A leave or a quit taken back: the long writes go on, those stopped (a
    // package save a quit stopped included) are asked for again, and an answer
    // given on the way no longer holds.
    void askAgainForStoppedWrites();
    // The manifest as it is now, written on the background writer.
    void writeManifestInBackground();
    // The package being read on the worker by the user's open, until it is taken in.
    std::optional<std::filesystem::path> backgroundOpen_;
    // The copies queued or being written, with the flag each sets once
    // written and the version it was asked for with (a reply of an older copy
    // to the same place does not end a newer one).
    struct CopyUnderWay {
        std::shared_ptr<const std::atomic<bool>> written;
        std::shared_ptr<const ProjectCopy> copy;
        std::uint64_t version = 0;
    };
    std::map<std::filesystem::path, CopyUnderWay> copiesUnderWay_;
    // The copies a quit stopped, as they were at their clicks: written again if the quit is taken back.
    std::map<std::filesystem::path, std::shared_ptr<const ProjectCopy>> copiesStopped_;
    // Before a quit while copies are written: "A copy is still being saved as
    // <name>." with Finish the Copy (the quit waits for it; one that fails
    // keeps the window, saying why), Quit Without It, or Cancel. True when
    // the quit may go on.
    bool finishCopiesBeforeQuitting();
    // The one question a quit asks about work asked for (or said to be done)
    // that has not ended: `request` with Cancel added; its first answer runs
    // `finish` (false when that failed: the window stays), its second
    // `without`. True when the quit may go on.
    bool finishOrQuitWithout(WindowQuestion question, ChoiceRequest request, const std::function<bool()>& finish,
                             const std::function<void()>& without = {});
    // A copy's key on the writer (and its group), which a quit that stopped it keeps.
    static constexpr std::string_view kCopyWriteKeyPrefix = "project copy: ";
    static std::string copyWriteKey(const std::filesystem::path& location);

    Services services_;
    DraftEditors drafts_;
    // Where the open project's held text is kept, and what its cards showed
    // as of the last read or keep (what a keep compares them with).
    std::optional<HeldDraftsPlace> heldPlace_;
    HeldView heldShown_;
    // What this window changed of an entry that is not yet known to be in
    // the settings, by the entry's key: shown again if the project opens
    // meanwhile, and written with every write of the entry until one lands.
    struct HeldPending {
        HeldDraftsPlace place;
        std::vector<std::string> takenIn; // entries the place's own takes in (HeldDraftsValue::entriesToTakeIn)
        HeldChanges changes;
        bool empty() const { return takenIn.empty() && changes.empty(); }
    };
    std::map<std::string, HeldPending> heldPending_;
    // The version of the newest held-drafts write asked for, by entry, and
    // the entries whose newest write failed (an older one's failure is not the last's).
    std::map<std::string, std::uint64_t> heldDraftsAsked_;
    std::set<std::string> heldDraftsNotKept_;

    // The published fields, in declaration order.
    std::optional<OrraStudioScreen> selection_ = OrraStudioScreen::start;
    std::optional<OrraProjectManifest> manifest_;
    std::optional<std::filesystem::path> projectURL_;
    // Shared with the background writes that read it, so a new dataset never waits for them.
    std::shared_ptr<vantrel::ImportedDataset> dataset_;
    std::vector<std::filesystem::path> recentProjects_;
    std::optional<std::string> statusMessage_;
    std::optional<std::string> importError_;
    bool isDirty_ = false;
    OrraQuantSettings quantSettingsStorage_;
    OrraQualWorkspace qualWorkspaceStorage_;
    std::vector<OrraQualAISuggestion> qualAISuggestionsStorage_;
    OrraQualAIProjectSettings qualAIProjectSettingsStorage_;
    std::optional<std::string> qualAIStatusMessage_;
    std::optional<OrraQualResponseRef> qualAIStatusResponse_;
    bool isQualAIWorking_ = false;
    OrraIntegrationWorkspace integrationWorkspaceStorage_;
    OrraReportWorkspace reportWorkspaceStorage_;
    bool isFieldStudioActive_ = false;
    OrraFieldWorkspace fieldWorkspaceStorage_;
    OrraFieldScreen fieldScreen_ = OrraFieldScreen::instrument;
    std::optional<std::string> fieldStatusMessage_;
    bool fieldStatusIsFailure_ = false;
    OrraPipelineStepID activePipelineStepID_ = OrraPipelineStepID::start;
    std::uint64_t datasetVersion_ = 0;
    std::uint64_t datasetCellsVersion_ = 0;
    // Every column's sample value (sampleValue), made for the cells at sampleValuesCells_.
    mutable std::vector<std::string> sampleValues_;
    mutable std::uint64_t sampleValuesCells_ = 0;
    // True when the sample values of the cells in hand are kept, made here
    // if they were not and the table is small (or `evenLarge`).
    bool sampleValuesMade(bool evenLarge) const;
    // Counts setDirty(true): a save clears the flag only when no edit came after it began.
    std::uint64_t edits_ = 0;
};

} // namespace orra
