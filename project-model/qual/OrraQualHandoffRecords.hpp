#pragma once

// The records of a Narrix hand-off bundle: the manifest with its source
// mappings ("handoff/manifest.json") and the coded workspace
// ("qual/workspace.json"; not the project's qualitative workspace record).
//
// Reading is strict: the keys are the field names, case-sensitive; every key
// not marked optional is required with its JSON type; an optional key that is
// missing or null reads as absent; keys not listed are ignored at every level.
// Dates are internet date-times to the whole second (fractional seconds do not
// read); UUIDs are 36-character text in either case. A failure throws
// vantrel::json::JSONDecodingError naming the key path.
//
// The written form has the same keys in field order, an absent optional left
// out. Nothing in the system writes a bundle; the form serves checks.

#include "VantrelCore/support/RecordFields.hpp"
#include "VantrelCore/support/UUID.hpp"

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orra {

// One coded source of the bundle, tied to one cell of the bundle's dataset.
struct OrraQualHandoffSourceMapping {
    // The source's UUID as canonical upper-case text; response references
    // find their source by this text, compared exactly.
    std::string sourceId;
    // The source's record among the data records of "handoff/dataset.csv", from 0.
    std::int64_t rowIndex = 0;
    std::string label;
    // The dataset column that holds the source's text.
    std::string qualVariable;
    std::optional<std::map<std::string, std::string>> attributes;

    bool operator==(const OrraQualHandoffSourceMapping&) const = default;
    static constexpr auto jsonFields() {
        using namespace vantrel::json::fields;
        using R = OrraQualHandoffSourceMapping;
        return std::tuple{required("sourceId", &R::sourceId), required("rowIndex", &R::rowIndex),
                          required("label", &R::label), required("qualVariable", &R::qualVariable),
                          optional("attributes", &R::attributes)};
    }
    static OrraQualHandoffSourceMapping fromJSON(const vantrel::json::Value& value);
};

struct OrraQualHandoffManifest {
    std::int64_t handoffVersion = 0;
    std::chrono::sys_seconds exportedAt{};
    std::string narrixVersion;
    std::string qualProjectTitle;
    std::vector<OrraQualHandoffSourceMapping> sources;
    // The exporter's counts: informational, never compared with the workspace.
    std::int64_t codesExported = 0;
    std::int64_t themesExported = 0;
    std::int64_t quotesExported = 0;

    bool operator==(const OrraQualHandoffManifest&) const = default;
    static constexpr auto jsonFields() {
        using namespace vantrel::json::fields;
        using R = OrraQualHandoffManifest;
        return std::tuple{required("handoffVersion", &R::handoffVersion), required("exportedAt", &R::exportedAt),
                          required("narrixVersion", &R::narrixVersion),
                          required("qualProjectTitle", &R::qualProjectTitle), required("sources", &R::sources),
                          required("codesExported", &R::codesExported), required("themesExported", &R::themesExported),
                          required("quotesExported", &R::quotesExported)};
    }
    static OrraQualHandoffManifest fromJSON(const vantrel::json::Value& value);
};

struct NarrixHandoffCode {
    vantrel::UUID id;
    std::string name;
    std::string definition;
    std::chrono::sys_seconds createdAt{};

    bool operator==(const NarrixHandoffCode&) const = default;
    static constexpr auto jsonFields() {
        using namespace vantrel::json::fields;
        using R = NarrixHandoffCode;
        return std::tuple{required("id", &R::id), required("name", &R::name), required("definition", &R::definition),
                          required("createdAt", &R::createdAt)};
    }
    static NarrixHandoffCode fromJSON(const vantrel::json::Value& value);
};

struct NarrixHandoffTheme {
    vantrel::UUID id;
    std::string name;
    std::string memo;
    std::vector<vantrel::UUID> codeIDs;
    std::chrono::sys_seconds createdAt{};

    bool operator==(const NarrixHandoffTheme&) const = default;
    static constexpr auto jsonFields() {
        using namespace vantrel::json::fields;
        using R = NarrixHandoffTheme;
        return std::tuple{required("id", &R::id), required("name", &R::name), required("memo", &R::memo),
                          required("codeIDs", &R::codeIDs), required("createdAt", &R::createdAt)};
    }
    static NarrixHandoffTheme fromJSON(const vantrel::json::Value& value);
};

// Where a coded passage lies in the exporter's sources. The key is "sourceID"
// here and "sourceId" in the manifest; both are the format's own.
struct NarrixHandoffResponseRef {
    vantrel::UUID sourceID;
    std::string segmentID;
    std::optional<std::int64_t> charStart;
    std::optional<std::int64_t> charEnd;

    bool operator==(const NarrixHandoffResponseRef&) const = default;
    static constexpr auto jsonFields() {
        using namespace vantrel::json::fields;
        using R = NarrixHandoffResponseRef;
        return std::tuple{required("sourceID", &R::sourceID), required("segmentID", &R::segmentID),
                          optional("charStart", &R::charStart), optional("charEnd", &R::charEnd)};
    }
    static NarrixHandoffResponseRef fromJSON(const vantrel::json::Value& value);
};

struct NarrixHandoffApplication {
    vantrel::UUID id;
    NarrixHandoffResponseRef response;
    vantrel::UUID codeID;
    std::optional<std::string> excerpt;
    std::string memo;
    std::chrono::sys_seconds createdAt{};

    bool operator==(const NarrixHandoffApplication&) const = default;
    static constexpr auto jsonFields() {
        using namespace vantrel::json::fields;
        using R = NarrixHandoffApplication;
        return std::tuple{required("id", &R::id), required("response", &R::response), required("codeID", &R::codeID),
                          optional("excerpt", &R::excerpt), required("memo", &R::memo),
                          required("createdAt", &R::createdAt)};
    }
    static NarrixHandoffApplication fromJSON(const vantrel::json::Value& value);
};

struct NarrixHandoffQuote {
    vantrel::UUID id;
    NarrixHandoffResponseRef response;
    std::string text;
    std::vector<vantrel::UUID> codeIDs;
    std::vector<vantrel::UUID> themeIDs;
    std::string memo;
    std::chrono::sys_seconds createdAt{};

    bool operator==(const NarrixHandoffQuote&) const = default;
    static constexpr auto jsonFields() {
        using namespace vantrel::json::fields;
        using R = NarrixHandoffQuote;
        return std::tuple{required("id", &R::id), required("response", &R::response), required("text", &R::text),
                          required("codeIDs", &R::codeIDs), required("themeIDs", &R::themeIDs),
                          required("memo", &R::memo), required("createdAt", &R::createdAt)};
    }
    static NarrixHandoffQuote fromJSON(const vantrel::json::Value& value);
};

struct NarrixHandoffMemberCheck {
    vantrel::UUID id;
    std::string date; // as the exporter shows it; may be empty
    std::string finding;
    std::string outcome;
    std::string feedback;

    bool operator==(const NarrixHandoffMemberCheck&) const = default;
    static constexpr auto jsonFields() {
        using namespace vantrel::json::fields;
        using R = NarrixHandoffMemberCheck;
        return std::tuple{required("id", &R::id), required("date", &R::date), required("finding", &R::finding),
                          required("outcome", &R::outcome), required("feedback", &R::feedback)};
    }
    static NarrixHandoffMemberCheck fromJSON(const vantrel::json::Value& value);
};

struct NarrixHandoffTrustworthiness {
    std::string reflexivityNotes;
    std::string limitationsNotes;
    std::string negativeCaseNotes;
    std::vector<NarrixHandoffMemberCheck> memberChecks;

    bool operator==(const NarrixHandoffTrustworthiness&) const = default;
    static constexpr auto jsonFields() {
        using namespace vantrel::json::fields;
        using R = NarrixHandoffTrustworthiness;
        return std::tuple{required("reflexivityNotes", &R::reflexivityNotes),
                          required("limitationsNotes", &R::limitationsNotes),
                          required("negativeCaseNotes", &R::negativeCaseNotes),
                          required("memberChecks", &R::memberChecks)};
    }
    static NarrixHandoffTrustworthiness fromJSON(const vantrel::json::Value& value);
};

struct NarrixHandoffWorkspace {
    std::int64_t formatVersion = 0; // not interpreted
    std::vector<NarrixHandoffCode> codes;
    std::vector<NarrixHandoffTheme> themes;
    std::vector<NarrixHandoffApplication> applications;
    std::vector<NarrixHandoffQuote> quotes;
    NarrixHandoffTrustworthiness trustworthiness;
    std::chrono::sys_seconds updatedAt{};

    bool operator==(const NarrixHandoffWorkspace&) const = default;
    static constexpr auto jsonFields() {
        using namespace vantrel::json::fields;
        using R = NarrixHandoffWorkspace;
        return std::tuple{required("formatVersion", &R::formatVersion), required("codes", &R::codes),
                          required("themes", &R::themes), required("applications", &R::applications),
                          required("quotes", &R::quotes), required("trustworthiness", &R::trustworthiness),
                          required("updatedAt", &R::updatedAt)};
    }
    static NarrixHandoffWorkspace fromJSON(const vantrel::json::Value& value);
};

nlohmann::ordered_json toJSON(const OrraQualHandoffSourceMapping& source);
nlohmann::ordered_json toJSON(const OrraQualHandoffManifest& manifest);
nlohmann::ordered_json toJSON(const NarrixHandoffCode& code);
nlohmann::ordered_json toJSON(const NarrixHandoffTheme& theme);
nlohmann::ordered_json toJSON(const NarrixHandoffResponseRef& response);
nlohmann::ordered_json toJSON(const NarrixHandoffApplication& application);
nlohmann::ordered_json toJSON(const NarrixHandoffQuote& quote);
nlohmann::ordered_json toJSON(const NarrixHandoffMemberCheck& check);
nlohmann::ordered_json toJSON(const NarrixHandoffTrustworthiness& trustworthiness);
nlohmann::ordered_json toJSON(const NarrixHandoffWorkspace& workspace);

} // namespace orra

// Over all four fields; an absent offset hashes differently from any present one.
template <> struct std::hash<orra::NarrixHandoffResponseRef> {
    std::size_t operator()(const orra::NarrixHandoffResponseRef& response) const noexcept;
};
