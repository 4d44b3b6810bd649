// Bringing a dataset into the workspace and giving every variable its
// research role: the import panels, the question before coded data is
// replaced, the read on a worker thread, the project made for an import, the
// adoption of a dataset, a Narrix hand-off bundle made into a project, the
// role operations and the data map's summaries.

#include "OrraStudio/state/OrraStudioState.hpp"
#include "OrraStudio/state/OrraQualCodingIndex.hpp"

#include "OrraStudio/state/OrraDataImporter.hpp"
#include "OrraStudio/state/PostToThread.hpp"
#include "OrraStudio/state/QualAnswers.hpp"
#include "OrraStudio/state/VariableRoles.hpp"

#include "VantrelCore/import/CSVParser.hpp"
#include "VantrelCore/import/SpreadsheetImporter.hpp"
#include "VantrelCore/import/TableLimits.hpp"
#include "VantrelCore/support/Cancellation.hpp"
#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/NumberText.hpp"
#include "VantrelCore/support/Text.hpp"
#include "project-model/package/OrraProjectArchive.hpp"
#include "project-model/package/OrraProjectDatasetStore.hpp"
#include "project-model/package/OrraProjectError.hpp"
#include "project-model/package/WorkspaceProjects.hpp"
#include "project-model/qual/OrraQualHandoffImporter.hpp"

#include <QScopeGuard>

#include <algorithm>
#include <exception>
#include <new>

namespace orra {

namespace {

constexpr std::string_view kImportCancelled = "Import cancelled. Save a project first, then import your data.";

// A project an import made that the window did not open: "Made <name> with its
// data; it was not opened", before its reason (if any) and the full stop.
std::string madeNotOpened(const std::string& name) { return "Made " + name + " with its data; it was not opened"; }

// The label of a file's status text: its name (the folder's for a path that
// ends in a separator).
std::string fileLabel(const std::filesystem::path& url) {
    const std::filesystem::path label = url.has_filename() ? url.filename() : url.parent_path().filename();
    return label.string();
}

} // namespace

ConfirmationRequest OrraStudioState::replaceDataConfirmation(const std::string& title, std::size_t codedAnswers,
                                                             std::size_t quotes,
                                                             const std::vector<DraftEditors::AnswerDraft>& lettingGo) {
    ConfirmationRequest request;
    request.message = "Replace the data of " + title + "?";
    if (codedAnswers != 0 || quotes != 0) {
        request.detail =
            "Its " + vantrel::numtext::count(static_cast<std::int64_t>(codedAnswers), "coded answer", "coded answers") +
            " and " + vantrel::numtext::count(static_cast<std::int64_t>(quotes), "quote", "quotes") +
            " stay tied to row numbers and may no longer match their answers.";
    }
    if (!lettingGo.empty()) {
        if (!request.detail.empty()) request.detail += " ";
        request.detail += draftsLetGoSentence(lettingGo);
    }
    request.confirmTitle = "Replace";
    request.cancelTitle = "Cancel";
    request.destructive = true;
    return request;
}

std::string OrraStudioState::draftsLetGoSentence(const std::vector<DraftEditors::AnswerDraft>& lettingGo) {
    // "A", "A and B", "A, B and C" (the parts isolate their users' texts themselves).
    const auto listed = [](const std::vector<std::string>& parts) {
        std::string joined;
        for (std::size_t i = 0; i < parts.size(); ++i)
            joined += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
        return joined;
    };
    // By editor, in the order first met: "the quote excerpts typed on Case 2
    // of comment ("Parking was hard") and Case 3 of visit ("Met the nurse")".
    std::vector<std::string> editors;
    for (const auto& draft : lettingGo)
        if (std::ranges::find(editors, draft.editor) == editors.end()) editors.push_back(draft.editor);
    std::vector<std::string> groups;
    for (const std::string& editor : editors) {
        std::vector<std::string> places;
        for (const auto& draft : lettingGo) {
            if (draft.editor != editor) continue;
            // The words typed, on one line (each run of spaces and line breaks one space), their first few.
            std::string line;
            bool gap = false;
            for (std::size_t i = 0; i < draft.text.size();) {
                const std::size_t at = i;
                if (vantrel::text::isWhiteSpaceOrNewline(vantrel::text::decodeUTF8(draft.text, i))) {
                    gap = !line.empty();
                    continue;
                }
                if (std::exchange(gap, false)) line += ' ';
                line.append(draft.text, at, i - at);
            }
            line = vantrel::text::withoutControls(line);
            std::string words(vantrel::text::firstCodePoints(line, kLetGoWordsShown));
            if (words.size() < line.size()) words += "\u2026";
            places.push_back(caseLabel(draft.answer.rowIndex) + " of " +
                             vantrel::text::isolated(draft.answer.variableName) + " (\u201C" +
                             vantrel::text::isolated(words) + "\u201D)");
        }
        groups.push_back("the " + vantrel::text::lowercased(editor) + (places.size() == 1 ? "" : "s") + " typed on " +
                         listed(places));
    }
    const bool one = lettingGo.size() == 1;
    return "Replace lets go of " + listed(groups) +
           (one ? ", which is not stored yet: the new data does not hold its answer in that row. Cancel keeps it."
                : ", which are not stored yet: the new data does not hold their answers in those rows. Cancel keeps "
                  "them.");
}

std::pair<std::size_t, std::size_t> OrraStudioState::codesTiedToRows() const {
    if (!hasOpenProject()) return {0, 0};
    // The coded answers, each once, as the index keeps them.
    return {qualCodingIndex().codedResponseCount(), qualWorkspaceStorage_.quotes.size()};
}

bool OrraStudioState::confirmReplacingData(std::pair<std::size_t, std::size_t> codes) {
    if (codes.first == 0 && codes.second == 0) return true;
    return askToReplaceData(codes, {});
}

bool OrraStudioState::askToReplaceData(std::pair<std::size_t, std::size_t> codes,
                                       const std::vector<DraftEditors::AnswerDraft>& lettingGo) {
    const std::string title = manifest_ ? manifest_->title : projectURL_->stem().string();
    return ask(WindowQuestion::replaceData, replaceDataConfirmation(title, codes.first, codes.second, lettingGo));
}

bool OrraStudioState::asksWhateverIsTied(ReplaceQuestion question) const {
    return question == ReplaceQuestion::whenDataHeld && hasOpenProject() && !dataset_->headers.empty();
}

std::vector<DraftEditors::AnswerDraft> OrraStudioState::draftsReplacedBy(const vantrel::ImportedDataset& incoming) const {
    // The answer a draft was typed on is kept when the new data holds the
    // same words in its row and field; otherwise that row now holds another
    // participant's answer, or none.
    std::vector<DraftEditors::AnswerDraft> replaced;
    for (DraftEditors::AnswerDraft& draft : drafts_.onAnswers()) {
        const OrraQualResponseRef& answer = draft.answer;
        if (vantrel::text::trimmed(QualAnswers::cellText(incoming, answer.rowIndex, answer.variableName)) !=
            vantrel::text::trimmed(QualAnswers::cellText(*dataset_, answer.rowIndex, answer.variableName)))
            replaced.push_back(std::move(draft));
    }
    return replaced;
}

bool OrraStudioState::agreeToReplaceData(const vantrel::ImportedDataset& incoming,
                                         const std::optional<std::pair<std::size_t, std::size_t>>& agreed,
                                         ReplaceQuestion question) {
    if (!hasOpenProject()) return true;
    const auto codes = codesTiedToRows();
    const std::vector<DraftEditors::AnswerDraft> lettingGo = draftsReplacedBy(incoming);
    bool replace = true;
    if (!lettingGo.empty()) replace = askToReplaceData(codes, lettingGo);
    else if (!agreed && asksWhateverIsTied(question)) replace = askToReplaceData(codes, {});
    else if (codes != agreed.value_or(std::pair<std::size_t, std::size_t>{0, 0})) replace = confirmReplacingData(codes);
    if (!replace) return false;
    // While the dataset still holds the answers they were typed on.
    drafts_.settleOnAnswers(lettingGo);
    return true;
}

std::optional<OrraStudioState::ImportJob> OrraStudioState::prepareImport(const std::filesystem::path& url,
                                                                         std::string sourceLabel, bool makesProject,
                                                                         ReplaceQuestion question) {
    ImportJob job{url, std::move(sourceLabel), makesProject, projectURL_, std::nullopt, question};
    // What the new data does to a draft typed on an answer is known once it
    // is read: the question waits for it (agreeToReplaceData).
    if (hasOpenProject() && !drafts_.onAnswers().empty()) return job;
    const auto codes = codesTiedToRows();
    if (asksWhateverIsTied(question)) {
        if (!askToReplaceData(codes, {})) return std::nullopt;
    } else if (!confirmReplacingData(codes)) {
        return std::nullopt;
    }
    job.confirmedCodes = codes;
    return job;
}

bool OrraStudioState::handledAsProject(const std::filesystem::path& url) {
    if (const std::optional<std::filesystem::path> package = WorkspaceProjects::nativeProjectAt(url)) {
        openProjectReportingFailure(*package);
        return true;
    }
    // A ".vorra" file is the maker's survey package, which the import reads.
    if (vantrel::SpreadsheetImporter::lowercasedExtension(url) != "vorra" &&
        WorkspaceProjects::holdsBrowserProject(url)) {
        setImportError(WorkspaceProjects::browserProjectSentence(url));
        return true;
    }
    return false;
}

void OrraStudioState::importData() {
    if (isImporting()) return;
    setImportError(std::nullopt);
    const auto chosen = OrraDataImporter::pickFile(dialogs());
    if (!chosen || handledAsProject(*chosen)) return;
    if (auto job = prepareImport(*chosen, fileLabel(*chosen), true)) startBackgroundImport(std::move(*job));
}

void OrraStudioState::importData(const std::filesystem::path& url) {
    setImportError(std::nullopt);
    if (handledAsProject(url)) return;
    const auto job = prepareImport(url, fileLabel(url), false);
    if (!job) return;
    std::shared_ptr<ReadDataset> read;
    std::optional<std::string> error;
    try {
        read = std::make_shared<ReadDataset>(ReadDataset{services_.readDataset(url), std::nullopt});
    } catch (const std::exception& failure) {
        error = failure.what();
    }
    finishImport(*job, std::move(read), std::move(error));
}

void OrraStudioState::importDataInBackground(const std::filesystem::path& url) {
    importInBackground(url, ReplaceQuestion::whenCodesTied);
}

void OrraStudioState::importInBackground(const std::filesystem::path& url, ReplaceQuestion question) {
    // One import at a time; a file dropped or handed over meanwhile is
    // refused aloud rather than passed over.
    if (isImporting()) {
        setStatusMessage("Could not import " + url.filename().string() + ": another import is still running.");
        return;
    }
    setImportError(std::nullopt);
    if (handledAsProject(url)) return;
    // Without a project the dataset needs one to live in: the same road as
    // the import panel, so that nothing read is left in memory only.
    if (auto job = prepareImport(url, fileLabel(url), !hasOpenProject(), question))
        startBackgroundImport(std::move(*job));
}

void OrraStudioState::deriveAdoptionDefaults(ReadDataset& read) {
    VariableRoles::applyStrandRule(read.dataset.variables, VariableRoles::inferredRule);
    read.defaultScale = QuantVariables::defaultScale(read.dataset);
}

void OrraStudioState::startBackgroundImport(ImportJob job) {
    // The worker touches nothing of the state: it reads the file with its own
    // copy of the reader, works out what the adoption derives from the data
    // (so the window's thread reads no column of a large table), and posts
    // the outcome back. The destructor asks it to stop (the readers stop at
    // their next checkpoint) and joins it, so `this` outlives the post; a post
    // that arrives after the state is gone is dropped with it.
    startImportWorker([this, job, readDataset = services_.readDataset](std::stop_token stop) {
        const vantrel::Cancellation::Scope stoppable(stop);
        std::shared_ptr<ReadDataset> read;
        std::optional<std::string> error;
        try {
            read = std::make_shared<ReadDataset>(ReadDataset{readDataset(job.url), std::nullopt});
            deriveAdoptionDefaults(*read);
        } catch (const vantrel::OperationCancelled&) {
            return; // the state is going away
        } catch (const std::bad_alloc&) {
            read.reset();
            error = vantrel::TableTooLargeError::outOfMemory().what();
        } catch (const std::exception& failure) {
            error = failure.what();
        }
        postToThreadOf(
            this,
            [this, job, read, error] {
                importWorker_.reset(); // the worker has posted its last word; joining is immediate
                emit isImportingChanged();
                finishImport(job, read, error);
            });
    }, [this, &job](std::string error) { finishImport(job, nullptr, std::move(error)); });
}

void OrraStudioState::finishImport(const ImportJob& job, std::shared_ptr<ReadDataset> read,
                                   std::optional<std::string> error) {
    if (projectURL_ != job.startedIn) return; // another project is open now: the result belongs to none
    if (error) {
        setImportError(std::move(*error));
        if (job.makesProject) setStatusMessage(std::nullopt);
        return;
    }
    // Answers coded, quotes saved or excerpts typed while the file was read,
    // or a question that waited for the data: asked now.
    if (!agreeToReplaceData(read->dataset, job.confirmedCodes, job.question)) return;
    if (job.makesProject && !hasOpenProject()) {
        ensureProjectForImport(std::move(read), job.sourceLabel);
        return;
    }
    // Without an open project the dataset is adopted in memory only.
    adoptDataset(std::move(read->dataset), job.sourceLabel, std::move(read->defaultScale));
}

void OrraStudioState::importFieldPackage() {
    if (isImporting()) return;
    setImportError(std::nullopt);
    OpenPanelRequest request;
    request.title = "Open Field Package";
    request.allowedExtensions = {"vorrafield"};
    request.canChooseFiles = true;
    // A field package is a ZIP file here, not a folder.
    request.canChooseDirectories = false;
    const auto chosen = dialogs().chooseFileToOpen(request);
    if (!chosen || chosen->empty()) return;
    importDataInBackground(*chosen);
}

std::string OrraStudioState::narrixProjectFilename(const std::filesystem::path& bundle) {
    constexpr std::string_view kBundleEnding = ".vqual-handoff";
    std::string name = bundle.has_filename() ? bundle.filename().string() : bundle.parent_path().filename().string();
    for (std::size_t at = name.find(kBundleEnding); at != std::string::npos; at = name.find(kBundleEnding, at))
        name.erase(at, kBundleEnding.size());
    return vantrel::Files::proposedName(name, ".vorra", "Narrix Import");
}

OpenPanelRequest OrraStudioState::narrixBundlePanel() {
    OpenPanelRequest panel;
    panel.title = "Import from Narrix";
    panel.message = "Choose a Narrix handoff bundle (.vqual-handoff folder).";
    panel.canChooseFiles = true;
    panel.canChooseDirectories = true; // the bundle is a folder
    return panel;
}

SavePanelRequest OrraStudioState::narrixProjectPanel(const std::filesystem::path& bundle) {
    SavePanelRequest panel;
    panel.title = "Save Orra Studio Project";
    panel.message = "Narrix coding and transcripts will be imported into this mixed-methods project.";
    panel.proposedName = narrixProjectFilename(bundle);
    panel.allowedExtensions = {"vorra"};
    panel.canCreateDirectories = true;
    return panel;
}

void OrraStudioState::importNarrixHandoff() {
    if (isImporting()) return;
    setImportError(std::nullopt);
    // The new project will replace the open one: the answer holds once it does.
    const LeaveRoad road(*this);
    if (!confirmLeavingProject()) return;

    const auto bundle = dialogs().chooseFileToOpen(narrixBundlePanel());
    if (!bundle || bundle->empty()) return;
    const auto chosen = dialogs().chooseSaveLocation(narrixProjectPanel(*bundle));
    if (!chosen || chosen->empty()) return;
    const std::filesystem::path destination = VariableRoles::projectLocationForImport(*chosen);

    // The worker reads the bundle and writes the new package, touching nothing
    // of the state; the package opens back here (see startBackgroundImport).
    narrixRoad_.emplace(*this);
    startImportWorker([this, bundle = *bundle, destination, startedIn = projectURL_](std::stop_token stop) {
        // A stop ends the read of the bundle; met while the new package is
        // written, it removes the package again, as any failure there does.
        const vantrel::Cancellation::Scope stoppable(stop);
        std::optional<std::filesystem::path> projectURL;
        std::int64_t rows = 0;
        std::int64_t codes = 0;
        std::string leftOut;
        std::optional<std::string> error;
        // The package made is read here too, so the open reads nothing of its rows on the state's thread.
        std::shared_ptr<ProjectFiles> files;
        try {
            const auto result = OrraQualHandoffImporter::importHandoff(bundle, destination);
            projectURL = result.projectURL;
            rows = result.rowCount;
            codes = result.codesImported;
            leftOut = OrraQualHandoffImporter::leftOutMessage(result.leftOut);
            files = std::make_shared<ProjectFiles>(readProjectFiles(*projectURL, false));
            // Its default scale too, so the take-in reads no column.
            if (!files->workOutDefaultScale()) return;
        } catch (const vantrel::OperationCancelled&) {
            return; // the state is going away
        } catch (const std::exception& failure) {
            error = failure.what();
        }
        postToThreadOf(
            this,
            [this, projectURL, rows, codes, leftOut, error, files, startedIn]() mutable {
                importWorker_.reset();
                emit isImportingChanged();
                finishNarrixImport(projectURL, rows, codes, leftOut, error, std::move(files), startedIn);
            });
    }, [this](std::string error) {
        finishNarrixImport(std::nullopt, 0, 0, {}, std::move(error), nullptr, projectURL_);
    });
}

void OrraStudioState::finishNarrixImport(std::optional<std::filesystem::path> projectURL, std::int64_t rowCount,
                                         std::int64_t codesImported, const std::string& leftOut,
                                         std::optional<std::string> error, std::shared_ptr<ProjectFiles> files,
                                         const std::optional<std::filesystem::path>& startedIn) {
    // A bundle or a package that fails leaves the open project: the leave did not happen.
    const auto road = std::exchange(narrixRoad_, std::nullopt);
    // What was read and not taken in goes on the writer's thread.
    const auto letGo = qScopeGuard([this, &files] { areaWriter_->release(std::move(files)); });
    // Another project opened while the bundle was read stays; the package made is where it was asked for.
    if (!error && projectURL_ != startedIn) {
        setStatusMessage(madeNotOpened(projectURL->filename().string()) + ", as another project was opened meanwhile.");
        return;
    }
    if (!error) {
        // Changes not on disk made while the bundle was read were not asked
        // about (an answer given at the start holds only for what it covered):
        // asked now, at the switch; Cancel keeps the project, and the package made stays.
        if (!confirmLeavingProject()) {
            setStatusMessage(madeNotOpened(projectURL->filename().string()) + ".");
            return;
        }
        try {
            // Replaces the open project, its unsaved changes answered for; the
            // package was read on the import's worker.
            if (std::optional<PreparedOpen> prepared = prepareOpen(*projectURL))
                installOpenedProject(std::move(*prepared), *files);
        } catch (const std::exception& failure) {
            // The complete package stays on disk.
            error = failure.what();
        }
    }
    if (error) {
        setImportError(std::move(*error));
        setStatusMessage(std::nullopt);
        return;
    }
    if (!manifest_ || !manifest_->design) setStudyDesign(OrraStudyDesign::explanatory);
    goToPipelineStep(OrraPipelineStepID::codebookEvidence);
    std::string message = "Imported from Narrix: " + vantrel::numtext::count(rowCount, "case", "cases") + ", " +
                          vantrel::numtext::count(codesImported, "code", "codes") + ".";
    // What the bundle held but the project could not take is said, not dropped silently.
    if (!leftOut.empty()) message += " " + leftOut;
    // The new project opened read-only (no lock where it was made): said, with why.
    if (readOnlyReason_ && manifest_) message += " " + manifest_->title + " is open read-only: " + *readOnlyReason_ + ".";
    setStatusMessage(std::move(message));
}

void OrraStudioState::ensureProjectForImport(std::shared_ptr<ReadDataset> read, const std::string& sourceLabel) {
    SavePanelRequest request;
    request.title = "Save New Orra Studio Project";
    request.message = "Choose where to save your project. Your imported data will be stored inside it.";
    request.proposedName = sanitizedProjectFilename(read->dataset.name);
    request.allowedExtensions = {"vorra"};
    request.canCreateDirectories = true;
    const auto chosen = dialogs().chooseSaveLocation(request);
    if (!chosen || chosen->empty()) {
        // The user's own cancel is no failure: the dataset read is dropped,
        // and the status line says so.
        setStatusMessage(std::string(kImportCancelled));
        return;
    }
    // The project is made with the dataset in it, whole or not at all;
    // "Imported" is said once it is open. A failure drops the dataset read.
    const std::filesystem::path location = VariableRoles::projectLocationForImport(*chosen);
    const auto at = nowSeconds();
    OrraProjectManifest manifest(VariableRoles::projectTitleForLocation(location), std::nullopt,
                                 OrraStudyDesign::explanatory, at, at);
    makeProjectWithDataset(
        location, std::move(manifest), std::shared_ptr<vantrel::ImportedDataset>(read, &read->dataset),
        std::move(read->defaultScale), projectURL_,
        [this, sourceLabel] { adoptHeldDataset(sourceLabel, std::nullopt, true); },
        [this](std::string failure) {
            setImportError(std::move(failure));
            setStatusMessage(std::nullopt);
        });
}

void OrraStudioState::makeProjectWithDataset(const std::filesystem::path& location, OrraProjectManifest manifest,
                                             std::shared_ptr<vantrel::ImportedDataset> dataset,
                                             std::optional<QuantVariables::DefaultScale> defaultScale,
                                             const std::optional<std::filesystem::path>& startedIn,
                                             std::function<void()> opened,
                                             std::function<void(std::string failure)> failed) {
    // The worker touches nothing of the state; the dataset is the worker's to
    // read until its post, and the state's from then on.
    startImportWorker(
        [this, location, manifest = std::move(manifest), dataset, defaultScale = std::move(defaultScale), opened,
         failed, at = now(), startedIn](std::stop_token stop) mutable {
            const vantrel::Cancellation::Scope stoppable(stop);
            std::optional<std::string> failure;
            try {
                OrraProjectArchive::PackageInMaking making(location, manifest.title, at);
                making.fill([&](const OrraPackageFolder& into) {
                    try {
                        OrraProjectArchive::saveManifest(manifest, into, at);
                        OrraProjectDatasetStore::save(*dataset, into);
                    } catch (const vantrel::OperationCancelled&) {
                        throw;
                    } catch (const OrraProjectError&) {
                        throw;
                    } catch (const std::exception& error) {
                        throw OrraProjectError::writeFailed(error.what());
                    }
                });
                making.place();
                // The new project's default scale (it has no choices yet), so the take-in reads no column.
                if (!defaultScale) defaultScale = QuantVariables::defaultScale(*dataset);
            } catch (const vantrel::OperationCancelled&) {
                return; // the state is going away: the project is not made
            } catch (const std::exception& error) {
                failure = error.what();
            }
            postToThreadOf(this, [this, location, dataset, defaultScale, opened, failed, failure, startedIn] {
                importWorker_.reset();
                emit isImportingChanged();
                if (failure) {
                    failed(*failure);
                    return;
                }
                // The dataset is the state's now: no other holder reads it.
                if (openMadeProject(location, std::move(*dataset), startedIn, defaultScale))
                    opened();
            });
        },
        [failed](std::string error) { failed(std::move(error)); });
}

bool OrraStudioState::openMadeProject(const std::filesystem::path& location, vantrel::ImportedDataset dataset,
                                      const std::optional<std::filesystem::path>& startedIn,
                                      std::optional<QuantVariables::DefaultScale> defaultScale) {
    const std::string name = location.filename().string();
    // Another project opened while this one was made stays; the new one is where it was asked for.
    if (projectURL_ != startedIn) {
        setStatusMessage(madeNotOpened(name) + ", as another project was opened meanwhile.");
        return false;
    }
    try {
        std::optional<PreparedOpen> prepared = prepareOpen(location);
        if (!prepared) return false; // a copy of it was opened instead
        ProjectFiles files;
        files.dataset.record = std::move(dataset);
        files.defaultScale = std::move(defaultScale);
        installOpenedProject(std::move(*prepared), files);
    } catch (const OpenCancelled&) {
        setStatusMessage(madeNotOpened(name) + ".");
        return false;
    } catch (const std::exception& error) {
        setImportError(error.what());
        setStatusMessage(std::nullopt);
        return false;
    }
    return true;
}

void OrraStudioState::adoptDataset(vantrel::ImportedDataset dataset, const std::string& sourceLabel,
                                   std::optional<QuantVariables::DefaultScale> defaultScale) {
    setDataset(std::move(dataset));
    adoptHeldDataset(sourceLabel, std::move(defaultScale), false);
}

void OrraStudioState::adoptHeldDataset(const std::string& sourceLabel,
                                       std::optional<QuantVariables::DefaultScale> defaultScale, bool inItsFile) {
    // Absent, the state keeps what it holds for these cells (a project made
    // with the dataset took its scale in with it).
    if (defaultScale) defaultScale_ = std::move(defaultScale);
    setDirty(true);
    setImportError(std::nullopt);

    // Inferred roles; refreshes the selections and queues the dataset's write
    // (a project made with the dataset holds it with these roles already).
    if (inItsFile) followDatasetChange(false);
    else applyInferredStrands();

    if (hasOpenProject()) {
        // The manifest's write queued behind the dataset's: synced here, it
        // would wait for that large file.
        if (!manifest_ || !manifest_->design) setStudyDesignInBackground(OrraStudyDesign::explanatory);
        goToPipelineStep(OrraPipelineStepID::overview);
    } else {
        setSelection(OrraStudioScreen::start);
        setActivePipelineStepID(OrraPipelineStepID::start);
    }

    std::string status = VariableRoles::importedStatusMessage(sourceLabel, dataset_->rowCount(), dataset_->columnCount());
    // A space-separated file read as one column is no plain success.
    const auto& notes = dataset_->importMetadata.notes;
    if (std::find(notes.begin(), notes.end(), vantrel::CSVParser::kSpaceSeparatedNote) != notes.end())
        status += " " + std::string(vantrel::CSVParser::kSpaceSeparatedNote);
    // In a project open read-only the dataset lives in memory only.
    if (hasOpenProject() && readOnlyReason_) status += " " + readOnlySentence();
    setStatusMessage(std::move(status));
}

bool OrraStudioState::followDatasetChange(bool writeDataset) {
    const bool quantChanged = refreshQuantDefaults();
    const bool qualChanged = refreshQualDefaults();
    // A failure keeps the project dirty; the dataset stays in memory and Save reports it.
    if (writeDataset && !writeAreaInBackground(Area::dataset)) return false;
    // Behind the dataset's write, which they depend on: a stopped or failed one takes them along.
    if (quantChanged) persistQuantSettingsIfNeeded();
    if (qualChanged) persistQualWorkspaceIfNeeded();
    return true;
}

void OrraStudioState::replaceVariables(std::vector<vantrel::DataVariable> variables) {
    if (variables == dataset_->variables) return;
    dataset_->variables = std::move(variables);
    ++datasetVersion_;
    emit datasetChanged();
}

void OrraStudioState::setStrand(OrraVariableStrand strand, const vantrel::UUID& variableID) {
    std::vector<vantrel::DataVariable> variables = dataset_->variables;
    const auto match = std::find_if(variables.begin(), variables.end(),
                                    [&](const vantrel::DataVariable& variable) { return variable.id == variableID; });
    if (match == variables.end()) return;
    const vantrel::VariableKind before = match->assignedType;
    applyStrand(strand, *match);
    VariableRoles::summariseNumbersForItsRole(*match, before, *dataset_);
    replaceVariables(std::move(variables));

    setDirty(true);
    followDatasetChange();
}

void OrraStudioState::mutateAllStrands(const std::function<OrraVariableStrand(const vantrel::DataVariable&)>& rule) {
    std::vector<vantrel::DataVariable> variables = dataset_->variables;
    VariableRoles::applyStrandRule(variables, rule);
    for (std::size_t i = 0; i < variables.size(); ++i)
        VariableRoles::summariseNumbersForItsRole(variables[i], dataset_->variables[i].assignedType, *dataset_);
    replaceVariables(std::move(variables));

    setDirty(true);
    followDatasetChange();
}

void OrraStudioState::applyInferredStrands() { mutateAllStrands(VariableRoles::inferredRule); }

void OrraStudioState::applyStrandToTextVariables(OrraVariableStrand strand) {
    mutateAllStrands(VariableRoles::textVariablesRule(strand));
}

void OrraStudioState::applyStrandToNumericVariables(OrraVariableStrand strand) {
    mutateAllStrands(VariableRoles::numericVariablesRule(strand));
}

OrraStudioState::VariableRoleSummary OrraStudioState::variableRoleSummary() const {
    const VariableRoles::RoleCounts counts = VariableRoles::roleSummary(dataset_->variables);
    return {.quant = counts.quant,
            .text = counts.text,
            .grouping = counts.grouping,
            .identifier = counts.identifier,
            .excluded = counts.excluded,
            .total = counts.total};
}

std::int64_t OrraStudioState::qualVariableCount() const { return VariableRoles::qualVariableCount(dataset_->variables); }


} // namespace orra
