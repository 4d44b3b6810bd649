#include "VantrelCore/support/JSONWriter.hpp"

#include "VantrelCore/support/JSON.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <charconv>
#include <stdexcept>

namespace vantrel {

namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// Bytes that cannot be copied straight: control characters, quote, backslash
// and every non-ASCII byte (those go through UTF-8 validation).
constexpr std::array<bool, 256> makeAttentionTable() {
    std::array<bool, 256> table{};
    for (int c = 0; c < 0x20; ++c) table[static_cast<std::size_t>(c)] = true;
    table['"'] = true;
    table['\\'] = true;
    for (int c = 0x80; c < 0x100; ++c) table[static_cast<std::size_t>(c)] = true;
    return table;
}
constexpr std::array<bool, 256> kNeedsAttention = makeAttentionTable();

void appendEscapedASCII(std::string& out, unsigned char c) {
    switch (c) {
    case '\b': out += "\\b"; return;
    case '\t': out += "\\t"; return;
    case '\n': out += "\\n"; return;
    case '\f': out += "\\f"; return;
    case '\r': out += "\\r"; return;
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    default: break;
    }
    if (c < 0x20) {
        static constexpr char hex[] = "0123456789abcdef";
        out += "\\u00";
        out.push_back(hex[c >> 4]);
        out.push_back(hex[c & 0x0F]);
        return;
    }
    out.push_back(static_cast<char>(c));
}

} // namespace

void JSONWriter::appendQuoted(std::string& out, std::string_view text) {
    out.push_back('"');
    const std::size_t n = text.size();
    std::size_t i = 0;
    // A multi-byte sequence in progress: bytes still expected, the allowed
    // range of the next one, and where its first byte went in `out`.
    int pending = 0;
    unsigned char low = 0x80, high = 0xBF;
    std::size_t sequenceStart = 0;
    while (i < n) {
        if (pending == 0) {
            std::size_t runEnd = i;
            while (runEnd < n && !kNeedsAttention[static_cast<unsigned char>(text[runEnd])]) ++runEnd;
            out.append(text.data() + i, runEnd - i);
            i = runEnd;
            if (i == n) break;
        }
        const auto c = static_cast<unsigned char>(text[i]);
        if (pending > 0) {
            if (c >= low && c <= high) {
                out.push_back(static_cast<char>(c));
                --pending;
                low = 0x80;
                high = 0xBF;
                ++i;
            } else {
                // The sequence broke off: one replacement for it, and the
                // offending byte is read again on its own.
                out.resize(sequenceStart);
                out += kReplacementCharacter;
                pending = 0;
            }
            continue;
        }
        ++i;
        if (c < 0x80) {
            appendEscapedASCII(out, c);
            continue;
        }
        // Lead bytes and the range of the byte after them (well-formed UTF-8:
        // no overlong forms, no surrogates, nothing above U+10FFFF).
        low = 0x80;
        high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            pending = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            pending = 2;
            if (c == 0xE0) low = 0xA0;
            if (c == 0xED) high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            pending = 3;
            if (c == 0xF0) low = 0x90;
            if (c == 0xF4) high = 0x8F;
        } else {
            out += kReplacementCharacter; // a byte that can start nothing
            continue;
        }
        sequenceStart = out.size();
        out.push_back(static_cast<char>(c));
    }
    if (pending > 0) {
        // The text ended inside a sequence.
        out.resize(sequenceStart);
        out += kReplacementCharacter;
    }
    out.push_back('"');
}

void JSONWriter::appendDouble(std::string& out, double number) {
    if (const std::string_view name = json::nonFiniteName(number); !name.empty()) {
        appendQuoted(out, name);
        return;
    }
    // nlohmann's own shortest form, so the bytes match its dump ("5.0", "1e-07").
    std::array<char, 64> buffer{};
    char* end = nlohmann::detail::to_chars(buffer.data(), buffer.data() + buffer.size(), number);
    out.append(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
}

void JSONWriter::newLineAndIndent(std::size_t depth) {
    out_.push_back('\n');
    out_.append(2 * depth, ' ');
}

void JSONWriter::beforeValue() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (levels_.empty()) {
        if (wroteTopLevel_) throw std::logic_error("JSONWriter: a second top-level value");
        wroteTopLevel_ = true;
        return;
    }
    if (levels_.back().isObject) throw std::logic_error("JSONWriter: a value inside an object needs a key");
    beforeMember();
}

void JSONWriter::beforeMember() {
    Level& level = levels_.back();
    if (!level.empty) out_.push_back(',');
    level.empty = false;
    if (!level.oneLine) newLineAndIndent(levels_.size());
}

void JSONWriter::beginObject(Layout layout) {
    beforeValue();
    out_.push_back('{');
    levels_.push_back({true, true, layout == Layout::oneLine || onOneLine()});
}

void JSONWriter::beginArray(Layout layout) {
    beforeValue();
    out_.push_back('[');
    levels_.push_back({false, true, layout == Layout::oneLine || onOneLine()});
}

void JSONWriter::endObject() {
    if (levels_.empty() || !levels_.back().isObject || afterKey_)
        throw std::logic_error("JSONWriter: endObject without an open object");
    const Level closed = levels_.back();
    levels_.pop_back();
    if (!closed.empty && !closed.oneLine) newLineAndIndent(levels_.size());
    out_.push_back('}');
}

void JSONWriter::endArray() {
    if (levels_.empty() || levels_.back().isObject) throw std::logic_error("JSONWriter: endArray without an open array");
    const Level closed = levels_.back();
    levels_.pop_back();
    if (!closed.empty && !closed.oneLine) newLineAndIndent(levels_.size());
    out_.push_back(']');
}

void JSONWriter::key(std::string_view name) {
    if (levels_.empty() || !levels_.back().isObject || afterKey_)
        throw std::logic_error("JSONWriter: key outside an object");
    beforeMember();
    appendQuoted(out_, name);
    out_ += onOneLine() ? ":" : ": ";
    afterKey_ = true;
}

void JSONWriter::value(std::string_view text) {
    beforeValue();
    appendQuoted(out_, text);
}

void JSONWriter::value(std::int64_t number) {
    beforeValue();
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    out_.append(buffer, result.ptr);
}

void JSONWriter::value(double number) {
    beforeValue();
    appendDouble(out_, number);
}

void JSONWriter::value(bool flag) {
    beforeValue();
    out_ += flag ? "true" : "false";
}

void JSONWriter::null() {
    beforeValue();
    out_ += "null";
}

std::string JSONWriter::take() {
    std::string result = std::move(out_);
    out_.clear();
    levels_.clear();
    afterKey_ = false;
    wroteTopLevel_ = false;
    return result;
}

} // namespace vantrel
