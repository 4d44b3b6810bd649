#pragma once

#include <optional>
#include <vector>

namespace vantrel {

// One numeric column of the preparation tools: an entry per data row in row
// order (the shape of ImportedDataset::numericValues); absent is missing.
using NumericColumn = std::vector<std::optional<double>>;

} // namespace vantrel
