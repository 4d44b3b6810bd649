#pragma once

// The readiness record every analysis returns with its result: whether it
// could run, the minimum input it needs, the counts it worked with and its
// findings, each a sentence shown to the user unchanged.

#include "VantrelCore/support/Enumeration.hpp"
#include "VantrelCore/support/JSON.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace vantrel {

// Cases in order of rising severity. Raw values "ready", "caution",
// "blocked" (also the status's identity); shown "Ready", "Ready with
// cautions", "Blocked".
enum class AnalysisReadinessStatus { ready, caution, blocked };

template <> struct EnumTable<AnalysisReadinessStatus> {
    static constexpr EnumCase<AnalysisReadinessStatus> cases[] = {
        {AnalysisReadinessStatus::ready, "ready", "Ready"},
        {AnalysisReadinessStatus::caution, "caution", "Ready with cautions"},
        {AnalysisReadinessStatus::blocked, "blocked", "Blocked"},
    };
};

inline std::string_view id(AnalysisReadinessStatus status) { return rawValue(status); }

// One finding of an analysis.
struct AnalysisReadinessIssue {
    AnalysisReadinessStatus status = AnalysisReadinessStatus::ready;
    std::string message;

    // "<raw status>-<message>".
    std::string id() const;
    bool operator==(const AnalysisReadinessIssue&) const = default;
};

struct AnalysisReadiness {
    AnalysisReadinessStatus status = AnalysisReadinessStatus::ready;
    std::string minimumRequired;
    std::int64_t totalRows = 0;
    std::int64_t validCases = 0;
    std::optional<std::int64_t> usableGroups;
    std::vector<AnalysisReadinessIssue> issues;

    // False only for a blocked record.
    bool canRun() const { return status != AnalysisReadinessStatus::blocked; }

    // The overall status every analysis sets from its issues: the most severe
    // status among them, ready for none.
    static AnalysisReadinessStatus overallStatus(const std::vector<AnalysisReadinessIssue>& issues);

    // The caution every analysis that leaves out rows for an infinite value
    // gives ("3 rows hold an infinite value and were left out."), so an
    // estimate never drops a value without naming it.
    static AnalysisReadinessIssue infiniteRowsIssue(std::int64_t rows);

    bool operator==(const AnalysisReadiness&) const = default;
};

// JSON form: keys in field order; "usableGroups" left out when absent.
nlohmann::ordered_json toJSON(const AnalysisReadinessIssue& issue);
nlohmann::ordered_json toJSON(const AnalysisReadiness& readiness);

// Strict reading: every key required except "usableGroups" (missing or null
// is absent); unknown keys ignored. Throws json::JSONDecodingError.
AnalysisReadinessIssue readAnalysisReadinessIssue(const json::Value& value);
AnalysisReadiness readAnalysisReadiness(const json::Value& value);

} // namespace vantrel

template <> struct std::hash<vantrel::AnalysisReadinessIssue> {
    std::size_t operator()(const vantrel::AnalysisReadinessIssue& issue) const noexcept;
};
template <> struct std::hash<vantrel::AnalysisReadiness> {
    std::size_t operator()(const vantrel::AnalysisReadiness& readiness) const noexcept;
};
