#include "VantrelCore/import/XLSXImporter.hpp"

#include "VantrelCore/dataset/MissingValue.hpp"
#include "VantrelCore/dataset/TableBuilder.hpp"
#include "VantrelCore/import/ColumnScan.hpp"
#include "VantrelCore/import/HeaderEvidence.hpp"
#include "VantrelCore/import/ImportReadinessBuilder.hpp"
#include "VantrelCore/import/RowNames.hpp"
#include "VantrelCore/import/TableLimits.hpp"
#include "VantrelCore/import/ZipArchiveReader.hpp"
#include "VantrelCore/support/Cancellation.hpp"
#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/NumberText.hpp"
#include "VantrelCore/support/Text.hpp"

#include <expat.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <utility>
#include <vector>

namespace vantrel {

XLSXImportError XLSXImportError::unzipFailed(const std::string& detail) {
    return XLSXImportError(Case::unzipFailed, "The Excel workbook could not be opened as an .xlsx file. " + detail);
}

XLSXImportError XLSXImportError::noDataRows(std::int64_t columnCount) {
    return XLSXImportError(Case::noDataRows, "The Excel worksheet has " + numtext::integer(columnCount) +
                                                 " column headers but no data rows.");
}

XLSXImportError XLSXImportError::xmlParseFailed(const std::string& detail) {
    return XLSXImportError(Case::xmlParseFailed, "The Excel workbook could not be parsed. " + detail);
}

XLSXImportError XLSXImportError::missingWorkbook() {
    return XLSXImportError(Case::missingWorkbook, "The Excel workbook is missing its workbook definition.");
}

XLSXImportError XLSXImportError::noReadableWorksheet() {
    return XLSXImportError(Case::noReadableWorksheet,
                           "The Excel workbook does not contain a worksheet with a header row and data rows.");
}

XLSXImportError XLSXImportError::noHeaderRow() {
    return XLSXImportError(Case::noHeaderRow, "The Excel worksheet needs one header row before the respondent rows.");
}

namespace XLSXImporter {
namespace {

namespace fs = std::filesystem;

// The last worksheet column, XFD.
constexpr std::int64_t kMaximumColumnCount = 16'384;

// The attributes of one start tag as expat reports them: name, value, name,
// value, ..., null. Tags carry a handful of attributes, so a linear search
// beats building a map for each of the millions of cells of a large sheet.
// Expat rejects a tag that repeats an attribute, so every name is unique.
class Attributes {
public:
    explicit Attributes(const XML_Char** atts) : atts_(atts) {}

    bool empty() const { return !atts_ || !atts_[0]; }
    std::optional<std::string_view> find(std::string_view name) const {
        for (std::size_t i = 0; atts_ && atts_[i] && atts_[i + 1]; i += 2)
            if (name == atts_[i]) return std::string_view(atts_[i + 1]);
        return std::nullopt;
    }
    template <typename Visit> void forEach(Visit visit) const {
        for (std::size_t i = 0; atts_ && atts_[i] && atts_[i + 1]; i += 2)
            visit(std::string_view(atts_[i]), std::string_view(atts_[i + 1]));
    }

private:
    const XML_Char** atts_;
};

// Base of the four delegates: expat callbacks forwarded to virtual members.
// Delegates never throw through expat; a delegate that must stop sets a
// reason and halts the parser.
class XMLDelegate {
public:
    virtual ~XMLDelegate() = default;
    virtual void didStart(std::string_view element, const Attributes& attributes) = 0;
    virtual void didEnd(std::string_view element) = 0;
    virtual void foundCharacters(std::string_view) {}

    XML_Parser parser = nullptr;
    // Set when the delegate stopped the parse because what it read would pass
    // a limit; the parse then ends without an XML error.
    std::optional<TableTooLargeError> refusal;

    void refuse(TableTooLargeError error) {
        refusal = std::move(error);
        if (parser) XML_StopParser(parser, XML_FALSE); // none once the parse has ended
    }
};

void XMLCALL startElement(void* data, const XML_Char* name, const XML_Char** atts) {
    static_cast<XMLDelegate*>(data)->didStart(name, Attributes(atts));
}

void XMLCALL endElement(void* data, const XML_Char* name) { static_cast<XMLDelegate*>(data)->didEnd(name); }

void XMLCALL characters(void* data, const XML_Char* s, int len) {
    if (len > 0) static_cast<XMLDelegate*>(data)->foundCharacters(std::string_view(s, static_cast<std::size_t>(len)));
}

// The workbook's archive in memory: its entries by path, and the budget every
// part read is charged to. Nothing is written anywhere.
class WorkbookArchive {
public:
    explicit WorkbookArchive(std::string bytes);
    WorkbookArchive(const WorkbookArchive&) = delete;
    WorkbookArchive& operator=(const WorkbookArchive&) = delete;

    std::uint64_t size() const { return bytes_.size(); }
    // The entry stored under the path (doubled slashes and "." pieces read as
    // a file system would); a later entry of the same path replaces an earlier.
    const ZipArchiveReader::Entry* find(const std::string& path) const {
        auto found = byPath_.find(path);
        return found == byPath_.end() ? nullptr : found->second;
    }
    // Charges the entry to the budget and hands its bytes to `sink` in pieces.
    void read(const ZipArchiveReader::Entry& entry, const std::function<bool(std::string_view)>& sink);

private:
    std::string bytes_;
    std::vector<ZipArchiveReader::Entry> entries_;
    std::map<std::string, const ZipArchiveReader::Entry*> byPath_;
    ZipArchiveReader::ReadBudget budget_;
};

WorkbookArchive::WorkbookArchive(std::string bytes)
    : bytes_(std::move(bytes)), entries_(ZipArchiveReader::centralDirectoryEntries(bytes_)), budget_(bytes_.size()) {
    for (const ZipArchiveReader::Entry& entry : entries_) {
        if (entry.name.empty() || entry.name.back() == '/' || entry.name.find('\0') != std::string::npos) continue;
        if (std::optional<std::string> path = ZipArchiveReader::resolvedPath(entry.name)) byPath_[*path] = &entry;
    }
}

void WorkbookArchive::read(const ZipArchiveReader::Entry& entry, const std::function<bool(std::string_view)>& sink) {
    budget_.charge(entry);
    ZipArchiveReader::readEntry(entry, bytes_, sink);
}

// Runs one parse of an archive entry with the delegate, fed as the entry is
// inflated; the parser's message when the XML is not well formed, or the
// fallback when it gives none.
std::optional<std::string> parseXML(WorkbookArchive& archive, const ZipArchiveReader::Entry& entry,
                                    XMLDelegate& delegate, const std::string& fallback) {
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (!parser) return fallback;
    delegate.parser = parser;
    XML_SetUserData(parser, &delegate);
    XML_SetElementHandler(parser, startElement, endElement);
    XML_SetCharacterDataHandler(parser, characters);
    struct Free {
        XML_Parser parser;
        XMLDelegate& delegate;
        ~Free() {
            XML_ParserFree(parser);
            delegate.parser = nullptr;
        }
    } free{parser, delegate};

    constexpr std::size_t chunk = 1 << 20;
    XML_Status status = XML_STATUS_OK;
    // A stop asked for ends the read between pieces (nothing may throw
    // through expat or the inflater) and is raised here.
    archive.read(entry, [&](std::string_view piece) {
        for (std::size_t at = 0; at < piece.size() && status == XML_STATUS_OK; at += chunk) {
            std::size_t n = std::min(chunk, piece.size() - at);
            status = XML_Parse(parser, piece.data() + at, static_cast<int>(n), 0);
        }
        return status == XML_STATUS_OK && !Cancellation::requested();
    });
    Cancellation::checkpoint();
    if (status == XML_STATUS_OK) status = XML_Parse(parser, nullptr, 0, 1);

    if (status != XML_STATUS_ERROR || delegate.refusal) return std::nullopt;
    const XML_LChar* message = XML_ErrorString(XML_GetErrorCode(parser));
    if (!message || !*message) return fallback;
    return std::string(message) + " (line " +
           numtext::integer(static_cast<std::int64_t>(XML_GetCurrentLineNumber(parser))) + ", column " +
           numtext::integer(static_cast<std::int64_t>(XML_GetCurrentColumnNumber(parser))) + ").";
}

struct WorkbookSheet {
    std::string name;
    std::string relationshipID;
};

// The relationship id of a "sheet" element: "r:id", else any attribute named
// "id" or ending in ":id".
std::optional<std::string> relationshipID(const Attributes& attributes) {
    if (auto id = attributes.find("r:id")) return std::string(*id);
    std::optional<std::string> found;
    attributes.forEach([&](std::string_view key, std::string_view value) {
        if (!found && (key == "id" || key.ends_with(":id"))) found = std::string(value);
    });
    return found;
}

class WorkbookSheetParser : public XMLDelegate {
public:
    std::vector<WorkbookSheet> sheets;

    void didStart(std::string_view element, const Attributes& attributes) override {
        if (element != "sheet" || attributes.empty()) return;
        std::optional<std::string_view> name = attributes.find("name");
        std::optional<std::string> id = relationshipID(attributes);
        if (!name || !id) return;
        sheets.push_back({std::string(*name), *id});
    }
    void didEnd(std::string_view) override {}
};

class WorkbookRelationshipsParser : public XMLDelegate {
public:
    std::map<std::string, std::string> relationships;

    void didStart(std::string_view element, const Attributes& attributes) override {
        if (element != "Relationship") return;
        std::optional<std::string_view> id = attributes.find("Id");
        std::optional<std::string_view> target = attributes.find("Target");
        if (!id || !target) return;
        relationships[std::string(*id)] = std::string(*target);
    }
    void didEnd(std::string_view) override {}
};

// The shared string table: texts side by side in blocks of 1 MiB (a longer
// text gets a block of its own), and for each string its block and where it
// ends there. Nothing is ever moved to grow, so what is held is what is
// counted: each block's room and eight bytes a string.
class SharedStrings {
public:
    std::size_t size() const { return spans_.size(); }
    std::string_view operator[](std::size_t i) const {
        const Span& span = spans_[i];
        const std::uint32_t begin = i > 0 && spans_[i - 1].block == span.block ? spans_[i - 1].end : 0;
        return std::string_view(blocks_[span.block]).substr(begin, span.end - begin);
    }
    // What is held once a string of `length` more bytes is added.
    std::uint64_t bytesWith(std::size_t length) const {
        return reserved_ + (fitsLastBlock(length) ? 0 : std::max(kBlockBytes, length)) + 8 * (spans_.size() + 1);
    }
    void append(std::string_view s) {
        if (!fitsLastBlock(s.size())) {
            blocks_.emplace_back().reserve(std::max(kBlockBytes, s.size()));
            reserved_ += blocks_.back().capacity();
        }
        blocks_.back().append(s);
        spans_.push_back({static_cast<std::uint32_t>(blocks_.size() - 1), static_cast<std::uint32_t>(blocks_.back().size())});
    }

private:
    static constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
    struct Span {
        std::uint32_t block;
        std::uint32_t end;
    };
    bool fitsLastBlock(std::size_t length) const {
        return !blocks_.empty() && blocks_.back().capacity() - blocks_.back().size() >= length;
    }

    std::vector<std::string> blocks_;
    std::deque<Span> spans_;
    std::uint64_t reserved_ = 0;
};

// The shared strings are kept beside the table, so they may not pass a
// budget of their own: 256 MiB and four times the workbook's size. Counted as
// each string ends, before it is kept.
class SharedStringsParser : public XMLDelegate {
public:
    explicit SharedStringsParser(std::uint64_t workbookBytes) : budget_((std::uint64_t{256} << 20) + 4 * workbookBytes) {}

    SharedStrings strings;
    std::string currentString;
    bool isInsideSharedString = false;
    bool isInsideText = false;

    void didStart(std::string_view element, const Attributes&) override {
        if (element == "si") {
            isInsideSharedString = true;
            currentString.clear();
        } else if (element == "t" && isInsideSharedString) {
            isInsideText = true;
        }
    }
    void didEnd(std::string_view element) override {
        if (element == "t") {
            isInsideText = false;
        } else if (element == "si") {
            if (!fits(0)) return;
            strings.append(currentString);
            isInsideSharedString = false;
        }
    }
    void foundCharacters(std::string_view s) override {
        if (isInsideText && fits(s.size())) currentString.append(s);
    }

private:
    // Whether the strings so far, the open one and `more` bytes fit; refuses when not.
    bool fits(std::size_t more) {
        const std::size_t length = currentString.size() + more;
        if (length < std::numeric_limits<std::uint32_t>::max() && strings.bytesWith(length) + length <= budget_)
            return true;
        refuse(TableTooLargeError::textBeyondMemory(static_cast<std::int64_t>(budget_)));
        return false;
    }

    std::uint64_t budget_;
};

// A decimal integer with an optional sign and nothing else; nothing on overflow.
std::optional<std::int64_t> decimalInteger(std::string_view s) {
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    if (i == s.size()) return std::nullopt;
    std::uint64_t value = 0;
    constexpr std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(s[i] - '0');
        if (value > limit + (negative ? 1 : 0)) return std::nullopt;
    }
    if (negative) return value == limit + 1 ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(value);
    return static_cast<std::int64_t>(value);
}

// The cell types the worksheet parser tells apart; every other type keeps the
// stored value as it is.
enum class CellType { absent, sharedString, boolean, inlineString, other };

CellType cellType(std::string_view t) {
    if (t == "s") return CellType::sharedString;
    if (t == "b") return CellType::boolean;
    if (t == "inlineStr") return CellType::inlineString;
    return CellType::other;
}

class WorksheetParser : public XMLDelegate {
public:
    WorksheetParser(const SharedStrings& table, std::int64_t workbookBytes)
        : sharedStrings(table), workbookBytes_(workbookBytes) {}

    const SharedStrings& sharedStrings;
    // The header row (the first row with more than one value) and the data
    // rows after it, each cut to the header's width as it arrives and written
    // straight into the table; rows before the header are not kept.
    std::optional<std::vector<std::string>> rawHeaders;
    TableBuilder table;
    std::vector<ImportRowNormalizationReport> reports;
    std::int64_t presentInColumns = 0; // cells the sheet holds within the header's width
    // Cells past the header's width, kept for the columns an empty header cell
    // leaves unnamed, while a table that wide would stay within the limits.
    struct CellBeyond {
        std::size_t row;
        std::int64_t column;
        Cell value;
    };
    std::vector<CellBeyond> beyondHeader;
    std::int64_t widestRow = 0;
    bool widenable = true;
    std::int64_t mismatchedRows = 0;
    std::int64_t keptRows = 0; // every row with a value, the header's and those before it included
    // The open row's cells in document order (column index, value); a later
    // cell with the same index replaces the earlier one when the row is laid
    // out. Kept sparse so that a row with one far-right cell costs one entry
    // until it is known to be kept.
    bool isRowOpen = false;
    std::vector<std::pair<std::int64_t, Cell>> currentRow;
    std::optional<std::int64_t> currentRowNumber;
    std::optional<std::int64_t> currentCellColumnIndex;
    CellType currentCellType = CellType::absent;
    std::string currentCellValue;
    std::string currentInlineText;
    bool isInsideValue = false;
    bool isInsideInlineText = false;

    void didStart(std::string_view element, const Attributes& attributes) override {
        if (element == "c") {
            std::optional<std::string_view> r = attributes.find("r");
            currentCellColumnIndex = r ? columnIndex(*r) : std::nullopt;
            std::optional<std::string_view> t = attributes.find("t");
            currentCellType = t ? cellType(*t) : CellType::absent;
            currentCellValue.clear();
            currentInlineText.clear();
        } else if (element == "v") {
            isInsideValue = true;
        } else if (element == "row") {
            isRowOpen = true;
            currentRow.clear();
            std::optional<std::int64_t> number;
            if (std::optional<std::string_view> r = attributes.find("r")) number = decimalInteger(*r);
            currentRowNumber = number ? *number : keptRows + 1;
        } else if (element == "t") {
            isInsideInlineText = currentCellType == CellType::inlineString;
        }
    }

    void didEnd(std::string_view element) override {
        if (element == "v") {
            isInsideValue = false;
        } else if (element == "c") {
            if (currentCellColumnIndex && isRowOpen) {
                currentRow.emplace_back(*currentCellColumnIndex, resolvedCellValue());
                // A row repeating one reference keeps only its last cells.
                if (currentRow.size() >= 2 * static_cast<std::size_t>(kMaximumColumnCount)) keepLastCellOfEachColumn();
            }
            currentCellColumnIndex.reset();
            currentCellType = CellType::absent;
        } else if (element == "t") {
            isInsideInlineText = false;
        } else if (element == "row") {
            appendCurrentRow();
            isRowOpen = false;
            currentRow.clear();
            currentRowNumber.reset();
        }
    }

    void foundCharacters(std::string_view s) override {
        if (isInsideValue) {
            currentCellValue.append(s);
        } else if (isInsideInlineText) {
            currentInlineText.append(s);
        }
    }

    Cell resolvedCellValue() const {
        std::string_view v = text::trimmedView(currentCellValue);
        switch (currentCellType) {
        case CellType::sharedString: {
            std::optional<std::int64_t> i = decimalInteger(v);
            if (i && *i >= 0 && static_cast<std::uint64_t>(*i) < sharedStrings.size())
                return Cell(sharedStrings[static_cast<std::size_t>(*i)]);
            return {};
        }
        case CellType::boolean:
            return Cell(v == "1" ? "TRUE" : "FALSE");
        case CellType::inlineString:
            return Cell(text::trimmedView(currentInlineText));
        case CellType::absent:
        case CellType::other:
            break;
        }
        return Cell(v);
    }

    // Writers emit cells left to right; otherwise the last cell of each column wins.
    void keepLastCellOfEachColumn() {
        bool ascending = std::adjacent_find(currentRow.begin(), currentRow.end(), [](const auto& a, const auto& b) {
                             return a.first >= b.first;
                         }) == currentRow.end();
        if (ascending) return;
        std::stable_sort(currentRow.begin(), currentRow.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        // Of each run of equal indexes the last one wins.
        std::vector<std::pair<std::int64_t, Cell>> unique;
        for (std::size_t i = 0; i < currentRow.size(); ++i)
            if (i + 1 == currentRow.size() || currentRow[i + 1].first != currentRow[i].first)
                unique.push_back(std::move(currentRow[i]));
        currentRow = std::move(unique);
    }

    void appendCurrentRow() {
        if (!isRowOpen || currentRow.empty()) return;
        keepLastCellOfEachColumn();
        bool meaningful = std::any_of(currentRow.begin(), currentRow.end(),
                                      [](const auto& cell) { return !MissingValue::isMissing(cell.second.view()); });
        if (!meaningful) return;
        ++keptRows;
        const std::int64_t width = currentRow.back().first + 1;
        if (!rawHeaders) return considerHeader(width);
        if (!undecided_) return addRow(*currentRowNumber, currentRow);
        held_.push_back({*currentRowNumber, std::move(currentRow)});
        currentRow.clear();
        if (held_.size() == kRowsThatDecide) decideHeader();
    }

    // Where the header row lies right below a row of one value, the rows
    // below it decide which of the two is the header
    // (HeaderEvidence::oneValueRowIsHeader): the rows that decide are held
    // until they are all read or the sheet ends, then kept.
    void decideHeader() {
        if (!undecided_) return;
        undecided_ = false;
        const std::size_t columns = rawHeaders->size();
        std::vector<std::vector<std::string>> texts;
        texts.emplace_back(*rawHeaders);
        for (const HeldRow& row : held_) {
            std::vector<std::string>& laidOut = texts.emplace_back(columns);
            for (const auto& [index, value] : row.cells)
                if (index < static_cast<std::int64_t>(columns)) laidOut[static_cast<std::size_t>(index)] = value.view();
        }
        std::vector<HeaderEvidence::Record> records;
        for (const std::vector<std::string>& row : texts) records.emplace_back(row.begin(), row.end());
        const HeaderEvidence::Record above(oneValueRow_.begin(), oneValueRow_.end());
        if (HeaderEvidence::oneValueRowIsHeader(above, records)) {
            // The row of one value names the columns; the row below it is the first data row.
            std::vector<std::pair<std::int64_t, Cell>> first;
            for (std::size_t c = 0; c < columns; ++c)
                if (!(*rawHeaders)[c].empty()) first.emplace_back(static_cast<std::int64_t>(c), Cell((*rawHeaders)[c]));
            rawHeaders->assign(columns, std::string());
            for (std::size_t c = 0; c < oneValueRow_.size() && c < columns; ++c)
                (*rawHeaders)[c] = std::string(oneValueRow_[c].view());
            addRow(headerRowNumber_, first);
        }
        for (HeldRow& row : held_) addRow(row.number, row.cells);
        std::vector<HeldRow>().swap(held_);
        Row().swap(oneValueRow_);
    }

private:
    // A data row, laid out within the header's width and written to the table.
    void addRow(std::int64_t rowNumber, std::vector<std::pair<std::int64_t, Cell>>& cells) {
        const std::int64_t width = cells.back().first + 1;
        // The gaps before and between the cells within the header's width
        // become empty cells; cells past it are not kept. Before they are made,
        // the rows so far must fit the table's limits, and their gaps what the
        // workbook's size allows.
        const std::int64_t columns = static_cast<std::int64_t>(rawHeaders->size());
        const std::int64_t stored = std::min(width, columns);
        std::int64_t present = 0;
        for (const auto& cell : cells) present += cell.first < stored ? 1 : 0;
        const TableShape shape{static_cast<std::int64_t>(table.rowCount()) + 1, columns, heldCells_ + stored, 0};
        try {
            checkTableSize(shape);
            checkPadding(shape.rows, columns, heldGaps_ + stored - present, workbookBytes_);
        } catch (const TableTooLargeError& error) {
            return refuse(error);
        }
        heldCells_ += stored;
        heldGaps_ += stored - present;
        presentInColumns += present;
        if (width != columns) ++mismatchedRows;
        std::int64_t next = 0;
        for (auto& [index, value] : cells) {
            if (index >= stored) {
                keepBeyondHeader(index, std::move(value));
                continue;
            }
            for (; next < index; ++next) table.addCell();
            table.addCell(std::move(value));
            next = index + 1;
        }
        table.endRow();
        reports.push_back(ImportRowNormalizationReport::make(rowNumber, width, columns));
    }

    // A cell of the row being built, past the header's width.
    void keepBeyondHeader(std::int64_t column, Cell value) {
        if (!widenable) return;
        widestRow = std::max(widestRow, column + 1);
        if (!tableFits(TableShape::rectangular(static_cast<std::int64_t>(table.rowCount()) + 1, widestRow))) {
            widenable = false;
            std::vector<CellBeyond>().swap(beyondHeader);
            return;
        }
        beyondHeader.push_back({table.rowCount(), column, std::move(value)});
    }

    // A row before the header: it is the header when it holds more than one value.
    void considerHeader(std::int64_t width) {
        try {
            checkTableSize(TableShape{1, width, width, 0});
            checkPadding(1, width, width - static_cast<std::int64_t>(currentRow.size()), workbookBytes_);
        } catch (const TableTooLargeError& error) {
            return refuse(error);
        }
        header_.assign(static_cast<std::size_t>(width), Cell());
        for (auto& [index, value] : currentRow) header_[static_cast<std::size_t>(index)] = std::move(value);
        if (ImportReadinessBuilder::meaningfulValueCount(header_) <= 1) {
            // A row of one value: a title, or a header naming only its first columns.
            oneValueRow_.swap(header_);
            return;
        }
        rawHeaders.emplace();
        rawHeaders->reserve(header_.size());
        for (const Cell& cell : header_) rawHeaders->emplace_back(cell.view());
        Row().swap(header_);
        headerRowNumber_ = *currentRowNumber;
        undecided_ = !oneValueRow_.empty() && oneValueRow_.size() <= rawHeaders->size();
        if (!undecided_) Row().swap(oneValueRow_);
    }

    // The header row and this many rows below it decide between it and a row of one value above it.
    static constexpr std::size_t kRowsThatDecide = 8;
    struct HeldRow {
        std::int64_t number;
        std::vector<std::pair<std::int64_t, Cell>> cells;
    };

    std::int64_t workbookBytes_;
    std::int64_t heldCells_ = 0;
    std::int64_t heldGaps_ = 0;
    Row header_;
    Row oneValueRow_;              // the last row of one value before the header row, laid out
    std::int64_t headerRowNumber_ = 0;
    bool undecided_ = false;       // a row of one value lies right above the header row
    std::vector<HeldRow> held_;    // the rows below the header row while undecided
};

// Sheets whose name does not mention a codebook first, then the others, each
// group in workbook order.
std::vector<WorkbookSheet> orderedWorksheetCandidates(const std::vector<WorkbookSheet>& sheets) {
    std::vector<WorkbookSheet> ordered;
    std::vector<WorkbookSheet> codebooks;
    for (const WorkbookSheet& sheet : sheets) {
        if (text::lowercased(sheet.name).find("codebook") != std::string::npos) {
            codebooks.push_back(sheet);
        } else {
            ordered.push_back(sheet);
        }
    }
    ordered.insert(ordered.end(), codebooks.begin(), codebooks.end());
    return ordered;
}

// Columns past the header row's last cell that hold values (notes under an
// empty header cell) are kept, as their header were blank, when the table
// that wide stays within its limits; otherwise their cells are cut as before.
void keepColumnsBeyondHeader(WorksheetParser& sheet, std::int64_t workbookBytes) {
    if (sheet.beyondHeader.empty()) return;
    const std::int64_t width = sheet.widestRow;
    const auto rows = static_cast<std::int64_t>(sheet.table.rowCount());
    std::int64_t mismatched = 0;
    for (const ImportRowNormalizationReport& report : sheet.reports)
        mismatched += report.originalColumnCount != width ? 1 : 0;
    const std::int64_t present = sheet.presentInColumns + static_cast<std::int64_t>(sheet.beyondHeader.size());
    try {
        checkTableSize(TableShape::rectangular(rows, width, mismatched));
        checkPadding(rows, width, rows * width - present, workbookBytes);
    } catch (const TableTooLargeError&) {
        return;
    }
    const Table narrow = std::move(sheet.table).build();
    TableBuilder wide;
    wide.reserve(narrow.size(), narrow.size() * static_cast<std::size_t>(width));
    auto beyond = sheet.beyondHeader.begin();
    for (std::size_t r = 0; r < narrow.size(); ++r) {
        std::int64_t next = 0;
        for (const Cell& cell : narrow[r]) {
            wide.addCell(cell.view());
            ++next;
        }
        for (; beyond != sheet.beyondHeader.end() && beyond->row == r; ++beyond) {
            for (; next < beyond->column; ++next) wide.addCell();
            wide.addCell(beyond->value.view());
            next = beyond->column + 1;
        }
        wide.endRow();
    }
    sheet.table = std::move(wide);
    sheet.rawHeaders->resize(static_cast<std::size_t>(width));
    for (ImportRowNormalizationReport& report : sheet.reports)
        report = ImportRowNormalizationReport::make(report.sourceRowNumber, report.originalColumnCount, width);
    sheet.mismatchedRows = mismatched;
    sheet.presentInColumns = present;
    std::vector<WorksheetParser::CellBeyond>().swap(sheet.beyondHeader);
}

// Once the sheet is known to hold a header and data rows, `releaseWorkbook`
// lets the workbook's bytes and shared strings go before the table is scanned.
ImportedDataset dataset(WorksheetParser& sheet, std::int64_t workbookBytes, const std::string& sourceName,
                        const std::string& sheetName, const std::function<void()>& releaseWorkbook) {
    if (!sheet.rawHeaders) throw XLSXImportError::noHeaderRow();
    sheet.decideHeader();
    if (sheet.refusal) throw *sheet.refusal;
    keepColumnsBeyondHeader(sheet, workbookBytes);
    ImportReadinessBuilder::NormalizedHeaders headers = ImportReadinessBuilder::normalizedHeaders(*sheet.rawHeaders);
    if (headers.headers.empty()) throw XLSXImportError::noHeaderRow();
    auto columns = static_cast<std::int64_t>(headers.headers.size());
    // Every row the parser kept holds a value, so the sheet has data exactly
    // when a row follows the header.
    if (sheet.table.rowCount() == 0) throw XLSXImportError::noDataRows(columns);
    releaseWorkbook();

    // Padding every row to the header width must stay within the table's
    // limits, and the cells the sheet does not hold within what its size allows.
    const auto dataRowCount = static_cast<std::int64_t>(sheet.table.rowCount());
    checkTableSize(TableShape::rectangular(dataRowCount, columns, sheet.mismatchedRows));
    checkPadding(dataRowCount, columns, dataRowCount * columns - sheet.presentInColumns, workbookBytes);
    sheet.table.padRows(static_cast<std::size_t>(columns));
    Table table = std::move(sheet.table).build();

    std::vector<ColumnScan> scans = scanColumns(table, headers.headers.size());
    // pandas' to_excel and openxlsx write the rows' names under an empty
    // first cell, as the text road's writers do: an identifier.
    const std::vector<RowNames::Column> rowNames = RowNames::leadingColumns(*sheet.rawHeaders, table, scans);
    std::vector<DataVariable> variables = RowNames::classifyColumns(headers.headers, scans, rowNames);

    ImportedDataset result;
    result.importMetadata = ImportReadinessBuilder::metadata(ImportSourceKind::xlsx, sheetName, headers.headers, table,
                                                             sheet.reports, std::move(headers.issues), scans);
    result.name = sourceName + " \u2014 " + sheetName;
    result.headers = std::move(headers.headers);
    result.rows = std::move(table);
    result.variables = std::move(variables);
    for (const RowNames::Column& column : rowNames)
        result.importMetadata.notes.push_back(
            RowNames::note(result.headers[column.index], column, RowNames::Road::sheet));
    for (std::string& note : ImportReadinessBuilder::notNumberNotes(result))
        result.importMetadata.notes.push_back(std::move(note));
    return result;
}

} // namespace

std::optional<std::int64_t> columnIndex(std::string_view reference) {
    std::int64_t value = 0;
    bool sawLetter = false;
    for (char c : reference) {
        int digit = 0;
        if (c >= 'A' && c <= 'Z') {
            digit = c - 'A' + 1;
        } else if (c >= 'a' && c <= 'z') {
            digit = c - 'a' + 1;
        } else if (sawLetter) {
            break;
        } else {
            continue;
        }
        sawLetter = true;
        value = value * 26 + digit;
        // Beyond the last worksheet column: such a cell is ignored.
        if (value > kMaximumColumnCount) return std::nullopt;
    }
    if (!sawLetter) return std::nullopt;
    return value - 1;
}

ImportedDataset importXLSX(const fs::path& from) {
    std::optional<WorkbookArchive> opened;
    try {
        opened.emplace(Files::readAll(from));
    } catch (const ZipArchiveReader::ZipError& error) {
        throw XLSXImportError::unzipFailed(error.what());
    }
    WorkbookArchive& archive = *opened;
    const auto workbookBytes = static_cast<std::int64_t>(archive.size());
    // An archive fault met while a part is read is the workbook's unzip failure too.
    auto parse = [&](const ZipArchiveReader::Entry& entry, XMLDelegate& delegate, const char* fallback) {
        std::optional<std::string> failure;
        try {
            failure = parseXML(archive, entry, delegate, fallback);
        } catch (const ZipArchiveReader::ZipError& error) {
            throw XLSXImportError::unzipFailed(error.what());
        }
        if (failure) throw XLSXImportError::xmlParseFailed(*failure);
        if (delegate.refusal) throw *delegate.refusal;
    };

    const ZipArchiveReader::Entry* workbookEntry = archive.find("xl/workbook.xml");
    if (!workbookEntry) throw XLSXImportError::missingWorkbook();
    WorkbookSheetParser workbook;
    parse(*workbookEntry, workbook, "Workbook XML parse failed.");

    WorkbookRelationshipsParser relationships;
    if (const ZipArchiveReader::Entry* entry = archive.find("xl/_rels/workbook.xml.rels"))
        parse(*entry, relationships, "Workbook relationship XML parse failed.");

    SharedStringsParser sharedStrings(archive.size());
    if (const ZipArchiveReader::Entry* entry = archive.find("xl/sharedStrings.xml"))
        parse(*entry, sharedStrings, "Shared strings XML parse failed.");

    const std::string sourceName = from.filename().string();
    for (const WorkbookSheet& sheet : orderedWorksheetCandidates(workbook.sheets)) {
        auto relationship = relationships.relationships.find(sheet.relationshipID);
        if (relationship == relationships.relationships.end()) continue;
        const std::string& target = relationship->second;
        std::optional<std::string> path =
            ZipArchiveReader::resolvedPath(!target.empty() && target.front() == '/' ? target.substr(1) : "xl/" + target);
        const ZipArchiveReader::Entry* entry = path ? archive.find(*path) : nullptr;
        if (!entry) continue;

        WorksheetParser parser(sharedStrings.strings, workbookBytes);
        parse(*entry, parser, "Worksheet XML parse failed.");
        try {
            return dataset(parser, workbookBytes, sourceName, sheet.name, [&] {
                sharedStrings.strings = {};
                opened.reset();
            });
        } catch (const XLSXImportError& error) {
            if (error.errorCase() != XLSXImportError::Case::noHeaderRow &&
                error.errorCase() != XLSXImportError::Case::noDataRows)
                throw;
        }
    }
    throw XLSXImportError::noReadableWorksheet();
}

} // namespace XLSXImporter
} // namespace vantrel
