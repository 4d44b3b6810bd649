#include "VantrelCore/import/CSVParser.hpp"

#include "VantrelCore/dataset/MissingValue.hpp"
#include "VantrelCore/import/CSVImporter.hpp"
#include "VantrelCore/import/TableLimits.hpp"
#include "VantrelCore/support/Text.hpp"

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

namespace vantrel {
namespace {

std::string parserMessage(CSVParserError::Case c) {
    switch (c) {
    case CSVParserError::Case::emptyFile:
        return "The file is empty: it has no header row.";
    case CSVParserError::Case::unterminatedQuote:
        return "The file ends inside a quoted field. Check that every opening quote is closed, or export the "
               "file again as CSV.";
    }
    return {};
}

} // namespace

CSVParserError::CSVParserError(Case c) : UserFacingError(parserMessage(c)), case_(c) {}

namespace CSVParser {
namespace {

constexpr char kQuote = '"';

bool isHighByte(char c) { return static_cast<unsigned char>(c) >= 0x80; }

// The structural characters (quote, delimiter, line feed) are ASCII, so the
// text is split on bytes. Only a neighbouring non-ASCII code point can merge a
// quote, comma or semicolon into a larger user-perceived character: one that
// extends the character before it (a combining mark, ZWJ, spacing mark) or a
// prepended one that joins the character after it. Tab and line feed are
// control characters and always stand alone.

// The code point starting at `at` joins the character before it.
bool nextJoins(std::string_view t, std::size_t at) {
    if (at >= t.size() || !isHighByte(t[at])) return false;
    std::size_t i = at;
    return text::extendsPreviousCharacter(text::decodeUTF8(t, i));
}

// The code point ending just before `at`, and starting no earlier than
// `floor`, joins the character after it.
bool previousJoins(std::string_view t, std::size_t at, std::size_t floor) {
    if (at <= floor || !isHighByte(t[at - 1])) return false;
    std::size_t start = at - 1;
    while (start > floor && at - start < 4 && (static_cast<unsigned char>(t[start]) & 0xC0) == 0x80) --start;
    std::size_t end = start;
    char32_t c = text::decodeUTF8(t, end);
    return end == at && text::joinsNextCharacter(c);
}

[[gnu::noinline]] bool standsAloneAmongNonASCII(std::string_view t, std::size_t at, std::size_t floor) {
    return !nextJoins(t, at + 1) && !previousJoins(t, at, floor);
}

inline bool standsAlone(std::string_view t, std::size_t at, std::size_t floor) {
    bool asciiAfter = at + 1 >= t.size() || !isHighByte(t[at + 1]);
    bool asciiBefore = at <= floor || !isHighByte(t[at - 1]);
    if (asciiAfter && asciiBefore) return true; // the common case, decided without decoding
    return standsAloneAmongNonASCII(t, at, floor);
}

// First position at or after `from` holding the quote, the delimiter or a line
// feed; eight bytes at a time while none of them is near.
std::size_t nextSpecial(std::string_view t, std::size_t from, char delimiter,
                        const std::array<bool, 256>& special) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL, kHighs = 0x8080808080808080ULL;
    const std::uint64_t quotes = kOnes * static_cast<unsigned char>(kQuote);
    const std::uint64_t delimiters = kOnes * static_cast<unsigned char>(delimiter);
    const std::uint64_t lineFeeds = kOnes * static_cast<unsigned char>('\n');
    auto hasZeroByte = [](std::uint64_t x) { return ((x - kOnes) & ~x & kHighs) != 0; };
    std::size_t p = from;
    const std::size_t n = t.size();
    while (p + 8 <= n) {
        std::uint64_t word;
        std::memcpy(&word, t.data() + p, 8);
        if (hasZeroByte(word ^ quotes) || hasZeroByte(word ^ delimiters) || hasZeroByte(word ^ lineFeeds)) break;
        p += 8;
    }
    while (p < n && !special[static_cast<unsigned char>(t[p])]) ++p;
    return p;
}

// CR LF -> LF, then every other CR -> LF, in place.
void normaliseLineEnds(std::string& t) {
    std::size_t r = t.find('\r');
    if (r == std::string::npos) return;
    std::size_t w = r;
    for (; r < t.size(); ++r) {
        char c = t[r];
        if (c == '\r') {
            t[w++] = '\n';
            if (r + 1 < t.size() && t[r + 1] == '\n') ++r;
        } else {
            t[w++] = c;
        }
    }
    t.resize(w);
}

// Length of the line break starting at i (LF, VT, FF, CR, NEL, U+2028, U+2029), or 0.
std::size_t lineBreakLength(std::string_view t, std::size_t i) {
    unsigned char c = static_cast<unsigned char>(t[i]);
    if (c >= 0x0A && c <= 0x0D) return 1;
    if (c == 0xC2 && i + 1 < t.size() && static_cast<unsigned char>(t[i + 1]) == 0x85) return 2;
    if (c == 0xE2 && i + 2 < t.size() && static_cast<unsigned char>(t[i + 1]) == 0x80 &&
        (static_cast<unsigned char>(t[i + 2]) == 0xA8 || static_cast<unsigned char>(t[i + 2]) == 0xA9))
        return 3;
    return 0;
}

std::string cleanHeader(std::string_view raw) {
    static constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (raw.find(kByteOrderMark) == std::string_view::npos) return std::string(text::trimmedView(raw));
    std::string withoutMarks;
    withoutMarks.reserve(raw.size());
    std::size_t from = 0;
    for (std::size_t at; (at = raw.find(kByteOrderMark, from)) != std::string_view::npos; from = at + 3)
        withoutMarks.append(raw.substr(from, at - from));
    withoutMarks.append(raw.substr(from));
    return text::trimmed(withoutMarks);
}

// One pass over the normalised text. Field contents are unquoted in place:
// a field's bytes are moved down to the write position `w` (never past the
// read position), so the header's fields end up side by side at the start of
// the buffer and no field needs a buffer of its own. Each data record is
// normalised as soon as it ends: dropped when blank or wholly missing, cut to
// the header count while its fields arrive (extra fields are only counted),
// and padded at the end, once the table is known to fit the table's limits.
class Splitter {
public:
    // With `keep` false the splitter only counts: it keeps no row.
    Splitter(std::string& text, bool keep) : t_(text), keep_(keep), storing_(keep) {}

    void run();

    bool hasHeader() const { return haveHeader_; }
    std::int64_t headerCount() const { return headerCount_; }
    std::int64_t keptRowCount() const { return keptRows_; }
    bool storedHeader() const { return headerFits(headerCount_); }
    // The kept rows as a table, before padding; and the cells padding adds.
    TableShape shape() const { return {keptRows_, headerCount_, storedCells_, mismatchedRows_}; }
    std::int64_t paddedCells() const { return paddedCells_; }

    std::vector<std::string> headers() const {
        std::vector<std::string> out;
        out.reserve(headerEnds_.size());
        std::size_t begin = 0;
        for (std::size_t end : headerEnds_) {
            out.push_back(cleanHeader(std::string_view(t_).substr(begin, end - begin)));
            begin = end;
        }
        return out;
    }
    std::vector<Row>& rows() { return rows_; }
    std::vector<ImportRowNormalizationReport>& reports() { return reports_; }

private:
    void flushRun(std::size_t end) {
        std::size_t length = end - runStart_;
        if (length != 0 && w_ != runStart_) std::memmove(t_.data() + w_, t_.data() + runStart_, length);
        w_ += length;
    }
    // A header this wide could never be imported with even one row.
    static bool headerFits(std::int64_t columns) { return tableFits(TableShape::rectangular(1, columns)); }
    void finishField(std::size_t end);
    void addHeaderField(std::string_view field);
    void addDataField(std::string_view field);
    void finishRecord();

    std::string& t_;
    std::size_t w_ = 0;          // write position of unquoted content
    std::size_t runStart_ = 0;   // first byte of the ordinary bytes not yet moved
    std::size_t fieldStart_ = 0; // where the current field's moved content begins

    // The current record.
    std::int64_t found_ = 0;
    bool firstFieldBlank_ = false;
    bool meaningful_ = false;
    Row current_;
    std::size_t lastWidth_ = 0;

    // The header record, its fields being [previous end, end) of the buffer.
    bool haveHeader_ = false;
    std::vector<std::size_t> headerEnds_;
    std::int64_t headerCount_ = 0;

    std::int64_t recordNumber_ = 1; // of the last kept record; the header is 1
    std::int64_t keptRows_ = 0;
    std::int64_t storedCells_ = 0; // kept rows padded to the header count
    std::int64_t paddedCells_ = 0;
    std::int64_t mismatchedRows_ = 0;
    bool keep_;
    bool storing_;
    std::vector<Row> rows_;
    std::vector<ImportRowNormalizationReport> reports_;
};

void Splitter::run() {
    std::string_view t(t_);
    const std::size_t n = t.size();
    const char delimiter = detectDelimiter(t);
    std::array<bool, 256> special{};
    special[static_cast<unsigned char>(kQuote)] = true;
    special[static_cast<unsigned char>(delimiter)] = true;
    special[static_cast<unsigned char>('\n')] = true;

    bool inQuotes = false;
    std::size_t r = 0;
    while (r < n) {
        if (inQuotes) {
            const void* found = std::memchr(t.data() + r, kQuote, n - r);
            if (!found) {
                r = n;
                break;
            }
            std::size_t p = static_cast<std::size_t>(static_cast<const char*>(found) - t.data());
            if (!standsAlone(t, p, runStart_)) {
                r = p + 1;
                continue;
            }
            if (p + 1 < n && t[p + 1] == kQuote && !nextJoins(t, p + 2)) {
                flushRun(p + 1); // keep one quote of the pair
                r = runStart_ = p + 2;
                continue;
            }
            flushRun(p);
            r = runStart_ = p + 1;
            inQuotes = false;
            continue;
        }
        std::size_t p = nextSpecial(t, r, delimiter, special);
        if (p == n) {
            r = n;
            break;
        }
        char c = t[p];
        if (c != '\n' && c != '\t' && !standsAlone(t, p, runStart_)) {
            r = p + 1;
            continue;
        }
        if (c == kQuote) {
            if (w_ == fieldStart_ && runStart_ == p) {
                inQuotes = true;
                r = runStart_ = p + 1;
            } else {
                r = p + 1; // a quote inside an unquoted field is an ordinary character
            }
            continue;
        }
        finishField(p);
        if (c == '\n') finishRecord();
        r = runStart_ = p + 1;
    }
    if (inQuotes) throw CSVParserError(CSVParserError::Case::unterminatedQuote);
    if (w_ != fieldStart_ || runStart_ < n || found_ > 0) {
        finishField(n);
        finishRecord();
    }
}

void Splitter::finishField(std::size_t end) {
    if (haveHeader_ && w_ == fieldStart_) {
        // A data field made of one run is read where it stands.
        addDataField(std::string_view(t_).substr(runStart_, end - runStart_));
        return;
    }
    flushRun(end);
    std::string_view field = std::string_view(t_).substr(fieldStart_, w_ - fieldStart_);
    if (haveHeader_) {
        addDataField(field);
        w_ = fieldStart_;
    } else {
        addHeaderField(field);
    }
}

void Splitter::addHeaderField(std::string_view field) {
    if (found_ == 0) firstFieldBlank_ = text::trimmedView(field).empty();
    ++found_;
    if (headerFits(found_)) {
        headerEnds_.push_back(w_);
    } else {
        // Past the table's limits the header can never be used: count, keep nothing.
        std::vector<std::size_t>().swap(headerEnds_);
        w_ = 0;
    }
    fieldStart_ = w_;
}

void Splitter::addDataField(std::string_view field) {
    if (found_ == 0) firstFieldBlank_ = text::trimmedView(field).empty();
    if (!meaningful_ && !MissingValue::isMissing(field)) meaningful_ = true;
    if (storing_ && found_ < headerCount_) current_.emplace_back(field);
    ++found_;
}

void Splitter::finishRecord() {
    bool blank = found_ == 1 && firstFieldBlank_;
    if (!haveHeader_) {
        if (blank) {
            headerEnds_.clear();
            w_ = 0;
        } else {
            haveHeader_ = true;
            headerCount_ = found_;
            storing_ = keep_ && headerFits(headerCount_);
        }
        fieldStart_ = w_;
    } else if (!blank) {
        ++recordNumber_;
        if (meaningful_) {
            ++keptRows_;
            storedCells_ = storedCells_ > std::numeric_limits<std::int64_t>::max() - headerCount_
                               ? std::numeric_limits<std::int64_t>::max()
                               : storedCells_ + headerCount_;
            if (found_ != headerCount_) ++mismatchedRows_;
            if (found_ < headerCount_) paddedCells_ += headerCount_ - found_;
            if (storing_ && !tableFits(shape())) {
                // The table cannot be imported: only count the rows from here on.
                storing_ = false;
                std::vector<Row>().swap(rows_);
                std::vector<ImportRowNormalizationReport>().swap(reports_);
            }
            if (storing_) {
                lastWidth_ = current_.size();
                rows_.push_back(std::move(current_));
                reports_.push_back(ImportRowNormalizationReport::make(recordNumber_, found_, headerCount_));
                current_ = Row();
                current_.reserve(lastWidth_);
            }
        }
    }
    current_.clear();
    found_ = 0;
    meaningful_ = false;
    firstFieldBlank_ = false;
}

// Whether a splitter's counts make a table that may be imported; throws the
// error the text gets when not.
void checkCounts(const Splitter& splitter, bool headersWithoutRows, std::int64_t textBytes) {
    if (!splitter.hasHeader()) throw CSVParserError(CSVParserError::Case::emptyFile);
    const std::int64_t columns = splitter.headerCount();
    if (splitter.keptRowCount() == 0 && (!headersWithoutRows || !splitter.storedHeader()))
        throw CSVImportError::noDataRows(columns);
    if (!tableFits(splitter.shape())) {
        checkTableSize(splitter.shape());
        throw TableTooLargeError::beyondMemory(splitter.keptRowCount(), columns);
    }
    checkPadding(splitter.keptRowCount(), columns, splitter.paddedCells(), textBytes);
}

// Whether the text might make a table past the limits: a row for every line
// and a cell for every byte and line bound what any reading of it can keep.
bool mightNotFit(std::string_view text) {
    std::int64_t lines = 1;
    for (const char* at = text.data(), *end = at + text.size();
         (at = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)))); ++at)
        ++lines;
    return !tableFits({lines, 1, static_cast<std::int64_t>(text.size()) + lines, 0});
}

CSVParseResult split(std::string text, bool headersWithoutRows) {
    const auto textBytes = static_cast<std::int64_t>(text.size());
    normaliseLineEnds(text);
    // A text that might not fit is first only counted, on a copy (splitting
    // unquotes in place): a table that does not fit is refused before
    // anything is kept for it.
    if (mightNotFit(text)) {
        std::string copy = text;
        Splitter counter(copy, false);
        counter.run();
        checkCounts(counter, headersWithoutRows, textBytes);
    }
    Splitter splitter(text, true);
    splitter.run();
    checkCounts(splitter, headersWithoutRows, textBytes);

    const std::int64_t columns = splitter.headerCount();
    CSVParseResult result;
    result.headers = splitter.headers();
    std::string().swap(text);
    result.rows = std::move(splitter.rows());
    result.rowReports = std::move(splitter.reports());
    for (Row& row : result.rows) row.resize(static_cast<std::size_t>(columns));
    return result;
}

} // namespace

char detectDelimiter(std::string_view t) {
    static constexpr std::array<char, 3> kCandidates{',', '\t', ';'};
    // Bytes worth a second look: the quote, the candidates and the first bytes of line breaks.
    static constexpr std::array<bool, 256> kNotable = [] {
        std::array<bool, 256> notable{};
        for (unsigned char c : {'"', ',', ';', '\t', '\n', '\v', '\f', '\r'}) notable[c] = true;
        notable[0xC2] = notable[0xE2] = true; // NEL, U+2028, U+2029
        return notable;
    }();
    std::array<std::size_t, 3> counts{};
    // Per candidate: its count on the current line, on the first line that is
    // not blank, and whether every such line has had that same count so far.
    std::array<std::size_t, 3> onLine{}, onFirstLine{};
    std::array<bool, 3> steady{true, true, true};
    bool sawRecordLine = false;
    const auto endLine = [&](std::size_t lineStart, std::size_t end) {
        // A blank line is no record (the parser skips it), so it cannot break the pattern.
        if (!text::trimmedView(t.substr(lineStart, end - lineStart)).empty()) {
            for (std::size_t c = 0; c < kCandidates.size(); ++c) {
                if (!sawRecordLine) onFirstLine[c] = onLine[c];
                else if (onLine[c] != onFirstLine[c]) steady[c] = false;
            }
            sawRecordLine = true;
        }
        for (std::size_t c = 0; c < kCandidates.size(); ++c) counts[c] += std::exchange(onLine[c], 0);
    };
    const std::size_t n = t.size();
    int lines = 0; // non-empty lines seen so far
    std::size_t lineStart = 0;
    bool inQuotes = false;
    for (std::size_t k = 0; k < n; ++k) {
        char c = t[k];
        if (!kNotable[static_cast<unsigned char>(c)]) continue;
        if (std::size_t breakLength = lineBreakLength(t, k)) {
            if (k > lineStart) {
                endLine(lineStart, k);
                if (++lines == 8) break;
            }
            lineStart = k + breakLength;
            k = lineStart - 1;
            inQuotes = false;
            continue;
        }
        if (c == kQuote) {
            if (!standsAlone(t, k, lineStart)) continue;
            if (inQuotes && k + 1 < n && t[k + 1] == kQuote && !nextJoins(t, k + 2)) {
                ++k; // an escaped quote: both passed over, still inside
                continue;
            }
            inQuotes = !inQuotes;
        } else if (!inQuotes) {
            if (c == '\t')
                ++onLine[1];
            else if ((c == ',' || c == ';') && standsAlone(t, k, lineStart))
                ++onLine[c == ',' ? 0 : 2];
        }
    }
    if (lines < 8 && lineStart < n) endLine(lineStart, n);

    // A delimiter that splits every sampled record into the same number of
    // fields (at least two) is the file's, when it is the only one that does:
    // decimal commas or commas in answers do not outvote a steady semicolon.
    std::size_t steadyCount = 0, steadyOne = 0;
    for (std::size_t c = 0; c < kCandidates.size(); ++c) {
        if (sawRecordLine && steady[c] && onFirstLine[c] > 0) {
            ++steadyCount;
            steadyOne = c;
        }
    }
    if (steadyCount == 1) return kCandidates[steadyOne];

    std::size_t best = 0;
    for (std::size_t k = 1; k < kCandidates.size(); ++k)
        if (counts[k] > counts[best]) best = k;
    return kCandidates[best];
}

CSVParseResult parse(std::string text) { return split(std::move(text), true); }

CSVParseResult parseTable(std::string text) { return split(std::move(text), false); }

} // namespace CSVParser
} // namespace vantrel
