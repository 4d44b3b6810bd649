#include "OrraStudio/state/FieldDraftSnapshot.hpp"

namespace orra {

OrraFieldWorkspace FieldDraftSnapshot::Taken::assembled() const {
    if (!base_) return {};
    OrraFieldWorkspace workspace = *base_;
    for (const auto& [index, edited] : cases_)
        if (index < workspace.cases.size()) workspace.cases[index] = *edited;
    if (activeCaseIndex_) workspace.activeCaseIndex = *activeCaseIndex_;
    return workspace;
}

void FieldDraftSnapshot::reset(const OrraFieldWorkspace& workspace) {
    reset(std::make_shared<const OrraFieldWorkspace>(workspace));
}

void FieldDraftSnapshot::reset(std::shared_ptr<const OrraFieldWorkspace> workspace) {
    current_.base_ = std::move(workspace);
    current_.cases_.clear();
    current_.activeCaseIndex_.reset();
}

void FieldDraftSnapshot::caseChanged(const OrraFieldWorkspace& workspace, std::size_t index) {
    // Without a base the next take copies the study whole, this edit included.
    if (!current_.base_ || index >= workspace.cases.size()) return;
    current_.cases_[index] = std::make_shared<const OrraFieldCase>(workspace.cases[index]);
}

void FieldDraftSnapshot::caseChosen(std::int64_t index) {
    // Without a base the next take copies the study whole, this choice included.
    if (current_.base_) current_.activeCaseIndex_ = index;
}

FieldDraftSnapshot::Taken FieldDraftSnapshot::take(const OrraFieldWorkspace& workspace) {
    if (!current_.base_) {
        current_.base_ = std::make_shared<const OrraFieldWorkspace>(workspace);
        current_.cases_.clear();
        current_.activeCaseIndex_.reset();
    }
    return current_;
}

} // namespace orra
