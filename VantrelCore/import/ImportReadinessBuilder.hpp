#pragma once

// Header normalisation, row normalisation and the import diagnostics that
// every import path, the dataset decoder and the grid editor share.

#include "VantrelCore/dataset/ImportReadiness.hpp"
#include "VantrelCore/dataset/ImportedDataset.hpp"
#include "VantrelCore/import/ColumnScan.hpp"

#include <optional>
#include <string>
#include <vector>

namespace vantrel::ImportReadinessBuilder {

struct NormalizedHeaders {
    std::vector<std::string> headers;
    std::vector<ImportReadinessIssue> issues;
};

struct NormalizedRows {
    std::vector<Row> rows;
    std::vector<ImportRowNormalizationReport> reports;
};

// Blank headers become "Column <n>", repeats "<name> <k>"; final names are unique.
NormalizedHeaders normalizedHeaders(const std::vector<std::string>& rawHeaders);

// Drops wholly missing rows, pads or cuts the rest to columnCount, reports each kept row.
NormalizedRows normalizeRows(std::vector<ImportSourceRow> rows, std::int64_t columnCount);

// The same step for one row, for readers that stream their rows: empty when the
// row is wholly missing; otherwise the row is padded or cut in place and its report returned.
std::optional<ImportRowNormalizationReport> normalizeRow(Row& values,
                                                         std::int64_t sourceRowNumber, std::int64_t columnCount);

// Cells of the row that are not missing.
std::int64_t meaningfulValueCount(const Row& values);

// The reports of rows kept as they are (neither padded nor cut), numbered as a
// header-first source would: row j is source row j + 2 at its own length
// against columnCount. Empty when every row has that length, since metadata()
// derives the same report for a row without one; listed otherwise, so the
// rows of another length get their issues.
std::vector<ImportRowNormalizationReport> reportsOfRowsAsKept(const Table& rows, std::int64_t columnCount);

// The diagnostics of a dataset: row and column summaries, the marker counts,
// the given (header) issues followed by one issue per mismatched row report.
// Reports pair with rows by position; a row without one gets a derived report.
ImportReadinessMetadata metadata(ImportSourceKind sourceKind, std::optional<std::string> worksheetName,
                                 const std::vector<std::string>& headers, const Table& rows,
                                 const std::vector<ImportRowNormalizationReport>& rowReports,
                                 std::vector<ImportReadinessIssue> issues);

// The same from scans the caller already made, one per header in column order
// (scanColumn of rows). Scans of the wrong count are ignored and made afresh.
ImportReadinessMetadata metadata(ImportSourceKind sourceKind, std::optional<std::string> worksheetName,
                                 const std::vector<std::string>& headers, const Table& rows,
                                 const std::vector<ImportRowNormalizationReport>& rowReports,
                                 std::vector<ImportReadinessIssue> issues, const std::vector<ColumnScan>& scans);

// The import notes on the columns whose cells are mixed, by the one rule that
// makes a column a column of numbers (DataVariable::holdsNumbers), read with
// the dataset's decimal mark: the columns of numbers no figure reads
// (numbersUnread: numbers written with decimal commas or thousands marks),
// named together in one note, first, that quotes their first such cells and
// says how to read them as numbers (led, where the comma is the file's
// decimal mark, by the words that say so); each other column of numbers
// holding cells that are not numbers, named with how many and its first few
// texts, which every figure leaves out and names; each column of text
// holding cells written as numbers, named likewise as read as text. A column
// of lists ("1,3,5") holds no number and is named by none. Identifiers and
// ignored columns are not looked at. Read from the dataset's rows, variables
// and column summaries (which pair with the variables).
std::vector<std::string> notNumberNotes(const ImportedDataset& dataset);

} // namespace vantrel::ImportReadinessBuilder
