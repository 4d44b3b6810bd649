#pragma once

// The integration results: joint displays (one row per group: the outcome's
// summary beside how many of the group's cases carry each theme), convergence
// notes and the rigor checklist. Plain values stored inside the integration
// workspace file; strict on reading, optionals left out when absent.
//
// A mean or standard deviation that is not finite is written by the one rule
// for non-finite numbers ("Infinity", "-Infinity", "NaN") and read back as the
// number, so a stray value never makes the whole workspace unsavable.

#include "VantrelCore/dataset/NotNumbers.hpp"
#include "VantrelCore/support/RecordFields.hpp"
#include "VantrelCore/support/UUID.hpp"

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orra {

// How the quantitative and the qualitative evidence on one theme relate. The
// display name is the name in the type picker and the report ("Partial
// convergence" for partial).
enum class OrraConvergenceType {
    confirmation,
    disconfirmation,
    expansion,
    discordance,
    partial,
};

} // namespace orra

template <> struct vantrel::EnumTable<orra::OrraConvergenceType> {
    static constexpr EnumCase<orra::OrraConvergenceType> cases[] = {
        {orra::OrraConvergenceType::confirmation, "confirmation", "Confirmation"},
        {orra::OrraConvergenceType::disconfirmation, "disconfirmation", "Disconfirmation"},
        {orra::OrraConvergenceType::expansion, "expansion", "Expansion"},
        {orra::OrraConvergenceType::discordance, "discordance", "Discordance"},
        {orra::OrraConvergenceType::partial, "partial", "Partial convergence"},
    };
};

namespace orra {

inline std::string_view label(OrraConvergenceType type) { return displayName(type); }
// One line of guidance for the chosen type.
std::string_view detail(OrraConvergenceType type);

// A row's theme counts as stored: an array alternating the id text and its
// count; a repeated id on reading keeps the later count.
struct OrraThemeCountsJSON {
    static std::map<vantrel::UUID, std::int64_t> read(const vantrel::json::Value& array);
    static nlohmann::json toDOM(const std::map<vantrel::UUID, std::int64_t>& counts);
};

// The outcome cells of a row's group that are neither numbers nor missing
// ("refused", "2,5"), as the row keeps them: their count and first texts
// (NotNumbers::first).
struct OrraJointNotNumbers {
    std::int64_t count = 0;
    std::vector<std::string> first;

    static constexpr auto jsonFields() {
        using namespace vantrel::json::fields;
        using R = OrraJointNotNumbers;
        return std::tuple{required("count", &R::count), required("first", &R::first)};
    }
    bool operator==(const OrraJointNotNumbers&) const = default;
};

struct OrraJointDisplayRow {
    vantrel::UUID id; // new at every build
    std::string groupLabel;
    std::optional<double> quantMean; // absent without values
    std::optional<double> quantSD;   // sample SD; absent below two values
    std::int64_t quantN = 0;
    // ±∞ outcome values of the group, in no figure and not in quantN; absent
    // when there are none (files written before it have none).
    std::optional<std::int64_t> quantInfiniteN;
    // The group's outcome cells that are not numbers, in no figure and not
    // in quantN either; absent when there are none (and in older files).
    std::optional<OrraJointNotNumbers> quantNotNumbers;
    // One entry per theme of the display. Written as an array alternating the
    // id text and its count; a repeated id on reading keeps the later count.
    std::map<vantrel::UUID, std::int64_t> themeCounts;
    std::string narrative;

    static constexpr auto jsonFields() {
        using namespace vantrel::json::fields;
        using R = OrraJointDisplayRow;
        return std::tuple{required("id", &R::id), required("groupLabel", &R::groupLabel),
                          optional("quantMean", &R::quantMean), optional("quantSD", &R::quantSD),
                          required("quantN", &R::quantN), optional("quantInfiniteN", &R::quantInfiniteN),
                          optional("quantNotNumbers", &R::quantNotNumbers),
                          coded<OrraThemeCountsJSON>("themeCounts", &R::themeCounts),
                          required("narrative", &R::narrative)};
    }
    static OrraJointDisplayRow fromJSON(const vantrel::json::Value& value);
    friend bool operator==(const OrraJointDisplayRow&, const OrraJointDisplayRow&);

    // The cells kept in quantNotNumbers, for their sentence and note.
    vantrel::NotNumbers notNumbers() const;
};

struct OrraJointDisplay {
    vantrel::UUID id;
    std::string title;
    std::string groupVariableName;
    std::string outcomeVariableName;
    std::vector<vantrel::UUID> qualThemeIDs; // may name themes deleted since
    std::vector<OrraJointDisplayRow> rows;
    std::string summaryNarrative;
    std::chrono::sys_seconds updatedAt{};

    static constexpr auto jsonFields() {
        using namespace vantrel::json::fields;
        using R = OrraJointDisplay;
        return std::tuple{required("id", &R::id), required("title", &R::title),
                          required("groupVariableName", &R::groupVariableName),
                          required("outcomeVariableName", &R::outcomeVariableName),
                          required("qualThemeIDs", &R::qualThemeIDs), required("rows", &R::rows),
                          required("summaryNarrative", &R::summaryNarrative), required("updatedAt", &R::updatedAt)};
    }
    static OrraJointDisplay fromJSON(const vantrel::json::Value& value);
    friend bool operator==(const OrraJointDisplay&, const OrraJointDisplay&);
};

struct OrraConvergenceNote {
    vantrel::UUID id;
    std::string title;
    std::optional<vantrel::UUID> themeID;
    std::vector<vantrel::UUID> codeIDs;
    OrraConvergenceType convergenceType = OrraConvergenceType::partial;
    std::string quantEvidence;
    std::string qualEvidence;
    std::string metaInference;
    std::chrono::sys_seconds createdAt{};

    static constexpr auto jsonFields() {
        using namespace vantrel::json::fields;
        using R = OrraConvergenceNote;
        return std::tuple{required("id", &R::id), required("title", &R::title), optional("themeID", &R::themeID),
                          required("codeIDs", &R::codeIDs), required("convergenceType", &R::convergenceType),
                          required("quantEvidence", &R::quantEvidence), required("qualEvidence", &R::qualEvidence),
                          required("metaInference", &R::metaInference), required("createdAt", &R::createdAt)};
    }
    static OrraConvergenceNote fromJSON(const vantrel::json::Value& value);
    friend bool operator==(const OrraConvergenceNote&, const OrraConvergenceNote&);
};

struct OrraRigorChecklistItem {
    std::string id; // stable key such as "data_quality"
    std::string label;
    bool isComplete = false;
    std::string notes;

    static constexpr auto jsonFields() {
        using namespace vantrel::json::fields;
        using R = OrraRigorChecklistItem;
        return std::tuple{required("id", &R::id), required("label", &R::label), required("isComplete", &R::isComplete),
                          required("notes", &R::notes)};
    }
    static OrraRigorChecklistItem fromJSON(const vantrel::json::Value& value);
    friend bool operator==(const OrraRigorChecklistItem&, const OrraRigorChecklistItem&);
};

nlohmann::json toJSON(const OrraJointDisplayRow& record);
nlohmann::json toJSON(const OrraJointDisplay& record);
nlohmann::json toJSON(const OrraConvergenceNote& record);
nlohmann::json toJSON(const OrraRigorChecklistItem& record);

} // namespace orra
