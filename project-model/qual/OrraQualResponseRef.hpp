#pragma once

// One open-ended response of the dataset: a row (counted from 0) of a text
// variable. It has no id of its own; `key()` is its identity as text.

#include "VantrelCore/support/RecordFields.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace orra {

struct OrraQualResponseRef {
    std::int64_t rowIndex = 0;
    std::string variableName;

    // "<rowIndex>|<variableName>": "0|Q5", "12|a|b" (the first "|" ends the row).
    std::string key() const;

    bool operator==(const OrraQualResponseRef&) const = default;

    // {"rowIndex": integer, "variableName": string}; both required.
    static constexpr auto jsonFields() {
        using namespace vantrel::json::fields;
        return std::tuple{required("rowIndex", &OrraQualResponseRef::rowIndex),
                          required("variableName", &OrraQualResponseRef::variableName)};
    }
    static OrraQualResponseRef fromJSON(const vantrel::json::Value& value);
};

nlohmann::json toJSON(const OrraQualResponseRef& response);

// The response's case as the screens and the audit trail name it: "Case " and
// the row counted from 1 ("Case 1" for row 0).
std::string caseLabel(std::int64_t rowIndex);

} // namespace orra

template <> struct std::hash<orra::OrraQualResponseRef> {
    std::size_t operator()(const orra::OrraQualResponseRef& response) const noexcept;
};
