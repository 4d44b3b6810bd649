#include "VantrelCore/dataset/DatasetJSON.hpp"

#include "VantrelCore/import/ImportReadinessBuilder.hpp"
#include "VantrelCore/import/TableLimits.hpp"
#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/JSONWriter.hpp"
#include "VantrelCore/support/NumberText.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

namespace vantrel::DatasetJSON {

namespace {

using nlohmann::json;

// ---------------------------------------------------------------- writing

void writeStrings(JSONWriter& w, const std::vector<std::string>& texts) {
    w.beginArray();
    for (const auto& text : texts) w.value(std::string_view(text));
    w.endArray();
}

void writeRow(JSONWriter& w, const Row& row) {
    w.beginArray();
    for (const auto& cell : row) w.value(cell.view());
    w.endArray();
}

void writeMarkerCounts(JSONWriter& w, const MarkerCounts& counts) {
    w.beginObject();
    for (const auto& [marker, count] : counts) { // std::map: sorted by bytes, as nlohmann sorts
        w.key(marker);
        w.value(count);
    }
    w.endObject();
}

void writeNumericSummary(JSONWriter& w, const NumericSummary& summary) {
    w.beginObject();
    w.key("maximum");
    w.value(summary.maximum);
    w.key("mean");
    w.value(summary.mean);
    w.key("minimum");
    w.value(summary.minimum);
    w.endObject();
}

void writeVariable(JSONWriter& w, const DataVariable& v) {
    w.beginObject();
    if (v.assignedConstruct) {
        w.key("assignedConstruct");
        w.value(*v.assignedConstruct);
    }
    w.key("assignedType");
    w.value(rawValue(v.assignedType));
    w.key("id");
    w.value(v.id.text());
    w.key("includeInDescriptives");
    w.value(v.includeInDescriptives);
    w.key("includeInReliability");
    w.value(v.includeInReliability);
    w.key("inferredType");
    w.value(rawValue(v.inferredType));
    if (v.label) {
        w.key("label");
        w.value(*v.label);
    }
    w.key("missingCount");
    w.value(v.missingCount);
    w.key("name");
    w.value(v.name);
    w.key("nonMissingCount");
    w.value(v.nonMissingCount);
    if (v.numericSummary) {
        w.key("numericSummary");
        writeNumericSummary(w, *v.numericSummary);
    }
    w.key("sampleValues");
    writeStrings(w, v.sampleValues);
    if (v.scaleRange) {
        w.key("scaleRange");
        w.beginObject();
        if (v.scaleRange->maximum) {
            w.key("maximum");
            w.value(*v.scaleRange->maximum);
        }
        if (v.scaleRange->minimum) {
            w.key("minimum");
            w.value(*v.scaleRange->minimum);
        }
        w.endObject();
    }
    w.key("uniqueCount");
    w.value(v.uniqueCount);
    w.key("warnings");
    writeStrings(w, v.warnings);
    w.endObject();
}

void writeColumnSummary(JSONWriter& w, const ImportColumnSummary& c) {
    w.beginObject();
    w.key("columnIndex");
    w.value(c.columnIndex);
    w.key("header");
    w.value(c.header);
    w.key("missingCount");
    w.value(c.missingCount);
    w.key("nonMissingCount");
    w.value(c.nonMissingCount);
    w.key("numericCount");
    w.value(c.numericCount);
    if (c.numericSummary) {
        w.key("numericSummary");
        writeNumericSummary(w, *c.numericSummary);
    }
    w.key("observedMissingMarkers");
    writeMarkerCounts(w, c.observedMissingMarkers);
    w.key("sampleValues");
    writeStrings(w, c.sampleValues);
    w.key("textCount");
    w.value(c.textCount);
    w.key("uniqueNonMissingCount");
    w.value(c.uniqueNonMissingCount);
    w.endObject();
}

void writeOptionalInteger(JSONWriter& w, std::string_view key, const std::optional<std::int64_t>& value) {
    if (!value) return;
    w.key(key);
    w.value(*value);
}

void writeIssue(JSONWriter& w, const ImportReadinessIssue& issue) {
    w.beginObject();
    writeOptionalInteger(w, "actualColumnCount", issue.actualColumnCount);
    writeOptionalInteger(w, "columnIndex", issue.columnIndex);
    writeOptionalInteger(w, "expectedColumnCount", issue.expectedColumnCount);
    if (issue.header) {
        w.key("header");
        w.value(*issue.header);
    }
    w.key("kind");
    w.value(rawValue(issue.kind));
    w.key("message");
    w.value(issue.message);
    w.key("severity");
    w.value(rawValue(issue.severity));
    writeOptionalInteger(w, "sourceRowNumber", issue.sourceRowNumber);
    w.endObject();
}

void writeRowSummary(JSONWriter& w, const ImportRowSummary& r) {
    w.beginObject();
    w.key("dataRowIndex");
    w.value(r.dataRowIndex);
    w.key("extraFieldCount");
    w.value(r.extraFieldCount);
    w.key("missingCount");
    w.value(r.missingCount);
    w.key("nonMissingCount");
    w.value(r.nonMissingCount);
    w.key("normalizedColumnCount");
    w.value(r.normalizedColumnCount);
    w.key("originalColumnCount");
    w.value(r.originalColumnCount);
    w.key("paddedFieldCount");
    w.value(r.paddedFieldCount);
    w.key("sourceRowNumber");
    w.value(r.sourceRowNumber);
    w.endObject();
}

void writeMetadata(JSONWriter& w, const ImportReadinessMetadata& m) {
    w.beginObject();
    w.key("columnCount");
    w.value(m.columnCount);
    w.key("columnSummaries");
    w.beginArray();
    for (const auto& column : m.columnSummaries) writeColumnSummary(w, column);
    w.endArray();
    w.key("expectedColumnCount");
    w.value(m.expectedColumnCount);
    w.key("issues");
    w.beginArray();
    for (const auto& issue : m.issues) writeIssue(w, issue);
    w.endArray();
    w.key("missingCellCount");
    w.value(m.missingCellCount);
    w.key("missingValueMarkers");
    writeStrings(w, m.missingValueMarkers);
    w.key("nonMissingCellCount");
    w.value(m.nonMissingCellCount);
    w.key("observedMissingMarkers");
    writeMarkerCounts(w, m.observedMissingMarkers);
    w.key("rowCount");
    w.value(m.rowCount);
    w.key("rowSummaries");
    w.beginArray();
    for (const auto& row : m.rowSummaries) writeRowSummary(w, row);
    w.endArray();
    w.key("sourceKind");
    w.value(rawValue(m.sourceKind));
    w.key("totalCellCount");
    w.value(m.totalCellCount);
    if (m.worksheetName) {
        w.key("worksheetName");
        w.value(*m.worksheetName);
    }
    w.endObject();
}

// A rough size of the output, so the buffer grows once rather than doubling
// its way through tens of megabytes.
std::size_t estimatedSize(const ImportedDataset& d) {
    std::size_t size = 4096 + 700 * d.variables.size() + 400 * d.importMetadata.columnSummaries.size();
    for (const auto& row : d.rows) {
        size += 16;
        for (const auto& cell : row) size += cell.size() + 10;
    }
    size += 330 * d.importMetadata.rowSummaries.size();
    return size;
}

// ---------------------------------------------------------------- errors

constexpr std::string_view kPrefix = "The dataset file could not be read: ";

[[noreturn]] void fail(const std::string& keyPath, std::string_view sentenceTail) {
    throw DatasetDecodingError(std::string(kPrefix) + std::string(sentenceTail), keyPath);
}

[[noreturn]] void failMissing(const std::string& path) {
    fail(path, "the key \"" + path + "\" is missing.");
}

[[noreturn]] void failType(const std::string& path, std::string_view expected) {
    fail(path, "\"" + path + "\" must be " + std::string(expected) + ".");
}

// A stored value quoted in a message, cut short (on a character boundary) when long.
std::string quotedForMessage(std::string_view text) {
    constexpr std::size_t kLimit = 60;
    if (text.size() <= kLimit) return "\"" + std::string(text) + "\"";
    std::size_t cut = kLimit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return "\"" + std::string(text.substr(0, cut)) + "\u2026\"";
}

[[noreturn]] void failUnknownValue(const std::string& path, std::string_view value) {
    fail(path, "\"" + path + "\" has the unknown value " + quotedForMessage(value) + ".");
}

std::string indexed(const std::string& path, std::size_t index) {
    return path + "[" + numtext::integer(static_cast<std::int64_t>(index)) + "]";
}

std::string member(const std::string& path, std::string_view key) {
    return path.empty() ? std::string(key) : path + "." + std::string(key);
}

constexpr std::string_view kWholeNumber = "a whole number";

// ---------------------------------------------------------------- DOM reading (small parts)

// The value under `key`, or nullptr when the key is missing or null.
const json* optionalMember(const json& object, std::string_view key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

const json& requiredMember(const json& object, std::string_view key, const std::string& path) {
    auto it = object.find(key);
    if (it == object.end()) failMissing(member(path, key));
    return *it;
}

const json& requireObject(const json& value, const std::string& path) {
    if (!value.is_object()) failType(path, "an object");
    return value;
}

std::string readString(const json& value, const std::string& path) {
    if (!value.is_string()) failType(path, "a string");
    return value.get<std::string>();
}

std::int64_t readInteger(const json& value, const std::string& path) {
    if (value.is_number_unsigned()) {
        auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            fail(path, "\"" + path + "\" is too large.");
        return static_cast<std::int64_t>(u);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    failType(path, kWholeNumber);
}

// A JSON number, or one of the strings that stand for non-finite values.
double readDouble(const json& value, const std::string& path) {
    if (value.is_number()) return value.get<double>();
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        if (text == "Infinity") return std::numeric_limits<double>::infinity();
        if (text == "-Infinity") return -std::numeric_limits<double>::infinity();
        if (text == "NaN") return std::numeric_limits<double>::quiet_NaN();
    }
    failType(path, "a number");
}

bool readBool(const json& value, const std::string& path) {
    if (!value.is_boolean()) failType(path, "true or false");
    return value.get<bool>();
}

std::vector<std::string> readStrings(const json& value, const std::string& path) {
    if (!value.is_array()) failType(path, "an array");
    std::vector<std::string> texts;
    texts.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) texts.push_back(readString(value[i], indexed(path, i)));
    return texts;
}

MarkerCounts readMarkerCounts(const json& value, const std::string& path) {
    requireObject(value, path);
    MarkerCounts counts;
    for (const auto& [marker, count] : value.items()) counts[marker] = readInteger(count, member(path, marker));
    return counts;
}

template <typename E> E readEnum(const json& value, const std::string& path) {
    if (!value.is_string()) failType(path, "a string");
    const auto& text = value.get_ref<const std::string&>();
    auto parsed = fromRawValue<E>(text);
    if (!parsed) failUnknownValue(path, text);
    return *parsed;
}

std::string requiredString(const json& o, std::string_view key, const std::string& path) {
    return readString(requiredMember(o, key, path), member(path, key));
}
std::int64_t requiredInteger(const json& o, std::string_view key, const std::string& path) {
    return readInteger(requiredMember(o, key, path), member(path, key));
}
bool requiredBool(const json& o, std::string_view key, const std::string& path) {
    return readBool(requiredMember(o, key, path), member(path, key));
}
std::vector<std::string> requiredStrings(const json& o, std::string_view key, const std::string& path) {
    return readStrings(requiredMember(o, key, path), member(path, key));
}
template <typename E> E requiredEnum(const json& o, std::string_view key, const std::string& path) {
    return readEnum<E>(requiredMember(o, key, path), member(path, key));
}
std::optional<std::string> optionalString(const json& o, std::string_view key, const std::string& path) {
    const json* value = optionalMember(o, key);
    if (!value) return std::nullopt;
    return readString(*value, member(path, key));
}
std::optional<std::int64_t> optionalInteger(const json& o, std::string_view key, const std::string& path) {
    const json* value = optionalMember(o, key);
    if (!value) return std::nullopt;
    return readInteger(*value, member(path, key));
}
std::optional<double> optionalDouble(const json& o, std::string_view key, const std::string& path) {
    const json* value = optionalMember(o, key);
    if (!value) return std::nullopt;
    return readDouble(*value, member(path, key));
}

std::optional<NumericSummary> optionalNumericSummary(const json& o, std::string_view key, const std::string& path) {
    const json* value = optionalMember(o, key);
    if (!value) return std::nullopt;
    const std::string at = member(path, key);
    requireObject(*value, at);
    NumericSummary summary;
    summary.minimum = readDouble(requiredMember(*value, "minimum", at), member(at, "minimum"));
    summary.maximum = readDouble(requiredMember(*value, "maximum", at), member(at, "maximum"));
    summary.mean = readDouble(requiredMember(*value, "mean", at), member(at, "mean"));
    return summary;
}

DataVariable readVariable(const json& o, const std::string& path) {
    DataVariable v; // stored values are taken as they stand, flags included
    {
        const std::string at = member(path, "id");
        const json& id = requiredMember(o, "id", path);
        if (!id.is_string()) failType(at, "a string");
        auto parsed = UUID::fromText(id.get_ref<const std::string&>());
        if (!parsed) fail(at, "\"" + at + "\" is not a valid identifier.");
        v.id = *parsed;
    }
    v.name = requiredString(o, "name", path);
    v.label = optionalString(o, "label", path);
    v.inferredType = requiredEnum<VariableKind>(o, "inferredType", path);
    v.assignedType = requiredEnum<VariableKind>(o, "assignedType", path);
    v.assignedConstruct = optionalString(o, "assignedConstruct", path);
    if (const json* range = optionalMember(o, "scaleRange")) {
        const std::string at = member(path, "scaleRange");
        requireObject(*range, at);
        v.scaleRange = ScaleRange{optionalDouble(*range, "minimum", at), optionalDouble(*range, "maximum", at)};
    }
    v.includeInReliability = requiredBool(o, "includeInReliability", path);
    v.includeInDescriptives = requiredBool(o, "includeInDescriptives", path);
    v.missingCount = requiredInteger(o, "missingCount", path);
    v.nonMissingCount = requiredInteger(o, "nonMissingCount", path);
    v.uniqueCount = requiredInteger(o, "uniqueCount", path);
    v.numericSummary = optionalNumericSummary(o, "numericSummary", path);
    v.sampleValues = requiredStrings(o, "sampleValues", path);
    v.warnings = requiredStrings(o, "warnings", path);
    return v;
}

ImportColumnSummary readColumnSummary(const json& value, const std::string& path) {
    const json& o = requireObject(value, path);
    ImportColumnSummary c;
    c.columnIndex = requiredInteger(o, "columnIndex", path);
    c.header = requiredString(o, "header", path);
    c.missingCount = requiredInteger(o, "missingCount", path);
    c.nonMissingCount = requiredInteger(o, "nonMissingCount", path);
    c.uniqueNonMissingCount = requiredInteger(o, "uniqueNonMissingCount", path);
    c.numericCount = requiredInteger(o, "numericCount", path);
    c.textCount = requiredInteger(o, "textCount", path);
    c.observedMissingMarkers =
        readMarkerCounts(requiredMember(o, "observedMissingMarkers", path), member(path, "observedMissingMarkers"));
    c.sampleValues = requiredStrings(o, "sampleValues", path);
    c.numericSummary = optionalNumericSummary(o, "numericSummary", path);
    return c;
}

ImportReadinessIssue readIssue(const json& value, const std::string& path) {
    const json& o = requireObject(value, path);
    ImportReadinessIssue issue;
    issue.severity = requiredEnum<ImportReadinessSeverity>(o, "severity", path);
    issue.kind = requiredEnum<ImportReadinessIssueKind>(o, "kind", path);
    issue.message = requiredString(o, "message", path);
    issue.sourceRowNumber = optionalInteger(o, "sourceRowNumber", path);
    issue.columnIndex = optionalInteger(o, "columnIndex", path);
    issue.header = optionalString(o, "header", path);
    issue.expectedColumnCount = optionalInteger(o, "expectedColumnCount", path);
    issue.actualColumnCount = optionalInteger(o, "actualColumnCount", path);
    return issue;
}

template <typename T, typename ReadOne>
std::vector<T> readArrayOf(const json& o, std::string_view key, const std::string& path, ReadOne readOne) {
    const std::string at = member(path, key);
    const json& value = requiredMember(o, key, path);
    if (!value.is_array()) failType(at, "an array");
    std::vector<T> items;
    items.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) items.push_back(readOne(value[i], indexed(at, i)));
    return items;
}

// ---------------------------------------------------------------- SAX reading

// The keys of the metadata record other than the streamed "rowSummaries";
// these small values are collected as a DOM.
constexpr std::array<std::string_view, 12> kMetadataDOMKeys = {
    "sourceKind",          "worksheetName",       "expectedColumnCount",    "rowCount",
    "columnCount",         "totalCellCount",      "missingCellCount",       "nonMissingCellCount",
    "missingValueMarkers", "observedMissingMarkers", "columnSummaries",     "issues"};

bool isMetadataDOMKey(std::string_view key) {
    for (auto k : kMetadataDOMKeys)
        if (k == key) return true;
    return false;
}

// The row summary's keys in field order; bit i of the presence mask is key i.
constexpr std::array<std::string_view, 8> kRowSummaryKeys = {
    "dataRowIndex",          "sourceRowNumber",     "missingCount",    "nonMissingCount",
    "originalColumnCount",   "normalizedColumnCount", "extraFieldCount", "paddedFieldCount"};

std::int64_t* rowSummaryField(ImportRowSummary& r, std::size_t index) {
    switch (index) {
    case 0: return &r.dataRowIndex;
    case 1: return &r.sourceRowNumber;
    case 2: return &r.missingCount;
    case 3: return &r.nonMissingCount;
    case 4: return &r.originalColumnCount;
    case 5: return &r.normalizedColumnCount;
    case 6: return &r.extraFieldCount;
    default: return &r.paddedFieldCount;
    }
}

int rowSummaryKeyIndex(std::string_view key) {
    for (std::size_t i = 0; i < kRowSummaryKeys.size(); ++i)
        if (kRowSummaryKeys[i] == key) return static_cast<int>(i);
    return -1;
}

// One scalar SAX event.
struct Scalar {
    enum class Type { null, boolean, integer, unsignedInteger, floating, string } type;
    bool flag = false;
    std::int64_t integer = 0;
    std::uint64_t unsignedInteger = 0;
    double floating = 0;
    std::string* text = nullptr;

    json toJSON() const {
        switch (type) {
        case Type::null: return json(nullptr);
        case Type::boolean: return json(flag);
        case Type::integer: return json(integer);
        case Type::unsignedInteger: return json(unsignedInteger);
        case Type::floating: return json(floating);
        case Type::string: return json(std::move(*text));
        }
        return json();
    }
};

class DatasetReader {
public:
    using number_integer_t = json::number_integer_t;
    using number_unsigned_t = json::number_unsigned_t;
    using number_float_t = json::number_float_t;
    using string_t = json::string_t;
    using binary_t = json::binary_t;

    // SAX interface.
    bool null() { return scalar({Scalar::Type::null}); }
    bool boolean(bool v) {
        Scalar s{Scalar::Type::boolean};
        s.flag = v;
        return scalar(s);
    }
    bool number_integer(number_integer_t v) {
        Scalar s{Scalar::Type::integer};
        s.integer = v;
        return scalar(s);
    }
    bool number_unsigned(number_unsigned_t v) {
        Scalar s{Scalar::Type::unsignedInteger};
        s.unsignedInteger = v;
        return scalar(s);
    }
    bool number_float(number_float_t v, const string_t&) {
        Scalar s{Scalar::Type::floating};
        s.floating = v;
        return scalar(s);
    }
    bool string(string_t& v) {
        Scalar s{Scalar::Type::string};
        s.text = &v;
        return scalar(s);
    }
    bool binary(binary_t&) { fail("", "it is not valid JSON."); }
    bool start_object(std::size_t) { return startContainer(true); }
    bool start_array(std::size_t) { return startContainer(false); }
    bool end_object() { return endContainer(); }
    bool end_array() { return endContainer(); }
    bool key(string_t& k) {
        frames_.back().key = std::move(k);
        return true;
    }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) {
        fail("", "it is not valid JSON (the fault is near byte " +
                     numtext::integer(static_cast<std::int64_t>(position)) + ").");
    }

    ImportedDataset finish();

private:
    enum class Kind { top, headers, rows, row, variables, metadata, rowSummaries, rowSummary, dom, skip };

    struct Frame {
        Kind kind;
        std::size_t index = 0; // arrays: position of the next element
        std::string key;       // objects: the key of the value being read
        json* dom = nullptr;   // dom: the container being filled
    };

    Frame& top() { return frames_.back(); }
    Frame& parentOf(std::size_t fromTop) { return frames_[frames_.size() - 1 - fromTop]; }

    void push(Frame frame) {
        if (frames_.size() >= kMaximumNestingDepth)
            fail("", "it is nested more than " + numtext::integer(static_cast<std::int64_t>(kMaximumNestingDepth)) +
                         " levels deep.");
        frames_.push_back(std::move(frame));
    }

    // A value finished inside the top frame: arrays move to their next element.
    void valueDone() {
        if (!frames_.empty()) ++top().index;
    }

    std::string rowSummaryPath(std::size_t index) const { return indexed("importMetadata.rowSummaries", index); }

    void resetMetadata() {
        metadataFields_ = json::object();
        rowSummaries_.clear();
        hasRowSummaries_ = false;
        metadata_.reset();
    }

    bool scalar(const Scalar& s);
    bool startContainer(bool isObject);
    bool endContainer();
    void readMetadata();

    std::vector<Frame> frames_;
    bool sawTop_ = false;

    ImportedDataset dataset_;
    bool hasName_ = false, hasHeaders_ = false, hasRows_ = false, hasVariables_ = false;
    Row row_;
    json variable_;

    json metadataFields_ = json::object();
    std::vector<ImportRowSummary> rowSummaries_;
    bool hasRowSummaries_ = false;
    std::optional<ImportReadinessMetadata> metadata_;
    ImportRowSummary rowSummary_;
    unsigned rowSummaryPresent_ = 0;
};

bool DatasetReader::scalar(const Scalar& s) {
    using T = Scalar::Type;
    if (frames_.empty()) fail("", "it does not hold a dataset object.");
    Frame& f = top();
    switch (f.kind) {
    case Kind::top:
        if (f.key == "name") {
            if (s.type != T::string) failType("name", "a string");
            dataset_.name = std::move(*s.text);
            hasName_ = true;
        } else if (f.key == "headers" || f.key == "rows" || f.key == "variables") {
            failType(f.key, "an array");
        } else if (f.key == "importMetadata") {
            if (s.type != T::null) failType("importMetadata", "an object");
            resetMetadata(); // null: rebuilt later
        }
        break;
    case Kind::headers:
        if (s.type != T::string) failType(indexed("headers", f.index), "a string");
        dataset_.headers.push_back(std::move(*s.text));
        break;
    case Kind::rows: failType(indexed("rows", f.index), "an array");
    case Kind::row:
        if (s.type != T::string) failType(indexed(indexed("rows", parentOf(1).index), f.index), "a string");
        row_.emplace_back(std::string_view(*s.text));
        break;
    case Kind::variables: failType(indexed("variables", f.index), "an object");
    case Kind::metadata:
        if (f.key == "rowSummaries") failType("importMetadata.rowSummaries", "an array");
        if (isMetadataDOMKey(f.key)) metadataFields_[f.key] = s.toJSON();
        break;
    case Kind::rowSummaries: failType(rowSummaryPath(f.index), "an object");
    case Kind::rowSummary: {
        const int field = rowSummaryKeyIndex(f.key);
        if (field < 0) break;
        const std::string path = member(rowSummaryPath(parentOf(1).index), f.key);
        std::int64_t value = 0;
        if (s.type == T::integer) {
            value = s.integer;
        } else if (s.type == T::unsignedInteger) {
            if (s.unsignedInteger > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                fail(path, "\"" + path + "\" is too large.");
            value = static_cast<std::int64_t>(s.unsignedInteger);
        } else {
            failType(path, kWholeNumber);
        }
        *rowSummaryField(rowSummary_, static_cast<std::size_t>(field)) = value;
        rowSummaryPresent_ |= 1u << field;
        break;
    }
    case Kind::dom:
        if (f.dom->is_array())
            f.dom->push_back(s.toJSON());
        else
            (*f.dom)[f.key] = s.toJSON();
        break;
    case Kind::skip: break;
    }
    valueDone();
    return true;
}

bool DatasetReader::startContainer(bool isObject) {
    if (frames_.empty()) {
        if (!isObject || sawTop_) fail("", "it does not hold a dataset object.");
        sawTop_ = true;
        push({Kind::top});
        return true;
    }
    Frame& f = top();
    switch (f.kind) {
    case Kind::top: {
        const std::string key = f.key;
        if (key == "name") failType("name", "a string");
        if (key == "headers" || key == "rows" || key == "variables") {
            if (isObject) failType(key, "an array");
            if (key == "headers") {
                dataset_.headers.clear();
                hasHeaders_ = true;
                push({Kind::headers});
            } else if (key == "rows") {
                dataset_.rows.clear();
                hasRows_ = true;
                push({Kind::rows});
            } else {
                dataset_.variables.clear();
                hasVariables_ = true;
                push({Kind::variables});
            }
        } else if (key == "importMetadata") {
            if (!isObject) failType("importMetadata", "an object");
            resetMetadata();
            push({Kind::metadata});
        } else {
            push({Kind::skip});
        }
        return true;
    }
    case Kind::headers: failType(indexed("headers", f.index), "a string");
    case Kind::rows:
        if (isObject) failType(indexed("rows", f.index), "an array");
        row_.clear();
        push({Kind::row});
        return true;
    case Kind::row: failType(indexed(indexed("rows", parentOf(1).index), f.index), "a string");
    case Kind::variables:
        if (!isObject) failType(indexed("variables", f.index), "an object");
        variable_ = json::object();
        push({Kind::dom, 0, {}, &variable_});
        return true;
    case Kind::metadata:
        if (f.key == "rowSummaries") {
            if (isObject) failType("importMetadata.rowSummaries", "an array");
            rowSummaries_.clear();
            hasRowSummaries_ = true;
            push({Kind::rowSummaries});
        } else if (isMetadataDOMKey(f.key)) {
            json& slot = metadataFields_[f.key];
            slot = isObject ? json::object() : json::array();
            push({Kind::dom, 0, {}, &slot});
        } else {
            push({Kind::skip});
        }
        return true;
    case Kind::rowSummaries:
        if (!isObject) failType(rowSummaryPath(f.index), "an object");
        rowSummary_ = {};
        rowSummaryPresent_ = 0;
        push({Kind::rowSummary});
        return true;
    case Kind::rowSummary:
        if (rowSummaryKeyIndex(f.key) >= 0)
            failType(member(rowSummaryPath(parentOf(1).index), f.key), kWholeNumber);
        push({Kind::skip});
        return true;
    case Kind::dom: {
        json child = isObject ? json::object() : json::array();
        json* slot = nullptr;
        if (f.dom->is_array()) {
            f.dom->push_back(std::move(child));
            slot = &f.dom->back();
        } else {
            slot = &((*f.dom)[f.key] = std::move(child));
        }
        push({Kind::dom, 0, {}, slot});
        return true;
    }
    case Kind::skip: push({Kind::skip}); return true;
    }
    return true;
}

bool DatasetReader::endContainer() {
    const Frame finished = std::move(frames_.back());
    frames_.pop_back();
    if (frames_.empty()) return true; // the top-level object
    Frame& parent = top();
    switch (finished.kind) {
    case Kind::row: dataset_.rows.push_back(std::move(row_)); break;
    case Kind::dom:
        if (parent.kind == Kind::variables)
            dataset_.variables.push_back(readVariable(variable_, indexed("variables", parent.index)));
        break;
    case Kind::metadata: readMetadata(); break;
    case Kind::rowSummary: {
        const std::string path = rowSummaryPath(parent.index);
        for (std::size_t i = 0; i < kRowSummaryKeys.size(); ++i)
            if (!(rowSummaryPresent_ & (1u << i))) failMissing(member(path, kRowSummaryKeys[i]));
        rowSummaries_.push_back(rowSummary_);
        break;
    }
    default: break;
    }
    valueDone();
    return true;
}

void DatasetReader::readMetadata() {
    const std::string path = "importMetadata";
    const json& o = metadataFields_;
    ImportReadinessMetadata m;
    m.sourceKind = requiredEnum<ImportSourceKind>(o, "sourceKind", path);
    m.worksheetName = optionalString(o, "worksheetName", path);
    m.expectedColumnCount = requiredInteger(o, "expectedColumnCount", path);
    m.rowCount = requiredInteger(o, "rowCount", path);
    m.columnCount = requiredInteger(o, "columnCount", path);
    m.totalCellCount = requiredInteger(o, "totalCellCount", path);
    m.missingCellCount = requiredInteger(o, "missingCellCount", path);
    m.nonMissingCellCount = requiredInteger(o, "nonMissingCellCount", path);
    m.missingValueMarkers = requiredStrings(o, "missingValueMarkers", path);
    m.observedMissingMarkers = readMarkerCounts(requiredMember(o, "observedMissingMarkers", path),
                                                member(path, "observedMissingMarkers"));
    if (!hasRowSummaries_) failMissing(member(path, "rowSummaries"));
    m.rowSummaries = std::move(rowSummaries_);
    m.columnSummaries = readArrayOf<ImportColumnSummary>(o, "columnSummaries", path, readColumnSummary);
    m.issues = readArrayOf<ImportReadinessIssue>(o, "issues", path, readIssue);
    metadata_ = std::move(m);
    metadataFields_ = json::object();
    rowSummaries_.clear();
}

ImportedDataset DatasetReader::finish() {
    if (!hasName_) failMissing("name");
    if (!hasHeaders_) failMissing("headers");
    if (!hasRows_) failMissing("rows");
    if (!hasVariables_) failMissing("variables");
    if (metadata_) {
        dataset_.importMetadata = std::move(*metadata_);
        return std::move(dataset_);
    }
    // No stored diagnostics: rebuild them from the table as stored (rows are
    // neither padded nor cut), numbering the rows as a header-first source would.
    const auto rowCount = static_cast<std::int64_t>(dataset_.rows.size());
    const auto columnCount = static_cast<std::int64_t>(dataset_.headers.size());
    if (columnCount > 0 && rowCount > kMaximumCellCount / columnCount)
        fail("", "its " + numtext::integer(rowCount) + " rows \u00D7 " + numtext::integer(columnCount) +
                     " columns exceed the limit of " + numtext::integer(kMaximumCellCount) + " cells.");
    std::vector<ImportRowNormalizationReport> reports;
    reports.reserve(dataset_.rows.size());
    for (std::size_t i = 0; i < dataset_.rows.size(); ++i)
        reports.push_back(ImportRowNormalizationReport::make(static_cast<std::int64_t>(i) + 2,
                                                             static_cast<std::int64_t>(dataset_.rows[i].size()),
                                                             columnCount));
    dataset_.importMetadata = ImportReadinessBuilder::metadata(ImportSourceKind::unknown, std::nullopt,
                                                               dataset_.headers, dataset_.rows, reports, {});
    return std::move(dataset_);
}

} // namespace

std::string encode(const ImportedDataset& dataset) {
    JSONWriter w;
    w.reserve(estimatedSize(dataset));
    w.beginObject();
    w.key("headers");
    writeStrings(w, dataset.headers);
    w.key("importMetadata");
    writeMetadata(w, dataset.importMetadata);
    w.key("name");
    w.value(dataset.name);
    w.key("rows");
    w.beginArray();
    for (const auto& row : dataset.rows) writeRow(w, row);
    w.endArray();
    w.key("variables");
    w.beginArray();
    for (const auto& variable : dataset.variables) writeVariable(w, variable);
    w.endArray();
    w.endObject();
    return w.take();
}

void write(const std::filesystem::path& path, const ImportedDataset& dataset) {
    Files::writeAtomically(path, encode(dataset));
}

ImportedDataset decode(std::string_view text) {
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) fail("", "it is empty.");
    DatasetReader reader;
    const char* begin = text.data();
    if (!json::sax_parse(begin, begin + text.size(), &reader)) fail("", "it is not valid JSON.");
    return reader.finish();
}

ImportedDataset read(const std::filesystem::path& path) { return decode(Files::readAll(path)); }

} // namespace vantrel::DatasetJSON
