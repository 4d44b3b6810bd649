#pragma once

// Strict reading of small JSON records over the nlohmann DOM, the wording of
// every decoding error, and the one rule for non-finite numbers. Every failure
// names the record and the key path:
//   The project manifest could not be read: the key "createdAt" is missing.
//   The project manifest could not be read: "variables[2].label" must be a string.
// Large records ("dataset.json") are written by the streaming writer and read
// by a SAX reader, which reads its small parts through Value. Only the DOM's
// declaration is needed here; code that builds or walks one includes
// JSONDOM.hpp.

#include "VantrelCore/support/Enumeration.hpp"
#include "VantrelCore/support/UUID.hpp"
#include "VantrelCore/support/UserFacingError.hpp"

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::json {

class JSONDecodingError : public UserFacingError {
public:
    // what(): "The <record> could not be read: <detail>."
    // keyPath: the key path the detail names; empty for faults of the whole record.
    JSONDecodingError(std::string_view record, std::string_view detail, std::string keyPath = {});

    // The faults of one value, worded alike by every reader (DOM or streaming):
    // ""<keyPath>" <problem>" ("the top level <problem>" for an empty path),
    // "the key "<keyPath>" is missing" and ""<keyPath>" must be <expected>".
    static JSONDecodingError at(std::string_view record, std::string keyPath, std::string_view problem);
    static JSONDecodingError missingKey(std::string_view record, std::string keyPath);
    static JSONDecodingError wrongType(std::string_view record, std::string keyPath, std::string_view expected);

    const std::string& keyPath() const { return keyPath_; }

private:
    std::string keyPath_;
};

// The rule for non-finite doubles in JSON: written as the string "Infinity",
// "-Infinity" or "NaN", read back as the number from exactly those strings.
// The streaming writer follows it too.

// The string a non-finite double is written as; empty for a finite one.
std::string_view nonFiniteName(double value);

// The non-finite double a string stands for; nothing for any other text.
std::optional<double> nonFiniteValue(std::string_view text);

// The double of a JSON number, or of a string that is a non-finite name.
std::optional<double> numberFromJSON(const nlohmann::json& value);

// How deep the project's own small files (manifests, method files, archive
// records) may nest.
inline constexpr std::size_t kProjectFileDepth = 64;

// Every reader of JSON text (parse and the streamed readers of the large
// files) passes a stop check once per this many values and containers, so
// work that may be stopped (an open on a worker) sees a stop within a
// millisecond or so of decoding (Cancellation.hpp).
inline constexpr std::size_t kEventsBetweenStopChecks = std::size_t{1} << 14;

// Parses a whole record; refuses text that is not JSON (including invalid
// UTF-8 and trailing bytes) and nesting deeper than maximumDepth. Work that
// may be stopped stops in it.
nlohmann::json parse(std::string_view bytes, std::string_view record, std::size_t maximumDepth = 256);

// parse, except that an integer written without a fraction or exponent that
// does not fit 64 bits becomes a string of its digits rather than a rounded
// double: for readers that turn any number into a table cell's text.
nlohmann::json parseKeepingIntegerDigits(std::string_view bytes, std::string_view record,
                                         std::size_t maximumDepth = 256);

// parse, except that a number a double does not hold exactly becomes a
// string of its digits as written rather than a rounded double: an integer
// past 64 bits, a decimal with more digits than a double keeps, one beyond a
// double's range (1e400, which parse refuses) or too small for one: for
// readers that keep what a number's writer wrote (the field package).
nlohmann::json parseKeepingNumberDigits(std::string_view bytes, std::string_view record,
                                        std::size_t maximumDepth = 256);

// How parseKeepingNumberDigits takes one number literal (valid JSON): an
// integer that fits 64 bits as that integer, a decimal as the double that
// names exactly the value written, anything else as the string of its digits.
nlohmann::json numberKeepingDigits(std::string_view literal);

// A number literal kept as written, for readers whose writer puts back the
// text it read ("3.50", "1E5", "1e400", 9007199254740993.0): an integer that
// fits 64 bits (and is not "-0") is that integer, which every writer writes
// as it was read; any other literal is held as a value of its own type (a
// binary value, which no JSON text parses to, so no text or key of a package
// can spell one), which dumpKeepingLiterals writes back as the literal.
nlohmann::json numberKeepingLiteral(std::string_view literal);
// The literal such a value holds; absent for any other value.
std::optional<std::string_view> keptLiteral(const nlohmann::json& value);
// The value's number: a kept literal as numberKeepingDigits reads it; any
// other value as it is.
nlohmann::json numberOfLiteral(const nlohmann::json& value);
// dump(indent), byte for byte, with every kept literal written as the
// literal it holds. Throws nlohmann's type_error for a text that is not UTF-8.
std::string dumpKeepingLiterals(const nlohmann::json& value, int indent = -1);

// A value inside a record together with its key path, for strict reading.
// Holds a reference: the DOM must outlive it.
class Value {
public:
    // The whole record.
    Value(const nlohmann::json& json, std::string_view record);
    // A part of a record at `path`, for readers that take a record apart
    // themselves and read only some of its parts as a DOM.
    Value(const nlohmann::json& json, std::string_view record, std::string path);

    const nlohmann::json& json() const { return *json_; }
    // "variables[2].label"; empty for the whole record.
    const std::string& path() const { return path_; }

    // This value as the given type; a value of another JSON type (null
    // included) fails with ""<path>" must be <a string, ...>".
    std::string asString() const;
    std::vector<std::string> asStrings() const; // an array of strings
    std::int64_t asInt() const; // a JSON integer, or a whole number written as a real (3.0, 1e3); 3.5 is refused
    double asNumber() const;    // a JSON number or one of the three non-finite strings
    bool asBool() const;
    std::chrono::sys_seconds asDate() const; // ISO 8601 internet date-time text
    UUID asUUID() const;                     // UUID text in either case
    // An enumeration case by its raw value (fromRawValue<E>); other text fails
    // with ""<path>" has the unknown value "<text>"", long text cut short.
    template <TabledEnum E> E asEnum() const;
    void requireArray() const;
    void requireObject() const;

    // Elements of an array value, each with its path ("headers[3]").
    std::size_t size() const;
    Value element(std::size_t index) const;
    std::vector<Value> elements() const;

    // All members of an object value in key order, each with its path ("counts.na").
    std::vector<std::pair<std::string, Value>> members() const;

    // Members of an object value. require: a missing key fails. optional:
    // a missing key and a JSON null are both absent.
    Value require(std::string_view key) const;
    std::optional<Value> optional(std::string_view key) const;

    std::string requireString(std::string_view key) const { return require(key).asString(); }
    std::vector<std::string> requireStrings(std::string_view key) const { return require(key).asStrings(); }
    std::int64_t requireInt(std::string_view key) const { return require(key).asInt(); }
    double requireNumber(std::string_view key) const { return require(key).asNumber(); }
    bool requireBool(std::string_view key) const { return require(key).asBool(); }
    std::chrono::sys_seconds requireDate(std::string_view key) const { return require(key).asDate(); }
    UUID requireUUID(std::string_view key) const { return require(key).asUUID(); }
    template <TabledEnum E> E requireEnum(std::string_view key) const { return require(key).template asEnum<E>(); }
    Value requireArray(std::string_view key) const;
    Value requireObject(std::string_view key) const;

    std::optional<std::string> optionalString(std::string_view key) const;
    std::optional<std::int64_t> optionalInt(std::string_view key) const;
    std::optional<double> optionalNumber(std::string_view key) const;
    std::optional<bool> optionalBool(std::string_view key) const;
    std::optional<std::chrono::sys_seconds> optionalDate(std::string_view key) const;
    std::optional<UUID> optionalUUID(std::string_view key) const;
    std::optional<Value> optionalArray(std::string_view key) const;
    std::optional<Value> optionalObject(std::string_view key) const;

    // Fails with ""<path>" <problem>", for checks of the caller's own
    // (fail("has the unknown value \"item\"")).
    [[noreturn]] void fail(std::string_view problem) const;

private:
    Value(const nlohmann::json& json, std::shared_ptr<const std::string> record, std::string path);
    [[noreturn]] void failType(std::string_view expected) const;
    [[noreturn]] void failUnknownValue(std::string_view text) const;

    const nlohmann::json* json_;
    std::shared_ptr<const std::string> record_;
    std::string path_;
};

template <TabledEnum E> E Value::asEnum() const {
    const std::string text = asString();
    if (std::optional<E> value = fromRawValue<E>(text)) return *value;
    failUnknownValue(text);
}

} // namespace vantrel::json
