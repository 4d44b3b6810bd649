#include "VantrelCore/import/StataReader.hpp"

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
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_map>

namespace vantrel {
namespace {

enum class ByteOrder { little, big };

struct Header {
    int release = 0;
    ByteOrder byteOrder = ByteOrder::little;
    std::int64_t variableCount = 0;
    std::int64_t observationCount = 0;
    std::string datasetLabel;
    std::string timestamp;
};

enum class TypeCase { str, byte, int16, int32, float32, float64, strL };

struct VarType {
    TypeCase kind = TypeCase::str;
    std::uint32_t width = 0; // bytes per cell
    bool operator==(const VarType&) const = default;
};

enum Section {
    stataDataOpen, mapSection, variableTypes, varnames, sortlist, formats, valueLabelNames,
    variableLabelsSection, characteristics, data, strls, valueLabelsSection, stataDataClose, eof,
    sectionCount
};

// Offsets by section; negative (2^63 or more in the file) counts as absent.
using Map = std::array<std::int64_t, sectionCount>;

constexpr std::array<int, 3> supportedReleases{117, 118, 119};

bool isSupported(int release) {
    return std::find(supportedReleases.begin(), supportedReleases.end(), release) != supportedReleases.end();
}

// Cursor over the file's bytes. The position may lie beyond the end, after
// which every read fails.
struct ByteReader {
    std::string_view bytes;
    std::uint64_t position = 0;

    std::uint64_t remaining() const { return position >= bytes.size() ? 0 : bytes.size() - position; }

    bool peekMatches(std::string_view tag, std::uint64_t at) const {
        if (at > bytes.size() || bytes.size() - at < tag.size()) return false;
        return bytes.compare(at, tag.size(), tag) == 0;
    }
    bool skipPast(std::string_view tag) {
        if (!peekMatches(tag, position)) return false;
        position += tag.size();
        return true;
    }
    std::optional<std::string_view> read(std::int64_t count) {
        if (count < 0 || static_cast<std::uint64_t>(count) > remaining()) return std::nullopt;
        std::string_view out = bytes.substr(position, static_cast<std::size_t>(count));
        position += static_cast<std::uint64_t>(count);
        return out;
    }
    // The raw bytes between "<name>" and "</name>"; without a closing tag the
    // text runs to the end and the cursor ends beyond the last byte.
    std::optional<std::string_view> readTagText(std::string_view name) {
        std::string open(1, '<'), close("</");
        open.append(name).push_back('>');
        close.append(name).push_back('>');
        if (!skipPast(open)) return std::nullopt;
        std::size_t end = bytes.find(close, position);
        if (end == std::string_view::npos) {
            std::string_view out = bytes.substr(position);
            position = bytes.size() + 1;
            return out;
        }
        std::string_view out = bytes.substr(position, end - position);
        position = end + close.size();
        return out;
    }
};

std::uint64_t decodeUnsigned(std::string_view b, ByteOrder order) {
    std::uint64_t value = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(b.data());
    if (order == ByteOrder::big)
        for (std::size_t i = 0; i < b.size(); ++i) value = (value << 8) | p[i];
    else
        for (std::size_t i = b.size(); i-- > 0;) value = (value << 8) | p[i];
    return value;
}

std::uint64_t decodeUInt64(std::string_view b, ByteOrder order) {
    return b.size() < 8 ? 0 : decodeUnsigned(b.substr(0, 8), order);
}

std::string utf8WithReplacement(std::string_view raw) {
    if (text::isValidUTF8(raw)) return std::string(raw);
    std::string out;
    out.reserve(raw.size() + 8);
    for (std::size_t i = 0; i < raw.size();) text::appendUTF8(out, text::decodeUTF8(raw, i));
    return out;
}

// Release 117 stores 8-bit text in no declared encoding: UTF-8 when the bytes
// are valid UTF-8, otherwise Windows-1252. Later releases store UTF-8.
std::string decodeText(std::string_view raw, int release) {
    if (release != 117 || text::isValidUTF8(raw)) return utf8WithReplacement(raw);
    if (auto decoded = TextEncoding::decodeToUTF8(std::string(raw))) return *std::move(decoded);
    return utf8WithReplacement(raw);
}

// Trims white space (not line breaks) at both ends.
std::string trimmedWhiteSpace(const std::string& s) { return std::string(text::trimmedWhiteSpaceView(s)); }

std::string_view upToNul(std::string_view field) {
    std::size_t nul = field.find('\0');
    return nul == std::string_view::npos ? field : field.substr(0, nul);
}

std::string nulTerminated(std::string_view field, int release) { return decodeText(upToNul(field), release); }
std::string nulTerminatedTrimmed(std::string_view field, int release) {
    return trimmedWhiteSpace(nulTerminated(field, release));
}

// An optional sign and decimal digits, nothing else.
std::optional<int> parseRelease(std::string_view raw) {
    std::string_view digits = raw;
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
    if (digits.empty() || digits.size() > 9) return std::nullopt;
    for (char c : digits)
        if (c < '0' || c > '9') return std::nullopt;
    std::optional<double> value = parseNumber(raw);
    if (!value) return std::nullopt;
    return static_cast<int>(*value);
}

std::optional<int> peekRelease(std::string_view bytes) {
    ByteReader r{bytes};
    if (!r.skipPast("<stata_dta>") || !r.skipPast("<header>")) return std::nullopt;
    auto text = r.readTagText("release");
    if (!text) return std::nullopt;
    return parseRelease(*text);
}

StataImport unsupportedRelease(int release) {
    StataImport result;
    result.notes.push_back("Stata release " + numtext::integer(release) +
                           " is not supported. Vantrel reads .dta versions 117 (Stata 13), 118 (Stata 14-15), "
                           "and 119 (Stata 15-18).");
    return result;
}

std::optional<Header> parseHeader(ByteReader& r) {
    Header h;
    if (!r.skipPast("<stata_dta>") || !r.skipPast("<header>")) return std::nullopt;
    auto releaseText = r.readTagText("release");
    if (!releaseText) return std::nullopt;
    auto release = parseRelease(*releaseText);
    if (!release) return std::nullopt;
    h.release = *release;
    if (!isSupported(h.release)) return h;
    auto orderText = r.readTagText("byteorder");
    if (!orderText) return std::nullopt;
    h.byteOrder = *orderText == "MSF" ? ByteOrder::big : ByteOrder::little;

    if (!r.skipPast("<K>")) return std::nullopt;
    auto k = r.read(h.release < 119 ? 2 : 4);
    if (!k) return std::nullopt;
    h.variableCount = static_cast<std::int64_t>(decodeUnsigned(*k, h.byteOrder));
    if (!r.skipPast("</K>") || !r.skipPast("<N>")) return std::nullopt;
    auto n = r.read(h.release == 117 ? 4 : 8);
    if (!n) return std::nullopt;
    h.observationCount = static_cast<std::int64_t>(decodeUnsigned(*n, h.byteOrder));
    if (!r.skipPast("</N>") || !r.skipPast("<label>")) return std::nullopt;
    auto labelLength = r.read(h.release == 117 ? 1 : 2);
    if (!labelLength) return std::nullopt;
    auto label = r.read(static_cast<std::int64_t>(decodeUnsigned(*labelLength, h.byteOrder)));
    if (!label) return std::nullopt;
    h.datasetLabel = decodeText(*label, h.release);
    if (!r.skipPast("</label>") || !r.skipPast("<timestamp>")) return std::nullopt;
    auto stampLength = r.read(1);
    if (!stampLength) return std::nullopt;
    auto stamp = r.read(static_cast<unsigned char>((*stampLength)[0]));
    if (!stamp) return std::nullopt;
    h.timestamp = decodeText(*stamp, h.release);
    if (!r.skipPast("</timestamp>") || !r.skipPast("</header>")) return std::nullopt;
    return h;
}

std::optional<Map> parseMap(ByteReader& r, ByteOrder order) {
    if (!r.skipPast("<map>")) return std::nullopt;
    Map map{};
    for (auto& offset : map) {
        auto b = r.read(8);
        if (!b) return std::nullopt;
        offset = static_cast<std::int64_t>(decodeUInt64(*b, order));
    }
    if (!r.skipPast("</map>")) return std::nullopt;
    return map;
}

// A cursor standing just past the section's opening tag, or absent.
std::optional<ByteReader> openSection(std::string_view bytes, const Map& map, Section section, std::string_view tag) {
    std::int64_t offset = map[section];
    if (offset < 0) return std::nullopt;
    ByteReader r{bytes, static_cast<std::uint64_t>(offset)};
    if (!r.skipPast(tag)) return std::nullopt;
    return r;
}

std::optional<std::vector<VarType>> parseVariableTypes(std::string_view bytes, const Map& map, const Header& h) {
    auto r = openSection(bytes, map, variableTypes, "<variable_types>");
    if (!r || h.variableCount > static_cast<std::int64_t>(r->remaining() / 2)) return std::nullopt;
    std::vector<VarType> types;
    types.reserve(static_cast<std::size_t>(h.variableCount));
    for (std::int64_t j = 0; j < h.variableCount; ++j) {
        auto code = static_cast<std::uint32_t>(decodeUnsigned(*r->read(2), h.byteOrder));
        switch (code) {
        case 32768: types.push_back({TypeCase::strL, 8}); break;
        case 65526: types.push_back({TypeCase::float64, 8}); break;
        case 65527: types.push_back({TypeCase::float32, 4}); break;
        case 65528: types.push_back({TypeCase::int32, 4}); break;
        case 65529: types.push_back({TypeCase::int16, 2}); break;
        case 65530: types.push_back({TypeCase::byte, 1}); break;
        default: types.push_back({TypeCase::str, code}); break;
        }
    }
    return types;
}

// K NUL-terminated, trimmed fields of the given width; stops early at a short section.
std::vector<std::string> readFields(ByteReader& r, const Header& h, std::int64_t width) {
    std::vector<std::string> fields;
    std::int64_t fit = static_cast<std::int64_t>(r.remaining() / static_cast<std::uint64_t>(width));
    fields.reserve(static_cast<std::size_t>(std::min(h.variableCount, fit)));
    for (std::int64_t j = 0; j < h.variableCount; ++j) {
        auto field = r.read(width);
        if (!field) break;
        fields.push_back(nulTerminatedTrimmed(*field, h.release));
    }
    return fields;
}

std::int64_t nameWidth(const Header& h) { return h.release == 117 ? 33 : 129; }

std::optional<std::vector<std::string>> parseVarNames(std::string_view bytes, const Map& map, const Header& h) {
    auto r = openSection(bytes, map, varnames, "<varnames>");
    if (!r) return std::nullopt;
    auto names = readFields(*r, h, nameWidth(h));
    if (static_cast<std::int64_t>(names.size()) != h.variableCount) return std::nullopt;
    return names;
}

std::map<std::string, std::string> parseVariableLabels(std::string_view bytes, const Map& map, const Header& h,
                                                       const std::vector<std::string>& names) {
    std::map<std::string, std::string> labels;
    auto r = openSection(bytes, map, variableLabelsSection, "<variable_labels>");
    if (!r) return labels;
    auto fields = readFields(*r, h, h.release == 117 ? 81 : 321);
    for (std::size_t j = 0; j < fields.size(); ++j)
        if (!fields[j].empty()) labels[names[j]] = std::move(fields[j]);
    return labels;
}

std::vector<std::string> parseValueLabelNames(std::string_view bytes, const Map& map, const Header& h) {
    auto r = openSection(bytes, map, valueLabelNames, "<value_label_names>");
    if (!r) return {};
    return readFields(*r, h, nameWidth(h));
}

struct StrlKey {
    std::uint64_t v = 0, o = 0;
    bool operator==(const StrlKey&) const = default;
};
struct StrlKeyHash {
    std::size_t operator()(const StrlKey& k) const noexcept { return std::hash<std::uint64_t>()(k.v * 0x9E3779B97F4A7C15ULL ^ k.o); }
};
using Strls = std::unordered_map<StrlKey, std::string, StrlKeyHash>;

Strls parseStrls(std::string_view bytes, const Map& map, const Header& h) {
    Strls table;
    auto r = openSection(bytes, map, strls, "<strls>");
    if (!r) return table;
    const std::int64_t oWidth = h.release == 117 ? 4 : 8;
    while (r->skipPast("GSO")) {
        auto v = r->read(4);
        auto o = v ? r->read(oWidth) : std::nullopt;
        auto t = o ? r->read(1) : std::nullopt;
        auto length = t ? r->read(4) : std::nullopt;
        auto contents = length ? r->read(static_cast<std::int64_t>(decodeUnsigned(*length, h.byteOrder))) : std::nullopt;
        if (!contents) break;
        std::string text = static_cast<unsigned char>((*t)[0]) == 130 ? nulTerminatedTrimmed(*contents, h.release)
                                                                       : decodeText(*contents, h.release);
        table[{decodeUnsigned(*v, h.byteOrder), decodeUnsigned(*o, h.byteOrder)}] = std::move(text);
    }
    return table;
}

// The file's long texts, and how its references split their eight bytes into
// a variable number v (first) and an observation number o: 4 + 4 bytes in
// release 117, 2 + 6 in 118 and 3 + 5 in 119, yet R haven writes 2 + 6 into
// its release-119 files too. Read the wrong way, a reference may still name
// another cell's text (haven's (v, 256·k) reads 3 + 5 as (v, k)), so the split
// is decided once for the whole file, never cell by cell.
struct LongStrings {
    Strls texts;
    std::size_t vWidth = 2;

    StrlKey reference(std::string_view b, std::size_t width, ByteOrder order) const {
        return {decodeUnsigned(b.substr(0, width), order), decodeUnsigned(b.substr(width), order)};
    }
    static bool isEmpty(const StrlKey& key) { return key.v == 0 && key.o == 0; }
    // The text (v, o) names: a key of the table within the file's variables
    // and observations; null when there is none.
    const std::string* text(const StrlKey& key, const Header& h) const {
        if (key.v < 1 || key.v > static_cast<std::uint64_t>(h.variableCount) || key.o < 1 ||
            key.o > static_cast<std::uint64_t>(h.observationCount))
            return nullptr;
        auto found = texts.find(key);
        return found == texts.end() ? nullptr : &found->second;
    }
    // A reference cell's text under the file's split: the empty text for the
    // empty reference (0, 0), null when it names nothing.
    const std::string* find(std::string_view b, const Header& h) const {
        static const std::string empty;
        const StrlKey key = reference(b, vWidth, h.byteOrder);
        return isEmpty(key) ? &empty : text(key, h);
    }
};

// The split under which every reference of the observations names a text of
// the table (or is empty): the release's own split when both do, the other
// when only it does. The cells are read until one split is left; the rest are
// checked as the observations are read (a reference that then names nothing
// under that split fits neither, and the file is refused there).
std::size_t decideStrlSplit(const LongStrings& strls, std::string_view dataBytes, const std::vector<VarType>& types,
                            const Header& h) {
    if (h.release == 117) return 4;
    const std::array<std::size_t, 2> splits = h.release == 118 ? std::array<std::size_t, 2>{2, 3}
                                                                : std::array<std::size_t, 2>{3, 2};
    std::vector<std::size_t> strlOffsets; // of the strL cells within an observation
    std::size_t rowWidth = 0;
    for (const VarType& type : types) {
        if (type.kind == TypeCase::strL) strlOffsets.push_back(rowWidth);
        rowWidth += type.width;
    }
    std::array<bool, 2> fits{true, true};
    const auto n = static_cast<std::uint64_t>(h.observationCount);
    for (std::uint64_t i = 0; i < n && !strlOffsets.empty(); ++i) {
        if ((i & 1023) == 0) Cancellation::checkpoint();
        for (std::size_t offset : strlOffsets) {
            const std::string_view b = dataBytes.substr(static_cast<std::size_t>(i) * rowWidth + offset, 8);
            for (std::size_t s = 0; s < splits.size(); ++s) {
                const StrlKey key = strls.reference(b, splits[s], h.byteOrder);
                if (fits[s] && !LongStrings::isEmpty(key) && !strls.text(key, h)) fits[s] = false;
            }
            if (fits[0] != fits[1]) return fits[0] ? splits[0] : splits[1];
        }
    }
    return splits[0];
}

using LabelSets = std::map<std::string, std::shared_ptr<const ValueLabels::Map>>;

// A label set's codes of missing values, under their names: value labels
// store . as 2147483621 and .a to .z as the 26 codes after it. Cells holding
// them are read as empty.
EmptiedCodes missingValueCodes(const ValueLabels::Map& set) {
    EmptiedCodes codes;
    for (std::int64_t k = 0; k <= 26; ++k) {
        std::string code = numtext::integer(2147483621 + k);
        if (set.count(code)) codes.named[std::move(code)] = k == 0 ? std::string(".") : std::string{'.', static_cast<char>('a' + k - 1)};
    }
    return codes;
}

// Each set's labels keyed by the value's decimal text. A label runs from its
// offset to its NUL, but never past the start of the next entry's text (the
// next larger offset) or the end of the text area. Entries that share an
// offset copy the same text, so all copies together may not pass a set
// allowance beyond the file's own size; the section then ends with the sets
// completed so far, as for a block cut short.
LabelSets parseValueLabels(std::string_view bytes, const Map& map, const Header& h) {
    LabelSets sets;
    auto r = openSection(bytes, map, valueLabelsSection, "<value_labels>");
    if (!r) return sets;
    std::uint64_t budget = (std::uint64_t{16} << 20) + 2 * bytes.size();
    while (r->skipPast("<lbl>")) {
        auto tableLength = r->read(4);
        auto name = tableLength ? r->read(nameWidth(h)) : std::nullopt;
        auto filler = name ? r->read(3) : std::nullopt;
        auto countBytes = filler ? r->read(4) : std::nullopt;
        auto textLengthBytes = countBytes ? r->read(4) : std::nullopt;
        if (!textLengthBytes) break;
        const std::int64_t n = static_cast<std::int64_t>(decodeUnsigned(*countBytes, h.byteOrder));
        const std::int64_t t = static_cast<std::int64_t>(decodeUnsigned(*textLengthBytes, h.byteOrder));
        // The offsets and values must be there before anything is read for them.
        auto offsets = r->read(4 * n);
        auto values = offsets ? r->read(4 * n) : std::nullopt;
        auto textArea = values ? r->read(t) : std::nullopt;
        if (!textArea) break;
        auto at = [&](std::string_view table, std::int64_t j) {
            return decodeUnsigned(table.substr(static_cast<std::size_t>(4 * j), 4), h.byteOrder);
        };
        std::vector<std::uint64_t> starts;
        starts.reserve(static_cast<std::size_t>(n));
        for (std::int64_t j = 0; j < n; ++j)
            if (std::uint64_t offset = at(*offsets, j); offset < static_cast<std::uint64_t>(t)) starts.push_back(offset);
        std::sort(starts.begin(), starts.end());
        starts.erase(std::unique(starts.begin(), starts.end()), starts.end());

        auto entries = std::make_shared<ValueLabels::Map>();
        bool withinBudget = true;
        for (std::int64_t j = 0; j < n && withinBudget; ++j) {
            const std::uint64_t offset = at(*offsets, j);
            if (offset >= static_cast<std::uint64_t>(t)) continue;
            auto next = std::upper_bound(starts.begin(), starts.end(), offset);
            const std::uint64_t end = next == starts.end() ? static_cast<std::uint64_t>(t) : *next;
            std::string_view text = upToNul(textArea->substr(static_cast<std::size_t>(offset),
                                                             static_cast<std::size_t>(end - offset)));
            if (text.size() > budget) {
                withinBudget = false;
                break;
            }
            budget -= text.size();
            const auto value = static_cast<std::int32_t>(static_cast<std::uint32_t>(at(*values, j)));
            (*entries)[numtext::integer(value)] = decodeText(text, h.release);
        }
        if (!withinBudget) break;
        sets[nulTerminatedTrimmed(*name, h.release)] = std::move(entries);
        r->skipPast("</lbl>");
    }
    return sets;
}

template <typename T> T fromBits(std::uint64_t bits) {
    T value;
    if constexpr (sizeof(T) == 4) {
        auto b = static_cast<std::uint32_t>(bits);
        std::memcpy(&value, &b, 4);
    } else {
        std::memcpy(&value, &bits, 8);
    }
    return value;
}

template <typename Signed> Signed asSigned(std::uint64_t raw) {
    using Unsigned = std::make_unsigned_t<Signed>;
    return static_cast<Signed>(static_cast<Unsigned>(raw));
}

// A cell of any type but strL, whose text the caller finds in the long strings.
Cell readCell(std::string_view b, const VarType& type, const Header& h) {
    switch (type.kind) {
    case TypeCase::str: return Cell(nulTerminatedTrimmed(b, h.release));
    case TypeCase::byte: {
        auto v = asSigned<std::int8_t>(static_cast<unsigned char>(b[0]));
        return v > 100 ? Cell() : Cell(numtext::integer(v));
    }
    case TypeCase::int16: {
        auto v = asSigned<std::int16_t>(decodeUnsigned(b, h.byteOrder));
        return v > 32740 ? Cell() : Cell(numtext::integer(v));
    }
    case TypeCase::int32: {
        auto v = asSigned<std::int32_t>(decodeUnsigned(b, h.byteOrder));
        return v > 2147483620 ? Cell() : Cell(numtext::integer(v));
    }
    case TypeCase::float32: {
        std::uint64_t bits = decodeUnsigned(b, h.byteOrder);
        if ((bits & 0x7F800000u) == 0x7F800000u) return Cell();
        auto v = fromBits<float>(bits);
        if (v >= 0x1p127f) return Cell();
        return Cell(numtext::cellText(v));
    }
    case TypeCase::float64: {
        std::uint64_t bits = decodeUnsigned(b, h.byteOrder);
        if ((bits & 0x7FF0000000000000ULL) == 0x7FF0000000000000ULL) return Cell();
        auto v = fromBits<double>(bits);
        if (v >= 0x1p1023) return Cell();
        return Cell(numtext::cellText(v));
    }
    case TypeCase::strL: break;
    }
    return Cell();
}

} // namespace

namespace StataReader {

namespace {

std::optional<StataImport> decode(std::string_view bytes, bool ownsBytes) {
    if (bytes.size() < 11 || bytes.substr(0, 11) != "<stata_dta>") return std::nullopt;
    if (auto release = peekRelease(bytes); release && !isSupported(*release)) return unsupportedRelease(*release);

    ByteReader r{bytes};
    auto header = parseHeader(r);
    if (!header) return std::nullopt;
    if (!isSupported(header->release)) return unsupportedRelease(header->release);
    const Header& h = *header;
    // 2^63 or more does not count as an observation count.
    if (h.observationCount < 0) return std::nullopt;

    auto map = parseMap(r, h.byteOrder);
    if (!map) return std::nullopt;
    auto types = parseVariableTypes(bytes, *map, h);
    if (!types) return std::nullopt;
    auto names = parseVarNames(bytes, *map, h);
    if (!names) return std::nullopt;

    StataImport result;
    result.variableLabels = parseVariableLabels(bytes, *map, h, *names);
    std::vector<std::string> labelSetNames = parseValueLabelNames(bytes, *map, h);
    LongStrings strls{parseStrls(bytes, *map, h)};

    auto dataCursor = openSection(bytes, *map, data, "<data>");
    if (!dataCursor) return std::nullopt;
    // Every observation must be in the file before any room is made for it. A
    // zero-width string column holds no bytes, yet each of its cells costs a
    // cell of the table: here it counts as one byte.
    std::uint64_t rowWidth = 0;
    for (const VarType& t : *types) rowWidth += std::max<std::uint32_t>(t.width, 1);
    const auto n = static_cast<std::uint64_t>(h.observationCount);
    if (rowWidth > 0 && n > dataCursor->remaining() / rowWidth) return std::nullopt;
    if (!types->empty()) checkTableSize(h.observationCount, static_cast<std::int64_t>(types->size()));

    // A file without variables has observations without cells: no rows.
    if (!types->empty()) {
        const std::size_t k = types->size();
        TableBuilder rows;
        rows.reserve(static_cast<std::size_t>(n), static_cast<std::size_t>(n) * k);
        std::string_view dataBytes = bytes.substr(static_cast<std::size_t>(dataCursor->position));
        std::size_t at = 0;
        // Many cells may refer to one long text; the copies may not outgrow the
        // file by more than a set factor, so a small file cannot ask for terabytes.
        const std::uint64_t strlBudget = std::max<std::uint64_t>(std::uint64_t{256} << 20, 16 * bytes.size());
        std::uint64_t strlBytes = 0;
        // Observations already read are not read again; neither is anything
        // else before the sections still to come (long texts, value labels).
        std::size_t keepFrom = bytes.size();
        for (Section later : {Section::strls, Section::valueLabelsSection})
            if (map->at(later) >= 0) keepFrom = std::min(keepFrom, static_cast<std::size_t>(std::min<std::uint64_t>(
                                                                      static_cast<std::uint64_t>(map->at(later)), bytes.size())));
        const std::size_t dataStart = static_cast<std::size_t>(dataCursor->position);
        strls.vWidth = decideStrlSplit(strls, dataBytes, *types, h);
        ConsumedPages consumed = ownsBytes ? ConsumedPages(bytes, dataStart, keepFrom) : ConsumedPages();
        for (std::uint64_t i = 0; i < n; ++i) {
            if ((i & 1023) == 0) Cancellation::checkpoint();
            for (std::size_t c = 0; c < k; ++c) {
                const VarType& type = (*types)[c];
                const std::string_view b = dataBytes.substr(at, type.width);
                at += type.width;
                if (type.kind != TypeCase::strL) {
                    rows.addCell(readCell(b, type, h));
                    continue;
                }
                const std::string* text = strls.find(b, h);
                if (!text)
                    throw StataReader::DamagedFile("Observation " + numtext::integer(static_cast<std::int64_t>(i) + 1) +
                                                   " of \"" + (*names)[c] +
                                                   "\" refers to a long text (strL) that the file does not hold.");
                strlBytes += text->size();
                if (strlBytes > strlBudget) return std::nullopt;
                rows.addCell(Cell(*text));
            }
            rows.endRow();
            consumed.advance(dataStart + at);
        }
        result.rows = std::move(rows).build();
    }

    // Variables naming the same set share it.
    const LabelSets sets = parseValueLabels(bytes, *map, h);
    for (std::size_t c = 0; c < names->size() && c < labelSetNames.size(); ++c) {
        if (labelSetNames[c].empty()) continue;
        auto set = sets.find(labelSetNames[c]);
        if (set == sets.end() || set->second->empty()) continue;
        ValueLabels labels(set->second);
        labels.setEmptied(missingValueCodes(*set->second));
        result.valueLabels[(*names)[c]] = std::move(labels);
    }

    result.variableNames = std::move(*names);
    if (!h.datasetLabel.empty()) result.notes.push_back("Dataset label: " + h.datasetLabel);
    if (!h.timestamp.empty()) result.notes.push_back("Timestamp: " + h.timestamp);
    result.notes.push_back("Stata release " + numtext::integer(h.release) + ", " +
                           (h.byteOrder == ByteOrder::big ? "MSF" : "LSF") + " byte order, " +
                           numtext::integer(h.variableCount) + " variables, " + numtext::integer(h.observationCount) +
                           " observations.");
    return result;
}

} // namespace

std::optional<StataImport> read(std::string_view bytes) {
    return decode(bytes, false);
}

std::optional<StataImport> readOwning(std::string bytes) {
    return decode(bytes, true);
}

} // namespace StataReader
} // namespace vantrel
