#pragma once

// The streaming writer of a record with a field list (RecordFields.hpp), for
// the large files: keys in sorted order, absent optionals left out, byte for
// byte what the DOM writer's dump(2) gives.

#include "VantrelCore/support/ISODate.hpp"
#include "VantrelCore/support/JSONWriter.hpp"
#include "VantrelCore/support/RecordFields.hpp"

namespace vantrel::json {

template <FieldListed R> void writeRecord(JSONWriter& writer, const R& record);

// One value of a field.
template <typename T> void writeValue(JSONWriter& writer, const T& value) {
    if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, bool> || std::is_same_v<T, std::int64_t> ||
                  std::is_same_v<T, double>) {
        writer.value(value);
    } else if constexpr (std::is_same_v<T, std::chrono::sys_seconds>) {
        writer.value(ISODate::text(value));
    } else if constexpr (std::is_same_v<T, UUID>) {
        writer.value(value.text());
    } else if constexpr (TabledEnum<T>) {
        writer.value(rawValue(value));
    } else if constexpr (detail::IsVector<T>::value) {
        writer.beginArray();
        for (const auto& element : value) writeValue(writer, element);
        writer.endArray();
    } else if constexpr (detail::IsTextMap<T>::value) {
        writer.beginObject();
        for (const auto& [key, element] : value) {
            writer.key(key);
            writeValue(writer, element);
        }
        writer.endObject();
    } else {
        static_assert(FieldListed<T>, "a streamed record needs a field list");
        writeRecord(writer, value);
    }
}

template <FieldListed R> void writeRecord(JSONWriter& writer, const R& record) {
    static constexpr auto list = R::jsonFields();
    static constexpr auto order = detail::sortedFieldOrder<R>();
    auto put = [&](const auto& field) {
        const auto& member = record.*field.member;
        static_assert(std::is_void_v<typename std::remove_cvref_t<decltype(field)>::CodecType>,
                      "a streamed field keeps to the codecs that follow from its type");
        if constexpr (detail::IsOptional<std::remove_cvref_t<decltype(member)>>::value) {
            if (!member) return;
            writer.key(field.key);
            writeValue(writer, *member);
        } else {
            writer.key(field.key);
            writeValue(writer, member);
        }
    };
    writer.beginObject();
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (put(std::get<order[I]>(list)), ...);
    }(std::make_index_sequence<order.size()>{});
    writer.endObject();
}

} // namespace vantrel::json
