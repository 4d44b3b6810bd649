#pragma once

// What the integration records share when they are written and read as JSON:
// text equality under canonical equivalence, UUID lists as arrays of
// upper-case text, and lists of records.

#include "VantrelCore/support/JSONDOM.hpp"
#include "VantrelCore/support/UUID.hpp"

#include <optional>
#include <string>
#include <vector>

namespace orra {

// Shared by the integration records: text equality under canonical
// equivalence, and UUID lists as arrays of upper-case text.
namespace integration_json {
bool sameText(const std::string& a, const std::string& b);
nlohmann::json uuids(const std::vector<vantrel::UUID>& ids);
std::vector<vantrel::UUID> readUUIDs(const vantrel::json::Value& array);
void putOptionalUUID(nlohmann::json& object, const char* key, const std::optional<vantrel::UUID>& id);

// An array of records, each read strictly; the first bad one fails the list.
template <typename R> std::vector<R> readList(const vantrel::json::Value& array) {
    array.requireArray();
    std::vector<R> records;
    records.reserve(array.size());
    for (std::size_t i = 0; i < array.size(); ++i) records.push_back(R::fromJSON(array.element(i)));
    return records;
}

template <typename R> nlohmann::json listJSON(const std::vector<R>& records) {
    nlohmann::json array = nlohmann::json::array();
    for (const R& record : records) array.push_back(toJSON(record));
    return array;
}
} // namespace integration_json

} // namespace orra
