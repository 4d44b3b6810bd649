#pragma once

// The engine's single-file snapshot of a working dataset: the table, the
// user's decisions about each variable, the log of transformations, free
// settings and two times, as one JSON document with a schema version.

#include "VantrelCore/dataset/ImportedDataset.hpp"
#include "VantrelCore/dataset/VariableKind.hpp"
#include "VantrelCore/import/TableLimits.hpp"

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// The decisions about one variable.
struct ProjectVariableState {
    std::string name;
    std::optional<std::string> label;
    VariableKind assignedType = VariableKind::status;
    std::optional<std::string> assignedConstruct;
    std::optional<ScaleRange> scaleRange;
    bool includeInReliability = false;
    bool includeInDescriptives = true;
    bool isReverseCoded = false;
    bool isUnreliableFlagged = false;

    // The variable's name, label, assigned (not inferred) role, construct,
    // scale range and both inclusion flags, with the two flags given.
    static ProjectVariableState make(const DataVariable& variable, bool isReverseCoded, bool isUnreliableFlagged);

    bool operator==(const ProjectVariableState&) const = default;
};

struct ProjectArchive {
    static constexpr std::string_view fileExtension = "vtl";
    static constexpr std::string_view legacyFileExtension = "vantrel";
    static constexpr std::string_view currentSchemaVersion = "1.0";

    std::string schemaVersion;
    std::string engineVersion;
    std::string datasetName;
    std::vector<std::string> headers;
    Table rows;
    std::vector<ProjectVariableState> variableStates;
    std::vector<std::string> transformationLog;
    std::map<std::string, std::string> settings; // compared as a map
    std::chrono::sys_seconds createdAt;
    std::chrono::sys_seconds modifiedAt;

    // The archive of a dataset: schema "1.0", the engine's version, the
    // dataset's name, headers and rows as they stand, one state per variable
    // (reverse coded / flagged unreliable exactly when its name is in the set,
    // case-sensitive). The import diagnostics are not kept.
    static ProjectArchive make(const ImportedDataset& dataset, std::vector<std::string> transformationLog,
                               std::map<std::string, std::string> settings,
                               const std::set<std::string>& reverseCodedNames,
                               const std::set<std::string>& unreliableItemNames, std::chrono::sys_seconds createdAt,
                               std::chrono::sys_seconds modifiedAt);

    // Pretty-printed JSON, keys sorted, dates as ISO 8601 text in UTC with "Z";
    // a state's label, construct and scale range only when present. Streamed.
    static std::string encode(const ProjectArchive& archive);

    // Strict reading, by a streaming reader: all ten keys required; in a state
    // "name", "assignedType" and both inclusion flags required, the label,
    // construct and scale range may be missing or null, and the other two flags
    // read as false when missing or null. Any schema version is accepted; other
    // keys are ignored. Refuses a table of more than maximumCellCount cells,
    // counted as they are read. Throws json::JSONDecodingError naming the key;
    // nothing of a refused archive is returned.
    static ProjectArchive decode(std::string_view bytes, std::int64_t maximumCellCount = kMaximumCellCount);

    bool operator==(const ProjectArchive&) const = default;
};

} // namespace vantrel
