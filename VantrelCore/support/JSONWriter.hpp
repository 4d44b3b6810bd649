#pragma once

// A streaming JSON writer for the large records. It appends pretty-printed
// JSON to a string, byte for byte what nlohmann::json::dump(2, ' ', false,
// error_handler_t::replace) writes for the same document: two-space indent,
// ": " after keys, "[]" and "{}" for empty containers, the shortest round-trip
// double with a ".0" for whole values, control characters escaped, other text
// copied as UTF-8 with invalid bytes replaced by U+FFFD. A container begun on
// one line (a table's row, a per-row record) is written whole on the line it
// starts on, as nlohmann's dump() writes it without indent: no spaces, no
// line breaks, also in the containers inside it.
//
// Non-finite doubles are written as the strings "Infinity", "-Infinity" and
// "NaN" (the system's one rule, json::nonFiniteName in support/JSON.hpp;
// readers take them back as numbers).
//
// The writer does not sort: callers emit keys in sorted order themselves.

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

class JSONWriter {
public:
    JSONWriter() = default;
    // Appends to `output` (whose existing content is kept).
    explicit JSONWriter(std::string output) : out_(std::move(output)) {}

    // Each member on a line of its own, or all on the line the container starts on.
    enum class Layout { indented, oneLine };

    void beginObject(Layout layout = Layout::indented);
    void endObject();
    void beginArray(Layout layout = Layout::indented);
    void endArray();

    // The key of the next member; only inside an object.
    void key(std::string_view name);

    void value(std::string_view text);
    void value(const char* text) { value(std::string_view(text)); }
    void value(std::int64_t number);
    void value(double number);
    void value(bool flag);
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    void value(T number) {
        value(static_cast<std::int64_t>(number));
    }
    void null();

    // Reserves room for about this many more bytes.
    void reserve(std::size_t additional) { out_.reserve(out_.size() + additional); }

    const std::string& output() const { return out_; }
    // The text written; the writer is left empty.
    std::string take();

    // Appends the JSON string literal of `text` (quotes included), escaped as
    // above. Exposed for callers that format single values.
    static void appendQuoted(std::string& out, std::string_view text);
    // Appends a finite or non-finite double as above.
    static void appendDouble(std::string& out, double number);

private:
    struct Level {
        bool isObject = false;
        bool empty = true;
        bool oneLine = false;
    };

    void beforeValue();
    // Before a member of the innermost container: the comma after the one
    // before it, then a new indented line unless the container is on one line.
    void beforeMember();
    bool onOneLine() const { return !levels_.empty() && levels_.back().oneLine; }
    void newLineAndIndent(std::size_t depth);

    std::string out_;
    std::vector<Level> levels_;
    bool afterKey_ = false;
    bool wroteTopLevel_ = false;
};

} // namespace vantrel
