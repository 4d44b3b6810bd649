#include "VantrelCore/support/JSON.hpp"

#include "VantrelCore/support/Cancellation.hpp"
#include "VantrelCore/support/ISODate.hpp"
#include "VantrelCore/support/JSONDOM.hpp"
#include "VantrelCore/support/NumberParsing.hpp"
#include "VantrelCore/support/NumberText.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

namespace vantrel::json {
namespace {

constexpr std::string_view infinityText = "Infinity";
constexpr std::string_view negativeInfinityText = "-Infinity";
constexpr std::string_view nanText = "NaN";

// Depth of the deepest array or object, counted without parsing; strings are
// skipped so brackets inside them do not count. Stops early past `limit`.
std::size_t nestingDepth(std::string_view bytes, std::size_t limit) {
    std::size_t depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (char c : bytes) {
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
            if (deepest > limit) return deepest;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

// What the DOM parser does not refuse itself: absurd nesting, and a NUL
// byte, at which its reading stops as if the text ended there (no JSON text
// holds one: inside a string it must be escaped).
void refuseBeforeParsing(std::string_view bytes, std::string_view record, std::size_t maximumDepth) {
    if (bytes.find('\0') != std::string_view::npos) throw JSONDecodingError(record, "it is not valid JSON");
    if (nestingDepth(bytes, maximumDepth) > maximumDepth)
        throw JSONDecodingError(record, "it is nested more than " + numtext::integer(static_cast<std::int64_t>(maximumDepth)) + " levels deep");
}

} // namespace

JSONDecodingError::JSONDecodingError(std::string_view record, std::string_view detail, std::string keyPath)
    : UserFacingError("The " + std::string(record) + " could not be read: " + std::string(detail) + "."),
      keyPath_(std::move(keyPath)) {}

JSONDecodingError JSONDecodingError::at(std::string_view record, std::string keyPath, std::string_view problem) {
    const std::string subject = keyPath.empty() ? "the top level" : "\"" + keyPath + "\"";
    return JSONDecodingError(record, subject + " " + std::string(problem), std::move(keyPath));
}

JSONDecodingError JSONDecodingError::missingKey(std::string_view record, std::string keyPath) {
    const std::string detail = "the key \"" + keyPath + "\" is missing";
    return JSONDecodingError(record, detail, std::move(keyPath));
}

JSONDecodingError JSONDecodingError::wrongType(std::string_view record, std::string keyPath,
                                               std::string_view expected) {
    return at(record, std::move(keyPath), "must be " + std::string(expected));
}

std::string_view nonFiniteName(double value) {
    if (std::isnan(value)) return nanText;
    if (std::isinf(value)) return value > 0 ? infinityText : negativeInfinityText;
    return {};
}

std::optional<double> nonFiniteValue(std::string_view text) {
    if (text == infinityText) return std::numeric_limits<double>::infinity();
    if (text == negativeInfinityText) return -std::numeric_limits<double>::infinity();
    if (text == nanText) return std::numeric_limits<double>::quiet_NaN();
    return std::nullopt;
}

std::optional<double> numberFromJSON(const nlohmann::json& value) {
    if (value.is_number()) return value.get<double>();
    if (value.is_string()) return nonFiniteValue(value.get_ref<const std::string&>());
    return std::nullopt;
}

namespace {

// Which number literals keep their digits as text rather than the double read from them.
enum class KeptDigits { none, integers, numbers };

// Whether a number literal's digits are kept as text rather than as the
// double read from it: an integer too long for 64 bits (which reads as a
// double), or, unless only integers keep theirs, a decimal with more digits
// than a double keeps (9007199254740993.0), or too small for one (1e-400).
bool keepsDigits(double value, std::string_view literal, KeptDigits kept) {
    if (kept == KeptDigits::none) return false;
    return literal.find_first_of(".eE") == std::string_view::npos ||
           (kept == KeptDigits::numbers && (!std::isfinite(value) || numtext::decimalValue(numtext::shortest(value)) != numtext::decimalValue(literal)));
}

// The DOM parser's events, passed on unchanged except for numbers a double
// does not hold exactly, which go in as strings of their digits as `kept`
// says; each value and container is a step of the parse's stop checks.
class NumberDigitsParser {
public:
    NumberDigitsParser(nlohmann::json& root, KeptDigits kept) : dom_(root), kept_(kept) {}
    using Json = nlohmann::json;
    bool null() { return stops_.step(), dom_.null(); }
    bool boolean(bool value) { return stops_.step(), dom_.boolean(value); }
    bool number_integer(Json::number_integer_t value) { return stops_.step(), dom_.number_integer(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return stops_.step(), dom_.number_unsigned(value); }
    bool number_float(Json::number_float_t value, const Json::string_t& text) {
        stops_.step();
        // An integer too long for 64 bits comes here too; a decimal with more
        // digits than a double keeps (9007199254740993.0), or too small for
        // one (1e-400), is not the number the double names.
        if (keepsDigits(value, text, kept_)) {
            Json::string_t digits = text;
            return dom_.string(digits);
        }
        return dom_.number_float(value, text);
    }
    bool string(Json::string_t& value) { return stops_.step(), dom_.string(value); }
    bool binary(Json::binary_t& value) { return dom_.binary(value); }
    bool start_object(std::size_t count) { return stops_.step(), dom_.start_object(count); }
    bool key(Json::string_t& value) { return dom_.key(value); }
    bool end_object() { return dom_.end_object(); }
    bool start_array(std::size_t count) { return stops_.step(), dom_.start_array(count); }
    bool end_array() { return dom_.end_array(); }
    bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& error) {
        numberOverflowed_ = error.id == kNumberOverflow;
        return dom_.parse_error(position, token, error);
    }
    // The parse stopped at a number beyond a double's range, which is valid JSON.
    bool numberOverflowed() const { return numberOverflowed_; }

private:
    static constexpr int kNumberOverflow = 406;
    nlohmann::detail::json_sax_dom_parser<Json> dom_;
    KeptDigits kept_;
    bool numberOverflowed_ = false;
    Cancellation::Steps stops_{"JSON record decoding", kEventsBetweenStopChecks};
};

// The text with every number beyond a double's range (1e400) in quotes,
// so that it reads as the string of its digits; strings are skipped.
std::string quotingNumbersBeyondDoubles(std::string_view bytes) {
    std::string quoted;
    quoted.reserve(bytes.size() + 16);
    bool inString = false, escaped = false;
    for (std::size_t i = 0; i < bytes.size();) {
        const char c = bytes[i];
        if (inString || c == '"') {
            if (!inString) inString = true;
            else if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            quoted.push_back(c);
            ++i;
            continue;
        }
        if (c != '-' && (c < '0' || c > '9')) {
            quoted.push_back(c);
            ++i;
            continue;
        }
        const std::size_t end = bytes.find_first_not_of("+-0123456789.eE", i);
        const std::string_view literal = bytes.substr(i, end == std::string_view::npos ? bytes.size() - i : end - i);
        double value = 0;
        const auto [stop, error] = std::from_chars(literal.data(), literal.data() + literal.size(), value);
        // Out of range above, not below: the value's leading digit lies past 10^0.
        const std::optional<std::string> exact = numtext::decimalValue(literal);
        bool beyond = false;
        if (error == std::errc::result_out_of_range && exact) {
            const std::size_t e = exact->find('e');
            const std::size_t digitCount = e - (exact->front() == '-' ? 1 : 0);
            beyond = std::stoll(exact->substr(e + 1)) + static_cast<long long>(digitCount) > 0;
        }
        if (beyond) quoted.append("\"").append(literal).append("\"");
        else quoted.append(literal);
        i += literal.size();
    }
    return quoted;
}

bool parseKeepingDigits(std::string_view bytes, nlohmann::json& root, KeptDigits kept, bool& numberOverflowed) {
    NumberDigitsParser handler(root, kept);
    try {
        if (nlohmann::json::sax_parse(bytes.data(), bytes.data() + bytes.size(), &handler)) return true;
    } catch (const nlohmann::json::exception&) {
    }
    numberOverflowed = handler.numberOverflowed();
    return false;
}

// The DOM of a whole text, its numbers' digits kept as `kept` says.
nlohmann::json parseKeeping(std::string_view bytes, std::string_view record, std::size_t maximumDepth, KeptDigits kept) {
    // The DOM parser itself is iterative, but code that walks the result may
    // recurse (dump does), so absurd nesting is refused up front.
    refuseBeforeParsing(bytes, record, maximumDepth);
    nlohmann::json root;
    bool numberOverflowed = false;
    if (parseKeepingDigits(bytes, root, kept, numberOverflowed)) return root;
    // Numbers past a double's range are rare: only then is the text read twice.
    if (kept == KeptDigits::numbers && numberOverflowed) {
        root = nlohmann::json();
        if (parseKeepingDigits(quotingNumbersBeyondDoubles(bytes), root, kept, numberOverflowed)) return root;
    }
    throw JSONDecodingError(record, "it is not valid JSON");
}

} // namespace

nlohmann::json parse(std::string_view bytes, std::string_view record, std::size_t maximumDepth) {
    return parseKeeping(bytes, record, maximumDepth, KeptDigits::none);
}

nlohmann::json parseKeepingIntegerDigits(std::string_view bytes, std::string_view record, std::size_t maximumDepth) {
    return parseKeeping(bytes, record, maximumDepth, KeptDigits::integers);
}

nlohmann::json parseKeepingNumberDigits(std::string_view bytes, std::string_view record, std::size_t maximumDepth) {
    return parseKeeping(bytes, record, maximumDepth, KeptDigits::numbers);
}

namespace {

// The binary subtype that marks a kept number literal.
constexpr std::uint64_t kLiteralSubtype = 0x4c; // "L"

// Whether `text` is a JSON number literal as the grammar has it.
bool isNumberLiteral(std::string_view text) {
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t from = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
        return i > from;
    };
    if (i < text.size() && text[i] == '-') ++i;
    if (i < text.size() && text[i] == '0') ++i;
    else if (!digits()) return false;
    if (i < text.size() && text[i] == '.' && (++i, !digits())) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (!digits()) return false;
    }
    return i == text.size();
}

// What dump(indent) writes, with kept literals as their text. Objects and
// arrays are laid out as nlohmann's serializer lays them out; keys, texts
// and other scalars are written by it.
void dumpInto(std::string& out, const nlohmann::json& value, int indent, int level) {
    if (const std::optional<std::string_view> literal = keptLiteral(value)) {
        out.append(*literal);
        return;
    }
    const bool object = value.is_object();
    if (!object && !value.is_array()) {
        out.append(value.dump());
        return;
    }
    if (value.empty()) {
        out.append(object ? "{}" : "[]");
        return;
    }
    out.push_back(object ? '{' : '[');
    bool first = true;
    for (auto it = value.begin(); it != value.end(); ++it) {
        if (!first) out.push_back(',');
        first = false;
        if (indent >= 0) {
            out.push_back('\n');
            out.append(static_cast<std::size_t>(indent) * static_cast<std::size_t>(level + 1), ' ');
        }
        if (object) {
            out.append(nlohmann::json(it.key()).dump());
            out.append(indent >= 0 ? ": " : ":");
        }
        dumpInto(out, *it, indent, level + 1);
    }
    if (indent >= 0) {
        out.push_back('\n');
        out.append(static_cast<std::size_t>(indent) * static_cast<std::size_t>(level), ' ');
    }
    out.push_back(object ? '}' : ']');
}

} // namespace

nlohmann::json numberKeepingLiteral(std::string_view literal) {
    if (literal.find_first_of(".eE") == std::string_view::npos && literal != "-0") {
        nlohmann::json whole = numberKeepingDigits(literal);
        if (whole.is_number()) return whole;
    }
    return nlohmann::json::binary(nlohmann::json::binary_t::container_type(literal.begin(), literal.end()),
                                  kLiteralSubtype);
}

std::optional<std::string_view> keptLiteral(const nlohmann::json& value) {
    if (!value.is_binary()) return std::nullopt;
    const nlohmann::json::binary_t& bytes = value.get_binary();
    if (!bytes.has_subtype() || bytes.subtype() != kLiteralSubtype) return std::nullopt;
    const std::string_view literal(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Only a number's text is ever written as it stands.
    if (!isNumberLiteral(literal)) return std::nullopt;
    return literal;
}

nlohmann::json numberOfLiteral(const nlohmann::json& value) {
    const std::optional<std::string_view> literal = keptLiteral(value);
    return literal ? numberKeepingDigits(*literal) : value;
}

std::string dumpKeepingLiterals(const nlohmann::json& value, int indent) {
    std::string written;
    dumpInto(written, value, indent, 0);
    return written;
}

nlohmann::json numberKeepingDigits(std::string_view literal) {
    if (literal.find_first_of(".eE") == std::string_view::npos) {
        std::int64_t whole = 0;
        if (const auto [end, error] = std::from_chars(literal.data(), literal.data() + literal.size(), whole);
            error == std::errc() && end == literal.data() + literal.size())
            return whole;
        std::uint64_t positive = 0;
        if (const auto [end, error] = std::from_chars(literal.data(), literal.data() + literal.size(), positive);
            error == std::errc() && end == literal.data() + literal.size())
            return positive;
        return std::string(literal);
    }
    // Past a double's range the value is infinite, and the digits stay.
    const double value = parseNumber(literal).value_or(std::numeric_limits<double>::infinity());
    if (keepsDigits(value, literal, KeptDigits::numbers)) return std::string(literal);
    return value;
}

Value::Value(const nlohmann::json& json, std::string_view record)
    : json_(&json), record_(std::make_shared<const std::string>(record)) {}

Value::Value(const nlohmann::json& json, std::string_view record, std::string path)
    : json_(&json), record_(std::make_shared<const std::string>(record)), path_(std::move(path)) {}

Value::Value(const nlohmann::json& json, std::shared_ptr<const std::string> record, std::string path)
    : json_(&json), record_(std::move(record)), path_(std::move(path)) {}

void Value::fail(std::string_view problem) const { throw JSONDecodingError::at(*record_, path_, problem); }

void Value::failType(std::string_view expected) const {
    throw JSONDecodingError::wrongType(*record_, path_, expected);
}

void Value::failUnknownValue(std::string_view text) const {
    // The stored text, cut short (on a character boundary) when long.
    constexpr std::size_t limit = 60;
    std::string quoted = "\"";
    if (text.size() <= limit) {
        quoted += text;
    } else {
        std::size_t cut = limit;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
        quoted += text.substr(0, cut);
        quoted += "\u2026";
    }
    quoted += "\"";
    fail("has the unknown value " + quoted);
}

std::string Value::asString() const {
    if (!json_->is_string()) failType("a string");
    return json_->get<std::string>();
}

std::vector<std::string> Value::asStrings() const {
    const std::size_t count = size();
    std::vector<std::string> texts;
    texts.reserve(count);
    for (std::size_t i = 0; i < count; ++i) texts.push_back(element(i).asString());
    return texts;
}

std::int64_t Value::asInt() const {
    if (json_->is_number_integer() && !json_->is_number_unsigned()) return json_->get<std::int64_t>();
    if (json_->is_number_unsigned()) {
        auto value = json_->get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) fail("is too large");
        return static_cast<std::int64_t>(value);
    }
    if (json_->is_number_float()) {
        // Other writers spell a whole number with a fraction or an exponent
        // (2.0, 1e3): it is the integer it names.
        const double value = json_->get<double>();
        if (std::isfinite(value) && value == std::trunc(value)) {
            constexpr double kBeyond = 9223372036854775808.0; // 2^63
            if (value >= kBeyond || value < -kBeyond) fail("is too large");
            return static_cast<std::int64_t>(value);
        }
    }
    failType("a whole number");
}

double Value::asNumber() const {
    std::optional<double> value = numberFromJSON(*json_);
    if (!value) failType("a number");
    return *value;
}

bool Value::asBool() const {
    if (!json_->is_boolean()) failType("true or false");
    return json_->get<bool>();
}

std::chrono::sys_seconds Value::asDate() const {
    if (json_->is_string())
        if (auto date = ISODate::parse(json_->get_ref<const std::string&>())) return *date;
    failType("an ISO 8601 date-time");
}

UUID Value::asUUID() const {
    if (json_->is_string())
        if (auto id = UUID::fromText(json_->get_ref<const std::string&>())) return *id;
    fail("is not a valid identifier");
}

void Value::requireArray() const {
    if (!json_->is_array()) failType("an array");
}

void Value::requireObject() const {
    if (!json_->is_object()) failType("an object");
}

std::size_t Value::size() const {
    requireArray();
    return json_->size();
}

Value Value::element(std::size_t index) const {
    requireArray();
    if (index >= json_->size()) fail("has no entry " + numtext::integer(static_cast<std::int64_t>(index)));
    return Value((*json_)[index], record_, path_ + "[" + numtext::integer(static_cast<std::int64_t>(index)) + "]");
}

std::vector<Value> Value::elements() const {
    const std::size_t count = size();
    std::vector<Value> result;
    result.reserve(count);
    for (std::size_t i = 0; i < count; ++i) result.push_back(element(i));
    return result;
}

std::vector<std::pair<std::string, Value>> Value::members() const {
    requireObject();
    std::vector<std::pair<std::string, Value>> result;
    result.reserve(json_->size());
    for (auto it = json_->begin(); it != json_->end(); ++it) {
        std::string childPath = path_.empty() ? it.key() : path_ + "." + it.key();
        result.emplace_back(it.key(), Value(*it, record_, std::move(childPath)));
    }
    return result;
}

Value Value::require(std::string_view key) const {
    requireObject();
    std::string childPath = path_.empty() ? std::string(key) : path_ + "." + std::string(key);
    auto it = json_->find(key);
    if (it == json_->end()) throw JSONDecodingError::missingKey(*record_, std::move(childPath));
    return Value(*it, record_, std::move(childPath));
}

std::optional<Value> Value::optional(std::string_view key) const {
    requireObject();
    auto it = json_->find(key);
    if (it == json_->end() || it->is_null()) return std::nullopt;
    return Value(*it, record_, path_.empty() ? std::string(key) : path_ + "." + std::string(key));
}

Value Value::requireArray(std::string_view key) const {
    Value value = require(key);
    value.requireArray();
    return value;
}

Value Value::requireObject(std::string_view key) const {
    Value value = require(key);
    value.requireObject();
    return value;
}

std::optional<std::string> Value::optionalString(std::string_view key) const {
    if (auto value = optional(key)) return value->asString();
    return std::nullopt;
}

std::optional<std::int64_t> Value::optionalInt(std::string_view key) const {
    if (auto value = optional(key)) return value->asInt();
    return std::nullopt;
}

std::optional<double> Value::optionalNumber(std::string_view key) const {
    if (auto value = optional(key)) return value->asNumber();
    return std::nullopt;
}

std::optional<bool> Value::optionalBool(std::string_view key) const {
    if (auto value = optional(key)) return value->asBool();
    return std::nullopt;
}

std::optional<std::chrono::sys_seconds> Value::optionalDate(std::string_view key) const {
    if (auto value = optional(key)) return value->asDate();
    return std::nullopt;
}

std::optional<UUID> Value::optionalUUID(std::string_view key) const {
    if (auto value = optional(key)) return value->asUUID();
    return std::nullopt;
}

std::optional<Value> Value::optionalArray(std::string_view key) const {
    auto value = optional(key);
    if (value) value->requireArray();
    return value;
}

std::optional<Value> Value::optionalObject(std::string_view key) const {
    auto value = optional(key);
    if (value) value->requireObject();
    return value;
}

} // namespace vantrel::json
