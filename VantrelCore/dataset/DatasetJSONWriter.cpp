// Encoding of "dataset.json": the stored form written key by key, in sorted
// order, through the streaming writer.

#include "VantrelCore/dataset/DatasetJSON.hpp"

#include "VantrelCore/dataset/DatasetJSONParts.hpp"
#include "VantrelCore/support/Cancellation.hpp"
#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/JSONWriter.hpp"

#include <optional>

namespace vantrel::DatasetJSON {

namespace {

// A write that may be stopped (a quit during a large dataset's write) checks between so many rows.
constexpr std::size_t kRowsBetweenStopChecks = 8192;

template <typename Texts> void writeStrings(JSONWriter& w, const Texts& texts) {
    w.beginArray();
    for (const auto& text : texts) w.value(std::string_view(text));
    w.endArray();
}

// A row's cells, and each row's summary below, on one line: the file then
// costs about what its data cost, not a line and an indent per cell.
void writeRow(JSONWriter& w, RowView row) {
    w.beginArray(JSONWriter::Layout::oneLine);
    for (const auto& cell : row) w.value(cell.view());
    w.endArray();
}

void writeMarkerCounts(JSONWriter& w, const MarkerCounts& counts) {
    w.beginObject();
    for (const auto& [marker, count] : counts) { // std::map: sorted by bytes, as nlohmann sorts
        w.key(marker);
        w.value(count);
    }
    w.endObject();
}

void writeNumericSummary(JSONWriter& w, const NumericSummary& summary) {
    w.beginObject();
    w.key("maximum");
    w.value(summary.maximum);
    w.key("mean");
    w.value(summary.mean);
    w.key("minimum");
    w.value(summary.minimum);
    w.endObject();
}

void writeVariable(JSONWriter& w, const DataVariable& v) {
    w.beginObject();
    if (v.assignedConstruct) {
        w.key("assignedConstruct");
        w.value(*v.assignedConstruct);
    }
    w.key("assignedType");
    w.value(rawValue(v.assignedType));
    if (v.decimalCommaCount > 0) {
        w.key("decimalCommaCount");
        w.value(v.decimalCommaCount);
    }
    w.key("id");
    w.value(v.id.text());
    w.key("includeInDescriptives");
    w.value(v.includeInDescriptives);
    w.key("includeInReliability");
    w.value(v.includeInReliability);
    w.key("inferredType");
    w.value(rawValue(v.inferredType));
    if (v.label) {
        w.key("label");
        w.value(*v.label);
    }
    w.key("missingCount");
    w.value(v.missingCount);
    w.key("name");
    w.value(v.name);
    w.key("nonMissingCount");
    w.value(v.nonMissingCount);
    w.key("numberLikeCount");
    w.value(v.numberLikeCount);
    if (v.numbersUnread) {
        w.key("numbersUnread");
        w.value(true);
    }
    if (v.numericSummary) {
        w.key("numericSummary");
        writeNumericSummary(w, *v.numericSummary);
    }
    w.key("sampleValues");
    writeStrings(w, v.sampleValues);
    if (v.scaleRange) {
        w.key("scaleRange");
        DatasetJSONParts::writeScaleRange(w, *v.scaleRange);
    }
    if (v.thousandsMarkCount > 0) {
        w.key("thousandsMarkCount");
        w.value(v.thousandsMarkCount);
    }
    w.key("uniqueCount");
    w.value(v.uniqueCount);
    w.key("warnings");
    writeStrings(w, v.warnings);
    w.endObject();
}

void writeColumnSummary(JSONWriter& w, const ImportColumnSummary& c) {
    w.beginObject();
    w.key("columnIndex");
    w.value(c.columnIndex);
    w.key("header");
    w.value(c.header);
    w.key("missingCount");
    w.value(c.missingCount);
    w.key("nonMissingCount");
    w.value(c.nonMissingCount);
    w.key("numericCount");
    w.value(c.numericCount);
    if (c.numericSummary) {
        w.key("numericSummary");
        writeNumericSummary(w, *c.numericSummary);
    }
    w.key("observedMissingMarkers");
    writeMarkerCounts(w, c.observedMissingMarkers);
    w.key("sampleValues");
    writeStrings(w, c.sampleValues);
    w.key("textCount");
    w.value(c.textCount);
    w.key("uniqueNonMissingCount");
    w.value(c.uniqueNonMissingCount);
    w.endObject();
}

void writeOptionalInteger(JSONWriter& w, std::string_view key, const std::optional<std::int64_t>& value) {
    if (!value) return;
    w.key(key);
    w.value(*value);
}

void writeIssue(JSONWriter& w, const ImportReadinessIssue& issue) {
    w.beginObject();
    writeOptionalInteger(w, "actualColumnCount", issue.actualColumnCount);
    writeOptionalInteger(w, "columnIndex", issue.columnIndex);
    writeOptionalInteger(w, "expectedColumnCount", issue.expectedColumnCount);
    if (issue.header) {
        w.key("header");
        w.value(*issue.header);
    }
    w.key("kind");
    w.value(rawValue(issue.kind));
    w.key("message");
    w.value(issue.message);
    w.key("severity");
    w.value(rawValue(issue.severity));
    writeOptionalInteger(w, "sourceRowNumber", issue.sourceRowNumber);
    w.endObject();
}

void writeRowSummary(JSONWriter& w, const ImportRowSummary& r) {
    w.beginObject(JSONWriter::Layout::oneLine);
    w.key("dataRowIndex");
    w.value(r.dataRowIndex);
    w.key("extraFieldCount");
    w.value(r.extraFieldCount);
    w.key("missingCount");
    w.value(r.missingCount);
    w.key("nonMissingCount");
    w.value(r.nonMissingCount);
    w.key("normalizedColumnCount");
    w.value(r.normalizedColumnCount);
    w.key("originalColumnCount");
    w.value(r.originalColumnCount);
    w.key("paddedFieldCount");
    w.value(r.paddedFieldCount);
    w.key("sourceRowNumber");
    w.value(r.sourceRowNumber);
    w.endObject();
}

void writeMetadata(JSONWriter& w, const ImportReadinessMetadata& m) {
    w.beginObject();
    w.key("columnCount");
    w.value(m.columnCount);
    w.key("columnSummaries");
    w.beginArray();
    for (const auto& column : m.columnSummaries) writeColumnSummary(w, column);
    w.endArray();
    w.key("decimalMark");
    w.value(rawValue(m.decimalMark));
    w.key("expectedColumnCount");
    w.value(m.expectedColumnCount);
    w.key("issues");
    w.beginArray();
    for (const auto& issue : m.issues) writeIssue(w, issue);
    w.endArray();
    w.key("missingCellCount");
    w.value(m.missingCellCount);
    w.key("missingValueMarkers");
    writeStrings(w, m.missingValueMarkers);
    w.key("nonMissingCellCount");
    w.value(m.nonMissingCellCount);
    if (!m.notes.empty()) {
        w.key("notes");
        writeStrings(w, m.notes);
    }
    w.key("observedMissingMarkers");
    writeMarkerCounts(w, m.observedMissingMarkers);
    w.key("rowCount");
    w.value(m.rowCount);
    w.key("rowSummaries");
    w.beginArray();
    std::size_t written = 0;
    for (const auto& row : m.rowSummaries) {
        if (++written % kRowsBetweenStopChecks == 0) Cancellation::checkpoint();
        writeRowSummary(w, row);
    }
    w.endArray();
    w.key("sourceKind");
    w.value(rawValue(m.sourceKind));
    w.key("totalCellCount");
    w.value(m.totalCellCount);
    if (m.worksheetName) {
        w.key("worksheetName");
        w.value(*m.worksheetName);
    }
    w.endObject();
}

// A rough size of the output, so the buffer grows once rather than doubling
// its way through tens of megabytes.
std::size_t estimatedSize(const DatasetParts& d) {
    std::size_t size = 4096 + 700 * d.variables.size() + 400 * d.importMetadata.columnSummaries.size();
    for (const auto& row : d.rows) {
        size += 16;
        for (const auto& cell : row) size += cell.size() + 3;
    }
    size += 190 * d.importMetadata.rowSummaries.size();
    return size;
}

} // namespace

std::string encode(const ImportedDataset& dataset) {
    return encode(DatasetParts{dataset.name, dataset.headers, dataset.rows, dataset.variables, dataset.importMetadata});
}

std::string encode(const DatasetParts& dataset) {
    JSONWriter w;
    w.reserve(estimatedSize(dataset));
    w.beginObject();
    w.key("headers");
    writeStrings(w, dataset.headers);
    w.key("importMetadata");
    writeMetadata(w, dataset.importMetadata);
    w.key("name");
    w.value(dataset.name);
    w.key("rows");
    w.beginArray();
    std::size_t written = 0;
    for (const auto& row : dataset.rows) {
        if (++written % kRowsBetweenStopChecks == 0) Cancellation::checkpoint();
        writeRow(w, row);
    }
    w.endArray();
    w.key("variables");
    w.beginArray();
    for (const auto& variable : dataset.variables) writeVariable(w, variable);
    w.endArray();
    w.endObject();
    return w.take();
}

void write(const std::filesystem::path& path, const ImportedDataset& dataset) {
    Files::writeAtomically(path, encode(dataset));
}

} // namespace vantrel::DatasetJSON
