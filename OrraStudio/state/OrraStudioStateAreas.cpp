// Loading, writing and repairing the area files of the open project: the
// dataset, the quantitative settings, the qualitative workspace, the AI
// suggestions and settings, the integration workspace and the report settings.
//
// A file that exists but cannot be decoded gives the area's defaults; before
// anything is written over it, it is moved aside in its folder and the open
// reports where it went, so a damaged file is never silently replaced. A file
// that cannot be read at all (permissions, an I/O error) is no damaged file:
// it stays where it is, the open names it, and nothing is written over it
// while the project is open; nor over one written by a newer version.

#include "OrraStudio/state/OrraStudioState.hpp"
#include "OrraStudio/state/OrraQualCodingIndex.hpp"
#include "OrraStudio/state/WaitOffThisThread.hpp"

#include "VantrelCore/dataset/DatasetJSON.hpp"
#include "VantrelCore/support/Cancellation.hpp"
#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/NumberText.hpp"
#include "VantrelCore/support/Text.hpp"
#include "VantrelCore/support/UUIDHash.hpp"
#include "project-model/ai/OrraQualAISuggestionStore.hpp"
#include "project-model/package/OrraProjectArchive.hpp"
#include "project-model/package/OrraProjectDatasetStore.hpp"
#include "project-model/package/OrraProjectError.hpp"
#include "project-model/qual/OrraQualWorkspaceStore.hpp"
#include "project-model/report/OrraReportWorkspaceStore.hpp"

#include <algorithm>
#include <cctype>
#include <exception>
#include <set>
#include <unordered_set>
#include <stdexcept>

namespace orra {

namespace {

bool isBlank(std::string_view text) { return vantrel::text::trimmedView(text).empty(); }

// "The qualitative workspace"
std::string capitalized(std::string_view text) {
    std::string result(text);
    if (!result.empty()) result[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(result[0])));
    return result;
}

std::string sentence(std::string text) {
    if (!text.empty() && text.back() != '.') text += '.';
    return text;
}

// Takes the names of variables `columns` lacks out of the quantitative
// choices on disk, whole and unstoppable, before a dataset of those columns
// is written: the file the choices read then names only what both datasets
// hold, whichever of them is on disk. Returns the choices as they stood when
// they were changed; absent when nothing was to take out (or the file is not
// there or cannot be read: it is left as it is).
std::optional<OrraQuantSettings> narrowChoicesOnDisk(const OrraPackageFolder& package,
                                                     const std::vector<std::string>& columns) {
    // A small file, read and written whole: the dataset's own write is what a quit stops.
    const vantrel::Cancellation::Scope whole{std::stop_token()};
    std::optional<OrraQuantSettings> onDisk;
    try {
        onDisk = OrraQuantSettingsStore::load(package.path());
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!onDisk) return std::nullopt;
    OrraQuantSettings narrowed = QuantVariables::namingOnly(*onDisk, columns);
    if (narrowed == *onDisk) return std::nullopt;
    OrraQuantSettingsStore::save(narrowed, package);
    return onDisk;
}

// The choices as they stood before narrowChoicesOnDisk, once the dataset's
// write did not land. Best effort: the narrowed ones name nothing missing either.
void putChoicesBack(const OrraQuantSettings& before, const OrraPackageFolder& package) noexcept {
    try {
        const vantrel::Cancellation::Scope whole{std::stop_token()};
        OrraQuantSettingsStore::save(before, package);
    } catch (...) {
    }
}

} // namespace

std::string_view OrraStudioState::areaDescription(Area area) {
    switch (area) {
    case Area::dataset: return "the dataset";
    case Area::quantSettings: return "the quantitative settings";
    case Area::qualWorkspace: return "the qualitative workspace";
    case Area::qualAISuggestions: return "the AI suggestions";
    case Area::qualAISettings: return "the AI settings";
    case Area::integration: return "the integration workspace";
    case Area::report: return "the report settings";
    }
    return "the area";
}

bool OrraStudioState::areaDescribedAsMany(Area area) {
    return area == Area::quantSettings || area == Area::qualAISuggestions || area == Area::qualAISettings ||
           area == Area::report;
}

std::filesystem::path OrraStudioState::areaFile(Area area) {
    auto place = [](AreaFileLocation location) { return std::filesystem::path(location.area) / location.fileName; };
    switch (area) {
    case Area::dataset: return place(OrraProjectDatasetStore::kLocation);
    case Area::quantSettings: return place(OrraQuantSettingsStore::location);
    case Area::qualWorkspace: return place(OrraQualWorkspaceStore::kLocation);
    case Area::qualAISuggestions: return place(OrraQualAISuggestionStore::kSuggestionsFile);
    case Area::qualAISettings: return place(OrraQualAISuggestionStore::kSettingsFile);
    case Area::integration: return place(OrraIntegrationWorkspaceStore::location);
    case Area::report: return place(OrraReportWorkspaceStore::location);
    }
    return {};
}

std::optional<std::filesystem::path> OrraStudioState::moveAreaFileAside(Area area, const OrraPackageFolder& package,
                                                                        std::chrono::sys_seconds now) {
    switch (area) {
    case Area::dataset: return OrraProjectDatasetStore::moveAside(package, now);
    case Area::quantSettings: return OrraQuantSettingsStore::moveAside(package, now);
    case Area::qualWorkspace: return OrraQualWorkspaceStore::moveAside(package, now);
    case Area::qualAISuggestions: return OrraQualAISuggestionStore::moveSuggestionsAside(package, now);
    case Area::qualAISettings: return OrraQualAISuggestionStore::moveSettingsAside(package, now);
    case Area::integration: return OrraIntegrationWorkspaceStore::moveAsideUnreadable(package, now);
    case Area::report: return OrraReportWorkspaceStore::moveAside(package, now);
    }
    return std::nullopt;
}

template <typename Record, typename Load>
std::optional<Record> OrraStudioState::loadArea(Area area, const std::filesystem::path& from, Load load) {
    try {
        return load(from);
    } catch (const vantrel::FileReadError& failure) {
        holdBackUnreadable(area, failure);
    } catch (const std::exception& failure) {
        setAsideUnreadable(area, from, failure);
    }
    return std::nullopt;
}

void OrraStudioState::holdBackUnreadable(Area area, const std::exception& failure) {
    // Not read is not damaged: the file stays as it is for whoever can read it.
    areasHeldBack_[area] = {Holdback::unreadable, "its file could not be read when the project was opened, so it is "
                                                  "not written over."};
    areaLoadNotes_.push_back(capitalized(areaDescription(area)) + " could not be opened: " + sentence(failure.what()) +
                             " It is left as it is and not written while the project is open.");
}

bool OrraStudioState::holdsNewerFormat(Area area, std::int64_t formatVersion, std::int64_t currentVersion) {
    if (formatVersion <= currentVersion) return false;
    areasHeldBack_[area] = {Holdback::newerFormat,
                            "its file was written by a newer version of Orra Studio, so it is not written over."};
    areaLoadNotes_.push_back(capitalized(areaDescription(area)) + " was written by a newer version of Orra Studio " +
                             "(format version " + vantrel::numtext::integer(formatVersion) +
                             "): it opens read-only, and its file is not changed.");
    return true;
}

void OrraStudioState::setAsideUnreadable(Area area, const std::filesystem::path& package,
                                         const std::exception& failure) {
    // The failure's own sentence names the file and the reason.
    std::string note = sentence(failure.what());
    const std::string instead = area == Area::dataset
                                    ? std::string("the project opens without its dataset")
                                    : "the defaults are used for " + std::string(areaDescription(area));
    if (readOnlyReason_) {
        // Nothing in a read-only project is renamed, and nothing is written over it.
        areasHeldBack_[area] = {Holdback::notMovedAside, "its file could not be read."};
        areaLoadNotes_.push_back(note + " " + capitalized(instead) + ".");
        return;
    }
    try {
        const auto movedTo = moveAreaFileAside(area, projectFolder(package), nowSeconds());
        if (movedTo) {
            const std::filesystem::path keptAs = movedTo->lexically_relative(package);
            areasSetAside_[area] = keptAs;
            note += " It was kept as \"" + keptAs.generic_string() + "\"; " + instead + ".";
        } else {
            note += " " + capitalized(instead) + ".";
        }
        areasHeldBack_.erase(area);
    } catch (const std::exception&) {
        // The file stays where it is and nothing may be written over it.
        areasHeldBack_[area] = {Holdback::notMovedAside, {}};
        note += " It could not be moved aside and will not be overwritten.";
    }
    areaLoadNotes_.push_back(std::move(note));
}

std::optional<std::string> OrraStudioState::prepareAreaWrite(Area area, const std::filesystem::path& package) {
    if (auto refused = refusedProjectWrite()) return refused;
    const auto held = areasHeldBack_.find(area);
    if (held == areasHeldBack_.end()) return std::nullopt;
    const std::string failed = "Could not save " + std::string(areaDescription(area)) + ": ";
    if (held->second.why != Holdback::notMovedAside) return failed + held->second.sentence;
    // The damaged file is still in place: try again to keep it.
    try {
        if (const auto movedTo = moveAreaFileAside(area, projectFolder(package), nowSeconds()))
            areasSetAside_[area] = movedTo->lexically_relative(package);
        areasHeldBack_.erase(held);
    } catch (const std::exception& error) {
        return failed + "its file could not be read and could not be moved aside, so it was not overwritten: " +
               error.what();
    }
    return std::nullopt;
}

OrraStudioState::AreaWrite OrraStudioState::areaWrite(Area area) const {
    AreaWrite write;
    const auto at = now();
    switch (area) {
    case Area::dataset: write = datasetWrite(); break;
    case Area::quantSettings:
        write = [record = quantSettingsStorage_](const OrraPackageFolder& package) { OrraQuantSettingsStore::save(record, package); };
        break;
    case Area::qualWorkspace:
        // The writer's own copy as it is now, brought there by the edits since (no copy here).
        restartQualJournalIfNeeded();
        write = [journal = qualJournal_, position = qualJournal_->claim(), at](const OrraPackageFolder& package) {
            journal->read(position,
                          [&](OrraQualWorkspace& record) { OrraQualWorkspaceStore::saveInPlace(record, package, at); });
        };
        break;
    case Area::qualAISuggestions:
        write = [record = qualAISuggestionsStorage_](const OrraPackageFolder& package) {
            OrraQualAISuggestionStore::saveSuggestions(record, package);
        };
        break;
    case Area::qualAISettings:
        write = [record = qualAIProjectSettingsStorage_](const OrraPackageFolder& package) {
            OrraQualAISuggestionStore::saveSettings(record, package);
        };
        break;
    case Area::integration:
        write = [record = integrationWorkspaceStorage_, at](const OrraPackageFolder& package) {
            OrraIntegrationWorkspaceStore::save(record, package, at);
        };
        break;
    case Area::report:
        write = [record = reportWorkspaceStorage_, at](const OrraPackageFolder& package) { OrraReportWorkspaceStore::save(record, package, at); };
        break;
    }
    return namedAfter(area, std::move(write));
}

OrraStudioState::AreaWrite OrraStudioState::namedAfter(Area area, AreaWrite write) {
    // A failure names the area: several files share a name ("workspace.json").
    return [write = std::move(write), area](const OrraPackageFolder& into) {
        try {
            write(into);
        } catch (const vantrel::OperationCancelled&) {
            throw; // stopped, not failed: the file is as it was
        } catch (const OrraProjectError& error) {
            if (error.errorCase() == OrraProjectError::Case::packageMissing ||
                error.errorCase() == OrraProjectError::Case::packageReplaced)
                throw; // says it all
            throw std::runtime_error("Could not save " + std::string(areaDescription(area)) + ": " + error.what());
        } catch (const std::exception& error) {
            throw std::runtime_error("Could not save " + std::string(areaDescription(area)) + ": " + error.what());
        }
    };
}

OrraStudioState::AreaWrite OrraStudioState::datasetWrite() const {
    // The table is shared, not copied: a new dataset replaces the state's, never this one.
    return [table = std::shared_ptr<const vantrel::ImportedDataset>(dataset_),
            variables = dataset_->variables](const OrraPackageFolder& package) {
        OrraProjectDatasetStore::save(
            vantrel::DatasetJSON::DatasetParts{table->name, table->headers, table->rows, variables,
                                               table->importMetadata},
            package);
    };
}

OrraStudioState::AreaWrite OrraStudioState::projectDatasetWrite() const {
    // A choices' file held back (unreadable, of a newer version) is not written over.
    const bool choicesWritable = !areasHeldBack_.contains(Area::quantSettings);
    return namedAfter(Area::dataset, [this, write = datasetWrite(), version = datasetVersion_,
                                      columns = dataset_->headers, choicesWritable](const OrraPackageFolder& package) {
        const std::optional<OrraQuantSettings> before =
            choicesWritable ? narrowChoicesOnDisk(package, columns) : std::nullopt;
        try {
            write(package);
        } catch (...) {
            // Stopped or failed: the dataset on disk is the one the choices named.
            if (before) putChoicesBack(*before, package);
            throw;
        }
        noteDatasetInFile(package.path(), version);
    });
}

OrraPackageFolder OrraStudioState::projectFolder(const std::filesystem::path& package) const {
    // No held folder, no write: the path may name another folder by now (a
    // check that found this one replaced let the lock go).
    if (!projectLock_)
        throw vantrel::UserFacingError(readOnlyReason_ ? readOnlySentence()
                                                       : "Could not save " + package.filename().string() +
                                                             ": this window holds no lock on its folder. Save a Copy "
                                                             "to keep your work.");
    return projectLock_->heldFolder(package);
}

std::function<void()> OrraStudioState::intoHeldFolder(const std::filesystem::path& package, AreaWrite write) const {
    try {
        return [folder = projectFolder(package), write = std::move(write)] { write(folder); };
    } catch (const vantrel::UserFacingError& refused) {
        // Refused where it runs, as any failed write: kept among the changes not on disk, and said.
        return [sentence = std::string(refused.what())] { throw vantrel::UserFacingError(sentence); };
    }
}

void OrraStudioState::noteDatasetInFile(const std::filesystem::path& package, std::uint64_t version) const {
    std::lock_guard lock(datasetInFileMutex_);
    datasetInFile_[package] = version;
}

bool OrraStudioState::datasetFileHolds(const std::filesystem::path& package, std::uint64_t version) const {
    {
        // A newer version noted holds this one's rows and more recent roles: a save made before it keeps it.
        std::lock_guard lock(datasetInFileMutex_);
        const auto noted = datasetInFile_.find(package);
        if (noted == datasetInFile_.end() || noted->second < version) return false;
    }
    // A file removed behind the state's back is written again.
    return OrraProjectDatasetStore::hasDataset(package);
}

std::string OrraStudioState::saveFailureMessage(const std::string& reason) {
    constexpr std::string_view prefix = "Could not save project: ";
    return reason.starts_with(prefix) ? reason : std::string(prefix) + reason;
}

std::string OrraStudioState::writeKey(const std::filesystem::path& package, Area area) {
    return (package / areaFile(area)).string();
}

bool OrraStudioState::writeAreaInBackground(Area area) {
    if (!projectURL_) return false;
    if (area == Area::dataset && dataset_->headers.empty()) return false; // the empty dataset is never written
    const std::filesystem::path package = *projectURL_;
    const std::string key = writeKey(package, area);
    areasEdited_.insert(area);
    if (auto refused = prepareAreaWrite(area, package)) {
        // Nothing may be written over the file: the edit stays in memory only, and says so.
        recordWrite(writesNotOnDisk_, key, nextWriteVersion());
        setDirty(true);
        setStatusMessage(std::move(*refused));
        return false;
    }
    // A dataset whose last write failed, or was stopped by a leave not yet
    // taken, is written first: the other areas may name its rows. A Save
    // under way that carries it writes it ahead of this write already.
    const std::string datasetKey = writeKey(package, Area::dataset);
    if (area != Area::dataset && changesLeftBehind().contains(datasetKey) && !areasHeldBack_.contains(Area::dataset))
        writeAreaInBackground(Area::dataset);
    std::function<void()> write =
        intoHeldFolder(package, area == Area::dataset ? projectDatasetWrite() : areaWrite(area));
    // The dataset's write grows with its rows: a quit stops it, the file left as it was, and every
    // write of the project queued after it with it (they may name its rows and variables). It keeps
    // its place when written again, ahead of the writes made against the dataset it replaces.
    const bool dataset = area == Area::dataset;
    queueProjectWrite(key, std::move(write),
                      dataset ? OrraAreaWriter::Length::growsWithData : OrraAreaWriter::Length::bounded,
                      {.group = writeGroup(package), .base = dataset, .keepsPlace = dataset});
    return true;
}

std::string OrraStudioState::writeGroup(const std::filesystem::path& package) { return package.string(); }

std::vector<OrraStudioState::ProjectWriteFile> OrraStudioState::projectWriteFiles() {
    // A Save writes the manifest, the dataset, then the areas in their order (saveProject).
    std::vector<ProjectWriteFile> files{{areaFile(Area::dataset), true, 1}};
    for (Area area : kAreasInSaveOrder)
        files.push_back({areaFile(area), false, static_cast<int>(files.size()) + 1});
    files.push_back({OrraProjectArchive::kManifestFileName, false, 0});
    return files;
}

void OrraStudioState::queueProjectWrite(const std::string& key, std::function<void()> write,
                                        OrraAreaWriter::Length length, OrraAreaWriter::Placement placement) {
    const std::uint64_t version = nextWriteVersion();
    areaWriter_->enqueueTask(
        key,
        [this, key, version, write = std::move(write)]() -> std::function<void()> {
            write();
            // On the state's thread: this file holds the edits up to this write now.
            return [this, key, version] { writeLanded(key, version); };
        },
        length, std::move(placement), version);
}

void OrraStudioState::recordWrite(WriteRecords& records, const std::string& key, std::uint64_t version) {
    std::uint64_t& kept = records[key];
    kept = std::max(kept, version);
}

void OrraStudioState::writeLanded(const std::string& key, std::uint64_t version) {
    // A newer write of the file that failed or stopped (its stop said before
    // this one landed, or its refusal made since) is still not on disk. So
    // for a project left: its failure ends once a later write of the file lands.
    const auto endOlder = [&](WriteRecords& records) {
        if (const auto found = records.find(key); found != records.end() && found->second <= version)
            records.erase(found);
    };
    if (LeftProject* left = leftProjectOf(key)) {
        endOlder(left->failed);
        return;
    }
    endOlder(writesNotOnDisk_);
    endOlder(writesStopped_);
}

void OrraStudioState::saveEnded(SavesUnderWay& saves, std::uint64_t version, const std::vector<WriteRecords*>& records) {
    for (auto save = saves.begin(); save != saves.end() && save->first <= version; save = saves.erase(save))
        for (const std::string& key : *save->second)
            for (WriteRecords* kept : records)
                if (const auto found = kept->find(key); found != kept->end() && found->second <= save->first)
                    kept->erase(found);
}

OrraStudioState::WriteRecords OrraStudioState::changesLeftBehind() const {
    WriteRecords records;
    if (!projectURL_) return records;
    const std::string group = writeGroup(*projectURL_) + "/";
    for (const WriteRecords* kept : {&writesNotOnDisk_, &writesStopped_})
        for (const auto& [key, version] : *kept)
            if (key.starts_with(group) && !carriedBySaveUnderWay(version)) recordWrite(records, key, version);
    return records;
}

OrraStudioState::WriteRecords OrraStudioState::changesLeftBehindUnanswered() const {
    WriteRecords records;
    for (const auto& [key, version] : changesLeftBehind()) {
        if (agreedLeave_) {
            const auto answered = agreedLeave_->answered.find(key);
            if (answered != agreedLeave_->answered.end() && answered->second >= version) continue;
        }
        records.emplace(key, version);
    }
    return records;
}

std::string OrraStudioState::LeftProject::sentence() const {
    return "Some changes to " + title + " could not be saved after it was closed: " + reason;
}

OrraStudioState::LeftProject* OrraStudioState::leftProjectOf(const std::string& key) {
    // Keys start with the package's path; the open project's are its own.
    if (projectURL_ && key.starts_with(writeGroup(*projectURL_) + "/")) return nullptr;
    for (auto& [group, left] : leftProjects_)
        if (key.starts_with(group + "/")) return &left;
    return nullptr;
}

void OrraStudioState::failedAfterLeaving(const std::string& key, std::uint64_t version, const std::string& failure) {
    LeftProject* left = leftProjectOf(key);
    if (!left) return; // a project closed before with nothing under way is no business of this window
    recordWrite(left->failed, key, version);
    // A Save handed on that did not land takes what it carried along, less
    // the files it did write.
    if (key == saveWriteKey(left->package)) {
        saveEnded(left->saves, version, {&left->carried});
        for (const auto& [carriedKey, carriedVersion] : std::exchange(left->carried, {}))
            recordWrite(left->failed, carriedKey, carriedVersion);
    }
    left->reason = failure;
    setStatusMessage(left->sentence());
}

void OrraStudioState::collectBackgroundWrites() {
    // The left projects with nothing under way now: every outcome of theirs
    // is among those taken below (asked before they are taken, so none can
    // come after), and an entry without a failure then goes.
    std::set<std::string> ended;
    for (const auto& [group, left] : leftProjects_)
        if (!areaWriter_->hasWritesOf(group)) ended.insert(group);
    std::vector<OrraAreaWriter::Outcome> outcomes = areaWriter_->takeOutcomes();
    const auto forget = qScopeGuard([&] {
        for (const std::string& group : ended)
            if (const auto left = leftProjects_.find(group); left != leftProjects_.end() && left->second.failed.empty())
                leftProjects_.erase(left);
    });
    for (auto& outcome : outcomes) {
        if (outcome.reply) {
            outcome.reply();
            continue;
        }
        if (outcome.stopped) {
            // Stopped for a quit or a leave: the file is as it was, and the write is asked for again
            // if the leave is taken back. A project left since is no longer this state's to write.
            // A copy keeps what it took at its click, to write that again.
            if (outcome.key.starts_with(kCopyWriteKeyPrefix)) {
                const auto underWay = copiesUnderWay_.find(outcome.key.substr(kCopyWriteKeyPrefix.size()));
                if (underWay != copiesUnderWay_.end() && underWay->second.version == outcome.version) {
                    copiesStopped_[underWay->first] = underWay->second.copy;
                    copiesUnderWay_.erase(underWay);
                }
                continue;
            }
            const bool ours = outcome.key == kFieldDraftWriteKey ||
                              (projectURL_ && outcome.key.starts_with(writeGroup(*projectURL_) + "/"));
            if (ours) recordWrite(writesStopped_, outcome.key, outcome.version);
            if (projectURL_ && outcome.key == saveWriteKey(*projectURL_)) saveEnded(outcome.version);
            // A left project's writes run to their ends; one that did not is lost as a failed one is.
            if (!ours) failedAfterLeaving(outcome.key, outcome.version, "its writing was stopped.");
            continue;
        }
        if (!outcome.failure) continue;
        if (outcome.key == kFieldDraftWriteKey) {
            // A newer draft write asked for since holds every edit of this one, and says its own end.
            if (outcome.version < fieldDraftAsked_) continue;
            fieldDraftWriteFailed_ = true;
            setFieldStatusMessage("Could not save the local draft: " + *outcome.failure +
                                      ". Save a .vorrafield package to keep your changes.",
                                  true);
            continue;
        }
        // Keys start with the package's path. A project left while its writes
        // were under way says what of it failed; another closed since is its own business.
        if (!projectURL_ || !outcome.key.starts_with(writeGroup(*projectURL_) + "/")) {
            failedAfterLeaving(outcome.key, outcome.version, *outcome.failure);
            continue;
        }
        if (outcome.key == saveWriteKey(*projectURL_)) saveEnded(outcome.version);
        recordWrite(writesNotOnDisk_, outcome.key, outcome.version);
        setDirty(true);
        lastWriteFailure_ = *outcome.failure;
        // The edit looked saved: say that it is not.
        setStatusMessage(*outcome.failure);
    }
}

void OrraStudioState::flushAreaWrites() {
    areaWriter_->waitUntilIdle();
    collectBackgroundWrites();
}

void OrraStudioState::landAreaWrites() {
    waitOffThisThread([this] { areaWriter_->waitUntilIdle(); }, [this] { return areaWriter_->isIdle(); });
    collectBackgroundWrites();
}

std::shared_ptr<const OrraStudioState::QualAtTheClick> OrraStudioState::takeQualWorkspaceOnTheWriter() {
    // The writer's copy, brought to this edit, is copied there (no copy here
    // unless the journal is out of step). Its own key, never replaced, and
    // no group, so no stop drops it: a copy a quit stopped before it ran is
    // written again later from what it took.
    restartQualJournalIfNeeded();
    auto held = std::make_shared<QualAtTheClick>();
    areaWriter_->enqueue(
        "qualitative workspace for a copy, at " + std::to_string(nextWriteVersion()),
        [journal = qualJournal_, position = qualJournal_->claim(), held] {
            try {
                journal->read(position, [&](const OrraQualWorkspace& workspace) { held->workspace = workspace; });
            } catch (const std::exception& error) {
                held->failure = error.what();
            }
        });
    return held;
}

OrraStudioState::AreaCopy OrraStudioState::areaCopy(Area area,
                                                    const std::shared_ptr<const QualAtTheClick>& qualAtTheClick) const {
    const std::filesystem::path& package = *projectURL_;
    std::string described = capitalized(areaDescription(area));
    const bool edited = areasEdited_.contains(area);
    // The record as it is at the click, to be written whenever the copy runs,
    // and again when a stopped copy is asked for again: the qualitative
    // workspace as the writer copied it from its journal at the click, not
    // as the writer's own copy, which later writes move on.
    const auto recordAtTheClick = [&]() -> AreaWrite {
        if (area != Area::qualWorkspace) return areaWrite(area);
        return [qualAtTheClick, at = now()](const OrraPackageFolder& into) {
            if (!qualAtTheClick->workspace)
                throw std::runtime_error("Could not save the qualitative workspace: " + qualAtTheClick->failure);
            OrraQualWorkspaceStore::save(*qualAtTheClick->workspace, into, at);
        };
    };
    if (areasHeldBack_.contains(area)) {
        // The state holds only part of such a file, or none of it: the copy takes the file as it stands.
        return [package, file = areaFile(area), described = std::move(described), edited,
                write = recordAtTheClick()](const OrraPackageFolder& copy, std::vector<std::string>& notes) {
            try {
                AreaFile::copyFile(package, copy, file);
                if (edited)
                    notes.push_back(described + " is in the copy as its file stands; the changes made to it here are not.");
            } catch (const vantrel::FileReadError&) {
                if (edited) {
                    write(copy);
                    notes.push_back(described + " could not be read: the copy holds only the changes made to it here.");
                } else {
                    notes.push_back(described + " could not be read and is not in the copy.");
                }
            }
        };
    }
    std::optional<std::filesystem::path> setAside;
    if (const auto found = areasSetAside_.find(area); found != areasSetAside_.end()) setAside = found->second;
    // The record as it is now; a set-aside area's defaults are not the
    // researcher's record until edited, and the empty dataset is never written.
    AreaWrite write;
    if ((!setAside || edited) && (area != Area::dataset || !dataset_->headers.empty())) write = recordAtTheClick();
    return [package, setAside, described = std::move(described),
            write = std::move(write)](const OrraPackageFolder& copy, std::vector<std::string>& notes) {
        if (setAside) {
            AreaFile::copyFile(package, copy, *setAside);
            notes.push_back(described + " was damaged: the copy holds its file as \"" + setAside->generic_string() +
                            "\".");
        }
        if (write) write(copy);
    };
}

bool OrraStudioState::areasReferToData() const {
    const OrraQuantSettings& quant = quantSettingsStorage_;
    const OrraQualWorkspace& qual = qualWorkspaceStorage_;
    return quant.selectedDescriptiveVariableName || quant.selectedDescriptiveGroupName ||
           quant.selectedOutcomeVariableName || quant.selectedGroupVariableName ||
           !quant.selectedReliabilityItemNames.empty() || qual.selectedVariableName || !qual.applications.empty() ||
           !qual.quotes.empty();
}

// ---- quantitative settings ----

namespace {

// One record read by its store, or the failure it threw. A read asked to
// stop is no failure of the file: the whole read ends, and nothing of it is
// taken in.
template <typename Record, typename Load>
OrraStudioState::ReadRecord<Record> readRecord(Load load, const std::filesystem::path& from) {
    try {
        return {load(from), nullptr};
    } catch (const vantrel::OperationCancelled&) {
        throw;
    } catch (...) {
        return {std::nullopt, std::current_exception()};
    }
}

} // namespace

OrraStudioState::ProjectFiles OrraStudioState::readProjectFiles(const std::filesystem::path& package,
                                                                bool othersMayWrite) {
    ProjectFiles files;
    const auto readAll = [&] {
        const auto read = [&](auto& record, auto load, Area area) {
            record = readRecord<typename std::remove_reference_t<decltype(record)>::Record>(load, package);
            OrraProjectArchive::fileOfSetRead(areaFile(area).generic_string());
        };
        read(files.dataset, [](const std::filesystem::path& from) { return OrraProjectDatasetStore::load(from); },
             Area::dataset);
        read(files.quantSettings, OrraQuantSettingsStore::load, Area::quantSettings);
        read(files.qualWorkspace, OrraQualWorkspaceStore::load, Area::qualWorkspace);
        read(files.qualAISuggestions, OrraQualAISuggestionStore::loadSuggestions, Area::qualAISuggestions);
        read(files.qualAISettings, OrraQualAISuggestionStore::loadSettings, Area::qualAISettings);
        read(files.integration, OrraIntegrationWorkspaceStore::load, Area::integration);
        read(files.report, OrraReportWorkspaceStore::load, Area::report);
    };
    // One state of the package: another window saving it meanwhile (a
    // read-only open) has every file read again. A package this window holds
    // is written by nobody else, and its own edits meanwhile are the reopen's to weigh.
    if (othersMayWrite) OrraProjectArchive::readAsOneState(package, "Could not open the project", readAll);
    else readAll();
    if (files.qualWorkspace.record)
        files.qualCodingIndex = std::make_shared<QualCodingIndex>(files.qualWorkspace.record->applications);
    return files;
}

bool OrraStudioState::ProjectFiles::workOutDefaultScale() {
    if (!dataset.record) return true;
    try {
        defaultScale = QuantVariables::neededDefaultScale(*dataset.record, quantSettings.record.value_or(OrraQuantSettings{}));
    } catch (const vantrel::OperationCancelled&) {
        return false;
    }
    return true;
}

void OrraStudioState::loadQuantSettings(const std::filesystem::path& from, ProjectFiles& files) {
    OrraQuantSettings settings;
    if (auto loaded = loadArea<OrraQuantSettings>(Area::quantSettings, from,
                                                  [&](const auto&) { return files.quantSettings.take(); }))
        settings = std::move(*loaded);
    setQuantSettingsStorage(std::move(settings));
    refreshQuantDefaults();
}

void OrraStudioState::persistQuantSettingsIfNeeded() { writeAreaInBackground(Area::quantSettings); }

// ---- qualitative workspace ----

void OrraStudioState::loadQualWorkspace(const std::filesystem::path& from, ProjectFiles& files) {
    OrraQualWorkspace workspace;
    workspace.updatedAt = nowSeconds();
    qualWorkspaceRead_ = false;
    bool read = false;
    if (auto loaded = loadArea<OrraQualWorkspace>(Area::qualWorkspace, from,
                                                          [&](const auto&) { return files.qualWorkspace.take(); })) {
        workspace = std::move(*loaded);
        read = true;
        qualWorkspaceRead_ =
            !holdsNewerFormat(Area::qualWorkspace, workspace.formatVersion, OrraQualWorkspace::currentVersion);
    }
    // The codings as read were indexed with them (on the open's worker for a
    // large package): the screens that follow the change find the index made.
    replaceQualWorkspace(std::move(workspace), read ? std::move(files.qualCodingIndex) : nullptr);
    refreshQualDefaults();
    // The writer's copy is made with the open, so the first edit after it copies nothing.
    if (qualWritesMayFollow()) restartQualJournalIfNeeded();
}

void OrraStudioState::persistQualWorkspaceIfNeeded() { writeAreaInBackground(Area::qualWorkspace); }

std::vector<vantrel::DataVariable> OrraStudioState::qualTextVariables() const {
    std::vector<vantrel::DataVariable> result;
    for (const auto& variable : dataset_->variables) {
        if (variable.assignedType == vantrel::VariableKind::textResponse) result.push_back(variable);
    }
    return result;
}

bool OrraStudioState::refreshQualDefaults() {
    // The selected text variable, or the first one whose cells are text (a
    // column of numbers given the role, such as one written with decimal
    // commas, only when there is no other); kept as it is while the
    // project's dataset is missing or could not be read.
    const auto& selected = qualWorkspaceStorage_.selectedVariableName;
    bool selectionValid = !datasetAvailable_;
    std::optional<std::string> firstTextVariable, firstOfNumbers;
    for (const auto& variable : dataset_->variables) {
        if (variable.assignedType != vantrel::VariableKind::textResponse) continue;
        std::optional<std::string>& first = variable.holdsNumbers() ? firstOfNumbers : firstTextVariable;
        if (!first) first = variable.name;
        if (selected && *selected == variable.name) selectionValid = true;
    }
    const std::optional<std::string> selection =
        selectionValid ? selected : firstTextVariable ? firstTextVariable : firstOfNumbers;

    // In place, and only a change reaches the index and the writer's copy.
    return applyQualEdit(
        [selection](OrraQualWorkspace& workspace) {
            bool changed = workspace.selectedVariableName != selection;
            workspace.selectedVariableName = selection;

            // Codes with a blank name go, and every reference to them.
            changed |= std::erase_if(workspace.codes, [](const OrraQualCode& code) { return isBlank(code.name); }) != 0;
            std::unordered_set<vantrel::UUID, vantrel::UUIDHash> codeIDs;
            for (const auto& code : workspace.codes) codeIDs.insert(code.id);
            auto unknownCode = [&](const vantrel::UUID& id) { return !codeIDs.contains(id); };

            changed |= std::erase_if(workspace.applications, [&](const OrraQualCodeApplication& application) {
                           return unknownCode(application.codeID);
                       }) != 0;
            for (auto& theme : workspace.themes) changed |= std::erase_if(theme.codeIDs, unknownCode) != 0;

            std::unordered_set<vantrel::UUID, vantrel::UUIDHash> themeIDs;
            for (const auto& theme : workspace.themes) themeIDs.insert(theme.id);
            for (auto& quote : workspace.quotes) {
                changed |= std::erase_if(quote.codeIDs, unknownCode) != 0;
                changed |= std::erase_if(quote.themeIDs, [&](const vantrel::UUID& id) { return !themeIDs.contains(id); }) != 0;
            }
            return changed;
        },
        false);
}

// ---- AI suggestions and settings ----

void OrraStudioState::loadQualAIData(const std::filesystem::path& from, ProjectFiles& files) {
    // Another project: the requests of the last one end here, and its AI
    // status line goes with it.
    endQualAIRequests();
    setQualAIStatusMessage(std::nullopt);

    std::vector<OrraQualAISuggestion> suggestions;
    if (auto loaded = loadArea<std::vector<OrraQualAISuggestion>>(
            Area::qualAISuggestions, from, [&](const auto&) { return files.qualAISuggestions.take(); }))
        suggestions = std::move(*loaded);
    setQualAISuggestionsStorage(std::move(suggestions));

    OrraQualAIProjectSettings settings{.assistEnabled = true, .preferCloudWhenAvailable = true};
    if (auto loaded = loadArea<OrraQualAIProjectSettings>(Area::qualAISettings, from,
                                                          [&](const auto&) { return files.qualAISettings.take(); }))
        settings = *loaded;
    setQualAIProjectSettingsStorage(settings);

    // Pruned against the codebook only when it came whole from the package: a
    // missing, unreadable or set-aside codebook would empty every reference.
    if (qualWorkspaceRead_) pruneQualAISuggestions();
}

void OrraStudioState::pruneQualAISuggestions() {
    std::set<vantrel::UUID> codeIDs;
    for (const auto& code : qualWorkspaceStorage_.codes) codeIDs.insert(code.id);
    std::vector<OrraQualAISuggestion> suggestions = qualAISuggestionsStorage_;
    for (auto& suggestion : suggestions) {
        std::erase_if(suggestion.suggestedCodeIDs, [&](const vantrel::UUID& id) { return !codeIDs.contains(id); });
    }
    setQualAISuggestionsStorage(std::move(suggestions));
}

void OrraStudioState::persistQualAIDataIfNeeded() {
    // Two files: the settings are written even when the list could not be.
    writeAreaInBackground(Area::qualAISuggestions);
    writeAreaInBackground(Area::qualAISettings);
}

// ---- integration workspace ----

void OrraStudioState::loadIntegrationWorkspace(const std::filesystem::path& from, ProjectFiles& files) {
    OrraIntegrationWorkspace workspace = OrraIntegrationWorkspace::makeDefault();
    workspace.updatedAt = nowSeconds();
    if (auto loaded = loadArea<OrraIntegrationWorkspace>(Area::integration, from,
                                                                   [&](const auto&) { return files.integration.take(); })) {
        workspace = std::move(*loaded);
        holdsNewerFormat(Area::integration, workspace.formatVersion, OrraIntegrationWorkspace::currentVersion);
    }
    setIntegrationWorkspaceStorage(std::move(workspace));
    refreshIntegrationDefaults();
}

void OrraStudioState::refreshIntegrationDefaults() {
    OrraIntegrationWorkspace workspace = integrationWorkspaceStorage_;
    if (workspace.rigorItems.empty()) workspace.rigorItems = OrraIntegrationWorkspace::defaultRigorItems();
    if (workspace.selectedJointDisplayID) {
        const auto& displays = workspace.jointDisplays;
        const bool exists = std::ranges::any_of(
            displays, [&](const OrraJointDisplay& display) { return display.id == *workspace.selectedJointDisplayID; });
        if (!exists) {
            workspace.selectedJointDisplayID =
                displays.empty() ? std::nullopt : std::optional<vantrel::UUID>(displays.front().id);
        }
    }
    setIntegrationWorkspaceStorage(std::move(workspace));
}

void OrraStudioState::persistIntegrationWorkspaceIfNeeded() { writeAreaInBackground(Area::integration); }

// ---- report settings ----

void OrraStudioState::loadReportWorkspace(const std::filesystem::path& from, ProjectFiles& files) {
    OrraReportWorkspace workspace;
    workspace.updatedAt = nowSeconds();
    if (auto loaded = loadArea<OrraReportWorkspace>(Area::report, from, [&](const auto&) { return files.report.take(); })) {
        workspace = std::move(*loaded);
        holdsNewerFormat(Area::report, workspace.formatVersion, OrraReportWorkspace::currentVersion);
    }
    setReportWorkspaceStorage(std::move(workspace));
}

void OrraStudioState::persistReportWorkspaceIfNeeded() { writeAreaInBackground(Area::report); }

} // namespace orra
