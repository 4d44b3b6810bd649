#pragma once

#include "VantrelCore/dataset/DataVariable.hpp"
#include "VantrelCore/import/ColumnScan.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace vantrel::VariableClassifier {

// Counts, numeric summary, scale range, inferred role and its one warning for
// a column. Never fails; the same input gives the same variable but for its id.
DataVariable classify(std::string_view name, const std::vector<std::string>& values);

// The same from a scan of the column made earlier (scanCells of the values).
DataVariable classify(std::string_view name, const ColumnScan& scan);

// The variable of a column that holds the rows' names (R's row names, a
// pandas index): administrative, so it is offered to no analysis.
DataVariable classifyRowNames(std::string_view name, const ColumnScan& scan);

} // namespace vantrel::VariableClassifier
