#pragma once

// Reading one record of a field list (RecordFields.hpp) straight from SAX
// events, for the longest lists of the streamed files: each scalar goes into
// its member without a DOM, and a value of the wrong kind is handed to
// json::Value, so every error reads exactly as the record reader's. Fields may
// be text, whole numbers, dates, UUIDs, optionals of these, and records of
// such fields (the caller reads a nested record with a StreamedRecord of its
// own and hands it over with `set`). For sources only: it brings in the DOM.

#include "VantrelCore/support/ISODate.hpp"
#include "VantrelCore/support/JSONDOM.hpp"
#include "VantrelCore/support/RecordFields.hpp"

#include <cstdint>
#include <utility>

namespace vantrel::json {

template <FieldListed R> class StreamedRecord {
public:
    static_assert(detail::fieldCount<R>() <= 64, "one presence bit per field");

    explicit StreamedRecord(std::string_view record) : record_(record) {}

    // Starts a new record.
    void begin() {
        value_ = R{};
        present_ = 0;
    }

    // A scalar under `key`; pathOf(key) gives the key path for an error.
    template <typename PathOf> void scalar(const std::string& key, nlohmann::json& value, const PathOf& pathOf) {
        visit(key, [&](const auto& field, std::uint64_t bit) {
            using M = std::remove_cvref_t<decltype(value_.*field.member)>;
            if constexpr (detail::IsOptional<M>::value) {
                if (value.is_null()) {
                    (value_.*field.member).reset();
                    return;
                }
            }
            value_.*field.member = take<typename detail::Stored<M>::type>(value, [&] { return pathOf(key); });
            present_ |= bit;
        });
    }

    // An array or object starts under `key`. True when it is a nested record
    // the caller reads next; false when it is to be skipped (an unknown key).
    // A container where a scalar belongs fails as the record reader fails.
    template <typename PathOf> bool startContainer(const std::string& key, bool isObject, const PathOf& pathOf) {
        bool nested = false;
        visit(key, [&](const auto& field, std::uint64_t) {
            using T = typename detail::Stored<std::remove_cvref_t<decltype(value_.*field.member)>>::type;
            if constexpr (FieldListed<T>) nested = isObject;
            if (!nested) {
                const nlohmann::json empty = isObject ? nlohmann::json::object() : nlohmann::json::array();
                readValue<T>(Value(empty, record_, pathOf(key))); // fails for every field kind here
            }
        });
        return nested;
    }

    // Stores a nested record read under `key`.
    template <typename N> void set(const std::string& key, N&& nested) {
        visit(key, [&](const auto& field, std::uint64_t bit) {
            if constexpr (std::is_assignable_v<decltype(value_.*field.member)&, N&&>) {
                value_.*field.member = std::forward<N>(nested);
                present_ |= bit;
            }
        });
    }

    // The record once its object has ended: the first required field missing,
    // in list order, fails.
    template <typename PathOf> R& finish(const PathOf& pathOf) {
        std::uint64_t bit = 1;
        auto check = [&](const auto& field) {
            if (field.presence == Presence::required && !(present_ & bit))
                throw JSONDecodingError::missingKey(record_, pathOf(std::string(field.key)));
            bit <<= 1;
        };
        std::apply([&](const auto&... field) { (check(field), ...); }, R::jsonFields());
        return value_;
    }

private:
    // Calls visit(field, bit) for the field named `key`, if there is one.
    template <typename Visit> static void visitKey(std::string_view key, Visit&& visit) {
        static constexpr auto list = R::jsonFields();
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            (void)((std::get<I>(list).key == key ? (visit(std::get<I>(list), std::uint64_t{1} << I), true) : false) ||
                   ...);
        }(std::make_index_sequence<detail::fieldCount<R>()>{});
    }
    template <typename Visit> void visit(std::string_view key, Visit&& visit) { visitKey(key, visit); }

    // A scalar of the field's kind, converted directly where it has that kind.
    template <typename T, typename Path> T take(nlohmann::json& value, const Path& path) const {
        if constexpr (std::is_same_v<T, std::string>) {
            if (value.is_string()) return std::move(value.get_ref<std::string&>());
        } else if constexpr (std::is_same_v<T, UUID>) {
            if (value.is_string())
                if (auto id = UUID::fromText(value.get_ref<const std::string&>())) return *id;
        } else if constexpr (std::is_same_v<T, std::chrono::sys_seconds>) {
            if (value.is_string())
                if (auto date = ISODate::parse(value.get_ref<const std::string&>())) return *date;
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
            if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
        }
        return readValue<T>(Value(value, record_, path()));
    }

    std::string_view record_;
    R value_{};
    std::uint64_t present_ = 0;
};

} // namespace vantrel::json
