#pragma once

// One field list per stored record, from which its strict reader, its DOM
// writer (RecordDOM.hpp) and its streaming writer (RecordStream.hpp) follow.
// A record lists its fields in a static member function, in the order the
// reader takes them (the first missing key in that order is the one an error
// names); the writers emit keys sorted, as every file of the system is:
//
//   struct OrraQualCode {
//       vantrel::UUID id;
//       std::string name;
//       std::optional<std::string> note;
//       static constexpr auto jsonFields() {
//           using namespace vantrel::json::fields;
//           return std::tuple{required("id", &OrraQualCode::id), required("name", &OrraQualCode::name),
//                             optional("note", &OrraQualCode::note)};
//       }
//   };
//
// The codec of a field follows from its member's type: strings, whole
// numbers, doubles (non-finite as their names), bools, dates (ISO 8601),
// UUIDs (upper-case), tabled enumerations (raw value), vectors of these, maps
// from text to these (a JSON object), and
// nested records (by their own field list, or by their own fromJSON/toJSON).
// A field stored in a form of its own names a codec: a struct with
// `static M read(const Value&)` and `static nlohmann::json toDOM(const M&)`.
// Only the reading half is here, so record headers stay free of the DOM.

#include "VantrelCore/support/Cancellation.hpp"
#include "VantrelCore/support/Enumeration.hpp"
#include "VantrelCore/support/JSON.hpp"
#include "VantrelCore/support/UUID.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace vantrel::json {

// required: a missing key fails; written always.
// optional: a std::optional member; a missing key or null is absent, and an
//           absent value is left out when written.
// defaulted: a missing key or null keeps the member's default; written always.
enum class Presence { required, optional, defaulted };

// Codec: void for the codec that follows from M.
template <typename R, typename M, typename Codec = void> struct Field {
    using CodecType = Codec;
    std::string_view key;
    M R::*member;
    Presence presence;
};

namespace fields {

template <typename R, typename M> constexpr Field<R, M> required(std::string_view key, M R::*member) {
    return {key, member, Presence::required};
}

template <typename R, typename M>
constexpr Field<R, std::optional<M>> optional(std::string_view key, std::optional<M> R::*member) {
    return {key, member, Presence::optional};
}

template <typename R, typename M> constexpr Field<R, M> defaulted(std::string_view key, M R::*member) {
    return {key, member, Presence::defaulted};
}

// A field in a form of its own (required, or defaulted).
template <typename Codec, typename R, typename M>
constexpr Field<R, M, Codec> coded(std::string_view key, M R::*member, Presence presence = Presence::required) {
    return {key, member, presence};
}

} // namespace fields

template <typename R>
concept FieldListed = requires { R::jsonFields(); };

namespace detail {

template <typename T> struct IsVector : std::false_type {};
template <typename T, typename A> struct IsVector<std::vector<T, A>> : std::true_type {};

template <typename T> struct IsTextMap : std::false_type {};
template <typename T, typename C, typename A> struct IsTextMap<std::map<std::string, T, C, A>> : std::true_type {};

template <typename T> struct IsOptional : std::false_type {};
template <typename T> struct IsOptional<std::optional<T>> : std::true_type {};

// The stored type of a field: the optional's value type for optional fields.
template <typename M> struct Stored {
    using type = M;
};
template <typename M> struct Stored<std::optional<M>> {
    using type = M;
};

template <FieldListed R> constexpr std::size_t fieldCount() {
    return std::tuple_size_v<decltype(R::jsonFields())>;
}

// The positions of the fields in sorted key order; two fields with one key
// fail to compile.
template <FieldListed R> constexpr auto sortedFieldOrder() {
    constexpr auto list = R::jsonFields();
    constexpr std::size_t n = fieldCount<R>();
    const std::array<std::string_view, n> keys =
        std::apply([](const auto&... field) { return std::array<std::string_view, n>{field.key...}; }, list);
    std::array<std::size_t, n> order{};
    for (std::size_t i = 0; i < n; ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    for (std::size_t i = 1; i < n; ++i)
        if (keys[order[i - 1]] == keys[order[i]]) throw "a record lists one key twice";
    return order;
}

} // namespace detail

template <FieldListed R> R readRecord(const Value& value);

// Whether R lists a field under `key`.
template <FieldListed R> constexpr bool hasField(std::string_view key) {
    return std::apply([&](const auto&... field) { return ((field.key == key) || ...); }, R::jsonFields());
}

// One value of a field, read strictly (errors name value's path).
template <typename T> T readValue(const Value& value) {
    if constexpr (std::is_same_v<T, std::string>) {
        return value.asString();
    } else if constexpr (std::is_same_v<T, bool>) {
        return value.asBool();
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
        return value.asInt();
    } else if constexpr (std::is_same_v<T, double>) {
        return value.asNumber();
    } else if constexpr (std::is_same_v<T, std::chrono::sys_seconds>) {
        return value.asDate();
    } else if constexpr (std::is_same_v<T, UUID>) {
        return value.asUUID();
    } else if constexpr (TabledEnum<T>) {
        return value.asEnum<T>();
    } else if constexpr (detail::IsVector<T>::value) {
        const std::size_t count = value.size();
        T list;
        list.reserve(count);
        // A long list read by work that may be stopped (an open on a worker) sees a stop as it goes.
        Cancellation::Steps stops("record list", std::size_t{1} << 12);
        for (std::size_t i = 0; i < count; ++i) {
            stops.step();
            list.push_back(readValue<typename T::value_type>(value.element(i)));
        }
        return list;
    } else if constexpr (detail::IsTextMap<T>::value) {
        T map;
        for (const auto& [key, member] : value.members())
            map.emplace(key, readValue<typename T::mapped_type>(member));
        return map;
    } else if constexpr (FieldListed<T>) {
        return readRecord<T>(value);
    } else {
        return T::fromJSON(value);
    }
}

template <typename R, typename M, typename Codec>
void readField(const Value& object, R& record, const Field<R, M, Codec>& field) {
    using T = typename detail::Stored<M>::type;
    if constexpr (!std::is_void_v<Codec>) {
        if (field.presence == Presence::required) record.*field.member = Codec::read(object.require(field.key));
        else if (auto member = object.optional(field.key)) record.*field.member = Codec::read(*member);
    } else if (field.presence == Presence::required) {
        record.*field.member = readValue<T>(object.require(field.key));
    } else if (auto member = object.optional(field.key)) {
        record.*field.member = readValue<T>(*member);
    } else if constexpr (detail::IsOptional<M>::value) {
        if (field.presence == Presence::optional) (record.*field.member).reset();
    }
}

// Reads the fields of an object value into `record`, in list order, strictly;
// members not read keep what `record` holds. Unknown keys are ignored.
template <FieldListed R> void readFields(const Value& value, R& record) {
    std::apply([&](const auto&... field) { (readField(value, record, field), ...); }, R::jsonFields());
}

// The record from an object value, its defaults where fields may be absent.
template <FieldListed R> R readRecord(const Value& value) {
    R record{};
    readFields(value, record);
    return record;
}

} // namespace vantrel::json
