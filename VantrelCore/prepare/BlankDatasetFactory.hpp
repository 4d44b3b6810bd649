#pragma once

// An empty dataset of a chosen size, ready to be filled in by an editor.

#include "VantrelCore/dataset/ImportedDataset.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::BlankDatasetFactory {

inline constexpr std::int64_t kMaximumRows = 10'000;
inline constexpr std::int64_t kMaximumColumns = 200;

// rows limited to 1...10,000 and columns to 1...200; every cell empty. The
// headers are used only when they number exactly the limited column count,
// otherwise "Var1", "Var2", …; either way they pass through the header
// normaliser, whose issues are dropped. Source kind "blank", worksheet
// "New dataset"; the name is kept exactly as given.
ImportedDataset make(std::string name, std::int64_t rows, std::int64_t columns,
                     const std::optional<std::vector<std::string>>& headers = std::nullopt);

} // namespace vantrel::BlankDatasetFactory
