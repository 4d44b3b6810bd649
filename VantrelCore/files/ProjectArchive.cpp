// The project archive built from a dataset, and its encoding: written key by
// key, in sorted order, through the streaming writer.

#include "VantrelCore/files/ProjectArchive.hpp"

#include "VantrelCore/dataset/DatasetJSONParts.hpp"
#include "VantrelCore/support/ISODate.hpp"
#include "VantrelCore/support/JSONWriter.hpp"
#include "VantrelCore/support/VantrelEngine.hpp"

#include <utility>

namespace vantrel {

ProjectVariableState ProjectVariableState::make(const DataVariable& variable, bool isReverseCoded,
                                                bool isUnreliableFlagged) {
    return {variable.name,
            variable.label,
            variable.assignedType,
            variable.assignedConstruct,
            variable.scaleRange,
            variable.includeInReliability,
            variable.includeInDescriptives,
            isReverseCoded,
            isUnreliableFlagged};
}

ProjectArchive ProjectArchive::make(const ImportedDataset& dataset, std::vector<std::string> transformationLog,
                                    std::map<std::string, std::string> settings,
                                    const std::set<std::string>& reverseCodedNames,
                                    const std::set<std::string>& unreliableItemNames, std::chrono::sys_seconds createdAt,
                                    std::chrono::sys_seconds modifiedAt) {
    ProjectArchive archive;
    archive.schemaVersion = std::string(currentSchemaVersion);
    archive.engineVersion = std::string(VantrelEngine::version);
    archive.datasetName = dataset.name;
    archive.headers = dataset.headers;
    archive.rows = dataset.rows;
    archive.variableStates.reserve(dataset.variables.size());
    for (const DataVariable& variable : dataset.variables)
        archive.variableStates.push_back(ProjectVariableState::make(
            variable, reverseCodedNames.count(variable.name) > 0, unreliableItemNames.count(variable.name) > 0));
    archive.transformationLog = std::move(transformationLog);
    archive.settings = std::move(settings);
    archive.createdAt = createdAt;
    archive.modifiedAt = modifiedAt;
    return archive;
}

namespace {

void writeStrings(JSONWriter& w, const std::vector<std::string>& texts) {
    w.beginArray();
    for (const std::string& text : texts) w.value(std::string_view(text));
    w.endArray();
}

void writeOptionalString(JSONWriter& w, std::string_view key, const std::optional<std::string>& text) {
    if (!text) return;
    w.key(key);
    w.value(std::string_view(*text));
}

void writeState(JSONWriter& w, const ProjectVariableState& s) {
    w.beginObject();
    writeOptionalString(w, "assignedConstruct", s.assignedConstruct);
    w.key("assignedType");
    w.value(rawValue(s.assignedType));
    w.key("includeInDescriptives");
    w.value(s.includeInDescriptives);
    w.key("includeInReliability");
    w.value(s.includeInReliability);
    w.key("isReverseCoded");
    w.value(s.isReverseCoded);
    w.key("isUnreliableFlagged");
    w.value(s.isUnreliableFlagged);
    writeOptionalString(w, "label", s.label);
    w.key("name");
    w.value(std::string_view(s.name));
    if (s.scaleRange) {
        w.key("scaleRange");
        DatasetJSONParts::writeScaleRange(w, *s.scaleRange);
    }
    w.endObject();
}

// A rough size of the output, so the buffer grows once.
std::size_t estimatedSize(const ProjectArchive& a) {
    std::size_t size = 4096 + 400 * a.variableStates.size();
    for (RowView row : a.rows) {
        size += 16;
        for (const Cell& cell : row) size += cell.size() + 12;
    }
    return size;
}

} // namespace

std::string ProjectArchive::encode(const ProjectArchive& a) {
    JSONWriter w;
    w.reserve(estimatedSize(a));
    w.beginObject();
    w.key("createdAt");
    w.value(ISODate::text(a.createdAt));
    w.key("datasetName");
    w.value(std::string_view(a.datasetName));
    w.key("engineVersion");
    w.value(std::string_view(a.engineVersion));
    w.key("headers");
    writeStrings(w, a.headers);
    w.key("modifiedAt");
    w.value(ISODate::text(a.modifiedAt));
    w.key("rows");
    w.beginArray();
    for (RowView row : a.rows) {
        w.beginArray();
        for (const Cell& cell : row) w.value(cell.view());
        w.endArray();
    }
    w.endArray();
    w.key("schemaVersion");
    w.value(std::string_view(a.schemaVersion));
    w.key("settings");
    w.beginObject();
    for (const auto& [name, value] : a.settings) { // std::map: sorted by bytes, as a sorting encoder sorts
        w.key(name);
        w.value(std::string_view(value));
    }
    w.endObject();
    w.key("transformationLog");
    writeStrings(w, a.transformationLog);
    w.key("variableStates");
    w.beginArray();
    for (const ProjectVariableState& state : a.variableStates) writeState(w, state);
    w.endArray();
    w.endObject();
    return w.take();
}

} // namespace vantrel
