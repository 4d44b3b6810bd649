// Creating, opening and saving project packages, the study design, and the
// recent-project list.

#include "OrraStudio/state/OrraStudioState.hpp"

#include "VantrelCore/support/JSON.hpp"
#include "VantrelCore/support/Text.hpp"
#include "VantrelCore/support/UserFacingError.hpp"
#include "project-model/field/VorraFieldArchive.hpp"
#include "project-model/package/OrraProjectArchive.hpp"
#include "project-model/package/OrraProjectDatasetStore.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <exception>
#include <system_error>

namespace orra {

namespace {

constexpr std::string_view kPackageExtension = "vorra";

// One spelling per package, so that the recent list holds each project once:
// absolute, lexically normal, without a trailing separator.
std::filesystem::path normalizedPackagePath(const std::filesystem::path& url) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(url, error);
    if (error) absolute = url;
    absolute = absolute.lexically_normal();
    if (!absolute.has_filename() && absolute.has_parent_path() && absolute != absolute.root_path()) {
        absolute = absolute.parent_path();
    }
    return absolute;
}

std::string messageOf(const std::exception& error) { return error.what(); }

bool isThere(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

// "Could not open the project: <path> could not be found. It may have been moved or deleted."
std::string notFoundMessage(std::string_view what, const std::filesystem::path& path) {
    return "Could not open " + std::string(what) + ": " + path.string() +
           " could not be found. It may have been moved or deleted.";
}

// Why a package could not be opened. A package is a folder here: one that
// holds no project is named and called a folder.
std::string openFailureMessage(const std::filesystem::path& location, const std::exception& error) {
    const auto* project = dynamic_cast<const OrraProjectError*>(&error);
    std::error_code ignored;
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
    std::vector<vantrel::DataVariable> result;
    for (const auto& variable : dataset_.variables) {
        if (!variable.numericSummary) continue;
        if (variable.assignedType == vantrel::VariableKind::administrative ||
            variable.assignedType == vantrel::VariableKind::exclude) {
            continue;
        }
        result.push_back(variable);
    }
    return result;
}

void OrraStudioState::newProject() {
    SavePanelRequest request;
    request.title = "New Orra Studio Project";
    request.proposedName = "My Mixed Methods Study.vorra";
    request.allowedExtensions = {std::string(kPackageExtension)};
    request.canCreateDirectories = true;
    const auto chosen = dialogs().chooseSaveLocation(request);
    if (!chosen || chosen->empty()) return;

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
    setStatusMessage("Created new project.");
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
    try {
        openProject(url);
    } catch (const std::exception& error) {
        setStatusMessage(openFailureMessage(normalizedPackagePath(url), error));
        // A package moved or deleted since it was listed leaves the list now;
        // the stored list keeps it until the next successful open rewrites it.
        const std::filesystem::path location = normalizedPackagePath(url);
        if (!isThere(location)) {
            std::vector<std::filesystem::path> recents = recentProjects_;
            std::erase(recents, location);
            setRecentProjects(std::move(recents));
        }
        return false;
    }
    showOpenProjectWork();
    return true;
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

void OrraStudioState::openProject(const std::filesystem::path& url) {
    const std::filesystem::path location = normalizedPackagePath(url);
    if (!isThere(location)) throw vantrel::UserFacingError(notFoundMessage("the project", location));

    // Pending writes land first: a save of this project is read back whole,
    // and none of them writes beside the open that follows.
    flushAreaWrites();
    // Both reads come first: a package whose manifest or dataset cannot be
    // read leaves the open project exactly as it was.
    OrraProjectManifest manifest = OrraProjectArchive::loadManifest(location);
    std::optional<vantrel::ImportedDataset> dataset = OrraProjectDatasetStore::load(location);
    const bool datasetRead = dataset.has_value();
    OrraProjectArchive::removeStaleTemporaries(location);

    setManifest(manifest);
    setProjectURL(location);
    setDataset(dataset ? std::move(*dataset) : emptyDataset());
    if (datasetRead) noteDatasetInFile(location, datasetVersion_);
    setSelection(OrraStudioScreen::start);
    setActivePipelineStepID(OrraPipelineStepID::start);
    setDirty(false);
    setImportError(std::nullopt);

    areaLoadNotes_.clear();
    areasHeldBack_.clear();
    loadQuantSettings(location);
    loadQualWorkspace(location);
    loadQualAIData(location);
    loadIntegrationWorkspace(location);
    loadReportWorkspace(location);

    addRecent(location);
    setSelection(screen(activePipelineStepID_));

    std::string message = "Opened " + manifest.title + ".";
    for (const auto& note : areaLoadNotes_) message += " " + note;
    areaLoadNotes_.clear();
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
    } else if (!isThere(path)) {
        setStatusMessage(notFoundMessage("the file", path));
    } else if (extension == "." + std::string(VorraFieldArchive::packageExtension)) {
        openFieldPackage(path);
    } else {
        importDataInBackground(path);
    }
}

void OrraStudioState::saveProject() {
    if (!projectURL_ || !manifest_) {
        setStatusMessage("No project open.");
        return;
    }
    const std::filesystem::path package = *projectURL_;

    // Everything is taken now, so the files get the project as it is at this
    // moment; the writes run after those already queued, so none of those can
    // overwrite them.
    std::function<void()> dataset;
    if (!dataset_.headers.empty()) dataset = projectDatasetWrite(package);
    struct AreaStep {
        std::function<void()> write;
        std::optional<std::string> refused;
    };
    std::vector<AreaStep> areas;
    for (Area area : kAreasInSaveOrder) {
        if (auto refused = prepareAreaWrite(area, package)) areas.push_back({{}, std::move(refused)});
        else areas.push_back({areaWrite(area, package), std::nullopt});
    }

    areaWriter_->enqueueTask(
        (package / "save").string(),
        [this, package, manifest = *manifest_, at = now(), dataset = std::move(dataset), version = datasetVersion_,
         areas = std::move(areas), edits = edits_]() -> std::function<void()> {
            std::optional<std::string> failure;
            try {
                OrraProjectArchive::saveManifest(manifest, package, at);
                // A code edit leaves the dataset as it is: its file already holds it.
                if (dataset && !datasetFileHolds(package, version)) dataset();
            } catch (const std::exception& error) {
                failure = messageOf(error);
            }
            // Every area is written even after one failed, so that as much as
            // possible reaches the disk; the first failure is reported.
            if (!failure) {
                for (const AreaStep& step : areas) {
                    std::optional<std::string> stepFailure = step.refused;
                    if (!stepFailure) {
                        try {
                            step.write();
                        } catch (const std::exception& error) {
                            stepFailure = messageOf(error);
                        }
                    }
                    if (stepFailure && !failure) failure = std::move(stepFailure);
                }
            }
            return [this, package, failure = std::move(failure), edits] { finishSave(package, failure, edits); };
        });
}

void OrraStudioState::finishSave(const std::filesystem::path& package, std::optional<std::string> failure,
                                 std::uint64_t editsAtSave) {
    if (projectURL_ != package) return; // another project is open by now
    if (failure) {
        setDirty(true);
        setStatusMessage(saveFailureMessage(*failure));
        return;
    }
    // An edit made while the files were written is not in them.
    if (edits_ == editsAtSave) setDirty(false);
    setStatusMessage("Saved.");
}

void OrraStudioState::saveProjectCopy() {
    if (!projectURL_ || !manifest_) {
        setStatusMessage("No project open.");
        return;
    }
    SavePanelRequest request;
    request.title = "Save a Copy";
    request.proposedName = manifest_->title + " copy." + std::string(kPackageExtension);
    request.allowedExtensions = {std::string(kPackageExtension)};
    request.canCreateDirectories = true;
    const auto chosen = dialogs().chooseSaveLocation(request);
    if (!chosen || chosen->empty()) return;

    std::filesystem::path location = normalizedPackagePath(*chosen);
    if (!location.has_extension()) location += "." + std::string(kPackageExtension);
    if (location == *projectURL_) {
        setStatusMessage(saveFailureMessage("A copy cannot replace the project itself."));
        return;
    }
    OrraProjectManifest manifest = *manifest_;
    manifest.title = location.stem().string();

    // Queued writes of the open project land first; the copy is written from
    // what the state holds, the same records Save would write.
    flushAreaWrites();
    try {
        OrraProjectArchive::createEmpty(location, manifest.title, now());
    } catch (const std::exception& error) {
        setStatusMessage(messageOf(error));
        return;
    }
    try {
        OrraProjectArchive::saveManifest(manifest, location, now());
        if (!dataset_.headers.empty()) datasetWrite(location)();
        for (Area area : kAreasInSaveOrder) areaWrite(area, location)();
    } catch (const std::exception& error) {
        // The folder was made just now: a half-written copy goes with it.
        std::error_code ignored;
        std::filesystem::remove_all(location, ignored);
        setStatusMessage(saveFailureMessage(messageOf(error)));
        return;
    }
    setStatusMessage("Saved a copy as " + location.filename().string() + ".");
}

void OrraStudioState::setStudyDesign(OrraStudyDesign design) {
    if (!manifest_) return;
    OrraProjectManifest changed = *manifest_;
    changed.design = design;
    setManifest(std::move(changed));
    setDirty(true);
    if (!projectURL_) return;
    try {
        OrraProjectArchive::saveManifest(*manifest_, *projectURL_, now());
    } catch (const std::exception&) {
        // The design stays changed in memory; Save writes the manifest again.
    }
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
    if (base.empty()) {
        base = "My Mixed Methods Study";
    } else if (base.size() > 64) {
        base.resize(64); // ASCII only by now: bytes are characters
    }
    return base + "." + std::string(kPackageExtension);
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
            std::error_code error;
            if (!path.empty() && std::filesystem::exists(path, error)) recents.push_back(path);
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
