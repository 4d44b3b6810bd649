// The cards' drafts: stored at every road out, and what no button may store
// yet kept with its project.

#include "OrraStudio/state/OrraStudioState.hpp"

#include "VantrelCore/support/ISODate.hpp"
#include "VantrelCore/support/Text.hpp"

#include <algorithm>

namespace orra {

namespace {

// The package's path with every link followed.
std::string canonicalName(const std::filesystem::path& url) {
    std::error_code error;
    std::filesystem::path followed = std::filesystem::canonical(url, error);
    if (error) followed = std::filesystem::weakly_canonical(url, error);
    return (error ? url : followed).string();
}

} // namespace

void OrraStudioState::storeDrafts() {
    drafts_.commitAll();
    keepHeldDrafts();
}

void OrraStudioState::switchHeldDrafts(const std::filesystem::path& package, const OrraProjectManifest& manifest,
                                       bool readOnly) {
    if (projectURL_ == package) return;
    // The drafts of the screens shown now were the project's left (stored as
    // it was left); what they held stays with it.
    keepHeldDrafts();
    drafts_.detachAll();
    HeldDraftsPlace place{.package = canonicalName(package),
                          .openedAs = package.string(),
                          .created = vantrel::ISODate::text(manifest.createdAt),
                          .title = manifest.title,
                          .readOnly = readOnly};
    // Read from the settings as they are now (another window may have changed
    // them since this one last looked), with what this window changed that
    // has not landed yet on top.
    const HeldDraftsValue value = HeldDraftsValue::read(settings());
    const std::string entry = place.key();
    HeldPending& pending = heldPending_[entry];
    pending.place = place;
    const std::vector<std::string> takenIn = value.entriesToTakeIn(place);
    for (const std::string& key : takenIn)
        if (std::ranges::find(pending.takenIn, key) == pending.takenIn.end()) pending.takenIn.push_back(key);
    heldShown_ = value.view(place, pending.takenIn, pending.changes);
    heldPlace_ = std::move(place);
    drafts_.setHeld(heldShown_.drafts);
    // What the package kept under another name (an earlier version's path, a
    // place it was moved from) moves under its own at once.
    if (!takenIn.empty()) writeHeldDrafts(entry, OrraAreaWriter::Length::bounded);
    else if (pending.empty()) heldPending_.erase(entry);
}

void OrraStudioState::keepHeldDrafts(OrraAreaWriter::Length length) {
    if (!projectURL_ || !heldPlace_) return;
    const std::string entry = heldPlace_->key();
    const HeldDrafts& held = drafts_.held();
    // Only what the cards changed since they were shown or last kept: an
    // entry they did not hold then is another window's, and stays as it is.
    HeldChanges changes;
    const auto change = [&](const DraftEditors::Key& key, const DraftEditors::Fields* fields) {
        const bool fromReadOnly = heldShown_.fromReadOnly.erase(key) > 0;
        changes[key] = {fields ? std::optional(*fields) : std::nullopt, heldPlace_->readOnly, fromReadOnly};
    };
    for (const auto& [key, fields] : held)
        if (const auto shown = heldShown_.drafts.find(key); shown == heldShown_.drafts.end() || shown->second != fields)
            change(key, &fields);
    for (const auto& [key, fields] : heldShown_.drafts)
        if (!held.contains(key)) change(key, nullptr);
    heldShown_.drafts = held;
    if (changes.empty() && !heldDraftsNotKept_.contains(entry)) return;
    HeldPending& pending = heldPending_[entry];
    pending.place = *heldPlace_;
    for (auto& [key, made] : changes) {
        // A text taken over from the read-only part stays taken over whatever follows.
        if (const auto earlier = pending.changes.find(key); earlier != pending.changes.end())
            made.takesOverReadOnly = made.takesOverReadOnly || earlier->second.takesOverReadOnly;
        pending.changes[key] = std::move(made);
    }
    writeHeldDrafts(entry, length);
}

void OrraStudioState::writeHeldDrafts(const std::string& entry, OrraAreaWriter::Length length) {
    const std::uint64_t version = nextWriteVersion();
    heldDraftsAsked_[entry] = version;
    // On the background writer, as the project's step is: the settings file is
    // synced to disk. Each write reads the value as the settings hold it then,
    // under their hold, and changes only what this window changed, so other
    // windows' and processes' texts stay; a quit runs it before the window goes.
    areaWriter_->enqueueTask(
        std::string(kHeldDraftsWriteKeyPrefix) + entry,
        [this, settings = services_.settings, entry, version, written = heldPending_[entry]]() -> std::function<void()> {
            bool landed = false;
            {
                const auto hold = settings->holdValues();
                HeldDraftsValue value = HeldDraftsValue::read(*settings);
                value.apply(written.place, written.takenIn, written.changes);
                landed = value.write(*settings);
            }
            return [this, entry, version, landed, written] {
                if (landed) {
                    // What a later keep changed again is still to be written.
                    if (const auto pending = heldPending_.find(entry); pending != heldPending_.end()) {
                        for (const auto& [key, change] : written.changes)
                            if (const auto now = pending->second.changes.find(key);
                                now != pending->second.changes.end() && now->second == change)
                                pending->second.changes.erase(now);
                        std::erase_if(pending->second.takenIn,
                                      [&](const std::string& key) { return std::ranges::find(written.takenIn, key) != written.takenIn.end(); });
                        if (pending->second.empty()) heldPending_.erase(pending);
                    }
                }
                // An older write's outcome says nothing of the newest.
                if (heldDraftsAsked_[entry] != version) return;
                if (landed) {
                    heldDraftsNotKept_.erase(entry);
                    return;
                }
                heldDraftsNotKept_.insert(entry);
                setStatusMessage(std::string(kHeldDraftsNotKept));
            };
        },
        length);
}

std::string OrraStudioState::savedSentence() const {
    const std::vector<std::string> cards = drafts_.namesUnstored();
    std::string sentence = "Saved.";
    if (!cards.empty()) {
        std::vector<std::string_view> names(cards.begin(), cards.end());
        sentence = "Saved all but the unsaved changes in " + vantrel::text::joinedList(names) +
                   ", which cannot be stored yet: they stay on " + (cards.size() == 1 ? "its card." : "their cards.");
    }
    // The settings still hold what the cards held before, or nothing: said until a write lands.
    if (heldPlace_ && heldDraftsNotKept_.contains(heldPlace_->key())) sentence += " " + std::string(kHeldDraftsNotKept);
    return sentence;
}

bool OrraStudioState::keepHeldDraftsAtQuit() {
    // Written to their end, as every write of the quit is; one that failed is tried once more.
    const auto writeAgain = [this] {
        for (const std::string& entry : std::set(heldDraftsNotKept_)) writeHeldDrafts(entry, OrraAreaWriter::Length::bounded);
        flushAreaWrites();
    };
    flushAreaWrites();
    if (heldDraftsNotKept_.empty()) return true;
    writeAgain();
    if (heldDraftsNotKept_.empty()) return true;
    // The cards whose texts are not in the settings; none when only erasures are.
    std::vector<std::string> cards;
    for (const std::string& entry : heldDraftsNotKept_)
        if (const auto pending = heldPending_.find(entry); pending != heldPending_.end())
            for (const auto& [key, change] : pending->second.changes)
                if (change.fields && std::ranges::find(cards, key.editor) == cards.end()) cards.push_back(key.editor);
    std::vector<std::string_view> names(cards.begin(), cards.end());
    ChoiceRequest request;
    if (names.empty()) {
        // The cards were emptied: the settings still hold what they held before, shown again at the next start.
        request.message = "The unsaved changes erased from the cards are still kept for the next start.";
        request.detail = "The settings could not be written: the next start shows those changes on their cards "
                         "again. Try again to remove them, or quit anyway.";
        request.secondTitle = "Quit Anyway";
    } else {
        request.message = "The unsaved changes in " + vantrel::text::joinedList(names) +
                          " are not kept for the next start.";
        request.detail = "They cannot be stored in the project yet, and the settings could not be written: the next "
                         "start shows them no more. Try again to keep them, or discard them.";
        request.secondTitle = "Discard";
    }
    request.firstTitle = "Try Again";
    // Tried once more; a failure keeps the window, its sentence shown. Quitting
    // without them lets them go: the window's close that ends the quit asks nothing more.
    return finishOrQuitWithout(
        WindowQuestion::heldDraftsNotKept, std::move(request),
        [&] {
            writeAgain();
            return heldDraftsNotKept_.empty();
        },
        [this] {
            for (const std::string& entry : heldDraftsNotKept_) heldPending_.erase(entry);
            heldDraftsNotKept_.clear();
        });
}

} // namespace orra
