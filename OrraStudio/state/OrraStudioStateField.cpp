// The field study: its edits (each saving the local draft), field packages,
// and the hand-off of its cases to analysis.

#include "OrraStudio/state/OrraStudioState.hpp"

#include "OrraStudio/state/PostToThread.hpp"
#include "OrraStudio/state/VariableRoles.hpp"

#include "VantrelCore/import/VorraFieldReader.hpp"
#include "VantrelCore/support/Cancellation.hpp"
#include "VantrelCore/support/ISODate.hpp"
#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/NumberText.hpp"
#include "VantrelCore/support/Text.hpp"
#include "VantrelCore/support/UUID.hpp"
#include "project-model/field/OrraFieldWorkspaceStore.hpp"
#include "project-model/field/VorraFieldArchive.hpp"
#include "project-model/package/OrraProjectArchive.hpp"
#include "project-model/package/OrraProjectDatasetStore.hpp"

#include <algorithm>
#include <exception>
#include <stdexcept>

namespace orra {

namespace {

std::string caseID(std::size_t number) {
    std::string digits = std::to_string(number);
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    return "P" + digits;
}

// The held study is what a new study would be: its time and the blank
// case's date (today's) aside.
bool isUntouchedNewStudy(const OrraFieldWorkspace& held, std::chrono::system_clock::time_point now) {
    OrraFieldWorkspace fresh = OrraFieldWorkspace::makeDefault(now);
    fresh.updatedAt = held.updatedAt;
    if (fresh.cases.size() == 1 && held.cases.size() == 1) fresh.cases[0].date = held.cases[0].date;
    return held == fresh;
}

// The same study: everything but the case chosen and the time it was stored.
bool sameStudy(const OrraFieldWorkspace& a, const OrraFieldWorkspace& b) {
    return a.formatVersion == b.formatVersion && a.study == b.study && a.instrument == b.instrument &&
           a.prompts == b.prompts && a.cases == b.cases && a.mediaFiles == b.mediaFiles &&
           a.packageMembers == b.packageMembers && a.packageKeys == b.packageKeys;
}

// What the status line adds when the study names media files it does not
// hold: " 2 media files the study names are missing: a.m4a, b.png." (the
// first five named); empty when none is missing.
std::string missingMediaNote(const std::vector<std::string>& missing) {
    if (missing.empty()) return {};
    constexpr std::size_t kNamed = 5;
    std::string names;
    for (std::size_t i = 0; i < std::min(missing.size(), kNamed); ++i) names += (i == 0 ? "" : ", ") + missing[i];
    if (missing.size() > kNamed)
        names += " and " + vantrel::numtext::integer(static_cast<std::int64_t>(missing.size() - kNamed)) + " more";
    return ". " + vantrel::numtext::count(static_cast<std::int64_t>(missing.size()), "media file", "media files") +
           " the study names " + (missing.size() == 1 ? "is" : "are") + " missing: " + names + ".";
}

std::filesystem::path withExtensionIfNone(std::filesystem::path location, std::string_view extension) {
    if (!location.has_extension()) location += "." + std::string(extension);
    return location;
}

} // namespace

std::string OrraStudioState::safeProjectName(std::string_view title) {
    const std::string lowered = vantrel::text::lowercased(vantrel::text::trimmedView(title));
    // Every run outside a-z and 0-9 becomes one "-". A non-ASCII character
    // is a run of bytes at or above 0x80, so bytes give the same runs.
    std::string name;
    bool inRun = false;
    for (const char ch : lowered) {
        const bool kept = (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9');
        if (kept) name.push_back(ch);
        else if (!inRun) name.push_back('-');
        inRun = !kept;
    }
    const std::size_t first = name.find_first_not_of('-');
    if (first == std::string::npos) return std::string(kFieldStudyName);
    name = name.substr(first, name.find_last_not_of('-') + 1 - first);
    return name.substr(0, 64);
}

// ---- the draft ----

void OrraStudioState::loadFieldDraft() {
    // Kept by one window at a time: another's edits, called saved there, are never replaced from here.
    fieldDraftHold_ = settings().claim(OrraFieldWorkspaceStore::draftKey);
    std::vector<std::string> missing;
    fieldWorkspaceStorage_ = OrraFieldWorkspaceStore::loadDraft(*services_.settings, fieldDraftMedia_.get(), &missing);
    fieldDraft_.reset(fieldWorkspaceStorage_);
    // Media the draft names but the settings no longer hold are said, as a
    // package's are, not left out without a word.
    std::string said;
    if (!missing.empty()) said = "Loaded the local draft" + missingMediaNote(missing);
    if (!fieldDraftHold_) said += (said.empty() ? "" : " ") + std::string(kFieldDraftHeldElsewhere);
    if (!said.empty()) setFieldStatusMessage(std::move(said), true);
}

// ---- edits ----

void OrraStudioState::showFieldDraftNotice() {
    if (fieldDraftHold_) setFieldStatusMessage(std::string(kFieldDraftNotice));
    else setFieldStatusMessage(std::string(kFieldDraftHeldElsewhere), true);
}

void OrraStudioState::saveFieldDraft(OrraAreaWriter::Length length) {
    if (!fieldDraftHold_) {
        // Another window keeps the draft: these edits are in none, which a quit asks about.
        fieldEditsNotInDraft_ = true;
        return;
    }
    // Assembling the study, encoding and storing it run on the writer. New
    // media may be many: their write stops at a quit, the draft in place
    // kept, and the quit asks about the edits it left out.
    // One that lands holds every edit before it: an earlier one stopped lacks nothing then.
    fieldDraftWriteFailed_ = false;
    const std::uint64_t version = fieldDraftAsked_ = nextWriteVersion();
    areaWriter_->enqueueTask(
        std::string(kFieldDraftWriteKey),
        [this, version, settings = services_.settings, media = fieldDraftMedia_,
         draft = fieldDraft_.take(fieldWorkspaceStorage_)]() -> std::function<void()> {
            bool saved = false;
            try {
                saved = OrraFieldWorkspaceStore::saveDraft(*settings, draft.assembled(), *media);
            } catch (const OrraMediaReadError& error) {
                throw std::runtime_error(error.reason());
            }
            if (!saved) {
                vantrel::Cancellation::checkpoint(); // stopped, not failed
                throw std::runtime_error("the study could not be stored in the preferences");
            }
            return [this, version] { writeLanded(std::string(kFieldDraftWriteKey), version); };
        },
        length, {}, version);
}

void OrraStudioState::commitFieldWorkspace(OrraFieldWorkspace workspace) {
    setFieldWorkspaceStorage(std::move(workspace));
    saveFieldDraft();
    showFieldDraftNotice();
}

ChoiceAnswer OrraStudioState::askAboutFieldStudyInProgress(const std::optional<std::filesystem::path>& package) {
    if (package) {
        const std::string name = package->filename().string();
        return ask(WindowQuestion::fieldStudyInProgress,
                   {.message = "Continue the field study in progress or open " + name + "?",
                    .detail = "",
                    .firstTitle = "Continue",
                    .secondTitle = "Open " + name,
                    .cancelTitle = "Cancel"});
    }
    return ask(WindowQuestion::fieldStudyInProgress,
               {.message = "Continue the field study in progress or start a new one?",
                .detail = "",
                .firstTitle = "Continue",
                .secondTitle = "Start New",
                .cancelTitle = "Cancel"});
}

bool OrraStudioState::fieldStudyIsSaved() const {
    return isUntouchedNewStudy(fieldWorkspaceStorage_, now()) ||
           (fieldPackageStudy_ && sameStudy(fieldWorkspaceStorage_, *fieldPackageStudy_));
}

void OrraStudioState::startNewFieldStudy() {
    if (!isUntouchedNewStudy(fieldWorkspaceStorage_, now())) {
        const ChoiceAnswer answer = askAboutFieldStudyInProgress();
        if (answer == ChoiceAnswer::cancel) return;
        if (answer == ChoiceAnswer::first) {
            setFieldStudioActive(true);
            return;
        }
    }
    setFieldWorkspaceStorage(OrraFieldWorkspace::makeDefault(now()));
    saveFieldDraft();
    setFieldScreen(OrraFieldScreen::instrument);
    showFieldDraftNotice();
    setFieldStudioActive(true);
}

void OrraStudioState::selectFieldCase(std::int64_t index) {
    if (index < 0 || static_cast<std::uint64_t>(index) >= fieldWorkspaceStorage_.cases.size()) return;
    // Only the choice changes: nothing of the study is copied or compared.
    const bool changed = fieldWorkspaceStorage_.activeCaseIndex != index;
    fieldWorkspaceStorage_.activeCaseIndex = index;
    fieldDraft_.caseChosen(index);
    if (changed) emit fieldWorkspaceStorageChanged();
    saveFieldDraft();
    showFieldDraftNotice();
}

void OrraStudioState::addFieldCase() {
    OrraFieldWorkspace workspace = fieldWorkspaceStorage_;
    const std::size_t count = workspace.cases.size();
    workspace.cases.push_back(OrraFieldCase::makeDefault(caseID(count + 1), now()));
    workspace.activeCaseIndex = static_cast<std::int64_t>(count);
    commitFieldWorkspace(std::move(workspace));
}

void OrraStudioState::addFieldInstrumentItem(const std::string& type) {
    OrraFieldWorkspace workspace = fieldWorkspaceStorage_;
    workspace.instrument.push_back({vantrel::UUID::random().text(), "", type, "", "Explains", {}});
    commitFieldWorkspace(std::move(workspace));
}

void OrraStudioState::addFieldPrompt() {
    OrraFieldWorkspace workspace = fieldWorkspaceStorage_;
    workspace.prompts.push_back({vantrel::UUID::random().text(), "", "Expands"});
    commitFieldWorkspace(std::move(workspace));
}

void OrraStudioState::updateFieldInstrumentItem(const std::string& id,
                                                const std::function<void(OrraFieldInstrumentItem&)>& mutate) {
    OrraFieldWorkspace workspace = fieldWorkspaceStorage_;
    auto item = std::find_if(workspace.instrument.begin(), workspace.instrument.end(),
                             [&](const OrraFieldInstrumentItem& candidate) { return candidate.id == id; });
    if (item != workspace.instrument.end()) mutate(*item);
    commitFieldWorkspace(std::move(workspace));
}

void OrraStudioState::updateFieldPrompt(const std::string& id, const std::function<void(OrraFieldPrompt&)>& mutate) {
    OrraFieldWorkspace workspace = fieldWorkspaceStorage_;
    auto prompt = std::find_if(workspace.prompts.begin(), workspace.prompts.end(),
                               [&](const OrraFieldPrompt& candidate) { return candidate.id == id; });
    if (prompt != workspace.prompts.end()) mutate(*prompt);
    commitFieldWorkspace(std::move(workspace));
}

void OrraStudioState::deleteFieldInstrumentItem(const std::string& id) {
    OrraFieldWorkspace workspace = fieldWorkspaceStorage_;
    std::erase_if(workspace.instrument, [&](const OrraFieldInstrumentItem& item) { return item.id == id; });
    for (OrraFieldCase& fieldCase : workspace.cases) fieldCase.ratings.erase(id);
    commitFieldWorkspace(std::move(workspace));
}

void OrraStudioState::deleteFieldPrompt(const std::string& id) {
    OrraFieldWorkspace workspace = fieldWorkspaceStorage_;
    std::erase_if(workspace.prompts, [&](const OrraFieldPrompt& prompt) { return prompt.id == id; });
    for (OrraFieldCase& fieldCase : workspace.cases) fieldCase.openResponses.erase(id);
    commitFieldWorkspace(std::move(workspace));
}

void OrraStudioState::updateActiveFieldCase(const std::function<void(OrraFieldCase&)>& mutate) {
    // A keystroke's edit: only the active case is copied, compared and stored.
    const std::int64_t index = fieldWorkspaceStorage_.activeCaseIndex;
    if (index >= 0 && static_cast<std::uint64_t>(index) < fieldWorkspaceStorage_.cases.size()) {
        const auto position = static_cast<std::size_t>(index);
        OrraFieldCase& stored = fieldWorkspaceStorage_.cases[position];
        OrraFieldCase edited = stored;
        mutate(edited);
        const bool changed = !(edited == stored);
        stored = std::move(edited); // kept even when canonically equal, as every stored value is
        fieldDraft_.caseChanged(fieldWorkspaceStorage_, position);
        if (changed) emit fieldWorkspaceStorageChanged();
    }
    saveFieldDraft();
    showFieldDraftNotice();
}

void OrraStudioState::updateFieldWorkspace(const std::function<void(OrraFieldWorkspace&)>& mutate) {
    OrraFieldWorkspace workspace = fieldWorkspaceStorage_;
    mutate(workspace);
    commitFieldWorkspace(std::move(workspace));
}

void OrraStudioState::updateFieldRating(const std::string& itemID, const std::function<void(OrraFieldRating&)>& mutate) {
    updateActiveFieldCase([&](OrraFieldCase& fieldCase) {
        OrraFieldRating& rating = fieldCase.ratings[itemID]; // a new empty rating on the first edit
        mutate(rating);
    });
}

void OrraStudioState::updateFieldOpenResponse(const std::string& promptID, const std::string& response) {
    updateActiveFieldCase([&](OrraFieldCase& fieldCase) { fieldCase.openResponses[promptID] = response; });
}

// ---- packages ----

void OrraStudioState::saveFieldPackage() {
    if (isImporting()) return;
    SavePanelRequest request;
    request.title = "Save Orra Field Study Package";
    request.proposedName = vantrel::Files::proposedName(safeProjectName(fieldWorkspaceStorage_.study.title),
                                                        "." + std::string(VorraFieldArchive::packageExtension),
                                                        kFieldStudyName);
    request.allowedExtensions = {std::string(VorraFieldArchive::packageExtension)};
    request.canCreateDirectories = true;
    const auto chosen = dialogs().chooseSaveLocation(request);
    if (!chosen || chosen->empty()) return;

    // The study as it stands (the draft's snapshot: nothing of it is copied
    // here) is stamped and written on the worker; the outcome comes back here,
    // or to a quit that waits for it.
    auto save = std::make_shared<FieldPackageSave>();
    save->location = withExtensionIfNone(*chosen, VorraFieldArchive::packageExtension);
    save->study = fieldDraft_.take(fieldWorkspaceStorage_);
    save->exportedAt = vantrel::ISODate::text(std::chrono::floor<std::chrono::seconds>(now()));
    startSavingFieldPackage(std::move(save));
}

void OrraStudioState::startSavingFieldPackage(std::shared_ptr<FieldPackageSave> save) {
    startImportWorker([this, save](std::stop_token stop) {
        const vantrel::Cancellation::Scope scope(stop);
        SavedFieldPackage& result = save->result;
        try {
            OrraFieldWorkspace saved = save->study.assembled();
            // The consent and note times (and note ids) the package records
            // are kept with the study, so that a later save writes the same ones.
            const bool stamped = VorraFieldArchive::stampForExport(saved, save->exportedAt);
            VorraFieldArchive::writePackage(saved, save->location);
            result.missingMedia = VorraFieldArchive::missingMedia(saved);
            if (stamped) result.stamped = saved;
            result.saved = std::make_shared<const OrraFieldWorkspace>(std::move(saved));
        } catch (const vantrel::OperationCancelled&) {
            return; // stopped by a quit: the file at its name as it was, nothing comes back
        } catch (const std::exception& error) {
            result.error = error.what();
        }
        save->ended = true;
        postToThreadOf(this, [this, save] {
            if (fieldPackageSave_ != save) return; // taken in by a quit that waited for it
            importWorker_.reset();
            emit isImportingChanged();
            finishSavingFieldPackage(OrraAreaWriter::Length::growsWithData);
        });
    }, [this](std::string failure) { setFieldStatusMessage(std::move(failure), true); });
    if (importWorker_) fieldPackageSave_ = std::move(save);
}

void OrraStudioState::finishSavingFieldPackage(OrraAreaWriter::Length draftLength) {
    const std::shared_ptr<FieldPackageSave> save = std::exchange(fieldPackageSave_, nullptr);
    SavedFieldPackage& result = save->result;
    if (result.error) {
        setFieldStatusMessage(std::move(*result.error), true);
        return;
    }
    if (result.stamped) {
        if (fieldDraft_.take(fieldWorkspaceStorage_) == save->study) {
            // Not edited since the click: the study becomes the one saved,
            // as the worker made it (nothing of it is copied here).
            fieldDraft_.reset(result.saved);
            fieldWorkspaceStorage_ = std::move(*result.stamped);
            emit fieldWorkspaceStorageChanged();
        } else {
            // Edited meanwhile: the edits stay, and each case takes the
            // times and ids the package recorded for it.
            const std::size_t both = std::min(fieldWorkspaceStorage_.cases.size(), result.saved->cases.size());
            bool carried = false;
            for (std::size_t i = 0; i < both; ++i)
                if (VorraFieldArchive::carryExportStamps(result.saved->cases[i], fieldWorkspaceStorage_.cases[i])) {
                    fieldDraft_.caseChanged(fieldWorkspaceStorage_, i);
                    carried = true;
                }
            if (carried) emit fieldWorkspaceStorageChanged();
        }
    }
    fieldPackageStudy_ = std::move(result.saved);
    saveFieldDraft(draftLength);
    const std::vector<std::string>& missing = result.missingMedia;
    setFieldStatusMessage("Saved package: " + save->location.filename().string() + missingMediaNote(missing),
                          !missing.empty());
}

void OrraStudioState::openFieldPackage() {
    if (isImporting()) return;
    OpenPanelRequest request;
    request.title = "Open Field Study Package";
    request.allowedExtensions = {std::string(VorraFieldArchive::packageExtension)};
    request.canChooseFiles = true;
    // A field package is a ZIP file here, never a folder.
    request.canChooseDirectories = false;
    const auto chosen = dialogs().chooseFileToOpen(request);
    if (!chosen || chosen->empty()) return;
    readFieldPackage(*chosen, false);
}

void OrraStudioState::openFieldPackage(const std::filesystem::path& package) { readFieldPackage(package, true); }

void OrraStudioState::readFieldPackage(const std::filesystem::path& package, bool failureInStatusLine) {
    if (isImporting()) return;
    // The worker reads the package and touches nothing of the state; the
    // outcome comes back here (see startBackgroundImport).
    // A study that no package holds is compared with the one read there too
    // (the draft after a restart, say): the comparison reads every media file.
    // The reading and the comparison stop at their next member, record or
    // medium once the state goes (a quit), which joins the worker.
    std::optional<FieldDraftSnapshot::Taken> held;
    if (!fieldStudyIsSaved()) held = fieldDraft_.take(fieldWorkspaceStorage_);
    startImportWorker([this, url = package, failureInStatusLine, held = std::move(held)](std::stop_token stop) {
        const vantrel::Cancellation::Scope stoppable(stop);
        std::shared_ptr<OpenedFieldPackage> opened;
        std::optional<std::string> error;
        try {
            opened = std::make_shared<OpenedFieldPackage>(VorraFieldArchive::readPackage(url));
            vantrel::Cancellation::checkpoint(vantrel::VorraFieldReader::kReadingStage);
            opened->asOpened = std::make_shared<const OrraFieldWorkspace>(opened->workspace);
            opened->missingMedia = VorraFieldArchive::missingMedia(opened->workspace);
            if (held) {
                opened->held = held;
                opened->sameAsHeld = VorraFieldArchive::samePackageContent(held->assembled(), opened->workspace);
            }
        } catch (const vantrel::OperationCancelled&) {
            return; // the state is going away
        } catch (const std::exception& failure) {
            error = failure.what();
        }
        postToThreadOf(
            this,
            [this, url, opened, error, failureInStatusLine] {
                importWorker_.reset();
                emit isImportingChanged();
                if (error && failureInStatusLine)
                    setStatusMessage("Could not open " + url.filename().string() + ": " + *error);
                finishOpeningFieldPackage(url, opened, error);
            });
    }, [this, &package, failureInStatusLine](std::string error) {
        if (failureInStatusLine) setStatusMessage("Could not open " + package.filename().string() + ": " + error);
        finishOpeningFieldPackage(package, nullptr, std::move(error));
    });
}

void OrraStudioState::finishOpeningFieldPackage(const std::filesystem::path& url,
                                                std::shared_ptr<OpenedFieldPackage> opened,
                                                std::optional<std::string> error) {
    if (error) {
        // Nothing of a package that cannot be read replaces the study.
        setFieldStatusMessage(std::move(*error), true);
        return;
    }
    // Asked now, with the study as it stands after the read; a study that
    // holds what the package holds (its draft after a restart, say) is no
    // work in progress.
    // The worker's comparison holds for the study as it was then; one
    // edited since is asked about.
    const bool holdsThePackage =
        opened->sameAsHeld && opened->held == fieldDraft_.take(fieldWorkspaceStorage_);
    if (!fieldStudyIsSaved() && !holdsThePackage && askAboutFieldStudyInProgress(url) != ChoiceAnswer::second)
        return;
    // The study moves in; the draft and the study as opened share the
    // worker's copy of it, so nothing of it is copied here.
    fieldDraft_.reset(opened->asOpened);
    fieldWorkspaceStorage_ = std::move(opened->workspace);
    emit fieldWorkspaceStorageChanged();
    fieldPackageStudy_ = std::move(opened->asOpened);
    setFieldScreen(OrraFieldScreen::instrument);
    setFieldStudioActive(true);
    saveFieldDraft();
    const std::vector<std::string>& missing = opened->missingMedia;
    setFieldStatusMessage("Opened package: " + url.filename().string() + missingMediaNote(missing), !missing.empty());
}

// ---- hand-off to analysis ----

void OrraStudioState::handoffFieldStudyToAnalysis() {
    if (isImporting()) return;
    // The dataset is built on a worker from the study as it stands (the
    // draft's snapshot: nothing of the study is copied here), with its roles
    // and default scale (so the window's thread reads no column); the rest,
    // the questions and panels included, follows here once it is built.
    // The building stops at its next case or record once the state goes (a
    // quit, which joins the worker): nothing is posted back.
    startImportWorker([this, study = fieldDraft_.take(fieldWorkspaceStorage_),
                       startedIn = projectURL_](std::stop_token stop) {
        const vantrel::Cancellation::Scope stoppable(stop);
        std::shared_ptr<ReadDataset> read;
        try {
            if (auto dataset = VorraFieldArchive::importedDataset(study.assembled())) {
                read = std::make_shared<ReadDataset>(ReadDataset{std::move(*dataset), std::nullopt});
                deriveAdoptionDefaults(*read);
            }
        } catch (const vantrel::OperationCancelled&) {
            return; // the state is going away
        }
        postToThreadOf(
            this,
            [this, read, startedIn] {
                importWorker_.reset();
                emit isImportingChanged();
                finishFieldHandoff(read, startedIn);
            });
    }, [this](std::string error) { setFieldStatusMessage(std::move(error), true); });
}

void OrraStudioState::finishFieldHandoff(std::shared_ptr<ReadDataset> read,
                                         const std::optional<std::filesystem::path>& startedIn) {
    if (!read) {
        setFieldStatusMessage("Add at least one case with data before continuing to analysis.", true);
        return;
    }
    // The roles an import of the same package gives (the worker gave them):
    // the hand-off and the tablet import classify every column alike. A
    // project opened while the cases were read is not the one they were
    // handed to: it stays, and they go into a project of their own, made
    // and not opened (makeProjectWithDataset says so).
    if (hasOpenProject() && projectURL_ == startedIn) {
        // The project's own data on disk is replaced only when the user says
        // so, and no draft typed on an answer lands on the answer of another case.
        if (!agreeToReplaceData(read->dataset, std::nullopt, ReplaceQuestion::whenDataHeld)) return;
        adoptFieldHandoffDataset(std::move(*read));
        return;
    }

    const OrraFieldStudyInfo study = fieldWorkspaceStorage_.study;
    SavePanelRequest request;
    request.title = "Create Analysis Project";
    request.proposedName = vantrel::Files::proposedName(safeProjectName(study.title), {}, kFieldStudyName);
    request.allowedExtensions = {"vorra"};
    request.canCreateDirectories = true;
    const auto chosen = dialogs().chooseSaveLocation(request);
    if (!chosen || chosen->empty()) return;

    // The project is made with the cases in it, whole or not at all, and the
    // hand-off is said once it is open.
    const auto at = nowSeconds();
    OrraProjectManifest manifest(study.title, study.purpose, OrraStudyDesign::explanatory, at, at);
    makeProjectWithDataset(withExtensionIfNone(*chosen, "vorra"), std::move(manifest),
                           std::make_shared<vantrel::ImportedDataset>(std::move(read->dataset)),
                           std::move(read->defaultScale), startedIn, [this] { linkFieldHandoff(true); },
                           [this](std::string failure) { setFieldStatusMessage(std::move(failure), true); });
}

void OrraStudioState::adoptFieldHandoffDataset(ReadDataset read) {
    setDataset(std::move(read.dataset));
    // Worked out on the hand-off's worker for these cells and roles.
    defaultScale_ = std::move(read.defaultScale);
    linkFieldHandoff(false);
}

void OrraStudioState::linkFieldHandoff(bool inItsFile) {
    setDirty(true);

    // Dataset, the choices that follow it and the manifest are written on the
    // background writer, in order behind the writes asked for before (a
    // dataset write still queued among them is replaced); a refusal is
    // reported in place of the linked notice, a failure once it is collected,
    // and the project stays dirty so Save writes them again. A project made
    // with the dataset holds it and its manifest already.
    std::optional<std::string> failure; // its whole sentence
    const bool written = followDatasetChange(!inItsFile);
    if (!inItsFile && projectURL_ && !dataset_->headers.empty()) {
        if (!written) failure = statusMessage_;
        else if (manifest_) writeManifestInBackground();
    }

    setFieldStudioActive(false);
    // Behind the manifest's write just queued, which a write here would precede.
    if (!manifest_ || !manifest_->design) setStudyDesignInBackground(OrraStudyDesign::explanatory);
    goToPipelineStep(OrraPipelineStepID::overview);

    if (failure) {
        setStatusMessage(std::move(*failure));
        return;
    }
    std::string linked = "Field study linked — " +
                         vantrel::numtext::count(static_cast<std::int64_t>(dataset_->rowCount()), "case", "cases") +
                         " ready in the " + std::string(shortLabel(selectedStudyDesign())) + " pipeline.";
    // A project made where no lock can be taken is open read-only: said, with why.
    if (inItsFile && readOnlyReason_) linked += " " + readOnlySentence();
    setStatusMessage(std::move(linked));
}

} // namespace orra
