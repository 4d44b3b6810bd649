#include "OrraStudio/state/OrraQualCodingIndex.hpp"

#include "VantrelCore/support/Cancellation.hpp"
#include "VantrelCore/support/TestProbe.hpp"

#include <algorithm>

namespace orra {

namespace {

vantrel::TestProbe<>& indexProbe() {
    static vantrel::TestProbe<> probe;
    return probe;
}

} // namespace

void OrraStudioState::setCodingIndexProbeForTesting(std::function<void()> probe) { indexProbe().set(std::move(probe)); }

OrraStudioState::QualCodingIndex::QualCodingIndex(const std::vector<OrraQualCodeApplication>& applications) {
    indexProbe()();
    byResponse_.reserve(applications.size());
    // Made on an open's worker too: a stop asked meanwhile ends it there.
    vantrel::Cancellation::Steps stops("coding index", std::size_t{1} << 14);
    for (const auto& application : applications) {
        stops.step();
        add(application);
    }
}

const std::vector<OrraQualCodeApplication>&
OrraStudioState::QualCodingIndex::applications(const OrraQualResponseRef& response) const {
    static const std::vector<OrraQualCodeApplication> none;
    const auto found = byResponse_.find(response);
    return found == byResponse_.end() ? none : found->second;
}

bool OrraStudioState::QualCodingIndex::isApplied(const vantrel::UUID& codeID,
                                                 const OrraQualResponseRef& response) const {
    return std::ranges::any_of(applications(response),
                               [&](const OrraQualCodeApplication& application) { return application.codeID == codeID; });
}

bool OrraStudioState::QualCodingIndex::hasApplications(const OrraQualResponseRef& response) const {
    return byResponse_.contains(response);
}

std::int64_t OrraStudioState::QualCodingIndex::useCount(const vantrel::UUID& codeID) const {
    const auto found = useCounts_.find(codeID);
    return found == useCounts_.end() ? 0 : found->second;
}

void OrraStudioState::QualCodingIndex::add(const OrraQualCodeApplication& application) {
    byResponse_[application.response].push_back(application);
    ++useCounts_[application.codeID];
}

void OrraStudioState::QualCodingIndex::removeFirst(const vantrel::UUID& codeID, const OrraQualResponseRef& response) {
    const auto entry = byResponse_.find(response);
    if (entry == byResponse_.end()) return;
    auto& list = entry->second;
    const auto found = std::ranges::find_if(
        list, [&](const OrraQualCodeApplication& application) { return application.codeID == codeID; });
    if (found == list.end()) return;
    list.erase(found);
    if (list.empty()) byResponse_.erase(entry);
    if (const auto count = useCounts_.find(codeID); count != useCounts_.end() && --count->second == 0) {
        useCounts_.erase(count);
    }
}

} // namespace orra
