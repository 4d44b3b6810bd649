/*
 * Implements the helpers of the readiness record: the text identity of an issue, the overall
 * status as the most severe of a list of issues, the standard caution for rows left out as
 * infinite, JSON writing and strict reading, and std::hash specializations. Reading mirrors
 * writing key for key, so a record written by toJSON reads back equal under the defaulted
 * operator==. Both hashes walk the same fields that equality compares, so equal records hash
 * alike.
 */
#include "VantrelCore/stats/AnalysisReadiness.hpp"

#include "VantrelCore/support/HashCombine.hpp"
#include "VantrelCore/support/JSONDOM.hpp"
#include "VantrelCore/support/NumberText.hpp"

#include <algorithm>

namespace vantrel {

std::string AnalysisReadinessIssue::id() const {
    // The id joins the raw status, a dash and the message, e.g. a caution "Only one valid value…"
    // gives "caution-Only one valid value…"; two issues with the same status and message share one
    // id.
    std::string result(rawValue(status));
    result += '-';
    result += message;
    return result;
}

AnalysisReadinessStatus AnalysisReadiness::overallStatus(const std::vector<AnalysisReadinessIssue>& issues) {
    // Cases are declared in order of rising severity.
    AnalysisReadinessStatus worst = AnalysisReadinessStatus::ready;
    // std::max on the enum compares its underlying values, so blocked beats caution and caution
    // beats ready; an empty list never enters the loop and keeps ready.
    for (const auto& issue : issues) worst = std::max(worst, issue.status);
    return worst;
}

AnalysisReadinessIssue AnalysisReadiness::infiniteRowsIssue(std::int64_t rows) {
    // Only rows == 1 takes the singular wording; 0 or any other count takes the plural, e.g. 3
    // gives "3 rows hold an infinite value and were left out."
    return {AnalysisReadinessStatus::caution,
            numtext::integer(rows) + (rows == 1 ? " row holds an infinite value and was left out."
                                                : " rows hold an infinite value and were left out.")};
}

nlohmann::ordered_json toJSON(const AnalysisReadinessIssue& issue) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["status"] = rawValue(issue.status);
    object["message"] = issue.message;
    return object;
}

nlohmann::ordered_json toJSON(const AnalysisReadiness& readiness) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["status"] = rawValue(readiness.status);
    object["minimumRequired"] = readiness.minimumRequired;
    object["totalRows"] = readiness.totalRows;
    object["validCases"] = readiness.validCases;
    // Writing the key only when present lets readAnalysisReadiness's optionalInt give back an
    // empty optional, so absence survives a round trip.
    if (readiness.usableGroups) object["usableGroups"] = *readiness.usableGroups;
    nlohmann::ordered_json issues = nlohmann::ordered_json::array();
    // Issues keep their order, which the defaulted equality and the hash both depend on.
    for (const auto& issue : readiness.issues) issues.push_back(toJSON(issue));
    object["issues"] = std::move(issues);
    return object;
}

AnalysisReadinessIssue readAnalysisReadinessIssue(const json::Value& value) {
    value.requireObject();
    AnalysisReadinessIssue issue;
    issue.status = value.requireEnum<AnalysisReadinessStatus>("status");
    issue.message = value.requireString("message");
    return issue;
}

AnalysisReadiness readAnalysisReadiness(const json::Value& value) {
    value.requireObject();
    AnalysisReadiness readiness;
    readiness.status = value.requireEnum<AnalysisReadinessStatus>("status");
    readiness.minimumRequired = value.requireString("minimumRequired");
    readiness.totalRows = value.requireInt("totalRows");
    readiness.validCases = value.requireInt("validCases");
    // A missing key leaves usableGroups empty rather than failing the read.
    readiness.usableGroups = value.optionalInt("usableGroups");
    for (const json::Value& issue : value.requireArray("issues").elements())
        readiness.issues.push_back(readAnalysisReadinessIssue(issue));
    return readiness;
}

} // namespace vantrel

std::size_t std::hash<vantrel::AnalysisReadinessIssue>::operator()(
    const vantrel::AnalysisReadinessIssue& issue) const noexcept {
    // The seed starts from the status's underlying value, then folds in the message hash.
    std::size_t seed = static_cast<std::size_t>(issue.status);
    vantrel::hashCombine(seed, std::hash<std::string>{}(issue.message));
    return seed;
}

std::size_t std::hash<vantrel::AnalysisReadiness>::operator()(const vantrel::AnalysisReadiness& readiness) const noexcept {
    std::size_t seed = static_cast<std::size_t>(readiness.status);
    vantrel::hashCombine(seed, std::hash<std::string>{}(readiness.minimumRequired));
    vantrel::hashCombine(seed, std::hash<std::int64_t>{}(readiness.totalRows));
    vantrel::hashCombine(seed, std::hash<std::int64_t>{}(readiness.validCases));
    // The presence flag is folded in before the value, and the issue count before the issues, so
    // an absent field and a shifted list do not fold in the same sequence of values.
    vantrel::hashCombine(seed, readiness.usableGroups.has_value());
    if (readiness.usableGroups) vantrel::hashCombine(seed, std::hash<std::int64_t>{}(*readiness.usableGroups));
    vantrel::hashCombine(seed, readiness.issues.size());
    for (const auto& issue : readiness.issues)
        vantrel::hashCombine(seed, std::hash<vantrel::AnalysisReadinessIssue>{}(issue));
    return seed;
}
