#pragma once

// The coded answers of the qualitative workspace, by response and by code, so
// that the coding screen's reads (chip highlight, coded filter, coded count,
// use counts) cost a hash look-up instead of a pass over every application.
// Built from the workspace's applications; a toggle updates it in place.

#include "OrraStudio/state/OrraStudioState.hpp"
#include "VantrelCore/support/UUIDHash.hpp"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace orra {

class OrraStudioState::QualCodingIndex {
public:
    explicit QualCodingIndex(const std::vector<OrraQualCodeApplication>& applications);

    // The response's applications in stored order; empty when it has none.
    const std::vector<OrraQualCodeApplication>& applications(const OrraQualResponseRef& response) const;
    bool isApplied(const vantrel::UUID& codeID, const OrraQualResponseRef& response) const;
    bool hasApplications(const OrraQualResponseRef& response) const;
    std::int64_t useCount(const vantrel::UUID& codeID) const;
    // The responses with at least one application.
    std::size_t codedResponseCount() const { return byResponse_.size(); }
    // Every response with at least one application, each once, in no order.
    template <class Visit> void forEachCodedResponse(Visit visit) const {
        for (const auto& [response, applications] : byResponse_) {
            if (!applications.empty()) visit(response);
        }
    }
    // Whether some response with an application meets the test (asked until one does).
    template <class Test> bool anyCodedResponse(Test test) const {
        for (const auto& [response, applications] : byResponse_) {
            if (!applications.empty() && test(response)) return true;
        }
        return false;
    }

    // Mirrors appending the application at the end of the workspace's list.
    void add(const OrraQualCodeApplication& application);
    // Mirrors removing the first application of the code on the response.
    void removeFirst(const vantrel::UUID& codeID, const OrraQualResponseRef& response);

private:
    std::unordered_map<OrraQualResponseRef, std::vector<OrraQualCodeApplication>> byResponse_;
    std::unordered_map<vantrel::UUID, std::int64_t, vantrel::UUIDHash> useCounts_;
};

} // namespace orra
