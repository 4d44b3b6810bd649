#include "VantrelCore/import/CSVParser.hpp"

#include "VantrelCore/dataset/MissingValue.hpp"
#include "VantrelCore/import/CSVImporter.hpp"
#include "VantrelCore/import/HeaderEvidence.hpp"
#include "VantrelCore/import/TableLimits.hpp"
#include "VantrelCore/support/Cancellation.hpp"
#include "VantrelCore/support/NumberParsing.hpp"
#include "VantrelCore/support/NumberText.hpp"
#include "VantrelCore/support/Text.hpp"
#include "VantrelCore/support/ThreadPool.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <optional>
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

// Work that may be stopped (an import) checks for the stop after about this
// many bytes of text, so a stop ends a pass over a large text within them.
constexpr std::size_t kBytesBetweenStopChecks = std::size_t{1} << 20;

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
    char* data = t.data();
    const std::size_t n = t.size();
    const void* found = std::memchr(data, '\r', n);
    if (!found) return;
    // Each CR (with the LF after it) becomes one LF; the stretches between
    // them move down a block at a time.
    std::size_t r = static_cast<std::size_t>(static_cast<const char*>(found) - data), w = r;
    std::size_t nextCheck = r + kBytesBetweenStopChecks;
    while (r < n) {
        if (r >= nextCheck) {
            Cancellation::checkpoint();
            nextCheck = r + kBytesBetweenStopChecks;
        }
        data[w++] = '\n';
        r += r + 1 < n && data[r + 1] == '\n' ? 2 : 1;
        const void* next = std::memchr(data + r, '\r', n - r);
        const std::size_t stop = next ? static_cast<std::size_t>(static_cast<const char*>(next) - data) : n;
        std::memmove(data + w, data + r, stop - r);
        w += stop - r;
        r = stop;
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

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Where the text begins after a UTF-8 byte-order mark.
std::size_t afterByteOrderMark(std::string_view t) { return t.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0; }

std::string cleanHeader(std::string_view raw) {
    if (raw.find(kByteOrderMark) == std::string_view::npos) return std::string(text::trimmedView(raw));
    std::string withoutMarks;
    withoutMarks.reserve(raw.size());
    std::size_t from = 0;
    for (std::size_t at; (at = raw.find(kByteOrderMark, from)) != std::string_view::npos; from = at + 3)
        withoutMarks.append(raw.substr(from, at - from));
    withoutMarks.append(raw.substr(from));
    return text::trimmed(withoutMarks);
}

// Where a splitter puts the rows it keeps.
enum class Keep {
    nothing,   // counts only, and leaves the text as it is
    growing,   // appends to its own lists
    intoSlots, // writes into lists sized beforehand (a chunk of a parallel parse)
};

// Records beginning with # below the header: comments when `skip`, except
// those with the header's field count when `dataAtWidth` (no comment above
// the header has that count) whose fields have the rows' column types: a tag
// or a label ("# of children") in a text column, a count in a number column.
// Text where the sampled rows hold only numbers, and a word or a # (a reading
// commented out) where they hold times or dates (`columns`, by the records'
// field places), is none of the rows' values; nor is a # before a quoted
// value; and a field after the first that begins with a blank, where no
// sampled row has one (`rowsHaveBlanks`), is a sentence's word after its
// comma.
struct CommentRule {
    enum class Column : char {
        anything,
        numbers, // only numbers: text is none of the rows' values
        noWords, // times, dates, numbers: a word, or # before one of them, is none of them
    };
    bool skip = false;
    bool dataAtWidth = false;
    bool rowsHaveBlanks = false;
    std::vector<Column> columns;
};

// How the text is laid out: its delimiter, where the header record begins,
// and whether it lacks the rows' first field.
struct HeaderLayout {
    char delimiter = ',';           // a line feed when the lines are not split (space-separated text)
    std::size_t headerBegin = 0;    // the byte the header begins at, after any lines above it
    std::int64_t recordsBefore = 0; // the records above it, which the numbering counts
    bool rowNames = false;          // the header gains a blank first field: the rows' names
    CommentRule comments;           // what # records below the header are (those above it were comments)

    // For the notes.
    std::size_t hintEnd = 0;        // the byte after Excel's separator line (sep=;), 0 without one
    bool wideComments = false;      // a comment above the header holds the delimiter
    bool trailingDelimiter = false; // every row had one empty field more than the header, left out
    bool spaceSeparated = false;    // no delimiter, but space-separated fields on every sampled line
    bool hashHeader = false;        // the header begins with #: the records below it are rows
    bool untoldHeader = false;      // the # lines above were read as comments where the types told neither way
    bool sheetRowsAbove = false;    // rows of one value or none above a sheet's header (text this program wrote)
    bool proseTitle = false;        // the first line above the header is a title written as a sentence
};

// Whether a field is the error value a spreadsheet writes for a formula that
// failed ("#DIV/0!", "#VALUE!"): a cell of a column of numbers, however it begins.
bool isSpreadsheetError(std::string_view field) {
    static constexpr std::string_view kErrors[] = {"#DIV/0!", "#VALUE!", "#REF!", "#NAME?",  "#NUM!",
                                                   "#NULL!",  "#N/A",    "#SPILL!", "#CALC!"};
    field = text::trimmedView(field);
    return std::find(std::begin(kErrors), std::end(kErrors), field) != std::end(kErrors);
}

// Destination slots of one chunk of a parallel parse.
struct Slots {
    Cell* cells = nullptr;
    std::size_t* rowStarts = nullptr; // the entry after each kept row
    ImportRowNormalizationReport* reports = nullptr;
    std::size_t firstCell = 0;
    std::size_t cellCount = 0; // the chunk's kept rows times the header count
};

// One pass over the normalised text, or over a range of it that starts at a
// record. Field contents are unquoted in place, each within its own bytes (a
// quoted field's content moves down over its quotes), so every kept cell can
// borrow its text from the buffer and the table is one list of cells with no
// allocation per row or per cell. Each data record is normalised as soon as it
// ends: dropped when blank or wholly missing, cut to the header count while its
// fields arrive (extra fields are only counted), and padded at its end.
class Splitter {
public:
    // The text from the header on (see HeaderLayout). `expectedRecords` (an
    // upper bound: the text's line count) sizes the table up front.
    Splitter(std::string& text, char delimiter, Keep keep, std::int64_t expectedRecords = 0,
             const HeaderLayout& layout = {})
        : t_(text), delimiter_(delimiter), begin_(layout.headerBegin), recordNumber_(1 + layout.recordsBefore),
          rowNames_(layout.rowNames), comments_(layout.comments), keep_(keep), storing_(keep != Keep::nothing),
          expectedRecords_(expectedRecords) {
        recordBegin_ = begin_;
        firstByte_ = firstByteAt(begin_);
    }
    // The data records in [begin, end), under a header of `headerCount` fields,
    // numbered after `recordsBefore` earlier data records; records beginning
    // with # are passed over as `comments` says.
    Splitter(std::string& text, char delimiter, Keep keep, std::int64_t headerCount, std::size_t begin,
             std::size_t end, std::int64_t recordsBefore, Slots slots = {}, CommentRule comments = {})
        : t_(text), delimiter_(delimiter), begin_(begin), end_(end), haveHeader_(true), headerCount_(headerCount),
          recordNumber_(1 + recordsBefore), comments_(comments), keep_(keep), storing_(keep != Keep::nothing),
          slots_(slots) {
        recordBegin_ = begin_;
        firstByte_ = firstByteAt(begin_);
    }

    // Stops after the header record when `headerOnly`; headerEnd() then tells where the data begin.
    void run(bool headerOnly = false);

    bool hasHeader() const { return haveHeader_; }
    std::size_t headerBegin() const { return headerBegin_; }
    std::size_t headerEnd() const { return headerEnd_; }
    std::int64_t headerCount() const { return headerCount_; }
    std::int64_t keptRowCount() const { return keptRows_; }
    // Their lines are numbered from this splitter's first byte, which is line 1.
    const HashRowsKept& hashRowsKept() const { return hashRowsKept_; }
    // The line feeds passed, those inside quoted fields included; the last
    // record counts as ending with one.
    std::int64_t lineFeedCount() const { return lineFeeds_; }
    std::int64_t recordCount() const { return recordNumber_ - 1; } // the non-blank records after the header
    bool storedHeader() const { return headerFits(headerCount_); }
    // The kept rows as a table, padded; and the cells padding adds.
    TableShape shape() const { return {keptRows_, headerCount_, storedCells_, mismatchedRows_}; }
    std::int64_t paddedCells() const { return paddedCells_; }

    // Whether every data record had exactly one field more than the header,
    // and some such field held more than white space (counting only).
    bool everyRowOneFieldLonger() const { return recordCount() > 0 && everyRowOneLonger_; }
    bool extraFieldsHoldText() const { return extraFieldHoldsText_; }
    // Whether every data record began with a quote, as R writes its row names (counting only).
    bool everyRowQuotedFirst() const { return everyRowQuotedFirst_; }
    // Keeps a hash of every data record's first field, so that firstFieldsRepeat() can tell.
    void hashFirstFields() { hashingFirstFields_ = true; }
    // Whether two data records have the same first field (as far as their hashes tell).
    bool firstFieldsRepeat() {
        std::sort(firstFieldHashes_.begin(), firstFieldHashes_.end());
        return std::adjacent_find(firstFieldHashes_.begin(), firstFieldHashes_.end()) != firstFieldHashes_.end();
    }
    // The comment records passed over after the header.
    std::int64_t commentCount() const { return commentCount_; }

    std::vector<std::string> headers() const {
        std::vector<std::string> out;
        out.reserve(headerFields_.size() + (rowNames_ ? 1 : 0));
        if (rowNames_) out.emplace_back(); // the row names' column has no header
        for (auto [begin, end] : headerFields_) out.push_back(cleanHeader(std::string_view(t_).substr(begin, end - begin)));
        return out;
    }
    std::vector<Cell>& cells() { return cells_; }
    std::vector<std::size_t>& rowStarts() { return rowStarts_; }
    std::vector<ImportRowNormalizationReport>& reports() { return reports_; }

private:
    // Appends the ordinary bytes [runStart_, end) to the field's content.
    void flushRun(std::size_t end) {
        if (end == runStart_) return;
        if (w_ == fieldBegin_ && !inScratch_) { // nothing kept yet: the run is the content so far, where it stands
            fieldBegin_ = runStart_;
            w_ = end;
            return;
        }
        if (keep_ == Keep::nothing) {
            // Counting leaves the text untouched: a field pieced together goes to a scratch copy.
            if (!inScratch_) scratch_.assign(t_, fieldBegin_, w_ - fieldBegin_);
            inScratch_ = true;
            scratch_.append(t_, runStart_, end - runStart_);
            return;
        }
        std::size_t length = end - runStart_;
        if (w_ != runStart_) std::memmove(t_.data() + w_, t_.data() + runStart_, length);
        w_ += length;
    }
    bool fieldIsEmpty() const { return w_ == fieldBegin_ && !inScratch_; }
    // The byte a record starting at `at` begins with, read before any field of
    // it is unquoted in place (0 past this splitter's range).
    char firstByteAt(std::size_t at) const { return at < std::min(end_, t_.size()) ? t_[at] : '\0'; }
    // Whether the data record just ended is a comment, passed over.
    // A record led by a spreadsheet's error value is a row whatever else it holds.
    bool isComment() const {
        return comments_.skip && firstByte_ == '#' && !firstFieldIsError_ &&
               !(comments_.dataAtWidth && found_ == headerCount_ && hashRecordFitsRows_);
    }
    // Whether the field at place `column` of a record beginning with # could be a row's value.
    bool fitsRows(std::string_view field, std::int64_t column) const;
    void startField(std::size_t at) {
        fieldBegin_ = w_ = runStart_ = at;
        inScratch_ = false;
    }
    // A header this wide could never be imported with even one row.
    static bool headerFits(std::int64_t columns) { return tableFits(TableShape::rectangular(1, columns)); }
    void finishField(std::size_t end);
    void addHeaderField(std::string_view field, std::size_t begin);
    void addDataField(std::string_view field);
    // Ends the record at `end` (the byte after its line feed); true when it was the header.
    bool finishRecord(std::size_t end);
    void reserveTable();

    std::string& t_;
    char delimiter_;
    std::size_t begin_ = 0;
    std::size_t end_ = std::string::npos;
    std::size_t fieldBegin_ = 0; // the current field's content is [fieldBegin_, w_), or scratch_
    std::size_t w_ = 0;
    std::size_t runStart_ = 0; // first byte of the ordinary bytes not yet added
    bool inScratch_ = false;
    std::string scratch_;

    // The current record.
    std::int64_t found_ = 0;
    bool firstFieldBlank_ = false;
    bool meaningful_ = false;

    // The header record's fields, as [begin, end) of the buffer.
    bool haveHeader_ = false;
    std::size_t headerEnd_ = 0;
    std::vector<std::pair<std::size_t, std::size_t>> headerFields_;
    std::int64_t headerCount_ = 0;

    std::int64_t recordNumber_ = 1; // of the last kept record; the header is 1 after any title records
    bool rowNames_ = false;         // the header gains a first, blank field
    CommentRule comments_;
    char firstByte_ = '\0'; // of the current record
    std::size_t recordBegin_ = 0;
    std::size_t headerBegin_ = 0;
    std::int64_t commentCount_ = 0;
    bool everyRowQuotedFirst_ = true;
    bool hashRecordFitsRows_ = true; // of the current record
    bool firstFieldIsError_ = false; // the current record begins with a spreadsheet's error value
    bool hashingFirstFields_ = false;
    std::size_t firstFieldHash_ = 0; // of the current record
    std::vector<std::size_t> firstFieldHashes_;
    bool everyRowOneLonger_ = true;
    bool extraFieldHoldsText_ = false;
    bool recordExtraFieldHoldsText_ = false; // of the current record
    std::int64_t keptRows_ = 0;
    HashRowsKept hashRowsKept_;
    std::int64_t lineFeeds_ = 0;       // before the current record
    std::int64_t quotedLineFeeds_ = 0; // inside the current record's quoted fields
    std::int64_t storedCells_ = 0; // kept rows padded to the header count
    std::int64_t paddedCells_ = 0;
    std::int64_t mismatchedRows_ = 0;
    Keep keep_;
    bool storing_;
    std::int64_t expectedRecords_ = 0;
    Slots slots_;
    std::size_t slotCell_ = 0; // next cell slot, relative to slots_.firstCell
    std::size_t rowCell_ = 0;  // first cell slot of the current record
    std::vector<Cell> cells_;
    std::vector<std::size_t> rowStarts_{0};
    std::vector<ImportRowNormalizationReport> reports_;
};

void Splitter::run(bool headerOnly) {
    std::string_view t(t_);
    const std::size_t n = std::min(end_, t.size());
    std::array<bool, 256> special{};
    special[static_cast<unsigned char>(kQuote)] = true;
    special[static_cast<unsigned char>(delimiter_)] = true;
    special[static_cast<unsigned char>('\n')] = true;

    bool inQuotes = false;
    std::size_t r = begin_;
    std::size_t nextCheck = r + kBytesBetweenStopChecks;
    startField(r);
    while (r < n) {
        if (r >= nextCheck) {
            Cancellation::checkpoint();
            nextCheck = r + kBytesBetweenStopChecks;
        }
        // A search goes no further than the next check, even within one long field.
        const std::size_t reach = std::min(n, nextCheck);
        if (inQuotes) {
            const void* found = std::memchr(t.data() + r, kQuote, reach - r);
            const std::size_t p = found ? static_cast<std::size_t>(static_cast<const char*>(found) - t.data()) : reach;
            quotedLineFeeds_ += static_cast<std::int64_t>(std::count(t.data() + r, t.data() + p, '\n'));
            if (!found) {
                r = reach;
                if (reach < n) continue;
                break;
            }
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
        std::size_t p = nextSpecial(t.substr(0, reach), r, delimiter_, special);
        if (p == reach) {
            r = reach;
            if (reach < n) continue;
            break;
        }
        char c = t[p];
        if (c != '\n' && c != '\t' && !standsAlone(t, p, runStart_)) {
            r = p + 1;
            continue;
        }
        if (c == kQuote) {
            if (fieldIsEmpty() && runStart_ == p) {
                inQuotes = true;
                r = runStart_ = p + 1;
            } else {
                r = p + 1; // a quote inside an unquoted field is an ordinary character
            }
            continue;
        }
        finishField(p);
        r = p + 1;
        if (c == '\n' && finishRecord(r) && headerOnly) return;
        startField(r);
    }
    if (inQuotes) throw CSVParserError(CSVParserError::Case::unterminatedQuote);
    if (!fieldIsEmpty() || runStart_ < n || found_ > 0) {
        finishField(n);
        finishRecord(n);
    }
}

void Splitter::finishField(std::size_t end) {
    flushRun(end);
    std::string_view field =
        inScratch_ ? std::string_view(scratch_) : std::string_view(t_).substr(fieldBegin_, w_ - fieldBegin_);
    if (haveHeader_) addDataField(field);
    else addHeaderField(field, fieldBegin_);
}

void Splitter::addHeaderField(std::string_view field, std::size_t begin) {
    if (found_ == 0) firstFieldBlank_ = text::trimmedView(field).empty();
    ++found_;
    if (keep_ == Keep::nothing) {
        // Counting needs the header's width only (and leaves the text as it is).
    } else if (headerFits(found_)) {
        headerFields_.emplace_back(begin, begin + field.size());
    } else if (!headerFields_.empty()) {
        // Past the table's limits the header can never be used: count, keep nothing.
        std::vector<std::pair<std::size_t, std::size_t>>().swap(headerFields_);
    }
}

void Splitter::addDataField(std::string_view field) {
    // A record beginning with # is told from a comment by its field count, at
    // its end: its fields are kept until then (and dropped with it).
    if (found_ == 0) {
        firstFieldBlank_ = text::trimmedView(field).empty();
        firstFieldIsError_ = firstByte_ == '#' && isSpreadsheetError(field);
        if (hashingFirstFields_) firstFieldHash_ = std::hash<std::string_view>{}(field);
    }
    if (firstByte_ == '#' && comments_.dataAtWidth && hashRecordFitsRows_)
        hashRecordFitsRows_ = fitsRows(field, found_);
    if (!meaningful_ && !MissingValue::isMissing(field)) meaningful_ = true;
    if (found_ == headerCount_ && !text::trimmedView(field).empty()) recordExtraFieldHoldsText_ = true;
    if (storing_ && found_ < headerCount_) {
        if (keep_ == Keep::intoSlots) {
            // Once the chunk's kept rows are all written, every later record
            // is dropped: its fields must not touch the next chunk's slots.
            if (rowCell_ < slots_.cellCount) slots_.cells[slotCell_++] = Cell::borrowing(field);
        } else
            cells_.push_back(Cell::borrowing(field));
    }
    ++found_;
}

void Splitter::reserveTable() {
    // Every record but the last ends at a line feed, so the line count bounds
    // the rows; reserved only within the table's budget (untouched room costs
    // no memory).
    const std::int64_t rows = std::max<std::int64_t>(expectedRecords_, 1);
    if (!tableFits(TableShape::rectangular(rows, headerCount_))) return;
    rowStarts_.reserve(static_cast<std::size_t>(rows) + 1);
    reports_.reserve(static_cast<std::size_t>(rows));
    cells_.reserve(static_cast<std::size_t>(rows * headerCount_));
}

bool Splitter::finishRecord(std::size_t end) {
    bool blank = found_ == 1 && firstFieldBlank_;
    bool wasHeader = false;
    if (!haveHeader_) {
        if (blank) {
            headerFields_.clear();
        } else {
            haveHeader_ = wasHeader = true;
            headerBegin_ = recordBegin_;
            headerEnd_ = end;
            headerCount_ = found_ + (rowNames_ ? 1 : 0);
            storing_ = keep_ != Keep::nothing && headerFits(headerCount_);
            if (storing_) reserveTable();
        }
    } else if (isComment()) {
        ++recordNumber_; // numbered by its place in the file, kept nowhere
        ++commentCount_;
    } else if (!blank) {
        ++recordNumber_;
        if (hashingFirstFields_) firstFieldHashes_.push_back(firstFieldHash_);
        if (found_ != headerCount_ + 1) everyRowOneLonger_ = false;
        if (recordExtraFieldHoldsText_) extraFieldHoldsText_ = true;
        if (firstByte_ != kQuote) everyRowQuotedFirst_ = false;
        if (meaningful_) {
            ++keptRows_;
            // A row led by a spreadsheet's error value is no line commented out: not named.
            if (firstByte_ == '#' && !firstFieldIsError_) hashRowsKept_.add({1, {lineFeeds_ + 1}}, 0);
            storedCells_ = storedCells_ > std::numeric_limits<std::int64_t>::max() - headerCount_
                               ? std::numeric_limits<std::int64_t>::max()
                               : storedCells_ + headerCount_;
            if (found_ != headerCount_) ++mismatchedRows_;
            if (found_ < headerCount_) paddedCells_ += headerCount_ - found_;
            if (keep_ == Keep::intoSlots) {
                // Slots were sized by a counting pass over the same records.
                const std::size_t rowEnd = rowCell_ + static_cast<std::size_t>(headerCount_);
                for (; slotCell_ < rowEnd; ++slotCell_) slots_.cells[slotCell_] = Cell(); // pads a short row
                *slots_.rowStarts++ = slots_.firstCell + rowEnd;
                *slots_.reports++ = ImportRowNormalizationReport::make(recordNumber_, found_, headerCount_);
                rowCell_ = rowEnd;
            } else if (storing_ && !tableFits(shape())) {
                // The table cannot be imported: only count the rows from here on.
                storing_ = false;
                std::vector<Cell>().swap(cells_);
                std::vector<std::size_t>().swap(rowStarts_);
                std::vector<ImportRowNormalizationReport>().swap(reports_);
            } else if (storing_) {
                cells_.resize(rowStarts_.back() + static_cast<std::size_t>(headerCount_)); // pads a short row
                rowStarts_.push_back(cells_.size());
                reports_.push_back(ImportRowNormalizationReport::make(recordNumber_, found_, headerCount_));
            }
        }
    }
    // Drops the fields of a record that was not kept.
    if (keep_ == Keep::intoSlots) slotCell_ = rowCell_;
    else if (storing_) cells_.resize(rowStarts_.back());
    found_ = 0;
    meaningful_ = false;
    firstFieldBlank_ = false;
    recordExtraFieldHoldsText_ = false;
    hashRecordFitsRows_ = true;
    firstFieldIsError_ = false;
    lineFeeds_ += quotedLineFeeds_ + 1;
    quotedLineFeeds_ = 0;
    recordBegin_ = end;
    firstByte_ = firstByteAt(end);
    return wasHeader;
}

// ---- where the header is ------------------------------------------------------------

std::int64_t lineFeeds(std::string_view text) {
    std::int64_t lines = 0;
    for (const char* at = text.data(), *end = at + text.size();
         (at = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)))); ++at)
        ++lines;
    return lines;
}

// A record that is not blank: where it begins, its field count and the byte after it.
struct RecordShape {
    std::size_t begin = 0;
    std::int64_t fields = 0; // 0: the text ended first
    std::size_t end = 0;
};

RecordShape nextRecord(std::string& t, char delimiter, std::size_t from) {
    HeaderLayout at;
    at.headerBegin = from;
    Splitter record(t, delimiter, Keep::nothing, 0, at);
    record.run(true);
    if (!record.hasHeader()) return {t.size(), 0, t.size()};
    return {record.headerBegin(), record.headerCount(), record.headerEnd()};
}

bool isComment(std::string_view t, const RecordShape& record) { return record.fields > 0 && t[record.begin] == '#'; }

// The records the header is judged by: as many as delimiter detection looks at.
constexpr std::size_t kSampleRecords = 8;
// Title or comment records above a header are a handful (statistics programs
// write a few dozen lines of settings); a longer run of one-field records is a
// one-column table.
constexpr std::int64_t kMostTitleRecords = 100;

std::vector<RecordShape> sampleRecords(std::string& t, char delimiter, std::size_t from, bool skipComments) {
    std::vector<RecordShape> records;
    for (RecordShape record; records.size() < kSampleRecords; from = record.end) {
        record = nextRecord(t, delimiter, from);
        if (record.fields == 0) break;
        if (!skipComments || !isComment(t, record)) records.push_back(record);
    }
    return records;
}

bool allHave(const std::vector<RecordShape>& records, std::int64_t fields) {
    return std::all_of(records.begin(), records.end(), [&](const RecordShape& r) { return r.fields == fields; });
}

// The field count most of the records have (the earliest such count on a tie).
std::int64_t mostCommonFieldCount(const std::vector<RecordShape>& records) {
    std::int64_t best = 0;
    std::ptrdiff_t bestTimes = 0;
    for (const RecordShape& record : records) {
        const std::ptrdiff_t times = std::count_if(records.begin(), records.end(),
                                                   [&](const RecordShape& r) { return r.fields == record.fields; });
        if (times > bestTimes) {
            best = record.fields;
            bestTimes = times;
        }
    }
    return best;
}

// Calls visit(content, quoted) on each field of the record in order, until it
// returns false: a quoted field's content is what stands between its quotes
// (an escaped quote left doubled). A look at the record's fields for the
// header's rules; the splitter reads them.
template <typename Visit>
void forEachField(std::string_view t, const RecordShape& record, char delimiter, Visit&& visit) {
    std::size_t stop = std::min(record.end, t.size());
    if (stop > record.begin && t[stop - 1] == '\n') --stop;
    const std::string_view r = t.substr(0, stop); // no search runs past the record
    for (std::size_t at = record.begin;;) {
        std::size_t end;
        std::string_view content;
        bool quoted = false;
        if (at < stop && r[at] == kQuote) {
            std::size_t close = at + 1;
            for (; close < stop; ++close) {
                if (r[close] != kQuote) continue;
                if (close + 1 < stop && r[close + 1] == kQuote) ++close; // an escaped quote
                else break;
            }
            end = std::min(r.find(delimiter, close), stop);
            quoted = close >= stop || close + 1 == end;
            content = quoted ? r.substr(at + 1, std::min(close, stop) - at - 1) : r.substr(at, end - at);
        } else {
            end = std::min(r.find(delimiter, at), stop);
            content = r.substr(at, end - at);
        }
        if (!visit(content, quoted) || end >= stop) return;
        at = end + 1;
    }
}

using HeaderEvidence::FieldKind;
using HeaderEvidence::holdsLetter;
using HeaderEvidence::kindOf;
using HeaderEvidence::writtenWhole;

// The record's fields as forEachField gives them.
HeaderEvidence::Record fieldsOf(std::string_view t, const RecordShape& record, char delimiter) {
    HeaderEvidence::Record fields;
    forEachField(t, record, delimiter, [&](std::string_view field, bool) {
        fields.push_back(field);
        return true;
    });
    return fields;
}

bool Splitter::fitsRows(std::string_view field, std::int64_t column) const {
    // A # before a quoted value: a record commented out, which no writer of
    // quoted values writes as a value ("#metoo" is quoted with its #).
    if (column == 0 && field.size() > 1 && field[1] == kQuote) return false;
    if (column > 0 && !comments_.rowsHaveBlanks && !field.empty() && (field.front() == ' ' || field.front() == '\t'))
        return false;
    const auto place = static_cast<std::size_t>(column);
    if (place >= comments_.columns.size() || kindOf(field) != FieldKind::text) return true;
    switch (comments_.columns[place]) {
    case CommentRule::Column::anything: return true;
    case CommentRule::Column::numbers: return false;
    case CommentRule::Column::noWords: return !holdsLetter(field) && !text::trimmedView(field).starts_with('#');
    }
    return true;
}

// Per field place, what the records hold there (missing cells aside), when they hold something.
std::vector<CommentRule::Column> columnKinds(std::string_view t, char delimiter,
                                             const std::vector<RecordShape>& records) {
    std::vector<char> numbers, noWords, any;
    for (const RecordShape& record : records) {
        std::size_t column = 0;
        forEachField(t, record, delimiter, [&](std::string_view field, bool) {
            if (column == numbers.size()) {
                numbers.push_back(1);
                noWords.push_back(1);
                any.push_back(0);
            }
            const FieldKind kind = kindOf(field);
            if (kind == FieldKind::text) {
                numbers[column] = 0;
                if (holdsLetter(field)) noWords[column] = 0;
            }
            if (kind != FieldKind::missing) any[column] = 1;
            ++column;
            return true;
        });
    }
    std::vector<CommentRule::Column> kinds(numbers.size(), CommentRule::Column::anything);
    for (std::size_t c = 0; c < numbers.size(); ++c) {
        if (!any[c]) continue;
        if (numbers[c]) kinds[c] = CommentRule::Column::numbers;
        else if (noWords[c]) kinds[c] = CommentRule::Column::noWords;
    }
    return kinds;
}

// How well the records below the first of some records bear out reading it
// as their header (HeaderEvidence::of): +1 it names them, -1 it is a row like
// them, 0 the types do not tell.
int headerEvidence(std::string_view t, char delimiter, const std::vector<RecordShape>& records) {
    std::vector<HeaderEvidence::Record> fields;
    fields.reserve(records.size());
    for (const RecordShape& record : records) fields.push_back(fieldsOf(t, record, delimiter));
    return HeaderEvidence::of(fields);
}

// Whether every field of the record that is not missing is a whole number,
// and some is: a record that can be a header of years, codes or counts.
bool wholeNumbersOnly(std::string_view t, const RecordShape& record, char delimiter) {
    bool any = false, only = true;
    forEachField(t, record, delimiter, [&](std::string_view field, bool) {
        const FieldKind kind = kindOf(field);
        if (kind == FieldKind::missing) return true;
        only = kind == FieldKind::number && writtenWhole(field);
        any = true;
        return only;
    });
    return any && only;
}

// Whether some field after the record's first begins with a blank, as a
// sentence's words follow its commas (a writer of tables puts nothing between
// the delimiter and the next field).
bool blankAfterDelimiter(std::string_view t, const RecordShape& record, char delimiter) {
    bool first = true, found = false;
    forEachField(t, record, delimiter, [&](std::string_view field, bool quoted) {
        found = !first && !quoted && !field.empty() && (field.front() == ' ' || field.front() == '\t');
        first = false;
        return !found;
    });
    return found;
}

// Whether every record is written with a blank after each of its delimiters ("a, b, c").
bool blankAfterEveryDelimiter(std::string_view t, const std::vector<RecordShape>& records, char delimiter) {
    return std::all_of(records.begin(), records.end(), [&](const RecordShape& record) {
        bool first = true, every = true;
        forEachField(t, record, delimiter, [&](std::string_view field, bool) {
            every = first || (!field.empty() && (field.front() == ' ' || field.front() == '\t'));
            first = false;
            return every;
        });
        return every;
    });
}

bool anyBlankAfterDelimiter(std::string_view t, const std::vector<RecordShape>& records, char delimiter) {
    return std::any_of(records.begin(), records.end(),
                       [&](const RecordShape& r) { return blankAfterDelimiter(t, r, delimiter); });
}

// Whether a record beginning with # is written as prose, not as the records
// below it are: a blank after its delimiters that no record below has.
bool writtenAsProse(std::string_view t, const RecordShape& record, char delimiter,
                    const std::vector<RecordShape>& below) {
    return blankAfterDelimiter(t, record, delimiter) && !anyBlankAfterDelimiter(t, below, delimiter);
}

// Whether a record holds settings (source=census, unit=thousands;
// source:census, unit:thousands), as programs write their metadata: a field
// with "=", or a key and its value joined by ":" with no blank in the field,
// which no column name has (a label's colon is followed by a blank, a time's
// follows a digit).
bool holdsSettings(std::string_view t, const RecordShape& record, char delimiter) {
    const auto setting = [](std::string_view field) {
        if (field.find('=') != std::string_view::npos) return true;
        field = text::trimmedView(field);
        if (field.starts_with('#')) field.remove_prefix(1);
        const std::size_t colon = field.find(':');
        return colon != std::string_view::npos && colon > 0 && colon + 1 < field.size() &&
               field.find_first_of(" \t") == std::string_view::npos && holdsLetter(field.substr(colon - 1, 1));
    };
    bool found = false;
    forEachField(t, record, delimiter, [&](std::string_view field, bool) {
        found = setting(field);
        return !found;
    });
    return found;
}

// Whether the first of the records can name the columns of those below it:
// each of its fields is missing, a whole number (a year, a code, a count) or
// text above a column that holds text (a label column's name, which tells no
// more than a label does).
bool canNameColumns(std::string_view t, char delimiter, const std::vector<RecordShape>& records) {
    if (records.size() < 2) return false;
    std::vector<char> textBelow;
    for (auto row = records.begin() + 1; row != records.end(); ++row) {
        std::size_t column = 0;
        forEachField(t, *row, delimiter, [&](std::string_view field, bool) {
            if (column == textBelow.size()) textBelow.push_back(0);
            if (kindOf(field) == FieldKind::text) textBelow[column] = 1;
            ++column;
            return true;
        });
    }
    bool can = true;
    std::size_t column = 0;
    forEachField(t, records.front(), delimiter, [&](std::string_view field, bool) {
        const FieldKind kind = kindOf(field);
        can = kind == FieldKind::missing || (kind == FieldKind::number && writtenWhole(field)) ||
              (kind == FieldKind::text && column < textBelow.size() && textBelow[column]);
        ++column;
        return can;
    });
    return can;
}

// Whether every field of the record is quoted, as R writes its column names.
bool allFieldsQuoted(std::string_view t, const RecordShape& record, char delimiter) {
    bool all = true;
    forEachField(t, record, delimiter, [&](std::string_view, bool quoted) { return all = quoted; });
    return all;
}

// Whether a header one field short of the records below it bears R's marks
// of row names: R's quotes on it and on the first field of every record
// (write.table's default), R's own names 1, 2, 3, … (quote = FALSE), or,
// unless `marksOnly`, a first name that is no title (words with a blank
// between each, where R makes its names without blanks and aligned names
// stand apart by several) over first fields that are no numbers. A title over
// a table of two columns, whose first fields are numbers other than 1, 2,
// 3, … or text, bears none.
bool rowNamesByR(std::string_view t, char delimiter, const RecordShape& header, const std::vector<RecordShape>& rows,
                 bool marksOnly = false) {
    bool quoted = allFieldsQuoted(t, header, delimiter), ownNames = true, named = true;
    std::int64_t place = 0;
    for (const RecordShape& row : rows) {
        forEachField(t, row, delimiter, [&](std::string_view field, bool fieldQuoted) {
            quoted = quoted && fieldQuoted;
            ownNames = ownNames && field == numtext::integer(++place);
            named = named && kindOf(field) != FieldKind::number;
            return false;
        });
    }
    if (quoted || ownNames) return true;
    if (marksOnly) return false;
    bool words = false;
    forEachField(t, header, delimiter, [&](std::string_view field, bool) {
        const std::string_view name = text::trimmedView(field);
        words = name.find(' ') != std::string_view::npos && name.find("  ") == std::string_view::npos;
        return false;
    });
    return named && !words;
}

// The lines beginning with # in a run of leading lines: how many, and per
// field count how many have it, the place in the run of the first of them
// and the last of them with its place. Kept by field count, not line by line,
// so a run of any length costs little memory.
struct HashLines {
    struct OfWidth {
        std::int64_t count = 0;
        std::int64_t firstPlace = 0;
        RecordShape last;
        std::int64_t lastPlace = 0;
    };
    std::map<std::int64_t, OfWidth> widths;
    std::int64_t count = 0;

    void add(const RecordShape& record, std::int64_t place) {
        OfWidth& of = widths[record.fields];
        if (of.count++ == 0) of.firstPlace = place;
        of.last = record;
        of.lastPlace = place;
        ++count;
    }
    static constexpr std::int64_t kNone = -1;
    // The field counts of the lines other than the header, the last of
    // `headerWidth` fields (kNone: no line is the header).
    std::vector<std::int64_t> commentWidths(std::int64_t headerWidth) const {
        std::vector<std::int64_t> out;
        for (const auto& [width, of] : widths)
            if (of.count > (width == headerWidth ? 1 : 0)) out.push_back(width);
        return out;
    }
    // Whether a line of more than one field stands above the place
    // `headerPlace` (kNone: above the lines' end).
    bool wideAbove(std::int64_t headerPlace) const {
        for (const auto& [width, of] : widths)
            if (width > 1 && (headerPlace == kNone || of.firstPlace < headerPlace)) return true;
        return false;
    }
};

// Which of the lines beginning with # above a table (`hashLines`) is its
// header, if any, with the records below them (`below`, the first of them
// first). Two readings are weighed by the evidence of the types: the first
// record below is the header and every # line a comment, as R and pandas
// read a file with # comments, scored by how the rows below it bear it out;
// or the last # line with the table's field count (the most common count of
// the records, or one less where the records do not agree on one count, some
// rows holding the delimiter unquoted; where they agree, a # line one field
// short of them is a comment with a comma fewer, as no writer of row names
// begins its header with #) is
// the header, taken as written (a BED file's "#chrom", numpy's "# a,b,c", a
// column named #), scored by the first record below being a row like the
// rest and by how the records below the # line bear it out, which counts only
// where the line is written as the records are (a comment is text too, and a
// sentence's commas are followed by blanks) and the record below it is not
// one of whole numbers alone over more rows (it can name the columns, and the
// # line is then a comment whatever its spacing). The higher score wins; on a tie
// the # lines are comments (`untold`).
struct HashLinesReading {
    std::optional<HashLines::OfWidth> header; // the # line taken as the header
    bool untold = false;                      // the types told neither reading: R's and pandas' was taken
};

HashLinesReading readHashLines(std::string_view t, char delimiter, const HashLines& hashLines,
                               const std::vector<RecordShape>& below) {
    const std::int64_t width = mostCommonFieldCount(below);
    // A record one field short of the rows below it with R's marks of row
    // names is R's header, which no row is.
    const std::vector<RecordShape> rows(below.begin() + (below.empty() ? 0 : 1), below.end());
    const bool rHeader = rows.size() >= 1 && below.front().fields + 1 == width && allHave(rows, width) &&
                         rowNamesByR(t, delimiter, below.front(), rows, true);
    const int firstBelow = rHeader ? 1 : headerEvidence(t, delimiter, below);
    const HashLines::OfWidth* candidate = nullptr;
    const bool agree = allHave(below, width);
    for (const std::int64_t fields : {width, width - 1}) {
        if (fields < (fields == width ? 1 : 2) || (fields < width && agree)) continue;
        const auto found = hashLines.widths.find(fields);
        if (found != hashLines.widths.end() && (!candidate || found->second.lastPlace > candidate->lastPlace))
            candidate = &found->second;
    }
    if (!candidate) return {};
    std::vector<RecordShape> underIt{candidate->last};
    underIt.insert(underIt.end(), below.begin(), below.end());
    int own = headerEvidence(t, delimiter, underIt);
    // A comment is text too: the # line's text above the columns tells nothing
    // when it is written as prose or as settings, or when the record below it
    // can name the columns itself (whole numbers only: years, codes, counts)
    // and the rest of the file bears that record out as data, whatever the #
    // line's spacing. Where the records below are written with a blank after
    // every delimiter (", "), the spacing cannot show a comment: the record
    // below can name the columns with a label column's name beside its whole
    // numbers too.
    if (writtenAsProse(t, candidate->last, delimiter, below) || holdsSettings(t, candidate->last, delimiter) ||
        (below.size() >= 2 && wholeNumbersOnly(t, below.front(), delimiter)) ||
        (blankAfterEveryDelimiter(t, below, delimiter) && canNameColumns(t, delimiter, below)))
        own = std::min(own, 0);
    const int hashLine = own - firstBelow;
    if (hashLine > firstBelow) return {*candidate, false};
    return {std::nullopt, hashLine == firstBelow};
}

// Excel's first line "sep=;" names the delimiter, any one character ("sep=|",
// "sep=" and a tab); the byte after that line, or 0. A quote cannot be one.
std::size_t separatorHint(std::string_view t, char& delimiter) {
    const std::size_t at = afterByteOrderMark(t);
    const std::size_t lineEnd = std::min(t.find('\n', at), t.size());
    const std::string_view line = t.substr(at, lineEnd - at);
    if (line.size() < 5 || text::lowercased(std::string(line.substr(0, 4))) != "sep=") return 0;
    const char named = line[4];
    const bool oneCharacter = named == '\t' || (named >= ' ' && named <= '~' && named != kQuote);
    if (!oneCharacter || !text::trimmedView(line.substr(5)).empty()) return 0;
    delimiter = named;
    return lineEnd < t.size() ? lineEnd + 1 : lineEnd;
}

// The byte after the leading lines that begin with #, however many.
// Blank lines among them are passed over: a blank line hides no # line below it.
std::size_t afterHashLines(std::string_view t, std::size_t from) {
    std::size_t end = from;
    for (std::size_t at = from; at < t.size();) {
        const std::size_t lineEnd = std::min(t.find('\n', at), t.size());
        const bool hash = t[at] == '#';
        if (!hash && !text::trimmedView(t.substr(at, lineEnd - at)).empty()) break;
        at = lineEnd < t.size() ? lineEnd + 1 : lineEnd;
        if (hash) end = at;
    }
    return end;
}

// Whether some record holds an unquoted value after its first field: quotes
// there single out the first fields (R quotes its row names and text, not
// numbers), where a writer that quotes every field says nothing by them.
bool quotesSingleOutFirstFields(std::string_view t, const std::vector<RecordShape>& records, char delimiter) {
    for (const RecordShape& record : records) {
        bool first = true, found = false;
        forEachField(t, record, delimiter, [&](std::string_view field, bool quoted) {
            found = !first && !quoted && !text::trimmedView(field).empty();
            first = false;
            return !found;
        });
        if (found) return true;
    }
    return false;
}

// How the records below a header relate to it when each is one field longer.
enum class OneFieldShort {
    no,
    rowNames,          // the rows' first fields are names the header lacks
    trailingDelimiter, // the rows' last fields are empty: a delimiter ends each row
};

// R's write.table writes row names without a header, so the header is one
// field short of every row. Row names are unique: with repeated first fields
// the rows are not read so. They are told by the rows' extra fields holding
// text, or, when its last column is all missing (written empty), by R's
// quotes on the header and on the names alone. The sample decides whether all
// rows are counted; then every row decides, its first field included (as R
// refuses repeated row names, a repeat far below the sample is no row name).
OneFieldShort oneFieldShort(std::string& t, char delimiter, const RecordShape& header, bool skipComments) {
    const std::vector<RecordShape> rows = sampleRecords(t, delimiter, header.end, skipComments);
    if (rows.empty() || !allHave(rows, header.fields + 1)) return OneFieldShort::no;
    Splitter counter(t, delimiter, Keep::nothing, header.fields, header.end, std::string::npos, 0, {},
                     {skipComments, false, {}});
    counter.hashFirstFields();
    counter.run();
    if (!counter.everyRowOneFieldLonger()) return OneFieldShort::no;
    const bool names = !counter.firstFieldsRepeat();
    if (counter.extraFieldsHoldText()) return names ? OneFieldShort::rowNames : OneFieldShort::no;
    if (names && counter.everyRowQuotedFirst() && allFieldsQuoted(t, header, delimiter) &&
        quotesSingleOutFirstFields(t, rows, delimiter))
        return OneFieldShort::rowNames;
    return OneFieldShort::trailingDelimiter;
}

// The header at `header`, taken as it is or gaining the row names' column,
// below `above` more records that end at `begin`. A record beginning with #
// below it is a row when it has the header's field count, none of the
// comments (`commentWidths`, their field counts) has, and its fields have the
// sampled rows' column types.
HeaderLayout headerAt(std::string& t, HeaderLayout layout, const RecordShape& header, std::int64_t above,
                      std::size_t begin, const std::vector<std::int64_t>& commentWidths) {
    layout.headerBegin = begin;
    layout.recordsBefore += above;
    const OneFieldShort shape = oneFieldShort(t, layout.delimiter, header, layout.comments.skip);
    layout.rowNames = shape == OneFieldShort::rowNames;
    layout.trailingDelimiter = shape == OneFieldShort::trailingDelimiter;
    const std::int64_t width = header.fields + (layout.rowNames ? 1 : 0);
    layout.comments.dataAtWidth =
        layout.comments.skip && std::find(commentWidths.begin(), commentWidths.end(), width) == commentWidths.end();
    if (layout.comments.dataAtWidth) {
        const std::vector<RecordShape> rows = sampleRecords(t, layout.delimiter, header.end, true);
        layout.comments.columns = columnKinds(t, layout.delimiter, rows);
        layout.comments.rowsHaveBlanks = anyBlankAfterDelimiter(t, rows, layout.delimiter);
    }
    return layout;
}

// Whether the sampled lines from `from` hold a candidate delimiter only inside
// quoted fields, as the decimal comma of a number (write.table(dec = ",")) or
// nowhere, and split on runs of spaces (quotes kept together) as R's
// write.table writes: the same count on every line (at
// least two), or one more on every line below the first (the row names). The
// split is taken only on R's marks: its quotes on the header (quote = TRUE,
// the default), or on the header and the row names, or on the row names of
// every line (col.names = FALSE); its default row names 1, 2, 3, … on the
// lines below a header one field short; its NA; or, unquoted (quote =
// FALSE), a first line of at least two fields that names a column of numbers
// below it, the row names' column aside, and, when every line has as many,
// at least three fields or a column of text beside that of numbers; or lines
// of numbers only, the first included (no header: numpy's savetxt,
// col.names = FALSE). So lines of words or of two numbers under a two-word
// name (a list of names, answers, phone numbers, blood pressures) are a
// one-column table.
bool looksSpaceSeparated(std::string_view t, std::size_t from, bool quotedHeader = false) {
    std::vector<std::size_t> counts;
    bool headerQuoted = true;      // every field of the first line is quoted
    bool firstQuotedFirst = false; // the first line begins with a quoted field
    bool quotedFirstBelow = true;  // every line below the first begins with a quoted field
    bool unquotedTextBelow = false;
    bool missingBelow = false;     // R's NA below the first line
    bool firstAllNumbers = true;   // every field of the first line is an unquoted number or NA
    bool rowNumbersBelow = true;   // the lines below begin with 1, 2, 3, … (R's default row names)
    std::vector<char> named;        // per column: the first line holds a name there, not a number
    std::vector<char> numbersBelow; // per column: a number or NA on every line below the first
    std::vector<char> textBelow;    // per column: unquoted text on every line below the first
    for (std::size_t at = from; at < t.size() && counts.size() < kSampleRecords;) {
        const std::size_t lineEnd = std::min(t.find('\n', at), t.size());
        const std::string_view line = t.substr(at, lineEnd - at);
        at = lineEnd + 1;
        if (text::trimmedView(line).empty()) continue;
        const bool below = !counts.empty();
        if (below && line.front() == '#') continue; // a comment among the lines, as R reads it
        std::vector<char> numbers, texts;
        for (std::size_t k = 0; k < line.size();) {
            if (line[k] == ' ') {
                ++k;
                continue;
            }
            const std::size_t fieldBegin = k;
            const bool quoted = line[k] == kQuote;
            if (quoted) {
                // R escapes a quote inside a string with a backslash; other writers double it.
                for (++k; k < line.size() && line[k] != kQuote; ++k)
                    if (line[k] == '\\') ++k;
                if (k >= line.size()) return false;
                ++k;
                if (k < line.size() && line[k] != ' ') return false;
            } else {
                while (k < line.size() && line[k] != ' ') ++k;
            }
            const std::string_view field = quoted ? line.substr(fieldBegin + 1, k - fieldBegin - 2)
                                                  : line.substr(fieldBegin, k - fieldBegin);
            if (below && numbers.empty() && field != numtext::integer(static_cast<std::int64_t>(counts.size())))
                rowNumbersBelow = false;
            if (!quoted) {
                // A comma between digits is R's decimal mark there (write.table(dec = ",")), no delimiter.
                const bool decimalComma = numberWriting(field) == NumberWriting::commaDecimal;
                if (!decimalComma && field.find_first_of(",;\t") != std::string_view::npos) return false;
                const bool number = field == "NA" || decimalComma || parseNumber(field);
                if (below && !number) unquotedTextBelow = true;
                if (below && field == "NA") missingBelow = true;
                if (!below && !number) firstAllNumbers = false;
                numbers.push_back(number);
                texts.push_back(!number);
            } else {
                numbers.push_back(0);
                texts.push_back(0);
                if (!below) firstAllNumbers = false;
                if (!below && numbers.size() == 1) firstQuotedFirst = true;
            }
            if (!below && !quoted) headerQuoted = false;
            if (below && numbers.size() == 1 && !quoted) quotedFirstBelow = false;
        }
        if (!below) {
            named.resize(numbers.size());
            for (std::size_t c = 0; c < numbers.size(); ++c) named[c] = !numbers[c];
        } else {
            if (counts.size() == 1) {
                numbersBelow = numbers;
                textBelow = texts;
            }
            for (std::size_t c = 0; c < numbersBelow.size(); ++c) {
                numbersBelow[c] = numbersBelow[c] && c < numbers.size() && numbers[c];
                textBelow[c] = textBelow[c] && c < texts.size() && texts[c];
            }
        }
        counts.push_back(numbers.size());
    }
    if (counts.size() < 2 || (quotedHeader && !headerQuoted)) return false;
    const bool rQuotes = headerQuoted && quotedFirstBelow;
    // Whether the first line names a column of numbers below it, `shift` places on.
    const auto namesNumbers = [&](std::size_t shift) {
        for (std::size_t c = 0; c < named.size() && c + shift < numbersBelow.size(); ++c)
            if (named[c] && numbersBelow[c + shift]) return true;
        return false;
    };
    const bool textColumn = std::any_of(textBelow.begin(), textBelow.end(), [](char c) { return c != 0; });
    if (std::all_of(counts.begin(), counts.end(), [&](std::size_t c) { return c == counts[0]; }))
        return counts[0] >= 2 && (headerQuoted || missingBelow || (firstQuotedFirst && quotedFirstBelow) ||
                                  (firstAllNumbers && !unquotedTextBelow) ||
                                  (counts[0] >= 3 && (!unquotedTextBelow || namesNumbers(0))) ||
                                  (namesNumbers(0) && textColumn));
    const bool oneMore =
        std::all_of(counts.begin() + 1, counts.end(), [&](std::size_t c) { return c == counts[0] + 1; });
    return oneMore && (rQuotes || rowNumbersBelow || (!unquotedTextBelow && (quotedFirstBelow || counts[0] >= 2)) ||
                       (counts[0] >= 2 && namesNumbers(1)));
}

// Title lines written above R's space-separated table (with cat(), a # line
// or two among them or after them): where the lines below them are
// space-separated and the first of those has R's quotes on every field, as
// write.table writes its header by default, the byte that line begins at;
// otherwise npos. Only R's quotes tell such a header from a line of words.
constexpr int kMostTitlesAboveSpaces = 3;

std::size_t belowTitlesOverSpaces(std::string_view t, std::size_t from) {
    std::size_t at = from;
    for (int titles = 0; titles < kMostTitlesAboveSpaces && at < t.size(); ++titles) {
        const std::size_t lineEnd = std::min(t.find('\n', at), t.size());
        const std::string_view title = text::trimmedView(t.substr(at, lineEnd - at));
        if (t[at] == '#' || title.empty() || title.front() == kQuote) return std::string_view::npos;
        at = afterHashLines(t, lineEnd < t.size() ? lineEnd + 1 : lineEnd);
        while (at < t.size() && t[at] == '\n') ++at; // blank lines after the title
        if (looksSpaceSeparated(t, at, true)) return at;
    }
    return std::string_view::npos;
}

// Space-separated text is not split: each line is one field, so no value is
// cut at a comma inside its quotes, and the notes say why. Lines above it (up
// to `body`: # comments, titles over R's quoted header) are skipped, and
// lines beginning with # below its header are comments, as R reads them.
HeaderLayout unsplitLines(std::string_view t, HeaderLayout layout, std::size_t from, std::size_t body) {
    layout.delimiter = '\n';
    layout.spaceSeparated = true;
    layout.recordsBefore = lineFeeds(t.substr(from, body - from));
    layout.comments.skip = true;
    layout.headerBegin = layout.recordsBefore > 0 ? body : from;
    return layout;
}

// The header under a reading of # lines above it: the # line the reading
// took, or the record at `begin` below `above` leading records, all # lines
// but the header being comments.
HeaderLayout underHashLines(std::string& t, HeaderLayout layout, const HashLines& hashLines,
                            const HashLinesReading& reading, const RecordShape& record, std::int64_t above,
                            std::size_t begin) {
    const std::int64_t headerWidth = reading.header ? reading.header->last.fields : HashLines::kNone;
    const std::int64_t headerPlace = reading.header ? reading.header->lastPlace : HashLines::kNone;
    layout.hashHeader = reading.header.has_value();
    layout.untoldHeader = reading.untold;
    layout.wideComments = layout.wideComments || hashLines.wideAbove(headerPlace);
    const std::vector<std::int64_t> commentWidths = hashLines.commentWidths(headerWidth);
    if (reading.header)
        return headerAt(t, layout, reading.header->last, reading.header->lastPlace, reading.header->last.begin,
                        commentWidths);
    return headerAt(t, layout, record, above, begin, commentWidths);
}

char delimiterOf(std::string_view t, bool passOverComments);

// Whether the first record is a title written as a sentence, its commas a
// sentence's: a blank after its delimiters, which no record below has, and
// a field count none of them has (a header is as wide as its rows, or one
// field short of them), above a table whose records agree on theirs (a
// paragraph's lines do not).
bool titleAsSentence(std::string& t, char delimiter, const RecordShape& first, bool skipComments) {
    if (!blankAfterDelimiter(t, first, delimiter)) return false;
    const std::vector<RecordShape> below = sampleRecords(t, delimiter, first.end, skipComments);
    // The records of the table below it, past any more titles of one field, agree on one count.
    const auto table = std::find_if(below.begin(), below.end(), [](const RecordShape& r) { return r.fields > 1; });
    return !below.empty() && !anyBlankAfterDelimiter(t, below, delimiter) &&
           std::none_of(below.begin(), below.end(), [&](const RecordShape& r) { return r.fields == first.fields; }) &&
           std::all_of(table, below.end(), [&](const RecordShape& r) { return r.fields == table->fields; });
}

// Titles above one column: where, among the first one-field records (the
// first may be a title written as a sentence; # lines passed over when they
// are comments), one after the first holds a word and every record below it
// a value without one (numbers, dates, times, missing values aside), that
// record names the column and those above it are titles (a word where no
// value has one, as text above numbers names the columns of a wider table).
// The record and the records above it from `first`.
constexpr int kMostTitlesAboveOneColumn = 3;

std::optional<std::pair<RecordShape, std::int64_t>> nameOverOneColumn(std::string& t, char delimiter,
                                                                        const RecordShape& first, bool proseTitle,
                                                                        bool skipComments) {
    const auto word = [&](const RecordShape& record) {
        const HeaderEvidence::Record fields = fieldsOf(t, record, delimiter);
        return fields.size() == 1 && !MissingValue::isMissing(fields[0]) && holdsLetter(fields[0]);
    };
    std::int64_t place = 0;
    int titles = 0;
    for (RecordShape record = first; record.fields == 1 || (place == 0 && proseTitle);
         record = nextRecord(t, delimiter, record.end), ++place) {
        if (skipComments && isComment(t, record)) continue;
        if (!(place == 0 && proseTitle) && !word(record)) return std::nullopt;
        if (titles > 0) {
            const std::vector<RecordShape> below = sampleRecords(t, delimiter, record.end, skipComments);
            bool value = false, words = false;
            for (const RecordShape& row : below) {
                const HeaderEvidence::Record fields = fieldsOf(t, row, delimiter);
                if (fields.size() != 1) return std::nullopt;
                if (MissingValue::isMissing(fields[0])) continue;
                value = true;
                words = words || holdsLetter(fields[0]);
            }
            if (value && !words) return std::make_pair(record, place);
        }
        if (++titles > kMostTitlesAboveOneColumn) return std::nullopt;
    }
    return std::nullopt;
}

// Text this program wrote of a sheet (the CSV of a Numbers sheet, every row as
// wide as the sheet) has no comments, titles of one field or R's row names:
// its header is found as the XLSX road finds a sheet's, the first row of two
// values or more, unless the row of one value right above it (rows of none
// between them aside) is the header by the rows below
// (HeaderEvidence::oneValueRowIsHeader). Rows above the header are skipped.
// A sheet without a row of two values among its first rows (as many as
// titles above a table may be) is read as it stands: one column.
HeaderLayout sheetHeader(std::string& t) {
    HeaderLayout layout;
    const std::size_t from = afterByteOrderMark(t);
    layout.delimiter = detectDelimiter(std::string_view(t).substr(from));
    const char delimiter = layout.delimiter;
    const auto values = [&](const RecordShape& record) {
        HeaderEvidence::Record fields = fieldsOf(t, record, delimiter);
        return std::count_if(fields.begin(), fields.end(),
                             [](std::string_view field) { return !MissingValue::isMissing(field); });
    };
    std::optional<std::pair<RecordShape, std::int64_t>> oneValue; // the last row of one value, and its place
    std::int64_t place = 0;
    RecordShape first = nextRecord(t, delimiter, from);
    for (std::int64_t count; first.fields > 0 && (count = values(first)) < 2;
         first = nextRecord(t, delimiter, first.end), ++place) {
        if (place == kMostTitleRecords) return layout; // a column of values, not rows above a header
        if (count == 1) oneValue.emplace(first, place);
    }
    if (first.fields == 0) return layout;
    layout.headerBegin = first.begin;
    layout.recordsBefore = place;
    if (oneValue) {
        std::vector<HeaderEvidence::Record> rows{fieldsOf(t, first, delimiter)};
        for (RecordShape row = nextRecord(t, delimiter, first.end); row.fields > 0 && rows.size() <= kSampleRecords;
             row = nextRecord(t, delimiter, row.end))
            if (values(row) > 0) rows.push_back(fieldsOf(t, row, delimiter));
        if (HeaderEvidence::oneValueRowIsHeader(fieldsOf(t, oneValue->first, delimiter), rows)) {
            layout.headerBegin = oneValue->first.begin;
            layout.recordsBefore = oneValue->second;
        }
    }
    layout.sheetRowsAbove = layout.recordsBefore > 0;
    return layout;
}

// Whether a record of two fields or more holds a value in its first field
// only, the others empty: a title as a spreadsheet writes it, padded with
// delimiters to the table's width.
bool paddedTitle(std::string_view t, char delimiter, const RecordShape& record) {
    if (record.fields < 2) return false;
    const HeaderEvidence::Record fields = fieldsOf(t, record, delimiter);
    return !MissingValue::isMissing(fields.front()) && holdsLetter(fields.front()) &&
           std::all_of(fields.begin() + 1, fields.end(), [](std::string_view f) { return text::trimmedView(f).empty(); });
}

// Decided on the text as it stands, before any splitter unquotes it in place.
// Lines above the header are looked for among the first records only, past a
// byte-order mark: Excel's separator line, # comments (every one of them, so
// the delimiter is that of the records below them), one-field titles; each
// reading is taken when the records below it bear it out, and which # line,
// if any, is the header is the one scored decision (readHashLines), for the
// # lines at the top and for those among titles alike. With `hashComments`
// off (text this program wrote of a sheet) the sheet's rule finds it.
HeaderLayout findHeader(std::string& t, bool hashComments) {
    if (!hashComments) return sheetHeader(t);
    HeaderLayout layout;
    std::size_t from = afterByteOrderMark(t);
    layout.hintEnd = separatorHint(t, layout.delimiter);
    if (layout.hintEnd > 0) {
        from = layout.hintEnd;
        layout.recordsBefore = 1;
    } else {
        const std::size_t body = hashComments ? afterHashLines(t, from) : from;
        if (looksSpaceSeparated(t, body)) return unsplitLines(t, layout, from, body);
        if (hashComments)
            if (const std::size_t under = belowTitlesOverSpaces(t, body); under != std::string_view::npos)
                return unsplitLines(t, layout, from, under);
        // The delimiter of the records below the # lines; of the # lines when nothing is below them.
        const std::string_view below = std::string_view(t).substr(body);
        // Comment lines among the records are passed over: their commas are a sentence's.
        layout.delimiter = text::trimmedView(below).empty() ? detectDelimiter(std::string_view(t).substr(from))
                                                            : delimiterOf(below, true);
    }
    const char delimiter = layout.delimiter;
    layout.comments.skip = hashComments && delimiter != '#';

    // Records beginning with # at the top: comments, or one of them the
    // header (readHashLines). Below the header, # records are comments too,
    // unless they have the header's field count, no comment has, and they
    // have the rows' types.
    HashLines hashLines;
    std::size_t hashEnd = from;
    RecordShape first = nextRecord(t, delimiter, from);
    if (layout.comments.skip) {
        for (; isComment(t, first); first = nextRecord(t, delimiter, hashEnd)) {
            hashLines.add(first, hashLines.count);
            hashEnd = first.end;
        }
    }
    if (first.fields == 0) {
        if (hashLines.count == 0) return layout;
        // Nothing but # lines. A last one wider than every one above it is a
        // header with no rows under it (BED's "#chrom" under its track line);
        // otherwise they are read as a table of their own.
        const auto& [width, last] = *hashLines.widths.rbegin();
        if (width >= 2 && last.count == 1 && last.lastPlace == hashLines.count - 1) {
            layout.recordsBefore += last.lastPlace;
            layout.hashHeader = true;
            layout.wideComments = hashLines.wideAbove(last.lastPlace);
            return headerAt(t, layout, last.last, 0, last.last.begin, hashLines.commentWidths(width));
        }
        layout.comments.skip = false;
        hashLines = HashLines();
        hashEnd = from;
        first = nextRecord(t, delimiter, from);
    }
    HashLinesReading reading;
    if (hashLines.count > 0) {
        reading = readHashLines(t, delimiter, hashLines, sampleRecords(t, delimiter, hashEnd, true));
        if (reading.header) return underHashLines(t, layout, hashLines, reading, first, 0, hashEnd);
        layout.recordsBefore += hashLines.count;
    }
    HeaderLayout asItStands = underHashLines(t, layout, hashLines, reading, first, 0, hashEnd);
    // A title a spreadsheet wrote in the first cell of a row as wide as the
    // table ("Survey of reading habits,,"), above a record the records below
    // show to name their columns: skipped and named, as the sheet roads read it.
    if (hashLines.count == 0 && paddedTitle(t, delimiter, first)) {
        const std::vector<RecordShape> table = sampleRecords(t, delimiter, first.end, layout.comments.skip);
        if (table.size() >= 2 && table.front().fields >= 2 && headerEvidence(t, delimiter, table) > 0) {
            layout.sheetRowsAbove = true;
            return headerAt(t, layout, table.front(), 1, table.front().begin, {});
        }
    }
    // A first record written as a sentence, wider or narrower than the table, is a title too.
    const bool proseTitle = first.fields > 1 && titleAsSentence(t, delimiter, first, layout.comments.skip);
    if ((first.fields != 1 && !proseTitle) || asItStands.trailingDelimiter) return asItStands;
    layout.proseTitle = proseTitle;
    if (const auto named = nameOverOneColumn(t, delimiter, first, proseTitle, layout.comments.skip))
        return underHashLines(t, layout, hashLines, reading, named->first, named->second, named->first.begin);

    // Title records of one field, and # lines among them, then records that
    // agree on more: the header is the first of those (one field short of the
    // rest when it lacks the row names), or one of the # lines after the last
    // title (readHashLines, as at the top); but the last title is the header
    // when the records below are one field longer only by an empty field, a
    // delimiter ending every row.
    std::int64_t titles = 0, run = 0, lastTitlePlace = 0;
    RecordShape lastTitle = first;
    HashLines runHashLines = hashLines;  // every # line above the table, for the comments' widths
    HashLines afterTitle;                // those after the last title, the header's candidates
    std::size_t runEnd = hashEnd;
    for (RecordShape record = first; record.fields == 1 || (layout.comments.skip && isComment(t, record)) ||
                                     (proseTitle && record.begin == first.begin);
         record = nextRecord(t, delimiter, runEnd)) {
        if (layout.comments.skip && isComment(t, record)) {
            runHashLines.add(record, hashLines.count + run);
            afterTitle.add(record, run);
        } else {
            if (++titles > kMostTitleRecords) return asItStands;
            lastTitle = record;
            lastTitlePlace = run;
            afterTitle = HashLines();
        }
        ++run;
        runEnd = record.end;
    }
    const std::vector<RecordShape> table = sampleRecords(t, delimiter, runEnd, layout.comments.skip);
    if (table.size() < 2 || table.front().fields < 2) return asItStands;
    // Rows one field longer than a one-field first record are R's row names
    // under their header where R's marks show them, unless the first of them
    // names the columns (text above a column of numbers, which no row of R's
    // typed columns holds, or years). Otherwise the first record is a title
    // over a table of two columns.
    if (!proseTitle && asItStands.rowNames && rowNamesByR(t, delimiter, first, table) &&
        headerEvidence(t, delimiter, table) <= 0)
        return asItStands;
    if (titles >= 2 && allHave(table, 2) && rowNamesByR(t, delimiter, lastTitle, table, true)) {
        // Titles above R's header of one column, over its row names.
        HeaderLayout underTitles =
            headerAt(t, layout, lastTitle, lastTitlePlace, lastTitle.begin, runHashLines.commentWidths(HashLines::kNone));
        if (underTitles.rowNames) return underTitles;
    }
    if (titles >= 2 && table.front().fields == 2) {
        HeaderLayout underTitles =
            headerAt(t, layout, lastTitle, lastTitlePlace, lastTitle.begin, runHashLines.commentWidths(HashLines::kNone));
        if (underTitles.trailingDelimiter) return underTitles;
    }
    const std::vector<RecordShape> rows(table.begin() + 1, table.end());
    const std::int64_t fields = table.front().fields;
    if (!allHave(rows, fields) && !allHave(rows, fields + 1)) return asItStands;
    HashLinesReading underTitles;
    if (afterTitle.count > 0) underTitles = readHashLines(t, delimiter, afterTitle, table);
    if (underTitles.header) {
        // Its place among the leading records: after the # lines at the top and the run above it.
        underTitles.header->lastPlace += hashLines.count;
        layout.recordsBefore -= hashLines.count;
    }
    return underHashLines(t, layout, runHashLines, underTitles, table.front(), run, runEnd);
}

std::vector<std::string> layoutNotes(std::string_view t, const HeaderLayout& layout, std::int64_t headerFields) {
    std::vector<std::string> notes;
    if (layout.hintEnd > 0) {
        const std::string named = layout.delimiter == ','    ? "commas"
                                  : layout.delimiter == ';'  ? "semicolons"
                                  : layout.delimiter == '\t' ? "tabs"
                                                             : "\u201C" + std::string(1, layout.delimiter) + "\u201D";
        notes.push_back("Line 1 names the separator, as Excel writes it: the fields were split at " + named +
                        " and the line was skipped.");
    }
    const std::int64_t firstLine = lineFeeds(t.substr(0, layout.hintEnd)) + 1;
    const std::int64_t lastLine = lineFeeds(t.substr(0, layout.headerBegin));
    const std::string headerLine = numtext::integer(lastLine + 1);
    if (layout.recordsBefore > (layout.hintEnd > 0 ? 1 : 0)) {
        const std::string lines = lastLine == firstLine ? "Line " + numtext::integer(firstLine)
                                                        : "Lines " + numtext::integer(firstLine) + "\u2013" +
                                                              numtext::integer(lastLine);
        const bool one = lastLine == firstLine;
        if (layout.untoldHeader)
            notes.push_back("Line " + headerLine + " was read as the header and " + text::lowercased(lines) +
                            " above it (beginning with #) as " + (one ? "a comment" : "comments") +
                            ", as R and pandas read such lines: the records below do not tell which line names "
                            "the columns.");
        else if (layout.sheetRowsAbove)
            notes.push_back(lines + " above the header " +
                            (one ? "was skipped: it holds one cell (a title or a note), not column names."
                                 : "were skipped: they hold one cell each (titles or notes) or none, not column names."));
        else if (layout.spaceSeparated)
            notes.push_back(lines + " above the header " +
                            (one ? "was skipped: it holds a title or a comment."
                                 : "were skipped: they hold a title or comments."));
        else if (layout.wideComments)
            notes.push_back(lines + " above the header " + (one ? "was" : "were") + " skipped: " +
                            (one ? "it is a comment (beginning with #)."
                                 : "they hold comments (beginning with #) or a title."));
        else if (layout.proseTitle)
            notes.push_back(lines + " above the header " +
                            (one ? "was skipped: it holds a title written as a sentence"
                                 : "were skipped: they hold a title written as a sentence, or comments") +
                            ", where the header and the rows below it have " + numtext::integer(headerFields) +
                            (headerFields == 1 ? " field." : " fields."));
        else if (headerFields == 1)
            notes.push_back(lines + " above the header " +
                            (one ? "was skipped: it holds a title or a comment above the column's name."
                                 : "were skipped: they hold a title or comments above the column's name."));
        else
            notes.push_back(lines + " above the header " + (one ? "was skipped: it holds a title or comment"
                                                                : "were skipped: they hold a title or comments") +
                            " of one field, where the header and the rows below it have " +
                            numtext::integer(headerFields) + " fields.");
    }
    if (layout.hashHeader)
        notes.push_back("Line " + headerLine +
                        " begins with # but was read as the header: the types of the records below it show that it "
                        "names their columns.");
    if (layout.rowNames)
        notes.push_back("Every data row has one field more than the header, as in files R writes with row names: "
                        "those first fields were kept as a first column of their own.");
    if (layout.trailingDelimiter)
        notes.push_back("Every data row has one empty field more than the header, read as a delimiter at the end of "
                        "the row and left out. If the file has row names the header lacks (as R's write.table "
                        "writes them), the columns may be shifted by one.");
    if (layout.spaceSeparated) notes.emplace_back(kSpaceSeparatedNote);
    return notes;
}

// The note on the comment records met below the header.
void noteComments(std::vector<std::string>& notes, std::int64_t comments) {
    if (comments == 0) return;
    notes.push_back(numtext::count(comments, "comment line", "comment lines") + " (beginning with #) below the header " +
                    (comments == 1 ? "was" : "were") + " skipped.");
}

// Whether a splitter's counts make a table that may be imported; throws the
// error the text gets when not.
void checkCounts(bool hasHeader, std::int64_t columns, bool storedHeader, const TableShape& shape,
                 std::int64_t paddedCells, bool headersWithoutRows, std::int64_t textBytes) {
    if (!hasHeader) throw CSVParserError(CSVParserError::Case::emptyFile);
    if (shape.rows == 0 && (!headersWithoutRows || !storedHeader)) throw CSVImportError::noDataRows(columns);
    if (!tableFits(shape)) {
        checkTableSize(shape);
        throw TableTooLargeError::beyondMemory(shape.rows, columns);
    }
    checkPadding(shape.rows, columns, paddedCells, textBytes);
}

void checkCounts(const Splitter& splitter, bool headersWithoutRows, std::int64_t textBytes) {
    checkCounts(splitter.hasHeader(), splitter.headerCount(), splitter.storedHeader(), splitter.shape(),
                splitter.paddedCells(), headersWithoutRows, textBytes);
}

// Whether the text might make a table past the limits: a row for every line,
// a cell for every byte and line, and every row padded to the header's width
// bound what any reading of it can keep.
bool mightNotFit(std::string_view text, std::int64_t lines, std::int64_t columns) {
    return !tableFits({lines, 1, static_cast<std::int64_t>(text.size()) + lines, 0}) ||
           !tableFits(TableShape::rectangular(lines, columns));
}

// ---- the parallel parse --------------------------------------------------------------

// How a stretch of text leaves the quoting state, for each state it may start
// in, and where its first record boundary (a line feed outside quotes) is.
struct StretchScan {
    bool endsInQuotes[2] = {false, true};
    std::size_t firstLineFeed[2] = {std::string::npos, std::string::npos};
};

// The parser's quoting decisions depend only on the bytes around each quote
// and on whether the field is empty; outside quotes a standing-alone quote
// opens quoting exactly when it follows a line feed, the delimiter or the
// start of the text (after a closing quote a further quote would have been
// read as an escaped pair). So a stretch is followed from either state on its
// own.
StretchScan scanStretch(std::string_view t, std::size_t begin, std::size_t end, char delimiter) {
    std::array<bool, 256> special{};
    special[static_cast<unsigned char>(kQuote)] = true;
    special[static_cast<unsigned char>('\n')] = true;
    const std::string_view bounded = t.substr(0, end);
    StretchScan scan;
    for (int start = 0; start < 2; ++start) {
        bool inQuotes = start == 1;
        std::size_t r = begin;
        while (r < end) {
            if (inQuotes) {
                const void* found = std::memchr(t.data() + r, kQuote, end - r);
                if (!found) break;
                std::size_t p = static_cast<std::size_t>(static_cast<const char*>(found) - t.data());
                if (!standsAlone(t, p, 0)) {
                    r = p + 1;
                } else if (p + 1 < t.size() && t[p + 1] == kQuote && !nextJoins(t, p + 2)) {
                    r = p + 2;
                } else {
                    inQuotes = false;
                    r = p + 1;
                }
                continue;
            }
            std::size_t p = nextSpecial(bounded, r, '\n', special);
            if (p >= end) break;
            r = p + 1;
            if (t[p] == '\n') {
                if (scan.firstLineFeed[start] == std::string::npos) scan.firstLineFeed[start] = p;
                continue;
            }
            if (!standsAlone(t, p, 0)) continue;
            const bool fieldStart = p == 0 || t[p - 1] == '\n' ||
                                    (t[p - 1] == delimiter && (delimiter == '\t' || standsAlone(t, p - 1, 0)));
            if (fieldStart) inQuotes = true;
        }
        scan.endsInQuotes[start] = inQuotes;
    }
    return scan;
}

// Record-aligned chunks of [begin, end): cut at about every `chunkBytes`
// bytes, each cut moved to the byte after the first line feed outside quotes.
std::vector<std::size_t> chunkStarts(std::string_view t, std::size_t begin, std::size_t end, char delimiter,
                                     std::size_t chunkBytes) {
    std::vector<std::size_t> cuts{begin};
    for (std::size_t at = begin + chunkBytes; at < end; at += chunkBytes) {
        // No escaped pair of quotes straddles a cut.
        while (at < end && t[at - 1] == kQuote) ++at;
        if (at < end) cuts.push_back(at);
    }
    cuts.push_back(end);
    std::vector<StretchScan> scans(cuts.size() - 1);
    ThreadPool::parallelFor(scans.size(),
                            [&](std::size_t k) { scans[k] = scanStretch(t, cuts[k], cuts[k + 1], delimiter); });
    std::vector<std::size_t> starts{begin};
    bool inQuotes = false; // the data begin at a record
    for (std::size_t k = 0; k < scans.size(); ++k) {
        const int state = inQuotes ? 1 : 0;
        if (k > 0 && scans[k].firstLineFeed[state] != std::string::npos)
            starts.push_back(scans[k].firstLineFeed[state] + 1);
        inQuotes = scans[k].endsInQuotes[state];
    }
    starts.push_back(end);
    return starts;
}

// Writes zeros over freshly allocated storage (no objects live there yet) in
// blocks on the pool, so its pages are mapped by many threads at once.
void touchInParallel(void* storage, std::size_t bytes) {
    constexpr std::size_t kBlock = 8 << 20;
    auto* begin = static_cast<unsigned char*>(storage);
    ThreadPool::parallelFor((bytes + kBlock - 1) / kBlock, [&](std::size_t b) {
        std::memset(begin + b * kBlock, 0, std::min(kBlock, bytes - b * kBlock));
    });
}

CSVParseResult splitInChunks(std::string text, bool headersWithoutRows, std::size_t chunkBytes, bool hashComments) {
    const auto textBytes = static_cast<std::int64_t>(text.size());
    normaliseLineEnds(text);
    auto buffer = std::make_shared<std::string>(std::move(text));
    std::string& t = *buffer;
    const HeaderLayout layout = findHeader(t, hashComments);
    const char delimiter = layout.delimiter;
    const std::int64_t linesAbove = lineFeeds(std::string_view(t).substr(0, layout.headerBegin));

    Splitter head(t, delimiter, Keep::growing, 1, layout);
    head.run(true);
    if (!head.hasHeader()) throw CSVParserError(CSVParserError::Case::emptyFile);
    const std::int64_t columns = head.headerCount();
    const std::vector<std::size_t> starts = chunkStarts(t, head.headerEnd(), t.size(), delimiter, chunkBytes);
    const std::size_t chunks = starts.size() - 1;

    // Count first, leaving the text as it is: the table is refused, or sized
    // exactly, before anything is kept for it.
    struct Counts {
        std::int64_t records = 0, rows = 0, cells = 0, padded = 0, mismatched = 0, comments = 0, lineFeeds = 0;
        HashRowsKept hashRows; // their lines numbered from the chunk's start
    };
    std::vector<Counts> counts(chunks);
    ThreadPool::parallelFor(chunks, [&](std::size_t k) {
        Splitter counter(t, delimiter, Keep::nothing, columns, starts[k], starts[k + 1], 0, {}, layout.comments);
        counter.run();
        counts[k] = {counter.recordCount(),  counter.keptRowCount(),          counter.shape().cells,
                     counter.paddedCells(), counter.shape().mismatchedRows, counter.commentCount(),
                     counter.lineFeedCount(), counter.hashRowsKept()};
    });
    TableShape shape{0, columns, 0, 0};
    std::int64_t padded = 0;
    std::int64_t comments = 0;
    for (const Counts& c : counts) {
        comments += c.comments;
        shape.rows += c.rows;
        shape.cells = shape.cells > std::numeric_limits<std::int64_t>::max() - c.cells
                          ? std::numeric_limits<std::int64_t>::max()
                          : shape.cells + c.cells;
        shape.mismatchedRows += c.mismatched;
        padded += c.padded;
    }
    checkCounts(true, columns, head.storedHeader(), shape, padded, headersWithoutRows, textBytes);

    const auto rows = static_cast<std::size_t>(shape.rows);
    // The cells' storage is touched by the pool first: made on this thread
    // alone, a large table spends most of its making in page faults. The
    // lists are made in pieces, each after a check for a stop.
    std::vector<Cell> cells;
    cells.reserve(rows * static_cast<std::size_t>(columns));
    touchInParallel(cells.data(), cells.capacity() * sizeof(Cell));
    Cancellation::resizeInPieces(cells, rows * static_cast<std::size_t>(columns), "cell table");
    std::vector<std::size_t> rowStarts;
    Cancellation::resizeInPieces(rowStarts, rows + 1, "row starts");
    std::vector<ImportRowNormalizationReport> reports;
    Cancellation::resizeInPieces(reports, rows, "row reports");
    std::vector<std::size_t> rowsBefore(chunks + 1, 0);
    std::vector<std::int64_t> recordsBefore(chunks + 1, 0);
    for (std::size_t k = 0; k < chunks; ++k) {
        rowsBefore[k + 1] = rowsBefore[k] + static_cast<std::size_t>(counts[k].rows);
        recordsBefore[k + 1] = recordsBefore[k] + counts[k].records;
    }
    ThreadPool::parallelFor(chunks, [&](std::size_t k) {
        const std::size_t firstCell = rowsBefore[k] * static_cast<std::size_t>(columns);
        Slots slots{cells.data() + firstCell, rowStarts.data() + rowsBefore[k] + 1, reports.data() + rowsBefore[k],
                    firstCell, static_cast<std::size_t>(counts[k].rows * columns)};
        Splitter filler(t, delimiter, Keep::intoSlots, columns, starts[k], starts[k + 1],
                        layout.recordsBefore + recordsBefore[k], slots, layout.comments);
        filler.run();
    });

    CSVParseResult result;
    result.delimiter = delimiter;
    result.rowNames = layout.rowNames;
    result.headers = head.headers();
    result.notes = layoutNotes(t, layout, head.headerCount());
    noteComments(result.notes, comments);
    // Each chunk begins on a line of its own: the lines above the header, the header's and the chunks' before it.
    std::int64_t linesBefore = linesAbove + head.lineFeedCount();
    for (std::size_t k = 0; k < chunks; ++k) {
        result.hashRowsKept.add(counts[k].hashRows, linesBefore);
        linesBefore += counts[k].lineFeeds;
    }
    result.rowReports = std::move(reports);
    result.rows = Table::adopt(std::move(buffer), std::move(cells), std::move(rowStarts));
    return result;
}

CSVParseResult splitInOne(std::string text, bool headersWithoutRows, bool hashComments) {
    const auto textBytes = static_cast<std::int64_t>(text.size());
    normaliseLineEnds(text);
    const HeaderLayout layout = findHeader(text, hashComments);
    const char delimiter = layout.delimiter;
    const std::int64_t lines = lineFeeds(text) + 1;
    const std::int64_t linesAbove = lineFeeds(std::string_view(text).substr(0, layout.headerBegin));
    // A text that might not fit is first only counted: a table that does not
    // fit is refused before anything is kept for it, padding included.
    Splitter head(text, delimiter, Keep::nothing, 0, layout);
    head.run(true);
    if (mightNotFit(text, lines, head.headerCount())) {
        Splitter counter(text, delimiter, Keep::nothing, 0, layout);
        counter.run();
        checkCounts(counter, headersWithoutRows, textBytes);
    }
    CSVParseResult result;
    result.delimiter = delimiter;
    result.rowNames = layout.rowNames;
    result.notes = layoutNotes(text, layout, head.headerCount());
    // The cells borrow their texts from the buffer, which the table keeps.
    auto buffer = std::make_shared<std::string>(std::move(text));
    Splitter splitter(*buffer, delimiter, Keep::growing, lines, layout);
    splitter.run();
    checkCounts(splitter, headersWithoutRows, textBytes);

    result.headers = splitter.headers();
    noteComments(result.notes, splitter.commentCount());
    result.hashRowsKept.add(splitter.hashRowsKept(), linesAbove);
    result.rowReports = std::move(splitter.reports());
    result.rows = Table::adopt(std::move(buffer), std::move(splitter.cells()), std::move(splitter.rowStarts()));
    return result;
}

// Texts smaller than this are parsed on one thread.
constexpr std::size_t kParallelChunkBytes = 4 << 20;

CSVParseResult split(std::string text, bool headersWithoutRows, std::size_t chunkBytes,
                     TextSource source = TextSource::file) {
    const bool hashComments = source == TextSource::file;
    if (chunkBytes == 0) {
        if (ThreadPool::threadCount() < 2) return splitInOne(std::move(text), headersWithoutRows, hashComments);
        chunkBytes = kParallelChunkBytes;
    }
    if (text.size() <= chunkBytes) return splitInOne(std::move(text), headersWithoutRows, hashComments);
    return splitInChunks(std::move(text), headersWithoutRows, chunkBytes, hashComments);
}

} // namespace

namespace {

char delimiterOf(std::string_view t, bool passOverComments) {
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
    // The same from the second such line on, under a first line (a title) that may differ.
    std::array<std::size_t, 3> onSecondLine{};
    std::array<bool, 3> steadyBelowFirst{true, true, true};
    int recordLines = 0;
    bool sawRecordLine = false;
    const auto endLine = [&](std::size_t lineStart, std::size_t end) {
        // A blank line is no record (the parser skips it), so it cannot break the pattern.
        if (!text::trimmedView(t.substr(lineStart, end - lineStart)).empty()) {
            for (std::size_t c = 0; c < kCandidates.size(); ++c) {
                if (!sawRecordLine) onFirstLine[c] = onLine[c];
                else if (onLine[c] != onFirstLine[c]) steady[c] = false;
                if (recordLines == 1) onSecondLine[c] = onLine[c];
                else if (recordLines > 1 && onLine[c] != onSecondLine[c]) steadyBelowFirst[c] = false;
            }
            sawRecordLine = true;
            ++recordLines;
        }
        for (std::size_t c = 0; c < kCandidates.size(); ++c) counts[c] += std::exchange(onLine[c], 0);
    };
    const std::size_t n = t.size();
    // Where the line beginning at `at` begins, past the comment lines there.
    const auto pastComments = [&](std::size_t at) {
        while (passOverComments && at < n && t[at] == '#') {
            while (at < n && lineBreakLength(t, at) == 0) ++at;
            if (at < n) at += lineBreakLength(t, at);
        }
        return at;
    };
    int lines = 0; // non-empty lines seen so far
    std::size_t lineStart = pastComments(0);
    bool inQuotes = false;
    for (std::size_t k = lineStart; k < n; ++k) {
        char c = t[k];
        if (!kNotable[static_cast<unsigned char>(c)]) continue;
        if (std::size_t breakLength = lineBreakLength(t, k)) {
            if (k > lineStart) {
                endLine(lineStart, k);
                if (++lines == 8) break;
            }
            lineStart = pastComments(k + breakLength);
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
    // So is one that splits every record below the first into one field more
    // than the first: R's row names under a header without a name for them
    // (write.table(sep = "\t", dec = ",") outvoted by its decimal commas).
    std::size_t steadyCount = 0, steadyOne = 0;
    for (std::size_t c = 0; c < kCandidates.size(); ++c) {
        const bool rowNames = recordLines >= 2 && steadyBelowFirst[c] && onSecondLine[c] == onFirstLine[c] + 1;
        if (sawRecordLine && (steady[c] || rowNames) && onFirstLine[c] > 0) {
            ++steadyCount;
            steadyOne = c;
        }
    }
    if (steadyCount == 1) return kCandidates[steadyOne];
    // Else one that does so for every record below a first line without it: a
    // title (its commas a sentence's) above a semicolon table.
    if (steadyCount == 0 && recordLines >= 3) {
        std::size_t belowTitle = 0, belowOne = 0;
        for (std::size_t c = 0; c < kCandidates.size(); ++c) {
            if (steadyBelowFirst[c] && onSecondLine[c] > 0 && onFirstLine[c] == 0) {
                ++belowTitle;
                belowOne = c;
            }
        }
        if (belowTitle == 1) return kCandidates[belowOne];
    }

    std::size_t best = 0;
    for (std::size_t k = 1; k < kCandidates.size(); ++k)
        if (counts[k] > counts[best]) best = k;
    return kCandidates[best];
}

} // namespace

char detectDelimiter(std::string_view t) { return delimiterOf(t, false); }

CSVParseResult parse(std::string text, std::size_t chunkBytes) { return split(std::move(text), true, chunkBytes); }

CSVParseResult parseTable(std::string text, TextSource source, std::size_t chunkBytes) {
    return split(std::move(text), false, chunkBytes, source);
}

CSVParseResult parseOnOneThread(std::string text) { return splitInOne(std::move(text), true, true); }

} // namespace CSVParser
} // namespace vantrel
