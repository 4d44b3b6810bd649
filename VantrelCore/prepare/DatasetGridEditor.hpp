#pragma once

// Keeps a dataset's derived parts in step after its cells or headers were edited.

#include "VantrelCore/dataset/ImportedDataset.hpp"

#include <string>
#include <vector>

namespace vantrel::DatasetGridEditor {

// The header normaliser's names ("Column <n>" for blanks, numbered repeats),
// same count; its issues are dropped.
std::vector<std::string> sanitizeHeaders(const std::vector<std::string>& headers);

// Rebuilds the variables from scratch (nothing of the former ones is kept) and
// the diagnostics from the table as it stands: every row reported uncut and
// unpadded, the former issues kept except the row-length ones, which are made
// again for every row whose length differs from the header count. Source kind
// and worksheet stay; name, headers and rows are not touched.
void refreshMetadata(ImportedDataset& dataset);

} // namespace vantrel::DatasetGridEditor
