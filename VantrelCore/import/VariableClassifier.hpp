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
// pandas index): administrative, so it is offered to no analysis, and with no
// numeric summary or scale range, as its labels are no measure.
DataVariable classifyRowNames(std::string_view name, const ColumnScan& scan);

// Most distinct values a column of n present cells may have and still read
// as codes (categories written as text or as whole numbers): 2 below 6
// cells, n / 3 up to 59, 20 from 60.
std::int64_t distinctCodeThreshold(std::int64_t n);

} // namespace vantrel::VariableClassifier
