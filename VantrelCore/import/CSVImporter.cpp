#include "VantrelCore/import/CSVImporter.hpp"

#include "VantrelCore/import/CSVParser.hpp"
#include "VantrelCore/import/ColumnScan.hpp"
#include "VantrelCore/import/ImportReadinessBuilder.hpp"
#include "VantrelCore/import/RowNames.hpp"
#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/NumberParsing.hpp"
#include "VantrelCore/support/NumberText.hpp"
#include "VantrelCore/support/Text.hpp"
#include "VantrelCore/support/TextEncoding.hpp"

#include <algorithm>

namespace vantrel {

CSVImportError CSVImportError::unsupportedFileType(const std::string& extension) {
    return CSVImportError(Case::unsupportedFileType, "Vantrel Studio currently imports CSV or plain text files, not ." +
                                                         extension + " files.");
}

CSVImportError CSVImportError::noDataRows(std::int64_t columnCount) {
    return CSVImportError(Case::noDataRows, "The file has " + numtext::integer(columnCount) +
                                                " column headers but no data rows. Export the worksheet as a normal "
                                                "CSV with one header row followed by respondent rows.");
}

CSVImportError CSVImportError::unreadableTextEncoding() {
    return CSVImportError(Case::unreadableTextEncoding,
                          "The file could not be read as a text-based CSV. Try exporting it as UTF-8 CSV.");
}

namespace CSVImporter {

namespace {

// Tells the user which encoding a text that is not UTF-8 was read in, and for
// a single-byte fallback where the UTF-8 reading failed, so a wrong guess can
// be found in the file.
std::optional<std::string> encodingNote(const TextEncoding::DecodedText& decoded) {
    if (decoded.encoding == TextEncoding::Encoding::utf8) return std::nullopt;
    const std::string encoding(TextEncoding::name(decoded.encoding));
    if (!decoded.firstInvalidUTF8Byte) return "The file was read as " + encoding + ".";
    const TextEncoding::InvalidByte& at = *decoded.firstInvalidUTF8Byte;
    return "The file is not valid UTF-8 (the first invalid byte is at byte offset " +
           numtext::integer(static_cast<std::int64_t>(at.offset)) + ", line " + numtext::integer(at.line) +
           "), so it was read as " + encoding +
           ". If letters with accents look wrong, save the file as UTF-8 and import it again.";
}

// The rows kept from lines that begin with a bare #, named by their lines: R
// (comment.char = "#") and pandas (comment = "#") would read them as
// comments, this import read them as rows (their fields fit the columns).
std::optional<std::string> hashRowsNote(const HashRowsKept& kept) {
    if (kept.count == 0) return std::nullopt;
    if (kept.count == 1)
        return "Line " + numtext::integer(kept.firstLines.front()) +
               " begins with # and was kept as a row: its fields fit the columns. R (comment.char = \"#\") and "
               "pandas (comment = \"#\") would leave it out as a comment.";
    std::string named;
    for (std::size_t i = 0; i < kept.firstLines.size(); ++i)
        named += (i == 0 ? "" : ", ") + numtext::integer(kept.firstLines[i]);
    if (kept.count > static_cast<std::int64_t>(kept.firstLines.size())) named += ", \u2026";
    return numtext::integer(kept.count) + " lines begin with # and were kept as rows (lines " + named +
           "): their fields fit the columns. R (comment.char = \"#\") and pandas (comment = \"#\") would leave "
           "them out as comments.";
}

} // namespace

ImportedDataset importCSV(const std::filesystem::path& from) {
    std::string extension = from.extension().string();
    if (!extension.empty()) extension.erase(0, 1); // the leading dot
    extension = text::lowercased(extension);
    if (!extension.empty() && extension != "csv" && extension != "txt" && extension != "tsv")
        throw CSVImportError::unsupportedFileType(extension);

    std::optional<TextEncoding::DecodedText> decoded = TextEncoding::decode(Files::readAll(from));
    if (!decoded) throw CSVImportError::unreadableTextEncoding();
    std::optional<std::string> note = encodingNote(*decoded);
    ImportedDataset dataset = importCSV(from.filename().string(), std::move(decoded->text));
    if (note) dataset.importMetadata.notes.push_back(std::move(*note));
    return dataset;
}

ImportedDataset importCSV(const std::string& named, std::string content, CSVParser::TextSource source) {
    CSVParseResult parsed = CSVParser::parseTable(std::move(content), source);
    ImportReadinessBuilder::NormalizedHeaders headers = ImportReadinessBuilder::normalizedHeaders(parsed.headers);

    std::size_t columns = headers.headers.size();
    std::vector<ColumnScan> scans = scanColumns(parsed.rows, columns);
    // The rows' names are an identifier, offered to no analysis: the column
    // the header gained for them, and the leading columns a writer names as
    // its rows' names (none, "Unnamed: 0", "index", "rowname", "rn", …).
    // Their labels are whole numbers or text, which read alike with either mark.
    const std::vector<RowNames::Column> rowNames =
        RowNames::leadingColumns(parsed.headers, parsed.rows, scans, parsed.rowNames ? 1 : 0);
    // The file's decimal mark, decided once from its cells; the rows' names
    // ("54.1" after a bootstrap) tell nothing of it.
    std::size_t namesEnd = parsed.rowNames || (columns > 1 && text::trimmedView(parsed.headers[0]).empty()) ? 1 : 0;
    for (const RowNames::Column& column : rowNames) namesEnd = std::max(namesEnd, column.index + 1);
    const DecimalMark mark =
        decimalMarkOf(std::span<const ColumnScan>(scans).subspan(std::min(namesEnd, scans.size())));
    if (mark != DecimalMark::point)
        for (ColumnScan& scan : scans) scan.readWith(mark);
    std::vector<DataVariable> variables = RowNames::classifyColumns(headers.headers, scans, rowNames, parsed.rowNames);

    ImportedDataset dataset;
    dataset.importMetadata =
        ImportReadinessBuilder::metadata(ImportSourceKind::csv, std::nullopt, headers.headers, parsed.rows,
                                         parsed.rowReports, std::move(headers.issues), scans);
    dataset.importMetadata.decimalMark = mark;
    dataset.importMetadata.notes = std::move(parsed.notes);
    for (const RowNames::Column& column : rowNames)
        dataset.importMetadata.notes.push_back(
            RowNames::note(headers.headers[column.index], column, RowNames::Road::text));
    // Text this program wrote has no comments: a cell beginning with # there is a cell.
    if (source == CSVParser::TextSource::file)
        if (auto note = hashRowsNote(parsed.hashRowsKept))
            dataset.importMetadata.notes.push_back(std::move(*note));
    dataset.name = named;
    dataset.headers = std::move(headers.headers);
    dataset.rows = std::move(parsed.rows);
    dataset.variables = std::move(variables);
    for (std::string& note : ImportReadinessBuilder::notNumberNotes(dataset))
        dataset.importMetadata.notes.push_back(std::move(note));
    return dataset;
}

} // namespace CSVImporter
} // namespace vantrel
