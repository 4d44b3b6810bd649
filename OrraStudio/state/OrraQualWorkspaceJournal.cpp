#include "OrraStudio/state/OrraQualWorkspaceJournal.hpp"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

namespace orra {

void OrraQualWorkspaceJournal::restart(OrraQualWorkspace workspace) {
    needsRestart_ = false;
    {
        std::lock_guard lock(pendingMutex_);
        std::erase_if(pending_, [&](const Entry& entry) { return entry.number > claimed_; });
    }
    // Replayed once, on the copy only: the workspace moves in there.
    auto whole = std::make_shared<OrraQualWorkspace>(std::move(workspace));
    append(true, [whole](OrraQualWorkspace& copy) {
        copy = std::move(*whole);
        return true;
    });
}

std::uint64_t OrraQualWorkspaceJournal::claim() {
    claimed_ = recorded_;
    return claimed_;
}

void OrraQualWorkspaceJournal::record(Edit edit) { append(false, std::move(edit)); }

void OrraQualWorkspaceJournal::append(bool whole, Edit edit) {
    std::lock_guard lock(pendingMutex_);
    pending_.push_back(Entry{++recorded_, whole, std::move(edit)});
}

void OrraQualWorkspaceJournal::read(std::uint64_t upTo, const std::function<void(OrraQualWorkspace&)>& use) {
    std::lock_guard reading(copyMutex_);
    if (upTo < replayed_) throw std::logic_error("the qualitative workspace was asked for as it was before its last write");
    std::vector<Entry> entries;
    {
        std::lock_guard lock(pendingMutex_);
        while (!pending_.empty() && pending_.front().number <= upTo) {
            entries.push_back(std::move(pending_.front()));
            pending_.pop_front();
        }
    }
    replayed_ = upTo;
    for (Entry& entry : entries) {
        if (entry.whole) broken_ = false;
        if (broken_) continue;
        try {
            entry.edit(copy_);
        } catch (...) {
            broken_ = true;
            needsRestart_ = true;
        }
        entry.edit = nullptr; // what it holds goes now, not at the end of the write
    }
    if (broken_) throw std::runtime_error("the qualitative workspace could not be brought up to date for writing");
    use(copy_);
}

} // namespace orra
