#include "VantrelCore/import/SPSSReader.hpp"

#include "VantrelCore/dataset/TableBuilder.hpp"
#include "VantrelCore/import/TableLimits.hpp"
#include "VantrelCore/support/Cancellation.hpp"
#include "VantrelCore/support/ConsumedPages.hpp"
#include "VantrelCore/support/NumberParsing.hpp"
#include "VantrelCore/support/NumberText.hpp"
#include "VantrelCore/support/Text.hpp"
#include "VantrelCore/support/TextEncoding.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <tuple>

namespace vantrel::SPSSReader {
namespace {

enum class Encoding { utf8, windows1252, latin1, ascii };

// ---- Text decoding ------------------------------------------------------

bool allASCII(std::string_view bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The given encoding, else UTF-8, else Latin-1 (which never fails).
std::string decodeString(std::string_view bytes, Encoding encoding) {
    if (bytes.empty()) return {};
    if (allASCII(bytes)) return std::string(bytes);
    switch (encoding) {
    case Encoding::utf8:
        if (text::isValidUTF8(bytes)) return std::string(bytes);
        break;
    case Encoding::windows1252:
        if (auto decoded = TextEncoding::decodeWindows1252(bytes)) return *decoded;
        break;
    case Encoding::latin1: return TextEncoding::decodeLatin1(bytes);
    case Encoding::ascii: break; // non-ASCII bytes present
    }
    if (text::isValidUTF8(bytes)) return std::string(bytes);
    return TextEncoding::decodeLatin1(bytes);
}

// Trailing spaces and NULs removed; leading ones stay.
std::string_view trimTrailingSpaces(std::string_view s) {
    std::size_t end = s.size();
    while (end > 0 && (s[end - 1] == ' ' || s[end - 1] == '\0')) --end;
    return s.substr(0, end);
}

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Case-insensitive key of a variable name: ASCII upper case; a name with other
// letters is lower-cased through Unicode first, so "Öl" and "öl" meet.
std::string upperKey(std::string_view s) {
    if (allASCII(s)) return upper(s);
    return upper(text::lowercased(s));
}

// ---- Byte reader --------------------------------------------------------

std::int32_t int32At(const unsigned char* p) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                                     (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24));
}

double doubleAt(const unsigned char* p, bool reversed) {
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= static_cast<std::uint64_t>(p[reversed ? 7 - i : i]) << (8 * i);
    return std::bit_cast<double>(bits);
}

class ByteReader {
public:
    explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}

    std::uint64_t remaining() const { return bytes_.size() - pos_; }
    std::size_t position() const { return pos_; }

    std::optional<std::string_view> readBytes(std::int64_t n) {
        if (n < 0 || static_cast<std::uint64_t>(n) > remaining()) return std::nullopt;
        std::string_view out = bytes_.substr(pos_, static_cast<std::size_t>(n));
        pos_ += static_cast<std::size_t>(n);
        return out;
    }
    std::optional<std::int32_t> readInt32LE() {
        auto b = readBytes(4);
        if (!b) return std::nullopt;
        return int32At(reinterpret_cast<const unsigned char*>(b->data()));
    }
    std::optional<double> readDoubleLE() {
        auto b = readBytes(8);
        if (!b) return std::nullopt;
        return doubleAt(reinterpret_cast<const unsigned char*>(b->data()), false);
    }
    bool skip(std::int64_t n) { return readBytes(n).has_value(); }

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

// ---- Dictionary ---------------------------------------------------------

// Declared user-missing values of one variable: up to three discrete values,
// optionally a closed range (numeric variables only).
struct MissingValues {
    std::vector<std::string_view> raw; // 8 bytes each, in file order
    std::int32_t count = 0;            // the record's n: 1..3 discrete, -2 range, -3 range + one value
};

struct VariableRecord {
    std::string_view rawName;
    std::string shortName;
    std::string shortKey; // upper-cased short name as stored, before long names apply
    std::int32_t typeCode = 0;
    int printFormatType = 0;
    int printDecimals = 0;
    std::optional<std::string_view> rawLabel;
    MissingValues missing;
};

struct ValueLabelEntry {
    std::string_view raw;
    bool isNumeric = true;
};

struct ValueLabelSet {
    std::vector<ValueLabelEntry> values;
    std::vector<std::string_view> rawLabels;
    std::vector<std::int64_t> varIndices;
};

// A dictionary note; subtype 13 and 14 records keep their payload until the
// file's encoding is known.
struct PendingNote {
    int subtype = 0;
    std::string_view payload;
    std::string text;
};

struct Dictionary {
    std::vector<VariableRecord> variables;
    std::vector<ValueLabelSet> valueLabelSets;
    double bias = 100.0;
    bool compressed = false;
    bool bigEndian = false;
    Encoding stringEncoding = Encoding::windows1252;
    std::vector<PendingNote> pendingNotes; // dictionary notes in record order
    std::map<std::string, std::string> longNames;
    std::map<std::string, std::int64_t> veryLongStrings;
    std::optional<std::string> encodingName;
    std::optional<std::int32_t> characterCode; // Windows code page from subtype 3
    std::vector<std::string> notes;
};

struct Header {
    std::int32_t compression = 0;
    std::int32_t caseCount = -1;
    double bias = 0;
};

std::optional<Header> readHeader(ByteReader& r) {
    auto all = r.readBytes(176);
    if (!all || all->substr(0, 4) != "$FL2") return std::nullopt;
    const auto* p = reinterpret_cast<const unsigned char*>(all->data());
    Header h;
    h.compression = int32At(p + 72);
    h.caseCount = int32At(p + 80);
    h.bias = doubleAt(p + 84, false);
    return h;
}

bool parseVariableRecord(ByteReader& r, Dictionary& dict) {
    auto type = r.readInt32LE();
    auto hasLabel = r.readInt32LE();
    auto missingCount = r.readInt32LE();
    auto print = r.readInt32LE();
    auto write = r.readInt32LE();
    if (!type || !hasLabel || !missingCount || !print || !write) return false;
    auto name = r.readBytes(8);
    if (!name) return false;
    VariableRecord v;
    v.rawName = *name;
    v.typeCode = *type;
    v.printFormatType = (*write >> 16) & 0xFF;
    v.printDecimals = *write & 0xFF;
    if (*hasLabel == 1) {
        auto length = r.readInt32LE();
        if (!length || *length < 0) return false;
        std::int64_t padded = (static_cast<std::int64_t>(*length) + 3) / 4 * 4;
        auto bytes = r.readBytes(padded);
        if (!bytes) return false;
        v.rawLabel = bytes->substr(0, static_cast<std::size_t>(*length));
    }
    std::int64_t n = std::abs(static_cast<std::int64_t>(*missingCount));
    auto missing = r.readBytes(8 * n);
    if (!missing) return false;
    v.missing.count = *missingCount;
    for (std::int64_t i = 0; i < n; ++i) v.missing.raw.push_back(missing->substr(static_cast<std::size_t>(8 * i), 8));
    dict.variables.push_back(std::move(v));
    return true;
}

std::optional<ValueLabelSet> parseValueLabelRecord(ByteReader& r) {
    auto count = r.readInt32LE();
    if (!count || *count < 0) return std::nullopt;
    // Each label takes at least 16 bytes: refuse counts the file cannot hold.
    if (static_cast<std::uint64_t>(*count) > r.remaining() / 16) return std::nullopt;
    ValueLabelSet set;
    set.values.reserve(static_cast<std::size_t>(*count));
    set.rawLabels.reserve(static_cast<std::size_t>(*count));
    for (std::int32_t i = 0; i < *count; ++i) {
        auto value = r.readBytes(8);
        auto length = r.readBytes(1);
        if (!value || !length) return std::nullopt;
        std::int64_t L = static_cast<unsigned char>((*length)[0]);
        auto text = r.readBytes(L / 8 * 8 + 7);
        if (!text) return std::nullopt;
        set.values.push_back({*value, true});
        set.rawLabels.push_back(text->substr(0, static_cast<std::size_t>(L)));
    }
    return set;
}

bool parseExtensionRecord(ByteReader& r, Dictionary& dict) {
    auto subtype = r.readInt32LE();
    auto size = r.readInt32LE();
    auto count = r.readInt32LE();
    if (!subtype || !size || !count) return false;
    std::int64_t length = static_cast<std::int64_t>(*size) * static_cast<std::int64_t>(*count); // fits in 64 bits
    if (length < 0) return false;
    auto payload = r.readBytes(length);
    if (!payload) return false;
    switch (*subtype) {
    case 3:
        if (payload->size() >= 32) {
            const auto* p = reinterpret_cast<const unsigned char*>(payload->data());
            dict.bigEndian = int32At(p + 24) == 1;
            dict.characterCode = int32At(p + 28);
            if (dict.bigEndian) dict.pendingNotes.push_back({0, {}, "Big-endian system file detected."});
        }
        break;
    case 13:
    case 14:
        dict.pendingNotes.push_back({*subtype, *payload, {}});
        break;
    case 20: {
        std::string name = decodeString(*payload, Encoding::ascii);
        dict.encodingName = text::trimmed(name);
        break;
    }
    default: break;
    }
    return true;
}

bool parseDictionary(ByteReader& r, Dictionary& dict) {
    for (;;) {
        auto type = r.readInt32LE();
        if (!type) return false;
        switch (*type) {
        case 2:
            if (!parseVariableRecord(r, dict)) return false;
            break;
        case 3: {
            auto set = parseValueLabelRecord(r);
            if (!set) return false;
            auto next = r.readInt32LE();
            if (!next || *next != 4) return false;
            auto m = r.readInt32LE();
            if (!m || *m < 0) return false;
            auto indices = r.readBytes(4 * static_cast<std::int64_t>(*m));
            if (!indices) return false;
            const auto* p = reinterpret_cast<const unsigned char*>(indices->data());
            set->varIndices.reserve(static_cast<std::size_t>(*m));
            for (std::int32_t i = 0; i < *m; ++i) set->varIndices.push_back(static_cast<std::int64_t>(int32At(p + 4 * i)) - 1);
            dict.valueLabelSets.push_back(std::move(*set));
            break;
        }
        case 6: {
            auto lines = r.readInt32LE();
            if (!lines || *lines < 0) return false;
            if (!r.skip(80 * static_cast<std::int64_t>(*lines))) return false;
            break;
        }
        case 7:
            if (!parseExtensionRecord(r, dict)) return false;
            break;
        case 999:
            return r.readInt32LE().has_value();
        default: return false;
        }
    }
}

// The encoding record's name; without one, the code page of the machine
// information record (files from ReadStat/haven carry only that).
std::pair<Encoding, std::string> resolveEncoding(const std::optional<std::string>& name, std::optional<std::int32_t> codePage) {
    if (!name) {
        switch (codePage.value_or(0)) {
        case 65001: return {Encoding::utf8, "Encoding: UTF-8."};
        case 1252: return {Encoding::windows1252, "Encoding: windows-1252."};
        case 28591: return {Encoding::latin1, "Encoding: ISO-8859-1."};
        case 20127: return {Encoding::ascii, "Encoding: ASCII."};
        default: return {Encoding::windows1252, "No encoding record; defaulted to windows-1252."};
        }
    }
    std::string lower = text::lowercased(*name);
    if (lower == "utf-8" || lower == "utf8") return {Encoding::utf8, "Encoding: UTF-8."};
    if (lower == "windows-1252" || lower == "cp1252" || lower == "cp-1252")
        return {Encoding::windows1252, "Encoding: windows-1252."};
    if (lower == "iso-8859-1" || lower == "latin1" || lower == "iso8859-1") return {Encoding::latin1, "Encoding: ISO-8859-1."};
    if (lower == "ascii" || lower == "us-ascii") return {Encoding::ascii, "Encoding: ASCII."};
    return {Encoding::windows1252, "Unknown encoding '" + lower + "'; fell back to windows-1252."};
}

// Splits at a separator, dropping empty pieces.
std::vector<std::string_view> splitNonEmpty(std::string_view s, char separator) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (start <= s.size()) {
        std::size_t end = s.find(separator, start);
        if (end == std::string_view::npos) end = s.size();
        if (end > start) out.push_back(s.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// "KEY=value" pieces with both sides present.
std::optional<std::pair<std::string, std::string>> keyValue(std::string_view piece) {
    std::size_t eq = piece.find('=');
    if (eq == std::string_view::npos || eq == 0 || eq + 1 == piece.size()) return std::nullopt;
    return std::pair{upperKey(text::trimmedView(piece.substr(0, eq))), text::trimmed(piece.substr(eq + 1))};
}

std::optional<std::int64_t> decimalInteger(std::string_view s) {
    std::size_t i = 0;
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) negative = s[i++] == '-';
    if (i == s.size() || s.size() - i > 18) return std::nullopt;
    std::int64_t v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return std::nullopt;
        v = v * 10 + (s[i] - '0');
    }
    return negative ? -v : v;
}

// Decodes every dictionary text now that the file's encoding is known; the
// subtype 13 and 14 notes take the places their records held.
void decodeDictionaryTexts(Dictionary& dict) {
    std::vector<std::string> notes;
    for (PendingNote& pending : dict.pendingNotes) {
        if (pending.subtype == 13) {
            std::string payload = decodeString(pending.payload, dict.stringEncoding);
            for (std::string_view piece : splitNonEmpty(payload, '\t'))
                if (auto kv = keyValue(piece)) dict.longNames[kv->first] = kv->second;
            if (!dict.longNames.empty()) notes.emplace_back("Applied long variable names (subtype 13).");
        } else if (pending.subtype == 14) {
            std::string payload = decodeString(pending.payload, dict.stringEncoding);
            for (std::string_view piece : splitNonEmpty(payload, '\0'))
                if (auto kv = keyValue(piece))
                    if (auto width = decimalInteger(kv->second)) dict.veryLongStrings[kv->first] = *width;
            if (!dict.veryLongStrings.empty()) notes.emplace_back("Detected very-long-string variables (subtype 14).");
        } else {
            notes.push_back(std::move(pending.text));
        }
    }
    dict.notes = std::move(notes);
    for (VariableRecord& v : dict.variables) {
        v.shortName = text::trimmed(decodeString(v.rawName, dict.stringEncoding));
        v.shortKey = upperKey(v.shortName);
    }
}

// ---- Numbers and dates --------------------------------------------------

std::optional<double> decodeDouble(const unsigned char* p, bool bigEndian) {
    double x = doubleAt(p, bigEndian);
    if (std::isnan(x) || x == -std::numeric_limits<double>::max()) return std::nullopt;
    return x;
}

bool isDateFormat(int type) {
    switch (type) {
    case 20: case 22: case 23: case 24: case 25: case 26: case 27: case 28: case 29: case 38: case 39: return true;
    default: return false;
    }
}

void appendPadded(std::string& out, std::int64_t value, int width) {
    std::string digits = numtext::integer(value);
    if (digits.size() < static_cast<std::size_t>(width)) out.append(static_cast<std::size_t>(width) - digits.size(), '0');
    out += digits;
}

// Seconds since 1582-10-14 as a year-month-day text in 1583..9998.
std::optional<std::string> formatSPSSDate(double x) {
    if (!(x > 0) || x > 1e15) return std::nullopt;
    double unixSeconds = x - 12'219'379'200.0;
    auto days = static_cast<std::int64_t>(std::floor(unixSeconds / 86400.0));
    // Civil date from days since 1970-01-01 (proleptic Gregorian).
    std::int64_t z = days + 719468;
    std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    std::int64_t doe = z - era * 146097;
    std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    std::int64_t y = yoe + era * 400;
    std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    std::int64_t mp = (5 * doy + 2) / 153;
    std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
    std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
    if (m <= 2) ++y;
    if (y < 1583 || y > 9998) return std::nullopt;
    std::string out;
    out.reserve(10);
    appendPadded(out, y, 4);
    out += '-';
    appendPadded(out, m, 2);
    out += '-';
    appendPadded(out, d, 2);
    return out;
}

std::string numberText(double x, int formatType, int decimals) {
    if (isDateFormat(formatType))
        if (auto date = formatSPSSDate(x)) return *date;
    if (decimals >= 1 && decimals <= 10 && !numtext::isWholeCell(x)) {
        // The display decimals stand only when the text still reads back as the
        // stored value (2.5 -> "2.50"); 0.00857 under F8.2 would become "0.01".
        std::string text = numtext::fixed(x, decimals);
        if (parseNumber(text) == x) return text;
    }
    return numtext::cellText(x);
}

// ---- Variables ----------------------------------------------------------

struct RealVar {
    std::string name;
    std::int32_t typeCode = 0;
    std::optional<std::string_view> rawLabel;
    int printType = 0;
    int printDecimals = 0;
    std::vector<std::size_t> slotIndices;
    // For a very long string: the number of leading bytes each slot run keeps
    // (one run per segment); empty for ordinary variables.
    std::vector<std::pair<std::size_t, std::size_t>> segments; // (first slot, used bytes)
    const MissingValues* missing = nullptr;
    std::int64_t blanked = 0;
};

// Variables in file order; the segments of a very long string become one.
std::vector<RealVar> buildVariables(const Dictionary& dict) {
    std::vector<RealVar> vars;
    const auto& records = dict.variables;
    std::size_t i = 0;
    while (i < records.size()) {
        const VariableRecord& rec = records[i];
        if (rec.typeCode == -1) {
            ++i;
            continue;
        }
        RealVar v;
        v.name = rec.shortName;
        v.typeCode = rec.typeCode;
        v.rawLabel = rec.rawLabel;
        v.printType = rec.printFormatType;
        v.printDecimals = rec.printDecimals;
        v.missing = &rec.missing;
        auto takeString = [&](std::size_t start) {
            std::size_t j = start + 1;
            while (j < records.size() && records[j].typeCode == -1) ++j;
            return j; // one past the last slot
        };
        if (rec.typeCode >= 1) {
            std::size_t end = takeString(i);
            for (std::size_t s = i; s < end; ++s) v.slotIndices.push_back(s);
            auto width = dict.veryLongStrings.find(rec.shortKey);
            if (width != dict.veryLongStrings.end() && width->second > 255) {
                // One segment per 252 bytes of declared width, each a string
                // variable of width 255 whose 255 bytes all carry text; the
                // last segment's padding is trimmed with the cell.
                std::int64_t segmentCount = (width->second + 251) / 252;
                std::vector<std::pair<std::size_t, std::size_t>> segments{{i, 255}};
                std::vector<std::size_t> slots = v.slotIndices;
                std::size_t next = end;
                bool complete = true;
                for (std::int64_t k = 1; k < segmentCount; ++k) {
                    if (next >= records.size() || records[next].typeCode < 1) {
                        complete = false;
                        break;
                    }
                    std::size_t segEnd = takeString(next);
                    std::size_t used = k + 1 == segmentCount ? std::numeric_limits<std::size_t>::max() : 255;
                    segments.emplace_back(next, used);
                    for (std::size_t s = next; s < segEnd; ++s) slots.push_back(s);
                    next = segEnd;
                }
                if (complete) {
                    v.slotIndices = std::move(slots);
                    v.segments = std::move(segments);
                    end = next;
                }
            }
            i = end;
        } else {
            v.slotIndices.push_back(i);
            ++i;
        }
        vars.push_back(std::move(v));
    }
    return vars;
}

void assignNames(std::vector<RealVar>& vars) {
    std::map<std::string, std::int64_t> counts;
    for (std::size_t k = 0; k < vars.size(); ++k) {
        std::string& name = vars[k].name;
        if (name.empty()) name = "VAR" + numtext::integer(static_cast<std::int64_t>(k + 1));
        auto [it, inserted] = counts.try_emplace(upperKey(name), 1);
        if (!inserted) name += "_" + numtext::integer(++it->second);
    }
}

// ---- Case data ----------------------------------------------------------

struct Slot {
    bool isString = false;
    bool hasNumber = false;
    double number = 0;
    std::array<char, 8> bytes{};
};

constexpr std::array<char, 8> kSpaces{' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

class CaseBuilder {
public:
    CaseBuilder(const Dictionary& dict, std::vector<RealVar>& vars) : dict_(dict), vars_(vars) {}

    // Adds the case's cells to the table as one row.
    void build(const std::vector<Slot>& slots, TableBuilder& row) {
        for (RealVar& v : vars_) {
            if (v.typeCode != 0) {
                joined_.clear();
                if (v.segments.empty()) {
                    for (std::size_t s : v.slotIndices) joined_.append(slots[s].bytes.data(), 8);
                } else {
                    for (const auto& [first, used] : v.segments) {
                        std::size_t before = joined_.size();
                        for (std::size_t s = first; s < slots.size() && (s == first || dict_.variables[s].typeCode == -1); ++s)
                            joined_.append(slots[s].bytes.data(), 8);
                        if (joined_.size() - before > used) joined_.resize(before + used);
                    }
                }
                if (isStringMissing(v, slots)) {
                    ++v.blanked;
                    row.addCell();
                    continue;
                }
                std::string_view trimmedBytes = trimTrailingSpaces(joined_);
                if (allASCII(trimmedBytes)) row.addCell(trimmedBytes);
                else row.addCell(trimTrailingSpaces(decodeString(trimmedBytes, dict_.stringEncoding)));
            } else {
                const Slot& slot = slots[v.slotIndices[0]];
                if (!slot.hasNumber) {
                    row.addCell();
                } else if (isNumericMissing(v, slot.number)) {
                    ++v.blanked;
                    row.addCell();
                } else {
                    row.addCell(numberText(slot.number, v.printType, v.printDecimals));
                }
            }
        }
        row.endRow();
    }

private:
    bool isNumericMissing(const RealVar& v, double x) const {
        const MissingValues& m = *v.missing;
        if (m.count == 0) return false;
        auto value = [&](std::size_t i) { return doubleAt(reinterpret_cast<const unsigned char*>(m.raw[i].data()), dict_.bigEndian); };
        if (m.count > 0) {
            for (std::size_t i = 0; i < m.raw.size(); ++i)
                if (value(i) == x) return true;
            return false;
        }
        if (m.raw.size() >= 2 && value(0) <= x && x <= value(1)) return true;
        return m.raw.size() >= 3 && value(2) == x;
    }

    // Discrete missing values of short string variables, compared on the
    // variable's 8 stored bytes.
    bool isStringMissing(const RealVar& v, const std::vector<Slot>& slots) const {
        const MissingValues& m = *v.missing;
        if (m.count <= 0 || v.slotIndices.size() != 1) return false;
        std::string_view stored(slots[v.slotIndices[0]].bytes.data(), 8);
        for (std::string_view raw : m.raw)
            if (trimTrailingSpaces(raw) == trimTrailingSpaces(stored)) return true;
        return false;
    }

    const Dictionary& dict_;
    std::vector<RealVar>& vars_;
    std::string joined_;
};

void checkCells(std::size_t rows, std::size_t columns) {
    checkTableSize(static_cast<std::int64_t>(rows), static_cast<std::int64_t>(columns));
}

// The cases bytecode-compressed data hold, counted without decoding a value;
// absent when a code 253 finds its data cut short.
std::optional<std::uint64_t> countCompressedCases(ByteReader r, std::size_t slotCount) {
    std::uint64_t cases = 0;
    std::size_t slot = 0;
    for (;;) {
        auto block = r.readBytes(8);
        if (!block) return cases; // the data end; a partial case is dropped
        for (char c : *block) {
            const auto code = static_cast<unsigned char>(c);
            if (code == 0) continue;
            if (code == 252) return cases;
            if (code == 253 && !r.skip(8)) return std::nullopt;
            if (++slot == slotCount) {
                slot = 0;
                ++cases;
            }
        }
    }
}

// Reads the cases; absent when a code 253 finds its data cut short.
std::optional<Table> readData(ByteReader& r, const Dictionary& dict, std::vector<RealVar>& vars,
                              std::int32_t declaredCases, ConsumedPages& consumed) {
    TableBuilder rows;
    const std::size_t s = dict.variables.size();
    if (s == 0) return std::move(rows).build();
    std::vector<bool> stringSlot(s);
    for (std::size_t i = 0; i < s; ++i) stringSlot[i] = dict.variables[i].typeCode != 0;

    // Each case takes at least one code byte per slot (compressed) or 8 bytes per
    // slot: the file's case count only reserves what the bytes can hold.
    std::uint64_t possible = r.remaining() / (dict.compressed ? s : 8 * s) + 1;
    possible = std::min<std::uint64_t>(possible, static_cast<std::uint64_t>(maximumRows(static_cast<std::int64_t>(vars.size()))));
    if (declaredCases > 0) {
        const auto cases = static_cast<std::size_t>(std::min<std::uint64_t>(possible, static_cast<std::uint64_t>(declaredCases)));
        rows.reserve(cases, cases * vars.size());
    }

    std::vector<Slot> slots(s);
    CaseBuilder builder(dict, vars);
    auto emit = [&] {
        if ((rows.rowCount() & 1023) == 0) Cancellation::checkpoint();
        checkCells(rows.rowCount() + 1, vars.size());
        builder.build(slots, rows);
        consumed.advance(r.position());
    };

    if (!dict.compressed) {
        // Every case is there already: a table past the limits is refused before any is kept.
        checkCells(static_cast<std::size_t>(r.remaining() / (8 * static_cast<std::uint64_t>(s))), vars.size());
        while (r.remaining() >= 8 * static_cast<std::uint64_t>(s)) {
            auto bytes = r.readBytes(static_cast<std::int64_t>(8 * s));
            const auto* p = reinterpret_cast<const unsigned char*>(bytes->data());
            for (std::size_t j = 0; j < s; ++j, p += 8) {
                Slot& slot = slots[j];
                slot.isString = stringSlot[j];
                if (slot.isString) {
                    std::memcpy(slot.bytes.data(), p, 8);
                } else {
                    auto x = decodeDouble(p, dict.bigEndian);
                    slot.hasNumber = x.has_value();
                    slot.number = x.value_or(0);
                }
            }
            emit();
        }
        return std::move(rows).build();
    }

    // When the bytes could hold more cases than a table may have, they are
    // counted first: a table past the limits is refused before any is kept.
    if (!tableFits(TableShape::rectangular(static_cast<std::int64_t>(r.remaining() / s),
                                           static_cast<std::int64_t>(vars.size())))) {
        std::optional<std::uint64_t> cases = countCompressedCases(r, s);
        if (!cases) return std::nullopt;
        checkCells(static_cast<std::size_t>(*cases), vars.size());
    }
    const double bias = dict.bias;
    std::array<unsigned char, 8> block{};
    std::size_t next = 8; // control block used up
    for (;;) {
        for (std::size_t j = 0; j < s; ++j) {
            Slot& slot = slots[j];
            slot.isString = stringSlot[j];
            unsigned char code = 0;
            do {
                if (next == 8) {
                    auto b = r.readBytes(8);
                    if (!b) return std::move(rows).build(); // the data end; a partial case is dropped
                    std::memcpy(block.data(), b->data(), 8);
                    next = 0;
                }
                code = block[next++];
            } while (code == 0);
            switch (code) {
            case 252: return std::move(rows).build();
            case 253: {
                auto b = r.readBytes(8);
                if (!b) return std::nullopt;
                if (slot.isString) {
                    std::memcpy(slot.bytes.data(), b->data(), 8);
                } else {
                    auto x = decodeDouble(reinterpret_cast<const unsigned char*>(b->data()), dict.bigEndian);
                    slot.hasNumber = x.has_value();
                    slot.number = x.value_or(0);
                }
                break;
            }
            case 254: // eight spaces: blank text, and an empty numeric cell
            case 255:
                if (slot.isString) slot.bytes = kSpaces;
                else slot.hasNumber = false;
                break;
            default:
                if (slot.isString) {
                    slot.bytes = kSpaces;
                } else {
                    slot.hasNumber = true;
                    slot.number = static_cast<double>(code) - bias;
                }
            }
        }
        emit();
    }
}

std::string biasText(double bias) {
    double t = std::trunc(bias);
    if (std::isfinite(t) && t >= -9.2e18 && t <= 9.2e18) return numtext::integer(static_cast<std::int64_t>(t));
    return numtext::shortest(bias);
}

std::string valueText(const RealVar& v, std::string_view raw, const Dictionary& dict) {
    // Padding NULs go as in the cells, so the key matches the cell text.
    if (v.typeCode != 0) return text::trimmed(decodeString(trimTrailingSpaces(raw), dict.stringEncoding));
    double x = doubleAt(reinterpret_cast<const unsigned char*>(raw.data()), dict.bigEndian);
    if (std::isnan(x)) return {};
    return numberText(x, v.printType, v.printDecimals);
}

// Value labels: every slot maps to its variable. A set is decoded once for
// each way its values read (as text, or as numbers of one display format) and
// that copy is shared by every variable reading them so; a variable listed
// more than once in a set takes it once. The copies together may not outgrow
// the entries the file holds by more than a set allowance: a set listed for
// thousands of variables of different formats is not copied for each; the
// variables past the allowance get none (`complete` turns false).
ValueLabelsByVariable attachValueLabels(const Dictionary& dict, const std::vector<RealVar>& vars, bool& complete) {
    ValueLabelsByVariable result;
    complete = true;
    std::vector<std::int64_t> slotOwner(dict.variables.size(), -1);
    for (std::size_t k = 0; k < vars.size(); ++k)
        for (std::size_t slot : vars[k].slotIndices) slotOwner[slot] = static_cast<std::int64_t>(k);

    std::uint64_t budget = 1u << 20;
    for (const ValueLabelSet& set : dict.valueLabelSets) budget += 4 * set.values.size();
    std::vector<std::size_t> lastSet(vars.size(), 0); // 1 + the last set that reached each variable
    for (std::size_t s = 0; s < dict.valueLabelSets.size(); ++s) {
        const ValueLabelSet& set = dict.valueLabelSets[s];
        std::map<std::tuple<bool, int, int>, std::shared_ptr<const ValueLabels::Map>> decoded;
        for (std::int64_t index : set.varIndices) {
            if (index < 0 || static_cast<std::uint64_t>(index) >= slotOwner.size() || slotOwner[static_cast<std::size_t>(index)] < 0)
                continue;
            const auto k = static_cast<std::size_t>(slotOwner[static_cast<std::size_t>(index)]);
            if (lastSet[k] == s + 1) continue;
            lastSet[k] = s + 1;
            const RealVar& v = vars[k];
            const bool isString = v.typeCode != 0;
            auto& copy = decoded[{isString, isString ? 0 : v.printType, isString ? 0 : v.printDecimals}];
            if (!copy) {
                if (set.values.size() > budget) {
                    complete = false;
                    return result;
                }
                budget -= set.values.size();
                auto map = std::make_shared<ValueLabels::Map>();
                for (std::size_t e = 0; e < set.values.size(); ++e)
                    (*map)[valueText(v, set.values[e].raw, dict)] = decodeString(set.rawLabels[e], dict.stringEncoding);
                copy = std::move(map);
            }
            result[v.name].add(copy);
        }
    }
    return result;
}

// The user-missing values a variable declares, as its value-label codes: the
// cells holding them are read as empty (CaseBuilder). A range names the codes
// that read as numbers within it.
EmptiedCodes userMissingCodes(const RealVar& v, const Dictionary& dict) {
    EmptiedCodes codes;
    const MissingValues& m = *v.missing;
    if (m.count == 0 || (v.typeCode != 0 && (m.count < 0 || v.slotIndices.size() != 1))) return codes;
    std::size_t discrete = 0;
    if (m.count < 0 && m.raw.size() >= 2) {
        const double low = doubleAt(reinterpret_cast<const unsigned char*>(m.raw[0].data()), dict.bigEndian);
        const double high = doubleAt(reinterpret_cast<const unsigned char*>(m.raw[1].data()), dict.bigEndian);
        if (!std::isnan(low) && !std::isnan(high)) codes.range = std::pair{low, high};
        discrete = 2;
    }
    for (std::size_t i = discrete; i < m.raw.size(); ++i)
        if (std::string text = valueText(v, m.raw[i], dict); !text.empty()) codes.named[text] = text;
    return codes;
}

TabularImport assemble(const Dictionary& dict, std::vector<RealVar>& vars, Table rows) {
    TabularImport result;
    result.variableNames.reserve(vars.size());
    for (const RealVar& v : vars) {
        result.variableNames.push_back(v.name);
        if (v.rawLabel) {
            std::string label = decodeString(*v.rawLabel, dict.stringEncoding);
            if (!label.empty()) result.variableLabels[v.name] = std::move(label);
        }
    }
    bool allValueLabels = true;
    result.valueLabels = attachValueLabels(dict, vars, allValueLabels);
    for (const RealVar& v : vars)
        if (auto labels = result.valueLabels.find(v.name); labels != result.valueLabels.end())
            labels->second.setEmptied(userMissingCodes(v, dict));
    result.notes = dict.notes;
    result.notes.push_back(dict.compressed ? "Decoded bytecode-compressed data (bias " + biasText(dict.bias) + ")."
                                           : "Decoded uncompressed data.");
    for (const RealVar& v : vars) {
        if (v.blanked == 0) continue;
        result.notes.push_back("Variable " + text::isolated(v.name) + ": " + numtext::integer(v.blanked) +
                               (v.blanked == 1 ? " declared user-missing value was" : " declared user-missing values were") +
                               " set to the empty cell.");
    }
    if (!allValueLabels)
        result.notes.push_back("Some value labels were left out: copying them for every variable format would take "
                               "far more memory than the file holds.");
    result.notes.push_back("Parsed " + numtext::integer(static_cast<std::int64_t>(vars.size())) + " variables, " +
                           numtext::integer(static_cast<std::int64_t>(rows.size())) + " cases.");
    result.rows = std::move(rows);
    return result;
}


std::optional<TabularImport> decode(std::string_view bytes, bool ownsBytes) {
    ByteReader r(bytes);
    auto header = readHeader(r);
    if (!header) return std::nullopt;
    Dictionary dict;
    dict.bias = header->bias;
    dict.compressed = header->compression != 0;
    if (!parseDictionary(r, dict)) return std::nullopt;
    auto [encoding, note] = resolveEncoding(dict.encodingName, dict.characterCode);
    dict.stringEncoding = encoding;
    decodeDictionaryTexts(dict);
    dict.notes.push_back(std::move(note));
    if (!dict.longNames.empty())
        for (VariableRecord& v : dict.variables)
            if (auto it = dict.longNames.find(v.shortKey); it != dict.longNames.end()) v.shortName = it->second;
    std::vector<RealVar> vars = buildVariables(dict);
    assignNames(vars);
    // Nothing is read again once the case data begin.
    ConsumedPages consumed = ownsBytes ? ConsumedPages(bytes, r.position(), bytes.size()) : ConsumedPages();
    auto rows = readData(r, dict, vars, header->caseCount, consumed);
    if (!rows) return std::nullopt;
    return assemble(dict, vars, std::move(*rows));
}

} // namespace

std::optional<TabularImport> read(std::string_view bytes) {
    return decode(bytes, false);
}

std::optional<TabularImport> readOwning(std::string bytes) {
    return decode(bytes, true);
}

} // namespace vantrel::SPSSReader
