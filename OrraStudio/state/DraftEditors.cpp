#include "OrraStudio/state/DraftEditors.hpp"

#include <algorithm>
#include <utility>

namespace orra {

struct DraftEditors::Registration::List {
    struct Entry {
        Editor editor;
        std::uint64_t generation = 0;
    };
    std::map<std::uint64_t, Entry> entries; // by registration, in order
    std::uint64_t nextID = 1;
    std::uint64_t generation = 0; // grows with every project change
    bool committing = false;

    bool current(const Entry& entry) const { return entry.generation == generation; }
};

DraftEditors::Registration& DraftEditors::Registration::operator=(Registration&& other) noexcept {
    if (this != &other) {
        Registration gone(std::move(*this));
        list_ = std::exchange(other.list_, {});
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

DraftEditors::Registration::~Registration() {
    if (const auto list = list_.lock()) list->entries.erase(id_);
}

DraftEditors::DraftEditors() : list_(std::make_shared<Registration::List>()) {}

DraftEditors::Registration DraftEditors::add(Editor editor) {
    const std::uint64_t id = list_->nextID++;
    list_->entries.emplace(id, Registration::List::Entry{std::move(editor), list_->generation});
    return Registration(list_, id);
}

std::vector<DraftEditors::Listed> DraftEditors::listed() const {
    std::vector<Listed> listed;
    for (const auto& [id, entry] : list_->entries)
        listed.push_back(
            {entry.editor.name, entry.editor.record, bool(entry.editor.commit), bool(entry.editor.held),
             bool(entry.editor.onAnswers)});
    return listed;
}

std::vector<std::string> DraftEditors::namesWithDrafts() const {
    std::vector<std::string> names;
    for (const auto& [id, entry] : list_->entries)
        if (list_->current(entry) && entry.editor.hasDraft()) names.push_back(entry.editor.name);
    return names;
}

std::vector<std::string> DraftEditors::namesUnstored() const {
    std::vector<std::string> names;
    const auto add = [&](const std::string& name) {
        if (std::ranges::find(names, name) == names.end()) names.push_back(name);
    };
    for (const auto& [key, fields] : held_) add(key.editor);
    for (const auto& [id, entry] : list_->entries)
        if (list_->current(entry) && entry.editor.hasDraft()) add(entry.editor.name);
    return names;
}

namespace {

// Stores under way: a store that leads to another call stores nothing more.
struct Storing {
    bool& committing;
    explicit Storing(bool& flag) : committing(flag) { committing = true; }
    ~Storing() { committing = false; }
};

} // namespace

bool DraftEditors::commitAll() {
    if (list_->committing) return false;
    const Storing storing(list_->committing);
    std::vector<std::uint64_t> ids;
    for (const auto& [id, entry] : list_->entries) ids.push_back(id);
    for (const std::uint64_t id : ids) {
        // A store may rebuild other editors: those gone by now are passed over.
        const auto found = list_->entries.find(id);
        if (found == list_->entries.end() || !list_->current(found->second)) continue;
        // Copied: the store may remove the editor while it runs.
        const Editor editor = found->second.editor;
        if (editor.commit && editor.hasDraft()) editor.commit();
    }
    // What the editors shown hold now replaces what they held before.
    const auto before = held_;
    for (const auto& [id, entry] : list_->entries) {
        if (!list_->current(entry) || !entry.editor.held) continue;
        const Key key{entry.editor.name, entry.editor.record};
        if (auto fields = entry.editor.held()) held_[key] = std::move(*fields);
        else held_.erase(key);
    }
    return held_ != before;
}

std::vector<DraftEditors::AnswerDraft> DraftEditors::onAnswers() const {
    std::vector<AnswerDraft> drafts;
    for (const auto& [id, entry] : list_->entries) {
        if (!list_->current(entry) || !entry.editor.onAnswers) continue;
        for (auto& [answer, text] : entry.editor.onAnswers())
            drafts.push_back({entry.editor.name, std::move(answer), std::move(text)});
    }
    return drafts;
}

void DraftEditors::settleOnAnswers(const std::vector<AnswerDraft>& letGo) {
    if (list_->committing) return;
    const Storing storing(list_->committing);
    std::vector<std::uint64_t> ids;
    for (const auto& [id, entry] : list_->entries)
        if (list_->current(entry) && entry.editor.onAnswers) ids.push_back(id);
    for (const std::uint64_t id : ids) {
        // A store may rebuild other editors: those gone by now are passed over.
        const auto found = list_->entries.find(id);
        if (found == list_->entries.end()) continue;
        // Copied: the store may remove the editor while it runs.
        const Editor editor = found->second.editor;
        if (editor.letGo)
            for (const AnswerDraft& draft : letGo)
                if (draft.editor == editor.name) editor.letGo(draft.answer);
        if (editor.commit && editor.hasDraft()) editor.commit();
    }
}

void DraftEditors::detachAll() {
    ++list_->generation;
    held_.clear();
}

const DraftEditors::Fields* DraftEditors::heldBy(const Key& key) const {
    const auto found = held_.find(key);
    return found == held_.end() ? nullptr : &found->second;
}

void DraftEditors::forget(const Key& key) { held_.erase(key); }

} // namespace orra
