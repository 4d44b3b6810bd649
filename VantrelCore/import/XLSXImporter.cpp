#include "VantrelCore/import/XLSXImporter.hpp"

#include "VantrelCore/dataset/MissingValue.hpp"
#include "VantrelCore/import/ColumnScan.hpp"
#include "VantrelCore/import/ImportReadinessBuilder.hpp"
#include "VantrelCore/import/TableLimits.hpp"
#include "VantrelCore/import/VariableClassifier.hpp"
#include "VantrelCore/import/ZipArchiveReader.hpp"
#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/NumberText.hpp"
#include "VantrelCore/support/Text.hpp"
#include "VantrelCore/support/UUID.hpp"

#include <expat.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <system_error>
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
    bool halted = false;
    std::int64_t haltRows = 0;
    std::int64_t haltColumns = 0;
};

void XMLCALL startElement(void* data, const XML_Char* name, const XML_Char** atts) {
    static_cast<XMLDelegate*>(data)->didStart(name, Attributes(atts));
}

void XMLCALL endElement(void* data, const XML_Char* name) { static_cast<XMLDelegate*>(data)->didEnd(name); }

void XMLCALL characters(void* data, const XML_Char* s, int len) {
    if (len > 0) static_cast<XMLDelegate*>(data)->foundCharacters(std::string_view(s, static_cast<std::size_t>(len)));
}

// Runs one parse with the delegate; the parser's message when the XML is not
// well formed, or the fallback when it gives none.
std::optional<std::string> parseXML(std::string_view xml, XMLDelegate& delegate, const std::string& fallback) {
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (!parser) return fallback;
    delegate.parser = parser;
    XML_SetUserData(parser, &delegate);
    XML_SetElementHandler(parser, startElement, endElement);
    XML_SetCharacterDataHandler(parser, characters);

    constexpr std::size_t chunk = 1 << 20;
    XML_Status status = XML_STATUS_OK;
    std::size_t offset = 0;
    do {
        std::size_t n = std::min(chunk, xml.size() - offset);
        bool last = offset + n == xml.size();
        status = XML_Parse(parser, xml.data() + offset, static_cast<int>(n), last ? 1 : 0);
        offset += n;
        if (status != XML_STATUS_OK || last) break;
    } while (true);

    std::optional<std::string> failure;
    if (status == XML_STATUS_ERROR && !delegate.halted) {
        const XML_LChar* message = XML_ErrorString(XML_GetErrorCode(parser));
        if (message && *message) {
            failure = std::string(message) + " (line " +
                      numtext::integer(static_cast<std::int64_t>(XML_GetCurrentLineNumber(parser))) + ", column " +
                      numtext::integer(static_cast<std::int64_t>(XML_GetCurrentColumnNumber(parser))) + ").";
        } else {
            failure = fallback;
        }
    }
    XML_ParserFree(parser);
    delegate.parser = nullptr;
    return failure;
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

    // An absent file gives no relationships; a read failure passes on.
    static std::map<std::string, std::string> parse(const fs::path& file) {
        if (!fs::exists(file)) return {};
        std::string xml = Files::readAll(file);
        WorkbookRelationshipsParser delegate;
        if (auto failure = parseXML(xml, delegate, "Workbook relationship XML parse failed."))
            throw XLSXImportError::xmlParseFailed(*failure);
        return std::move(delegate.relationships);
    }
};

class SharedStringsParser : public XMLDelegate {
public:
    std::vector<std::string> strings;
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
            strings.push_back(currentString);
            isInsideSharedString = false;
        }
    }
    void foundCharacters(std::string_view s) override {
        if (isInsideText) currentString.append(s);
    }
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
    explicit WorksheetParser(const std::vector<std::string>& table) : sharedStrings(table) {}

    const std::vector<std::string>& sharedStrings;
    std::vector<ImportSourceRow> rows;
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
            currentRowNumber = number ? *number : static_cast<std::int64_t>(rows.size()) + 1;
        } else if (element == "t") {
            isInsideInlineText = currentCellType == CellType::inlineString;
        }
    }

    void didEnd(std::string_view element) override {
        if (element == "v") {
            isInsideValue = false;
        } else if (element == "c") {
            if (currentCellColumnIndex && isRowOpen) currentRow.emplace_back(*currentCellColumnIndex, resolvedCellValue());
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

    void appendCurrentRow() {
        if (!isRowOpen || currentRow.empty()) return;
        // Writers emit cells left to right; otherwise keep the last cell of each
        // column before judging the row.
        bool ascending = std::adjacent_find(currentRow.begin(), currentRow.end(), [](const auto& a, const auto& b) {
                             return a.first >= b.first;
                         }) == currentRow.end();
        if (!ascending) {
            std::stable_sort(currentRow.begin(), currentRow.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            // Of each run of equal indexes the last one wins.
            std::vector<std::pair<std::int64_t, Cell>> unique;
            for (std::size_t i = 0; i < currentRow.size(); ++i)
                if (i + 1 == currentRow.size() || currentRow[i + 1].first != currentRow[i].first)
                    unique.push_back(std::move(currentRow[i]));
            currentRow = std::move(unique);
        }
        bool meaningful = std::any_of(currentRow.begin(), currentRow.end(),
                                      [](const auto& cell) { return !MissingValue::isMissing(cell.second.view()); });
        if (!meaningful) return;
        // Column indexes are below kMaximumColumnCount, so the width is bounded;
        // the cells held so far are bounded by the table limit.
        std::int64_t width = currentRow.back().first + 1;
        if (heldCells_ + width > kMaximumCellCount) {
            halted = true;
            haltRows = static_cast<std::int64_t>(rows.size()) + 1;
            haltColumns = std::max(width, widestRow_);
            XML_StopParser(parser, XML_FALSE);
            return;
        }
        heldCells_ += width;
        widestRow_ = std::max(widestRow_, width);
        ImportSourceRow row;
        row.sourceRowNumber = *currentRowNumber;
        row.values.resize(static_cast<std::size_t>(width));
        for (auto& [index, value] : currentRow) row.values[static_cast<std::size_t>(index)] = std::move(value);
        rows.push_back(std::move(row));
    }

private:
    std::int64_t heldCells_ = 0;
    std::int64_t widestRow_ = 0;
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

// The worksheet a relationship target names, or nothing when the target would
// lead outside the extracted workbook.
std::optional<fs::path> resolvedTarget(const fs::path& folder, const std::string& target) {
    fs::path root = folder.lexically_normal();
    fs::path resolved = !target.empty() && target.front() == '/'
                            ? (root / fs::path(target.substr(1))).lexically_normal()
                            : (root / "xl" / fs::path(target)).lexically_normal();
    fs::path relative = resolved.lexically_relative(root);
    if (relative.empty() || relative.is_absolute() || *relative.begin() == ".." || relative == ".") return std::nullopt;
    return resolved;
}

ImportedDataset dataset(std::vector<ImportSourceRow> rows, const std::string& sourceName,
                        const std::string& sheetName) {
    auto header = std::find_if(rows.begin(), rows.end(), [](const ImportSourceRow& row) {
        return ImportReadinessBuilder::meaningfulValueCount(row.values) > 1;
    });
    if (header == rows.end()) throw XLSXImportError::noHeaderRow();

    std::vector<std::string> rawHeaders;
    rawHeaders.reserve(header->values.size());
    for (const Cell& cell : header->values) rawHeaders.emplace_back(cell.view());
    ImportReadinessBuilder::NormalizedHeaders headers = ImportReadinessBuilder::normalizedHeaders(rawHeaders);
    if (headers.headers.empty()) throw XLSXImportError::noHeaderRow();
    auto columns = static_cast<std::int64_t>(headers.headers.size());

    std::vector<ImportSourceRow> dataRows(std::make_move_iterator(header + 1), std::make_move_iterator(rows.end()));
    // Padding every row to the header width must stay within the table limit.
    checkTableSize(static_cast<std::int64_t>(dataRows.size()), columns);
    ImportReadinessBuilder::NormalizedRows normalized =
        ImportReadinessBuilder::normalizeRows(std::move(dataRows), columns);
    if (normalized.rows.empty()) throw XLSXImportError::noDataRows(columns);

    std::vector<ColumnScan> scans = scanColumns(normalized.rows, headers.headers.size());
    std::vector<DataVariable> variables;
    variables.reserve(headers.headers.size());
    for (std::size_t i = 0; i < headers.headers.size(); ++i)
        variables.push_back(VariableClassifier::classify(headers.headers[i], scans[i]));

    ImportedDataset result;
    result.importMetadata =
        ImportReadinessBuilder::metadata(ImportSourceKind::xlsx, sheetName, headers.headers, normalized.rows,
                                         normalized.reports, std::move(headers.issues), scans);
    result.name = sourceName + " \u2014 " + sheetName;
    result.headers = std::move(headers.headers);
    result.rows = std::move(normalized.rows);
    result.variables = std::move(variables);
    return result;
}

void unzip(const fs::path& archive, const fs::path& to) {
    try {
        ZipArchiveReader::extract(archive, to);
    } catch (const ZipArchiveReader::ZipError& error) {
        throw XLSXImportError::unzipFailed(error.what());
    }
}

// Removes the extraction folder however the import ends.
struct TemporaryFolder {
    fs::path path;
    ~TemporaryFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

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
    fs::path folder = fs::temp_directory_path() / (std::string(kTemporaryFolderPrefix) + UUID::random().text());
    fs::create_directories(folder);
    TemporaryFolder guard{folder};

    unzip(from, folder);

    fs::path workbookPath = folder / "xl" / "workbook.xml";
    if (!fs::exists(workbookPath)) throw XLSXImportError::missingWorkbook();
    WorkbookSheetParser workbook;
    if (auto failure = parseXML(Files::readAll(workbookPath), workbook, "Workbook XML parse failed."))
        throw XLSXImportError::xmlParseFailed(*failure);

    std::map<std::string, std::string> relationships =
        WorkbookRelationshipsParser::parse(folder / "xl" / "_rels" / "workbook.xml.rels");

    std::vector<std::string> sharedStrings;
    fs::path sharedStringsPath = folder / "xl" / "sharedStrings.xml";
    if (fs::exists(sharedStringsPath)) {
        SharedStringsParser parser;
        if (auto failure = parseXML(Files::readAll(sharedStringsPath), parser, "Shared strings XML parse failed."))
            throw XLSXImportError::xmlParseFailed(*failure);
        sharedStrings = std::move(parser.strings);
    }

    const std::string sourceName = from.filename().string();
    for (const WorkbookSheet& sheet : orderedWorksheetCandidates(workbook.sheets)) {
        auto relationship = relationships.find(sheet.relationshipID);
        if (relationship == relationships.end()) continue;
        std::optional<fs::path> path = resolvedTarget(folder, relationship->second);
        if (!path || !fs::is_regular_file(*path)) continue;

        WorksheetParser parser(sharedStrings);
        if (auto failure = parseXML(Files::readAll(*path), parser, "Worksheet XML parse failed."))
            throw XLSXImportError::xmlParseFailed(*failure);
        if (parser.halted) throw TableTooLargeError(parser.haltRows, parser.haltColumns);
        try {
            return dataset(std::move(parser.rows), sourceName, sheet.name);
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
