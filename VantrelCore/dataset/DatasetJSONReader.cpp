// Decoding of "dataset.json": a SAX reader that streams the big parts (the rows
// and the per-row summaries) straight into the records and collects the small
// parts (each variable, the rest of the import metadata) as DOMs for
// DatasetJSONParts to read.

#include "VantrelCore/dataset/DatasetJSON.hpp"

#include "VantrelCore/dataset/DatasetJSONParts.hpp"
#include "VantrelCore/dataset/TableBuilder.hpp"
#include "VantrelCore/import/ImportReadinessBuilder.hpp"
#include "VantrelCore/import/TableLimits.hpp"
#include "VantrelCore/support/Cancellation.hpp"
#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/JSONDOM.hpp"
#include "VantrelCore/support/NumberText.hpp"
#include "VantrelCore/support/ThreadPool.hpp"

#include <array>
#include <limits>
#include <numeric>
#include <optional>
#include <utility>

namespace vantrel::DatasetJSON {

namespace {

using DOM = nlohmann::json;
using DatasetJSONParts::kRecord;

// Faults the reader finds itself, worded as json::Value words its own. A
// detail without a key path is about the whole file.
[[noreturn]] void fail(std::string_view detail) { throw json::JSONDecodingError(kRecord, detail); }

[[noreturn]] void failMissing(std::string keyPath) {
    throw json::JSONDecodingError::missingKey(kRecord, std::move(keyPath));
}

[[noreturn]] void failType(std::string keyPath, std::string_view expected) {
    throw json::JSONDecodingError::wrongType(kRecord, std::move(keyPath), expected);
}

constexpr std::string_view kWholeNumber = "a whole number";

std::string indexed(const std::string& path, std::size_t index) {
    return path + "[" + numtext::integer(static_cast<std::int64_t>(index)) + "]";
}

std::string member(const std::string& path, std::string_view key) { return path + "." + std::string(key); }

// The keys of the metadata record other than the streamed "rowSummaries";
// these small values are collected as a DOM.
constexpr std::array<std::string_view, 14> kMetadataDOMKeys = {
    "sourceKind",          "worksheetName",          "expectedColumnCount", "rowCount",
    "columnCount",         "totalCellCount",         "missingCellCount",    "nonMissingCellCount",
    "missingValueMarkers", "observedMissingMarkers", "columnSummaries",     "issues",
    "notes",               "decimalMark"};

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

    DOM toJSON() const {
        switch (type) {
        case Type::null: return DOM(nullptr);
        case Type::boolean: return DOM(flag);
        case Type::integer: return DOM(integer);
        case Type::unsignedInteger: return DOM(unsignedInteger);
        case Type::floating: return DOM(floating);
        case Type::string: return DOM(std::move(*text));
        }
        return DOM();
    }
};

class DatasetReader {
public:
    using number_integer_t = DOM::number_integer_t;
    using number_unsigned_t = DOM::number_unsigned_t;
    using number_float_t = DOM::number_float_t;
    using string_t = DOM::string_t;
    using binary_t = DOM::binary_t;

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
    bool binary(binary_t&) { fail("it is not valid JSON"); }
    bool start_object(std::size_t) { return startContainer(true); }
    bool start_array(std::size_t) { return startContainer(false); }
    bool end_object() { return endContainer(); }
    bool end_array() { return endContainer(); }
    bool key(string_t& k) {
        frames_.back().key = std::move(k);
        return true;
    }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) {
        fail("it is not valid JSON (the fault is near byte " + numtext::integer(static_cast<std::int64_t>(position)) +
             ")");
    }

    ImportedDataset finish();

private:
    enum class Kind { top, headers, rows, row, variables, metadata, rowSummaries, rowSummary, dom, skip };

    struct Frame {
        Kind kind;
        std::size_t index = 0; // arrays: position of the next element
        std::string key;       // objects: the key of the value being read
        DOM* dom = nullptr;    // dom: the container being filled
    };

    Frame& top() { return frames_.back(); }
    Frame& parentOf(std::size_t fromTop) { return frames_[frames_.size() - 1 - fromTop]; }

    void push(Frame frame) {
        if (frames_.size() >= kMaximumNestingDepth)
            fail("it is nested more than " + numtext::integer(static_cast<std::int64_t>(kMaximumNestingDepth)) +
                 " levels deep");
        frames_.push_back(std::move(frame));
    }

    // A value finished inside the top frame: arrays move to their next element.
    void valueDone() {
        if (!frames_.empty()) ++top().index;
    }

    std::string rowSummaryPath(std::size_t index) const { return indexed("importMetadata.rowSummaries", index); }

    void resetMetadata() {
        metadataFields_ = DOM::object();
        rowSummaries_.reset();
        metadata_.reset();
    }

    bool scalar(const Scalar& s);
    bool startContainer(bool isObject);
    bool endContainer();
    void readMetadata();

    std::vector<Frame> frames_;
    bool sawTop_ = false;
    Cancellation::Steps stops_{"dataset decoding", json::kEventsBetweenStopChecks};

    ImportedDataset dataset_;
    bool hasName_ = false, hasHeaders_ = false, hasRows_ = false, hasVariables_ = false;
    TableBuilder rows_; // the rows read so far, their long texts in one arena
    DOM variable_;
    std::vector<std::size_t> uncounted_; // variables stored without their count of cells written as numbers
    bool decimalMarkStored_ = false;     // the metadata held the file's decimal mark

    DOM metadataFields_ = DOM::object();
    std::optional<ImportRowSummaries> rowSummaries_; // nothing until the key is seen
    std::optional<ImportReadinessMetadata> metadata_;
    ImportRowSummary rowSummary_;
    unsigned rowSummaryPresent_ = 0;
};

bool DatasetReader::scalar(const Scalar& s) {
    using T = Scalar::Type;
    stops_.step();
    if (frames_.empty()) fail("it does not hold a dataset object");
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
        rows_.addCell(*s.text);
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
        std::int64_t value = 0;
        if (s.type == T::integer) {
            value = s.integer;
        } else if (s.type == T::unsignedInteger &&
                   s.unsignedInteger <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            value = static_cast<std::int64_t>(s.unsignedInteger);
        } else {
            // Not an int64: json::Value says why, as it does for every other integer.
            const DOM scalarValue = s.toJSON();
            value = json::Value(scalarValue, kRecord, member(rowSummaryPath(parentOf(1).index), f.key)).asInt();
        }
        *rowSummaryField(rowSummary_, static_cast<std::size_t>(field)) = value;
        rowSummaryPresent_ |= 1u << field;
        break;
    }
    case Kind::dom:
        json::place(*f.dom, f.key, s.toJSON());
        break;
    case Kind::skip: break;
    }
    valueDone();
    return true;
}

bool DatasetReader::startContainer(bool isObject) {
    stops_.step();
    if (frames_.empty()) {
        if (!isObject || sawTop_) fail("it does not hold a dataset object");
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
                rows_ = TableBuilder();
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
        push({Kind::row});
        return true;
    case Kind::row: failType(indexed(indexed("rows", parentOf(1).index), f.index), "a string");
    case Kind::variables:
        if (!isObject) failType(indexed("variables", f.index), "an object");
        variable_ = DOM::object();
        push({Kind::dom, 0, {}, &variable_});
        return true;
    case Kind::metadata:
        if (f.key == "rowSummaries") {
            if (isObject) failType("importMetadata.rowSummaries", "an array");
            rowSummaries_.emplace();
            push({Kind::rowSummaries});
        } else if (isMetadataDOMKey(f.key)) {
            DOM& slot = metadataFields_[f.key];
            slot = isObject ? DOM::object() : DOM::array();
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
        DOM* slot = &json::place(*f.dom, f.key, isObject ? DOM::object() : DOM::array());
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
    case Kind::row: rows_.endRow(); break;
    case Kind::dom:
        if (parent.kind == Kind::variables) {
            bool counted = false;
            dataset_.variables.push_back(DatasetJSONParts::readVariable(
                json::Value(variable_, kRecord, indexed("variables", parent.index)), &counted));
            if (!counted) uncounted_.push_back(dataset_.variables.size() - 1);
        }
        break;
    case Kind::metadata: readMetadata(); break;
    case Kind::rowSummary: {
        const std::string path = rowSummaryPath(parent.index);
        for (std::size_t i = 0; i < kRowSummaryKeys.size(); ++i)
            if (!(rowSummaryPresent_ & (1u << i))) failMissing(member(path, kRowSummaryKeys[i]));
        rowSummaries_->push_back(rowSummary_);
        break;
    }
    default: break;
    }
    valueDone();
    return true;
}

void DatasetReader::readMetadata() {
    metadata_ = DatasetJSONParts::readMetadata(json::Value(metadataFields_, kRecord, "importMetadata"),
                                               std::move(rowSummaries_), &decimalMarkStored_);
    metadataFields_ = DOM::object();
    rowSummaries_.reset();
}

ImportedDataset DatasetReader::finish() {
    if (!hasName_) failMissing("name");
    if (!hasHeaders_) failMissing("headers");
    if (!hasRows_) failMissing("rows");
    if (!hasVariables_) failMissing("variables");
    dataset_.rows = std::move(rows_).build();
    // A file written before the counts were kept, or before the decimal mark
    // was decided (whose counts took "1,2" among lists for a number): every
    // variable counted from its column, with the full stop it was read with,
    // once, here.
    if (!decimalMarkStored_) {
        uncounted_.resize(dataset_.variables.size());
        std::iota(uncounted_.begin(), uncounted_.end(), std::size_t{0});
    }
    const DecimalMark mark = metadata_ ? metadata_->decimalMark : DecimalMark::point;
    ThreadPool::parallelFor(uncounted_.size(), [&](std::size_t k) {
        DataVariable& variable = dataset_.variables[uncounted_[k]];
        const std::optional<std::size_t> column = dataset_.columnIndex(variable.name);
        if (!column) return;
        const MarkedNumbers marked = numberWritings(dataset_.rows, *column).read(mark, variable.nonMissingCount);
        variable.numberLikeCount = marked.numberLike;
        variable.decimalCommaCount = marked.decimalCommas;
        variable.thousandsMarkCount = marked.thousandsMarks;
        variable.numbersUnread = marked.unread;
    });
    if (metadata_) {
        dataset_.importMetadata = std::move(*metadata_);
        return std::move(dataset_);
    }
    // No stored diagnostics: rebuild them from the table as stored (rows are
    // neither padded nor cut), numbering the rows as a header-first source would.
    const auto rowCount = static_cast<std::int64_t>(dataset_.rows.size());
    const auto columnCount = static_cast<std::int64_t>(dataset_.headers.size());
    if (columnCount > 0 && rowCount > kMaximumCellCount / columnCount)
        fail("its " + numtext::integer(rowCount) + " rows \u00D7 " + numtext::integer(columnCount) +
             " columns exceed the limit of " + numtext::integer(kMaximumCellCount) + " cells");
    dataset_.importMetadata =
        ImportReadinessBuilder::metadata(ImportSourceKind::unknown, std::nullopt, dataset_.headers, dataset_.rows,
                                         ImportReadinessBuilder::reportsOfRowsAsKept(dataset_.rows, columnCount), {});
    return std::move(dataset_);
}

} // namespace

ImportedDataset decode(std::string_view text) {
    try {
        if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) fail("it is empty");
        DatasetReader reader;
        const char* begin = text.data();
        if (!DOM::sax_parse(begin, begin + text.size(), &reader)) fail("it is not valid JSON");
        return reader.finish();
    } catch (const json::JSONDecodingError& error) {
        // Every fault, found here or by json::Value, as the dataset's own error.
        throw DatasetDecodingError(error);
    }
}

ImportedDataset read(const std::filesystem::path& path) { return decode(Files::readAll(path)); }

} // namespace vantrel::DatasetJSON
