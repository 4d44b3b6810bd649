// Decoding of "qual/workspace.json": a SAX reader that streams the four record
// lists element by element (each element is collected as a small DOM and read
// strictly through json::Value), and collects the few other top-level members
// as a DOM to read them with the top level's tolerance.

#include "project-model/qual/OrraQualWorkspace.hpp"

#include "VantrelCore/support/ISODate.hpp"
#include "VantrelCore/support/JSONDOM.hpp"
#include "VantrelCore/support/NumberText.hpp"

#include <utility>

namespace orra::OrraQualWorkspaceJSON {

namespace {

using DOM = nlohmann::json;
using vantrel::json::JSONDecodingError;
using vantrel::json::Value;

[[noreturn]] void fail(std::string_view detail) { throw JSONDecodingError(kRecord, detail); }

[[noreturn]] void failType(std::string keyPath, std::string_view expected) {
    throw JSONDecodingError::wrongType(kRecord, std::move(keyPath), expected);
}

std::string indexed(std::string_view path, std::size_t index) {
    return std::string(path) + "[" + vantrel::numtext::integer(static_cast<std::int64_t>(index)) + "]";
}

enum class List { codes, themes, applications, quotes };

std::optional<List> listOf(std::string_view key) {
    if (key == "codes") return List::codes;
    if (key == "themes") return List::themes;
    if (key == "applications") return List::applications;
    if (key == "quotes") return List::quotes;
    return std::nullopt;
}

std::string_view keyOf(List list) {
    switch (list) {
    case List::codes: return "codes";
    case List::themes: return "themes";
    case List::applications: return "applications";
    case List::quotes: return "quotes";
    }
    return {};
}

bool isTopLevelField(std::string_view key) {
    return key == "formatVersion" || key == "selectedVariableName" || key == "trustworthiness" || key == "updatedAt";
}

// The coded answers are by far the largest list: they are read field by field
// straight from the SAX events. Each value is converted directly; a value of
// the wrong kind is handed to json::Value so the error reads as it does for
// every other record. The key path is only formed for an error.
constexpr unsigned kApplicationID = 1, kApplicationResponse = 2, kApplicationCodeID = 4, kApplicationMemo = 8,
                   kApplicationCreatedAt = 16;
constexpr unsigned kResponseRowIndex = 1, kResponseVariableName = 2;

template <typename Path> std::string takeString(DOM& value, const Path& path) {
    if (value.is_string()) return std::move(value.get_ref<std::string&>());
    return Value(value, kRecord, path()).asString();
}

template <typename Path> vantrel::UUID takeUUID(const DOM& value, const Path& path) {
    if (value.is_string())
        if (auto id = vantrel::UUID::fromText(value.get_ref<const std::string&>())) return *id;
    return Value(value, kRecord, path()).asUUID();
}

template <typename Path> std::chrono::sys_seconds takeDate(const DOM& value, const Path& path) {
    if (value.is_string())
        if (auto date = vantrel::ISODate::parse(value.get_ref<const std::string&>())) return *date;
    return Value(value, kRecord, path()).asDate();
}

template <typename Path> std::int64_t takeInt(const DOM& value, const Path& path) {
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
    return Value(value, kRecord, path()).asInt();
}

class WorkspaceReader {
public:
    using number_integer_t = DOM::number_integer_t;
    using number_unsigned_t = DOM::number_unsigned_t;
    using number_float_t = DOM::number_float_t;
    using string_t = DOM::string_t;
    using binary_t = DOM::binary_t;

    bool null() { return scalar(DOM(nullptr)); }
    bool boolean(bool v) { return scalar(DOM(v)); }
    bool number_integer(number_integer_t v) { return scalar(DOM(v)); }
    bool number_unsigned(number_unsigned_t v) { return scalar(DOM(v)); }
    bool number_float(number_float_t v, const string_t&) { return scalar(DOM(v)); }
    bool string(string_t& v) { return scalar(DOM(std::move(v))); }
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
        fail("it is not valid JSON (the fault is near byte " +
             vantrel::numtext::integer(static_cast<std::int64_t>(position)) + ")");
    }

    OrraQualWorkspace finish(std::optional<std::chrono::sys_seconds> loadTime);

private:
    enum class Kind { top, list, dom, skip, application, response };

    struct Frame {
        Kind kind;
        std::string key;    // objects: the key of the value being read
        DOM* dom = nullptr; // dom: the container being filled
    };

    Frame& top() { return frames_.back(); }

    void push(Frame frame) {
        if (frames_.size() >= kMaximumNestingDepth)
            fail("it is nested more than " +
                 vantrel::numtext::integer(static_cast<std::int64_t>(kMaximumNestingDepth)) + " levels deep");
        frames_.push_back(std::move(frame));
    }

    // Reads a finished list element strictly into its list.
    void readElement();
    std::string applicationPath() const { return indexed("applications", listIndex_); }
    std::string applicationPath(std::string_view key) const { return applicationPath() + "." + std::string(key); }
    std::string responsePath(std::string_view key) const {
        return applicationPath("response") + "." + std::string(key);
    }
    void applicationScalar(const std::string& key, DOM& value);
    void responseScalar(const std::string& key, DOM& value);
    void finishApplication();
    void finishResponse();
    void clearList(List list);

    bool scalar(DOM&& value);
    bool startContainer(bool isObject);
    bool endContainer();

    std::vector<Frame> frames_;
    bool sawTop_ = false;

    OrraQualWorkspace workspace_;
    DOM topFields_ = DOM::object();
    List list_ = List::codes;   // the list being streamed
    std::size_t listIndex_ = 0; // the position of its next element
    DOM element_;
    OrraQualCodeApplication application_;
    unsigned applicationPresent_ = 0;
    unsigned responsePresent_ = 0;
};

void WorkspaceReader::applicationScalar(const std::string& key, DOM& value) {
    if (key == "id") {
        application_.id = takeUUID(value, [&] { return applicationPath(key); });
        applicationPresent_ |= kApplicationID;
    } else if (key == "codeID") {
        application_.codeID = takeUUID(value, [&] { return applicationPath(key); });
        applicationPresent_ |= kApplicationCodeID;
    } else if (key == "createdAt") {
        application_.createdAt = takeDate(value, [&] { return applicationPath(key); });
        applicationPresent_ |= kApplicationCreatedAt;
    } else if (key == "memo") {
        application_.memo = takeString(value, [&] { return applicationPath(key); });
        applicationPresent_ |= kApplicationMemo;
    } else if (key == "excerpt") {
        if (value.is_null())
            application_.excerpt.reset();
        else
            application_.excerpt = takeString(value, [&] { return applicationPath(key); });
    } else if (key == "response") {
        Value(value, kRecord, applicationPath(key)).requireObject(); // a scalar: fails
    }
}

void WorkspaceReader::responseScalar(const std::string& key, DOM& value) {
    if (key == "rowIndex") {
        application_.response.rowIndex = takeInt(value, [&] { return responsePath(key); });
        responsePresent_ |= kResponseRowIndex;
    } else if (key == "variableName") {
        application_.response.variableName = takeString(value, [&] { return responsePath(key); });
        responsePresent_ |= kResponseVariableName;
    }
}

void WorkspaceReader::finishResponse() {
    if (!(responsePresent_ & kResponseRowIndex)) throw JSONDecodingError::missingKey(kRecord, responsePath("rowIndex"));
    if (!(responsePresent_ & kResponseVariableName))
        throw JSONDecodingError::missingKey(kRecord, responsePath("variableName"));
    applicationPresent_ |= kApplicationResponse;
}

void WorkspaceReader::finishApplication() {
    static constexpr std::pair<unsigned, std::string_view> required[] = {
        {kApplicationID, "id"},     {kApplicationResponse, "response"},   {kApplicationCodeID, "codeID"},
        {kApplicationMemo, "memo"}, {kApplicationCreatedAt, "createdAt"},
    };
    for (const auto& [bit, key] : required)
        if (!(applicationPresent_ & bit)) throw JSONDecodingError::missingKey(kRecord, applicationPath(key));
    workspace_.applications.push_back(std::move(application_));
    ++listIndex_;
}

void WorkspaceReader::clearList(List list) {
    switch (list) {
    case List::codes: workspace_.codes.clear(); break;
    case List::themes: workspace_.themes.clear(); break;
    case List::applications: workspace_.applications.clear(); break;
    case List::quotes: workspace_.quotes.clear(); break;
    }
}

void WorkspaceReader::readElement() {
    const Value value(element_, kRecord, indexed(keyOf(list_), listIndex_));
    switch (list_) {
    case List::codes: workspace_.codes.push_back(OrraQualCode::fromJSON(value)); break;
    case List::themes: workspace_.themes.push_back(OrraQualTheme::fromJSON(value)); break;
    case List::applications: workspace_.applications.push_back(OrraQualCodeApplication::fromJSON(value)); break;
    case List::quotes: workspace_.quotes.push_back(OrraQualQuote::fromJSON(value)); break;
    }
    ++listIndex_;
}

bool WorkspaceReader::scalar(DOM&& value) {
    if (frames_.empty()) failType({}, "an object");
    Frame& f = top();
    switch (f.kind) {
    case Kind::top:
        if (auto list = listOf(f.key)) {
            if (!value.is_null()) failType(f.key, "an array");
            clearList(*list); // null: the empty list
        } else if (isTopLevelField(f.key)) {
            topFields_[f.key] = std::move(value);
        }
        break;
    case Kind::list:
        element_ = std::move(value); // not an object: the strict reader says so
        readElement();
        break;
    case Kind::dom:
        vantrel::json::place(*f.dom, f.key, std::move(value));
        break;
    case Kind::application: applicationScalar(f.key, value); break;
    case Kind::response: responseScalar(f.key, value); break;
    case Kind::skip: break;
    }
    return true;
}

bool WorkspaceReader::startContainer(bool isObject) {
    if (frames_.empty()) {
        if (!isObject || sawTop_) failType({}, "an object");
        sawTop_ = true;
        push({Kind::top});
        return true;
    }
    Frame& f = top();
    switch (f.kind) {
    case Kind::top:
        if (auto list = listOf(f.key)) {
            if (isObject) failType(f.key, "an array");
            clearList(*list);
            list_ = *list;
            listIndex_ = 0;
            push({Kind::list});
        } else if (isTopLevelField(f.key)) {
            DOM& slot = topFields_[f.key];
            slot = isObject ? DOM::object() : DOM::array();
            push({Kind::dom, {}, &slot});
        } else {
            push({Kind::skip});
        }
        return true;
    case Kind::list:
        if (list_ == List::applications && isObject) {
            application_ = {};
            applicationPresent_ = 0;
            push({Kind::application});
            return true;
        }
        element_ = isObject ? DOM::object() : DOM::array();
        push({Kind::dom, {}, &element_});
        return true;
    case Kind::application: {
        const std::string& key = f.key;
        const DOM empty = isObject ? DOM::object() : DOM::array();
        if (key == "response") {
            if (!isObject) Value(empty, kRecord, applicationPath(key)).requireObject();
            application_.response = {};
            responsePresent_ = 0;
            push({Kind::response});
            return true;
        }
        if (key == "id" || key == "codeID") takeUUID(empty, [&] { return applicationPath(key); });
        if (key == "createdAt") takeDate(empty, [&] { return applicationPath(key); });
        if (key == "memo" || key == "excerpt") Value(empty, kRecord, applicationPath(key)).asString();
        push({Kind::skip});
        return true;
    }
    case Kind::response: {
        const std::string& key = f.key;
        const DOM empty = isObject ? DOM::object() : DOM::array();
        if (key == "rowIndex") takeInt(empty, [&] { return responsePath(key); });
        if (key == "variableName") Value(empty, kRecord, responsePath(key)).asString();
        push({Kind::skip});
        return true;
    }
    case Kind::dom: {
        DOM* slot = &vantrel::json::place(*f.dom, f.key, isObject ? DOM::object() : DOM::array());
        push({Kind::dom, {}, slot});
        return true;
    }
    case Kind::skip: push({Kind::skip}); return true;
    }
    return true;
}

bool WorkspaceReader::endContainer() {
    const Kind finished = frames_.back().kind;
    const bool wasElement =
        finished == Kind::dom && frames_.size() >= 2 && frames_[frames_.size() - 2].kind == Kind::list;
    frames_.pop_back();
    if (wasElement) readElement();
    if (finished == Kind::application) finishApplication();
    if (finished == Kind::response) finishResponse();
    return true;
}

OrraQualWorkspace WorkspaceReader::finish(std::optional<std::chrono::sys_seconds> loadTime) {
    const Value fields(topFields_, kRecord);
    workspace_.formatVersion = fields.optionalInt("formatVersion").value_or(OrraQualWorkspace::currentVersion);
    workspace_.selectedVariableName = fields.optionalString("selectedVariableName");
    if (auto trust = fields.optional("trustworthiness"))
        workspace_.trustworthiness = OrraQualTrustworthinessRecord::fromJSON(*trust);
    else
        workspace_.trustworthiness = {};
    if (auto updated = fields.optionalDate("updatedAt"))
        workspace_.updatedAt = *updated;
    else
        workspace_.updatedAt =
            loadTime.value_or(std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()));
    return std::move(workspace_);
}

} // namespace

OrraQualWorkspace decode(std::string_view bytes, std::optional<std::chrono::sys_seconds> loadTime) {
    WorkspaceReader reader;
    const char* begin = bytes.data();
    if (!DOM::sax_parse(begin, begin + bytes.size(), &reader)) fail("it is not valid JSON");
    return reader.finish(loadTime);
}

} // namespace orra::OrraQualWorkspaceJSON
