// Creating, opening and saving project packages, the study design, and the
// recent-project list.

#include "OrraStudio/state/OrraStudioState.hpp"

#include "OrraStudio/state/PostToThread.hpp"
#include "OrraStudio/state/QuantVariables.hpp"

#include "VantrelCore/support/Cancellation.hpp"
#include "VantrelCore/support/Descriptor.hpp"
#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/JSON.hpp"
#include "VantrelCore/support/ParentSteps.hpp"
#include "VantrelCore/support/Text.hpp"
#include "VantrelCore/support/UserFacingError.hpp"
#include "project-model/field/VorraFieldArchive.hpp"
#include "project-model/package/OrraProjectArchive.hpp"
#include "project-model/package/OrraProjectDatasetStore.hpp"
#include "project-model/package/OrraProjectError.hpp"
#include "project-model/package/WorkspaceProjects.hpp"

#include <nlohmann/json.hpp>

#include <QScopeGuard>

#include <algorithm>
#include <atomic>
#include <exception>
#include <stdexcept>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <system_error>
#include <variant>

namespace orra {

namespace {

constexpr std::string_view kPackageExtension = "vorra";

// One spelling per package, so that the recent list holds each project once:
// absolute, normal, without a trailing separator. A ".." goes up from where
// the file system's links lead, as the system itself reads the path ("s/J/.."
// with s/J a link to "real/inner" is "s/real"), so the part up to the last
// ".." is resolved through the file system; the rest keeps its spelling. A
// path whose part up to the last ".." the system refuses names no place:
// reading it by its spelling could name another project, so it is refused
// with a sentence beginning with `failing`, and nothing else happens.
std::filesystem::path normalizedPackagePath(const std::filesystem::path& url,
                                            std::string_view failing = "Could not open the project") {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(url, error);
    if (error) absolute = url;
    std::variant<std::filesystem::path, int> followed = vantrel::ParentSteps::resolved(absolute);
    if (const int* refused = std::get_if<int>(&followed))
        throw vantrel::UserFacingError(std::string(failing) + ": " + url.string() +
                                       " cannot be followed: " + std::generic_category().message(*refused) +
                                       " before \"..\".");
    absolute = std::get<std::filesystem::path>(followed);
    if (!absolute.has_filename() && absolute.has_parent_path() && absolute != absolute.root_path()) {
        absolute = absolute.parent_path();
    }
    return absolute;
}

// The package's one spelling where it has one, else the path as given (for
// the sentence of a failure).
std::filesystem::path spelledForSentence(const std::filesystem::path& url) {
    try {
        return normalizedPackagePath(url);
    } catch (const std::exception&) {
        return url;
    }
}

std::string messageOf(const std::exception& error) { return error.what(); }

// Whether two paths name one folder (the same device and inode), through any link.
bool samePlace(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code error;
    return std::filesystem::equivalent(a, b, error) && !error;
}

// Whether `path` is `folder` or lies inside it, links resolved as far as they exist.
bool isInside(const std::filesystem::path& path, const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::path resolvedFolder = std::filesystem::weakly_canonical(folder, error);
    if (error) resolvedFolder = folder;
    std::filesystem::path resolvedPath = std::filesystem::weakly_canonical(path, error);
    if (error) resolvedPath = path;
    const auto [inFolder, inPath] =
        std::mismatch(resolvedFolder.begin(), resolvedFolder.end(), resolvedPath.begin(), resolvedPath.end());
    return inFolder == resolvedFolder.end();
}

// Why a package could not be opened. A package is a folder here: one that
// holds no project is named and called a folder; a project of the
// browser-hosted workspace is named with the way to open it there.
std::string openFailureMessage(const std::filesystem::path& location, const std::exception& error) {
    const auto* project = dynamic_cast<const OrraProjectError*>(&error);
    std::error_code ignored;
    if (project && project->errorCase() == OrraProjectError::Case::invalidPackage &&
        WorkspaceProjects::holdsBrowserProject(location))
        return WorkspaceProjects::browserProjectSentence(location);
    if (project && project->errorCase() == OrraProjectError::Case::invalidPackage &&
        std::filesystem::is_directory(location, ignored)) {
        return "Could not open " + location.string() + ": this folder is not a valid Vantrel Orra Studio project.";
    }
    return messageOf(error);
}

} // namespace

OrraStudyDesign OrraStudioState::selectedStudyDesign() const {
    if (manifest_ && manifest_->design) return *manifest_->design;
    return OrraStudyDesign::explanatory;
}

std::vector<vantrel::DataVariable> OrraStudioState::numericVariables() const {
    return QuantVariables::numericVariables(*dataset_);
}

void OrraStudioState::newProject() {
    SavePanelRequest request;
    request.title = "New Orra Studio Project";
    request.proposedName = std::string(kDefaultProjectName) + "." + std::string(kPackageExtension);
    request.allowedExtensions = {std::string(kPackageExtension)};
    request.canCreateDirectories = true;
    const auto chosen = dialogs().chooseSaveLocation(request);
    if (!chosen || chosen->empty()) return;
    const LeaveRoad road(*this);
    if (!confirmLeavingProject()) return;

    std::filesystem::path location = *chosen;
    if (!location.has_extension()) location += "." + std::string(kPackageExtension);
    const std::string title = location.stem().string();

    try {
        OrraProjectArchive::createEmpty(location, title, now());
        openProject(location);
    } catch (const std::exception& error) {
        setStatusMessage(messageOf(error));
        return;
    }
    showOpenProjectWork();
    // A project made where no lock can be taken is open read-only, as any open of it would be: said, with why.
    setStatusMessage(readOnlyReason_ ? "Created " + title + " read-only: " + *readOnlyReason_ + "."
                                     : std::string("Created new project."));
}

void OrraStudioState::openProject() {
    OpenPanelRequest request;
    request.title = "Open Orra Studio Project";
    request.allowedExtensions = {std::string(kPackageExtension)};
    request.canChooseFiles = true;
    request.canChooseDirectories = true;
    const auto chosen = dialogs().chooseFileToOpen(request);
    if (!chosen || chosen->empty()) return;
    openProjectReportingFailure(*chosen);
}

bool OrraStudioState::openProjectReportingFailure(const std::filesystem::path& url) {
    // The package being read on the worker, asked for again, is that same open (its lock is this window's).
    if (backgroundOpen_ && (*backgroundOpen_ == normalizedPackagePath(url) ||
                            samePlace(*backgroundOpen_, normalizedPackagePath(url))))
        return true;
    const LeaveRoad road(*this);
    try {
        // A reopen while the project's writes are still under way leaves them
        // going (nothing is left) and asks about changes not on disk at the
        // switch, once its worker has waited for them: asked now, leaving
        // would stop them and wait here.
        const bool askedAtTheSwitch =
            opensTheOpenProject(normalizedPackagePath(url)) && areaWriter_->hasWritesOf(writeGroup(*projectURL_));
        if (!askedAtTheSwitch && !confirmLeavingProject()) return false;
        std::optional<PreparedOpen> prepared = prepareOpen(url, true);
        if (prepared && askedAtTheSwitch) prepared->writesFirst = true;
        if (prepared && !readAndInstall(std::move(*prepared))) return true; // read on the worker
    } catch (const OpenCancelled&) {
        return false; // the user said no: nothing to report
    } catch (const std::exception& error) {
        reportOpenFailure(url, error);
        return false;
    }
    showOpenProjectWork();
    return true;
}

void OrraStudioState::reportOpenFailure(const std::filesystem::path& url, const std::exception& error) {
    setStatusMessage(openFailureMessage(spelledForSentence(url), error));
    // A package moved or deleted since it was listed leaves the list now (one
    // this account may not reach for now stays); the stored list keeps it
    // until the next successful open rewrites it.
    const std::filesystem::path location = spelledForSentence(url);
    if (vantrel::Files::isGone(vantrel::Files::lookAt(location))) {
        std::vector<std::filesystem::path> recents = recentProjects_;
        std::erase(recents, location);
        setRecentProjects(std::move(recents));
    }
}

std::uintmax_t OrraStudioState::packageFilesBytes(const std::filesystem::path& package) {
    std::uintmax_t bytes = 0;
    for (Area area : {Area::dataset, Area::qualWorkspace}) {
        std::error_code unknown;
        const std::uintmax_t size = std::filesystem::file_size(package / areaFile(area), unknown);
        if (!unknown) bytes += size;
    }
    return bytes;
}

bool OrraStudioState::readAndInstall(PreparedOpen prepared) {
    if (prepared.afterWrites) {
        openOnceWritesLanded(prepared.location);
        return false;
    }
    // Another open reading (or copying) on the worker: this one, the later, takes it over.
    if (openWorker_ || prepared.writesFirst || packageFilesBytes(prepared.location) >= kBackgroundOpenBytes) {
        readProjectInBackground(std::move(prepared));
        return false;
    }
    ProjectFiles files = readProjectFiles(prepared.location, prepared.readOnly.has_value());
    installOpenedProject(std::move(prepared), files);
    return true;
}

void OrraStudioState::startOpenWorker(std::optional<std::filesystem::path> reading,
                                      std::function<void(std::stop_token, const OpenReply& back)> work,
                                      std::function<void(std::string)> failed) {
    // The road of an earlier open goes once this one holds its own.
    LeaveRoad road(*this);
    openWorkerRoad_.reset();
    openWorkerRoad_.emplace(std::move(road));
    std::shared_ptr<std::jthread> earlier(std::move(openWorker_));
    if (earlier) earlier->request_stop();
    backgroundOpen_ = std::move(reading);
    OpenReply back = [this, run = ++openRuns_](std::function<void()> reply) {
        postToThreadOf(this, [this, run, reply = std::move(reply)]() mutable {
            if (run == openRuns_) reply();
            else areaWriter_->release(std::make_shared<std::function<void()>>(std::move(reply)));
        });
    };
    startWorkerIn(
        openWorker_,
        [earlier = std::move(earlier), work = std::move(work), back = std::move(back)](std::stop_token stop) mutable {
            // The earlier open ends at its next stop check; what it sends back is dropped.
            if (earlier) earlier->join();
            earlier.reset();
            work(stop, back);
        },
        std::move(failed));
}

void OrraStudioState::openOnceWritesLanded(const std::filesystem::path& location) {
    startOpenWorker(
        location,
        [this, location](std::stop_token stop, const OpenReply& back) {
            if (!areaWriter_->waitUntilDone(writeGroup(location), stop)) return;
            back([this, location] {
                const auto road = std::exchange(openWorkerRoad_, std::nullopt);
                openWorker_.reset();
                backgroundOpen_.reset();
                emit isImportingChanged();
                collectBackgroundWrites(); // what the writes left (a failure) is said before the switch
                // Changes of the open project made meanwhile are asked about, as on the read's road.
                if (!confirmLeavingProject()) return;
                openAfterConfirmation(location);
            });
        },
        [this, location](std::string error) {
            const auto road = std::exchange(openWorkerRoad_, std::nullopt);
            backgroundOpen_.reset();
            reportOpenFailure(location, vantrel::UserFacingError(std::move(error)));
        });
}

void OrraStudioState::readProjectInBackground(PreparedOpen prepared) {
    // The worker reads the package's files and touches nothing of the state;
    // the open project stays as it is until they are taken in here (see
    // startBackgroundImport). The lock of the package being read is held
    // meanwhile, and let go when the state goes first. A reopen's worker
    // first waits for the project's writes still queued, and compares the
    // table read with the one in hand, so that this thread neither waits for
    // a write nor walks the rows.
    auto opening = std::make_shared<PreparedOpen>(std::move(prepared));
    std::shared_ptr<const vantrel::ImportedDataset> inHand;
    if (opening->reopening) inHand = dataset_;
    const std::filesystem::path location = opening->location;
    startOpenWorker(
        location,
        [this, opening, startedIn = projectURL_, editsAtStart = edits_, inHand = std::move(inHand),
         cellsAtStart = datasetCellsVersion_](std::stop_token stop, const OpenReply& back) mutable {
            const vantrel::Cancellation::Scope stoppable(stop);
            if (opening->writesFirst && !areaWriter_->waitUntilDone(writeGroup(opening->location), stop)) return;
            std::shared_ptr<ProjectFiles> files;
            try {
                files = std::make_shared<ProjectFiles>(
                    readProjectFiles(opening->location, opening->readOnly.has_value()));
            } catch (const vantrel::OperationCancelled&) {
                return;
            } catch (const std::exception& error) {
                if (stop.stop_requested()) return;
                // Files that kept changing while read: refused, as an open that failed.
                back([this, opening, failure = std::string(error.what())] {
                    const auto road = std::exchange(openWorkerRoad_, std::nullopt);
                    openWorker_.reset();
                    backgroundOpen_.reset();
                    emit isImportingChanged();
                    reportOpenFailure(opening->location, vantrel::UserFacingError(failure));
                });
                return;
            }
            if (inHand && files->dataset.record && !stop.stop_requested() &&
                sameCells(*inHand, *files->dataset.record))
                files->sameCellsAs = cellsAtStart;
            inHand.reset(); // a table the state let go meanwhile is freed here
            // Cells other than those in hand: their default scale is worked out here.
            if (!files->sameCellsAs && !files->workOutDefaultScale()) return;
            if (stop.stop_requested()) return; // the state is going away: a failure read now is no failure
            back(
                [this, opening, files, startedIn, editsAtStart]() mutable {
                    // What was read and not taken in (another project opened
                    // meanwhile, a read made again, a failure) may hold a
                    // table of millions of rows: it goes on the writer's thread.
                    const auto letGo = qScopeGuard([this, &files] { areaWriter_->release(std::move(files)); });
                    const auto road = std::exchange(openWorkerRoad_, std::nullopt);
                    openWorker_.reset();
                    backgroundOpen_.reset();
                    emit isImportingChanged();
                    // What the writes waited for left (a failure) is known before the switch.
                    if (opening->writesFirst) collectBackgroundWrites();
                    // Another project opened meanwhile: it stays, and this one's lock goes.
                    if (projectURL_ != startedIn) return;
                    // The project reopened was edited while its files were read:
                    // what was read may lack those edits (their writes landed
                    // after), so it is read again once they are on disk. What
                    // is taken in is never older than the state it replaces.
                    // Those edits were not asked about: the read again asks
                    // at its switch, as this one does below.
                    if (opening->reopening && edits_ != editsAtStart) {
                        opening->lock.reset(); // a lock taken for the read goes before it is taken again
                        openAfterConfirmation(opening->location);
                        return;
                    }
                    // Changes made to the open project while the files were read, and not on disk,
                    // are asked about as before any open; Cancel keeps it, and this one's lock goes.
                    if (!confirmLeavingProject()) return;
                    try {
                        installOpenedProject(std::move(*opening), *files);
                    } catch (const std::exception& error) {
                        reportOpenFailure(opening->location, error);
                        return;
                    }
                    showOpenProjectWork();
                });
        },
        [this, opening](std::string error) {
            const auto road = std::exchange(openWorkerRoad_, std::nullopt);
            backgroundOpen_.reset();
            reportOpenFailure(opening->location, vantrel::UserFacingError(std::move(error)));
        });
}

void OrraStudioState::showOpenProjectWork() {
    if (!projectURL_) return;
    setFieldStudioActive(false);
    const auto steps = OrraPipelineBuilder::steps(selectedStudyDesign());
    const auto remembered = rememberedProjectStep(*projectURL_);
    const bool listed = remembered && std::ranges::any_of(steps, [&](const OrraPipelineStep& step) {
                            return step.id == *remembered;
                        });
    goToPipelineStep(listed && *remembered != OrraPipelineStepID::start ? *remembered : OrraPipelineStepID::overview);
}

OrraProjectManifest OrraStudioState::readManifestForOpen(const std::filesystem::path& package) {
    try {
        return OrraProjectArchive::loadManifest(package);
    } catch (const OrraProjectError&) {
        throw; // its own sentence: not a project, or a version this build does not read
    } catch (const std::exception& error) {
        // Damaged or unreadable: the sentence names the project it belongs to.
        throw vantrel::UserFacingError("Could not open the project " + package.string() + ": " + messageOf(error));
    }
}

ChoiceAnswer OrraStudioState::askAboutProjectHeldElsewhere(const std::string& title, const std::string& holder) {
    ChoiceRequest request;
    request.message = title + " is open in another window.";
    request.detail = (holder.empty() ? std::string() : "It is open for " + holder + ". ") +
                     "Two windows saving one project would overwrite each other's work: open a copy, or open it "
                     "read-only.";
    request.firstTitle = "Open a Copy";
    request.secondTitle = "Open Read-Only";
    request.cancelTitle = "Cancel";
    return ask(WindowQuestion::heldElsewhere, request);
}

void OrraStudioState::openCopyOf(const std::filesystem::path& package, const std::string& title) {
    SavePanelRequest request;
    request.title = "Open a Copy";
    request.proposedName = copyName(title);
    request.allowedExtensions = {std::string(kPackageExtension)};
    request.canCreateDirectories = true;
    const auto chosen = dialogs().chooseSaveLocation(request);
    if (!chosen || chosen->empty()) throw OpenCancelled();
    std::filesystem::path location = normalizedPackagePath(*chosen, "Could not open a copy");
    if (!location.has_extension()) location += "." + std::string(kPackageExtension);
    if (isInside(location, package))
        throw vantrel::UserFacingError("Could not open a copy: a copy cannot be placed inside the project itself.");
    if (!openWorker_ && packageFilesBytes(package) < kBackgroundOpenBytes) {
        OrraProjectArchive::copyPackage(package, location, location.stem().string(), now());
        openProject(location);
        return;
    }
    // A large package, or any while another open holds the worker, is copied
    // on the worker, then opened as the user's open of a large package is
    // (its files read on the worker again). The copy is whole or absent: a
    // stop (a later open, a quit) or a failure removes what was copied.
    startOpenWorker(
        std::nullopt,
        [this, package, location, at = now(), startedIn = projectURL_](std::stop_token stop, const OpenReply& back) {
            const vantrel::Cancellation::Scope stoppable(stop);
            std::optional<std::string> failure;
            try {
                OrraProjectArchive::copyPackage(package, location, location.stem().string(), at);
            } catch (const vantrel::OperationCancelled&) {
                return; // the state is going away, or a later open took the worker over
            } catch (const std::exception& error) {
                failure = messageOf(error);
            }
            if (stop.stop_requested()) return;
            back(
                [this, location, startedIn, failure] {
                    const auto road = std::exchange(openWorkerRoad_, std::nullopt);
                    openWorker_.reset();
                    emit isImportingChanged();
                    if (failure) {
                        reportOpenFailure(location, vantrel::UserFacingError(*failure));
                        return;
                    }
                    // Another project opened meanwhile: it stays, the copy is where it was asked for.
                    if (projectURL_ != startedIn) return;
                    openAfterConfirmation(location);
                });
        },
        [this, location](std::string error) {
            const auto road = std::exchange(openWorkerRoad_, std::nullopt);
            reportOpenFailure(location, vantrel::UserFacingError(std::move(error)));
        });
}

void OrraStudioState::openAfterConfirmation(const std::filesystem::path& location) {
    try {
        // Edits made while the worker ran were never asked about: read on the
        // worker whatever the size, the switch asks about changes not on disk.
        std::optional<PreparedOpen> prepared = prepareOpen(location, true);
        if (prepared) prepared->writesFirst = true;
        if (!prepared || !readAndInstall(std::move(*prepared))) return;
    } catch (const OpenCancelled&) {
        return;
    } catch (const std::exception& error) {
        reportOpenFailure(location, error);
        return;
    }
    showOpenProjectWork();
}

std::string OrraStudioState::readOnlyReason(const OrraProjectLock::Attempt& attempt) {
    switch (attempt.outcome) {
    case OrraProjectLock::Outcome::heldElsewhere:
        return attempt.holder.empty() ? std::string("it is open in another window")
                                      : "it is open in another window, for " + attempt.holder;
    case OrraProjectLock::Outcome::folderReadOnly: return "its folder cannot be written here";
    case OrraProjectLock::Outcome::notLockable:
    case OrraProjectLock::Outcome::held: break;
    }
    return attempt.reason;
}

std::optional<std::string> OrraStudioState::refusedProjectWrite() {
    if (!readOnlyReason_ && projectLock_ && projectURL_) {
        // A record removed or replaced from outside: this window makes its
        // own again, or, when another window holds the package now, writes
        // nothing more into it.
        const OrraProjectLock::Attempt still = projectLock_->confirm(*projectURL_);
        if (still.outcome != OrraProjectLock::Outcome::held) {
            readOnlyReason_ = readOnlyReason(still);
            projectLock_.reset();
        }
    }
    if (readOnlyReason_) return readOnlySentence();
    return std::nullopt;
}

std::string OrraStudioState::readOnlySentence() const {
    const std::string title = manifest_ ? manifest_->title : projectURL_->stem().string();
    return "Could not save " + title + ": it is open read-only because " + readOnlyReason_.value_or("") +
           ". Save a Copy to keep your work.";
}

void OrraStudioState::openProject(const std::filesystem::path& url) {
    std::optional<PreparedOpen> prepared = prepareOpen(url);
    if (!prepared) return; // a copy was opened instead
    ProjectFiles files = readProjectFiles(prepared->location, prepared->readOnly.has_value());
    installOpenedProject(std::move(*prepared), files);
}

bool OrraStudioState::opensTheOpenProject(const std::filesystem::path& location) const {
    // The open project through another path (a link to it) is the same project.
    return projectURL_ && (projectURL_ == location || samePlace(*projectURL_, location));
}

std::optional<OrraStudioState::PreparedOpen> OrraStudioState::prepareOpen(const std::filesystem::path& url,
                                                                           bool readWaits) {
    PreparedOpen prepared;
    prepared.location = normalizedPackagePath(url);
    const std::filesystem::path& location = prepared.location;
    if (const int unreachable = vantrel::Files::lookAt(location))
        throw vantrel::UserFacingError(vantrel::Files::unreachableSentence("Could not open the project", location, unreachable));

    prepared.reopening = opensTheOpenProject(location);
    // The writes still asked for into this package land first, so a save of it
    // is read back whole (those of a project left meanwhile go on behind the
    // open, into their own folder, which they hold until they are done). A
    // reopen's own writes (a role change's dataset, seconds long) are waited
    // for by its read on the worker instead; going back to a project left
    // with writes queued (behind a copy being saved, minutes long), the
    // worker waits for them before anything of it is read or locked.
    const bool writesQueued = readWaits && areaWriter_->hasWritesOf(writeGroup(location));
    if (writesQueued && !prepared.reopening) {
        prepared.afterWrites = true;
        return prepared;
    }
    if (writesQueued) prepared.writesFirst = true;
    else areaWriter_->waitUntilDone(writeGroup(location));
    collectBackgroundWrites();
    // What killed writers left goes before anything is read, a creation
    // killed before its manifest was in place included, so the project can
    // then be created there again (a project this window has open is written
    // only by it).
    if (!prepared.reopening) OrraProjectArchive::removeStaleTemporaries(location);
    // The manifest comes first: a package whose manifest cannot be read
    // leaves the open project exactly as it was.
    prepared.manifest = readManifestForOpen(location);

    // One window at a time: this one keeps the lock it holds when it opens
    // its own project again; every other open tries the lock again, so a
    // read-only open ends when its reason does.
    prepared.holdsLock = prepared.reopening && projectLock_ && projectLock_->holds(location);
    if (!prepared.holdsLock) {
        OrraProjectLock::Attempt attempt = OrraProjectLock::acquire(location, nowSeconds());
        switch (attempt.outcome) {
        case OrraProjectLock::Outcome::held: prepared.lock = std::move(attempt.lock); break;
        // Without a lock it holds, this window could overwrite another's work unseen.
        case OrraProjectLock::Outcome::notLockable:
        case OrraProjectLock::Outcome::folderReadOnly: prepared.readOnly = readOnlyReason(attempt); break;
        case OrraProjectLock::Outcome::heldElsewhere:
            switch (askAboutProjectHeldElsewhere(prepared.manifest.title, attempt.holder)) {
            case ChoiceAnswer::first: openCopyOf(location, prepared.manifest.title); return std::nullopt;
            case ChoiceAnswer::second: prepared.readOnly = readOnlyReason(attempt); break;
            case ChoiceAnswer::cancel: throw OpenCancelled();
            }
            break;
        }
    }
    return prepared;
}

void OrraStudioState::installOpenedProject(PreparedOpen prepared, ProjectFiles& files) {
    const std::filesystem::path location = prepared.location;
    const OrraProjectManifest& manifest = prepared.manifest;
    // A dataset that cannot be read or decoded does not keep the project
    // away: its other areas open, and the open says what happened to it.
    std::optional<vantrel::ImportedDataset> dataset;
    std::optional<vantrel::FileReadError> datasetUnreadable;
    std::optional<std::runtime_error> datasetDamaged;
    try {
        dataset = files.dataset.take();
    } catch (const vantrel::FileReadError& error) {
        datasetUnreadable = error;
    } catch (const std::exception& error) {
        datasetDamaged.emplace(error.what());
    }
    const bool datasetRead = dataset.has_value();

    const std::optional<std::filesystem::path> leftProject = projectURL_;
    // A project left hands its writes under way on: they land in its folder,
    // whatever stop comes later, and a failure of them is said (and asked
    // about at a quit), with what its Saves under way carried. Kept for every
    // project left: a write that ended since the leave took its outcomes in
    // finds it too, and the next taking in lets it go once nothing is left.
    if (leftProject && !prepared.reopening) {
        LeftProject& left = leftProjects_[writeGroup(*leftProject)];
        left.package = *leftProject;
        left.title = manifest_ ? manifest_->title : leftProject->stem().string();
        if (!savesUnderWay_.empty()) {
            const std::uint64_t save = savesUnderWay_.rbegin()->first;
            const std::string group = writeGroup(*leftProject) + "/";
            for (const WriteRecords* kept : {&writesNotOnDisk_, &writesStopped_})
                for (const auto& [key, version] : *kept)
                    if (key.starts_with(group) && carriedBySaveUnderWay(version)) recordWrite(left.carried, key, version);
            if (!dataset_->headers.empty() && !datasetFileHolds(*leftProject, datasetVersion_))
                recordWrite(left.carried, writeKey(*leftProject, Area::dataset), save);
            left.saves = std::move(savesUnderWay_);
        }
        areaWriter_->handOn(writeGroup(*leftProject));
    }
    savesUnderWay_.clear();
    switchHeldDrafts(location, manifest, prepared.readOnly.has_value());
    setManifest(manifest);
    setProjectURL(location);
    if (!prepared.holdsLock) {
        // The previous project's lock goes once its writes still queued have landed (or were dropped).
        if (projectLock_ && leftProject && areaWriter_->hasWritesOf(writeGroup(*leftProject)))
            areaWriter_->enqueue(
                (*leftProject / "lock").string(),
                [lock = std::shared_ptr<OrraProjectLock>(std::move(projectLock_))]() mutable { lock.reset(); },
                OrraAreaWriter::Length::bounded, {.group = writeGroup(*leftProject)});
        projectLock_ = std::move(prepared.lock);
    }
    readOnlyReason_ = std::move(prepared.readOnly);
    areaLoadNotes_.clear();
    areasHeldBack_.clear();
    areasSetAside_.clear();
    areasEdited_.clear();
    // The project left is no longer this window's to write: its changes not on
    // disk were asked about before the switch, and the answer holds now.
    writesNotOnDisk_.clear();
    if (leftProject)
        std::erase_if(writesStopped_, [group = writeGroup(*leftProject) + "/"](const auto& record) {
            return record.first.starts_with(group);
        });
    agreedLeave_.reset();

    // A reopen's worker compared the table read with the one in hand; its
    // verdict holds while that table's cells are still the state's.
    const bool cellsKnownSame = dataset && files.sameCellsAs == datasetCellsVersion_;
    setDataset(dataset ? std::move(*dataset) : emptyDataset(), cellsKnownSame);
    // The default scale worked out where the files were read; one kept for
    // the same cells adds what it read of them.
    if (files.defaultScale) {
        if (defaultScale_) files.defaultScale->facts.merge(defaultScale_->facts);
        defaultScale_ = std::move(files.defaultScale);
    }
    datasetAvailable_ = datasetRead;
    if (datasetRead) noteDatasetInFile(location, datasetVersion_);
    if (datasetUnreadable) holdBackUnreadable(Area::dataset, *datasetUnreadable);
    if (datasetDamaged) setAsideUnreadable(Area::dataset, location, *datasetDamaged);
    setSelection(OrraStudioScreen::start);
    setActivePipelineStepID(OrraPipelineStepID::start);
    setDirty(false);
    setImportError(std::nullopt);

    // The writes of a project left that are still queued read its journal,
    // which goes with the last of them: this project's writes read one of
    // their own, so nothing done here changes what those write.
    qualJournal_ = std::make_shared<OrraQualWorkspaceJournal>();
    qualJournalInStep_ = false;
    loadQuantSettings(location, files);
    loadQualWorkspace(location, files);
    loadQualAIData(location, files);
    loadIntegrationWorkspace(location, files);
    loadReportWorkspace(location, files);
    // A package whose areas name variables but that has no dataset file lost it.
    if (!datasetRead && !datasetUnreadable && !datasetDamaged && areasReferToData())
        areaLoadNotes_.push_back("The dataset (" + areaFile(Area::dataset).generic_string() +
                                 ") is missing: the choices that name its variables are kept until it returns.");

    addRecent(location);
    setSelection(screen(activePipelineStepID_));

    std::string message = "Opened " + manifest.title + (readOnlyReason_ ? " read-only: " + *readOnlyReason_ : "") + ".";
    for (const auto& note : areaLoadNotes_) message += " " + note;
    areaLoadNotes_.clear();
    // What failed after this project was last left is said again here: an
    // open that waited for those writes replaces the status line at once.
    if (const auto left = leftProjects_.find(writeGroup(location)); left != leftProjects_.end()) {
        if (!left->second.failed.empty()) message += " " + left->second.sentence();
        leftProjects_.erase(left);
    }
    setStatusMessage(message);
}

void OrraStudioState::openHandedFile(const std::filesystem::path& path) {
    std::error_code error;
    const bool folder = std::filesystem::is_directory(path, error);
    const std::string extension = vantrel::text::lowercased(path.extension().string());
    if (folder || extension == "." + std::string(kPackageExtension)) {
        openProjectReportingFailure(path);
    } else if (path.filename() == std::filesystem::path(OrraProjectArchive::kManifestFileName) &&
               vantrel::text::lowercased(path.parent_path().extension().string()) == "." + std::string(kPackageExtension)) {
        openProjectReportingFailure(path.parent_path());
    } else if (const int unreachable = vantrel::Files::lookAt(path)) {
        setStatusMessage(vantrel::Files::unreachableSentence("Could not open the file", path, unreachable));
    } else if (extension == "." + std::string(VorraFieldArchive::packageExtension)) {
        openFieldPackage(path);
    } else {
        // Handed from outside the window, the file never replaces the open
        // project's data unasked.
        importInBackground(path, ReplaceQuestion::whenDataHeld);
    }
}

void OrraStudioState::saveProject() {
    // "Saved." vouches for what the cards hold too: their drafts are stored first.
    storeDrafts();
    if (!projectURL_ || !manifest_) {
        setStatusMessage("No project open.");
        return;
    }
    const std::filesystem::path package = *projectURL_;
    const std::string saveKey = saveWriteKey(package);
    // Every write asked for before this one is older than what it writes.
    const std::uint64_t asked = nextWriteVersion();
    if (auto refused = refusedProjectWrite()) {
        recordWrite(writesNotOnDisk_, saveKey, asked);
        setStatusMessage(std::move(*refused));
        return;
    }

    // Everything is taken now, so the files get the project as it is at this
    // moment; the writes run after those already queued, so none of those can
    // overwrite them. An area that may not be written is reported, and the
    // others are written all the same.
    struct AreaStep {
        std::function<void()> write;
        std::optional<std::string> refused;
        std::string key;
    };
    AreaStep dataset{.key = writeKey(package, Area::dataset)};
    if (!dataset_->headers.empty()) {
        if (auto refused = prepareAreaWrite(Area::dataset, package)) dataset.refused = std::move(refused);
        else dataset.write = intoHeldFolder(package, projectDatasetWrite());
    }
    std::vector<AreaStep> areas;
    for (Area area : kAreasInSaveOrder) {
        if (auto refused = prepareAreaWrite(area, package)) areas.push_back({{}, std::move(refused), writeKey(package, area)});
        else areas.push_back({intoHeldFolder(package, areaWrite(area)), std::nullopt, writeKey(package, area)});
    }
    // A check above that found the folder replaced let the lock go: nothing of
    // the save goes anywhere, as when the first check finds it.
    if (readOnlyReason_) {
        recordWrite(writesNotOnDisk_, saveKey, asked);
        setStatusMessage(readOnlySentence());
        return;
    }
    std::function<void()> manifestWrite =
        intoHeldFolder(package, [manifest = *manifest_, at = now()](const OrraPackageFolder& into) {
            OrraProjectArchive::saveManifest(manifest, into, at);
        });

    // The dataset's step grows with its rows: a quit stops it there (the file
    // as it was), and the areas, which may name its rows and variables, are
    // then not written either, nor any write of the project queued after the
    // save. The manifest and the areas are written whole once begun. A leave
    // hands the save on, as it does every bounded write: asked for by the
    // researcher, it lands in the left project's folder, or its failure is said.
    const SaveLanded landed = std::make_shared<std::vector<std::string>>();
    savesUnderWay_[asked] = landed;
    areaWriter_->enqueueTask(
        saveKey, [this, package, manifestWrite = std::move(manifestWrite), dataset = std::move(dataset),
                  version = datasetVersion_, areas = std::move(areas), edits = edits_, asked,
                  landed]() -> std::function<void()> {
            std::optional<std::string> failure;
            try {
                const vantrel::Cancellation::Scope whole{std::stop_token()};
                manifestWrite();
                landed->push_back((package / OrraProjectArchive::kManifestFileName).string());
            } catch (const std::exception& error) {
                failure = messageOf(error);
            }
            // Every file is written even after one failed, so that as much as
            // possible reaches the disk; the first failure is reported. A
            // manifest that could not be written ends the save there, and so
            // does a dataset that could not be written (the areas may name its
            // rows): thrown, it takes the project's writes queued after the
            // save along, each failed with its sentence.
            auto run = [&](const AreaStep& step) {
                std::optional<std::string> stepFailure = step.refused;
                if (!stepFailure && step.write) {
                    try {
                        step.write();
                    } catch (const vantrel::OperationCancelled&) {
                        throw; // stopped, not failed: nothing after it is written
                    } catch (const std::exception& error) {
                        stepFailure = messageOf(error);
                    }
                }
                if (!stepFailure && step.write) landed->push_back(step.key);
                if (stepFailure && !failure) failure = std::move(stepFailure);
            };
            if (!failure) {
                // A code edit leaves the dataset as it is: its file already holds it.
                if (dataset.refused || (dataset.write && !datasetFileHolds(package, version))) {
                    run(dataset);
                    if (failure && !dataset.refused) throw std::runtime_error(*failure);
                } else if (dataset.write) {
                    landed->push_back(dataset.key);
                }
                const vantrel::Cancellation::Scope whole{std::stop_token()};
                for (const AreaStep& step : areas) run(step);
            }
            return [this, package, failure = std::move(failure), edits, asked] {
                finishSave(package, failure, edits, asked);
            };
        },
        OrraAreaWriter::Length::growsWithData,
        {.group = writeGroup(package), .base = true, .handedOnByALeave = true}, asked);
}

void OrraStudioState::finishSave(const std::filesystem::path& package, std::optional<std::string> failure,
                                 std::uint64_t editsAtSave, std::uint64_t version) {
    if (projectURL_ != package) {
        // Handed on by a leave: a failure is the left project's, said and
        // asked about at a quit; a landing holds whatever it carried.
        if (failure) {
            failedAfterLeaving(saveWriteKey(package), version, *failure);
        } else if (const auto left = leftProjects_.find(writeGroup(package)); left != leftProjects_.end()) {
            const auto older = [version](const auto& record) { return record.second < version; };
            saveEnded(left->second.saves, version, {});
            std::erase_if(left->second.failed, older);
            std::erase_if(left->second.carried, older);
        }
        return;
    }
    // The files it wrote hold the edits made before it, even when another of its files failed.
    saveEnded(version);
    if (failure) {
        setDirty(true);
        recordWrite(writesNotOnDisk_, saveWriteKey(package), version);
        setStatusMessage(std::move(*failure)); // each write's sentence names its file
        return;
    }
    // Every file holds the project as it was when the save began, newer than
    // any write of it asked for before that failed or was stopped. A write
    // asked for after it began (an edit made meanwhile) that failed or was
    // stopped, its stop said before this reply came, is not in the files.
    const auto older = [version](const auto& record) { return record.second < version; };
    std::erase_if(writesNotOnDisk_, older);
    std::erase_if(writesStopped_, [&, group = writeGroup(package) + "/"](const auto& record) {
        return record.first.starts_with(group) && older(record);
    });
    // An edit made while the files were written is not in them.
    if (edits_ == editsAtSave) setDirty(false);
    setStatusMessage(savedSentence());
}

std::string OrraStudioState::copyFailureMessage(const std::exception& failure) {
    std::string reason = failure.what();
    for (const std::string_view projectPrefix : {"Could not save project: ", "Could not create the project: "})
        if (reason.starts_with(projectPrefix)) reason.erase(0, projectPrefix.size());
    return "Could not save a copy: " + reason;
}

bool OrraStudioState::saveProjectCopy() {
    const auto location = chooseCopyLocation();
    if (!location) return false;
    // The copy holds what the window's Save would write: the cards' drafts are stored first.
    storeDrafts();
    writeProjectCopy(*location, OrraAreaWriter::Length::growsWithData);
    return true;
}

std::optional<std::filesystem::path> OrraStudioState::chooseCopyLocation() {
    if (!projectURL_ || !manifest_) {
        setStatusMessage("No project open.");
        return std::nullopt;
    }
    SavePanelRequest request;
    request.title = "Save a Copy";
    request.proposedName = copyName(manifest_->title);
    request.allowedExtensions = {std::string(kPackageExtension)};
    request.canCreateDirectories = true;
    const auto chosen = dialogs().chooseSaveLocation(request);
    if (!chosen || chosen->empty()) return std::nullopt;

    std::filesystem::path location;
    try {
        location = normalizedPackagePath(*chosen, "Could not save a copy");
    } catch (const std::exception& error) {
        setStatusMessage(error.what());
        return std::nullopt;
    }
    if (!location.has_extension()) location += "." + std::string(kPackageExtension);
    if (isInside(location, *projectURL_)) {
        setStatusMessage(location == *projectURL_
                             ? "Could not save a copy: a copy cannot replace the project itself."
                             : "Could not save a copy: a copy cannot be placed inside the project itself.");
        return std::nullopt;
    }
    return location;
}

std::shared_ptr<const std::atomic<bool>> OrraStudioState::writeProjectCopy(const std::filesystem::path& location,
                                                                          OrraAreaWriter::Length length) {
    // Everything is taken now, so the copy holds the project as it is at this
    // moment; the files are written on the background writer after the writes
    // already queued (the dataset's table and the qualitative workspace's copy
    // are the writer's to read, in order), and edits made meanwhile stay here.
    auto copy = std::make_shared<ProjectCopy>();
    copy->location = location;
    copy->manifest = *manifest_;
    copy->manifest.title = location.stem().string();
    const std::shared_ptr<const QualAtTheClick> qual = takeQualWorkspaceOnTheWriter();
    copy->areas.push_back(areaCopy(Area::dataset, qual));
    for (Area area : kAreasInSaveOrder) copy->areas.push_back(areaCopy(area, qual));
    copy->at = now();
    return queueProjectCopy(std::move(copy), length);
}

std::shared_ptr<const std::atomic<bool>> OrraStudioState::queueProjectCopy(std::shared_ptr<const ProjectCopy> copy,
                                                                          OrraAreaWriter::Length length) {
    const std::filesystem::path location = copy->location;
    auto written = std::make_shared<std::atomic<bool>>(false);
    const std::uint64_t version = nextWriteVersion();
    setStatusMessage("Saving a copy as " + location.filename().string() + "…");
    // The reply of a copy to this place asked for before a newer one ends nothing of the newer.
    const auto ended = [this, location, version] {
        if (const auto found = copiesUnderWay_.find(location);
            found != copiesUnderWay_.end() && found->second.version == version) {
            areaWriter_->release(std::move(found->second.copy)); // the records it took may be large
            copiesUnderWay_.erase(found);
        }
    };
    areaWriter_->enqueueTask(
        copyWriteKey(location),
        [this, copy, written, ended]() -> std::function<void()> {
            const std::filesystem::path& location = copy->location;
            const OrraProjectManifest& manifest = copy->manifest;
            const auto at = copy->at;
            // Every file of the copy goes into a hidden folder made now, through
            // its descriptor, and the folder is put at its name once whole: a
            // stop at any moment (a quit, a kill) leaves the whole copy there or
            // nothing, and a folder put at its place meanwhile gets nothing.
            std::vector<std::string> notes;
            try {
                OrraProjectArchive::PackageInMaking making(location, manifest.title, at);
                making.fill([&](const OrraPackageFolder& into) {
                    OrraProjectArchive::saveManifest(manifest, into, at);
                    for (const AreaCopy& area : copy->areas) area(into, notes);
                });
                making.place();
            } catch (const vantrel::OperationCancelled&) {
                throw; // stopped for a quit: the copy is absent
            } catch (const std::exception& error) {
                // A half-written copy went with its hidden folder.
                return [this, ended, message = copyFailureMessage(error)] {
                    ended();
                    setStatusMessage(message);
                };
            }
            *written = true;
            std::string message = "Saved a copy as " + location.filename().string() + ".";
            for (const auto& note : notes) message += " " + note;
            return [this, ended, message = std::move(message)] {
                ended();
                setStatusMessage(message);
            };
        },
        length, {.group = copyWriteKey(location)}, version);
    copiesStopped_.erase(location);
    copiesUnderWay_[location] = CopyUnderWay{written, std::move(copy), version};
    return written;
}

std::string OrraStudioState::saveWriteKey(const std::filesystem::path& package) { return (package / "save").string(); }

std::string OrraStudioState::copyWriteKey(const std::filesystem::path& location) {
    return std::string(kCopyWriteKeyPrefix) + location.string();
}

void OrraStudioState::setStudyDesign(OrraStudyDesign design) { changeStudyDesign(design, false); }

void OrraStudioState::writeManifestInBackground() {
    const std::filesystem::path package = *projectURL_;
    const std::string key = (package / OrraProjectArchive::kManifestFileName).string();
    // A failure is collected as any background write's: kept among the
    // writes not on disk, the project dirty, the sentence in statusMessage.
    std::function<void()> write =
        intoHeldFolder(package, [manifest = *manifest_, at = now()](const OrraPackageFolder& into) {
            OrraProjectArchive::saveManifest(manifest, into, at);
        });
    queueProjectWrite(key, std::move(write), OrraAreaWriter::Length::bounded, {.group = writeGroup(package)});
}

void OrraStudioState::setStudyDesignInBackground(OrraStudyDesign design) { changeStudyDesign(design, true); }

void OrraStudioState::changeStudyDesign(OrraStudyDesign design, bool inBackground) {
    if (!manifest_) return;
    OrraProjectManifest changed = *manifest_;
    changed.design = design;
    setManifest(std::move(changed));
    setDirty(true);
    if (!projectURL_) return;
    const std::string key = (*projectURL_ / OrraProjectArchive::kManifestFileName).string();
    if (auto refused = refusedProjectWrite()) {
        recordWrite(writesNotOnDisk_, key, nextWriteVersion());
        setStatusMessage(std::move(*refused));
        return;
    }
    // Behind the project's writes still queued (a manifest among them would land after this one).
    if (inBackground || areaWriter_->hasWritesOf(writeGroup(*projectURL_))) {
        writeManifestInBackground();
        return;
    }
    const std::uint64_t version = nextWriteVersion();
    try {
        OrraProjectArchive::saveManifest(*manifest_, projectFolder(*projectURL_), now());
        writeLanded(key, version);
    } catch (const std::exception& error) {
        // The design stays changed in memory; the user is told it is not on disk.
        recordWrite(writesNotOnDisk_, key, version);
        setStatusMessage(messageOf(error));
    }
}

bool OrraStudioState::confirmQuitting() {
    // The drafts go into the project first, so the question below covers them
    // as every other edit (a write of them that fails is asked about).
    storeDrafts();
    collectBackgroundWrites();
    const bool quits = [this] {
        const auto asked = qScopeGuard([this, was = std::exchange(quitting_, true)] { quitting_ = was; });
        // A copy the user asked for that is still being written is finished or
        // let go as they choose: a quit never drops it unasked.
        if (!copiesUnderWay_.empty() && !finishCopiesBeforeQuitting()) return false;
        // So is a field package being saved; its end queues the draft of what it stamped.
        if (fieldPackageSave_ && !finishFieldPackageBeforeQuitting()) return false;
        // Every long write stops where it is, its file as last written; those of
        // the project take the writes queued after them along (see leaveProject).
        areaWriter_->stopLongWrites();
        return leaveProject(true) && quitWithoutChangesLostAfterLeaving() && keepFieldEditsAtQuit() &&
               keepHeldDraftsAtQuit();
    }();
    if (quits) {
        leaveTaken();
        return true;
    }
    // Taken back at any question: whatever an earlier answer stopped is asked for again.
    askAgainForStoppedWrites();
    return false;
}

bool OrraStudioState::quitWithoutChangesLostAfterLeaving() {
    // Every write has ended by now (the project's question waited for them):
    // what failed in a project left before is known, and named.
    std::vector<std::string> titles;
    std::string detail;
    for (const auto& [group, left] : leftProjects_) {
        const std::vector<Named> names = areasLeftBehind(left.package, left.failed, false);
        if (names.empty()) continue;
        titles.push_back(left.title);
        detail += left.reason + (left.reason.ends_with('.') ? " " : ". ") + "In " + left.title + ", " +
                  stayAsLastSaved(names) + " as last saved, without those changes. ";
    }
    if (titles.empty()) return true;
    const bool one = titles.size() == 1;
    std::string named;
    for (std::size_t i = 0; i < titles.size(); ++i)
        named += (i == 0 ? "" : i + 1 == titles.size() ? " and " : ", ") + titles[i];
    ConfirmationRequest request;
    request.message = "Some changes to " + named + " could not be saved after " + (one ? "it was" : "they were") +
                      " closed.";
    request.detail = detail + "Quitting now lets them go; to keep them, cancel, open " +
                     (one ? titles.front() : std::string("each project")) + " again and make them once more.";
    request.confirmTitle = "Quit Without Them";
    request.cancelTitle = "Cancel";
    request.destructive = true;
    return ask(WindowQuestion::changesLostAfterClosing, request);
}

bool OrraStudioState::keepFieldEditsAtQuit() {
    flushAreaWrites(); // the draft's write has ended, stopped or not
    const std::string key(kFieldDraftWriteKey);
    // A draft whose last write failed is written again, to its end: the store may take it now.
    if (fieldDraftWriteFailed_ && !writesStopped_.contains(key)) {
        saveFieldDraft(OrraAreaWriter::Length::bounded);
        flushAreaWrites();
    }
    // Another window keeps the draft: the edits made here are in none, and only a package keeps them.
    const bool heldElsewhere = !fieldDraftHold_ && fieldEditsNotInDraft_ && !fieldStudyIsSaved();
    const bool stopped = writesStopped_.contains(key);
    if (!stopped && !fieldDraftWriteFailed_ && !heldElsewhere) return true;
    // The draft in place is the study before the latest edits, which the
    // studio said were saved locally (or, failed, said were not): they are
    // not left without a word.
    ChoiceRequest request;
    request.message = "Your latest field study edits are not in the local draft yet.";
    request.secondTitle = "Discard";
    if (heldElsewhere) {
        request.detail = "The local draft is open in another Orra Studio window, and the next start has its study "
                         "without them. Save a .vorrafield package to keep them, or discard them.";
        request.firstTitle = "Save Package…";
        // The package is written to its end before the window goes; its panel cancelled or a failure keeps the window.
        return finishOrQuitWithout(WindowQuestion::draftBehind, std::move(request), [this] {
            saveFieldPackage();
            return fieldPackageSave_ && takeInFieldPackageSave(false);
        });
    }
    request.detail = stopped ? "Leaving now stops the draft's writing, and the next start has the study without "
                               "them. Finish the draft to keep them (its recordings may take a moment), or discard "
                               "them."
                             : "The draft could not be stored, and the next start has the study without them. "
                               "Finish the draft to try again, or discard them.";
    request.firstTitle = "Finish the Draft";
    return finishOrQuitWithout(
        WindowQuestion::draftBehind, std::move(request),
        [&] {
            // Written to its end, which no quit stops; a failure keeps the window, its sentence shown.
            writesStopped_.erase(key);
            areaWriter_->resumeLongWrites();
            saveFieldDraft(OrraAreaWriter::Length::bounded);
            flushAreaWrites();
            return !fieldDraftWriteFailed_;
        },
        [&] { writesStopped_.erase(key); });
}

bool OrraStudioState::takeInFieldPackageSave(bool stop) {
    // Joined, the write has ended or stopped; what came back is taken in as
    // the worker's post would, the draft of its stamps written to its end.
    if (stop) importWorker_->request_stop();
    importWorker_->join(); // not at its reset, which would ask it to stop
    importWorker_.reset();
    emit isImportingChanged();
    if (!fieldPackageSave_->ended) {
        // Stopped, the file at its name as it was: written again if the quit is taken back.
        stoppedFieldPackageSave_ = std::exchange(fieldPackageSave_, nullptr);
        return true;
    }
    const bool failed = fieldPackageSave_->result.error.has_value();
    finishSavingFieldPackage(OrraAreaWriter::Length::bounded);
    return !failed;
}

bool OrraStudioState::finishFieldPackageBeforeQuitting() {
    const std::string name = fieldPackageSave_->location.filename().string();
    // Written by now (its post not yet taken in): nothing to ask.
    if (fieldPackageSave_->ended) return takeInFieldPackageSave(false);
    std::error_code error;
    const bool replacing = std::filesystem::exists(fieldPackageSave_->location, error);
    ChoiceRequest request;
    request.message = "The field study package is still being saved as " + name + ".";
    request.detail = std::string(replacing ? "Quitting now stops it, and the file at that name stays as it was."
                                           : "Quitting now stops it, and nothing is left at its name.") +
                     " Finish saving first, or quit without it.";
    request.firstTitle = "Finish Saving";
    request.secondTitle = "Quit Without It";
    return finishOrQuitWithout(WindowQuestion::packageUnderWay, std::move(request),
                               [&] { return takeInFieldPackageSave(false); }, [&] { takeInFieldPackageSave(true); });
}

bool OrraStudioState::finishCopiesBeforeQuitting() {
    std::string names;
    for (const auto& [location, copy] : copiesUnderWay_)
        names += (names.empty() ? "" : ", ") + location.filename().string();
    const bool one = copiesUnderWay_.size() == 1;
    ChoiceRequest request;
    request.message = (one ? "A copy is still being saved as " : "Copies are still being saved as ") + names + ".";
    request.detail = std::string(one ? "Quitting now stops it, and nothing is left at its name."
                                     : "Quitting now stops them, and nothing is left at their names.") +
                     " Finish saving first, or quit without " + (one ? "it." : "them.");
    request.firstTitle = one ? "Finish the Copy" : "Finish the Copies";
    request.secondTitle = one ? "Quit Without It" : "Quit Without Them";
    // Without them: they stop now, so no later answer's wait lets them end; nothing at their names.
    return finishOrQuitWithout(WindowQuestion::copyUnderWay, std::move(request), [this] {
        // The project's own long writes stop, as at any quit (taken in below,
        // so a later Cancel asks for them again); the copies run to their end.
        if (projectURL_) {
            areaWriter_->stopLongWrites(writeGroup(*projectURL_));
            areaWriter_->waitUntilDoneUnlessBehindLongWrite(writeGroup(*projectURL_));
        }
        const auto copies = copiesUnderWay_;
        for (const auto& [location, copy] : copies) areaWriter_->waitUntilDone(copyWriteKey(location));
        collectBackgroundWrites();
        // A copy that failed says why; the window stays, and what the quit stopped goes on.
        return std::ranges::all_of(copies, [](const auto& copy) { return copy.second.written->load(); });
    }, [this] {
        const auto copies = copiesUnderWay_;
        for (const auto& [location, copy] : copies) areaWriter_->stopLongWrites(copyWriteKey(location));
        for (const auto& [location, copy] : copies) areaWriter_->waitUntilDone(copyWriteKey(location));
        collectBackgroundWrites(); // stopped: written again if the quit is taken back
    });
}

bool OrraStudioState::finishOrQuitWithout(WindowQuestion question, ChoiceRequest request,
                                          const std::function<bool()>& finish, const std::function<void()>& without) {
    request.cancelTitle = "Cancel";
    switch (ask(question, std::move(request))) {
    case ChoiceAnswer::first: return finish();
    case ChoiceAnswer::second:
        if (without) without();
        return true;
    case ChoiceAnswer::cancel: return false;
    }
    return false;
}

bool OrraStudioState::confirmLeavingProject() {
    storeDrafts(); // as at a quit
    if (!projectURL_) return true;
    // The project's own long writes stop, as at a quit, so leaving it never
    // waits for its dataset to be written; the others (the field draft, a
    // copy being saved) go on.
    areaWriter_->stopLongWrites(writeGroup(*projectURL_));
    if (!leaveProject(false)) {
        askAgainForStoppedWrites();
        return false;
    }
    areaWriter_->resumeLongWrites();
    return true;
}

std::vector<OrraStudioState::Named> OrraStudioState::areasLeftBehind(const std::filesystem::path& package,
                                                                     const WriteRecords& records,
                                                                     bool datasetUnsaved) const {
    const auto recorded = [&](const std::string& key) { return records.contains(key); };
    const auto named = [](Area area) { return Named{std::string(areaDescription(area)), areaDescribedAsMany(area)}; };
    // The dataset first: the others were made against it.
    std::vector<Named> names;
    if (recorded(writeKey(package, Area::dataset)) || (recorded(saveWriteKey(package)) && datasetUnsaved))
        names.push_back(named(Area::dataset));
    for (Area area : kAreasInSaveOrder)
        if (recorded(writeKey(package, area))) names.push_back(named(area));
    if (recorded((package / OrraProjectArchive::kManifestFileName).string())) names.push_back({"the study design"});
    return names;
}

std::string OrraStudioState::stayAsLastSaved(const std::vector<Named>& names) {
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i)
        list += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i].name;
    return list + (names.size() == 1 && !names.front().many ? " stays" : " stay");
}

bool OrraStudioState::leaveProject(bool quitting) {
    if (!projectURL_) return true;
    // The long writes stop at their next check, and a stopped one takes
    // every write of the project queued after it along, so the files stay
    // one whole state. A quit takes in every outcome (a copy stopped is asked
    // for again if it is taken back). A project left for another waits only
    // until its long write running has stopped or ended, so that every stop
    // is known and asked about here; its other writes, each whole once begun,
    // are handed on: they land in their turn, into the folder they hold
    // (with its lock, which goes after them), and a failure is said when it
    // comes.
    if (quitting) {
        flushAreaWrites();
    } else {
        areaWriter_->waitUntilLongWritesEnded(writeGroup(*projectURL_));
        collectBackgroundWrites();
    }
    // What a Save under way carries is handed on with it (a quit has let
    // every Save end by now): only the rest would be let go.
    WriteRecords unsaved = changesLeftBehind();
    const std::filesystem::path package = *projectURL_;
    const std::vector<Named> names = areasLeftBehind(
        package, unsaved, !dataset_->headers.empty() && !datasetFileHolds(package, datasetVersion_));
    // Nothing whose change is not in its file: the records are of writes
    // whose files hold the window's state by other writes.
    if (names.empty()) return true;
    // Answered on this road already, and nothing changed since (no newer write
    // of a file stopped or failed either): asked once.
    if (agreedLeave_ && agreedLeave_->edits == edits_ && std::ranges::includes(agreedLeave_->answered, unsaved))
        return true;
    ChoiceRequest request;
    const std::string title = manifest_ ? manifest_->title : projectURL_->stem().string();
    const bool anyStopped = std::ranges::any_of(writesStopped_, [&](const auto& record) {
        return unsaved.contains(record.first) && !carriedBySaveUnderWay(record.second);
    });
    // Every file whose change the answer would let go is named.
    if (!anyStopped) {
        request.message = "Some changes to " + title + " could not be saved.";
        request.detail = "They are not in the project's files: " + stayAsLastSaved(names) +
                         " as last saved. Save a copy of the project to keep them, or discard them.";
    } else {
        request.message = "Some changes to " + title + " are not saved yet.";
        request.detail = "Leaving now stops their writing: " + stayAsLastSaved(names) +
                         " as last saved, and the project keeps its last whole state without these changes. "
                         "Save a copy of the project to keep them, or discard them.";
    }
    request.firstTitle = "Save a copy";
    request.secondTitle = "Discard";
    request.cancelTitle = "Cancel";
    switch (ask(WindowQuestion::leaveProject, request)) {
    case ChoiceAnswer::first: {
        // The project goes once its copy is written: a copy it waits for, which a quit does not stop.
        const auto location = chooseCopyLocation();
        if (!location) return false;
        const auto written = writeProjectCopy(*location, OrraAreaWriter::Length::bounded);
        flushAreaWrites();
        if (!*written) return false;
        break;
    }
    case ChoiceAnswer::second: break;
    case ChoiceAnswer::cancel: return false;
    }
    // The changes are kept in the copy or let go once the project goes, and
    // not asked about again on the way; until it goes they stay the project's.
    agreedLeave_ = AgreedLeave{edits_, std::move(unsaved)};
    return true;
}

void OrraStudioState::leaveTaken() {
    if (!agreedLeave_) return;
    // What was answered for goes; a write of its file stopped or failed since, newer, stays.
    for (const auto& [key, version] : agreedLeave_->answered) writeLanded(key, version);
    agreedLeave_.reset();
}

void OrraStudioState::settleLeave() {
    // Every road that asked has ended and the project is still open (an open
    // takes the answer along): the leave did not happen, which is a Cancel. A
    // quit whose questions are up takes the stopped writes in hand itself.
    if (agreedLeave_ && !quitting_) askAgainForStoppedWrites();
}

void OrraStudioState::askAgainForStoppedWrites() {
    // Not leaving after all: what was stopped is written again, the dataset
    // before the writes that depend on it, and the changes not on disk stay
    // so until a write of them succeeds.
    agreedLeave_.reset();
    areaWriter_->resumeLongWrites();
    if (stoppedFieldPackageSave_) {
        const auto stopped = std::exchange(stoppedFieldPackageSave_, nullptr);
        auto again = std::make_shared<FieldPackageSave>();
        again->location = stopped->location;
        again->study = stopped->study;
        again->exportedAt = stopped->exportedAt;
        startSavingFieldPackage(std::move(again));
    }
    const WriteRecords stopped = std::exchange(writesStopped_, {});
    if (stopped.contains(std::string(kFieldDraftWriteKey))) saveFieldDraft();
    if (projectURL_) {
        const std::filesystem::path package = *projectURL_;
        if (stopped.contains(saveWriteKey(package))) {
            // Everything, as the save asked; it carries the stopped records
            // until it lands, so its stop or failure names them again.
            for (const auto& [key, version] : stopped)
                if (key != kFieldDraftWriteKey) recordWrite(writesStopped_, key, version);
            saveProject();
        } else {
            for (Area area : {Area::dataset, Area::quantSettings, Area::qualWorkspace, Area::qualAISuggestions,
                              Area::qualAISettings, Area::integration, Area::report})
                if (stopped.contains(writeKey(package, area))) writeAreaInBackground(area);
            if (manifest_ && stopped.contains((package / OrraProjectArchive::kManifestFileName).string()))
                writeManifestInBackground();
        }
    }
    // A copy is written as it was at its click, whatever the window holds by now.
    for (auto& [location, copy] : std::exchange(copiesStopped_, {}))
        queueProjectCopy(std::move(copy), OrraAreaWriter::Length::growsWithData);
}

std::string OrraStudioState::sanitizedProjectFilename(std::string_view name) {
    std::string text = vantrel::text::trimmed(name);

    // A final extension: the last "." and at least one character after it.
    if (const auto dot = text.rfind('.'); dot != std::string::npos && dot + 1 < text.size()) text.erase(dot);

    // Every run of characters outside ASCII letters, digits, space, "_" and
    // "-" becomes one "-". A non-ASCII character is a run of bytes at or
    // above 0x80, so working on bytes gives the same runs as on characters.
    auto allowed = [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '_' ||
               c == '-';
    };
    std::string replaced;
    replaced.reserve(text.size());
    bool inRun = false;
    for (unsigned char c : text) {
        if (allowed(c)) {
            replaced.push_back(static_cast<char>(c));
            inRun = false;
        } else if (!inRun) {
            replaced.push_back('-');
            inRun = true;
        }
    }

    const auto first = replaced.find_first_not_of(" -");
    std::string base;
    if (first != std::string::npos) {
        const auto last = replaced.find_last_not_of(" -");
        base = replaced.substr(first, last - first + 1);
    }
    if (base.size() > 64) base.resize(64); // ASCII only by now: bytes are characters
    return vantrel::Files::proposedName(base, "." + std::string(kPackageExtension), kDefaultProjectName);
}

std::string OrraStudioState::copyName(std::string_view title) {
    return vantrel::Files::proposedName(title, " copy." + std::string(kPackageExtension), kUntitledStudy);
}

void OrraStudioState::loadRecents() {
    const auto stored = settings().readText(kRecentProjectsKey);
    if (!stored) return;
    std::vector<std::filesystem::path> recents;
    try {
        const nlohmann::json list = vantrel::json::parse(*stored, "recent projects", 4);
        if (!list.is_array()) return;
        for (const auto& entry : list) {
            if (!entry.is_string()) continue;
            const std::filesystem::path path = entry.get<std::string>();
            // A project this account may not reach for now stays listed.
            if (!path.empty() && !vantrel::Files::isGone(vantrel::Files::lookAt(path))) recents.push_back(path);
        }
    } catch (const std::exception&) {
        return; // a damaged list is no list
    }
    setRecentProjects(std::move(recents));
}

void OrraStudioState::addRecent(const std::filesystem::path& url) {
    std::vector<std::filesystem::path> recents = recentProjects_;
    std::erase(recents, url);
    recents.insert(recents.begin(), url);
    if (recents.size() > kMaximumRecentProjects) recents.resize(kMaximumRecentProjects);
    setRecentProjects(std::move(recents));
    saveRecents();
}

void OrraStudioState::saveRecents() {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& path : recentProjects_) {
        // Settings hold UTF-8 text; a path that is not UTF-8 cannot be kept.
        if (vantrel::text::isValidUTF8(path.string())) list.push_back(path.string());
    }
    // A preference that cannot be stored costs only the recent list.
    (void)settings().writeText(kRecentProjectsKey, list.dump());
}

} // namespace orra
