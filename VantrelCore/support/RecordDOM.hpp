#pragma once

// The DOM writer of a record with a field list (RecordFields.hpp): every
// field under its key, absent optionals left out. J is nlohmann::json (keys
// sorted) or nlohmann::ordered_json (keys in list order, for formats of other
// programs). For sources only: it brings in the full DOM.

#include "VantrelCore/support/ISODate.hpp"
#include "VantrelCore/support/JSONDOM.hpp"
#include "VantrelCore/support/RecordFields.hpp"

namespace vantrel::json {

template <typename J = nlohmann::json, FieldListed R> J recordToDOM(const R& record);

// One value of a field as JSON.
template <typename J = nlohmann::json, typename T> J valueToDOM(const T& value) {
    if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, bool> || std::is_same_v<T, std::int64_t>) {
        return value;
    } else if constexpr (std::is_same_v<T, double>) {
        return numberToJSON<J>(value);
    } else if constexpr (std::is_same_v<T, std::chrono::sys_seconds>) {
        return ISODate::text(value);
    } else if constexpr (std::is_same_v<T, UUID>) {
        return value.text();
    } else if constexpr (TabledEnum<T>) {
        return std::string(rawValue(value));
    } else if constexpr (detail::IsVector<T>::value) {
        J list = J::array();
        for (const auto& element : value) list.push_back(valueToDOM<J>(element));
        return list;
    } else if constexpr (detail::IsTextMap<T>::value) {
        J object = J::object();
        for (const auto& [key, element] : value) object[key] = valueToDOM<J>(element);
        return object;
    } else if constexpr (FieldListed<T>) {
        return recordToDOM<J>(value);
    } else {
        return toJSON(value);
    }
}

template <typename J, FieldListed R> J recordToDOM(const R& record) {
    J object = J::object();
    auto put = [&](const auto& field) {
        const auto& member = record.*field.member;
        using Codec = typename std::remove_cvref_t<decltype(field)>::CodecType;
        if constexpr (!std::is_void_v<Codec>) {
            object[std::string(field.key)] = Codec::toDOM(member);
        } else if constexpr (detail::IsOptional<std::remove_cvref_t<decltype(member)>>::value) {
            if (member) object[std::string(field.key)] = valueToDOM<J>(*member);
        } else {
            object[std::string(field.key)] = valueToDOM<J>(member);
        }
    };
    std::apply([&](const auto&... field) { (put(field), ...); }, R::jsonFields());
    return object;
}

} // namespace vantrel::json
