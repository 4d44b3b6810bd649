// Decoding of "qual/workspace.json": a SAX reader that streams the four record
// lists element by element (each element is collected as a small DOM and read
// strictly through json::Value; the coded answers go field by field straight
// into their records), and collects the few other top-level members as a DOM
// to read them with the top level's tolerance.

#include "project-model/qual/OrraQualWorkspace.hpp"

#include "VantrelCore/support/Cancellation.hpp"
#include "VantrelCore/support/RecordSAX.hpp"
#include "VantrelCore/support/NumberText.hpp"

#include <utility>

namespace orra::OrraQualWorkspaceJSON {

namespace {

using DOM = nlohmann::json;
using vantrel::json::JSONDecodingError;
using vantrel::json::Value;

// Every decoding fault is thrown rather than returned, which stops the SAX parse at once.
[[noreturn]] void fail(std::string_view detail) { throw JSONDecodingError(kRecord, detail); }

// keyPath names where the wrong type was met, such as "codes" or "applications[2].memo"; an empty
// path means the document itself.
[[noreturn]] void failType(std::string keyPath, std::string_view expected) {
    throw JSONDecodingError::wrongType(kRecord, std::move(keyPath), expected);
}

// indexed("themes", 3) gives "themes[3]", the path that errors about one list element carry.
std::string indexed(std::string_view path, std::size_t index) {
    return std::string(path) + "[" + vantrel::numtext::integer(static_cast<std::int64_t>(index)) + "]";
}

enum class List { codes, themes, applications, quotes };

// Only these four keys are streamed element by element; any other key gives nullopt.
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

// The members other than the four lists, collected to be read at the end.
bool isTopLevelField(std::string_view key) {
    // True for the keys of the workspace's field list other than the four lists; unknown keys give
    // false and their values are skipped.
    return !listOf(key) && vantrel::json::hasField<OrraQualWorkspace>(key);
}

// A handler for nlohmann's sax_parse. Each callback returns true, and every fault is thrown
// instead. A stack of frames records what each open container is being read into.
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
    // The key stays on the open object's frame until its value arrives; the object's next key
    // replaces it.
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
    // top is the root object, list one of the four streamed arrays, dom a value collected as a
    // DOM, skip an ignored value, application a streamed coded answer and response its nested
    // response object.
    enum class Kind { top, list, dom, skip, application, response };

    struct Frame {
        Kind kind;
        std::string key;    // objects: the key of the value being read
        DOM* dom = nullptr; // dom: the container being filled
    };

    Frame& top() { return frames_.back(); }

    // Every open container has a frame, the root included, so a 65th level of nesting is refused
    // before it is entered.
    void push(Frame frame) {
        if (frames_.size() >= kMaximumNestingDepth)
            fail("it is nested more than " +
                 vantrel::numtext::integer(static_cast<std::int64_t>(kMaximumNestingDepth)) + " levels deep");
        frames_.push_back(std::move(frame));
    }

    // Reads a finished list element strictly into its list.
    void readElement();
    // Error paths name the element by index: "applications[4].response.rowIndex" is the fifth
    // coded answer's row.
    std::string applicationPath() const { return indexed("applications", listIndex_); }
    std::string applicationPath(std::string_view key) const { return applicationPath() + "." + std::string(key); }
    std::string responsePath(std::string_view key) const {
        return applicationPath("response") + "." + std::string(key);
    }
    void clearList(List list);

    bool scalar(DOM&& value);
    bool startContainer(bool isObject);
    bool endContainer();

    std::vector<Frame> frames_;
    bool sawTop_ = false;
    vantrel::Cancellation::Steps stops_{"qualitative workspace decoding", vantrel::json::kEventsBetweenStopChecks};

    OrraQualWorkspace workspace_;
    // Holds the members other than the lists, so that finish reads them with the top level's
    // tolerance once the whole document has been seen.
    DOM topFields_ = DOM::object();
    List list_ = List::codes;   // the list being streamed
    std::size_t listIndex_ = 0; // the position of its next element
    DOM element_;
    // The coded answers are by far the largest list: they are read field by
    // field straight from the SAX events.
    vantrel::json::StreamedRecord<OrraQualCodeApplication> application_{kRecord};
    vantrel::json::StreamedRecord<OrraQualResponseRef> response_{kRecord};
};

// Clearing when a list starts makes a repeated key replace the earlier list rather than add to it;
// a null list leaves it empty.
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
    stops_.step();
    // With no frame open, the document itself is a scalar, which is refused as not an object.
    if (frames_.empty()) failType({}, "an object");
    Frame& f = top();
    switch (f.kind) {
    case Kind::top:
        if (auto list = listOf(f.key)) {
            if (!value.is_null()) failType(f.key, "an array");
            clearList(*list); // null: the empty list
        } else if (isTopLevelField(f.key)) {
            // A repeated member overwrites the earlier value; a null is kept here and later takes
            // the member's default.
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
    case Kind::application:
        // The value goes into the named field of the streamed coded answer; the lambda gives the
        // error path, such as "applications[2].memo".
        application_.scalar(f.key, value, [&](const std::string& key) { return applicationPath(key); });
        break;
    case Kind::response:
        response_.scalar(f.key, value, [&](const std::string& key) { return responsePath(key); });
        break;
    case Kind::skip: break;
    }
    return true;
}

bool WorkspaceReader::startContainer(bool isObject) {
    stops_.step();
    if (frames_.empty()) {
        // The root must be an object; a second root container is refused the same way.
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
            // A list starts afresh each time its key is met, with its indices counted from 0.
            clearList(*list);
            list_ = *list;
            listIndex_ = 0;
            push({Kind::list});
        } else if (isTopLevelField(f.key)) {
            // The slot gets a new empty container, so a repeated member is replaced, not merged;
            // topFields_ is not touched again until this frame ends, so the slot's address stays
            // valid.
            DOM& slot = topFields_[f.key];
            slot = isObject ? DOM::object() : DOM::array();
            push({Kind::dom, {}, &slot});
        } else {
            // An unknown top-level container is skipped whole; its nested containers push skip
            // frames so the end events stay paired.
            push({Kind::skip});
        }
        return true;
    case Kind::list:
        // Only object elements of the applications list are streamed; an array element there goes
        // to the DOM path, where the strict reader reports it.
        if (list_ == List::applications && isObject) {
            application_.begin();
            push({Kind::application});
            return true;
        }
        element_ = isObject ? DOM::object() : DOM::array();
        push({Kind::dom, {}, &element_});
        return true;
    case Kind::application:
        // A container that the streamed record accepts is read as the nested response; any other
        // one is skipped frame by frame.
        if (application_.startContainer(f.key, isObject, [&](const std::string& key) { return applicationPath(key); })) {
            response_.begin(); // the one nested record of a coded answer
            push({Kind::response});
        } else {
            push({Kind::skip});
        }
        return true;
    case Kind::response:
        response_.startContainer(f.key, isObject, [&](const std::string& key) { return responsePath(key); });
        // The response's fields are read only as scalars, so this container's contents are
        // skipped.
        push({Kind::skip});
        return true;
    case Kind::dom: {
        // The child is created inside its parent, and its address becomes the next frame's target;
        // the parent is not changed until that frame ends.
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
    // Worked out before popping, because afterwards the list frame is on top and a finished
    // element can no longer be told apart.
    const bool wasElement =
        finished == Kind::dom && frames_.size() >= 2 && frames_[frames_.size() - 2].kind == Kind::list;
    frames_.pop_back();
    if (wasElement) readElement();
    // A streamed coded answer is completed, appended and counted, as a DOM element is in
    // readElement.
    if (finished == Kind::application) {
        workspace_.applications.push_back(
            std::move(application_.finish([&](const std::string& key) { return applicationPath(key); })));
        ++listIndex_;
    }
    // The finished response becomes the coded answer's response field before the answer itself
    // ends.
    if (finished == Kind::response)
        application_.set("response", std::move(response_.finish([&](const std::string& key) { return responsePath(key); })));
    return true;
}

OrraQualWorkspace WorkspaceReader::finish(std::optional<std::chrono::sys_seconds> loadTime) {
    // Set first, so that a missing or null updatedAt member keeps this time; a present member
    // overwrites it.
    workspace_.updatedAt =
        loadTime.value_or(std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()));
    vantrel::json::readFields(Value(topFields_, kRecord), workspace_); // the lists are not among them
    return std::move(workspace_);
}

} // namespace

OrraQualWorkspace decode(std::string_view bytes, std::optional<std::chrono::sys_seconds> loadTime) {
    WorkspaceReader reader;
    const char* begin = bytes.data();
    // Any text after the single JSON value is a parse error that reaches parse_error; a false
    // result without a thrown error is also reported as invalid JSON.
    if (!DOM::sax_parse(begin, begin + bytes.size(), &reader)) fail("it is not valid JSON");
    return reader.finish(loadTime);
}

} // namespace orra::OrraQualWorkspaceJSON
