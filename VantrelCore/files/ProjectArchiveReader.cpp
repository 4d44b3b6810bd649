// Decoding of a project archive: a SAX reader that streams the table's rows
// straight into their cells, counting them, and collects every other member
// of the archive as a small DOM, read strictly through json::Value.

#include "VantrelCore/files/ProjectArchive.hpp"

#include "VantrelCore/dataset/DatasetJSONParts.hpp"
#include "VantrelCore/support/JSON.hpp"
#include "VantrelCore/support/JSONDOM.hpp"
#include "VantrelCore/support/NumberText.hpp"

#include <array>
#include <iterator>
#include <utility>

namespace vantrel {
namespace {

using DOM = nlohmann::json;

constexpr std::string_view kArchiveRecord = "project archive";

// The archive's members other than "rows", collected as DOMs.
constexpr std::array<std::string_view, 9> kDOMKeys{"schemaVersion",     "engineVersion", "datasetName",
                                                   "headers",           "variableStates", "transformationLog",
                                                   "settings",          "createdAt",     "modifiedAt"};

bool isDOMKey(std::string_view key) {
    for (std::string_view k : kDOMKeys)
        if (k == key) return true;
    return false;
}

[[noreturn]] void fail(std::string_view detail) { throw json::JSONDecodingError(kArchiveRecord, detail); }

[[noreturn]] void failType(std::string keyPath, std::string_view expected) {
    throw json::JSONDecodingError::wrongType(kArchiveRecord, std::move(keyPath), expected);
}

std::string indexed(std::string_view path, std::size_t index) {
    return std::string(path) + "[" + numtext::integer(static_cast<std::int64_t>(index)) + "]";
}

class ArchiveReader {
public:
    using number_integer_t = DOM::number_integer_t;
    using number_unsigned_t = DOM::number_unsigned_t;
    using number_float_t = DOM::number_float_t;
    using string_t = DOM::string_t;
    using binary_t = DOM::binary_t;

    explicit ArchiveReader(std::int64_t maximumCellCount) : maximumCellCount_(maximumCellCount) {}

    bool null() { return scalar(DOM(nullptr)); }
    bool boolean(bool v) { return scalar(DOM(v)); }
    bool number_integer(number_integer_t v) { return scalar(DOM(v)); }
    bool number_unsigned(number_unsigned_t v) { return scalar(DOM(v)); }
    bool number_float(number_float_t v, const string_t&) { return scalar(DOM(v)); }
    bool binary(binary_t&) { fail("it is not valid JSON"); }
    bool string(string_t& v) {
        if (!frames_.empty() && top().kind == Kind::row) {
            addCell(v);
            return true;
        }
        return scalar(DOM(std::move(v)));
    }
    bool start_object(std::size_t) { return startContainer(true); }
    bool start_array(std::size_t) { return startContainer(false); }
    bool end_object() { return endContainer(); }
    bool end_array() { return endContainer(); }
    bool key(string_t& k) {
        top().key = std::move(k);
        return true;
    }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) {
        fail("it is not valid JSON (the fault is near byte " + numtext::integer(static_cast<std::int64_t>(position)) +
             ")");
    }

    ProjectArchive finish();

private:
    enum class Kind { top, rows, row, dom, skip };

    struct Frame {
        Kind kind;
        std::size_t index = 0; // arrays: position of the next element
        std::string key;       // objects: the key of the value being read
        DOM* dom = nullptr;    // dom: the container being filled
    };

    Frame& top() { return frames_.back(); }

    void push(Frame frame) {
        if (frames_.size() >= json::kProjectFileDepth)
            fail("it is nested more than " + numtext::integer(static_cast<std::int64_t>(json::kProjectFileDepth)) +
                 " levels deep");
        frames_.push_back(std::move(frame));
    }

    std::string rowPath() const { return indexed("rows", frames_[frames_.size() - 2].index); }

    void addCell(std::string_view text) {
        if (++cellCount_ > maximumCellCount_)
            fail("its rows hold more than " + numtext::integer(maximumCellCount_) + " cells");
        row_.emplace_back(text);
        ++top().index;
    }

    bool scalar(DOM value);
    bool startContainer(bool isObject);
    bool endContainer();

    std::int64_t maximumCellCount_;
    std::int64_t cellCount_ = 0;
    std::vector<Frame> frames_;
    bool sawTop_ = false;
    bool hasRows_ = false;
    std::vector<Row> rows_;
    Row row_;
    DOM parts_ = DOM::object(); // the members other than "rows"
};

bool ArchiveReader::scalar(DOM value) {
    if (frames_.empty()) fail("it does not hold an archive object");
    Frame& f = top();
    switch (f.kind) {
    case Kind::top:
        if (f.key == "rows") failType("rows", "an array");
        if (isDOMKey(f.key)) parts_[f.key] = std::move(value);
        break;
    case Kind::rows: failType(indexed("rows", f.index), "an array");
    case Kind::row: failType(indexed(rowPath(), f.index), "a string");
    case Kind::dom:
        json::place(*f.dom, f.key, std::move(value));
        break;
    case Kind::skip: break;
    }
    ++f.index;
    return true;
}

bool ArchiveReader::startContainer(bool isObject) {
    if (frames_.empty()) {
        if (!isObject || sawTop_) fail("it does not hold an archive object");
        sawTop_ = true;
        push({Kind::top});
        return true;
    }
    Frame& f = top();
    switch (f.kind) {
    case Kind::top:
        if (f.key == "rows") {
            if (isObject) failType("rows", "an array");
            rows_.clear(); // a repeated key replaces the earlier value
            cellCount_ = 0;
            hasRows_ = true;
            push({Kind::rows});
        } else if (isDOMKey(f.key)) {
            DOM& slot = parts_[f.key];
            slot = isObject ? DOM::object() : DOM::array();
            push({Kind::dom, 0, {}, &slot});
        } else {
            push({Kind::skip});
        }
        return true;
    case Kind::rows:
        if (isObject) failType(indexed("rows", f.index), "an array");
        row_.clear();
        push({Kind::row});
        return true;
    case Kind::row: failType(indexed(rowPath(), f.index), "a string");
    case Kind::dom: {
        DOM* slot = &json::place(*f.dom, f.key, isObject ? DOM::object() : DOM::array());
        push({Kind::dom, 0, {}, slot});
        return true;
    }
    case Kind::skip: push({Kind::skip}); return true;
    }
    return true;
}

bool ArchiveReader::endContainer() {
    const Kind finished = top().kind;
    frames_.pop_back();
    if (frames_.empty()) return true; // the archive object
    if (finished == Kind::row) {
        // One allocation of the row's own size; row_ keeps its room for the next row.
        rows_.emplace_back(std::make_move_iterator(row_.begin()), std::make_move_iterator(row_.end()));
        row_.clear();
    }
    ++top().index;
    return true;
}

ProjectVariableState readState(const json::Value& o) {
    o.requireObject();
    ProjectVariableState s;
    s.name = o.requireString("name");
    s.label = o.optionalString("label");
    s.assignedType = o.requireEnum<VariableKind>("assignedType");
    s.assignedConstruct = o.optionalString("assignedConstruct");
    if (const std::optional<json::Value> range = o.optionalObject("scaleRange"))
        s.scaleRange = DatasetJSONParts::readScaleRange(*range);
    s.includeInReliability = o.requireBool("includeInReliability");
    s.includeInDescriptives = o.requireBool("includeInDescriptives");
    s.isReverseCoded = o.optionalBool("isReverseCoded").value_or(false);
    s.isUnreliableFlagged = o.optionalBool("isUnreliableFlagged").value_or(false);
    return s;
}

ProjectArchive ArchiveReader::finish() {
    // Members are checked in field order, so the first fault is the one reported.
    const json::Value o(parts_, kArchiveRecord);
    ProjectArchive a;
    a.schemaVersion = o.requireString("schemaVersion");
    a.engineVersion = o.requireString("engineVersion");
    a.datasetName = o.requireString("datasetName");
    a.headers = o.requireStrings("headers");
    if (!hasRows_) throw json::JSONDecodingError::missingKey(kArchiveRecord, "rows");
    a.rows = std::move(rows_);
    for (const json::Value& state : o.requireArray("variableStates").elements())
        a.variableStates.push_back(readState(state));
    a.transformationLog = o.requireStrings("transformationLog");
    for (const auto& [name, value] : o.requireObject("settings").members()) a.settings[name] = value.asString();
    a.createdAt = o.requireDate("createdAt");
    a.modifiedAt = o.requireDate("modifiedAt");
    return a;
}

} // namespace

ProjectArchive ProjectArchive::decode(std::string_view bytes, std::int64_t maximumCellCount) {
    if (bytes.find_first_not_of(" \t\r\n") == std::string_view::npos) fail("it is empty");
    ArchiveReader reader(maximumCellCount);
    if (!DOM::sax_parse(bytes.data(), bytes.data() + bytes.size(), &reader)) fail("it is not valid JSON");
    return reader.finish();
}

} // namespace vantrel
