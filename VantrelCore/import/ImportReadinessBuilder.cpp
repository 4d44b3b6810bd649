#include "VantrelCore/import/ImportReadinessBuilder.hpp"

#include "VantrelCore/dataset/MissingValue.hpp"
#include "VantrelCore/dataset/NotNumbers.hpp"
#include "VantrelCore/dataset/UnreadNumbers.hpp"
#include "VantrelCore/import/HeaderEvidence.hpp"
#include "VantrelCore/support/NumberParsing.hpp"
#include "VantrelCore/support/NumberText.hpp"
#include "VantrelCore/support/Text.hpp"
#include "VantrelCore/support/ThreadPool.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace vantrel::ImportReadinessBuilder {
namespace {

using numtext::integer;

ImportReadinessIssue headerIssue(ImportReadinessIssueKind kind, std::string message, std::int64_t columnIndex,
                                 const std::string& header) {
    ImportReadinessIssue issue;
    issue.kind = kind;
    issue.message = std::move(message);
    issue.columnIndex = columnIndex;
    issue.header = header;
    return issue;
}

std::optional<ImportReadinessIssue> rowColumnMismatchIssue(const ImportRowNormalizationReport& report) {
    std::string message;
    if (report.extraFieldCount >= 1) {
        message = "Row " + integer(report.sourceRowNumber) + " has " + integer(report.extraFieldCount) +
                  " more field(s) than the header; extra values were not imported.";
    } else if (report.paddedFieldCount >= 1) {
        message = "Row " + integer(report.sourceRowNumber) + " has " + integer(report.paddedFieldCount) +
                  " fewer field(s) than the header; missing cells were padded as blank.";
    } else {
        return std::nullopt;
    }
    ImportReadinessIssue issue;
    issue.kind = ImportReadinessIssueKind::rowColumnMismatch;
    issue.message = std::move(message);
    issue.sourceRowNumber = report.sourceRowNumber;
    issue.expectedColumnCount = report.normalizedColumnCount;
    issue.actualColumnCount = report.originalColumnCount;
    return issue;
}

ImportColumnSummary columnSummary(std::size_t index, const std::string& header, const ColumnScan& scan) {
    ImportColumnSummary summary;
    summary.columnIndex = static_cast<std::int64_t>(index) + 1;
    summary.header = header;
    summary.missingCount = scan.missingCount;
    summary.nonMissingCount = scan.nonMissingCount;
    summary.uniqueNonMissingCount = scan.uniqueCount;
    summary.numericCount = scan.numericCount;
    summary.textCount = scan.nonMissingCount - scan.numericCount;
    summary.observedMissingMarkers = scan.observedMissingMarkers;
    summary.sampleValues = scan.sampleValues;
    summary.numericSummary = scan.numericSummary;
    return summary;
}

std::int64_t missingCellCount(RowView row) {
    std::int64_t count = 0;
    for (const Cell& cell : row)
        if (MissingValue::isMissing(cell)) ++count;
    return count;
}

// Missing cells of a row: every cell it holds (also any past the header count,
// in rows that were never normalised), plus the gaps of a short row, which the
// dataset shows as blank. Counting the gaps keeps a short row from reporting
// more present values than it has.
std::int64_t missingCellCountInColumns(RowView row, std::int64_t headerCount) {
    const auto size = static_cast<std::int64_t>(row.size());
    return std::max<std::int64_t>(headerCount - size, 0) + missingCellCount(row);
}

// One summary per row; rows are counted in blocks over the thread pool.
ImportRowSummaries rowSummaries(const Table& rows, const std::vector<ImportRowNormalizationReport>& reports,
                                std::int64_t headerCount) {
    constexpr std::size_t kBlock = 4096;
    const auto summary = [&](std::size_t i) {
        RowView row = rows[i];
        ImportRowNormalizationReport report =
            i < reports.size() ? reports[i]
                               : ImportRowNormalizationReport::make(static_cast<std::int64_t>(i) + 2,
                                                                    static_cast<std::int64_t>(row.size()), headerCount);
        ImportRowSummary s;
        s.dataRowIndex = static_cast<std::int64_t>(i) + 1;
        s.sourceRowNumber = report.sourceRowNumber;
        s.missingCount = missingCellCountInColumns(row, headerCount);
        s.nonMissingCount = headerCount - s.missingCount;
        s.originalColumnCount = report.originalColumnCount;
        s.normalizedColumnCount = report.normalizedColumnCount;
        s.extraFieldCount = report.extraFieldCount;
        s.paddedFieldCount = report.paddedFieldCount;
        return s;
    };
    ImportRowSummaries summaries;
    summaries.resize(rows.size(), headerCount);
    const std::size_t blocks = (rows.size() + kBlock - 1) / kBlock;
    // A block holding a summary that does not follow from its row's place is
    // set again afterwards, on this thread, in full.
    std::vector<char> setInFull(blocks, 0);
    ThreadPool::parallelFor(blocks, [&](std::size_t block) {
        const std::size_t end = std::min(rows.size(), (block + 1) * kBlock);
        for (std::size_t i = block * kBlock; i < end && !setInFull[block]; ++i)
            if (!summaries.setFollowing(i, summary(i))) setInFull[block] = 1;
    });
    for (std::size_t block = 0; block < blocks; ++block)
        if (setInFull[block])
            for (std::size_t i = block * kBlock; i < std::min(rows.size(), (block + 1) * kBlock); ++i)
                summaries.set(i, summary(i));
    return summaries;
}

} // namespace

NormalizedHeaders normalizedHeaders(const std::vector<std::string>& rawHeaders) {
    NormalizedHeaders result;
    result.headers.reserve(rawHeaders.size());
    // Names compare after trimming, case-sensitive, under canonical equivalence:
    // both containers are keyed by the composed (NFC) form.
    std::unordered_map<std::string, std::int64_t> uses; // base name -> times used
    std::unordered_set<std::string> finalNames;
    for (std::size_t i = 0; i < rawHeaders.size(); ++i) {
        const auto position = static_cast<std::int64_t>(i) + 1;
        std::string_view trimmed = text::trimmedView(rawHeaders[i]);
        const bool blank = trimmed.empty();
        std::string base = blank ? "Column " + integer(position) : std::string(trimmed);

        std::int64_t k = ++uses[text::nfc(base)];
        std::string finalName = k == 1 ? base : base + " " + integer(k);
        // A name may still equal an earlier final name ("a", "a", "a 2"): the
        // clashing name then counts as a base name already used once, and the
        // rule is applied to it again until the name is new. Each round makes
        // the name longer, so this ends.
        for (std::string key = text::nfc(finalName); finalNames.count(key); key = text::nfc(finalName)) {
            std::int64_t& count = uses[key];
            count = std::max<std::int64_t>(count, 1) + 1;
            finalName.append(" ").append(integer(count));
        }
        finalNames.insert(text::nfc(finalName));

        if (blank) {
            result.issues.push_back(headerIssue(ImportReadinessIssueKind::emptyHeader,
                                                "Column " + integer(position) + " had a blank header and was named " +
                                                    text::isolated(finalName) + ".",
                                                position, finalName));
        } else if (finalName != base) {
            result.issues.push_back(headerIssue(ImportReadinessIssueKind::duplicateHeader,
                                                "Duplicate header " + text::isolated(base) + " at column " +
                                                    integer(position) + " was renamed " + text::isolated(finalName) + ".",
                                                position, finalName));
        }
        result.headers.push_back(std::move(finalName));
    }
    return result;
}

std::int64_t meaningfulValueCount(const Row& values) {
    return static_cast<std::int64_t>(values.size()) - missingCellCount(values);
}

std::vector<ImportRowNormalizationReport> reportsOfRowsAsKept(const Table& rows, std::int64_t columnCount) {
    std::vector<ImportRowNormalizationReport> reports;
    const bool allKeepTheWidth = std::all_of(rows.begin(), rows.end(), [&](RowView row) {
        return static_cast<std::int64_t>(row.size()) == columnCount;
    });
    if (allKeepTheWidth) return reports;
    reports.reserve(rows.size());
    for (std::size_t j = 0; j < rows.size(); ++j)
        reports.push_back(ImportRowNormalizationReport::make(static_cast<std::int64_t>(j) + 2,
                                                             static_cast<std::int64_t>(rows[j].size()), columnCount));
    return reports;
}

std::optional<ImportRowNormalizationReport> normalizeRow(Row& values, std::int64_t sourceRowNumber,
                                                         std::int64_t columnCount) {
    const bool anyValue =
        std::any_of(values.begin(), values.end(), [](const Cell& cell) { return !MissingValue::isMissing(cell); });
    if (!anyValue) return std::nullopt;
    const auto original = static_cast<std::int64_t>(values.size());
    const std::int64_t target = std::max<std::int64_t>(columnCount, 0);
    values.resize(static_cast<std::size_t>(target));
    return ImportRowNormalizationReport::make(sourceRowNumber, original, target);
}

NormalizedRows normalizeRows(std::vector<ImportSourceRow> rows, std::int64_t columnCount) {
    NormalizedRows result;
    for (auto& row : rows) {
        auto report = normalizeRow(row.values, row.sourceRowNumber, columnCount);
        if (!report) continue;
        result.rows.push_back(std::move(row.values));
        result.reports.push_back(*report);
    }
    return result;
}

ImportReadinessMetadata metadata(ImportSourceKind sourceKind, std::optional<std::string> worksheetName,
                                 const std::vector<std::string>& headers, const Table& rows,
                                 const std::vector<ImportRowNormalizationReport>& rowReports,
                                 std::vector<ImportReadinessIssue> issues) {
    return metadata(sourceKind, std::move(worksheetName), headers, rows, rowReports, std::move(issues),
                    scanColumns(rows, headers.size()));
}

ImportReadinessMetadata metadata(ImportSourceKind sourceKind, std::optional<std::string> worksheetName,
                                 const std::vector<std::string>& headers, const Table& rows,
                                 const std::vector<ImportRowNormalizationReport>& rowReports,
                                 std::vector<ImportReadinessIssue> issues, const std::vector<ColumnScan>& scans) {
    if (scans.size() != headers.size())
        return metadata(sourceKind, std::move(worksheetName), headers, rows, rowReports, std::move(issues));

    const auto headerCount = static_cast<std::int64_t>(headers.size());
    const auto rowCount = static_cast<std::int64_t>(rows.size());

    ImportReadinessMetadata result;
    result.sourceKind = sourceKind;
    result.worksheetName = std::move(worksheetName);
    result.expectedColumnCount = headerCount;
    result.columnCount = headerCount;
    result.rowCount = rowCount;
    result.totalCellCount = rowCount * headerCount;
    result.missingValueMarkers = MissingValue::displayMarkers();
    result.rowSummaries = rowSummaries(rows, rowReports, headerCount);

    result.columnSummaries.reserve(headers.size());
    for (std::size_t j = 0; j < headers.size(); ++j) {
        result.columnSummaries.push_back(columnSummary(j, headers[j], scans[j]));
        result.missingCellCount += scans[j].missingCount;
        for (const auto& [marker, count] : scans[j].observedMissingMarkers)
            result.observedMissingMarkers[marker] += count;
    }
    result.nonMissingCellCount = result.totalCellCount - result.missingCellCount;

    result.issues = std::move(issues);
    for (const auto& report : rowReports)
        if (auto issue = rowColumnMismatchIssue(report)) result.issues.push_back(std::move(*issue));
    return result;
}

namespace {

// A column's name in quotes, without its controls (a list of names isolates each).
std::string quotedName(std::string_view name) { return "\u201C" + text::withoutControls(name) + "\u201D"; }

// The cell of the row at the column; an empty one past a short row's end.
std::string_view cellAt(const Table& rows, std::size_t r, std::size_t c) {
    const RowView cells = rows[r];
    return c < cells.size() ? cells[c].view() : std::string_view();
}

// The note on a column of text holding cells written as numbers, named by their first texts.
std::string numbersAmongTextNote(const Table& rows, std::size_t c, const DataVariable& variable, DecimalMark mark) {
    NotNumbers named; // only its first texts are used
    for (std::size_t r = 0; r < rows.size() && named.first.size() < NotNumbers::kNamed; ++r)
        if (const std::string_view cell = cellAt(rows, r, c); writtenAsNumber(cell, mark)) named.countText(cell);
    const bool one = variable.numberLikeCount == 1;
    return "In " + text::isolated(quotedName(variable.name)) + ", " + numtext::integer(variable.numberLikeCount) +
           " of " + numtext::integer(variable.nonMissingCount) + (one ? " values is a number (" : " values are numbers (") +
           named.namedTexts() +
           "): the column is read as text, as at most half of its values are numbers, and no figure reads it.";
}

// Whether the mark leaves a cell written as a number unread (a decimal comma, thousands marks).
bool leftUnread(std::string_view cell, DecimalMark mark) {
    const MarkReading reading = markReading(numberWriting(cell), mark);
    return reading == MarkReading::decimalComma || reading == MarkReading::thousandsMark;
}

} // namespace

std::vector<std::string> notNumberNotes(const ImportedDataset& dataset) {
    const Table& rows = dataset.rows;
    const std::vector<DataVariable>& variables = dataset.variables;
    const std::vector<ImportColumnSummary>& columns = dataset.importMetadata.columnSummaries;
    const DecimalMark mark = dataset.importMetadata.decimalMark;
    std::vector<std::string> notes;
    std::vector<const DataVariable*> unread;
    NotNumbers unreadExamples; // the first cells left unread, over those columns
    for (std::size_t c = 0; c < variables.size() && c < columns.size(); ++c) {
        const DataVariable& variable = variables[c];
        if (isIgnoredForAnalysis(variable.assignedType)) continue;
        if (!variable.holdsNumbers()) {
            // A column of text with a few numbers: read as text, said so.
            if (variable.numberLikeCount > 0) notes.push_back(numbersAmongTextNote(rows, c, variable, mark));
            continue;
        }
        if (variable.numbersUnread) {
            // No figure reads it: named with the others like it, in one note.
            unread.push_back(&variable);
            for (std::size_t r = 0; r < rows.size() && unreadExamples.first.size() < NotNumbers::kNamed; ++r)
                if (const std::string_view cell = cellAt(rows, r, c); leftUnread(cell, mark)) unreadExamples.countText(cell);
            continue;
        }
        if (columns[c].textCount <= 0) continue; // numbers and missing cells only
        // A column of numbers holding text, a lone decimal comma among numbers written with full stops included.
        NotNumbers others;
        for (std::size_t r = 0; r < rows.size(); ++r)
            if (const std::string_view cell = cellAt(rows, r, c); NotNumbers::isNotNumber(cell, mark)) others.countText(cell);
        if (others.count == 0) continue;
        const bool one = others.count == 1;
        notes.push_back("In " + text::isolated(quotedName(variable.name)) + ", " + numtext::integer(others.count) +
                        (one ? " cell is not a number (" : " cells are not numbers (") + others.namedTexts() +
                        (one ? "): it is neither a value nor missing; every figure leaves it out and names it."
                             : "): they are neither values nor missing; every figure leaves them out and names them."));
    }
    if (!unread.empty()) {
        std::string note = UnreadNumbers::sentence(unread, unreadExamples.first);
        if (mark == DecimalMark::comma)
            note = "The file writes decimals with commas, as Excel and R's write.csv2 do where the comma is the decimal "
                   "mark. " + note;
        notes.insert(notes.begin(), std::move(note));
    }
    return notes;
}

} // namespace vantrel::ImportReadinessBuilder
