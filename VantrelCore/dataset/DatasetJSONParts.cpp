#include "VantrelCore/dataset/DatasetJSONParts.hpp"

#include <utility>

namespace vantrel::DatasetJSONParts {

namespace {

MarkerCounts readMarkerCounts(const json::Value& object) {
    MarkerCounts counts;
    for (const auto& [marker, count] : object.members()) counts[marker] = count.asInt();
    return counts;
}

std::vector<SharedText> requireSamples(const json::Value& object) {
    std::vector<std::string> texts = object.requireStrings("sampleValues");
    return {std::make_move_iterator(texts.begin()), std::make_move_iterator(texts.end())};
}

std::optional<NumericSummary> optionalNumericSummary(const json::Value& object) {
    const std::optional<json::Value> value = object.optionalObject("numericSummary");
    if (!value) return std::nullopt;
    NumericSummary summary;
    summary.minimum = value->requireNumber("minimum");
    summary.maximum = value->requireNumber("maximum");
    summary.mean = value->requireNumber("mean");
    return summary;
}

ImportColumnSummary readColumnSummary(const json::Value& o) {
    o.requireObject();
    ImportColumnSummary c;
    c.columnIndex = o.requireInt("columnIndex");
    c.header = o.requireString("header");
    c.missingCount = o.requireInt("missingCount");
    c.nonMissingCount = o.requireInt("nonMissingCount");
    c.uniqueNonMissingCount = o.requireInt("uniqueNonMissingCount");
    c.numericCount = o.requireInt("numericCount");
    c.textCount = o.requireInt("textCount");
    c.observedMissingMarkers = readMarkerCounts(o.require("observedMissingMarkers"));
    c.sampleValues = requireSamples(o);
    c.numericSummary = optionalNumericSummary(o);
    return c;
}

ImportReadinessIssue readIssue(const json::Value& o) {
    o.requireObject();
    ImportReadinessIssue issue;
    issue.severity = o.requireEnum<ImportReadinessSeverity>("severity");
    issue.kind = o.requireEnum<ImportReadinessIssueKind>("kind");
    issue.message = o.requireString("message");
    issue.sourceRowNumber = o.optionalInt("sourceRowNumber");
    issue.columnIndex = o.optionalInt("columnIndex");
    issue.header = o.optionalString("header");
    issue.expectedColumnCount = o.optionalInt("expectedColumnCount");
    issue.actualColumnCount = o.optionalInt("actualColumnCount");
    return issue;
}

template <typename T>
std::vector<T> requireArrayOf(const json::Value& object, std::string_view key, T (*readOne)(const json::Value&)) {
    const json::Value list = object.requireArray(key);
    const std::size_t count = list.size();
    std::vector<T> items;
    items.reserve(count);
    for (std::size_t i = 0; i < count; ++i) items.push_back(readOne(list.element(i)));
    return items;
}

} // namespace

ScaleRange readScaleRange(const json::Value& range) {
    range.requireObject();
    return ScaleRange{range.optionalNumber("minimum"), range.optionalNumber("maximum")};
}

void writeScaleRange(JSONWriter& w, const ScaleRange& range) {
    w.beginObject();
    if (range.maximum) {
        w.key("maximum");
        w.value(*range.maximum);
    }
    if (range.minimum) {
        w.key("minimum");
        w.value(*range.minimum);
    }
    w.endObject();
}

DataVariable readVariable(const json::Value& o, bool* numberLikeCounted) {
    DataVariable v; // stored values are taken as they stand, flags included
    {
        // A non-string id is a type fault, a malformed one is not an identifier.
        const json::Value id = o.require("id");
        const std::optional<UUID> parsed = UUID::fromText(id.asString());
        if (!parsed) id.fail("is not a valid identifier");
        v.id = *parsed;
    }
    v.name = o.requireString("name");
    v.label = o.optionalString("label");
    v.inferredType = o.requireEnum<VariableKind>("inferredType");
    v.assignedType = o.requireEnum<VariableKind>("assignedType");
    v.assignedConstruct = o.optionalString("assignedConstruct");
    if (const std::optional<json::Value> range = o.optionalObject("scaleRange")) v.scaleRange = readScaleRange(*range);
    v.includeInReliability = o.requireBool("includeInReliability");
    v.includeInDescriptives = o.requireBool("includeInDescriptives");
    v.missingCount = o.requireInt("missingCount");
    v.nonMissingCount = o.requireInt("nonMissingCount");
    v.uniqueCount = o.requireInt("uniqueCount");
    v.numericSummary = optionalNumericSummary(o);
    v.sampleValues = requireSamples(o);
    v.warnings = o.requireStrings("warnings");
    const std::optional<std::int64_t> numberLike = o.optionalInt("numberLikeCount");
    v.numberLikeCount = numberLike.value_or(0);
    if (numberLikeCounted) *numberLikeCounted = numberLike.has_value();
    v.decimalCommaCount = o.optionalInt("decimalCommaCount").value_or(0);
    v.thousandsMarkCount = o.optionalInt("thousandsMarkCount").value_or(0);
    v.numbersUnread = o.optionalBool("numbersUnread").value_or(false);
    return v;
}

ImportReadinessMetadata readMetadata(const json::Value& o, std::optional<ImportRowSummaries> rowSummaries,
                                     bool* decimalMarkStored) {
    ImportReadinessMetadata m;
    m.sourceKind = o.requireEnum<ImportSourceKind>("sourceKind");
    m.worksheetName = o.optionalString("worksheetName");
    m.expectedColumnCount = o.requireInt("expectedColumnCount");
    m.rowCount = o.requireInt("rowCount");
    m.columnCount = o.requireInt("columnCount");
    m.totalCellCount = o.requireInt("totalCellCount");
    m.missingCellCount = o.requireInt("missingCellCount");
    m.nonMissingCellCount = o.requireInt("nonMissingCellCount");
    m.missingValueMarkers = o.requireStrings("missingValueMarkers");
    m.observedMissingMarkers = readMarkerCounts(o.require("observedMissingMarkers"));
    if (!rowSummaries) throw json::JSONDecodingError::missingKey(kRecord, o.path() + ".rowSummaries");
    m.rowSummaries = std::move(*rowSummaries);
    m.columnSummaries = requireArrayOf<ImportColumnSummary>(o, "columnSummaries", readColumnSummary);
    m.issues = requireArrayOf<ImportReadinessIssue>(o, "issues", readIssue);
    if (const std::optional<json::Value> notes = o.optionalArray("notes")) m.notes = notes->asStrings();
    const std::optional<json::Value> mark = o.optional("decimalMark");
    if (mark) m.decimalMark = mark->asEnum<DecimalMark>();
    if (decimalMarkStored) *decimalMarkStored = mark.has_value();
    return m;
}

} // namespace vantrel::DatasetJSONParts
