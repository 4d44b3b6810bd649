#pragma once

// The stored form of a dataset ("dataset.json"): pretty-printed JSON with
// sorted keys, written by a streaming writer and read by a SAX reader so the
// rows and the per-row diagnostics never pass through a JSON DOM.

#include "VantrelCore/dataset/ImportedDataset.hpp"
#include "VantrelCore/support/JSON.hpp"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// A stored dataset that cannot be decoded: a JSON decoding error of the record
// "dataset file". what() is one sentence ("The dataset file could not be read:
// ...") that names the offending key path ("variables[2].inferredType") where
// there is one; keyPath() is that path, empty for faults of the whole file.
class DatasetDecodingError : public json::JSONDecodingError {
public:
    explicit DatasetDecodingError(const json::JSONDecodingError& error) : json::JSONDecodingError(error) {}
};

namespace DatasetJSON {

// Objects and arrays nested deeper than this are refused.
inline constexpr std::size_t kMaximumNestingDepth = 64;

// Two-space indent, sorted keys, UUIDs upper-case, absent optionals left out;
// each row of cells and each row summary on one line of its own; no trailing
// line break. (Files written with every cell on a line of its own read the same.)
std::string encode(const ImportedDataset& dataset);

// The members of a dataset by reference, so that a caller can store a table
// with newer variable metadata without copying the rows.
struct DatasetParts {
    const std::string& name;
    const std::vector<std::string>& headers;
    const Table& rows;
    const std::vector<DataVariable>& variables;
    const ImportReadinessMetadata& importMetadata;
};
std::string encode(const DatasetParts& dataset);

// encode() written through the atomic file write; throws FileWriteError.
void write(const std::filesystem::path& path, const ImportedDataset& dataset);

// Strict decoding: every required key present with its JSON type (integer
// fields need a JSON integer; 3.0 is refused), known raw values, valid
// identifiers; optional keys may be missing or null; unknown keys are ignored.
// Doubles also read the strings "Infinity", "-Infinity" and "NaN". A dataset
// without "importMetadata" (or with null) gets it rebuilt from its table.
// Throws DatasetDecodingError.
ImportedDataset decode(std::string_view json);

// decode() of the file's bytes; throws FileReadError when the file cannot be read.
ImportedDataset read(const std::filesystem::path& path);

} // namespace DatasetJSON
} // namespace vantrel
