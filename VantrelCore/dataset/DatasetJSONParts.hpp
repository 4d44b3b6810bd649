#pragma once

// The small parts of a stored dataset, read from a DOM through json::Value:
// one variable, and the import metadata apart from its row summaries (those
// are streamed by the reader, one per data row). Internal to DatasetJSON, but
// for the scale range, which the project archive stores the same way.

#include "VantrelCore/dataset/DataVariable.hpp"
#include "VantrelCore/dataset/ImportReadiness.hpp"
#include "VantrelCore/support/JSON.hpp"
#include "VantrelCore/support/JSONWriter.hpp"

#include <optional>
#include <string_view>
#include <vector>

namespace vantrel::DatasetJSONParts {

// The record every decoding message names.
inline constexpr std::string_view kRecord = "dataset file";

// A scale range: an object with the optional numbers "maximum" and "minimum"
// (written in that order, each only when present).
ScaleRange readScaleRange(const json::Value& range);
void writeScaleRange(JSONWriter& w, const ScaleRange& range);

// One entry of "variables" (its path is "variables[i]"). Its count of cells
// written as numbers is optional (files written before it was kept lack it):
// `numberLikeCounted` tells whether it was there. Its counts of cells left
// unread ("decimalCommaCount", "thousandsMarkCount") and "numbersUnread" are
// written only when not 0 or false.
DataVariable readVariable(const json::Value& variable, bool* numberLikeCounted = nullptr);

// "importMetadata" from its other members, collected as a DOM, and the row
// summaries already read (nothing when the key was missing). Members are
// checked in one fixed order, so the first fault is always the one reported.
// `decimalMarkStored` tells whether "decimalMark" was there: a file written
// before the mark was decided lacks it, and its variables' counts of cells
// written as numbers were made without it.
ImportReadinessMetadata readMetadata(const json::Value& metadata,
                                     std::optional<ImportRowSummaries> rowSummaries,
                                     bool* decimalMarkStored = nullptr);

} // namespace vantrel::DatasetJSONParts
