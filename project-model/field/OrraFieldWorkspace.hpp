#pragma once

// The field-study document: the study, its instrument and prompts, all cases,
// the case being worked on, when it last changed and the media it carries;
// with the read-only queries of the field-studio screens.

#include "project-model/field/OrraFieldRecords.hpp"

#include "VantrelCore/support/RecordFields.hpp"

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace orra {

// A time as stored: seconds since 2001-01-01 00:00:00 UTC, a JSON number.
struct OrraReferenceSecondsJSON {
    using Time = std::chrono::sys_time<std::chrono::microseconds>;
    static Time read(const vantrel::json::Value& value);
    static nlohmann::json toDOM(Time time);
};

struct OrraFieldWorkspace {
    // Held to the microsecond, which the JSON number of seconds carries exactly
    // for any time within a century or so of 2001.
    using Time = std::chrono::sys_time<std::chrono::microseconds>;

    static constexpr std::int64_t currentVersion = 1;

    std::int64_t formatVersion = currentVersion;
    OrraFieldStudyInfo study;
    std::vector<OrraFieldInstrumentItem> instrument;
    std::vector<OrraFieldPrompt> prompts;
    std::vector<OrraFieldCase> cases;
    std::int64_t activeCaseIndex = -1; // -1: no case selected; never kept in range
    Time updatedAt{};
    std::vector<OrraFieldMediaFile> mediaFiles;
    // The members of the package read that no case refers to (a tablet's
    // log, a recording no answer names, a second member of one name), in
    // their order, under their names in the package: Save package writes
    // them back as they are. The draft keeps them beside the media
    // (OrraFieldWorkspaceStore), never in the workspace's JSON.
    std::vector<OrraFieldMediaFile> packageMembers;
    // What the package read held at its top level beyond the study.
    std::optional<OrraFieldPackageKeys> packageKeys;

    struct CollectionProgress {
        std::int64_t qualAnswered = 0;
        std::int64_t qualTotal = 0;
        std::int64_t quantAnswered = 0;
        std::int64_t quantTotal = 0;
        std::int64_t linkedAnswered = 0;
        std::int64_t linkedTotal = 0;
        bool operator==(const CollectionProgress&) const = default;
    };

    struct BlueprintCounts {
        std::int64_t qual = 0;
        std::int64_t linked = 0;
        std::int64_t likert = 0;
        std::int64_t choice = 0;
        std::int64_t numeric = 0;
        bool operator==(const BlueprintCounts&) const = default;
    };

    OrraFieldWorkspace() = default;
    // formatVersion becomes currentVersion.
    OrraFieldWorkspace(OrraFieldStudyInfo study, std::vector<OrraFieldInstrumentItem> instrument,
                       std::vector<OrraFieldPrompt> prompts, std::vector<OrraFieldCase> cases,
                       std::int64_t activeCaseIndex, Time updatedAt, std::vector<OrraFieldMediaFile> mediaFiles);

    // The default study with one blank case "P001", no case selected.
    static OrraFieldWorkspace makeDefault(std::chrono::system_clock::time_point now);

    // The case at activeCaseIndex; absent when the index is out of range.
    std::optional<OrraFieldCase> activeCase() const;
    // A summary of the instrument alone.
    BlueprintCounts blueprintCounts() const;
    // Answers given in one case; an out-of-range position has none answered.
    CollectionProgress collectionProgress(std::int64_t forCaseIndex) const;
    // Case-item pairs with a linked item whose answer and follow-up are both given.
    std::int64_t linkedJointRowCount() const;

    static constexpr auto jsonFields() {
        using namespace vantrel::json::fields;
        using R = OrraFieldWorkspace;
        using vantrel::json::Presence;
        return std::tuple{defaulted("formatVersion", &R::formatVersion), defaulted("study", &R::study),
                          defaulted("instrument", &R::instrument), defaulted("prompts", &R::prompts),
                          defaulted("cases", &R::cases), defaulted("activeCaseIndex", &R::activeCaseIndex),
                          coded<OrraReferenceSecondsJSON>("updatedAt", &R::updatedAt, Presence::defaulted),
                          defaulted("mediaFiles", &R::mediaFiles), optional("packageKeys", &R::packageKeys)};
    }

    // Tolerant: every member may be missing or null and takes its default
    // (a missing "cases" gives one blank case "P001" dated `now`, a missing
    // "updatedAt" is `now`); a present member is read strictly.
    static OrraFieldWorkspace fromJSON(const vantrel::json::Value& value, std::chrono::system_clock::time_point now);
    static OrraFieldWorkspace fromJSON(const vantrel::json::Value& value);

    friend bool operator==(const OrraFieldWorkspace&, const OrraFieldWorkspace&);
};

// Seconds since 2001-01-01 00:00:00 UTC, the time base of the draft's "updatedAt".
double referenceSeconds(OrraFieldWorkspace::Time time);
// Absent for non-finite seconds and for times the workspace cannot hold.
std::optional<OrraFieldWorkspace::Time> timeFromReferenceSeconds(double seconds);

// All eight members; "updatedAt" as referenceSeconds.
nlohmann::json toJSON(const OrraFieldWorkspace& workspace);

} // namespace orra
