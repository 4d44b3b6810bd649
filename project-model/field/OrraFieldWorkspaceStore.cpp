#include "project-model/field/OrraFieldWorkspaceStore.hpp"

#include "project-model/field/VorraFieldArchive.hpp"

#include "VantrelCore/support/Base64.hpp"
#include "VantrelCore/support/Cancellation.hpp"
#include "VantrelCore/support/JSON.hpp"
#include "VantrelCore/support/JSONDOM.hpp"
#include "VantrelCore/support/TestProbe.hpp"
#include "VantrelCore/support/UUID.hpp"

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>

namespace orra::OrraFieldWorkspaceStore {
namespace {

constexpr std::string_view kRecord = "field-study draft";
// A draft's JSON below this size goes out in one write call (Files::writeAll):
// it is written whole even when a quit asks the draft's write to stop.
constexpr std::size_t kWholeDraftBytes = std::size_t{8} << 20;

bool isMediaKey(std::string_view key) { return std::ranges::find(mediaKeys, key) != mediaKeys.end(); }

std::string stampLine(std::string_view stamp) { return std::string(stamp) + "\n"; }

// The media of `workspace` are the very bytes `stored` holds, in its order.
bool holdsTheSameMedia(const StoredMedia& stored, const std::vector<OrraFieldMediaFile>& media) {
    if (stored.key.empty() || stored.files.size() != media.size()) return false;
    for (std::size_t i = 0; i < media.size(); ++i)
        if (!stored.files[i].sameBytesAs(media[i].data)) return false;
    return true;
}

// The value `stored` names is in the settings still, with its stamp: another
// process on the same settings may have replaced or removed it since.
bool isStillStored(const SettingsStore& settings, const StoredMedia& stored) {
    const std::optional<SettingsStore::SharedData> value = settings.readSharedData(stored.key);
    return value && value->bytes.starts_with(stampLine(stored.stamp));
}

// A new media value for `media`: under a key that holds nothing, when one
// does (so that a value another process's draft names is not written over
// while that draft is in place), else under the key `stored` does not name.
StoredMedia planMedia(const SettingsStore& settings, const std::vector<OrraFieldMediaFile>& media,
                      const StoredMedia& stored) {
    StoredMedia planned;
    const auto empty = std::ranges::find_if(mediaKeys, [&](std::string_view key) { return !settings.readSharedData(key); });
    planned.key = std::string(empty != mediaKeys.end() ? *empty
                              : stored.key == mediaKeys[0] ? mediaKeys[1]
                                                           : mediaKeys[0]);
    planned.stamp = vantrel::UUID::random().text();
    planned.files.reserve(media.size());
    planned.offsets.reserve(media.size());
    std::uint64_t offset = 0;
    for (const OrraFieldMediaFile& file : media) {
        planned.files.push_back(file.data);
        planned.offsets.push_back(offset);
        offset += file.data.size();
    }
    return planned;
}

// The stamp, then every file's bytes: those in memory as they lie, those
// still in a package file read from it as they are written (checked against
// their CRC-32: OrraMediaReadError when that file has changed).
bool writeMedia(SettingsStore& settings, const StoredMedia& planned) {
    const std::string header = stampLine(planned.stamp);
    return settings.writeDataFrom(planned.key, [&](const SettingsStore::PieceSink& put) {
        put(header);
        OrraMediaReader reader;
        for (const OrraSharedBytes& file : planned.files) reader.read(file, put);
    });
}

// The files the media value holds: the media, then the package's other members.
std::vector<OrraFieldMediaFile> storedFiles(const OrraFieldWorkspace& workspace) {
    std::vector<OrraFieldMediaFile> files = workspace.mediaFiles;
    files.insert(files.end(), workspace.packageMembers.begin(), workspace.packageMembers.end());
    return files;
}

// The draft's JSON: the workspace with its media and other members as places in `media`.
std::optional<std::string> encodeDraft(const OrraFieldWorkspace& workspace, const StoredMedia* media) {
    OrraFieldWorkspace withoutMedia = workspace;
    withoutMedia.mediaFiles.clear();
    withoutMedia.packageMembers.clear();
    withoutMedia.updatedAt = std::chrono::floor<std::chrono::microseconds>(std::chrono::system_clock::now());
    nlohmann::json json = toJSON(withoutMedia);
    if (media) {
        std::size_t place = 0;
        for (const auto& [key, list] : {std::pair{"mediaFiles", &workspace.mediaFiles},
                                        std::pair{"packageMembers", &workspace.packageMembers}}) {
            nlohmann::json& files = json[key];
            files = nlohmann::json::array();
            for (const OrraFieldMediaFile& file : *list) {
                // Many media make a long list: a stop (a quit) ends it, nothing written yet.
                if (place % 4096 == 4095) vantrel::Cancellation::checkpoint();
                nlohmann::json& entry = files.emplace_back(nlohmann::json{
                    {"fileName", file.fileName}, {"offset", media->offsets[place++]}, {"size", file.data.size()}});
                // A name stored in another writer's bytes (no UTF-8 text) goes as Base64.
                if (file.storedName)
                    entry["storedName"] = {{"bytes", vantrel::base64::encode(file.storedName->bytes)},
                                           {"declaredUTF8", file.storedName->declaredUTF8}};
            }
        }
        json["mediaValue"] = {{"key", media->key}, {"stamp", media->stamp}};
    }
    try {
        return json.dump();
    } catch (const nlohmann::json::exception&) {
        return std::nullopt; // invalid UTF-8 in a text
    }
}

// The media a draft refers to, from the value it names; a file whose bytes
// are not there is left out.
void attachMedia(const SettingsStore& settings, const vantrel::json::Value& named, const vantrel::json::Value& files,
                 const vantrel::json::Value& members, OrraFieldWorkspace& workspace, StoredMedia* stored,
                 std::vector<std::string>* missing) {
    const std::string key = named.requireString("key");
    const std::string stamp = named.requireString("stamp");
    struct Place {
        std::string fileName;
        std::uint64_t offset = 0;
        std::uint64_t size = 0;
        bool member = false; // one of the package's other members
        std::optional<OrraStoredName> storedName;
    };
    std::vector<Place> places;
    for (const vantrel::json::Value* list : {&files, &members}) {
        list->requireArray();
        for (std::size_t i = 0; i < list->size(); ++i) {
            const vantrel::json::Value file = list->element(i);
            const std::int64_t offset = file.requireInt("offset");
            const std::int64_t size = file.requireInt("size");
            if (offset < 0 || size < 0) file.fail("has a negative place");
            std::optional<OrraStoredName> storedName;
            if (const std::optional<vantrel::json::Value> stored = file.optionalObject("storedName")) {
                std::optional<std::string> bytes = vantrel::base64::decode(stored->requireString("bytes"));
                if (!bytes) stored->fail("holds no Base64 bytes");
                storedName = OrraStoredName{std::move(*bytes), stored->requireBool("declaredUTF8")};
            }
            places.push_back({file.requireString("fileName"), static_cast<std::uint64_t>(offset),
                              static_cast<std::uint64_t>(size), list == &members, std::move(storedName)});
        }
    }

    // The value may come mapped, not read: a file's pages come in as it is used.
    const std::optional<SettingsStore::SharedData> value =
        isMediaKey(key) ? settings.readSharedData(key) : std::nullopt;
    const std::string header = stampLine(stamp);
    const auto leftOut = [&](const Place& place) {
        if (missing) missing->push_back(std::string(VorraFieldArchive::bareName(place.fileName)));
    };
    if (!value || !value->bytes.starts_with(header)) {
        std::ranges::for_each(places, leftOut);
        return;
    }
    const std::string_view media = value->bytes.substr(header.size());
    StoredMedia found{key, stamp, {}, {}, false};
    for (Place& place : places) {
        if (place.offset > media.size() || place.size > media.size() - place.offset) {
            leftOut(place);
            continue;
        }
        OrraSharedBytes data(value->owner, media.substr(place.offset, place.size));
        found.files.push_back(data);
        found.offsets.push_back(place.offset);
        (place.member ? workspace.packageMembers : workspace.mediaFiles)
            .push_back({std::move(place.fileName), std::move(data), std::move(place.storedName)});
    }
    if (stored) *stored = std::move(found);
}

vantrel::TestProbe<SaveStep>& saveStepProbe() {
    static vantrel::TestProbe<SaveStep> probe;
    return probe;
}

void reachedStep(SaveStep step) { saveStepProbe()(step); }

} // namespace

void setSaveStepProbeForTesting(std::function<void(SaveStep)> probe) { saveStepProbe().set(std::move(probe)); }

bool saveDraft(SettingsStore& settings, const OrraFieldWorkspace& workspace, StoredMedia& stored) {
    // No other writer comes between the look at the stored values, the
    // writes and the removal of the value this draft does not name: the
    // draft in place is this one, so the value removed is no draft's.
    const auto held = settings.holdValues([] { reachedStep(SaveStep::waitingForAnotherWriter); });
    // The draft names the value it refers to only once that value is seen in
    // place: a second window on the same settings may have removed it.
    const std::vector<OrraFieldMediaFile> files = storedFiles(workspace);
    const bool same = holdsTheSameMedia(stored, files) && isStillStored(settings, stored);
    std::optional<StoredMedia> fresh;
    if (!same && !files.empty()) fresh = planMedia(settings, files, stored);
    const std::optional<std::string> json = encodeDraft(workspace, same ? &stored : fresh ? &*fresh : nullptr);
    if (!json) return false;
    if (fresh && !writeMedia(settings, *fresh)) return false;
    {
        // A study written in one call holds the latest edits: a stop meant for
        // the media's write (a quit) does not cut it short. A larger one (many
        // media) stops at its next check, the last whole draft left in place.
        std::optional<vantrel::Cancellation::Scope> whole;
        if (json->size() < kWholeDraftBytes) whole.emplace(std::stop_token());
        if (!settings.writeData(draftKey, *json)) return false;
    }

    if (fresh) stored = std::move(*fresh);
    else if (!same && !stored.key.empty()) stored = StoredMedia{};
    reachedStep(SaveStep::removingOtherMedia);
    // The draft in place refers to one media value at most: the others go.
    if (!stored.othersRemoved) {
        bool removed = true;
        for (const std::string_view key : mediaKeys)
            if (key != stored.key) removed = settings.remove(key) && removed;
        stored.othersRemoved = removed;
    }
    return true;
}

bool saveDraft(SettingsStore& settings, const OrraFieldWorkspace& workspace) {
    StoredMedia none;
    return saveDraft(settings, workspace, none);
}

OrraFieldWorkspace loadDraft(const SettingsStore& settings, StoredMedia* stored, std::vector<std::string>* missingMedia) {
    const auto now = std::chrono::system_clock::now();
    // The draft and the media value it names are read as one save left them.
    const auto held = settings.holdValues();
    if (std::optional<std::string> bytes = settings.readData(draftKey)) {
        try {
            nlohmann::json json = vantrel::json::parse(*bytes, kRecord);
            bytes.reset();
            // A draft with its media elsewhere: the rest reads as any draft.
            const auto mediaValue = json.is_object() ? json.find("mediaValue") : json.end();
            if (json.is_object() && mediaValue != json.end()) {
                const nlohmann::json value = std::move(*mediaValue);
                nlohmann::json files = json.contains("mediaFiles") ? std::move(json["mediaFiles"]) : nlohmann::json::array();
                nlohmann::json members =
                    json.contains("packageMembers") ? std::move(json["packageMembers"]) : nlohmann::json::array();
                json.erase("mediaValue");
                json.erase("mediaFiles");
                json.erase("packageMembers");
                OrraFieldWorkspace workspace = OrraFieldWorkspace::fromJSON(vantrel::json::Value(json, kRecord), now);
                attachMedia(settings, vantrel::json::Value(value, kRecord, "mediaValue"),
                            vantrel::json::Value(files, kRecord, "mediaFiles"),
                            vantrel::json::Value(members, kRecord, "packageMembers"), workspace, stored, missingMedia);
                return workspace;
            }
            return OrraFieldWorkspace::fromJSON(vantrel::json::Value(json, kRecord), now);
        } catch (const vantrel::json::JSONDecodingError&) {
            // An unreadable draft gives way to a new study, as a missing one does.
        }
    }
    return OrraFieldWorkspace::makeDefault(now);
}

NewStudy newStudy(SettingsStore& settings) {
    NewStudy result{OrraFieldWorkspace::makeDefault(std::chrono::system_clock::now())};
    result.draftSaved = saveDraft(settings, result.workspace);
    return result;
}

} // namespace orra::OrraFieldWorkspaceStore
