#include "VantrelCore/import/CSVImporter.hpp"

#include "VantrelCore/import/CSVParser.hpp"
#include "VantrelCore/import/ColumnScan.hpp"
#include "VantrelCore/import/ImportReadinessBuilder.hpp"
#include "VantrelCore/import/VariableClassifier.hpp"
#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/NumberText.hpp"
#include "VantrelCore/support/Text.hpp"
#include "VantrelCore/support/TextEncoding.hpp"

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
    std::vector<DataVariable> variables;
    variables.reserve(columns);
    for (std::size_t i = 0; i < columns; ++i)
        variables.push_back(VariableClassifier::classify(headers.headers[i], scans[i]));

    ImportedDataset dataset;
    dataset.importMetadata =
        ImportReadinessBuilder::metadata(ImportSourceKind::csv, std::nullopt, headers.headers, parsed.rows,
                                         parsed.rowReports, std::move(headers.issues), scans);
    dataset.importMetadata.notes = std::move(parsed.notes);
    dataset.name = named;
    dataset.headers = std::move(headers.headers);
    dataset.rows = std::move(parsed.rows);
    dataset.variables = std::move(variables);
    return dataset;
}

} // namespace CSVImporter
} // namespace vantrel
