#pragma once

// The qualitative workspace: codebook, themes, coding decisions, quote bank
// and trustworthiness record of a project, and its stored form
// ("qual/workspace.json"). The records only hold data: nothing is trimmed or
// validated, and references to other records may point to nothing.

#include "project-model/qual/OrraQualResponseRef.hpp"
#include "project-model/qual/OrraQualTrustworthiness.hpp"

#include "VantrelCore/support/RecordFields.hpp"
#include "VantrelCore/support/UUID.hpp"


#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orra {

struct OrraQualCode {
    vantrel::UUID id;
    std::string name;
    std::string definition;
    std::chrono::sys_seconds createdAt{};

    bool operator==(const OrraQualCode&) const = default;
    static constexpr auto jsonFields() {
        using namespace vantrel::json::fields;
        using R = OrraQualCode;
        return std::tuple{required("id", &R::id), required("name", &R::name), required("definition", &R::definition),
                          required("createdAt", &R::createdAt)};
    }
    static OrraQualCode fromJSON(const vantrel::json::Value& value);
};

struct OrraQualTheme {
    vantrel::UUID id;
    std::string name;
    std::string memo;
    std::vector<vantrel::UUID> codeIDs;
    std::chrono::sys_seconds createdAt{};

    bool operator==(const OrraQualTheme&) const = default;
    static constexpr auto jsonFields() {
        using namespace vantrel::json::fields;
        using R = OrraQualTheme;
        return std::tuple{required("id", &R::id), required("name", &R::name), required("memo", &R::memo),
                          required("codeIDs", &R::codeIDs), required("createdAt", &R::createdAt)};
    }
    static OrraQualTheme fromJSON(const vantrel::json::Value& value);
};

struct OrraQualCodeApplication {
    vantrel::UUID id;
    OrraQualResponseRef response;
    vantrel::UUID codeID;
    std::optional<std::string> excerpt; // absent: the whole response is coded
    std::string memo;
    std::chrono::sys_seconds createdAt{};

    bool operator==(const OrraQualCodeApplication&) const = default;
    static constexpr auto jsonFields() {
        using namespace vantrel::json::fields;
        using R = OrraQualCodeApplication;
        return std::tuple{required("id", &R::id),           required("response", &R::response),
                          required("codeID", &R::codeID),   optional("excerpt", &R::excerpt),
                          required("memo", &R::memo),       required("createdAt", &R::createdAt)};
    }
    static OrraQualCodeApplication fromJSON(const vantrel::json::Value& value);
};

struct OrraQualQuote {
    vantrel::UUID id;
    OrraQualResponseRef response;
    std::string text;
    std::vector<vantrel::UUID> codeIDs;
    std::vector<vantrel::UUID> themeIDs;
    std::string memo;
    std::chrono::sys_seconds createdAt{};

    bool operator==(const OrraQualQuote&) const = default;
    static constexpr auto jsonFields() {
        using namespace vantrel::json::fields;
        using R = OrraQualQuote;
        return std::tuple{required("id", &R::id),           required("response", &R::response),
                          required("text", &R::text),       required("codeIDs", &R::codeIDs),
                          required("themeIDs", &R::themeIDs), required("memo", &R::memo),
                          required("createdAt", &R::createdAt)};
    }
    static OrraQualQuote fromJSON(const vantrel::json::Value& value);
};

struct OrraQualWorkspace {
    static constexpr std::int64_t currentVersion = 1;

    // 1 for a new workspace; the value read for a loaded one, written back as is.
    std::int64_t formatVersion = currentVersion;
    std::optional<std::string> selectedVariableName;
    std::vector<OrraQualCode> codes;
    std::vector<OrraQualTheme> themes;
    std::vector<OrraQualCodeApplication> applications;
    std::vector<OrraQualQuote> quotes;
    OrraQualTrustworthinessRecord trustworthiness;
    // A new (default) workspace is stamped with the moment of its creation.
    std::chrono::sys_seconds updatedAt = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());

    bool operator==(const OrraQualWorkspace&) const = default;

    // The stored form's members; the reader applies the top level's own
    // tolerance (OrraQualWorkspaceJSON::decode), the writer uses the list as is.
    static constexpr auto jsonFields() {
        using namespace vantrel::json::fields;
        using R = OrraQualWorkspace;
        return std::tuple{defaulted("formatVersion", &R::formatVersion),
                          optional("selectedVariableName", &R::selectedVariableName),
                          defaulted("codes", &R::codes),
                          defaulted("themes", &R::themes),
                          defaulted("applications", &R::applications),
                          defaulted("quotes", &R::quotes),
                          defaulted("trustworthiness", &R::trustworthiness),
                          defaulted("updatedAt", &R::updatedAt)};
    }
};

namespace OrraQualWorkspaceJSON {

// The record name in decoding errors: "The qualitative workspace file could
// not be read: ...".
inline constexpr std::string_view kRecord = "qualitative workspace file";

// Objects and arrays nested deeper than this are refused.
inline constexpr std::size_t kMaximumNestingDepth = 64;

// Pretty-printed (two-space indent), keys sorted, UUIDs upper-case, ISO 8601
// dates, absent optionals left out: byte for byte nlohmann's dump(2) layout.
std::string encode(const OrraQualWorkspace& workspace);

// Tolerant at the top level (a missing or null member takes its default;
// "updatedAt" defaults to `loadTime`, else the current time), strict for every
// record inside: one bad nested record fails the whole file. Unknown keys are
// ignored. Throws vantrel::json::JSONDecodingError.
OrraQualWorkspace decode(std::string_view bytes, std::optional<std::chrono::sys_seconds> loadTime = std::nullopt);

} // namespace OrraQualWorkspaceJSON
} // namespace orra
