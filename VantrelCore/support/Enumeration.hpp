#pragma once

// An enumeration with raw values is declared once: the enum class, then one
// table of its cases in declaration order, each with its raw value (the text
// files store, kept exactly) and, where it has one, its display name:
//
//   enum class AnalysisReadinessStatus { ready, caution, blocked };
//   template <> struct EnumTable<AnalysisReadinessStatus> {
//       static constexpr EnumCase<AnalysisReadinessStatus> cases[] = {
//           {AnalysisReadinessStatus::ready, "ready", "Ready"}, ...};
//   };
//
// (outside namespace vantrel: `template <> struct vantrel::EnumTable<X>`).
// rawValue, displayName, fromRawValue<E> and allCases<E> read the table; a
// table out of declaration order does not compile. Other properties of a
// case (a label, a symbol) stay functions of their own; where they are read
// from a table of their own, indexed by the case, listsEveryCaseInOrder
// checks that table at compile time.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace vantrel {

template <typename E> struct EnumCase {
    E value;
    std::string_view raw;
    std::string_view display = {};
};

// Specialised beside each enumeration with raw values.
template <typename E> struct EnumTable;

template <typename E>
concept TabledEnum = requires { EnumTable<E>::cases; };

namespace detail {
template <TabledEnum E> constexpr bool casesInDeclarationOrder() {
    std::size_t index = 0;
    for (const EnumCase<E>& entry : EnumTable<E>::cases)
        if (static_cast<std::size_t>(entry.value) != index++) return false;
    return true;
}

template <TabledEnum E> constexpr const EnumCase<E>& enumCase(E value) {
    static_assert(casesInDeclarationOrder<E>(), "an enumeration's table lists its cases in declaration order");
    return EnumTable<E>::cases[static_cast<std::size_t>(value)];
}
} // namespace detail

// Whether a table of other properties, one row a case with the case in its
// member `value`, lists every case of the enumeration in declaration order.
template <typename Row, std::size_t N> constexpr bool listsEveryCaseInOrder(const Row (&rows)[N]) {
    using E = decltype(Row::value);
    if (N != std::size(EnumTable<E>::cases)) return false;
    for (std::size_t i = 0; i < N; ++i)
        if (static_cast<std::size_t>(rows[i].value) != i) return false;
    return true;
}

// Every case, in declaration order.
template <TabledEnum E> constexpr auto allCases() {
    constexpr std::size_t count = std::size(EnumTable<E>::cases);
    std::array<E, count> cases{};
    for (std::size_t i = 0; i < count; ++i) cases[i] = EnumTable<E>::cases[i].value;
    return cases;
}

template <TabledEnum E> constexpr std::string_view rawValue(E value) { return detail::enumCase(value).raw; }

template <TabledEnum E> constexpr std::string_view displayName(E value) { return detail::enumCase(value).display; }

// The case whose raw value is exactly `text` (no trimming, case-sensitive).
template <TabledEnum E> constexpr std::optional<E> fromRawValue(std::string_view text) {
    for (const EnumCase<E>& entry : EnumTable<E>::cases)
        if (entry.raw == text) return entry.value;
    return std::nullopt;
}

} // namespace vantrel

// The project model and the application read their enumerations' texts the
// same way.
namespace orra {
using vantrel::allCases;
using vantrel::displayName;
using vantrel::fromRawValue;
using vantrel::rawValue;
} // namespace orra
